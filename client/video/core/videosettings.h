#pragma once
#include <windows.h>
#include "cstring.h"

struct PttIntercomSettings;

// The settings questions of the video layer: the stored settings it plays by, the user's folder,
// rights, display flags and feature bits, and its folders. Until the program installs its answers
// every question is answered with the defaults of an empty configuration.
class CVideoSettings {
public:
    virtual ~CVideoSettings();

    // Any thread: "VIEWMODE", "DELAYMINSEC", "DELAYMAXSEC", "CNTMODE", "POLLING" (seconds).
    virtual int GetViewMode() const;
    virtual int GetDelayMinSec() const;
    virtual int GetDelayMaxSec() const;
    virtual int GetCntMode() const;
    virtual int GetPolling() const;
    // The main window's per-user data folder; empty before login.
    virtual CString GetUserFolder() const;
    virtual bool HasRight(int rightId) const;
    // HasRight; without the right the operator is told so (text 35104 in the message box).
    virtual bool CheckRight(int rightId) const;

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
    // "VIEW36" (1) and "VIEW64" (2) as set; by default taken from the pane's window count.
    virtual int GetPaneViewFlags() const;
    // The window count "VIEW64" / "VIEW36" give as they are set now.
    virtual int GetConfiguredWindowCount() const;
    // The preview page's layout: mode 0-3 and the event-list flag.
    virtual int GetLayoutMode() const;
    virtual bool GetEventListFlag() const;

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

    // The voice page, main thread: the user's display flags (0 to 27) and the edition's feature bits;
    // "VOCIE_CLOSE" (seconds after which a voice session ends by itself, 0 never) and the UI style
    // (1 or 2).
    virtual bool GetDisplayFlag(int index) const;
    virtual bool HasFeature(int bit) const;
    virtual int GetVoiceClose() const;
    virtual int GetUiStyle() const;

    // The installed settings, or the defaults. The caller keeps the object alive while installed.
    static const CVideoSettings& Get();
    static void Install(const CVideoSettings* settings);
};
