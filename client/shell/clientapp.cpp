/*
 * Runs the program from start to exit. InitInstance brings the libraries up, starts the login
 * thread and then stays inside the main dialog's modal loop, so the lines after DoModal are
 * already the shutdown; ExitInstance joins the login thread, starts a new process if asked and
 * releases what is left. In between, the login thread reports here: SetLoginInfo keeps the
 * attempt, SetLoggedIn the session, and OnLoginFinished prepares recording and settings for that
 * user. The web address getters combine the server's application information with the login server
 * held by the main window.
 */
#include "shell/clientapp.h"
#include "pluginhost/configpluginmanager.h"
#include "pixelcast.h"
#include <ole2.h>
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "devices/devtext.h"
#include "framecodec.h"
#include "geoboard.h"
#include "map/geoboardcalls.h"
#include "devices/gpsconverter.h"
#include "map/gpsdatafiles.h"
#include "core/langconfig.h"
#include "langtable.h"
#include "linkdesk.h"
#include "logwriter.h"
#include "shell/maindlg.h"
#include "messageboxdlg.h"
#include "shell/mywinthread.h"
#include "paths.h"
#include "streamhub.h"
#include "tapedeck.h"
#include "tcphelpers.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "uiimage.h"
#include "core/useroptions.h"
#include "shell/webaddress.h"

namespace {
const wchar_t kMutexName[] = L"63F6282C_5LY9_49F1_8733_C7133C38873D_GPS";
// Limits the wait at exit, so a login thread that hangs cannot keep the process alive.
const DWORD kLoginThreadJoinMs = 5000;

// The text is the one argument passed on, so a format may hold at most one %s.
void Trace(LPCWSTR format, LPCWSTR text = L"") { CLogWriter::GetInstance()->Write(2, format, text); }

// Handed to CGpsConverter as a function: each call reads the current settings, not a copy taken at
// start-up.
void ReadMapSettings(int& mapType, int& gpsFix)
{
    mapType = GetAppSettings().Map().GetMapType();
    gpsFix = GetAppSettings().Map().GetGpsFix();
}

}

CClientApp* GetClientApp() { return dynamic_cast<CClientApp*>(AfxGetApp()); }

// Matches Windows 7 and Server 2008 R2, which report 6.1; 6.0 and 6.2 give false, and so does a
// failed query.
bool IsWindowsVersion61()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version))
        return false;
#pragma GCC diagnostic pop
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 6 && version.dwMinorVersion == 1;
}

// m_appInfo() zeroes the record, so until SetAppInfo its texts are empty and its numbers 0.
CClientApp::CClientApp()
    : CWinApp(L"vexra"), m_nRestart(0), m_nUserInfoNumber(0), m_nAttemptPort(0), m_hMutex(nullptr), m_dwLastInput(0),
      m_pLoginThread(nullptr), m_nMainWindowReady(0), m_appInfo()
{
}

CClientApp::~CClientApp() = default;

BOOL CClientApp::InitInstance()
{
    // 1-4: the framework's dialog colours and 3D controls are our layer's defaults.
    OleInitialize(nullptr);
    // Looked up at run time because Windows versions before Vista lack the function, and a static
    // import would keep the program from loading there. It has to run before the first window is
    // created.
    typedef BOOL(WINAPI * SetDpiAwareFn)();
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        FARPROC entry = GetProcAddress(user32, "SetProcessDPIAware");
        if (entry)
            reinterpret_cast<SetDpiAwareFn>(reinterpret_cast<void*>(entry))();
    }
    StartWinsock();
    StartGdiPlus();
    m_pManifest.reset(new CUpgradeManifest());
    m_pManifest->Load(GetProgramFolder());
    // A second copy of the client starts normally: the mutex only marks that one runs.
    m_hMutex = CreateMutexW(nullptr, FALSE, kMutexName);
    SetRegistryKey(L"vexra");
    CLogWriter::GetInstance()->SetModuleName(L"vexra");
    Trace(L"start-up");

    CAppPaths& paths = CAppPaths::GetInstance();
    paths.PrepareFolders();
    CGpsConverter::SetMapSettingsFunction(ReadMapSettings);
    CFeatureBits::GetInstance().Load(paths.GetProgramFolder());
    InstallServices();
    CUiColorStore::GetInstance().LoadColors();
    CLangConfig& language = CLangConfig::GetInstance();
    CLangTable::GetInstance()->SetLanguageFile(language.ResolveLanguageFile());

    LINKDESK_Initialize();
    LINKDESK_MCStartWork();
    MAP_Initialize();
    MAP_InitLangague(language.GetLanguageName());
    // The map windows and the GPS conversion call the component from here on.
    UseGeoboardExports();
    // On NT 6.1 a small drawing object stays open on the desktop window for the program's life.
    CDirectDraw* desktopDraw = nullptr;
    if (IsWindowsVersion61()) {
        PIXELCAST_DWOpenDraw(&desktopDraw);
        PIXELCAST_DWSetHwnd(desktopDraw, GetDesktopWindow());
        PIXELCAST_DWInitDraw(desktopDraw, 16, 16);
        Trace(L"desktop drawing object opened");
    }
    Trace(L"libraries started");

    // The main window object exists before the login thread can report a cancel to it.
    CMainDlg mainDlg;
    // The dialog is a local object, so this pointer is valid only until the end of the function
    // and is cleared there.
    m_pMainWnd = &mainDlg;
    StartLoginThread(new CMyWinThread());
    mainDlg.DoModal();

    // Roughly the reverse of the start: recording, which the login set up last, ends first, then
    // the map, then linkdesk, whose work stops before the library is released. Each trace comes
    // before its step, so the log names the step being entered.
    Trace(L"shutdown: %s", L"TAPEDECK_UnInitialize");
    TAPEDECK_UnInitialize();
    Trace(L"shutdown: %s", L"MAP_UnInitialize");
    MAP_UnInitialize();
    Trace(L"shutdown: %s", L"LINKDESK_MCStopWork");
    LINKDESK_MCStopWork();
    Trace(L"shutdown: %s", L"LINKDESK_UnInitialize");
    LINKDESK_UnInitialize();
    Trace(L"shutdown: %s", L"language table");
    CLangTable::ReleaseInstance();
    if (desktopDraw) {
        Trace(L"shutdown: %s", L"PIXELCAST_DWCloseDraw");
        PIXELCAST_DWFreeDraw(desktopDraw);
        PIXELCAST_DWCloseDraw(desktopDraw);
    }

    if (m_hMutex) {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    m_pMainWnd = nullptr;
    // The session is over by now; FALSE tells the framework not to enter a message loop of its own
    // and to go on to ExitInstance.
    return FALSE;
}

