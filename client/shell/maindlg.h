#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cstring.h"
#include "shell/alarmintake.h"
#include "shell/framedialogs.h"
#include "shell/mainframe.h"
#include "shell/mainmessages.h"
#include "shell/modalguard.h"
#include "shell/sessionevents.h"
#include "shell/sessionfolders.h"
#include "shell/viewcommands.h"

class CControlPanel;
class CDlgDevTree;
class CDlgEventList;
class CDlgLeftPane;
class CDlgLeftTabBar;
class CDlgMapView;
class CDlgTrackHost;
class CPreviewPage;
class CQuadViewDlg;
class CRecordSearchPage;
class CReportHostDlg;
class CRfidHostDlg;
class CSingleViewDlg;
class CStatBarDlg;
class CTopBarDlg;

// The client's one top-level window while an operator is logged in. It is run modally before anybody
// has logged in: its initialisation waits for the login thread (two auto-reset events: index 0
// cancelled, index 1 logged in), then builds the session's folders and lays out its panels: the top
// bar, one of eight pages and the status bar, in a window or full screen. The session's events, the
// alarm intake, the view commands and the dialogs it keeps are parts of their own that reach it through
// their hosts. Main thread only, except SignalLogin and the login server.
class CMainDlg : public CDialog,
                 public CMainMessages,
                 public IMainFrame,
                 private ISessionEventsHost,
                 private IAlarmIntakeHost,
                 private IViewCommandsHost,
                 private IFrameDialogsHost {
public:
    static constexpr int kPageCount = 8;

    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    // 1 sets the logged-in event, 0 the cancel event. Any thread.
    void SignalLogin(int loggedIn);
    // Consumes a set cancel event.
    bool IsLoginCancelled();
    void SetLoginServer(LPCWSTR server, int port);
    CString GetLoginServer() const;
    int GetLoginPort() const;

    // Pages: 0 to 3 the preview page in its layouts, 4 track playback, 5 records, 6 report, 7 RFID.
    void ShowPage(int index) override;
    // A page when it has been made; null before.
    CWnd* GetPageWindow(int index) const override;
    void LayoutPanels();
    void ToggleFullScreen() override;
    const RECT& GetPageArea() const { return m_rcPageArea; }
    BOOL IsLoggedIn() const override { return m_nLoggedIn != 0; }
    // For 57345 the language text 10022; otherwise the string resource of the id up to its first line
    // feed, at most 255 characters.
    virtual void GetMessageString(UINT id, CString& text) const;
    // Command ID_TOP_EVENT_LIST.
    void ToggleEventPanel() override;
    bool IsFrameMaximized() const override;

    // Panels.
    CPreviewPage* GetPreviewPage() const override { return m_pPreviewPage; }
    CDlgEventList* GetEventPanel() const override;
    CDlgLeftPane* GetLeftPane() const override;
    CDlgLeftTabBar* GetLeftTabBar() const;
    CDlgDevTree* GetDeviceTreePanel() const override;
    CQuadViewDlg* GetVideoGrid() const override;
    CDlgMapView* GetMapView() const;
    // The left tab bar's control panel; null while it does not exist.
    CControlPanel* GetControlPanel() const override;
    // Made when first shown or asked for; the find leaves it unmade (null until then).
    CDlgTrackHost* GetTrackPlaybackPanel()
    {
        EnsurePage(4);
        return m_pTrackHost;
    }
    CDlgTrackHost* FindTrackPlaybackPanel() const override { return m_pTrackHost; }
    // The vehicle the track page shows; kept until the page is made when it is not yet.
    void SetTrackVehicle(int deviceId);
    // Made when first shown or asked for (most of a second of a login under Wine otherwise).
    CRecordSearchPage* GetRecordSearchPanel()
    {
        EnsurePage(5);
        return m_pRecordPage;
    }
    CTopBarDlg* GetTopBar() const override { return m_pTopBar; }
    CDialog* GetSettingsLauncher() const override { return m_pSettingsLauncher; }
    CStatBarDlg* GetStatusBar() const { return m_pStatBar; }
    CSingleViewDlg* GetSingleView() const override { return m_pSingleView; }
    CReportHostDlg* GetReportHost() const { return m_pReportHost; }
    CRfidHostDlg* GetRfidHost() const { return m_pRfidHost; }

    // The window's parts.
    CSessionFolders& GetFolders() { return m_folders; }
    CSessionEvents& GetSessionEvents() { return m_session; }
    CAlarmIntake& GetAlarmIntake() { return m_alarms; }
    CViewCommands& GetViewCommands() override { return m_views; }
    CFrameDialogs& GetDialogs() { return m_dialogs; }
    void RunAlarmLinkDlg() override { m_alarms.RunAlarmLinkDlg(); }

    // A system event record of the kind into the event list; given back when there is no list.
    void AddEventRecord(int kind, LPCWSTR text, int highlight) override;
    // A transient notice in the work area's lower right corner; each call shows one more.
    void ShowPopupNotice(LPCWSTR body, LPCWSTR caption) override;
    // The event list's window, which takes message 1280; none until the event list exists.
    virtual HWND GetEventPanelWindow() const;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

protected:
    // Modal; names the code. Then the window closes.
    void ShowSessionEndedNotice(int code) override;
    // The talk request put to the operator (modal); true to talk.
    bool AskTalkRequest(const CString& question) override;

private:
    CWnd* GetFrameWnd() override { return this; }
    bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes page 4, 5, 6 or 7 on first use; returns the index.
    int EnsurePage(int index);
    // A cancel that came before the wait: the login thread is told to quit and the window ends.
    bool EndIfLoginCancelled();
    void CreatePanels();
    void RecalcPageArea();

    HICON m_hIcon;
    CModalGuard m_modalGuard;
    CSessionFolders m_folders;
    CSessionEvents m_session;
    CAlarmIntake m_alarms;
    CViewCommands m_views;
    CFrameDialogs m_dialogs;
    CPreviewPage* m_pPreviewPage;
    CDlgTrackHost* m_pTrackHost;
    int m_nTrackVehicle;
    CRecordSearchPage* m_pRecordPage;
    CWnd* m_pPages[kPageCount];
    CTopBarDlg* m_pTopBar;
    CDialog* m_pSettingsLauncher;
    CStatBarDlg* m_pStatBar;
    CSingleViewDlg* m_pSingleView;
    CReportHostDlg* m_pReportHost;
    CRfidHostDlg* m_pRfidHost;
    LONG m_nLayoutBusy;
    RECT m_rcPageArea;
    RECT m_rcRestore;
    int m_nLoggedIn;
    mutable CRITICAL_SECTION m_csServer;
    CString m_strLoginServer;
    int m_nLoginPort;
    HANDLE m_hEvents[2];  // cancel, logged in: waited on together
};
