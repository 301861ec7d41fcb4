#pragma once
#include <windows.h>
#include <memory>
#include "shell/configttstexts.h"
#include "alarms/alarmlinkage.h"
#include "cdialog.h"
#include "cstring.h"
#include "uiimage.h"

struct _tagMCAnswer;
struct _tagGPSAlarmInfo;
struct EventRecord;

class CDevBase;
class CDlgDevInfo;
class CDlgDevUpgrade;
class CMciSoundPlayer;
class CControlPanel;
class CDlgDevTree;
class CDlgEventList;
class CDlgLeftPane;
class CDlgLeftTabBar;
class CLiveViewPane;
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
class CDlgTextChat;
class CDlgSmsMulti;
class CMainDlg : public CDialog, private CAlarmLinkTarget {
public:
    static constexpr int kPageCount = 8;
    // Posted to the main window to open talk; wParam the target.
    static constexpr UINT kOpenTalkMessage = WM_USER + 4102;
    // Connection state (wParam the login state code).
    static constexpr UINT kLoginStateMessage = WM_USER + 4096;
    // A message-centre answer (wParam), released by the handler.
    static constexpr UINT kServerMessage = WM_USER + 262;
    // A timed alarm recording ended: wParam a RecordingFinishedNotice the handler deletes.
    static constexpr UINT kRecordingFinishedMessage = WM_USER + 4105;
    // The alarm channel's message: wParam 5122 or 5127, lParam a heap block the handler deletes.
    static constexpr UINT kAlarmMessage = WM_USER + 4112;
    // To the event panel: wParam a pooled EventRecord it takes over.
    static constexpr UINT kEventRecordMessage = WM_USER + 256;
    // From the watcher: the operator has been idle; one at a time is queued.
    static constexpr UINT kIdleMessage = WM_APP + 0x126;

    struct RecordingFinishedNotice {
        int32_t nDeviceId;
        int32_t nChannel;
        int32_t nStreamKind;
        uint32_t nMilliseconds;
    };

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
    // Makes page 4, 5, 6 or 7 on first use; returns the index.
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
    // Made when first shown or asked for; the find leaves it unmade (null until then).
    CDlgTrackHost* GetTrackPlaybackPanel()
    {
        EnsurePage(4);
        return m_pTrackHost;
    }
    CDlgTrackHost* FindTrackPlaybackPanel() const { return m_pTrackHost; }
    // The vehicle the track page shows; kept until the page is made when it is not yet.
    void SetTrackVehicle(int deviceId);
    // Made when first shown or asked for (most of a second of a login under Wine otherwise).
    CRecordSearchPage* GetRecordSearchPanel()
    {
        EnsurePage(5);
        return m_pRecordPage;
    }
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
    // The device upgrade dialog, made hidden on first use; null when it cannot be made.
    CDlgDevUpgrade* GetUpgradeDlg();
    int ShowDeviceUpgradeDlg();
    // Makes the upgrade dialog if needed and adds (1 all, 2 a group's family, 3 a device).
    void AddUpgradeDevices(int kind, int value);
    void AddDevicesToUpgrade(int mode, int id);
    // The device information dialog, made hidden on first use; null when it cannot be made.
    CDlgDevInfo* GetDevInfoDlg();
    void ShowDeviceInfoDlg(CDevBase* device);
    int ShowMultiSmsDlg();
    // The SMS commands to several vehicles, made hidden on first use; null when it cannot be made.
    CDlgSmsMulti* GetMultiSmsDlg();
    CDialog* GetTextDispatchDlg();
    CDialog* GetPictureViewerDlg();
    CDialog* GetSmsWindowDlg();
    void ShowPttIntercomDlg();
    void ShowGeoQueryDlg(const void* areaRecord);
    // The track-in-fence dialog once ShowGeoQueryDlg made it; null before.
    CDialog* GetGeoQueryDlg() const { return m_pFenceQueryDlg; }
    void RefreshReportDevices();

    // The main window's own modal dialogs; the first two are dropped while one of them runs.
    void CaptureAndSaveSnapshot(int deviceId, int channel);
    void ShowPollSetupDlg(int windowIndex);
    void ShowDeviceParamDlg(CDevBase* device, int page);
    // The alarm linkage dialog (Settings and the settings launcher); its listen plays as alarms do.
    void RunAlarmLinkDlg();
    BOOL IsModalGuardSet() const { return m_nModalGuard != 0; }

    // View settings to every video pane of the grid and the single view.
    void ViewsCommandA();
    void ViewsCommandB();
    void ViewsCommandC();
    void ViewsCommandD();
    void UpdateViewTitles();
    // The grid's four panes renew the open time of their playing windows (the preview close time changed).
    void RestartCloseClocksAll();
    void SetSingleViewMode(int on) { m_nSingleViewMode = on; }
    int GetSingleViewMode() const { return m_nSingleViewMode; }
    int PtzOnActiveView(int command, int speed, int value);
    void ColorOnActiveView(const void* colourRecord);

