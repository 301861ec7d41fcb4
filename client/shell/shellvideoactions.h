/*
 * Declares the main-window actions that the video layer reaches through the CVideoActions
 * interface. The class has no data of its own, which is why the methods can be const although they
 * change windows and settings. The virtual base leaves a single CVideoActions in an object that
 * inherits it by several paths.
 */
#pragma once
#include "video/core/videoactions.h"

// What the video layer has the program's windows do, through the main window; nothing while there is
// none.
class CShellVideoActions : public virtual CVideoActions {
public:
    // The second argument is not used.
    void RefreshDeviceItem(int deviceId, int value) const override;
    void CaptureAndSaveSnapshot(int deviceId, int channel) const override;
    bool IsLiveSoundOn() const override;
    void SetLiveSoundOn(bool on) const override;
    int GetTalkPanelState() const override;
    void StopSoundEverywhere() const override;
    void ToggleActiveSound() const override;
    void SetSingleViewMode(int on) const override;
    void ShowPopupNotice(const CString& body, const CString& caption) const override;
    void ToggleFullScreen() const override;
    // The value is stored even while there is no main window.
    void StoreViewSize(int value) const override;
    void StoreViewMode(int value) const override;
    void RelayoutViewTitles() const override;
    int PtzOnActiveView(int command, int speed, int value) const override;
    void ColorOnActiveView(const void* colour) const override;
    void ShowPollSetupDlg(int windowIndex) const override;
    void DeviceCall(const CString& deviceNumber, const CString& phone, int show) const override;
};
