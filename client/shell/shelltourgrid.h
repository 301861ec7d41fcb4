#pragma once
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
