// 16 or 64 live channels under Xvfb, each its own channel of pattern-d1 at its own 25 pictures a
// second (the fake sends them by the clock, as a camera does) from the fake RTSP server, through live
// sessions, cells, framecodec and reelforge, either into plain windows (the reference: cells and
// nothing else) or through a live-view pane at split 4 or 8 as the client shows them: frames sent,
// received and drawn per channel, CPU seconds, peak memory and the main thread's delay on a probe that
// another thread posts every 100 ms. Printed, not asserted. The fake servers run in a process of their
// own, so the CPU and memory figures are the client's alone: bench/livecells.sh starts it ("serve") in
// a Wine prefix of its own and passes its ports, so that the wineserver measured serves the client
// only, as the platform's servers would be elsewhere; without the ports this program starts it in its
// own prefix, whose wineserver then serves both.
//   bench_livecells.exe [channels] [seconds] [plain|pane] [fake's directory port] [fake's control port]
// The last line is "result <mode> <channels> drawn/s cpu% peakMB probe-min probe-median probe-max
// probe-p99 click-median wineserver-cores received/s short" for bench/livecells.sh to gather (the pane's
// split clicks: to the next smaller grid and back, each until the grid has painted again; -1 when a
// click missed its split or a channel drew no picture after the clicks). drawn/s counts, in plain
// windows, only the pictures drawn at the window's client size (the bitmap the display callback is
// given has that size), and so do the pane's cells (the cell counts a picture whose bitmap has its
// picture window's client size). Each channel owes the pictures it received (25 a second when the fake
// keeps its pace); short is 1 when a channel drew fewer than 95% of them (the 5% covers the pictures
// still on their way through the queue when the count ends), or the channels opened more streams than
// one each: the run did less, or other, than it was given.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "devices/devfactory.h"
#include "devices/devstore.h"
#include "fakedirserver.h"
#include "fakeplatformparts.h"
#include "fakertspserver.h"
#include "fakeservercore.h"
#include "fakewire.h"
#include "video/live/livecell.h"
#include "video/live/liveviewpane.h"
#include "video/live/livesessionregistry.h"
#include "streamhub.h"
#include "video/core/videoservices.h"
#include "video/live/videownd.h"
#include "video/live/videopanelsres.h"
#include "benchutil.h"

namespace {
const UINT kProbeMessage = WM_APP + 7;

// A live cell that counts the pictures drawn for it at its window's client size.
class CountingCell : public CLiveCell {
public:
    CountingCell(int clientWidth, int clientHeight) : m_nClientWidth(clientWidth), m_nClientHeight(clientHeight) {}
    void OnDraw(HDC dc, int width, int height, int frameNumber, uint32_t low, uint32_t high, int type) override
    {
        BITMAP bitmap = {};
        if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bitmap), &bitmap) && bitmap.bmWidth == m_nClientWidth &&
            bitmap.bmHeight == m_nClientHeight)
            ++drawn;
        else
            ++otherSize;
        CLiveCell::OnDraw(dc, width, height, frameNumber, low, high, type);
    }
    std::atomic<long long> drawn{0};
    std::atomic<long long> otherSize{0};

private:
    const int m_nClientWidth, m_nClientHeight;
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

// The client's answers as far as a pane needs them: 64 windows, every right.
class BenchServices : public CVideoServices {
public:
    int GetPaneWindowCount() const override { return 64; }
    bool HasRight(int) const override { return true; }
    bool CheckRight(int) const override { return true; }
};

LRESULT CALLBACK PictureProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(wnd, message, wParam, lParam);
}

// The probe: posted with its time, its delay taken when the main thread handles it.
LARGE_INTEGER g_frequency;
std::mutex g_delaysLock;
std::vector<double> g_delays;
std::vector<long long> g_posted;  // in order: a probe's time when posted

LRESULT CALLBACK ProbeProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbeMessage) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const long long posted = (static_cast<long long>(wParam) << 32) | static_cast<uint32_t>(lParam);
        std::lock_guard<std::mutex> g(g_delaysLock);
        g_delays.push_back((now.QuadPart - posted) * 1000.0 / g_frequency.QuadPart);
        return 0;
    }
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

