// Decodes an H.264 clip (Annex B file, one slice per picture) a number of times through framecodec
// and the player plug-in in playback mode, and prints the pictures per second.
// Usage: bench_decode <clip file> [repeats]
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "framecodec.h"

namespace {
std::atomic<int> g_shown{0};

void __stdcall OnDisplay(HDC, int, int, int, uint32_t, uint32_t, int, void*) { ++g_shown; }

std::vector<std::string> SplitUnits(const std::string& data)
{
    std::vector<std::string> units;
    bool previousWasSlice = false;
    size_t unitStart = 0;
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (!(data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1))
            continue;
        const size_t start = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
        const int type = data[i + 3] & 0x1F;
        const bool slice = type == 1 || type == 5;
        if (previousWasSlice && (slice || type == 6 || type == 7 || type == 8 || type == 9)) {
            units.push_back(data.substr(unitStart, start - unitStart));
            unitStart = start;
        }
        previousWasSlice = slice;
        i += 2;
    }
    units.push_back(data.substr(unitStart));
    return units;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_decode <clip> [repeats]\n");
        return 2;
    }
    const int repeats = argc > 2 ? atoi(argv[2]) : 10;
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.append(buffer, n);
    fclose(f);
    const std::vector<std::string> units = SplitUnits(data);

    FRAMECODEC_Initialize(nullptr);
    DecoderHandle* handle = nullptr;
    if (FRAMECODEC_OpenPlayHandle(nullptr, &handle) != 0) {
        fprintf(stderr, "no play handle (is plugin\\MDVR\\reelforge.dll there?)\n");
        return 1;
    }
    FRAMECODEC_OpenStream(handle, nullptr, 0, 512 * 1024 * 1024);
    FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE);
    FRAMECODEC_SetDisplayCallBack(handle, nullptr, &OnDisplay);

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    int fed = 0;
    for (int r = 0; r < repeats; ++r) {
        for (const std::string& unit : units) {
            int mapped = 0;
            const bool key = unit.find(std::string("\x00\x00\x01\x65", 4)) != std::string::npos;
            FRAMECODEC_GetFrmType(nullptr, key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
            if (FRAMECODEC_InputFrameData(handle, reinterpret_cast<const uint8_t*>(unit.data()),
                                          static_cast<int>(unit.size()), mapped, 0, 0) == 0)
                ++fed;
        }
    }
    while (g_shown.load() < fed)
        Sleep(1);
    QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - begin.QuadPart) / frequency.QuadPart;
    printf("%d pictures in %.3f s: %.1f pictures/s\n", fed, seconds, fed / seconds);
    FRAMECODEC_ClosePlayHandle(handle);
    FRAMECODEC_UnInitialize(nullptr);
    return 0;
}
