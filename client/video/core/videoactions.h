#pragma once
#include "cstring.h"

// What the video layer has the program's windows do: redraw a device's item, take a snapshot, route
// commands of the active view, show notices, switch full screen, apply the stored picture settings,
// and the main window's live sound switch. Until the program installs its answers nothing is done.
class CVideoActions {
public:
    virtual ~CVideoActions();

    // Main thread: the device tree panel redraws the device's item (value 1 a recording was added,
    // 0 one was removed); nothing when the panel has no window.
    virtual void RefreshDeviceItem(int deviceId, int value) const;
    // The device's own picture of a channel, through the main window's wait box and snapshot dialog.
    virtual void CaptureAndSaveSnapshot(int deviceId, int channel) const;
    // The main window's live sound switch and the sound of every pane turned off.
    virtual bool IsLiveSoundOn() const;
    virtual void SetLiveSoundOn(bool on) const;
    // Non-zero while no talk runs, so that live sound may play.
    virtual int GetTalkPanelState() const;
    virtual void StopSoundEverywhere() const;
    // The active window's sound switched as its sound button does.
    virtual void ToggleActiveSound() const;
    // The main window's routing of PTZ and view commands to the single-view host.
    virtual void SetSingleViewMode(int on) const;
    // A transient notice in the work area's corner.
    virtual void ShowPopupNotice(const CString& body, const CString& caption) const;
    virtual void ToggleFullScreen() const;
    // The stored picture size (VIEWSIZE) and picture mode (VIEWMODE), then applied to every pane.
    virtual void StoreViewSize(int value) const;
    virtual void StoreViewMode(int value) const;
    // The main window's other panes lay out again after the window-title setting changed.
    virtual void RelayoutViewTitles() const;

    // The control panel's pages and the window menu, main thread: PTZ and picture colour (the 20-byte
    // VideoColorRecord) for the active window of the single view or of the grid's active pane (1 when
    // the PTZ command went out); the polling setup dialog for a window of the grid (0-based).
    virtual int PtzOnActiveView(int command, int speed, int value) const;
    virtual void ColorOnActiveView(const void* colour) const;
    virtual void ShowPollSetupDlg(int windowIndex) const;
    // The driver phone of a device called (show: the result is reported to the operator).
    virtual void DeviceCall(const CString& deviceNumber, const CString& phone, int show) const;

    // The installed actions, or the defaults. The caller keeps the object alive while installed.
    static const CVideoActions& Get();
    static void Install(const CVideoActions* actions);
};
