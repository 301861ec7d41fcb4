#include "shell/maindlg.h"
#include "map/dlgmymap.h"
#include "admin/devicecall.h"
#include "admin/devuserinfostore.h"
#include "alarms/dlgeventlist.h"
#include "alarms/dlgdispatch.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgsmswindow.h"
#include "alarms/dlgtextchat.h"
#include "core/langconfig.h"
#include "map/dlgmapview.h"
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "video/control/controlpanel.h"
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgleftpane.h"
#include "devices/dlglefttabbar.h"
#include "core/dragdata.h"
#include "map/dlgtrackhost.h"
#include "events/eventrecordpool.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "alarms/alarmlinkstore.h"
#include "video/core/mcisoundplayer.h"
#include "shell/shellcommands.h"
#include "alarms/vehialarmchannel.h"
#include "video/core/videoservices.h"
#include "alarms/videotimeoutwatcher.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "devices/pollgroupstore.h"
#include "video/pictures/pictureviewerdlg.h"
#include "map/dlgfencetrackquery.h"
#include "video/live/previewpage.h"
#include "video/control/pttintercomdlg.h"
#include "admin/dlgdevconfig.h"
#include "admin/dlgdevinfo.h"
#include "admin/dlgdevupgrade.h"
#include "video/live/liveviewpane.h"
#include "pluginhost/pluginhostdlg.h"
#include "video/live/quadviewdlg.h"
#include "video/records/recordsearchpage.h"
#include "video/pictures/remotesnapshot.h"
#include "shell/resource.h"
#include "shell/settingslauncher.h"
#include "video/live/singleviewdlg.h"
#include "video/pictures/snapshotsavedlg.h"
#include "shell/statbardlg.h"
#include "video/control/talkpanel.h"
#include "timeutil.h"
#include "shell/topbardlg.h"
#include "video/control/toursetupdlg.h"
#include "uicolorstore.h"
#include "uitheme.h"
#include "uitoast.h"
#include "core/useroptions.h"
#include "devices/vehirunchannel.h"
#include "core/waitprogressdlg.h"

