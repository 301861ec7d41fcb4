/*
 * Works out which windows of a pane are on show, where their rectangles go, how paging moves
 * through them and which window a new channel gets. PaneLayout::Place depends on its arguments
 * alone, and CPaneGrid holds the state that corresponds to them. A page is a run of indexes that
 * starts at m_nFirst and wraps past the last window to 0. Place, VisibleCount and Page test column
 * mode before maximised, and maximised before the split. Page does not change the active window:
 * it returns the index to select, and SetActive records the choice.
 */
#include "video/live/panegrid.h"
#include <algorithm>

namespace PaneLayout {
int SplitWindows(int split)
{
    switch (split) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 9;
    case 4:
        return 16;
    case 6:
        return 36;
    case 8:
        return 64;
    case 10:
        return 6;
    case 11:
        return 8;
    default:
        return 0;
    }
}

std::vector<Placement> Place(const RECT& area, int split, int first, int count, int active, bool maximised,
                             bool columnMode)
{
    std::vector<Placement> placed;
    if (count <= 0)
        return placed;
    const int left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    const int width = right - left, height = bottom - top;
    // Turns a place on the page into a window index: with first 12 and count 16, place 5 gives 17
    // % 16 = 1.
    auto at = [&](int i) { return ((first + i) % count + count) % count; };
    if (columnMode) {
        const int h = height / 4;
        for (int i = 0; i < 4 && i < count; ++i) {
            // The last strip runs to the bottom edge and takes the pixels lost by the division: a
            // height of 402 gives strips of 100, 100, 100 and 102.
            RECT r = {left, top + h * i, right, i == 3 ? bottom : top + h * (i + 1)};
            placed.push_back({at(i), r});
        }
        return placed;
    }
    if (maximised || split == 1) {
        if (active >= 0 && active < count)
            placed.push_back({active, RECT{left, top, right, bottom - 1}});
        return placed;
    }
    // One large window covers (n - 1) by (n - 1) cells, with n - 1 small ones down its right side
    // and n along the bottom. That makes 1 + 2 + 3 = 6 for code 10 and 1 + 3 + 4 = 8 for code 11,
    // matching SplitWindows.
    if (split == 10 || split == 11) {
        const int n = split == 10 ? 3 : 4;
        const int cw = width / n, ch = height / n;
        if (!cw || !ch)
            return placed;
        int k = 0;
        placed.push_back({at(k++), RECT{left + 8, top + 8, left + cw * (n - 1) - 4, top + ch * (n - 1) - 8}});
        for (int i = 0; i < n - 1; ++i) {
            RECT r = {left + cw * (n - 1) + 4, i == 0 ? top + 8 : top + ch * i + 4, right - 8,
                      top + ch * (i + 1) - (i == n - 2 ? 8 : 4)};
            placed.push_back({at(k++), r});
        }
        for (int j = 0; j < n; ++j) {
            // The bottom row is measured up from the bottom edge, so the remainder of height / n
            // falls above this row, not below it.
            RECT r = {j == 0 ? left + 8 : left + cw * j + 4, bottom - ch, left + cw * (j + 1) - (j == n - 1 ? 8 : 4),
                      bottom - 8};
            placed.push_back({at(k++), r});
        }
        return placed;
    }
    int n = 0;
    switch (split) {
    case 2:
        n = 2;
        break;
    case 3:
        n = 3;
        break;
    case 4:
        n = 4;
        break;
    case 6:
        n = 6;
        break;
    case 8:
        n = 8;
        break;
    default:
        return placed;
    }
    const int cw = width / n, ch = height / n;
    if (!cw || !ch)
        return placed;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Cells beyond the last window stay empty; without this test at() would wrap and place
            // a window twice.
            if (n * row + col >= count)
                continue;
            // Outer edges keep 8 pixels and neighbours 4 each: with left 0, width 800 and n 2, the
            // columns span 8 to 396 and 404 to 792.
            RECT r = {col == 0 ? left + 8 : left + cw * col + 4, row == 0 ? top + 8 : top + ch * row + 4,
                      left + cw * (col + 1) - (col == n - 1 ? 8 : 4), top + ch * (row + 1) - (row == n - 1 ? 8 : 4)};
            placed.push_back({at(n * row + col), r});
        }
    return placed;
}
}

// The grid keeps a reference to windows, so that object must outlive it.
CPaneGrid::CPaneGrid(const Windows& windows, int count, int split)
    : m_windows(windows), m_nCount(count), m_nSplit(split), m_nActive(-1), m_nFirst(0), m_bMaximised(false),
      m_bColumnMode(false), m_nRotation(0)
{
}

int CPaneGrid::VisibleCount() const
{
    if (m_bColumnMode)
        return 4;
    if (m_bMaximised)
        return 1;
    return PaneLayout::SplitWindows(m_nSplit);
}

bool CPaneGrid::IsVisibleIndex(int index) const
{
    if (index < 0 || index >= m_nCount)
        return false;
    if (m_bMaximised && !m_bColumnMode)
        return index == m_nActive;
    if (m_nSplit == 1 && !m_bColumnMode)
        return index == m_nActive || (m_nActive < 0 && index == m_nFirst);
    const int shown = std::min(VisibleCount(), m_nCount);
    // The distance from the first window is wrapped, so a page may run over the end. With 16
    // windows, 9 shown and first 12, index 2 is at distance 6 and visible, while index 5 is at
    // distance 9 and not.
    return Wrap(index - m_nFirst) < shown;
}

