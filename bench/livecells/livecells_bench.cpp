// 16 or 64 live cells under Xvfb, each its own channel of pattern-d1 at about 2 Mbit/s from the fake RTSP
// server, through live sessions, cells, framecodec and reelforge into plain windows: frames received
// and drawn per cell, CPU seconds and peak memory. Printed, not asserted. The fake server runs in the
// same process, so the CPU figure includes its sending threads.
//   bench_livecells.exe [cells] [seconds]
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "devfactory.h"
#include "devstore.h"
#include "fakedirserver.h"
#include "fakertspserver.h"
#include "fakewire.h"
#include "livecell.h"
#include "livesessionregistry.h"
#include "streamhub.h"

namespace {
// A live cell that counts the pictures drawn for it.
class CountingCell : public CLiveCell {
public:
    void OnDraw(HDC dc, int width, int height, int frameNumber, uint32_t low, uint32_t high, int type) override
    {
        ++drawn;
        CLiveCell::OnDraw(dc, width, height, frameNumber, low, high, type);
    }
    std::atomic<long long> drawn{0};
};

// Counts what the session hands out, beside the cell.
class Counter : public CStreamObserver {
public:
    void OnStreamData(const char*, int length, int type, uint32_t, uint32_t) override
    {
        if (type == 0x63643000 || type == 0x63643100)
            ++frames;
        bytes += length;
    }
    std::atomic<long long> frames{0};
    std::atomic<long long> bytes{0};
};

class Owner : public CVideoCellOwner {
public:
    explicit Owner(HWND wnd) : m_hWnd(wnd) {}
    HWND GetPictureWnd() override { return m_hWnd; }
    HWND GetNotifyWnd() override { return m_hWnd; }
    void PostCaptionText(const CString&) override {}
    void PostTitle(const CString&) override {}

private:
    HWND m_hWnd;
};

LRESULT CALLBACK PictureProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(wnd, message, wParam, lParam);
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& f) {
        return ((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void AddDevices(int count)
{
    DevObjectMap devices;
    GroupObjectMap groups;
    for (int i = 1; i <= count; ++i) {
        DevInfoRecord record;
        memset(&record, 0, sizeof(record));
        record.nID = i;
        snprintf(record.szIDNO, sizeof(record.szIDNO), "B%d", i);
        snprintf(record.szName, sizeof(record.szName), "Bus %d", i);
        record.nDevType = 1;
        record.nOnline = 1;
        record.cChnCount = 1;
        CDevBase* device = CDevFactory::CreateDevice(1);
        device->SetDeviceInfo(record);
        device->SetOnline(1);
        devices[i] = device;
    }
    CDevStore::GetInstance().MergeFrom(devices, groups);
    for (auto& entry : devices)
        delete entry.second;
}
}

int main(int argc, char** argv)
{
    const int cells = argc > 1 ? atoi(argv[1]) : 16;
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    std::string clip;
    if (FILE* f = fopen(VX_CLIP_D1, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            clip.append(buf, n);
        fclose(f);
    }
    if (clip.empty() || cells < 1) {
        printf("clip not found: %s\n", VX_CLIP_D1);
        return 1;
    }
    STREAMHUB_Initialize(nullptr);
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    FakeRtspScript script;
    script.loops = 1000000;
    // The clip is 50 pictures over 2 s; pace it to about 2 Mbit/s.
    script.frameIntervalMs = static_cast<uint32_t>(clip.size() * 8.0 / 2e6 * 1000 / 50);
    if (!dir.Start() || !rtsp.Start(clip, script))
        return 1;
    std::string codec;
    FakeWire::PutU32(codec, 0);
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("BENCH");
    AddDevices(cells);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = PictureProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BenchCell";
    RegisterClassW(&wc);
    const int columns = cells <= 16 ? 4 : 8;
    const int width = 1280 / columns, height = 1024 / ((cells + columns - 1) / columns);
    std::vector<HWND> windows;
    std::vector<std::unique_ptr<Owner>> owners;
    std::vector<std::unique_ptr<CountingCell>> views;
    std::vector<std::unique_ptr<Counter>> counters;
    const double cpuStart = CpuSeconds();
    const DWORD start = GetTickCount();
    for (int i = 0; i < cells; ++i) {
        HWND wnd = CreateWindowExW(0, L"BenchCell", L"", WS_POPUP | WS_VISIBLE, (i % columns) * width,
                                   (i / columns) * height, width, height, nullptr, nullptr, wc.hInstance, nullptr);
        windows.push_back(wnd);
        owners.push_back(std::make_unique<Owner>(wnd));
        views.push_back(std::make_unique<CountingCell>());
        counters.push_back(std::make_unique<Counter>());
        views.back()->SetOwner(owners.back().get());
        views.back()->Open(i + 1, 0, 1);
        CLiveSessionRegistry::GetInstance().AddViewer(i + 1, 0, 0, counters.back().get());
    }
    while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
    const double elapsed = (GetTickCount() - start) / 1000.0;
    const double cpu = CpuSeconds() - cpuStart;
    long long received = 0, drawn = 0, bytes = 0;
    long long minDrawn = -1;
    for (int i = 0; i < cells; ++i) {
        received += counters[i]->frames;
        bytes += counters[i]->bytes;
        drawn += views[i]->drawn;
        if (minDrawn < 0 || views[i]->drawn < minDrawn)
            minDrawn = views[i]->drawn;
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    printf("%d cells, %.1f s: %.1f Mbit/s received\n", cells, elapsed, bytes * 8 / elapsed / 1e6);
    printf("frames received per cell %.1f/s, drawn per cell %.1f/s (slowest cell %.1f/s)\n", received / elapsed / cells,
           drawn / elapsed / cells, minDrawn / elapsed);
    printf("CPU %.1f s (%.0f%% of one core), peak working set %.0f MB\n", cpu, cpu / elapsed * 100,
           memory.PeakWorkingSetSize / 1048576.0);
    fflush(stdout);
    for (int i = 0; i < cells; ++i) {
        CLiveSessionRegistry::GetInstance().RemoveViewer(i + 1, 0, 0, counters[i].get());
        views[i]->Close();
        DestroyWindow(windows[i]);
    }
    rtsp.Stop();
    dir.Stop();
    STREAMHUB_UnInitialize();
    return 0;
}
