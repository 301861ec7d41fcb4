#pragma once
#include "cdialog.h"

class CLiveViewPane;

// The record search and playback page (template 182). Until its search and playback parts exist it is
// an empty child: its operations do nothing and its playback pane is none.
class CRecordSearchPage : public CDialog {
public:
    explicit CRecordSearchPage(CWnd* pParent = nullptr);

    // After login: hides what the user may not use.
    void ApplyRights();
    // The playback pane lays its pictures out again for the configured picture size.
    void PausePlayback();
    // Every window of the playback pane lays itself out again for the window-title setting.
    void ResumePlayback();

    CLiveViewPane* GetPlaybackPane() const { return nullptr; }
};
