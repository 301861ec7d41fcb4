#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cstring.h"

// The main window. What exists so far is its start: it waits for the login thread (two auto-reset
// events: index 0 cancelled, index 1 logged in) and ends at once when the login was cancelled. Its
// panels come with their own windows.
class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    // 1 sets the logged-in event, 0 the cancel event. Any thread.
    void SignalLogin(int loggedIn);
    // Consumes a set cancel event.
    bool IsLoginCancelled();
    void SetLoginServer(LPCWSTR server, int port);
    CString GetLoginServer() const;
    void ToggleFullScreen();

    BOOL OnInitDialog() override;

private:
    HICON m_hIcon;
    CString m_strAlarmSoundFolder;
    HANDLE m_hEvents[2];  // cancel, logged in: waited on together
    mutable CRITICAL_SECTION m_csServer;
    CString m_strLoginServer;
    int m_nLoginPort;
};
