#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "fakedirserver.h"
#include "fakefleet.h"
#include "fakeplatform.h"
#include "fakertspserver.h"
#include "pump.h"
#include "video/core/streamobserver.h"
#include "video/core/videoservices.h"

namespace VideoTest {
constexpr int kKey = 0x63643000;
constexpr int kPicture = 0x63643100;

// The program's answers, set by each case; installed for the whole test process.
class Services : public CVideoServices {
public:
    HWND GetDeviceTreeWnd() const override { return tree; }
    HWND GetEventPanelWnd() const override { return events; }
    void RefreshDeviceItem(int deviceId, int value) const override;
    int GetViewMode() const override { return viewMode; }
    int GetDelayMinSec() const override { return 2; }
    int GetDelayMaxSec() const override { return 5; }
    int GetPolling() const override { return polling; }
    CString GetUserFolder() const override { return CString(userFolder.c_str()); }
    bool HasRight(int id) const override { return rights; }
    bool HasDownloadServer() const override { return downloadServer; }
    bool GetDevLogOpen() const override { return devLogOpen; }
    CString GetCapturePath() const override
    {
        return capturePath.empty() ? CVideoServices::GetCapturePath() : CString(capturePath.c_str());
    }
    CString GetDownloadPath() const override { return CString(downloadPath.c_str()); }
    void SetDownloadPath(const CString& path) const override { storedDownloadPath = path.GetString(); }
    std::vector<std::pair<int, int>> Refreshes() const;
    void Reset();

    std::atomic<HWND> tree{nullptr};
    std::atomic<HWND> events{nullptr};
    std::atomic<int> viewMode{0};
    std::atomic<int> polling{30};
    std::atomic<bool> rights{true};
    std::atomic<bool> downloadServer{false};
    std::atomic<bool> devLogOpen{false};
    std::wstring userFolder;
    std::wstring capturePath;  // empty: the temporary folder
    std::wstring downloadPath;
    mutable std::wstring storedDownloadPath;

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::pair<int, int>> m_refreshes;
};
Services& GetServices();

// A window that keeps the WM_USER-range messages posted to it; a handler may act on each on the main
// thread as the real window would.
class MessageSink {
public:
    MessageSink();
    ~MessageSink();
    HWND Wnd() const { return m_hWnd; }
    std::vector<MSG> Messages(UINT message);
    std::function<void(const MSG&)> onMessage;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd;
    std::mutex m_mutex;
    std::vector<MSG> m_messages;
};

using ::Pump;
using ::PumpUntil;

// The clip of the RTSP fake (CIF, 50 pictures, a key picture every 25).
std::string ReadClip();
std::string UnitBytes(const std::vector<std::string>& unit);
bool IsKeyUnit(const std::vector<std::string>& unit);

// streamhub (and with it framecodec and the player plug-in) started once for the test program.
bool StartStreamhub();

// The directory and RTSP fakes with streamhub pointed at them; dirResult 0 serves the channel, 2
// refuses it (status -2).
class LiveServers {
public:
    bool Start(const FakeRtspScript& script, uint8_t dirResult = 0, const std::string& clip = ReadClip());
    void Stop();
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
};

// Device 7 "Bus 7" (number "DEV", 4 channels named "Front", "Rear", ...) and device 8 "Bus 8" ("DEV8").
void AddTestDevices();
// The fake platform's fleet as the device store holds it after a login, channel names included.
void AddFleetDevices(const CFakeFleet& fleet);
// The options of a fake platform whose recordings loop the clip, "today" 2026-12-14, no ticker.
CFakePlatform::Options RecordPlatformOptions(const char* clip);
// The platform started, streamhub pointed at it under the session and its fleet in the device store;
// null (after a test failure) when it cannot start.
CFakePlatform* StartRecordPlatform(const CFakePlatform::Options& options, const char* session);
// Stops and frees what StartRecordPlatform gave, and clears the pointer.
void StopRecordPlatform(CFakePlatform*& platform);

// Keeps what a session hands it; counts frames that come after it was detached.
class RecordingObserver : public CStreamObserver {
public:
    void OnStreamStatus(int code) override;
    void OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB) override;
    std::vector<int> Codes();
    std::atomic<int> frames{0};
    std::atomic<int> framesAfterDetach{0};
    std::atomic<bool> detached{false};

private:
    std::mutex m_mutex;
    std::vector<int> m_codes;
};

// The pixel at (x, y) of a window's DC, or of the screen's when `wnd` is null.
COLORREF DcPixel(HWND wnd, int x, int y);

// What the modal boxes of this thread showed: a thread timer looks at each top-level dialog shown
// since the watcher began that takes input (a window under a modal box does not), hands it to the handler and ends it with OK, or with the button `answer` names.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(HWND)> onBox);
    BoxWatcher(std::function<void(HWND)> onBox, std::function<int(HWND)> answer);
    ~BoxWatcher();

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static std::vector<HWND> ShownDialogs();
    static std::function<int(HWND)> s_answer;
    static std::vector<HWND> s_before;
    UINT_PTR m_timer;
};
}
