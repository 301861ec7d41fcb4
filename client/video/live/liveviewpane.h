#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "imagebutton.h"
#include "richtiphost.h"
#include "video/core/videowndhost.h"

class CVideoWnd;
struct _tagGPSAlarmInfo;

// Where the windows of a pane go, kept apart from the windows.
namespace PaneLayout {
struct Placement {
    int index;
    RECT rect;
};
// The number of windows a split code shows (0 for an unknown code).
int SplitWindows(int split);
// The visible windows and their rectangles inside area; every other window is hidden.
std::vector<Placement> Place(const RECT& area, int split, int first, int count, int active, bool maximised,
                             bool columnMode);
}

// The video grid: a child dialog (template 148) with 16, 36 or 64 video windows laid out by a split
// code, one active window, paging and the placement rules. Kind 0 is a pane of the four-pane grid,
// kind 1 the single-view host's, kind 2 the playback pane's. Main thread.
class CLiveViewPane : public CDialog, public CVideoWndHost {
public:
    static constexpr int kMaxWindows = 64;
    static constexpr int kTimerAutoClose = 1;
    static constexpr int kBarButtons = 21;

    CLiveViewPane(int kind, int paneNumber, CWnd* pParent = nullptr);
    ~CLiveViewPane() override;

    BOOL Create(CWnd* pParent);

    int GetKind() const override { return m_nKind; }
    int GetPaneNumber() const override { return m_nPaneNumber; }
    int GetWindowCount() const override { return m_nCount; }
    CVideoWnd* GetWindow(int index) const;
    int GetSplit() const { return m_nSplit; }
    int GetActive() const { return m_nActive; }
    int GetFirst() const { return m_nFirst; }
    bool IsMaximised() const { return m_bMaximised; }
    bool IsColumnMode() const override { return m_bColumnMode; }
    int GetRotation() const { return m_nRotation; }
    bool IsVisibleIndex(int index) const;
    int VisibleCount() const;

    void SetSplit(int code);
    void SelectWindow(int index) override;
    void ToggleMaximise() override;
    void Maximise();
    void SetColumnMode(bool on);
    // The page buttons and their commands skip pointless paging; the window menu's do not.
    void Page(bool forward, bool always = false);

    int FindWindow(int deviceId, int channel, int mainStream, int* number);
    // The device's running picture feed: its window's 1-based number.
    int FindPictureWindow(int deviceId, int* number);
    // The feed opens in the active window when idle, else in the first visible idle one; 0 when none.
    int ShowPictures(int deviceId);
    // Closes the first window that shows the device's feed; 0 when none does.
    int ClosePictures(int deviceId);
    // A picture alarm of the device for every window whose feed runs for it.
    void NotifyPictureAll(int deviceId, const _tagGPSAlarmInfo& alarm);
    int OpenChannelAuto(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds);
    int OpenInFreeWindow(int deviceId, int channel, int mainStream);
    int OpenInActiveWindow(int deviceId, int channel, int mainStream);
    int OpenAtPageOffset(int deviceId, int channel, int offset);
    void CloseChannel(int deviceId, int channel, int forget);
    void CloseAllVideo();
    int CountVideoInFirstFour();
    void ShowChannelTitle(int deviceId, int channel);
    void SetWindowCenterText(const CString& text, int index);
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
    void RefreshAllWindows();
    // The live windows showing the channel (either stream) take their title again.
    void RefreshChannelTitle(int deviceId, int channel);
    void RestartCloseClocks();
    void StartAllTours();
    void StopAllTours();
    int FindTourGroup(const CString& name, int* index) override;
    void StopTourGroup(const CString& name);
    int StartTourGroupAt(const CString& name, int index);
    void StopFinishedTours();
    // Entry index of the named group removed from every window touring that group.
    void SetTourTextAll(int index, const CString& name);
    void ApplyRights();
    void RefreshActiveState() override;
    HWND GetFirstPictureHwnd() const;
    void ShowPictureFileInFirst(LPCWSTR path);
    // The active window when idle, else the first visible idle one other than it; -1 for none.
    int FindFreeWindow() const;
    // The sound button: live sound switched over for the active window.
    void OnSoundButton() override;
    // The sound button's pictures for on or off.
    void SetSoundButton(bool on) override;
    void RestoreSound();
    // The full-screen button's pictures by the client's full-screen state.
    void UpdateFullScreenButton();

    // The button bar in its order (the template's), and one button by its control id.
    CImageButton* GetBarButton(int order);
    CImageButton* GetButtonById(int id);
    CRichTipHost& GetTipHost() { return m_tips; }
    // The drop-down menu of a bar button (1012, 1013, 1089, 1090, 1091) loaded and filled; null for
    // other ids. The caller destroys it; its first popup is the menu shown.
    HMENU BuildDropDown(int buttonId);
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
    // A window's new place (in the pane's client) and its SetWindowPos flags.
    struct PaneMove {
        HWND wnd;
        RECT rect;
        UINT flags;
    };
    RECT WindowArea() const;
    void SetUpButtons();
    void LayoutBar(std::vector<PaneMove>& moves);
    // Adds the window's move to rect (null: hidden) unless it is there already.
    void AddMove(std::vector<PaneMove>& moves, HWND wnd, const RECT* rect) const;
    void CheckSplitButton(int split, bool checked);
    void ShowDropDown(int buttonId);
    void StartActive();
    void StopActive();
    void TalkActive();

    CImageButton m_buttons[kBarButtons];
    CImageButton* m_splitButtons[12];
    CRichTipHost m_tips;

    CVideoWnd* m_windows[kMaxWindows];
    int m_nCount;
    int m_nSplit;
    int m_nActive;
    int m_nFirst;
    bool m_bMaximised;
    bool m_bColumnMode;
    int m_nKind;
    int m_nPaneNumber;
    int m_nRotation;
    uint32_t m_dwLastNoVideoWarning;
    void* m_hColorRequest;
};
