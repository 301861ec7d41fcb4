// The map component's drawing under load, through its exports as the client calls them:
//  - 10,000 vehicles around a city updated at once, the calls and the next frame;
//  - a 100,000-point track pushed in batches of 1000 (drawn after each batch) and its frame;
//  - address lookups through MAP_ParseAddress until every answer reached the callback.
// The frame of the same map without vehicles or track is the reference measured in the same run.
// Prints min / median / max over the runs and the process's peak working set.
// Usage: bench_mapdraw [runs]
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "benchutil.h"
#include "fakeroutes.h"
#include "geoboard.h"

namespace {
const int kWidth = 1280;
const int kHeight = 800;
const int kVehicles = 10000;
const int kTrackPoints = 100000;
const int kBatch = 1000;
const int kLookups = 100000;
// The fake platform's fleet of --fleet 10000 drives through its default city: the bench puts its
// vehicles where those would be.
const CFakeRoutes kRoutes;
const double kCityLon = kRoutes.GetCity().longitude;
const double kCityLat = kRoutes.GetCity().latitude;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency.QuadPart * 1000.0;
}

std::wstring Degrees(double value)
{
    wchar_t text[32];
    _snwprintf(text, 31, L"%.6f", value);
    text[31] = 0;
    return text;
}

// One frame as the window would paint it, into a memory bitmap.
void Frame(HWND window, HDC dc) { SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); }

std::vector<int> g_answered;
void GEOBOARD_API OnAddress(void*, int, const wchar_t*, void*) { ++g_answered[0]; }
}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    g_answered.assign(1, 0);
    MAP_Initialize();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxMapBench";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, wc.hInstance, nullptr);
    GB_HMAP map = nullptr;
    double t0 = Now();
    if (MAP_InitMap(0, host, 11, Degrees(kCityLon).c_str(), Degrees(kCityLat).c_str(), 0, L"default", &map) != 0) {
        printf("no map\n");
        return 1;
    }
    while (MAP_IsLoadComplete(map) != 0)
        Sleep(1);
    double ready = Now() - t0;
    HWND window = FindWindowExW(host, nullptr, L"VxGeoboardMap", nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
    Pump();

    std::vector<double> empty, fleet, track, lookups;
    for (int i = 0; i < kVehicles; ++i) {
        void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1));
        MAP_InsertVehicle(map, key);
        MAP_SetVehicleName(map, key, (L"V" + std::to_wstring(i)).c_str());
        MAP_SetVehiIcon(map, key, i % 4);
    }
    // The texts are the caller's work: made before the clock starts.
    std::vector<std::wstring> trackLons, trackLats;
    for (int i = 0; i < kTrackPoints; ++i) {
        double t = i / static_cast<double>(kTrackPoints);
        trackLons.push_back(Degrees(kCityLon - 0.2 + 0.4 * t + 0.01 * std::sin(i * 0.05)));
        trackLats.push_back(Degrees(kCityLat - 0.1 + 0.2 * std::sin(t * 12)));
    }
    for (int run = 0; run < runs; ++run) {
        // The reference: a second map at the same place with nothing on it.
        GB_HMAP bare = nullptr;
        HWND bareHost = CreateWindowExW(0, wc.lpszClassName, L"bare", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                        wc.hInstance, nullptr);
        MAP_InitMap(0, bareHost, 11, Degrees(kCityLon).c_str(), Degrees(kCityLat).c_str(), 0, L"default", &bare);
        HWND bareWindow = FindWindowExW(bareHost, nullptr, L"VxGeoboardMap", nullptr);
        double a = Now();
        Frame(bareWindow, dc);
        empty.push_back(Now() - a);
        MAP_FreeMap(bare);
        DestroyWindow(bareHost);

        // The fleet where the fake platform has it, each round a few seconds further along its routes.
        std::vector<CFakeRoutes::State> states;
        for (int i = 0; i < kVehicles; ++i)
            states.push_back(kRoutes.At(static_cast<uint32_t>(i), 3600u + 3u * static_cast<uint32_t>(run)));
        a = Now();
        for (int i = 0; i < kVehicles; ++i) {
            void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1));
            const CFakeRoutes::State& v = states[static_cast<size_t>(i)];
            const int state = (v.nStatus & CFakeRoutes::kFix) == 0 ? 1 : (v.nStatus & CFakeRoutes::kParked) ? 4 : 0;
            MAP_UpdateVehicle(map, key, Degrees(v.nLongitude / 1e6).c_str(), Degrees(v.nLatitude / 1e6).c_str(),
                              static_cast<int>((v.nHeading + 22) % 360 / 45), state, L"42 km/h",
                              L"2026-12-15 09:00:00", L"<span class ='b'>Speed:</span>42 km/h<br/>");
        }
        Frame(window, dc);
        fleet.push_back(Now() - a);

        GB_HTRACK handle = nullptr;
        MAP_TKInsertTrack(map, &handle);
        a = Now();
        for (int i = 0; i < kTrackPoints; ++i) {
            MAP_TKPushPoint(handle, trackLons[i].c_str(), trackLats[i].c_str());
            if ((i + 1) % kBatch == 0)
                MAP_TKDrawPoint(handle);
        }
        Frame(window, dc);
        track.push_back(Now() - a);

        MAP_TKDeleteTrack(handle);

        MAP_SetParseAddressCB(map, nullptr, OnAddress);
        g_answered[0] = 0;
        a = Now();
        for (int i = 0; i < kLookups; ++i) {
            double angle = i * 0.001;
            MAP_ParseAddress(map, Degrees(kCityLon + 0.3 * std::cos(angle)).c_str(),
                             Degrees(kCityLat + 0.3 * std::sin(angle)).c_str(),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
        }
        while (g_answered[0] < kLookups) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            Pump();
        }
        lookups.push_back(kLookups / ((Now() - a) / 1000.0));
    }
    printf("%d runs; base map ready in %.0f ms\n", runs, ready);
    PrintFigure("mapdraw", "frame of the bare map (reference)", "ms", empty, BenchGoal::Under(100));
    PrintFigure("mapdraw", "10,000 vehicles updated + frame", "ms", fleet, BenchGoal::Under(100));
    PrintFigure("mapdraw", "100,000-point track pushed + frame", "ms", track, BenchGoal::Under(200));
    PrintFigure("mapdraw", "MAP_ParseAddress to the callback", "/s", lookups, BenchGoal::Least(20000));
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    printf("peak working set: %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);
    MAP_FreeMap(map);
    MAP_UnInitialize();
    return 0;
}
