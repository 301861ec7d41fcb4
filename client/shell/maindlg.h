#pragma once
#include <windows.h>
#include <memory>
#include "cdialog.h"
#include "cstring.h"
#include "uiimage.h"

class CDevBase;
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
class CVehiRunChannel;

// The client's one top-level window while an operator is logged in. It is run modally before anybody
// has logged in: its initialisation waits for the login thread (two auto-reset events: index 0
// cancelled, index 1 logged in), then builds the session's folders and lays out its panels: the top
// bar, one of eight pages and the status bar. Other windows reach each other through it. Main thread
// only, except SignalLogin and the login server.
class CMainDlg : public CDialog {
public:
    static constexpr int kPageCount = 8;
    // Posted to the main window to open talk; wParam the target.
    static constexpr UINT kOpenTalkMessage = WM_USER + 4102;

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
    void ShowPage(int index);
    // Makes page 6 or 7 on first use; returns the index.
    int EnsurePage(int index);
    CWnd* GetPageWindow(int index) const;
    void LayoutPanels();
    void ToggleFullScreen();
    const RECT& GetPageArea() const { return m_rcPageArea; }
    BOOL IsLoggedIn() const { return m_nLoggedIn != 0; }
    // For 57345 the language text 10022; otherwise the string resource of the id up to its first line
    // feed, at most 255 characters.
    virtual void GetMessageString(UINT id, CString& text) const;

    // Panels.
    CPreviewPage* GetPreviewPage() const { return m_pPreviewPage; }
    CDlgEventList* GetEventPanel() const;
    CDlgLeftPane* GetLeftPane() const;
    CDlgLeftTabBar* GetLeftTabBar() const;
    CDlgDevTree* GetDeviceTreePanel() const;
    CQuadViewDlg* GetVideoGrid() const;
    CDlgMapView* GetMapView() const;
    CDlgTrackHost* GetTrackPlaybackPanel() const { return m_pTrackHost; }
    CRecordSearchPage* GetRecordSearchPanel() const { return m_pRecordPage; }
    CTopBarDlg* GetTopBar() const { return m_pTopBar; }
    CDialog* GetSettingsLauncher() const { return m_pSettingsLauncher; }
    CStatBarDlg* GetStatusBar() const { return m_pStatBar; }
    CSingleViewDlg* GetSingleView() const { return m_pSingleView; }
    CReportHostDlg* GetReportHost() const { return m_pReportHost; }
    CRfidHostDlg* GetRfidHost() const { return m_pRfidHost; }
    CVehiRunChannel& GetVehicleRunRegistry() const;
    CString GetAlarmSoundFolder() const { return m_strAlarmSoundFolder; }
    // The session's folder (the user's and server's) and the folders the main window made in it.
    CString GetUserFolder() const { return m_strUserFolder; }
    CString GetPreviewFolder() const { return m_strPreviewFolder; }
    CString GetAlarmActionDir() const { return m_strAlarmActionFolder; }
    CString GetDevUserInfoFolder() const { return m_strDevUserInfoFolder; }
    CString GetPollGroupFolder() const { return m_strPollGroupFolder; }
    unsigned short ReturnOneHundred() const { return 100; }
    CUiImage* GetCellBackground() const { return m_pCellBackground.get(); }
    CUiImage* GetCellLogo() const { return m_pCellLogo.get(); }
    // Whether live sound is on; the sound buttons of the live panes flip and read it.
    int GetLiveSoundSwitch() const { return m_nLiveSound; }
    void SetLiveSoundSwitch(int on) { m_nLiveSound = on; }
    // Non-zero: no talk runs, so live sound may be switched on.
    int GetTalkPanelState() const;

    // Dialogs made on first use (none of them is built yet, so none is made).
    void ShowChatDlg();
    void ShowTransparentDataDlg();
    void OpenChatFor(int scope, int device);
    void OpenTransparentDataFor(int scope, int device);
    int ShowDeviceUpgradeDlg();
    void AddDevicesToUpgrade(int mode, int id);
    void ShowDeviceInfoDlg(CDevBase* device);
    int ShowMultiSmsDlg();
    CDialog* GetTextDispatchDlg();
    CDialog* GetPictureViewerDlg();
    CDialog* GetSmsWindowDlg();
    void ShowPttIntercomDlg();
    void ShowGeoQueryDlg(const void* areaRecord);
    void RefreshReportDevices();

