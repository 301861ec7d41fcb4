#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "video/core/videowndhost.h"
#include "video/live/panebuttonbar.h"
#include "video/live/panegrid.h"
#include "video/live/panewindows.h"

class CVideoWnd;
struct _tagGPSAlarmInfo;

// The video grid: a child dialog (template 148) with 16, 36 or 64 video windows laid out by a split
// code, one active window, paging and the placement rules. Kind 0 is a pane of the four-pane grid,
// kind 1 the single-view host's, kind 2 the playback pane's. The rules live in the grid, the
// windows in the window set and the buttons in the bar; the pane joins them to the dialog and runs
// the commands. Main thread.
class CLiveViewPane : public CDialog, public CVideoWndHost {
public:
    static constexpr int kMaxWindows = CPaneWindows::kMaxWindows;
    static constexpr int kTimerAutoClose = 1;
    static constexpr int kBarButtons = CPaneButtonBar::kButtons;

    CLiveViewPane(int kind, int paneNumber, CWnd* pParent = nullptr);
    ~CLiveViewPane() override;

    BOOL Create(CWnd* pParent);

    int GetKind() const override { return m_nKind; }
    int GetPaneNumber() const override { return m_nPaneNumber; }
    int GetWindowCount() const override { return m_grid.GetCount(); }
    CVideoWnd* GetWindow(int index) const { return m_windows.Get(index); }
    int GetSplit() const { return m_grid.GetSplit(); }
    int GetFirst() const { return m_grid.GetFirst(); }
    bool IsColumnMode() const override { return m_grid.IsColumnMode(); }
    const CPaneGrid& GetGrid() const { return m_grid; }
    CPaneWindows& GetWindows() { return m_windows; }
    CPaneButtonBar& GetBar() { return m_bar; }

    void SetSplit(int code);
    void SelectWindow(int index) override;
    void ToggleMaximise() override;
    void Maximise();
    void SetColumnMode(bool on);
    // The page buttons and their commands skip pointless paging; the window menu's do not.
    void Page(bool forward, bool always = false);

    // The window showing the triple live: 1 with its 1-based number, else 0.
    int FindWindow(int deviceId, int channel, int mainStream, int* number);
    // The feed opens in the active window when idle, else in the first visible idle one; 0 when none.
    int ShowPictures(int deviceId);
    int OpenChannelAuto(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds);
    int OpenInFreeWindow(int deviceId, int channel, int mainStream);
    int OpenInActiveWindow(int deviceId, int channel, int mainStream);
    int OpenAtPageOffset(int deviceId, int channel, int offset);
    void CloseAllVideo();
    void SwapWindows(int source, int target) override;
    // Every window but the one given forgets the pair as its remembered channel.
    void ForgetChannelInOthers(int except, int deviceId, int channel) override;
    // Another window than except that shows the triple live: its 1-based number, else 0.
    int FindOtherWindow(int except, int deviceId, int channel, int mainStream) override;

    void StopSoundAll();
    void ApplyDisplayModeAll();
    void ApplyRatioAll();
    void ApplyDelayTimesAll();
    void RelayoutAllWindows() override;
    void RestartCloseClocks();
    void StartAllTours();
    void StopAllTours();
    int FindTourGroup(const CString& name, int* index) override;
    void ApplyRights();
    void RefreshActiveState() override;
    // The sound button: live sound switched over for the active window.
    void OnSoundButton() override;
    // The sound button's pictures for on or off.
    void SetSoundButton(bool on) override;
    void RestoreSound();
    // The full-screen button's pictures by the client's full-screen state.
    void UpdateFullScreenButton();

    // The commands of the bar, its drop-down menus and the grid's menu; TRUE when handled.
    BOOL RunCommand(UINT command);
    // A grid-wide command of a window's menu: its tours and paging here, the rest as the bar's.
    BOOL RunGridCommand(UINT command) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void RecalcLayout();
    // PTZ for the active window's channel through the message centre; 1 when sent. Without video a
    // notice, at most once in 5 s.
    int SendPtz(int command, int parameter, int speed);
    // Picture colour (the 20-byte colour record) for the active window's channel.
    void SetVideoColor(const void* colour);
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CPaneWindows m_windows;
    CPaneGrid m_grid;
    CPaneButtonBar m_bar;
    int m_nKind;
    int m_nPaneNumber;
    uint32_t m_dwLastNoVideoWarning;
    void* m_hColorRequest;
};
