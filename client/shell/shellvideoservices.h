#pragma once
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