// The prefix's wineserver's CPU seconds (user and system), read from its Linux process entry whose
// path the script passes in VX_WINESERVER_STAT ("\\\\?\\unix\\proc\\<pid>\\stat"); -1 without one.
double WineserverSeconds()
{
    const char* path = getenv("VX_WINESERVER_STAT");
    if (!path || !*path)
        return -1;
    FILE* f = fopen(path, "rb");
    if (!f)
        return -1;
    char text[1024] = {};
    const size_t n = fread(text, 1, sizeof(text) - 1, f);
    fclose(f);
    text[n] = 0;
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    const char* at = strrchr(text, ')');
    if (!at)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return (utime + stime) / 100.0;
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

// Plain windows in a raster, one counting cell each.
class PlainCells {
public:
    explicit PlainCells(int cells)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PictureProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchCell";
        RegisterClassW(&wc);
        const int columns = cells <= 16 ? 4 : 8;
        const int width = 1280 / columns, height = 1024 / ((cells + columns - 1) / columns);
        for (int i = 0; i < cells; ++i) {
            HWND wnd = CreateWindowExW(0, L"BenchCell", L"", WS_POPUP | WS_VISIBLE, (i % columns) * width,
                                       (i / columns) * height, width, height, nullptr, nullptr, wc.hInstance, nullptr);
            m_windows.push_back(wnd);
            m_owners.push_back(std::make_unique<Owner>(wnd));
            RECT client = {};
            GetClientRect(wnd, &client);
            m_views.push_back(std::make_unique<CountingCell>(client.right, client.bottom));
            m_views.back()->SetOwner(m_owners.back().get());
            m_views.back()->Open(i + 1, 0, 1);
        }
    }
    ~PlainCells()
    {
        for (size_t i = 0; i < m_views.size(); ++i) {
            m_views[i]->Close();
            DestroyWindow(m_windows[i]);
        }
    }
    long long Drawn(int i) const { return m_views[i]->drawn; }
    long long OtherSize() const
    {
        long long n = 0;
        for (const auto& view : m_views)
            n += view->otherSize;
        return n;
    }

private:
    std::vector<HWND> m_windows;
    std::vector<std::unique_ptr<Owner>> m_owners;
    std::vector<std::unique_ptr<CountingCell>> m_views;
};

// The windows set (SetWindowPos, MoveWindow, a deferred batch's entries, a region set) during a round
// of split clicks that is not timed: their WM_WINDOWPOSCHANGING, counted by a hook on the main thread.
long long g_windowSets = 0;
LRESULT CALLBACK CountWindowSets(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_WINDOWPOSCHANGING)
        ++g_windowSets;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A live-view pane over the whole screen at split 4 (16 windows) or 8 (64), each channel opened in