    // Adds the "alarm confirmed" event record for a device, or one of its channels (not -1).
    void ConfirmAlarm(CDevBase* device, int channel);
    // Command ID_TOP_EVENT_LIST.
    void ToggleEventPanel();
    void RequestTalk(WPARAM target);
    // 1 when the caller may go on (no talk runs, or the operator stopped it).
    int ConfirmStopTalk();
    // The left tab bar's control panel; null while it does not exist.
    CControlPanel* GetControlPanel() const;
    // The active window's sound, switched as its pane's sound button does.
    void ToggleActiveSound();
    // The device's driver phone called over the platform's web interface (show: the result is
    // reported); a seam of device administration, which does not make calls yet.
    virtual void DeviceCall(const CString& deviceNumber, const CString& phone, int show);
    void PostToEventDispatcher(const void* devices, int value);
    // A system event record of the kind into the event list; given back when there is no list.
    void AddEventRecord(int kind, LPCWSTR text, int highlight);
    // A transient notice in the work area's lower right corner; each call shows one more.
    virtual void ShowPopupNotice(LPCWSTR body, LPCWSTR caption);
    // The event list's window, which takes message 1280; none until the event list exists.
    virtual HWND GetEventPanelWindow() const;

    // Session events. Main thread unless noted.
    void OnLoginState(int code);
    // linkdesk's message-centre thread: only posts the answer, or releases it when that fails.
    static void CALLBACK OnDefaultMcAnswer(_tagMCAnswer* answer, void* user);
    // linkdesk's login thread: posts the state to the main window.
    static void CALLBACK OnLoginStateCallback(int code, void* user);
    void OnServerMessage(_tagMCAnswer* answer);
    void OnAlarmMessage(WPARAM code, uint8_t* data);
    void OnRecordingFinished(RecordingFinishedNotice* notice);
    void OnSoundNotify(WPARAM code);
    // Plays the file `count` times in a row; a new sound replaces the one playing.
    void PlayAlarmSound(LPCWSTR file, int count);
    void StopAlarmSound() override;
    // The device tree's online change of a device.
    void RunAlarmAction(CDevBase* device, int online);
    // The watcher's callbacks, on its thread: they only post to the main window.
    static int OnRecordingTimeout(void* context, const wchar_t* key, const uint32_t* span);
    static int OnIdleTimeout(void* context);
    CMciSoundPlayer* GetSoundPlayer() const { return m_pSoundPlayer.get(); }
    // Takes the player over (tests give one without a message box).
    void SetSoundPlayer(CMciSoundPlayer* player);
    int GetPlaysLeft() const { return m_nPlaysLeft; }
    CString GetCurrentSoundFile() const { return m_strSoundFile; }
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

protected:
    // Modal; names the code. Then the window closes.
    virtual void ShowSessionEndedNotice(int code);
    void ShowRecordingLimit() override;

private:
    // Alarm intake and linkage.
    void OnDeviceChanged(uint8_t* notice);
    void OnVehicleAlarm(uint8_t* alarm);
    // Alarm 130: the picture the device made is fetched in the wait box and shown in the snapshot dialog.
    void OnPictureReadyAlarm(CDevBase* device, const _tagGPSAlarmInfo& alarm);
    // Alarm 127: a device asks to talk, unless the running talk goes to it already.
    void OnTalkRequestAlarm(CDevBase* device, const _tagGPSAlarmInfo& alarm);
protected:
    // The talk request put to the operator (modal); true to talk.
    virtual bool AskTalkRequest(const CString& question);
private:
    void OnIdle();
    // The operation on each of the video grid's panes that exists.
    void ForEachGridPane(void (CLiveViewPane::*operation)());
    void ShowChannel(int deviceId, int channel, const AlarmLinkEntry& entry) override;
    void CloseChannel(int deviceId, int channel) override;
    void PlayAlarmSound(const CString& file, int count) override;
    void MonitorVehicle(int deviceId) override;
    int GetRecordingCount() override;
    void SetRecordingState(int deviceId, int channel, bool start) override;
    void ShowRecordingNotice(int deviceId, int channel, int seconds, bool start) override;
    void RemoveRecording(int deviceId, int channel) override;
    // Command answers.
    void OnSmsAnswer(const _tagMCAnswer& answer);
    void OnPtzAnswer(const _tagMCAnswer& answer);
    void OnControlAnswer(const _tagMCAnswer& answer);
    void OnPasswordAnswer(const _tagMCAnswer& answer);
    void OnIntervalAnswer(const _tagMCAnswer& answer);
    // Frees what is still queued for the window once nobody posts any more.
    void DrainQueuedBlocks();
    // A cancel that came before the wait: the login thread is told to quit and the window ends.
    bool EndIfLoginCancelled();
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
    int m_nTrackVehicle;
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
    // The text message windows of both kinds, made hidden on first use; the presets they offer.
    CDlgTextChat* TextChatDlg(int kind);
    std::unique_ptr<CConfigTtsTexts> m_pTtsTexts;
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
    std::unique_ptr<CMciSoundPlayer> m_pSoundPlayer;
    volatile LONG m_nIdlePending;
    int m_nSessionEnded;
};
