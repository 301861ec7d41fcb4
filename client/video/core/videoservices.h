#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"

// Window messages of the live-video layer.
enum : UINT {
    WM_VIDEO_CELL_STATUS = WM_USER + 4096,      // 5120 to a cell's video window: wParam cell, lParam -2 or -9
    WM_RECORD_DEVICE_CHANGED = WM_USER + 4101,  // 5125 to the device tree panel: wParam device id
    WM_RECORD_STREAM_LOST = WM_USER + 4102,     // 5126 to the device tree panel: wParam recorder, lParam code
    WM_EVENT_RECORD = WM_USER + 256,            // 1280 to the event panel: wParam a pooled EventRecord
};

// What the live-video layer asks of the program around it: the settings it plays by, the user folder,
// rights, the windows its recorders report to and the channel entries of a popup menu. The program
// installs its answers at start-up, before any live session runs; until then every question is
// answered with the defaults of an empty configuration and no windows.
class CUiImage;
class CControlPanel;
struct PttIntercomSettings;

class CVideoServices {
public:
    virtual ~CVideoServices();

    // Any thread: the windows the recorders post to, null when they do not exist (yet).
    virtual HWND GetDeviceTreeWnd() const;
    virtual HWND GetEventPanelWnd() const;
    // Main thread: the device tree panel redraws the device's item (value 1 a recording was added,
    // 0 one was removed); nothing when the panel has no window.
    virtual void RefreshDeviceItem(int deviceId, int value) const;

