#pragma once
#include "uiservices.h"

// What the toolkit asks of the program, answered from the client's stores.
class CShellUiServices : public CUiServices {
public:
    int GetSpeedUnit() const override;
    int GetLanguageIndex() const override;
    bool IsFullScreen() const override;
    CString GetMarkerPictureDir() const override;
    bool FindChannelNameById(int deviceId, int channel, CString& channelName) const override;
    // The directory server's port of config.ini (the port dialog of the login).
    int GetDirPort() const override;
    void SetDirPort(int port) const override;
    bool FindDeviceByIdno(LPCWSTR deviceNumber, int channel, CString& name, CString& number,
                          CString& channelName) const override;
};

#include "devices/devtreehost.h"
#include "video/core/videoservices.h"

// What the live-video layer asks of the program: settings, the user folder, rights, the windows its
// recorders report to and the channel entries of its menus.
class CShellVideoServices : public CVideoServices {
public:
    HWND GetDeviceTreeWnd() const override;
    HWND GetEventPanelWnd() const override;
    void RefreshDeviceItem(int deviceId, int value) const override;
    int GetViewMode() const override;
    int GetDelayMinSec() const override;
    int GetDelayMaxSec() const override;
    int GetCntMode() const override;
    int GetPolling() const override;
    CString GetUserFolder() const override;
    bool HasRight(int rightId) const override;
    void AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel, int mainStream) const override;
    int GetViewSize() const override;
    bool GetShowViewTitle() const override;
    void SetShowViewTitle(bool show) const override;
    int GetPaneWindowCount() const override;
    int GetDragMainStream() const override;
    int GetSoundOpen() const override;
    int GetVideoClose() const override;
    int GetAlarmCheckClose() const override;
    bool CheckRight(int rightId) const override;
    int GetPaneViewFlags() const override;
    CControlPanel* GetControlPanel() const override;
    void CaptureAndSaveSnapshot(int deviceId, int channel) const override;
    bool IsLiveSoundOn() const override;
    void SetLiveSoundOn(bool on) const override;
    int GetTalkPanelState() const override;
    void StopSoundEverywhere() const override;
    void SetSingleViewMode(int on) const override;
    void ShowPopupNotice(const CString& body, const CString& caption) const override;
    CUiImage* GetIdlePicture() const override;
    CUiImage* GetIdleLogo() const override;
    int GetLayoutMode() const override;
    bool GetEventListFlag() const override;
    bool IsFullScreen() const override;
    void ToggleFullScreen() const override;
    int PtzOnActiveView(int command, int speed, int value) const override;
    void ColorOnActiveView(const void* colour) const override;
    void ShowPollSetupDlg(int windowIndex) const override;
    int GetConfiguredWindowCount() const override;
    void AddModeChoice(HMENU menu, int& position, int viewMode) const override;
    void AddRatioChoice(HMENU menu, int& position, int ratio) const override;
    void AddMenuSeparator(HMENU menu, int& position) const override;
    void AddViewTitleItem(HMENU menu, int& position) const override;
    void StoreViewSize(int value) const override;
    void StoreViewMode(int value) const override;
    void RelayoutViewTitles() const override;
    void AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const override;
    bool HasDownloadServer() const override;
    bool GetDevLogOpen() const override;
    void LoadPttSettings(PttIntercomSettings& settings) const override;
    void SavePttSettings(const PttIntercomSettings& settings) const override;
    CString GetCapturePath() const override;
    CString GetPictureDownloadPath() const override;
    CString GetDownloadPath() const override;
    void SetDownloadPath(const CString& path) const override;
    CString GetServerWebRoot() const override;
    bool GetDisplayFlag(int index) const override;
    bool HasFeature(int bit) const override;
    int GetVoiceClose() const override;
    int GetUiStyle() const override;
    void ToggleActiveSound() const override;
    void DeviceCall(const CString& deviceNumber, const CString& phone, int show) const override;
};