// the next free window as the device tree opens it.
class PaneCells {
public:
    explicit PaneCells(int cells) : m_pane(0, 1)
    {
        m_host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 1024, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        m_hostWnd.Attach(m_host);
        m_pane.Create(&m_hostWnd);
        m_pane.MoveWindow(0, 0, 1280, 1024);
        m_pane.ShowWindow(SW_SHOW);
        m_pane.SetSplit(cells <= 16 ? 4 : 8);
        for (int i = 0; i < cells; ++i)
            m_pane.OpenInFreeWindow(i + 1, 0, 1);
    }
    ~PaneCells()
    {
        m_pane.CloseAllVideo();
        m_pane.DestroyWindow();
        m_hostWnd.Detach();
        DestroyWindow(m_host);
    }
    bool Opened(int cells) const
    {
        int live = 0;
        for (int i = 0; i < m_pane.GetWindowCount(); ++i)
            live += m_pane.GetWindow(i)->IsLive() ? 1 : 0;
        return live == cells;
    }
    bool IsLive(int i) const { return m_pane.GetWindow(i) && m_pane.GetWindow(i)->IsLive(); }
    // A click on a split button (as the operator's: the button's own click) until every window of
    // the grid has painted again; milliseconds.
    double ClickSplit(int buttonId, double* layoutMs)
    {
        HWND button = GetDlgItem(m_pane.GetSafeHwnd(), buttonId);
        if (!button)
            return -1;
        LARGE_INTEGER frequency, before, laidOut, after;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&before);
        SendMessageW(button, BM_CLICK, 0, 0);
        QueryPerformanceCounter(&laidOut);
        RedrawWindow(m_pane.GetSafeHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        QueryPerformanceCounter(&after);
        *layoutMs = (laidOut.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
        return (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
    }
    int GetSplit() const { return m_pane.GetSplit(); }
    long long Drawn(int i) const
    {
        CVideoWnd* wnd = m_pane.GetWindow(i);
        return wnd && wnd->GetLiveCell() ? wnd->GetLiveCell()->GetDrawnCount() : 0;
    }

private:
    HWND m_host;
    CWnd m_hostWnd;
    CLiveViewPane m_pane;
};

// The checkout's path, compiled in, is UTF-8 and may hold any letters: opened by its wide form.
std::string ReadClip()
{
    std::string clip;
    if (FILE* f = FakePlatformParts::OpenUtf8(VX_CLIP_D1, L"rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            clip.append(buf, n);
        fclose(f);
    }
    return clip;
}

// The fake servers' process: the directory and the RTSP server, every channel the same clip sent by
// the clock at its stamps' 25 pictures a second. Prints "ports <directory port> <control port>", then
// answers each "c" on one connection to its control port with "sent <access units> connections
// <accepted>", and serves until that connection closes (the bench ended).
int Serve()
{
    const std::string clip = ReadClip();
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    FakeRtspScript script;
    script.loops = 1000000;
    script.frameIntervalMs = 40;
    script.paceByClock = true;
    if (clip.empty() || !dir.Start() || !rtsp.Start(clip, script))
        return 1;
    std::string codec;
    FakeWire::PutU32(codec, 0);
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    // One control connection; its end is the bench's end.
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CFakeTcpListener control;
    const bool listening = control.Start([&](SOCKET sock, int) {
        std::string got;
        while (FakeIo::RecvSome(sock, got, INFINITE, control.StopEvent()) > 0) {
            for (char byte : got) {
                if (byte == 'c')
                    FakeIo::SendAll(sock, "sent " + std::to_string(rtsp.AccessUnitsSent()) + " connections " +
                                              std::to_string(rtsp.Connections()) + "\n");
            }
            got.clear();
        }
        SetEvent(ended);
    });
    if (!ended || !listening)
        return 1;
    printf("ports %d %d\n", dir.Port(), control.Port());
    fflush(stdout);
    WaitForSingleObject(ended, INFINITE);
    control.Stop();
    CloseHandle(ended);
    rtsp.Stop();
    dir.Stop();
    return 0;
}

// The fake servers' process: started by bench/livecells.sh in a Wine prefix of its own (so that its
// sockets load a wineserver of their own, not the client's), its ports given on the command line; or
// this program started again with "serve" in this prefix. Reached through its control port.
class FakeProcess {
public:
    bool Start(int dirPort, int controlPort)
    {
        if (dirPort <= 0 && !Spawn(dirPort, controlPort))
            return false;
        m_nDirPort = dirPort;
        m_control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<u_short>(controlPort));
        return m_control != INVALID_SOCKET && connect(m_control, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    }
    uint16_t DirPort() const { return static_cast<uint16_t>(m_nDirPort); }
    // The access units the fake has sent and the connections it has taken so far; false when it
    // did not answer.
    bool Counts(long long& sent, int& connections)
    {
        if (m_control == INVALID_SOCKET || send(m_control, "c", 1, 0) != 1)
            return false;
        std::string line;
        char c;
        while (line.size() < 96 && recv(m_control, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return sscanf(line.c_str(), "sent %lld connections %d", &sent, &connections) == 2;
    }
    // Closing the control connection ends the fake.
    void Stop()
    {
        if (m_control != INVALID_SOCKET) {
            closesocket(m_control);
            m_control = INVALID_SOCKET;
        }
        if (m_hProcess && WaitForSingleObject(m_hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(m_hProcess, 1);
    }
    ~FakeProcess()
    {
        Stop();
        if (m_hProcess)
            CloseHandle(m_hProcess);
        if (m_hOut)
            CloseHandle(m_hOut);
    }

private:
    bool Spawn(int& dirPort, int& controlPort)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE childOut = nullptr;
        if (!CreatePipe(&m_hOut, &childOut, &inherit, 0))
            return false;
        SetHandleInformation(m_hOut, HANDLE_FLAG_INHERIT, 0);
        wchar_t exe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(exe) + L"\" serve";
        STARTUPINFOW start = {};
        start.cb = sizeof(start);
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = childOut;
        start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info = {};
        const BOOL started =
            CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info);
        CloseHandle(childOut);
        if (!started)
            return false;
        CloseHandle(info.hThread);
        m_hProcess = info.hProcess;
        // Its first line: the ports (a pipe closed without one: it failed).
        std::string line;
        char c;
        DWORD got = 0;
        while (line.size() < 64 && ReadFile(m_hOut, &c, 1, &got, nullptr) && got == 1 && c != '\n')
            line += c;
        return sscanf(line.c_str(), "ports %d %d", &dirPort, &controlPort) == 2 && dirPort > 0 && controlPort > 0;
    }

    HANDLE m_hProcess = nullptr;
    HANDLE m_hOut = nullptr;
    SOCKET m_control = INVALID_SOCKET;
    int m_nDirPort = 0;
};

}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "serve") == 0)
        return Serve();
    const int cells = argc > 1 ? atoi(argv[1]) : 16;
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    const bool pane = argc > 3 && strcmp(argv[3], "pane") == 0;
    if (ReadClip().empty() || cells < 1 || cells > 64) {
        printf("clip not found (%s) or channels not 1-64\n", VX_CLIP_D1);
        return 1;
    }
    QueryPerformanceFrequency(&g_frequency);
    static BenchServices services;
    CVideoServices::Install(&services);
    STREAMHUB_Initialize(nullptr);
    // The fake's ports when bench/livecells.sh started it in a prefix of its own.
    const int fakeDirPort = argc > 5 ? atoi(argv[4]) : 0;
    const int fakeControlPort = argc > 5 ? atoi(argv[5]) : 0;
    FakeProcess fake;
    if (!fake.Start(fakeDirPort, fakeControlPort)) {
        printf("the fake servers' process did not start\n");
        return 1;
    }
    STREAMHUB_SetDirSvr("127.0.0.1", fake.DirPort());
    STREAMHUB_SetSession("BENCH");
    AddDevices(cells);

    WNDCLASSW probeClass = {};
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.hInstance = GetModuleHandleW(nullptr);
    probeClass.lpszClassName = L"BenchProbe";
    RegisterClassW(&probeClass);
    HWND probe = CreateWindowExW(0, L"BenchProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, probeClass.hInstance,
                                 nullptr);

    std::vector<std::unique_ptr<Counter>> counters;
    const DWORD openStart = GetTickCount();
    std::unique_ptr<PlainCells> plainCells;
    std::unique_ptr<PaneCells> paneCells;
    if (pane)
        paneCells = std::make_unique<PaneCells>(cells);
    else
        plainCells = std::make_unique<PlainCells>(cells);
    for (int i = 0; i < cells; ++i) {
        counters.push_back(std::make_unique<Counter>());
        CLiveSessionRegistry::GetInstance().AddViewer(i + 1, 0, 0, counters.back().get());
    }
    if (paneCells && !paneCells->Opened(cells)) {
        printf("the pane did not open %d channels\n", cells);
        return 1;
    }
    const int windows = pane ? 64 : cells;
    auto drawnBy = [&](int i) { return pane ? paneCells->Drawn(i) : plainCells->Drawn(i); };
    // The figures count from here: opening is timed on its own.
    const double openSeconds = (GetTickCount() - openStart) / 1000.0;
    std::vector<long long> drawnAtStart(windows);
    for (int i = 0; i < windows; ++i)
        drawnAtStart[i] = drawnBy(i);
    for (auto& c : counters) {
        c->frames = 0;
        c->bytes = 0;
    }
    long long sentAtStart = 0, sentAtEnd = 0;
    int connections = 0;
    const bool countedAtStart = fake.Counts(sentAtStart, connections);
    const double cpuStart = CpuSeconds();
    const double serverStart = WineserverSeconds();
    const DWORD start = GetTickCount();

    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            Sleep(100);
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            {
                std::lock_guard<std::mutex> g(g_delaysLock);
                g_posted.push_back(now.QuadPart);
            }
            PostMessageW(probe, kProbeMessage, static_cast<WPARAM>(now.QuadPart >> 32),
                         static_cast<LPARAM>(static_cast<uint32_t>(now.QuadPart)));
        }
    });
    const DWORD end = start + static_cast<DWORD>(seconds) * 1000;
    std::map<UINT, long long> dispatched;
    std::map<UINT, double> handlerMs;  // time spent dispatching each message, to name the slow handler
    long long dispatchedTotal = 0;
    double peekMs = 0;
    std::map<std::wstring, double> paintMs;
    std::map<std::wstring, long long> paints;
    for (DWORD now = GetTickCount(); static_cast<int>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        // The queue may never run dry with 64 windows: the deadline is checked between messages.
        MSG msg;
        for (;;) {
            if (static_cast<int>(end - GetTickCount()) <= 0)
                break;
            // Time in PeekMessage: the messages other threads send are handled inside it.
            LARGE_INTEGER peekStart, peekEnd;
            QueryPerformanceCounter(&peekStart);
            const BOOL got = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            QueryPerformanceCounter(&peekEnd);
            peekMs += (peekEnd.QuadPart - peekStart.QuadPart) * 1000.0 / g_frequency.QuadPart;
            if (!got)
                break;
            ++dispatched[msg.message];
            ++dispatchedTotal;
            LARGE_INTEGER before, after;
            QueryPerformanceCounter(&before);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            QueryPerformanceCounter(&after);
            const double ms = (after.QuadPart - before.QuadPart) * 1000.0 / g_frequency.QuadPart;
            handlerMs[msg.message] += ms;
            if (msg.message == WM_PAINT) {
                // Which windows' paints cost: by window class and control id.
                wchar_t cls[64] = {};
                GetClassNameW(msg.hwnd, cls, 64);
                wchar_t key[96];
                _snwprintf(key, 96, L"%s#%d", cls, GetDlgCtrlID(msg.hwnd));
                key[95] = 0;
                paintMs[key] += ms;
                ++paints[key];
            }
        }
    }
    stop = true;
    poster.join();
    const double elapsed = (GetTickCount() - start) / 1000.0;
    const double cpu = CpuSeconds() - cpuStart;
    const double serverEnd = WineserverSeconds();
    const double serverCores = serverStart < 0 || serverEnd < 0 ? -1 : (serverEnd - serverStart) / elapsed;
    const bool counted = countedAtStart && fake.Counts(sentAtEnd, connections);
    long long received = 0, drawn = 0, bytes = 0;
    long long minDrawn = -1, minReceived = -1;
    for (int i = 0; i < cells; ++i) {
        received += counters[i]->frames;
        bytes += counters[i]->bytes;
        if (minReceived < 0 || counters[i]->frames < minReceived)
            minReceived = counters[i]->frames;
    }
    int drawing = 0;
    for (int i = 0; i < windows; ++i) {
        if (pane && !paneCells->IsLive(i))
            continue;
        long long d = drawnBy(i) - drawnAtStart[i];
        ++drawing;
        drawn += d;
        if (minDrawn < 0 || d < minDrawn)
            minDrawn = d;
    }
    if (drawing < cells)
        minDrawn = 0;
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    // Probes still queued at the end count with the wait they have had so far (a lower bound).
    std::vector<double> delays;
    size_t waiting = 0;
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        std::lock_guard<std::mutex> g(g_delaysLock);
        delays = g_delays;
        for (size_t i = g_delays.size(); i < g_posted.size(); ++i, ++waiting)
            delays.push_back((now.QuadPart - g_posted[i]) * 1000.0 / g_frequency.QuadPart);
    }
    // After the probes' figures are taken: a probe still queued would wait through the clicks.
    // The pane's split buttons while every channel plays: to the next smaller grid and back, three times.
    std::vector<double> clicks, layouts;
    bool splitsFollowed = true, drawingAfterClicks = true;
    int countedClicks = 0;
    if (pane) {
        // Three timed rounds, then one with the window sets counted: a message hook costs every sent
        // message further wineserver round trips under Wine, which the floor's program does not pay.
        const int first = paneCells->GetSplit();
        for (int round = 0; round < 4; ++round) {
            const bool counting = round == 3;
            HHOOK counter = counting ? SetWindowsHookExW(WH_CALLWNDPROC, CountWindowSets, nullptr, GetCurrentThreadId())
                                     : nullptr;
            const int buttons[2] = {first == 8 ? IDC_PANE_SPLIT4 : IDC_PANE_SPLIT2,
                                    first == 8 ? IDC_PANE_SPLIT8 : IDC_PANE_SPLIT4};
            const int splits[2] = {first == 8 ? 4 : 2, first};
            for (int b = 0; b < 2; ++b) {
                double layout = 0;
                const double ms = paneCells->ClickSplit(buttons[b], &layout);
                if (counting) {
                    ++countedClicks;
                } else {
                    clicks.push_back(ms);
                    layouts.push_back(layout);
                }
                splitsFollowed = splitsFollowed && ms >= 0 && paneCells->GetSplit() == splits[b];
            }
            if (counter)
                UnhookWindowsHookEx(counter);
        }
        // The clicks hold the pictures while the grid is laid out: every channel must draw again after
        // them, or the clicks did less than they were given.
        std::vector<long long> drawnAfterClicks(windows);
        for (int i = 0; i < windows; ++i)
            drawnAfterClicks[i] = paneCells->Drawn(i);
        auto allDrawAgain = [&] {
            for (int i = 0; i < windows; ++i)
                if (paneCells->IsLive(i) && paneCells->Drawn(i) <= drawnAfterClicks[i])
                    return false;
            return true;
        };
        const DWORD againBy = GetTickCount() + 10000;
        while (!allDrawAgain() && static_cast<int>(againBy - GetTickCount()) > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        drawingAfterClicks = allDrawAgain();
    }
    const double probeMin = delays.empty() ? 0 : *std::min_element(delays.begin(), delays.end());
    const double probeMax = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    const double drawnRate = drawn / elapsed / cells;
    const char* mode = pane ? "pane" : "plain";
    printf("%d channels into %s, opened in %.1f s, then %.1f s: %.1f Mbit/s received\n", cells,
           pane ? (cells <= 16 ? "a pane at split 4" : "a pane at split 8") : "plain windows", openSeconds, elapsed,
           bytes * 8 / elapsed / 1e6);
    if (counted)
        printf("frames sent per channel %.1f/s over %d connections\n", (sentAtEnd - sentAtStart) / elapsed / cells,
               connections);
    else
        printf("THE FAKE DID NOT TELL what it sent\n");
    printf("frames received per channel %.1f/s (slowest %.1f/s), drawn per channel %.1f/s (slowest %.1f/s)%s\n",
           received / elapsed / cells, minReceived / elapsed, drawnRate, minDrawn / elapsed, " at the window's size");
    if (plainCells && plainCells->OtherSize() > 0)
        printf("pictures drawn at another size than the window's: %lld\n", plainCells->OtherSize());
    // Each channel owes what it received, at most the stream's 25 a second; the slowest channel is held
    // to what the slowest received.
    const double owed = std::min(static_cast<double>(received), 25.0 * elapsed * cells);
    const double owedEach = std::min(static_cast<double>(minReceived), 25.0 * elapsed);
    const bool twice = counted && connections > cells;
    const bool shortRun = minDrawn <= 0 || drawn < owed * 0.95 || minDrawn < owedEach * 0.95 || twice;
    if (twice)
        printf("SHORT: %d connections for %d channels: a channel asked for its stream more than once\n", connections,
               cells);
    if (shortRun)
        printf("SHORT: %lld pictures drawn of %.0f owed, the slowest channel %lld of %.0f (%lld received)\n", drawn,
               owed, minDrawn, owedEach, received);
    printf("CPU %.1f s (%.0f%% of one core), peak working set %.0f MB\n", cpu, cpu / elapsed * 100,
           memory.PeakWorkingSetSize / 1048576.0);
    printf(
        "main thread's delay on a posted probe (%zu probes, %zu still queued at the end): min %.1f ms, median "
        "%.1f ms, max %.1f ms\n",
        delays.size(), waiting, probeMin, Median(delays), probeMax);
    std::vector<std::pair<long long, UINT>> busiest;
    for (const auto& m : dispatched)
        busiest.push_back({m.second, m.first});
    std::sort(busiest.rbegin(), busiest.rend());
    printf("messages dispatched on the main thread: %lld;", dispatchedTotal);
    for (size_t i = 0; i < busiest.size() && i < 3; ++i)
        printf(" 0x%04X x %lld", busiest[i].second, busiest[i].first);
    printf("\n");
    std::vector<std::pair<double, UINT>> slowest;
    for (const auto& m : handlerMs)
        slowest.push_back({m.second, m.first});
    std::sort(slowest.rbegin(), slowest.rend());
    printf("main thread's time in PeekMessage %.0f ms; by message:", peekMs);
    for (size_t i = 0; i < slowest.size() && i < 4; ++i)
        printf(" 0x%04X %.0f ms (%.2f ms each)", slowest[i].second, slowest[i].first,
               slowest[i].first / dispatched[slowest[i].second]);
    printf("\n");
    printf("paints by window:");
    for (const auto& p : paintMs)
        printf(" %ls x %lld %.0f ms", p.first.c_str(), paints[p.first], p.second);
    printf("\n");
    if (pane) {
        printf("a split button clicked to the grid repainted (%zu clicks%s): min %.1f ms, median %.1f ms, max %.1f ms; "
               "the click's layout alone median %.1f ms; windows set per click %.0f\n",
               clicks.size(), splitsFollowed ? (drawingAfterClicks ? "" : ", A CHANNEL DREW NO MORE AFTER THEM") : ", SOME NOT FOLLOWED",
               *std::min_element(clicks.begin(), clicks.end()), Median(clicks),
               *std::max_element(clicks.begin(), clicks.end()), Median(layouts),
               static_cast<double>(g_windowSets) / (countedClicks ? countedClicks : 1));
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const double probeP99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    // The click's median; -1 when a click did not reach its split or a channel drew no more after the
    // clicks (the work came out short).
    const double clickMedian = !pane ? 0 : splitsFollowed && drawingAfterClicks ? Median(clicks) : -1;
    if (serverCores >= 0)
        printf("the prefix's wineserver meanwhile: %.2f cores (%s)\n", serverCores,
               fakeDirPort > 0 ? "the fake's sockets are served by its own" : "the fake's sockets included");
    printf("result %s %d %.2f %.1f %.1f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %d\n", mode, cells, drawnRate,
           cpu / elapsed * 100, memory.PeakWorkingSetSize / 1048576.0, probeMin, Median(delays), probeMax, probeP99,
           clickMedian, serverCores, received / elapsed / cells, shortRun ? 1 : 0);
    fflush(stdout);
    for (int i = 0; i < cells; ++i)
        CLiveSessionRegistry::GetInstance().RemoveViewer(i + 1, 0, 0, counters[i].get());
    paneCells.reset();
    plainCells.reset();
    DestroyWindow(probe);
    fake.Stop();
    STREAMHUB_UnInitialize();
    return 0;
}
