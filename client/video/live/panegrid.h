#pragma once
#include <windows.h>
#include <vector>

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

// The rules of a pane's grid: its split, the first window shown, the active window, maximised and
// column modes, paging, and which window a channel opens in. It learns what a window shows only
// through Windows, so it runs without any window. Main thread.
class CPaneGrid {
public:
    // What the grid asks of its windows, by index.
    class Windows {
    public:
        virtual bool HasVideo(int index) const = 0;
        // The window shows the channel live with that stream.
        virtual bool IsShowing(int index, int deviceId, int channel, int mainStream) const = 0;

    protected:
        ~Windows() = default;
    };
    // What a page step did: whether the grid moved, and the window to select now (-1 for none).
    struct PageStep {
        bool moved;
        int select;
    };

    // count windows (16, 36 or 64) split by the code split; no window active.
    CPaneGrid(const Windows& windows, int count, int split);

    int GetCount() const { return m_nCount; }
    int GetSplit() const { return m_nSplit; }
    int GetActive() const { return m_nActive; }
    int GetFirst() const { return m_nFirst; }
    bool IsMaximised() const { return m_bMaximised; }
    bool IsColumnMode() const { return m_bColumnMode; }
    // The window the next automatic opening replaces when the first four all show video.
    int GetRotation() const { return m_nRotation; }

    // -1: no window active.
    void SetActive(int index) { m_nActive = index; }
    int VisibleCount() const;
    bool IsVisibleIndex(int index) const;

    // A known split code other than the current one starts at the first window, not maximised;
    // false for any other code.
    bool SetSplit(int code);
    // After a new split: the active window lies beyond the windows the split shows.
    bool IsActiveBeyondSplit() const;
    // False where the grid cannot maximise (column mode, one window).
    bool ToggleMaximise();
    // False when maximised already.
    bool Maximise();
    // Column mode starts at the first window, or at the active one past the first four.
    void SetColumnMode(bool on);
    // The page buttons and their commands skip pointless paging (always false); the window menu's do not.
    PageStep Page(bool forward, bool always);

    // The first window showing the triple live other than except: its index, else -1.
    int FindWindow(int deviceId, int channel, int mainStream, int except = -1) const;
    // The active window when idle, else the first visible idle one other than it; -1 for none.
    int FindFreeWindow() const;
    // For a channel from the tree: the window of the channel's number when it is visible and idle,
    // else the free window; -1 for none.
    int FreeWindowFor(int channel) const;
    // For a channel opened by an alarm: -1 when a window shows it already; else the idle active window,
    // the first idle one of the first four, or in turn one of the first four, which then must close
    // its video first (*replace).
    int AutoWindow(int deviceId, int channel, int mainStream, bool* replace);
    // The window at a place of the current page, counted from its first window; -1 without windows.
    int PageOffsetWindow(int offset) const;
    int CountVideoInFirstFour() const;

private:
    int Wrap(int index) const { return (index % m_nCount + m_nCount) % m_nCount; }

    const Windows& m_windows;
    int m_nCount;
    int m_nSplit;
    int m_nActive;
    int m_nFirst;
    bool m_bMaximised;
    bool m_bColumnMode;
    int m_nRotation;
};