bool CPaneGrid::SetSplit(int code)
{
    if (code == m_nSplit || PaneLayout::SplitWindows(code) == 0)
        return false;
    m_nFirst = 0;
    m_nSplit = code;
    m_bMaximised = false;
    return true;
}

bool CPaneGrid::IsActiveBeyondSplit() const
{
    // Compares with a page that starts at window 0, which holds right after SetSplit has reset
    // m_nFirst.
    return m_nActive >= 0 && m_nActive >= std::min(PaneLayout::SplitWindows(m_nSplit), m_nCount);
}

bool CPaneGrid::ToggleMaximise()
{
    if (m_bColumnMode || m_nSplit == 1)
        return false;
    m_bMaximised = !m_bMaximised;
    return true;
}

bool CPaneGrid::Maximise()
{
    if (m_bMaximised)
        return false;
    m_bMaximised = true;
    return true;
}

void CPaneGrid::SetColumnMode(bool on)
{
    // The maximised flag is left alone, so a grid maximised before column mode is maximised again
    // after it.
    m_bColumnMode = on;
    m_nFirst = 0;
    if (m_nActive >= 4)
        m_nFirst = m_nActive;
}

CPaneGrid::PageStep CPaneGrid::Page(bool forward, bool always)
{
    if (!always && !m_bColumnMode && !m_bMaximised && PaneLayout::SplitWindows(m_nSplit) >= m_nCount)
        return {false, -1};
    const int s = PaneLayout::SplitWindows(m_nSplit);
    if (m_bColumnMode) {
        if (forward) {
            m_nFirst += 4;
            // Column paging restarts at 0 instead of keeping its offset: with 16 windows, first
            // goes 6, 10, 14, 0. Backwards from 0 it goes to 12.
            if (m_nFirst >= m_nCount)
                m_nFirst = 0;
        } else {
            m_nFirst -= 4;
            if (m_nFirst < 0)
                m_nFirst = m_nCount - 4;
        }
    } else if (m_bMaximised) {
        // One window at a time: the next one becomes the active, and so the shown, window.
        int next = m_nActive < 0 ? 0 : m_nActive;
        next = forward ? (next + 1) % m_nCount : (next + m_nCount - 1) % m_nCount;
        // Moves the hidden page along with the shown window, so that restoring the grid shows a
        // page containing it. With 16 windows, 4 per page and first 0, stepping forward from 3
        // gives window 4 and first 4.
        if (Wrap(next - m_nFirst) >= s)
            m_nFirst = Wrap(m_nFirst + (forward ? s : -s));
        return {true, next};
    } else {
        if (forward) {
            m_nFirst += s;
            // The offset carries over the end: with 16 windows and 9 per page, first goes 0, 9, 2.
            if (m_nFirst >= m_nCount)
                m_nFirst -= m_nCount;
        } else {
            m_nFirst -= s;
            if (m_nFirst < 0)
                m_nFirst += m_nCount;
        }
    }
    // The active window has left the page, so the first window of the new page is to be selected.
    if (m_nActive >= 0 && !IsVisibleIndex(m_nActive))
        return {true, m_nFirst};
    return {true, -1};
}

int CPaneGrid::FindWindow(int deviceId, int channel, int mainStream, int except) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (i != except && m_windows.IsShowing(i, deviceId, channel, mainStream))
            return i;
    return -1;
}

int CPaneGrid::FindFreeWindow() const
{
    if (m_nActive >= 0 && !m_windows.HasVideo(m_nActive))
        return m_nActive;
    // The active window was already found busy above, so it is skipped here.
    for (int i = 0; i < m_nCount; ++i)
        if (i != m_nActive && IsVisibleIndex(i) && !m_windows.HasVideo(i))
            return i;
    return -1;
}

int CPaneGrid::FreeWindowFor(int channel) const
{
    if (channel >= 0 && channel < m_nCount && IsVisibleIndex(channel) && !m_windows.HasVideo(channel))
        return channel;
    return FindFreeWindow();
}

int CPaneGrid::AutoWindow(int deviceId, int channel, int mainStream, bool* replace)
{
    if (replace)
        *replace = false;
    // Searches all the windows, not just the first four, so a channel open anywhere is not opened
    // twice.
    if (FindWindow(deviceId, channel, mainStream) >= 0)
        return -1;
    if (m_nActive >= 0 && !m_windows.HasVideo(m_nActive))
        return m_nActive;
    for (int i = 0; i < 4 && i < m_nCount; ++i)
        if (!m_windows.HasVideo(i))
            return i;
    // The turn advances only when a window is replaced, going 0, 1, 2, 3 and back to 0.
    const int target = m_nRotation;
    m_nRotation = (m_nRotation + 1) % 4;
    if (replace)
        *replace = true;
    return target;
}

// The count is tested first because Wrap divides by it.
int CPaneGrid::PageOffsetWindow(int offset) const { return m_nCount <= 0 ? -1 : Wrap(offset + m_nFirst); }

int CPaneGrid::CountVideoInFirstFour() const
{
    int n = 0;
    for (int i = 0; i < 4 && i < m_nCount; ++i)
        if (m_windows.HasVideo(i))
            ++n;
    return n;
}
