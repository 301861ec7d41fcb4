#pragma once
#include <windows.h>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "tempfolder.h"

// The committed H.264 clip (CIF, 50 pictures, a key picture every 25).
inline std::string ReadClip()
{
    return TempFolder::ReadFile(VX_CLIP);
}

// Starts the pools the engine runs on (as STREAMHUB_Initialize does) once for the test process.
void StartEnginePools();

// Records the status codes a pooled channel reports (callback(code, user)), from any thread.
struct Codes {
    static void CALLBACK OnMsg(int code, void* user)
    {
        auto* self = static_cast<Codes*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->codes.push_back(code);
    }
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> g(mutex);
        return codes;
    }
    std::mutex mutex;
    std::vector<int> codes;
};