    // Settings, any thread: "VIEWMODE", "DELAYMINSEC", "DELAYMAXSEC", "CNTMODE", "POLLING" (seconds).
    virtual int GetViewMode() const;
    virtual int GetDelayMinSec() const;
    virtual int GetDelayMaxSec() const;
    virtual int GetCntMode() const;
    virtual int GetPolling() const;
    // The main window's per-user data folder; empty before login.
    virtual CString GetUserFolder() const;
    virtual bool HasRight(int rightId) const;
    // Inserts the talk, listen and local-record entries of a channel's popup menu at position (by
    // position, advancing it).
    virtual void AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel, int mainStream) const;

    // The video windows' settings (main thread): "VIEWSIZE" (0 fill, 1 4:3, 2 16:9),
    // "IS_SHOW_VIWE_TITLE" (default on), the window count of a pane from "VIEW64" / "VIEW36" (64, 36,
    // else 16), "DRAGMAINSTREAM", "SOUND_OPEN", "VIDEO_COLSE" (seconds, 0 never).
    virtual int GetViewSize() const;
    virtual bool GetShowViewTitle() const;
    virtual void SetShowViewTitle(bool show) const;
    virtual int GetPaneWindowCount() const;
    virtual int GetDragMainStream() const;
    virtual int GetSoundOpen() const;
    virtual int GetVideoClose() const;
    // "ALARMCKCLOSE": the single-view window hides once its windows have closed.
    virtual int GetAlarmCheckClose() const;
    // HasRight; without the right the operator is told so (text 35104 in the message box).
    virtual bool CheckRight(int rightId) const;
    // "VIEW36" (1) and "VIEW64" (2) as set; by default taken from the pane's window count.
    virtual int GetPaneViewFlags() const;
    // The left pane's control panel (talk and listen, the PTZ lights); null while it does not exist.
    virtual CControlPanel* GetControlPanel() const;
    // The device's own picture of a channel, through the main window's wait box and snapshot dialog.
    virtual void CaptureAndSaveSnapshot(int deviceId, int channel) const;
    // The main window's live sound switch and the sound of every pane turned off.
    virtual bool IsLiveSoundOn() const;
    virtual void SetLiveSoundOn(bool on) const;
    // Non-zero while no talk runs, so that live sound may play.
    virtual int GetTalkPanelState() const;
    virtual void StopSoundEverywhere() const;
    // The main window's routing of PTZ and view commands to the single-view host.
    virtual void SetSingleViewMode(int on) const;
    // A transient notice in the work area's corner.
    virtual void ShowPopupNotice(const CString& body, const CString& caption) const;
    // The idle picture of a video window and the logo over it (null when not loaded); the logo only
    // with edition feature bit 3.
    virtual CUiImage* GetIdlePicture() const;
    virtual CUiImage* GetIdleLogo() const;
    // The preview page's layout: mode 0-3, the event-list flag, full screen.
    virtual int GetLayoutMode() const;
    virtual bool GetEventListFlag() const;
    virtual bool IsFullScreen() const;
    virtual void ToggleFullScreen() const;

    // The video window's menu: the display-mode and ratio choices into their popups, the separator
    // (none at position 0) and the window-title entry, each advancing position.
    virtual void AddModeChoice(HMENU menu, int& position, int viewMode) const;
    virtual void AddRatioChoice(HMENU menu, int& position, int ratio) const;
    virtual void AddMenuSeparator(HMENU menu, int& position) const;
    virtual void AddViewTitleItem(HMENU menu, int& position) const;
    // The stored picture size (VIEWSIZE) and picture mode (VIEWMODE), then applied to every pane.
    virtual void StoreViewSize(int value) const;
    virtual void StoreViewMode(int value) const;
    // The main window's other panes lay out again after the window-title setting changed.
    virtual void RelayoutViewTitles() const;
    // The playback entries of a found file's menu for its channel names: one "play" entry, or a
    // sub-menu of the names whose k-th entry is ID_RECORD_PLAY_CHANNEL_FIRST + k. Advances position.
    virtual void AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const;
    // The record search may use the download server (server switch 2 and display flag C), and device
    // logs ("OPEN_LOG" of "DEV_LOG").
    virtual bool HasDownloadServer() const;
    virtual bool GetDevLogOpen() const;
    // The push-to-talk intercom's settings ([BKTALKBACK]); the password is plain here and stored
    // protected. Without a store: port 12030 and baud rate 115200, the rest empty, nothing kept.
    virtual void LoadPttSettings(PttIntercomSettings& settings) const;
    virtual void SavePttSettings(const PttIntercomSettings& settings) const;
    // The folders of snapshots and of the picture feed's downloads, each ending with a backslash;
    // the temporary folder without a program.
    virtual CString GetCapturePath() const;
    virtual CString GetPictureDownloadPath() const;
    // The record download folder ("DOWNPATH", ending with a backslash; created) and its setter, and
    // the web root of the logged-in server (for its download page).
    virtual CString GetDownloadPath() const;
    virtual void SetDownloadPath(const CString& path) const;
    virtual CString GetServerWebRoot() const;

    // The control panel's pages and the window menu, main thread: PTZ and picture colour (the 20-byte
    // VideoColorRecord) for the active window of the single view or of the grid's active pane (1 when
    // the PTZ command went out); the polling setup dialog for a window of the grid (0-based); the
    // window count "VIEW64" / "VIEW36" give as they are set now.
    virtual int PtzOnActiveView(int command, int speed, int value) const;
    virtual void ColorOnActiveView(const void* colour) const;
    virtual void ShowPollSetupDlg(int windowIndex) const;
    virtual int GetConfiguredWindowCount() const;

    // The voice page, main thread: the user's display flags (0 to 27) and the edition's feature bits;
    // "VOCIE_CLOSE" (seconds after which a voice session ends by itself, 0 never) and the UI style
    // (1 or 2); the active window's sound switched as its sound button does; the driver phone of a
    // device called (show: the result is reported to the operator).
    virtual bool GetDisplayFlag(int index) const;
    virtual bool HasFeature(int bit) const;
    virtual int GetVoiceClose() const;
    virtual int GetUiStyle() const;
    virtual void ToggleActiveSound() const;
    virtual void DeviceCall(const CString& deviceNumber, const CString& phone, int show) const;

    // The installed services, or the defaults. The caller keeps the object alive while installed.
    static const CVideoServices& Get();
    static void Install(const CVideoServices* services);
};