namespace {
// The placement before full screen, kept from the switch on to the switch off.
WINDOWPLACEMENT g_fullScreenPlacement = {};

// A panel made from its template as a hidden child; null when it cannot be made.
template <class T>
T* MakePanel(CWnd* parent, bool show)
{
    T* panel = new T(parent);
    if (!panel->Create(panel->m_nIDTemplate, parent)) {
        delete panel;
        return nullptr;
    }
    panel->ShowWindow(show ? SW_SHOW : SW_HIDE);
    return panel;
}
}  // namespace

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_pUpgradeDlg(nullptr), m_pDevInfoDlg(nullptr), m_pMultiSmsDlg(nullptr),
      m_pPreviewPage(nullptr), m_pDispatchDlg(nullptr), m_pTrackHost(nullptr), m_nTrackVehicle(-1), m_pRecordPage(nullptr), m_pPages{},
      m_pTopBar(nullptr), m_pSettingsLauncher(nullptr), m_pStatBar(nullptr), m_pPictureViewer(nullptr),
      m_pSmsWindow(nullptr), m_pFenceQueryDlg(nullptr), m_pChatDlg(nullptr), m_pTransparentDataDlg(nullptr),
      m_pSingleView(nullptr), m_pReportHost(nullptr), m_pIntercomDlg(nullptr), m_pRfidHost(nullptr),
      m_nLayoutBusy(0), m_rcBorder{0, 0, 0, 0}, m_rcPageArea{0, 0, 0, 0}, m_rcRestore{0, 0, 0, 0}, m_nModalGuard(0),
      m_nLoggedIn(0), m_nPlaysLeft(0), m_nLiveSound(0), m_nSingleViewMode(0), m_nLoginPort(0), m_nIdlePending(0),
      m_nSessionEnded(0)
{
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME));
    InitializeCriticalSection(&m_csServer);
    m_hEvents[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hEvents[1] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const CString skin = GetSkinPath();
    m_pCellBackground.reset(CUiImage::Create(1));
    if (m_pCellBackground)
        m_pCellBackground->LoadFile(skin + L"video_bk.jpg");
    m_pCellLogo.reset(CUiImage::Create(1));
    if (m_pCellLogo)
        m_pCellLogo->LoadFile(skin + L"video_bk_logo.png");
    m_pSoundPlayer.reset(new CMciSoundPlayer());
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

int CMainDlg::GetLoginPort() const
{
    EnterCriticalSection(&m_csServer);
    int port = m_nLoginPort;
    LeaveCriticalSection(&m_csServer);
    return port;
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    m_strAlarmSoundFolder = CString(GetProgramFolder()) + L"AlarmWav\\";
    if (EndIfLoginCancelled())
        return FALSE;
    CreatePanels();
    if (EndIfLoginCancelled())
        return FALSE;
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
    PrepareUserFolders();
    CVehiAlarmChannel& alarms = CVehiAlarmChannel::GetInstance();
    alarms.Attach(m_hWnd, kAlarmMessage);
    alarms.Open();

    // The left pane starts the device tree panel and loads the poll groups here.
    if (m_pPreviewPage)
        m_pPreviewPage->RefreshChildren();
    if (m_pTopBar)
        m_pTopBar->ApplyRightsAndLogo();
    if (m_pSettingsLauncher)
        static_cast<CSettingsLauncherDlg*>(m_pSettingsLauncher)->ApplyRights();
    if (m_pRecordPage)
        m_pRecordPage->ApplyRights();
    if (m_pStatBar)
        m_pStatBar->ShowInitial();
    m_nLoggedIn = 1;
    AddConnectionEvent(1);
    LINKDESK_RegLoginMsg(this, &CMainDlg::OnLoginStateCallback);
    LINKDESK_MCRegMsgCB(this, &CMainDlg::OnDefaultMcAnswer);
    CAlarmLinkStore::GetInstance().Load(m_strAlarmActionFolder);
    // The per-device login store is loaded here once it exists.

    const int width = GetSystemMetrics(SM_CXFULLSCREEN);
    const int height = GetSystemMetrics(SM_CYFULLSCREEN);
    m_rcRestore = RECT{width / 8, height / 6, width - width / 8, height - height / 6};
    if (m_pTopBar)
        m_pTopBar->SetRestoreRect(m_rcRestore);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_rcRestore, 0);
    MoveWindow(m_rcRestore, TRUE);
    // A window already of the work area's size gets no WM_SIZE from the move.
    RecalcPageArea();
    // The grid's panes follow here once they exist; the my-map lists come from the login's map table.
    if (CDlgLeftTabBar* bar = GetLeftTabBar())
        if (CDialog* page = bar->GetMyMapPage(); page && page->GetSafeHwnd())
            static_cast<CDlgMyMap*>(page)->RefreshLists();
    CVideoTimeoutWatcher& watcher = CVideoTimeoutWatcher::GetInstance();
    watcher.Start();
    watcher.SetIdleSources(
        []() -> uint32_t { return static_cast<uint32_t>(GetAppSettings().GetVideoAutoClose()) * 1000u; },
        []() -> uint32_t {
            CClientApp* app = GetClientApp();
            return app ? app->GetLastInputTime() : GetTickNow();
        });
    watcher.SetExpiryCallback(&CMainDlg::OnRecordingTimeout, this);
    watcher.SetIdleCallback(&CMainDlg::OnIdleTimeout, this);
    return TRUE;
}

bool CMainDlg::EndIfLoginCancelled()
{
    if (!IsLoginCancelled())
        return false;
    // The login thread has ended its dialog and runs its loop until told to quit.
    if (CClientApp* app = GetClientApp())
        app->EndLoginThread();
    DestroyWindow();
    return true;
}

void CMainDlg::CreatePanels()
{
    m_pPreviewPage = MakePanel<CPreviewPage>(this, true);
    for (int i = 0; i < 4; ++i)
        m_pPages[i] = m_pPreviewPage;
    m_pSingleView = MakePanel<CSingleViewDlg>(this, false);
    m_pTopBar = MakePanel<CTopBarDlg>(this, true);
    m_pSettingsLauncher = MakePanel<CSettingsLauncherDlg>(this, false);
    m_pStatBar = MakePanel<CStatBarDlg>(this, true);
    m_pPictureViewer = MakePanel<CPictureViewerDlg>(this, false);
}

void CMainDlg::PrepareUserFolders()
{
    // In the session's own folder: device ids and the files kept per device belong to one server.
    CString user, server;
    if (CClientApp* app = GetClientApp()) {
        user = app->GetLoggedInUser();
        server = app->GetLoggedInServer();
    }
    m_strUserFolder = CAppPaths::GetInstance().GetLoginFolder(user, server);
    CClientApp::EnsureFolder(m_strUserFolder);
    struct Folder {
        LPCWSTR name;
        CString* member;
    } folders[] = {
        {L"\\VideoPollGroup\\", &m_strPollGroupFolder},
        {L"\\Preview\\", &m_strPreviewFolder},
        {L"\\DevUserInfo\\", &m_strDevUserInfoFolder},
        {L"\\AlarmAction\\", &m_strAlarmActionFolder},
    };
    for (Folder& folder : folders) {
        *folder.member = m_strUserFolder + folder.name;
        CClientApp::EnsureFolder(*folder.member);
    }
    // The poll groups are the session's: read from and saved into its "VideoPollGroup" folder.
    CPollGroupStore::GetInstance().SetUserFolder(m_strUserFolder);
    // The devices' own logins of this session, for the SMS commands and windows; none of another
    // session's devices stay behind.
    CDevUserInfoStore::GetInstance().Clear();
    CDevUserInfoStore::GetInstance().Load(m_strDevUserInfoFolder);
}