    // The main window's own modal dialogs; the first two are dropped while one of them runs.
    void CaptureAndSaveSnapshot(int deviceId, int channel);
    void ShowPollSetupDlg(int windowIndex);
    void ShowDeviceParamDlg(CDevBase* device, int page);
    BOOL IsModalGuardSet() const { return m_nModalGuard != 0; }

    // View settings to every video pane of the grid and the single view.
    void ViewsCommandA();
    void ViewsCommandB();
    void ViewsCommandC();
    void ViewsCommandD();
    void UpdateViewTitles();
    // Every live-view pane renews the open time of its playing windows (the preview close time changed).
    void RestartCloseClocksAll();
    void SetSingleViewMode(int on) { m_nSingleViewMode = on; }
    int GetSingleViewMode() const { return m_nSingleViewMode; }
    int PtzOnActiveView(int command, int speed, int value);
    void ColorOnActiveView(const void* colourRecord);

    // Adds the "alarm confirmed" event record for a device, or one of its channels (not -1).
    void ConfirmAlarm(CDevBase* device, int channel);
    // Command 32941.
    void ToggleEventPanel();
    void RequestTalk(WPARAM target);
    // 1 when the caller may go on (no talk runs, or the operator stopped it).
    int ConfirmStopTalk();
    void PostToEventDispatcher(const void* devices, int value);
    // A system event record of the kind into the event list; given back when there is no list.
    void AddEventRecord(int kind, LPCWSTR text, int highlight);
    // A transient notice in the work area's lower right corner; each call shows one more.
    void ShowPopupNotice(LPCWSTR body, LPCWSTR caption);
    // 102 "restored" when up, 101 "lost" (highlighted) when down.
    void AddConnectionEvent(int up);

    static UINT GetDevNodeDragFormat();
    static UINT GetDevChnDragFormat();
    static UINT GetVideoDragFormat();
    static UINT GetChnGroupDragFormat();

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
    HICON OnQueryDragIcon() const { return m_hIcon; }
    // The background into a DC of the client size.
    void PaintTo(HDC hdc);

private:
    void CreatePanels();
    // The device tree panel, which the left tab bar holds once it exists.
    void PrepareUserFolders();
    void RecalcPageArea();
    void OnOpenTalk(WPARAM target);
    template <class T>
    static void DestroyPanel(T*& panel);

    HICON m_hIcon;
    CDialog* m_pUpgradeDlg;
    CDialog* m_pDevInfoDlg;
    CDialog* m_pMultiSmsDlg;
    CPreviewPage* m_pPreviewPage;
    CDialog* m_pDispatchDlg;
    CDlgTrackHost* m_pTrackHost;
    CRecordSearchPage* m_pRecordPage;
    CWnd* m_pPages[kPageCount];
    CTopBarDlg* m_pTopBar;
    CDialog* m_pSettingsLauncher;
    CStatBarDlg* m_pStatBar;
    CDialog* m_pPictureViewer;
    CDialog* m_pSmsWindow;
    CDialog* m_pFenceQueryDlg;
    CDialog* m_pChatDlg;
    CDialog* m_pTransparentDataDlg;
    CSingleViewDlg* m_pSingleView;
    CReportHostDlg* m_pReportHost;
    CDialog* m_pIntercomDlg;
    CRfidHostDlg* m_pRfidHost;
    LONG m_nLayoutBusy;
    RECT m_rcBorder;
    RECT m_rcPageArea;
    RECT m_rcRestore;
    int m_nModalGuard;
    int m_nLoggedIn;
    CString m_strUserFolder;
    CString m_strPreviewFolder;
    CString m_strAlarmActionFolder;
    CString m_strAlarmSoundFolder;
    CString m_strDevUserInfoFolder;
    CString m_strPollGroupFolder;
    CString m_strSoundFile;
    int m_nPlaysLeft;
    int m_nLiveSound;
    int m_nSingleViewMode;
    mutable CRITICAL_SECTION m_csServer;
    CString m_strLoginServer;
    int m_nLoginPort;
    HANDLE m_hEvents[2];  // cancel, logged in: waited on together
    std::unique_ptr<CUiImage> m_pCellBackground;
    std::unique_ptr<CUiImage> m_pCellLogo;
};
