// Decode-and-draw throughput of one play handle (framecodec and the player plug-in, playback mode):
// every picture decoded, converted into the handle's drawing bitmap and handed to the display
// callback, on the handle's one decode thread. Each run feeds the whole clip while the handle is
// paused, then times from the resume to the last picture shown, so the feeding and every one-time
// set-up (handle, decoder, scaler, bitmap: a first run that is not counted) stay outside.
// With "window" after the runs the pictures are also stretched onto a window (not in the ratio:
// the native reference draws nothing).
// Usage: bench_decode <clip file> [repeats] [runs] [window]   (bench/decode-throughput.sh runs it)
#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "accessunits.h"
#include "framecodec.h"
extern "C" {
#include <libavutil/cpu.h>
}

namespace {
std::atomic<int> g_shown{0};
std::atomic<int> g_target{0};
HANDLE g_done = nullptr;

void __stdcall OnDisplay(HDC, int, int, int, uint32_t, uint32_t, int, void*)
{
    if (++g_shown == g_target.load())
        SetEvent(g_done);
}

// Feeds the clip `repeats` times while paused, then times the handle working through it.
bool RunOnce(DecoderHandle* handle, const std::vector<AccessUnit>& units, int repeats, int& pictures, double& seconds)
{
    FRAMECODEC_Pause(handle, 1);
    int fed = 0;
    for (int r = 0; r < repeats; ++r) {
        for (const AccessUnit& unit : units) {
            int mapped = 0;
            FRAMECODEC_GetFrmType(nullptr, unit.key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
            if (FRAMECODEC_InputFrameData(handle, reinterpret_cast<const uint8_t*>(unit.data.data()),
                                          static_cast<int>(unit.data.size()), mapped, 0, 0) != 0)
                return false;
            ++fed;
        }
    }
    g_shown = 0;
    g_target = fed;
    ResetEvent(g_done);
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    FRAMECODEC_Pause(handle, 0);
    if (WaitForSingleObject(g_done, 600000) != WAIT_OBJECT_0)
        return false;
    QueryPerformanceCounter(&end);
    pictures = fed;
    seconds = static_cast<double>(end.QuadPart - begin.QuadPart) / frequency.QuadPart;
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_decode <clip> [repeats] [runs]\n");
        return 2;
    }
    const int repeats = argc > 2 ? atoi(argv[2]) : 10;
    const int runs = argc > 3 ? atoi(argv[3]) : 5;
    std::string data;
    if (!ReadWholeFile(argv[1], data)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<AccessUnit> units = SplitAccessUnits(data);
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    FRAMECODEC_Initialize(nullptr);
    DecoderHandle* handle = nullptr;
    if (FRAMECODEC_OpenPlayHandle(nullptr, &handle) != 0) {
        fprintf(stderr, "no play handle (is plugin\\MDVR\\reelforge.dll there?)\n");
        return 1;
    }
    FRAMECODEC_OpenStream(handle, nullptr, 0, 1024 * 1024 * 1024);
    FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE);
    FRAMECODEC_SetDisplayCallBack(handle, nullptr, &OnDisplay);
    HWND window = nullptr;
    if (argc > 4 && strcmp(argv[4], "window") == 0) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VxDecodeBench";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        FRAMECODEC_SetPlayWnd(handle, window);
    }
    // The plug-in decodes on one thread per handle with libavcodec's thread count at 1; the cpu
    // flags are those the same libavutil finds here, under Wine.
    printf("ours: threads 1, cpu flags 0x%x (asm %s)\n", av_get_cpu_flags(), av_get_cpu_flags() ? "on" : "off");

    int pictures = 0;
    double seconds = 0;
    if (!RunOnce(handle, units, 1, pictures, seconds)) {
        fprintf(stderr, "the warm-up run failed\n");
        return 1;
    }
    std::vector<double> fps;
    for (int run = 0; run < runs; ++run) {
        if (!RunOnce(handle, units, repeats, pictures, seconds)) {
            fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        fps.push_back(pictures / seconds);
    }
    PrintRuns("ours", pictures, fps);
    FRAMECODEC_ClosePlayHandle(handle);
    FRAMECODEC_UnInitialize(nullptr);
    if (window)
        DestroyWindow(window);
    CloseHandle(g_done);
    return 0;
}