CWnd* CMainDlg::GetPageWindow(int index) const { return index >= 0 && index < kPageCount ? m_pPages[index] : nullptr; }

int CMainDlg::EnsurePage(int index)
{
    if (index == 4 && !m_pPages[4] && m_hWnd) {
        m_pTrackHost = MakePanel<CDlgTrackHost>(this, false);
        m_pPages[4] = m_pTrackHost;
        LayoutPanels();
        if (m_pTrackHost && m_nTrackVehicle >= 0)
            m_pTrackHost->SetVehicle(m_nTrackVehicle);
    } else if (index == 5 && !m_pPages[5] && m_hWnd) {
        m_pRecordPage = MakePanel<CRecordSearchPage>(this, false);
        m_pPages[5] = m_pRecordPage;
        LayoutPanels();
        if (m_pRecordPage && m_nLoggedIn)
            m_pRecordPage->ApplyRights();
    } else if (index == 6 && !m_pPages[6]) {
        m_pReportHost = MakePanel<CReportHostDlg>(this, false);
        m_pPages[6] = m_pReportHost;
        LayoutPanels();
        if (m_pReportHost)
            m_pReportHost->RefreshDevices();
    } else if (index == 7 && !m_pPages[7]) {
        m_pRfidHost = MakePanel<CRfidHostDlg>(this, false);
        m_pPages[7] = m_pRfidHost;
        LayoutPanels();
    }
    return index;
}

void CMainDlg::SetTrackVehicle(int deviceId)
{
    m_nTrackVehicle = deviceId;
    if (m_pTrackHost)
        m_pTrackHost->SetVehicle(deviceId);
}

void CMainDlg::ShowPage(int index)
{
    if (m_pStatBar)
        m_pStatBar->RefreshButtons();
    if (m_pPreviewPage)
        m_pPreviewPage->RecalcLayout();
    if (index < 0 || index >= kPageCount)
        return;
    for (int i = 0; i < kPageCount; ++i) {
        // Entries 0 to 3 are one window: switching among them only re-lays it out.
        if (i != index && m_pPages[i] && m_pPages[i] != m_pPages[index])
            m_pPages[i]->ShowWindow(SW_HIDE);
    }
    EnsurePage(index);
    if (m_pPages[index])
        m_pPages[index]->ShowWindow(SW_SHOW);
}

void CMainDlg::RecalcPageArea()
{
    if (m_nLayoutBusy || IsIconic())
        return;
    RECT client = {};
    GetClientRect(&client);
    if (IsRectEmpty(&client))
        return;
    m_nLayoutBusy = 1;
    // The window has no control bars, so nothing is taken from the client area.
    m_rcBorder = RECT{0, 0, 0, 0};
    m_rcPageArea = client;
    LayoutPanels();
    m_nLayoutBusy = 0;
}

void CMainDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (CClientOptions::GetInstance().IsFullScreen()) {
        if (m_nLayoutBusy)
            return;
        GetClientRect(&m_rcPageArea);
        LayoutPanels();
    } else {
        RecalcPageArea();
    }
}

void CMainDlg::LayoutPanels()
{
    if (!m_pPreviewPage)
        return;
    const RECT area = m_rcPageArea;
    const bool fullScreen = CClientOptions::GetInstance().IsFullScreen();
    CWnd* pages[] = {m_pPreviewPage, m_pRecordPage, m_pTrackHost, m_pReportHost, m_pRfidHost};
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    HDWP batch = BeginDeferWindowPos(7);
    auto place = [&batch, flags](CWnd* wnd, int x, int y, int cx, int cy) {
        if (!wnd || !wnd->IsWindow() || !batch)
            return;
        // A work area lower than the bars leaves the pages no height rather than a failed batch.
        batch = DeferWindowPos(batch, wnd->m_hWnd, nullptr, x, y, cx < 0 ? 0 : cx, cy < 0 ? 0 : cy, flags);
    };
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!fullScreen) {
        place(m_pTopBar, area.left + 1, area.top + 1, width - 2, 68);
        for (CWnd* page : pages)
            place(page, area.left + 1, area.top + 69, width - 2, height - 92);
        place(m_pStatBar, area.left + 1, area.bottom - 23, width - 2, 22);
    } else {
        for (CWnd* page : pages)
            place(page, area.left, area.top, width, height);
    }
    if (batch)
        EndDeferWindowPos(batch);
    CWnd* bars[] = {m_pTopBar, m_pStatBar};
    for (CWnd* bar : bars) {
        if (bar && bar->IsWindow())
            bar->ShowWindow(fullScreen ? SW_HIDE : SW_SHOW);
    }
    RECT client = {};
    GetClientRect(&client);
    SetWindowRgn(CreateRoundRectRgn(client.left, client.top, client.right + 1, client.bottom + 1, 6, 6), TRUE);
}

