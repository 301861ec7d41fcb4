/*
 * Runs the client's main window through its life: the start-up that waits for a login, the panels
 * and pages, full screen, painting, the sorting of posted messages and the teardown. OnInitDialog
 * makes the basic panels, blocks until a login or a cancel is signalled and then starts the
 * session's parts. Pages 4 to 7 are made on first use by EnsurePage, and sizes run from OnSize
 * through RecalcPageArea into LayoutPanels. Work from other threads arrives as posted messages,
 * which OnAppMessage hands to the session and alarm parts. OnDestroy undoes this in a fixed order,
 * senders first and queued blocks last.
 */
#include "shell/maindlg.h"
#include <mmsystem.h>
#include "alarms/dlgeventlist.h"
#include "alarms/vehialarmchannel.h"
#include "alarms/videotimeoutwatcher.h"
#include "alarms/alarmlinkstore.h"
#include "core/clientconfig.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "cpaintdc.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgleftpane.h"
#include "devices/dlglefttabbar.h"
#include "devices/pollgroupstore.h"
#include "events/eventrecordpool.h"
#include "linkdesk.h"
#include "map/dlgmapview.h"
#include "map/dlgmymap.h"
#include "map/dlgtrackhost.h"
#include "pluginhost/pluginhostdlg.h"
#include "shell/clientapp.h"
#include "shell/resource.h"
#include "shell/settingslauncher.h"
#include "shell/shellcommands.h"
#include "shell/statbardlg.h"
#include "shell/topbardlg.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "uitheme.h"
#include "uitoast.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "video/control/controlpanel.h"
#include "shell/previewpage.h"
#include "video/live/quadviewdlg.h"
#include "video/live/singleviewdlg.h"
#include "video/records/recordsearchpage.h"

