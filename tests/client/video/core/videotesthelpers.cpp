/*
 * Shared footing for the video tests: static services, a window that records messages, starters
 * that point the streamhub at fake servers, device records for the store, and a timer that answers
 * dialogs. The streamhub is initialised once per process, and each starter sets the directory
 * address and session again after its servers are up. Lists that other threads may fill are locked
 * and handed out as copies.
 */
#include "videotesthelpers.h"
#include <gtest/gtest.h>
#include <algorithm>
#include "tempfolder.h"
#include <cstdio>
#include "devtesthelpers.h"
#include "fakewire.h"
#include "memorydc.h"
#include "streamhub.h"
#include "waitfor.h"

namespace VideoTest {
void Services::RefreshDeviceItem(int deviceId, int value) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_refreshes.emplace_back(deviceId, value);
}

std::vector<std::pair<int, int>> Services::Refreshes() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_refreshes;
}

// The services object is static and outlives each test, so values changed by one test stay until
// this puts them back.
void Services::Reset()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_refreshes.clear();
    tree = nullptr;
    events = nullptr;
    viewMode = 0;
    polling = 30;
    rights = true;
    downloadServer = false;
    devLogOpen = false;
}

// Installs the services on the first call only. Code that installs others in between has to
// install these again itself, as a later call here will not.
Services& GetServices()
{
    static Services services;
    static bool installed = [] {
        CVideoServices::Install(&services);
        return true;
    }();
    (void)installed;
    return services;
}

MessageSink::MessageSink()
{
    // A window class name can be registered only once per module, so the static keeps later sinks
    // from trying again.
    static bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VideoTestSink";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    m_hWnd = CreateWindowExW(0, L"VideoTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                             this);
    // Until this is set, the messages sent during creation find no object and go to
    // DefWindowProcW.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageSink::~MessageSink() { DestroyWindow(m_hWnd); }

std::vector<MSG> MessageSink::Messages(UINT message)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<MSG> out;
    for (const MSG& m : m_messages)
        if (m.message == message)
            out.push_back(m);
    return out;
}