void CMainDlg::ToggleFullScreen()
{
    CClientOptions& options = CClientOptions::GetInstance();
    options.ToggleFullScreen();
    if (!IsWindow())
        return;
    if (options.IsFullScreen()) {
        GetWindowPlacement(&g_fullScreenPlacement);
        m_nLayoutBusy = 1;
        RECT window = {};
        GetWindowRect(&window);
        m_nLayoutBusy = 0;
        RecalcPageArea();
        ShowWindow(SW_SHOWMAXIMIZED);
    } else {
        m_nLayoutBusy = 0;
        SetWindowPlacement(&g_fullScreenPlacement);
        RecalcPageArea();
        Invalidate();
    }
    // Whichever road switched (a pane's button, the View menu, Escape), the panes' buttons follow.
    if (CQuadViewDlg* grid = GetVideoGrid())
        grid->UpdateFullScreenButtonAll();
    // The map views' full-screen tools follow too.
    if (CDlgMapView* map = GetMapView())
        map->SyncToolbarState();
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Neither key may reach the dialog's own handling, which would close the window.
        if (CClientOptions::GetInstance().IsFullScreen())
            ToggleFullScreen();
        return FALSE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CMainDlg::GetMessageString(UINT id, CString& text) const
{
    if (id == 57345) {
        text = LangText(10022);
        return;
    }
    wchar_t buffer[256] = {};
    LoadStringW(AfxGetResourceHandle(), id, buffer, 256);
    if (wchar_t* lineFeed = wcschr(buffer, L'\n'))
        *lineFeed = 0;
    text = buffer;
}

BOOL CMainDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CMainDlg::PaintTo(HDC target)
{
    RECT client = {};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    CUiColorStore::GetInstance().PaintMainBack(dc, client);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void CMainDlg::OnPaint()
{
    CPaintDC paint(this);
    if (IsIconic()) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.m_hDC), 0);
        RECT client = {};
        GetClientRect(&client);
        const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(paint.m_hDC, x, y, m_hIcon);
        return;
    }
    PaintTo(paint.m_hDC);
}