namespace {
// The placement before full screen, kept from the switch on to the switch off.
WINDOWPLACEMENT g_fullScreenPlacement = {};

// A panel made from its template as a hidden child; null when it cannot be made.
template <class T>
T* MakePanel(CWnd* parent, bool show)
{
    T* panel = new T(parent);
    // The template id comes from the panel object itself, so the caller names just the type. A
    // failed Create leaves no half-made panel behind, and callers have to expect null.
    if (!panel->Create(panel->m_nIDTemplate, parent)) {
        delete panel;
        return nullptr;
    }
    panel->ShowWindow(show ? SW_SHOW : SW_HIDE);
    return panel;
}

// Ends the window before the object that serves it, then clears the caller's pointer through the
// reference. The getters therefore return null afterwards, and a second call does nothing.
template <class T>
void DestroyPanel(T*& panel)
{
    if (!panel)
        return;
    if (panel->IsWindow())
        panel->DestroyWindow();
    delete panel;
    panel = nullptr;
}

// The background into a DC of the window's client size.
void PaintBackground(CWnd& window, HDC target)
{
    RECT client = {};
    window.GetClientRect(&client);
    // An empty client area, as in a minimised window, needs no picture, so no bitmap is made for
    // it.
    if (client.right <= 0 || client.bottom <= 0)
        return;
    // The background is drawn into a memory bitmap and copied in one step, so no half-drawn state
    // shows on the screen.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    CUiColorStore::GetInstance().PaintMainBack(dc, client);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before it is deleted; GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
}  // namespace

// The parts receive this window as their host while it is still being built, so their constructors
// may keep the reference but not call back through it. The alarm intake and the dialogs share one
// modal guard, which is declared before both and so exists when they take it. A track vehicle of
// -1 means none has been chosen.
CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_session(*this), m_alarms(*this, m_modalGuard), m_views(*this),
      m_dialogs(*this, m_modalGuard), m_pPreviewPage(nullptr), m_pTrackHost(nullptr), m_nTrackVehicle(-1),
      m_pRecordPage(nullptr), m_pPages{}, m_pTopBar(nullptr), m_pSettingsLauncher(nullptr), m_pStatBar(nullptr),
      m_pSingleView(nullptr), m_pReportHost(nullptr), m_pRfidHost(nullptr), m_nLayoutBusy(0),
      m_rcPageArea{0, 0, 0, 0}, m_rcRestore{0, 0, 0, 0}, m_nLoggedIn(0), m_nLoginPort(0)
{
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME));
    InitializeCriticalSection(&m_csServer);
    // Both events are auto-reset and start unset. A signal given before anybody waits stays set
    // until one wait takes it, so a login that ends early is not lost.
    m_hEvents[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hEvents[1] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CMainDlg::~CMainDlg()
{
    CloseHandle(m_hEvents[0]);
    CloseHandle(m_hEvents[1]);
    DeleteCriticalSection(&m_csServer);
}

// Any value but 0 counts as logged in. This wakes the wait in OnInitDialog, or makes it return at
// once when it has not been reached yet.
void CMainDlg::SignalLogin(int loggedIn) { SetEvent(m_hEvents[loggedIn ? 1 : 0]); }

// A zero timeout asks without blocking. The successful wait also resets the event, so a second
// call returns false unless the cancel is signalled again.
bool CMainDlg::IsLoginCancelled() { return WaitForSingleObject(m_hEvents[0], 0) == WAIT_OBJECT_0; }

void CMainDlg::SetLoginServer(LPCWSTR server, int port)
{
    // The server and the port change under one lock, so a getter on another thread cannot read the
    // string while it is being replaced.
    EnterCriticalSection(&m_csServer);
    m_strLoginServer = server;
    m_nLoginPort = port;
    LeaveCriticalSection(&m_csServer);
}

CString CMainDlg::GetLoginServer() const
{
    EnterCriticalSection(&m_csServer);
    // The copy is made inside the lock and returned after it, so the caller holds a string of its
    // own. The lock is mutable to let the const getters enter it.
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
    m_alarms.SetSoundFolder(CString(GetProgramFolder()) + L"AlarmWav\\");
    // Asked before and again after the panels are made: a cancel that is already known saves the
    // work of making them, and one that arrives meanwhile is caught before the wait.
    if (EndIfLoginCancelled())
        return FALSE;
    CreatePanels();
    if (EndIfLoginCancelled())
        return FALSE;
    CClientApp* app = GetClientApp();
    if (app)
        app->SetMainWindowReady();
    // Either event ends the wait, and the lower index wins when both are set, so a cancel goes
    // before a login. The thread handles no messages while it blocks here: a login thread that
    // sent this window a message and waited for the reply would hang both.
    DWORD which = WaitForMultipleObjects(2, m_hEvents, FALSE, INFINITE);
    if (app)
        app->EndLoginThread();
    if (which == WAIT_OBJECT_0) {
        // m_nLoggedIn is still 0 here, so OnDestroy skips the steps that belong to a session, such
        // as Unregister.
        DestroyWindow();
        return -1;
    }
    {
        CString user, server;
        if (app) {
            user = app->GetLoggedInUser();
            server = app->GetLoggedInServer();
            m_dialogs.SetCentreDefault(server);
        }
        // The folders are prepared for this user and server before anything reads from them; the
        // alarm link store is loaded from one of them below. Without an application object both
        // names stay empty.
        m_folders.Prepare(user, server);
    }
    CVehiAlarmChannel& alarms = CVehiAlarmChannel::GetInstance();
    // The channel learns the window and the message before it opens. OnAppMessage passes
    // kAlarmMessage on to the alarm intake.
    alarms.Attach(m_hWnd, kAlarmMessage);
    alarms.Open();

    // The left pane starts the device tree panel and loads the poll groups here.
    if (m_pPreviewPage)
        m_pPreviewPage->RefreshChildren();
    if (m_pTopBar)
        m_pTopBar->ApplyRightsAndLogo();
    // The member is a plain CDialog pointer, but CreatePanels fills it with a
    // CSettingsLauncherDlg, so the cast holds. A change of the type made there must be followed
    // here.
    if (m_pSettingsLauncher)
        static_cast<CSettingsLauncherDlg*>(m_pSettingsLauncher)->ApplyRights();
    // The record page is made on first use and is usually still null here. One made later gets its
    // rights in EnsurePage, which looks at m_nLoggedIn.
    if (m_pRecordPage)
        m_pRecordPage->ApplyRights();
    if (m_pStatBar)
        m_pStatBar->ShowInitial();
    // Set before the session registers, because OnDestroy calls Unregister on the strength of this
    // flag.
    m_nLoggedIn = 1;
    m_session.AddConnectionEvent(1);
    m_session.Register();
    CAlarmLinkStore::GetInstance().Load(m_folders.GetAlarmActionDir());
    // The per-device login store is loaded here once it exists.

    const int width = GetSystemMetrics(SM_CXFULLSCREEN);
    const int height = GetSystemMetrics(SM_CYFULLSCREEN);
    // The restored size leaves an eighth of the width and a sixth of the height free on each side.
    // For 1920 by 1032 that is left 240, top 172, right 1680 and bottom 860.
    m_rcRestore = RECT{width / 8, height / 6, width - width / 8, height - height / 6};
    if (m_pTopBar)
        m_pTopBar->SetRestoreRect(m_rcRestore);
    // The top bar has been given the smaller rectangle by now, so the member is reused for the
    // work area. The window fills that area by its size and is not maximised in the Windows sense.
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
    // The first source gives the idle limit in milliseconds, so a setting of 60 becomes 60000. The
    // second gives the time of the last input; without an application object it answers with the
    // present time, so no idle time builds up.
    watcher.SetIdleSources(
        []() -> uint32_t { return static_cast<uint32_t>(GetAppSettings().GetVideoAutoClose()) * 1000u; },
        []() -> uint32_t {
            CClientApp* app = GetClientApp();
            return app ? app->GetLastInputTime() : GetTickNow();
        });
    // The callbacks get bare pointers to members of this window. OnDestroy has to stop the watcher
    // and clear them before those members go.
    watcher.SetExpiryCallback(&CAlarmIntake::OnRecordingTimeout, &m_alarms);
    watcher.SetIdleCallback(&CSessionEvents::OnIdleTimeout, &m_session);
    return TRUE;
}

bool CMainDlg::EndIfLoginCancelled()
{
    // True means that the window has already been destroyed, so the caller must return at once and
    // touch no panel.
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
    // The first four page entries point to one window. Code that walks m_pPages must allow for the
    // repeats, and none of the entries owns its window: the typed members do.
    m_pPreviewPage = MakePanel<CPreviewPage>(this, true);
    for (int i = 0; i < 4; ++i)
        m_pPages[i] = m_pPreviewPage;
    m_pSingleView = MakePanel<CSingleViewDlg>(this, false);
    m_pTopBar = MakePanel<CTopBarDlg>(this, true);
    m_pSettingsLauncher = MakePanel<CSettingsLauncherDlg>(this, false);
    m_pStatBar = MakePanel<CStatBarDlg>(this, true);
    m_dialogs.CreatePictureViewer();
}

CWnd* CMainDlg::GetPageWindow(int index) const { return index >= 0 && index < kPageCount ? m_pPages[index] : nullptr; }

int CMainDlg::EnsurePage(int index)
{
    // A page is made hidden, stored in its typed member and only then laid out, because
    // LayoutPanels finds pages through those members. When the making fails the entry stays null,
    // and the next call tries again. The index comes back unchanged in either case, so callers
    // look at the pointer.
    if (index == 4 && !m_pPages[4] && m_hWnd) {
        m_pTrackHost = MakePanel<CDlgTrackHost>(this, false);
        m_pPages[4] = m_pTrackHost;
        LayoutPanels();
        // A vehicle chosen before the page existed was kept by SetTrackVehicle and is handed over
        // now; -1 is passed over.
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
    // The buttons and the preview layout are refreshed before the range check, so an index outside
    // the pages still brings both up to date and leaves the visible page alone.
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
    // The other pages are hidden first. A page made here starts hidden and gets its size, so it
    // first shows in its final place.
    EnsurePage(index);
    if (m_pPages[index])
        m_pPages[index]->ShowWindow(SW_SHOW);
}

void CMainDlg::RecalcPageArea()
{
    // The busy flag stops a size message raised by the layout itself from starting another layout.
    // A minimised window is skipped, so the last useful page area is kept.
    if (m_nLayoutBusy || IsIconic())
        return;
    RECT client = {};
    GetClientRect(&client);
    if (IsRectEmpty(&client))
        return;
    m_nLayoutBusy = 1;
    // The window has no control bars, so nothing is taken from the client area.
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
    // Size messages can arrive before CreatePanels has run, and there is nothing to place then.
    if (!m_pPreviewPage)
        return;
    const RECT area = m_rcPageArea;
    const bool fullScreen = CClientOptions::GetInstance().IsFullScreen();
    CWnd* pages[] = {m_pPreviewPage, m_pRecordPage, m_pTrackHost, m_pReportHost, m_pRfidHost};
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Room for five pages and two bars. The preview page stands once in the list although it fills
    // four page entries, so no window is placed twice in a batch.
    HDWP batch = BeginDeferWindowPos(7);
    // DeferWindowPos may return a different handle, or null when it fails. The handle is therefore
    // replaced after each call, and after a failure the remaining windows are skipped and the
    // batch is not ended.
    auto place = [&batch, flags](CWnd* wnd, int x, int y, int cx, int cy) {
        if (!wnd || !wnd->IsWindow() || !batch)
            return;
        // A work area lower than the bars leaves the pages no height rather than a failed batch.
        batch = DeferWindowPos(batch, wnd->m_hWnd, nullptr, x, y, cx < 0 ? 0 : cx, cy < 0 ? 0 : cy, flags);
    };
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!fullScreen) {
        // One pixel stays free around the edge. At a height of 800 the top bar covers 1 to 69, the
        // page 69 to 777 and the status bar 777 to 799; the 92 is the sum of what lies above and
        // below the page.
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
    // The batch moves and sizes but does not show or hide, so the bars' visibility is set apart
    // from it.
    CWnd* bars[] = {m_pTopBar, m_pStatBar};
    for (CWnd* bar : bars) {
        if (bar && bar->IsWindow())
            bar->ShowWindow(fullScreen ? SW_HIDE : SW_SHOW);
    }
    RECT client = {};
    GetClientRect(&client);
    // The window gets rounded corners that fit its present size, so the region is made anew with
    // each layout. Windows owns the region once it is set, which is why it is not deleted here.
    SetWindowRgn(CreateRoundRectRgn(client.left, client.top, client.right + 1, client.bottom + 1, 6, 6), TRUE);
}

void CMainDlg::ToggleFullScreen()
{
    CClientOptions& options = CClientOptions::GetInstance();
    // The option changes first because OnSize and LayoutPanels read it to choose the arrangement.
    // Without a window the option is all that changes.
    options.ToggleFullScreen();
    if (!IsWindow())
        return;
    if (options.IsFullScreen()) {
        // Taken before the window is maximised, since the way back needs the old place and size.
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
        // Laid out directly as well, so the bars come back even when the restored placement leaves
        // the size as it was and brings no size message.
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
        // FALSE skips the base class, which would treat the keys as Cancel and OK, but still lets
        // the key go to the focused control. In full screen both keys switch back to the window.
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
    // In a resource string of this kind the part after the line feed is the tool tip, so the text
    // is cut there. An id without a string leaves the buffer, and so the text, empty.
    if (wchar_t* lineFeed = wcschr(buffer, L'\n'))
        *lineFeed = 0;
    text = buffer;
}

// Reported as done without drawing, since OnPaint covers the whole client area; erasing first
// would flicker.
BOOL CMainDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CMainDlg::OnPaint()
{
    // Made before the minimised case is looked at: its constructor validates the window's update
    // area, without which Windows would keep sending WM_PAINT.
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
    PaintBackground(*this, paint.m_hDC);
}

void CMainDlg::OnPrintClient(CDC* pDC, UINT) { PaintBackground(*this, pDC->m_hDC); }

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These two messages are answered before the base class sees them. The end of a played sound
    // arrives as MM_MCINOTIFY and lets the alarm intake decide on a repeat.
    if (message == WM_QUERYDRAGICON)
        return reinterpret_cast<LRESULT>(m_hIcon);
    if (message == MM_MCINOTIFY) {
        m_alarms.OnSoundNotify(wParam);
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
    // Several of these messages carry a pointer to a block that the handler takes over. A new
    // message of that kind also needs its place in the draining at the end of OnDestroy, or blocks
    // still queued would leak.
    switch (message) {
    case kOpenTalkMessage:
        m_alarms.OnOpenTalk(wParam);
        return TRUE;
    case kLoginStateMessage:
        m_session.OnLoginState(static_cast<int>(wParam));
        return TRUE;
    case kServerMessage:
        m_session.OnServerMessage(reinterpret_cast<_tagMCAnswer*>(wParam));
        return TRUE;
    case kRecordingFinishedMessage:
        m_alarms.OnRecordingFinished(reinterpret_cast<RecordingFinishedNotice*>(wParam));
        return TRUE;
    case kAlarmMessage:
        m_alarms.OnAlarmMessage(wParam, reinterpret_cast<uint8_t*>(lParam));
        return TRUE;
    case kIdleMessage:
        // No input for the configured time: the grid's windows close their video.
        m_session.OnIdle();
        m_views.CloseAllGridVideo();
        return TRUE;
    default:
        break;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

void CMainDlg::OnDestroy()
{
    // The watcher's callbacks post to this window and reach the registry through it: they end before
    // any panel goes. Nobody may call back into the window once it is gone either.
    CVideoTimeoutWatcher& watcher = CVideoTimeoutWatcher::GetInstance();
    watcher.Stop();
    watcher.SetExpiryCallback(nullptr, nullptr);
    watcher.SetIdleCallback(nullptr, nullptr);
    if (m_nLoggedIn)
        m_session.Unregister();
    // The owned dialogs close while the panels they may refer to still exist.
    CloseOwnedDialogs(m_hWnd);
    CDialog::OnDestroy();
    DestroyPanel(m_pPreviewPage);
    DestroyPanel(m_pSingleView);
    m_dialogs.DestroyAll();
    DestroyPanel(m_pTrackHost);
    DestroyPanel(m_pRecordPage);
    DestroyPanel(m_pTopBar);
    DestroyPanel(m_pSettingsLauncher);
    DestroyPanel(m_pStatBar);
    DestroyPanel(m_pReportHost);
    DestroyPanel(m_pRfidHost);
    // The entries repeat pointers whose panels were deleted above, so they are cleared and not
    // destroyed a second time.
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
    m_alarms.CloseSound();
    // Cleared this late because the steps above still ask whether there was a session to end.
    m_nLoggedIn = 0;
    // Nobody posts any more: what is still queued is freed.
    CSessionEvents::DrainQueued(m_hWnd);
    CAlarmIntake::DrainQueued(m_hWnd);
}

// ---- services to other windows ----

bool CMainDlg::IsFrameMaximized() const { return m_pTopBar && m_pTopBar->IsMaximized(); }

// This and the getters below walk from the preview page down to the panel and give null as soon as
// a link is missing. That is the case before CreatePanels and after OnDestroy, so callers must
// test the result.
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

CControlPanel* CMainDlg::GetControlPanel() const
{
    CDlgLeftTabBar* bar = GetLeftTabBar();
    // The shell makes every control panel (CShellLeftPaneHost::CreateControlPanel), so the cast holds.
    return bar ? static_cast<CControlPanel*>(bar->GetControlPanel()) : nullptr;
}

void CMainDlg::AddEventRecord(int kind, LPCWSTR text, int highlight)
{
    // The record belongs to the pool until the list's window has received it. Each way out that
    // does not deliver it, be it a missing panel or a failed post, has to give it back.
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

void CMainDlg::ToggleEventPanel()
{
    CClientOptions& options = CClientOptions::GetInstance();
    // The flag is changed before the layout and the buttons are refreshed, since both are meant to
    // show the new state.
    options.SetEventListFlag(options.GetEventListFlag() ? 0 : 1);
    if (m_pPreviewPage)
        m_pPreviewPage->RecalcLayout();
    if (m_pStatBar)
        m_pStatBar->RefreshButtons();
}

bool CMainDlg::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window would turn the post into a thread message, so it counts as a failure. On false
    // the caller still owns whatever block the message was to carry.
    HWND window = m_hWnd;
    return window && ::PostMessageW(window, message, wParam, lParam);
}

void CMainDlg::ShowSessionEndedNotice(int code)
{
    CString text;
    text.Format(L"%s (%d)", static_cast<LPCWSTR>(LangText(31051)), code);
    ShowMessageText(text, MB_OK);
}

// Any answer but OK, closing the box included, means no talk.
bool CMainDlg::AskTalkRequest(const CString& question) { return ShowMessageText(question, 1) == IDOK; }
