#pragma once
#include <windows.h>
#include "cstring.h"

struct _tagMCAnswer;

// What the session's events need of the main window.
class ISessionEventsHost {
public:
    virtual BOOL IsLoggedIn() const = 0;
    // A system event record of the kind into the event list.
    virtual void AddEventRecord(int kind, LPCWSTR text, int highlight) = 0;
    // A transient notice in the work area's lower right corner.
    virtual void ShowPopupNotice(LPCWSTR body, LPCWSTR caption) = 0;
    // Modal; names the code.
    virtual void ShowSessionEndedNotice(int code) = 0;
    // To the main window's queue; false when it is gone or the post failed. Any thread.
    virtual bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~ISessionEventsHost() = default;
};

// The session's events: the connection states, the message-centre's answers to the operator's commands
// and the operator's idle time. The library's threads only post to the main window, which hands the
// messages back here on the main thread.
class CSessionEvents {
public:
    explicit CSessionEvents(ISessionEventsHost& host);

    // Registers for the login states and the message centre's answers; Unregister before the window goes.
    void Register();
    void Unregister();
    void OnLoginState(int code);
    void OnServerMessage(_tagMCAnswer* answer);
    // 102 "restored" when up, 101 "lost" (highlighted) when down.
    void AddConnectionEvent(int up);
    // The idle message was taken: the next idle report may post again.
    void OnIdle();
    // Frees the answers still queued for the window once nobody posts any more.
    static void DrainQueued(HWND window);

    // linkdesk's message-centre thread: only posts the answer, or releases it when that fails.
    static void CALLBACK OnDefaultMcAnswer(_tagMCAnswer* answer, void* user);
    // linkdesk's login thread: posts the state to the main window.
    static void CALLBACK OnLoginStateCallback(int code, void* user);
    // The watcher's idle callback, on its thread: one idle message at a time is queued.
    static int OnIdleTimeout(void* context);

private:
    void OnSmsAnswer(const _tagMCAnswer& answer);
    void OnPtzAnswer(const _tagMCAnswer& answer);
    void OnControlAnswer(const _tagMCAnswer& answer);
    void OnPasswordAnswer(const _tagMCAnswer& answer);
    void OnIntervalAnswer(const _tagMCAnswer& answer);

    ISessionEventsHost& m_host;
    volatile LONG m_nIdlePending;
    int m_nSessionEnded;
};