void CMainDlg::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYDRAGICON)
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    if (message == MM_MCINOTIFY) {
        OnSoundNotify(wParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CMainDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_TOP_EVENT_LIST) {
        ToggleEventPanel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CMainDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    *pResult = 0;
    switch (message) {
    case kOpenTalkMessage:
        OnOpenTalk(wParam);
        return TRUE;
    case kLoginStateMessage:
        OnLoginState(static_cast<int>(wParam));
        return TRUE;
    case kServerMessage:
        OnServerMessage(reinterpret_cast<_tagMCAnswer*>(wParam));
        return TRUE;
    case kRecordingFinishedMessage:
        OnRecordingFinished(reinterpret_cast<RecordingFinishedNotice*>(wParam));
        return TRUE;
    case kAlarmMessage:
        OnAlarmMessage(wParam, reinterpret_cast<uint8_t*>(lParam));
        return TRUE;
    case kIdleMessage:
        OnIdle();
        return TRUE;
    default:
        break;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

template <class T>
void CMainDlg::DestroyPanel(T*& panel)
{
    if (!panel)
        return;
    if (panel->IsWindow())
        panel->DestroyWindow();
    delete panel;
    panel = nullptr;
}

void CMainDlg::OnDestroy()
{
    // The watcher's callbacks post to this window and reach the registry through it: they end before
    // any panel goes. Nobody may call back into the window once it is gone either.
    CVideoTimeoutWatcher& watcher = CVideoTimeoutWatcher::GetInstance();
    watcher.Stop();
    watcher.SetExpiryCallback(nullptr, nullptr);
    watcher.SetIdleCallback(nullptr, nullptr);
    if (m_nLoggedIn) {
        LINKDESK_RegLoginMsg(nullptr, nullptr);
        LINKDESK_MCRegMsgCB(nullptr, nullptr);
    }
    CloseOwnedDialogs(m_hWnd);
    CDialog::OnDestroy();
    DestroyPanel(m_pPreviewPage);
    DestroyPanel(m_pSingleView);
    DestroyPanel(m_pChatDlg);
    DestroyPanel(m_pTransparentDataDlg);
    DestroyPanel(m_pDevInfoDlg);
    DestroyPanel(m_pUpgradeDlg);
    DestroyPanel(m_pMultiSmsDlg);
    DestroyPanel(m_pDispatchDlg);
    DestroyPanel(m_pTrackHost);
    DestroyPanel(m_pRecordPage);
    DestroyPanel(m_pTopBar);
    DestroyPanel(m_pSettingsLauncher);
    DestroyPanel(m_pStatBar);
    DestroyPanel(m_pPictureViewer);
    DestroyPanel(m_pSmsWindow);
    DestroyPanel(m_pFenceQueryDlg);
    DestroyPanel(m_pReportHost);
    DestroyPanel(m_pIntercomDlg);
    DestroyPanel(m_pRfidHost);
    for (CWnd*& page : m_pPages)
        page = nullptr;
    // Logged out: nothing is saved into the session's folder any more.
    if (m_nLoggedIn)
        CPollGroupStore::GetInstance().SetUserFolder(L"");
    LINKDESK_LogoutDirSvr();
    CVehiAlarmChannel& alarms = CVehiAlarmChannel::GetInstance();
    if (alarms.IsOpen())
        alarms.Close();
    alarms.Attach(nullptr, 0);
    if (m_pSoundPlayer) {
        m_pSoundPlayer->Stop();
        m_pSoundPlayer->CloseDevice();
    }
    m_nLoggedIn = 0;
    DrainQueuedBlocks();
}

// ---- services to other windows ----

CDlgEventList* CMainDlg::GetEventPanel() const { return m_pPreviewPage ? m_pPreviewPage->GetEventList() : nullptr; }

CDlgLeftPane* CMainDlg::GetLeftPane() const { return m_pPreviewPage ? m_pPreviewPage->GetLeftPane() : nullptr; }

CDlgLeftTabBar* CMainDlg::GetLeftTabBar() const
{
    CDlgLeftPane* pane = GetLeftPane();
    return pane ? pane->GetTabBar() : nullptr;
}

CDlgDevTree* CMainDlg::GetDeviceTreePanel() const
{
    CDlgLeftTabBar* bar = GetLeftTabBar();
    return bar ? bar->GetDeviceTreePage() : nullptr;
}

CQuadViewDlg* CMainDlg::GetVideoGrid() const { return m_pPreviewPage ? m_pPreviewPage->GetVideoGrid() : nullptr; }

CDlgMapView* CMainDlg::GetMapView() const { return m_pPreviewPage ? m_pPreviewPage->GetMapView() : nullptr; }

CVehiRunChannel& CMainDlg::GetVehicleRunRegistry() const { return ::GetVehicleRunRegistry(); }

int CMainDlg::GetTalkPanelState() const
{
    CControlPanel* panel = GetControlPanel();
    return panel ? panel->ConfirmStopVoice() : 1;
}

CControlPanel* CMainDlg::GetControlPanel() const
{
    CDlgLeftTabBar* bar = GetLeftTabBar();
    // The shell makes every control panel (CShellLeftPaneHost::CreateControlPanel), so the cast holds.
    return bar ? static_cast<CControlPanel*>(bar->GetControlPanel()) : nullptr;
}

CDlgTextChat* CMainDlg::TextChatDlg(int kind)
{
    CDialog*& slot = kind == 1 ? m_pChatDlg : m_pTransparentDataDlg;
    if (!slot) {
        auto* dialog = new CDlgTextChat(this);
        if (!dialog->Create(CDlgTextChat::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        dialog->SetMode(kind);
        if (kind == 1) {
            if (!m_pTtsTexts)
                m_pTtsTexts.reset(new CConfigTtsTexts);
            dialog->SetPresetTexts(m_pTtsTexts.get());
        }
        slot = dialog;
    }
    return static_cast<CDlgTextChat*>(slot);
}

void CMainDlg::ShowChatDlg()
{
    CDlgTextChat* dialog = TextChatDlg(1);
    if (dialog && !dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
}

void CMainDlg::ShowTransparentDataDlg()
{
    CDlgTextChat* dialog = TextChatDlg(4096);
    if (dialog && !dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
}

void CMainDlg::OpenChatFor(int scope, int device)
{
    if (CDlgTextChat* dialog = TextChatDlg(1))
        dialog->AddVehicles(scope, device);
}

void CMainDlg::OpenTransparentDataFor(int scope, int device)
{
    if (CDlgTextChat* dialog = TextChatDlg(4096))
        dialog->AddVehicles(scope, device);
}

CDlgDevUpgrade* CMainDlg::GetUpgradeDlg()
{
    if (!m_pUpgradeDlg) {
        auto* dialog = new CDlgDevUpgrade(this);
        if (!dialog->Create(CDlgDevUpgrade::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        dialog->SetAddHook([this](int kind, int value) { AddUpgradeDevices(kind, value); });
        m_pUpgradeDlg = dialog;
    }
    return static_cast<CDlgDevUpgrade*>(m_pUpgradeDlg);
}

// Shown centred and reset when it was hidden; a dialog already showing keeps its rows and its run.
int CMainDlg::ShowDeviceUpgradeDlg()
{
    CDlgDevUpgrade* dialog = GetUpgradeDlg();
    if (!dialog)
        return 0;
    const bool visible = dialog->IsWindowVisible() != FALSE;
    if (!visible) {
        dialog->ResetUpgradePanel();
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
    dialog->SetForegroundWindow();
    return visible ? 1 : 0;
}

void CMainDlg::AddUpgradeDevices(int kind, int value)
{
    if (CDlgDevUpgrade* dialog = GetUpgradeDlg())
        dialog->AddDevices(kind, value);
}

void CMainDlg::AddDevicesToUpgrade(int mode, int id) { AddUpgradeDevices(mode, id); }

CDlgDevInfo* CMainDlg::GetDevInfoDlg()
{
    if (!m_pDevInfoDlg) {
        auto* dialog = new CDlgDevInfo(this);
        if (!dialog->Create(CDlgDevInfo::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        m_pDevInfoDlg = dialog;
    }
    return static_cast<CDlgDevInfo*>(m_pDevInfoDlg);
}

void CMainDlg::ShowDeviceInfoDlg(CDevBase* device)
{
    CDlgDevInfo* dialog = GetDevInfoDlg();
    if (!dialog)
        return;
    dialog->FillFromDevice(device);
    if (!dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
    dialog->SetForegroundWindow();
}

CDlgSmsMulti* CMainDlg::GetMultiSmsDlg()
{
    if (!m_pMultiSmsDlg) {
        auto* dialog = new CDlgSmsMulti(this);
        dialog->SetCentreDefault(GetClientApp() ? GetClientApp()->GetLoggedInServer() : CString(L"127.0.0.1"));
        dialog->SetLanguageName(CLangConfig::GetInstance().GetLanguageName());
        if (!dialog->Create(CDlgSmsMulti::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        dialog->SetResetHook([this] {
            if (CDlgDevTree* tree = GetDeviceTreePanel())
                tree->ResetSharedLogin();
        });
        m_pMultiSmsDlg = dialog;
    }
    return static_cast<CDlgSmsMulti*>(m_pMultiSmsDlg);
}

int CMainDlg::ShowMultiSmsDlg()
{
    if (!GetMultiSmsDlg())
        return 0;
    const bool visible = m_pMultiSmsDlg->IsWindowVisible() != FALSE;
    if (!visible) {
        m_pMultiSmsDlg->ShowWindow(SW_SHOW);
        m_pMultiSmsDlg->CenterWindow();
    }
    m_pMultiSmsDlg->SetForegroundWindow();
    return visible ? 1 : 0;
}

CDialog* CMainDlg::GetTextDispatchDlg()
{
    if (!m_pDispatchDlg) {
        auto* dialog = new CDlgDispatch(this);
        if (!dialog->Create(CDlgDispatch::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        m_pDispatchDlg = dialog;
    }
    return m_pDispatchDlg;
}

CDialog* CMainDlg::GetPictureViewerDlg() { return m_pPictureViewer; }

CDialog* CMainDlg::GetSmsWindowDlg()
{
    if (!m_pSmsWindow) {
        auto* dialog = new CDlgSmsWindow(this);
        if (!dialog->Create(CDlgSmsWindow::IDD, this)) {
            delete dialog;
            return nullptr;
        }
        m_pSmsWindow = dialog;
    }
    return m_pSmsWindow;
}

void CMainDlg::ShowPttIntercomDlg()
{
    if (!m_pIntercomDlg) {
        auto* dlg = new CPttIntercomDlg(this);
        if (!dlg->Create(CPttIntercomDlg::IDD, this)) {
            delete dlg;
            return;
        }
        m_pIntercomDlg = dlg;
    }
    if (!m_pIntercomDlg->IsWindowVisible()) {
        m_pIntercomDlg->ShowWindow(SW_SHOW);
        m_pIntercomDlg->CenterWindow();
    }
    m_pIntercomDlg->SetForegroundWindow();
}

void CMainDlg::ShowGeoQueryDlg(const void* areaRecord)
{
    if (!areaRecord)
        return;
    if (!m_pFenceQueryDlg) {
        auto* dialog = new CDlgFenceTrackQuery(this);
        if (!dialog->Create(CDlgFenceTrackQuery::IDD, this)) {
            delete dialog;
            return;
        }
        m_pFenceQueryDlg = dialog;
    }
    auto* fence = static_cast<CDlgFenceTrackQuery*>(m_pFenceQueryDlg);
    if (fence->IsQueryRunning()) {
        ShowMessageById(27093, 0);
        return;
    }
    fence->SetFence(*static_cast<const MapMarkerRecord*>(areaRecord));
    if (fence->IsWindowVisible()) {
        fence->StartIfIdle();
        return;
    }
    fence->CenterWindow();
    fence->ShowWindow(SW_SHOW);
    fence->SetForegroundWindow();
}

void CMainDlg::RefreshReportDevices()
{
    if (m_pReportHost)
        m_pReportHost->RefreshDevices();
}

void CMainDlg::CaptureAndSaveSnapshot(int deviceId, int channel)
{
    if (m_nModalGuard)
        return;
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"qevclientbmp", 0, path))
        return;
    m_nModalGuard = 1;
    {
        CRemoteSnapshot snapshot(path, deviceId, channel);
        CWaitProgressDlg wait(this);
        wait.m_pSnapshot = &snapshot;
        if (wait.DoModal() == IDOK) {
            CSnapshotSaveDlg dialog(this);
            dialog.SetDeviceChannel(deviceId, channel);
            dialog.SetRemoteSnapshot(&snapshot);
            dialog.DoModal();
        }
        snapshot.Stop();
        // A picture the dialog did not file stays behind in the temporary folder; the raw pieces never.
        if (wcscmp(snapshot.GetPicturePath(), path) != 0 && FileExists(snapshot.GetPicturePath()))
            DeleteFileW(snapshot.GetPicturePath());
    }
    DeleteFileW(path);
    m_nModalGuard = 0;
}

void CMainDlg::ShowPollSetupDlg(int windowIndex)
{
    if (m_nModalGuard)
        return;
    m_nModalGuard = 1;
    CTourSetupDlg dialog(this);
    dialog.SetWindow(windowIndex, CVideoServices::Get().GetConfiguredWindowCount());
    dialog.DoModal();
    m_nModalGuard = 0;
}

void CMainDlg::ShowDeviceParamDlg(CDevBase* device, int page)
{
    if (!device)
        return;
    CDlgDevConfig dialog(this);
    dialog.SetDeviceId(device->GetId());
    dialog.SetEncodingParams(page);
    dialog.DoModal();
}

// Every pane of the grid and the single view's pane; the single view's joins once it has one.
template <typename F>
static void ForEachViewPane(CQuadViewDlg* grid, CSingleViewDlg* single, F apply)
{
    if (grid)
        for (int i = 0; i < CQuadViewDlg::kPaneCount; ++i)
            if (CLiveViewPane* pane = grid->GetMadePane(i))
                apply(pane);
    if (CLiveViewPane* pane = single ? single->GetMadePane() : nullptr)
        apply(pane);
}

// Live sound off everywhere, so that at most one window plays.
void CMainDlg::ViewsCommandA()
{
    ForEachViewPane(GetVideoGrid(), m_pSingleView, [](CLiveViewPane* pane) { pane->StopSoundAll(); });
}

// The stored picture mode (real-time or smooth).
void CMainDlg::ViewsCommandB()
{
    ForEachViewPane(GetVideoGrid(), m_pSingleView, [](CLiveViewPane* pane) { pane->ApplyDisplayModeAll(); });
}

// The stored picture size.
void CMainDlg::ViewsCommandC()
{
    ForEachViewPane(GetVideoGrid(), m_pSingleView, [](CLiveViewPane* pane) { pane->ApplyRatioAll(); });
    if (m_pRecordPage)
        m_pRecordPage->ApplyRatio();
}

// The stored delay bounds.
void CMainDlg::ViewsCommandD()
{
    ForEachViewPane(GetVideoGrid(), m_pSingleView, [](CLiveViewPane* pane) { pane->ApplyDelayTimesAll(); });
}

void CMainDlg::UpdateViewTitles()
{
    if (m_pSingleView)
        m_pSingleView->RepaintAll();
    if (m_pRecordPage)
        m_pRecordPage->RelayoutWindows();
}

void CMainDlg::RestartCloseClocksAll() { ForEachGridPane(&CLiveViewPane::RestartCloseClocks); }

void CMainDlg::ForEachGridPane(void (CLiveViewPane::*operation)())
{
    ForEachViewPane(GetVideoGrid(), nullptr, [operation](CLiveViewPane* pane) { (pane->*operation)(); });
}

int CMainDlg::PtzOnActiveView(int command, int speed, int value)
{
    if (m_nSingleViewMode) {
        CLiveViewPane* pane = m_pSingleView ? m_pSingleView->GetPane() : nullptr;
        return pane ? pane->SendPtz(command, value, speed) : 0;
    }
    CQuadViewDlg* grid = GetVideoGrid();
    return grid ? grid->SendPtz(command, value, speed) : 0;
}

void CMainDlg::ColorOnActiveView(const void* colourRecord)
{
    if (m_nSingleViewMode) {
        if (CLiveViewPane* pane = m_pSingleView ? m_pSingleView->GetPane() : nullptr)
            pane->SetVideoColor(colourRecord);
        return;
    }
    if (CQuadViewDlg* grid = GetVideoGrid())
        grid->SetVideoColor(colourRecord);
}

void CMainDlg::AddEventRecord(int kind, LPCWSTR text, int highlight)
{
    CEventRecordPool& pool = CEventRecordPool::GetInstance();
    EventRecord* record = pool.Take();
    if (!record)
        return;
    GetLocalTime(&record->stTime);
    record->nKind = kind;
    record->strText = text ? text : L"";
    record->nHighlight = highlight;
    HWND panel = GetEventPanelWindow();
    if (!panel) {
        pool.Release(record);
        return;
    }
    // On the main thread the list takes it at once; from other threads it goes by message.
    if (GetWindowThreadProcessId(panel, nullptr) == GetCurrentThreadId())
        ::SendMessageW(panel, kEventRecordMessage, reinterpret_cast<WPARAM>(record), 0);
    else if (!::PostMessageW(panel, kEventRecordMessage, reinterpret_cast<WPARAM>(record), 0))
        pool.Release(record);
}

HWND CMainDlg::GetEventPanelWindow() const
{
    CDlgEventList* panel = GetEventPanel();
    return panel ? panel->GetSafeHwnd() : nullptr;
}

void CMainDlg::ShowPopupNotice(LPCWSTR body, LPCWSTR caption) { CUiToast::Show(this, body, caption); }

void CMainDlg::AddConnectionEvent(int up)
{
    if (up)
        AddEventRecord(102, LangText(31052), 0);
    else
        AddEventRecord(101, LangText(31051), 1);
}

void CMainDlg::ConfirmAlarm(CDevBase* device, int channel)
{
    if (!device)
        return;
    CString names = device->GetName();
    if (channel != -1)
        names += L"," + device->GetChannelName(channel);
    AddEventRecord(105, LangText(31058) + names, 0);
}

void CMainDlg::ToggleEventPanel()
{
    CClientOptions& options = CClientOptions::GetInstance();
    options.SetEventListFlag(options.GetEventListFlag() ? 0 : 1);
    if (m_pPreviewPage)
        m_pPreviewPage->RecalcLayout();
    if (m_pStatBar)
        m_pStatBar->RefreshButtons();
}

void CMainDlg::RequestTalk(WPARAM target) { PostMessage(kOpenTalkMessage, target, 0); }

void CMainDlg::OnOpenTalk(WPARAM target)
{
    if (CControlPanel* panel = GetControlPanel())
        panel->OpenVoiceTab(static_cast<int>(target), CTalkPanel::kKindTalk, CTalkPanel::kNoChannel);
}

int CMainDlg::ConfirmStopTalk()
{
    CControlPanel* panel = GetControlPanel();
    return panel ? panel->ConfirmStopVoice() : 1;
}

void CMainDlg::ToggleActiveSound()
{
    CLiveViewPane* pane = nullptr;
    if (m_nSingleViewMode)
        pane = m_pSingleView ? m_pSingleView->GetPane() : nullptr;
    else if (CQuadViewDlg* grid = GetVideoGrid())
        pane = grid->GetActivePane();
    if (pane) {
        pane->OnSoundButton();
        return;
    }
    ViewsCommandA();
    m_nLiveSound = m_nLiveSound ? 0 : 1;
}

void CMainDlg::DeviceCall(const CString& deviceNumber, const CString& phone, int show)
{
    CDeviceCall::GetInstance().DeviceCall(deviceNumber, phone, show);
}

void CMainDlg::PostToEventDispatcher(const void* devices, int value)
{
    // `value` consecutive 32-byte device number fields.
    CVehiAlarmChannel::GetInstance().SetDevices(static_cast<const char*>(devices), value);
}

UINT CMainDlg::GetDevNodeDragFormat() { return CDragFormats::GetInstance().GetDevNodeDragFormat(); }

UINT CMainDlg::GetDevChnDragFormat() { return CDragFormats::GetInstance().GetDevChnDragFormat(); }

UINT CMainDlg::GetVideoDragFormat() { return CDragFormats::GetInstance().GetVideoDragFormat(); }

UINT CMainDlg::GetChnGroupDragFormat() { return CDragFormats::GetInstance().GetChnGroupDragFormat(); }
