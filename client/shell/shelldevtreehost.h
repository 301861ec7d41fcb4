#pragma once
#include "devices/devtreehost.h"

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
