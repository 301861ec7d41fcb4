#include "maindlg.h"
#include "clientapp.h"
#include "paths.h"
#include "resource.h"
#include "useroptions.h"

CMainDlg::CMainDlg(CWnd* pParent) : CDialog(IDD_MAIN, pParent), m_nLoginPort(0)
{
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME));
    m_hEvents[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hEvents[1] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&m_csServer);
}

CMainDlg::~CMainDlg()
{
    CloseHandle(m_hEvents[0]);
    CloseHandle(m_hEvents[1]);
    DeleteCriticalSection(&m_csServer);
}

void CMainDlg::SignalLogin(int loggedIn) { SetEvent(m_hEvents[loggedIn ? 1 : 0]); }

bool CMainDlg::IsLoginCancelled() { return WaitForSingleObject(m_hEvents[0], 0) == WAIT_OBJECT_0; }

void CMainDlg::SetLoginServer(LPCWSTR server, int port)
{
    EnterCriticalSection(&m_csServer);
    m_strLoginServer = server;
    m_nLoginPort = port;
    LeaveCriticalSection(&m_csServer);
}

CString CMainDlg::GetLoginServer() const
{
    EnterCriticalSection(&m_csServer);
    CString server = m_strLoginServer;
    LeaveCriticalSection(&m_csServer);
    return server;
}

void CMainDlg::ToggleFullScreen()
{
    // The placement and the panels' layout come with the panels; the flag is what the keys test.
    CClientOptions::GetInstance().ToggleFullScreen();
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    m_strAlarmSoundFolder = CString(GetProgramFolder()) + L"AlarmWav\\";
    if (IsLoginCancelled()) {
        DestroyWindow();
        return FALSE;
    }
    // The panels are created here once they exist.
    if (IsLoginCancelled()) {
        DestroyWindow();
        return FALSE;
    }
    CClientApp* app = GetClientApp();
    if (app)
        app->SetMainWindowReady();
    DWORD which = WaitForMultipleObjects(2, m_hEvents, FALSE, INFINITE);
    if (app)
        app->EndLoginThread();
    if (which == WAIT_OBJECT_0) {
        DestroyWindow();
        return -1;
    }
    return TRUE;
}
