#pragma once
#include "cstring.h"

// What a video window needs of the grid that holds it: the grid's kind and size, its active window,
// the other windows' channels, and the grid-wide actions the window's menu and drops start. The
// live-view pane implements it; a window without a host (a test's plain window) skips them all.
// Main thread.
class CVideoWndHost {
public:
    // Kind 0 a pane of the four-pane grid, 1 the single-view host's, 2 the playback pane's.
    virtual int GetKind() const = 0;
    virtual int GetPaneNumber() const = 0;
    virtual int GetWindowCount() const = 0;
    virtual bool IsColumnMode() const = 0;

    virtual void SelectWindow(int index) = 0;
    virtual void ToggleMaximise() = 0;
    // The window at source takes the place of target and back (a window dropped on another).
    virtual void SwapWindows(int source, int target) = 0;
    // The grid's buttons follow its active window again.
    virtual void RefreshActiveState() = 0;
    virtual void RelayoutAllWindows() = 0;

    // Every window but the one given forgets the pair as its remembered channel.
    virtual void ForgetChannelInOthers(int except, int deviceId, int channel) = 0;
    // Another window than except that shows the triple live: its 1-based number, else 0.
    virtual int FindOtherWindow(int except, int deviceId, int channel, int mainStream) = 0;

    // The sound button: live sound switched over for the active window; its pictures for on or off.
    virtual void OnSoundButton() = 0;
    virtual void SetSoundButton(bool on) = 0;

    // A window tours the named group: 1 with that window's index, else 0.
    virtual int FindTourGroup(const CString& name, int* index) = 0;
    // A command of the whole grid from a window's menu, run once by the grid: every window's tour
    // started or stopped (ID_VIDEO_TOURS_START, _STOP), paging that always moves (ID_VIDEO_PAGE_FORWARD,
    // _BACK), the view's size and mode (32910-32914) and the capture of the active window (32820).
    // TRUE when handled.
    virtual BOOL RunGridCommand(UINT command) = 0;

protected:
    ~CVideoWndHost() = default;
};
