#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include "cstring.h"
#include "admin/httpreply.h"

// The device call: the platform's address service (config.ini, section QOLT) is asked over HTTP to
// ring a device's phone for the logged-in operator, and its error code becomes a language text.
// DeviceCall is made on the main thread; the request runs on a worker thread of its own within the
// HTTP time-outs, and its result comes back to the main thread in a posted message.
class CDeviceCall {
public:
    static constexpr UINT kResultMessage = WM_APP + 0x2A1;
    CDeviceCall();
    virtual ~CDeviceCall();
    static CDeviceCall& GetInstance();

    // Starts the call and returns at once: 1 when it started, 0 when another call is under way (the
    // press is ignored) or no thread could start. The result's text is shown, when `show` is
    // non-zero, once the service answered or gave up.
    int DeviceCall(const CString& deviceNumber, const CString& phone, int show);
    bool IsCalling() const { return m_pWorker->bCalling; }
    // The last finished call: 1 answered (with its code), 0 no answer.
    int LastAnswered() const { return m_nLastAnswered; }
    // The service's address and the operator from the settings and the session.
    int RequestDeviceCall(const CString& deviceNumber, const CString& phone, int& errorCode);
    // The same against a given service and account.
    static int RequestDeviceCallTo(const CString& host, int port, const CString& account, const CString& deviceNumber,
                                   const CString& phone, int& errorCode);
    static int GetDeviceCallResultTextId(int errorCode);
    static CString GetDeviceCallResultText(int errorCode);

protected:
    virtual int Show(LPCWSTR text);
    // Where the call goes, read on the main thread before the worker starts.
    virtual void GetService(CString& host, int& port, CString& account);

private:
    static LRESULT CALLBACK NotifyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnResult(int answered, int errorCode, int show);
    void JoinWorker();

    // What the worker touches: shared with it, so a worker left running at the program's end touches
    // nothing that is gone.
    struct WorkerState {
        std::atomic<bool> bCalling{false};
        std::atomic<bool> bEnded{true};  // the worker's last act
    };

    HWND m_hNotify;  // message-only window of the main thread
    std::thread m_worker;
    std::shared_ptr<WorkerState> m_pWorker;
    int m_nLastAnswered;
};

// The request URL in `url` (1024 bytes); false when it would not fit (nothing is sent then).
bool FormatDeviceCallUrl(char* url, size_t size, const CString& host, int port, const CString& account,
                         const CString& deviceNumber, const CString& phone);
// Bytes other than letters, digits and "-_.~" as "%XX".
void PercentEncode(const char* text, char* out, size_t size);
// True with the code when the body is a brace-enclosed text with a quoted ErrorCode value.
bool ParseDeviceCallReply(const HttpBuffer& body, int& errorCode);