// What the device windows ask of the program. The windows they drive that are not built yet (track
// host) keep the defaults: no window, the call is skipped.
class CShellDevTreeHost : public CDevTreeHost {
public:
    bool HasRight(int rightId) const override;
    bool CheckRight(int rightId) const override;
    bool HasFeature(int bit) const override;
    bool GetDisplayFlag(int index) const override;
    int GetDragMainStream() const override;
    int GetPreviewCoverTip() const override;
    int GetPreviewCover() const override;
    void SetPreviewCover(int tip, int cover) const override;
    UINT GetDevChnDragFormat() const override;
    UINT GetDevNodeDragFormat() const override;
    void RefreshReportDevices() const override;
    void ShowPopupNotice(const CString& title, const CString& text) const override;
    void RunAlarmAction(CDevBase* device, int online) const override;
    void SetAlarmChannelDevices(const char* numbers, int count) const override;
    void AddMenuEntries(DevMenuPart part, HMENU menu, int& position, CDevBase* device, int channel,
                        int value) const override;
    bool HasServerSwitch(int bit) const override;
    void SetDragMainStream(int value) const override;
    bool RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const override;
    // The device login dialog prefilled from the login store; applyToAll asks for its check box.
    bool RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const override;
    // The SMS commands to several vehicles: shown on the variant's command, filled with the logged-in device.
    bool ShowMultiSms(int variant, CDevBase* device) const override;
    void SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const override;
    void RunSmsDevice(CDevBase* device, const CString& user, const CString& password, int variant) const override;
    // The device tree panel's shared login.
    bool GetSharedLogin(CString& user, CString& password) const override;
    void ShareLogin(const CString& user, const CString& password) const override;
    bool RunGpsIntervalDlg(int& interval) const override;
    // The traffic statistics (ID_DEV_TRAFFIC_STATS) of the collected devices.
    void RunStatistics(int command, const std::map<int, DevInfoRecord>& devices) const override;
    void RunMotionDetect(int deviceId, int channel, const CString& snapshotPath) const override;
    void ListPollGroupNames(std::vector<CString>& names) const override;
    void RefillPollGroupTree() const override;
    // The four-pane grid of the preview page.
    CVideoGridOps* GetVideoGrid() const override;
    // The preview page's event panel.
    CEventPanelOps* GetEventPanel() const override;
    HWND GetEventPanelWnd() const override;
    void SetStatusPageDevice(int deviceId) const override;
    void SetRecordSearchVehicle(int deviceId, int channel) const override;
    void SetTrackVehicle(int deviceId) const override;
    // The windows of the tree's commands that the program has.
    void OpenWindow(DevWindow window, int a, int b = 0, int c = 0) const override;
};

#include "devices/leftpanehost.h"

class CQuadViewDlg;

// The poll-group windows' tour operations, answered by the preview page's four-pane grid: the panes'
// own tour calls, and the tour cells of the windows in tour mode for a group's added or removed entry.
// Without a grid (before the main window, or its tab control) every call is skipped.
class CShellTourGrid : public CTourGridOps {
public:
    bool IsGroupRunning(const wchar_t* name) override;
    void StopGroup(const wchar_t* name) override;
    bool StartGroup(const wchar_t* name) override;
    void AddGroupEntry(const wchar_t* name, int deviceId, int channel) override;
    void RemoveGroupEntry(const wchar_t* name, int index) override;
    void StopFinishedGroups() override;
    int GetActiveSplitCount() override;
    void CloseActivePane() override;
    void OpenAtOffset(int offset, int deviceId, int channel, int mainStream) override;

    // The main window's grid; null while it has none.
    static CQuadViewDlg* Grid();
};

// What the left pane asks of the program: its control panel and my-map page, the user's layout
// switches and the video grid's tour operations.
class CShellLeftPaneHost : public CLeftPaneHost {
public:
    CLeftControlPanel* CreateControlPanel(CWnd* tabBar) const override;
    CDialog* CreateMyMapPage(CWnd* tabBar) const override;
    bool IsExtendedAreaShown() const override;
    void SetExtendedAreaSwitch(bool on) const override;
    bool GetLayoutTest(int index) const override;
    bool GetServerSwitch(int index) const override;
    // Null while the main window has no grid.
    CTourGridOps* GetTourGrid() const override;
};

#include "map/mapservices.h"

// What the map windows ask of the program: the map settings, the start view, the main window's
// full screen, layout and restart, the device tree's item and commands, and the menu builder.
class CShellMapServices : public CMapServices {
public:
    int GetMapType() const override;
    void SetMapType(int type) const override;
    int GetUiStyle() const override;
    int GetViewMode() const override;
    void SetViewMode(int mode) const override;
    bool IsFullScreen() const override;
    void ToggleFullScreen() const override;
    bool IsUserInfoReceived() const override;
    void GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const override;
    CString GetServerWebRoot() const override;
    // Only a web page is opened, never a file the server names.
    void OpenWebPage(const CString& url) const override;
    void RequestRestart() const override;
    void ShowGeoQueryDlg(const MapMarkerRecord& area) const override;
    void MarkDeviceItem(int deviceId) const override;
    void RunVehicleCommand(int commandTextId, CDevBase* device) const override;
    void SetMapVehicleMenu(void* map, void* vehicle, CDevBase* device) const override;
    void GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const override;
    void AddMapTypeEntries(HMENU menu, int& position) const override;
    // The marker editor over the main window, and the my-map page of the left tab bar.
    bool RunMarkerEditor(int kind, const CString& longitudes, const CString& latitudes, const CString& colour,
                         MapMarkerRecord& marker) const override;
    void AddToMyMap(const MapMarkerRecord& marker) const override;
    bool RunRouteEditor(const CString& longitudes, const CString& latitudes, MapRouteRecord& route) const override;
    void AddRouteToMyMap(const MapRouteRecord& route) const override;
    CDlgMapView* GetMapView(int which) const override;
    void DispatchToMembers(int32_t longitude, int32_t latitude,
                           const std::vector<std::pair<int, CString>>& members) const override;
    void ShowPictureViewer() const override;
};

// Installs the program's answers into the libraries that ask for them (toolkit, video, device windows,
// menus) and the realtime registry's reads into the device trees; once, at start-up.
void InstallProgramServices();
void RemoveProgramServices();