// The log writer is released late because the steps before it still trace.
int CClientApp::ExitInstance()
{
    if (m_pLoginThread) {
        // Told to quit by the main window; it ends once its dialog and loop are done.
        if (m_pLoginThread->m_hThread &&
            WaitForSingleObject(m_pLoginThread->m_hThread, kLoginThreadJoinMs) != WAIT_OBJECT_0)
            Trace(L"the login thread did not end in time");
        else
            delete m_pLoginThread;
        // After a timeout the object is deliberately left undeleted, since the running thread
        // still uses it; only the pointer is dropped.
        m_pLoginThread = nullptr;
    }
    if (RestartSelf())
        Trace(L"restart: a new process started");
    CConfigPluginManager::ReleaseInstance();
    m_pManifest.reset();
    ShutdownGdiPlus();
    Trace(L"exit");
    RemoveServices();
    CLogWriter::ReleaseInstance();
    OleUninitialize();
    return CWinApp::ExitInstance();
}

BOOL CClientApp::PreTranslateMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_KEYUP:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // Counted on release, not on press: holding a key down does not move the time until it is
        // let go.
        m_dwLastInput = GetTickNow();
        break;
    case WM_KEYDOWN:
        if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) {
            // A message box answers to both keys as its buttons say: it has nothing else to lose.
            if (dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(::GetAncestor(pMsg->hwnd, GA_ROOT))))
                return CWinApp::PreTranslateMessage(pMsg);
            // Neither key closes or confirms a dialog of the main thread; in full screen both leave it.
            if (CClientOptions::GetInstance().IsFullScreen()) {
                if (CMainDlg* main = GetMainDlg())
                    main->ToggleFullScreen();
            }
            // FALSE lets the key be dispatched to its window but bypasses the plug-ins and the
            // base class, whose dialog handling would turn Escape into Cancel and Return into OK.
            return FALSE;
        }
        break;
    // Ends here: neither the plug-ins nor the base class see this message.
    case 112:
        return TRUE;
    default:
        break;
    }
    if (CConfigPluginManager::Instance().PreTranslate(pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CClientApp::OnIdle(LONG count) { return CWinApp::OnIdle(count); }

// Null before InitInstance sets the window and after it clears it, so callers have to check.
CMainDlg* CClientApp::GetMainDlg() const { return dynamic_cast<CMainDlg*>(m_pMainWnd); }

// A cancel only signals the main window. On success SetLoggedIn must have run before, because the
// recording folder is named after the session's user and server.
void CClientApp::OnLoginFinished(int succeeded)
{
    if (!succeeded) {
        if (CMainDlg* main = GetMainDlg())
            main->SignalLogin(0);
        return;
    }
    CLangConfig& language = CLangConfig::GetInstance();
    MAP_InitLangague(language.GetLanguageName());
    MAP_Initialize();
    MAP_LoadSkin(0);
    CString folder = L"\\vexra\\" + CAppPaths::GetLoginFolderName(GetLoggedInUser(), GetLoggedInServer()) + L"\\";
    // Without its disk manager tapedeck records nothing; every recording then shows as failed.
    if (TAPEDECK_Initialize(STREAMHUB_GetDecHandle(0), folder, 0, 0, 0) != 0)
        Trace(L"login: %s failed, no local recording (see the tapedeck log)", L"TAPEDECK_Initialize");
    TAPEDECK_SetLanguage(language.GetLanguageName());
    CClientConfig& config = GetAppSettings();
    config.Map().LoadMapKeys();
    config.LoadViewKeys();
    config.LoadStreamKeys();
    config.LoadDisplayKeys();
    config.LoadPreviewCoverKeys();
    CGpsDataFiles::GetInstance().PrepareFolder(CAppPaths::GetInstance().GetDataFolder(), m_strAttemptServer,
                                               m_strAttemptUser);
    FRAMECODEC_SetDDrawParam(reinterpret_cast<CDecoderBase*>(STREAMHUB_GetDecHandle(0)), config.GetDDrawRgb16());
}

void CClientApp::SetLoginInfo(LPCWSTR server, int port, LPCWSTR account, LPCWSTR user, LPCWSTR)
{
    m_strAttemptServer = server;
    // Keeps the low 16 bits, the range of a TCP port: 65616 becomes 80.
    m_nAttemptPort = port & 0xFFFF;
    m_strAttemptAccount = account;
    m_strAttemptUser = user;
}

// Kept apart from the attempt's fields, which SetLoginInfo overwrites on each try whether or not
// it succeeds.
void CClientApp::SetLoggedIn(LPCWSTR server, LPCWSTR user)
{
    CLoginSession::GetInstance().SetLoggedIn(server, user);
}

// The main window stores the server, and the web address getters read it back from there; without
// a main window the call does nothing.
void CClientApp::NotifyLoginServer(LPCWSTR server, int port)
{
    if (CMainDlg* main = GetMainDlg())
        main->SetLoginServer(server, port);
}

void CClientApp::StartLoginThread(CWinThread* thread)
{
    m_pLoginThread = thread;
    // Must be set before the thread starts: otherwise the framework deletes the object when the
    // thread ends, and ExitInstance would wait on and delete freed memory.
    m_pLoginThread->m_bAutoDelete = FALSE;
    m_pLoginThread->CreateThread();
}

// Only posts the quit message and returns at once; the waiting is done in ExitInstance.
void CClientApp::EndLoginThread()
{
    if (m_pLoginThread)
        m_pLoginThread->PostThreadMessage(WM_QUIT, 0, 0);
}

// 0 before InitInstance has loaded the manifest and after ExitInstance has released it.
int CClientApp::GetManifestVersion() const { return m_pManifest ? m_pManifest->GetVersion() : 0; }

void CClientApp::SetAppInfo(const AppInfoRecord& info)
{
    m_appInfo = info;
    SetDeviceTextUtf8(info.bCharSet != 0);
}

void CClientApp::GetServerWebRoot(wchar_t* buffer)
{
    CMainDlg* main = GetMainDlg();
    BuildServerWebRoot(m_appInfo, main ? static_cast<LPCWSTR>(main->GetLoginServer()) : L"", buffer, 260);
}

CString CClientApp::CurrentServerWebRoot()
{
    // Zeroed first, so without an application object the result is an empty text.
    wchar_t root[260] = {};
    if (CClientApp* app = GetClientApp())
        app->GetServerWebRoot(root);
    root[259] = 0;
    return root;
}

void CClientApp::GetReleaseNotesUrl(wchar_t* buffer)
{
    CMainDlg* main = GetMainDlg();
    BuildReleaseNotesUrl(m_appInfo, main ? static_cast<LPCWSTR>(main->GetLoginServer()) : L"",
                         CLangConfig::GetInstance().GetLanguageName(), buffer, 260);
}

int CClientApp::EnsureFolder(LPCWSTR path)
{
    if (FileExists(path))
        return 1;
    // Creates the last level only: for C:\\a\\b with C:\\a missing the result is 0.
    return CreateDirectoryW(path, nullptr) ? 1 : 0;
}

BOOL CClientApp::StartProgramAgain(LPCWSTR path)
{
    CString commandLine = L"\"" + CString(path) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command line, so it gets a modifiable copy instead of the
    // CString's constant text.
    std::wstring line(static_cast<LPCWSTR>(commandLine));
    if (!CreateProcessW(path, &line[0], nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si, &pi))
        return FALSE;
    // Closing the handles does not end the new process; it only gives up this program's hold on
    // it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return TRUE;
}

// Returns 0 when no restart was asked for or the start failed, 1 when the new process runs.
int CClientApp::RestartSelf()
{
    if (m_nRestart == 0)
        return 0;
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    // Zero-filled, so the fallback copy of at most MAX_PATH - 1 characters stays terminated.
    wchar_t longPath[MAX_PATH] = {};
    if (GetLongPathNameW(module, longPath, MAX_PATH) == 0)
        wcsncpy(longPath, module, MAX_PATH - 1);
    return StartProgramAgain(longPath);
}
