#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include "shell/appinfo.h"
#include "cstring.h"
#include "cwinapp.h"
#include "core/loginsession.h"
#include "shell/upgrademanifest.h"

class CMainDlg;
class CWinThread;

// The application: starts the libraries and components in order, runs the login thread and the
// main window, shuts down in order and restarts itself when asked. It also keeps the data of the
// current login and the application information the server sent.
class CClientApp : public CWinApp {
public:
    CClientApp();
    ~CClientApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle(LONG count) override;

    // From the login thread: 0 cancelled, 1 logged in with everything downloaded.
    void OnLoginFinished(int succeeded);
    // The password is handed to linkdesk by the caller and never kept here.
    void SetLoginInfo(LPCWSTR server, int port, LPCWSTR account, LPCWSTR user, LPCWSTR password);
    // The server and user the login succeeded with.
    void SetLoggedIn(LPCWSTR server, LPCWSTR user);
    void NotifyLoginServer(LPCWSTR server, int port);
    void SetMainWindowReady() { m_nMainWindowReady = 1; }
    BOOL IsMainWindowReady() const { return m_nMainWindowReady != 0; }
    // Starts the thread that runs the login dialog and keeps it; deleted at exit once it ended.
    void StartLoginThread(CWinThread* thread);
    void EndLoginThread();
    CString GetServerAddress() const { return m_strAttemptServer; }
    CString GetUserName() const { return m_strAttemptUser; }
    CString GetLoggedInServer() const { return CLoginSession::GetInstance().GetServer(); }
    CString GetLoggedInUser() const { return CLoginSession::GetInstance().GetUser(); }
    int GetManifestVersion() const;
    // The application information of the login; the device texts follow its character-set flag.
    void SetAppInfo(const AppInfoRecord& info);
    const AppInfoRecord& GetAppInfo() const { return m_appInfo; }
    int GetUserInfoNumber() const { return m_nUserInfoNumber; }
    void SetUserInfoNumber(int number) { m_nUserInfoNumber = number; }
    // Into a buffer of 260 characters.
    void GetServerWebRoot(wchar_t* buffer);
    // The logged-in server's web root; empty without the application.
    static CString CurrentServerWebRoot();
    void GetReleaseNotesUrl(wchar_t* buffer);
    static int EnsureFolder(LPCWSTR path);
    int RestartSelf();
    // Starts the program at `path` anew: the path as the application name and, quoted, as the
    // command line, so no other program along a path with spaces can start instead.
    static BOOL StartProgramAgain(LPCWSTR path);
    uint32_t GetLastInputTime() const { return m_dwLastInput; }
    CMainDlg* GetMainDlg() const;

    // Non-zero: start a new process of the program at exit.
    int m_nRestart;

protected:
    // The program's answers to what the libraries ask of it, installed as the application starts and
    // removed as it ends; the program's own application object brings them, none by default.
    virtual void InstallServices() {}
    virtual void RemoveServices() {}

private:
    void ShutDownComponents();

    int m_nUserInfoNumber;
    CString m_strAttemptServer;
    int m_nAttemptPort;
    CString m_strAttemptAccount;
    CString m_strAttemptUser;
    HANDLE m_hMutex;
    volatile uint32_t m_dwLastInput;
    CWinThread* m_pLoginThread;
    volatile LONG m_nMainWindowReady;
    std::unique_ptr<CUpgradeManifest> m_pManifest;
    AppInfoRecord m_appInfo;
};

// The application object, or null in programs without one (tests).
CClientApp* GetClientApp();
// True on Windows NT 6.1.
bool IsWindowsVersion61();