LRESULT CALLBACK MessageSink::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<MessageSink*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self && message >= WM_USER) {
        MSG m = {wnd, message, wParam, lParam, 0, {0, 0}};
        {
            // The lock ends before onMessage runs, so the handler may call Messages, which takes
            // the same non-recursive mutex.
            std::lock_guard<std::mutex> guard(self->m_mutex);
            self->m_messages.push_back(m);
        }
        if (self->onMessage)
            self->onMessage(m);
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

std::string ReadClip()
{
    return TempFolder::ReadFile(VX_CLIP);
}

std::string UnitBytes(const std::vector<std::string>& unit)
{
    std::string out;
    // The length 4 is needed because the literal begins with a null and would otherwise give an
    // empty string. Two units of 10 and 20 bytes become 38.
    for (const auto& nal : unit)
        out += std::string("\0\0\0\1", 4) + nal;
    return out;
}

bool IsKeyUnit(const std::vector<std::string>& unit)
{
    // The low five bits of an H.264 NAL's first byte are its type, and 5 is an IDR slice: 0x65
    // gives 5, 0x41 gives 1. Empty entries are skipped before that byte is read.
    for (const auto& nal : unit)
        if (!nal.empty() && (nal[0] & 0x1F) == 5)
            return true;
    return false;
}

bool StartStreamhub()
{
    // The result is kept for the whole process, so a failed start is reported to each later caller
    // without another try.
    static bool initialised = STREAMHUB_Initialize(nullptr) == 0;
    return initialised;
}

bool LiveServers::Start(const FakeRtspScript& script, uint8_t dirResult, const std::string& clip)
{
    // The RTSP server must be up before the answer below is built, since that carries its port.
    if (!StartStreamhub() || !dir.Start() || !rtsp.Start(clip, script))
        return false;
    std::string codec;
    FakeWire::PutU32(codec, 0);
    dir.On(3, 1,
           CFakeDirServer::AddressAnswer(dirResult, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("S");
    return true;
}

void LiveServers::Stop()
{
    rtsp.Stop();
    dir.Stop();
}

void AddFleetDevices(const CFakeFleet& fleet)
{
    std::vector<DevInfoRecord> records;
    for (const auto& v : fleet.Vehicles()) {
        DevInfoRecord r = DevTest::MakeRecord(v.nId, v.idno, v.name, 1, v.nChannels, v.bOnline ? 1 : 0);
        // Names sit in 16-byte slots from offset 236, so channel 2 goes to 268. The loop stops at
        // 12 slots, at the vehicle's channel count or when the names run out, whichever comes
        // first.
        for (int i = 0; i < v.nChannels && i < 12 && i < static_cast<int>(v.channelNames.size()); ++i)
            DevTest::PutText(&r, 236 + 16 * i, v.channelNames[static_cast<size_t>(i)], 16);
        records.push_back(r);
    }
    DevTest::MergeRecords(CDevStore::GetInstance(), records);
}

CFakePlatform::Options RecordPlatformOptions(const char* clip)
{
    CFakePlatform::Options o;
    // Port 0 lets the system pick a free one; callers read the real port after the start.
    o.port = 0;
    o.tickMs = 0;
    o.clips = {clip};
    o.records.year = 2026;
    o.records.month = 12;
    o.records.day = 14;
    return o;
}

// Returns null with a test failure recorded if anything does not start. Otherwise the caller owns
// the platform and gives it back through StopRecordPlatform.
CFakePlatform* StartRecordPlatform(const CFakePlatform::Options& options, const char* session)
{
    GetServices();
    if (!StartStreamhub()) {
        ADD_FAILURE() << "streamhub did not start";
        return nullptr;
    }
    auto* platform = new CFakePlatform;
    if (!platform->Start(options)) {
        ADD_FAILURE() << platform->Error();
        delete platform;
        return nullptr;
    }
    STREAMHUB_SetDirSvr("127.0.0.1", platform->Port());
    STREAMHUB_SetSession(session);
    AddFleetDevices(platform->Fleet());
    return platform;
}

void AddTestDevices()
{
    DevInfoRecord bus7 = DevTest::MakeRecord(7, "DEV", "Bus 7", 1, 4);
    const char* names[4] = {"Front", "Rear", "Door", "Cab"};
    for (int i = 0; i < 4; ++i)
        DevTest::PutText(&bus7, 236 + 16 * i, names[i], 16);
    bus7.cSettings[1] = static_cast<uint8_t>(-3);
    DevInfoRecord bus8 = DevTest::MakeRecord(8, "DEV8", "Bus 8", 1, 4);
    DevTest::MergeRecords(CDevStore::GetInstance(), {bus7, bus8});
}

void RecordingObserver::OnStreamStatus(int code)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_codes.push_back(code);
}

void RecordingObserver::OnStreamData(const char*, int, int, uint32_t, uint32_t)
{
    // A late frame is counted twice, here and in the total below.
    if (detached)
        ++framesAfterDetach;
    ++frames;
}

std::vector<int> RecordingObserver::Codes()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_codes;
}

COLORREF DcPixel(HWND wnd, int x, int y) { return ShownPixel(wnd, x, y); }

// Takes the pointer by reference and nulls it, so a second call, or one after a failed start, does
// nothing.
void StopRecordPlatform(CFakePlatform*& platform)
{
    if (platform)
        platform->Stop();
    delete platform;
    platform = nullptr;
}

std::function<int(HWND)> BoxWatcher::s_answer;
std::vector<HWND> BoxWatcher::s_before;

BoxWatcher::BoxWatcher(std::function<void(HWND)> onBox) : BoxWatcher(std::move(onBox), nullptr) {}

// The answer and the list of earlier dialogs are static, so only one watcher can be in use at a
// time. Dialogs already shown now are left alone. With no window given, the timer calls Tick from
// whatever message loop the thread runs, including that of a modal dialog.
BoxWatcher::BoxWatcher(std::function<void(HWND)> onBox, std::function<int(HWND)> answer)
{
    s_answer = [onBox, answer](HWND box) {
        if (onBox)
            onBox(box);
        return answer ? answer(box) : IDOK;
    };
    s_before = ShownDialogs();
    m_timer = SetTimer(nullptr, 0, 30, Tick);
}

BoxWatcher::~BoxWatcher()
{
    KillTimer(nullptr, m_timer);
    s_answer = nullptr;
}

// Shown top-level dialogs of this thread that take input.
std::vector<HWND> BoxWatcher::ShownDialogs()
{
    std::vector<HWND> boxes;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            // #32770 is the system's dialog class, which message boxes share. A dialog disabled
            // behind a modal one is left out, so only the front one is answered.
            if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h) && IsWindowEnabled(h))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

void CALLBACK BoxWatcher::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND box : ShownDialogs()) {
        if (std::find(s_before.begin(), s_before.end(), box) != s_before.end())
            continue;
        // The callback runs first and may work on the dialog's controls; the button it returns is
        // then clicked. A box that stays open is answered again on the next tick.
        const int button = s_answer ? s_answer(box) : IDOK;
        SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    }
}
}
