#pragma once
#include <cstdio>
#include <string>

// The committed H.264 clip (CIF, 50 pictures, a key picture every 25).
inline std::string ReadClip()
{
    std::string bytes;
    if (FILE* f = fopen(VX_CLIP, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

// Starts the pools the engine runs on (as STREAMHUB_Initialize does) once for the test process.
void StartEnginePools();
