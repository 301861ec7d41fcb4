/*
 * Declares the adapter through which the video layer reads and stores client settings without
 * including the shell's classes. The virtual base lets a class that joins this one with another
 * heir of CVideoSettings hold a single copy of the interface, which these overrides then serve.
 */
#pragma once
#include "video/core/videosettings.h"

// The video layer's settings questions, answered from the client's configuration, options, rights and
// the logged-in main window's user folder.
class CShellVideoSettings : public virtual CVideoSettings {
public:
    int GetViewMode() const override;
    int GetDelayMinSec() const override;
    int GetDelayMaxSec() const override;
    int GetCntMode() const override;
    int GetPolling() const override;
    CString GetUserFolder() const override;
    bool HasRight(int rightId) const override;
    bool CheckRight(int rightId) const override;
    int GetViewSize() const override;
    bool GetShowViewTitle() const override;
    // The setters are const since the stored value lives outside this object.
    void SetShowViewTitle(bool show) const override;
    // Fixed at the first call; GetConfiguredWindowCount gives the current setting.
    int GetPaneWindowCount() const override;
    int GetDragMainStream() const override;
    int GetSoundOpen() const override;
    int GetVideoClose() const override;
    int GetAlarmCheckClose() const override;
    // Fixed at the first call like the window count, so the two are meant to be read together.
    int GetPaneViewFlags() const override;
    int GetConfiguredWindowCount() const override;
    int GetLayoutMode() const override;
    bool GetEventListFlag() const override;
    bool HasDownloadServer() const override;
    bool GetDevLogOpen() const override;
    // Fills a structure the caller owns.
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
};
