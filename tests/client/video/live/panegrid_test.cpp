#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "video/live/panegrid.h"

// The grid's rules without any window: the windows are a table of what each shows.
namespace {
struct Shown {
    int device;
    int channel;
    int stream;
};

class CFakeWindows : public CPaneGrid::Windows {
public:
    explicit CFakeWindows(int count) : m_shown(static_cast<size_t>(count), Shown{0, -1, -1}) {}
    void Show(int index, int device, int channel, int stream = 0) { m_shown[index] = {device, channel, stream}; }
    void ShowSome(std::initializer_list<int> busy)
    {
        for (int i : busy)
            Show(i, 900 + i, 0);
    }
    bool HasVideo(int index) const override { return m_shown[index].device != 0; }
    bool IsShowing(int index, int device, int channel, int stream) const override
    {
        const Shown& s = m_shown[index];
        return s.device != 0 && s.device == device && s.channel == channel && s.stream == stream;
    }

private:
    std::vector<Shown> m_shown;
};

std::vector<int> VisibleOf(const CPaneGrid& grid)
{
    std::vector<int> shown;
    for (int i = 0; i < grid.GetCount(); ++i)
        if (grid.IsVisibleIndex(i))
            shown.push_back(i);
    return shown;
}
}

// The window a channel from the tree opens in: its own number's window when that is shown and idle,
// else the idle active window, else the first shown idle one; none when every shown window is busy.
TEST(PaneGrid, AChannelOpensInTheFreeWindowItsNumberOrTheActiveOne)
{
    const struct {
        const char* name;
        int split;
        int active;
        std::initializer_list<int> busy;
        int channel;
        int expected;
    } cases[] = {
        {"nothing open: the first", 3, -1, {}, -1, 0},
        {"the idle active window", 3, 4, {}, -1, 4},
        {"the active busy: the first idle", 3, 4, {4, 0, 1}, -1, 2},
        {"the channel's own window", 3, 4, {}, 5, 5},
        {"the channel's window busy", 3, 4, {5}, 5, 4},
        {"the channel's window not shown", 3, -1, {0}, 12, 1},
        {"every shown window busy", 2, -1, {0, 1, 2, 3}, 2, -1},
    };
    for (const auto& c : cases) {
        CFakeWindows windows(16);
        windows.ShowSome(c.busy);
        CPaneGrid grid(windows, 16, c.split);
        grid.SetActive(c.active);
        EXPECT_EQ(c.expected, grid.FreeWindowFor(c.channel)) << c.name;
    }
}

// An alarm's channel: nothing when a window shows it already, else the idle active window, else the
// first idle of the first four, else each of the first four in turn, whose video closes first.
TEST(PaneGrid, AnAlarmChannelTakesAnIdleWindowOfTheFirstFourOrEachInTurn)
{
    CFakeWindows windows(16);
    CPaneGrid grid(windows, 16, 2);
    bool replace = true;
    EXPECT_EQ(0, grid.AutoWindow(7, 1, 0, &replace));
    EXPECT_FALSE(replace);

    windows.Show(0, 7, 1, 0);
    EXPECT_EQ(-1, grid.AutoWindow(7, 1, 0, &replace)) << "shown already";
    EXPECT_EQ(1, grid.AutoWindow(7, 1, 1, &replace)) << "the other stream is another channel";
    EXPECT_EQ(-1, grid.FindWindow(3, 0, 0)) << "a channel no window shows";
    EXPECT_EQ(0, grid.FindWindow(7, 1, 0));
    EXPECT_EQ(-1, grid.FindWindow(7, 1, 0, 0)) << "the one shown is the one left out";

    grid.SetActive(9);
    EXPECT_EQ(9, grid.AutoWindow(8, 2, 0, &replace)) << "the idle active window, wherever it is";

    windows.ShowSome({1, 2, 3, 9});
    EXPECT_EQ(4, grid.CountVideoInFirstFour());
    for (int expected : {0, 1, 2, 3, 0}) {
        EXPECT_EQ(expected, grid.AutoWindow(8, 2, 0, &replace));
        EXPECT_TRUE(replace);
    }
    EXPECT_EQ(1, grid.GetRotation());
}

// Paging moves the first window shown by a page (four columns in column mode) and wraps at both ends;
// paging that shows nothing new is skipped unless asked for; an active window that left the page
// gives its place to the page's first; maximised, paging steps the active window.
TEST(PaneGrid, PagingWrapsAtBothEndsAndKeepsTheActiveWindowShown)
{
    const struct {
        const char* name;
        int split;
        bool column;
        bool maximise;
        int active;
        bool forward;
        bool always;
        int pages;
        bool moved;
        int first;
        int select;
    } cases[] = {
        {"nine forward", 3, false, false, -1, true, false, 1, true, 9, -1},
        {"nine forward past the end", 3, false, false, -1, true, false, 2, true, 2, -1},
        {"nine back from the start", 3, false, false, -1, false, false, 1, true, 7, -1},
        {"sixteen of sixteen: nothing new", 4, false, false, -1, true, false, 1, false, 0, -1},
        {"sixteen of sixteen, asked for", 4, false, false, -1, true, true, 1, true, 0, -1},
        {"columns forward to the end and round", 3, true, false, -1, true, false, 4, true, 0, -1},
        {"columns back from the start", 3, true, false, -1, false, false, 1, true, 12, -1},
        {"the active window left the page", 3, false, false, 2, true, false, 1, true, 9, 9},
        {"the active window still shown", 3, false, false, 10, false, false, 1, true, 7, -1},
        {"maximised: the next window", 3, false, true, 8, true, false, 1, true, 9, 9},
        {"maximised: back from the first wraps", 3, false, true, 0, false, false, 1, true, 7, 15},
    };
    for (const auto& c : cases) {
        CFakeWindows windows(16);
        CPaneGrid grid(windows, 16, c.split);
        grid.SetColumnMode(c.column);
        grid.SetActive(c.active);
        if (c.maximise) {
            ASSERT_TRUE(grid.Maximise()) << c.name;
        }
        CPaneGrid::PageStep step{false, -1};
        for (int i = 0; i < c.pages; ++i)
            step = grid.Page(c.forward, c.always);
        EXPECT_EQ(c.moved, step.moved) << c.name;
        EXPECT_EQ(c.first, grid.GetFirst()) << c.name;
        EXPECT_EQ(c.select, step.select) << c.name;
    }
}

// Which windows a grid shows by split, page, column mode and maximised state.
TEST(PaneGrid, TheShownWindowsFollowSplitPageAndMode)
{
    CFakeWindows windows(16);
    CPaneGrid grid(windows, 16, 2);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), VisibleOf(grid));
    EXPECT_FALSE(grid.SetSplit(2)) << "the current split";
    EXPECT_FALSE(grid.SetSplit(5)) << "no such split";
    grid.Page(false, false);
    EXPECT_EQ((std::vector<int>{12, 13, 14, 15}), VisibleOf(grid));

    grid.SetActive(13);
    ASSERT_TRUE(grid.SetSplit(10));
    EXPECT_EQ(0, grid.GetFirst()) << "a new split starts at the first window";
    EXPECT_EQ(6, grid.VisibleCount());
    EXPECT_TRUE(grid.IsActiveBeyondSplit());
    grid.SetActive(5);
    EXPECT_FALSE(grid.IsActiveBeyondSplit());

    ASSERT_TRUE(grid.ToggleMaximise());
    EXPECT_EQ((std::vector<int>{5}), VisibleOf(grid));
    EXPECT_FALSE(grid.Maximise()) << "maximised already";
    ASSERT_TRUE(grid.SetSplit(1));
    EXPECT_FALSE(grid.IsMaximised()) << "a new split ends the maximised window";
    EXPECT_FALSE(grid.ToggleMaximise()) << "one window cannot maximise";
    grid.SetActive(-1);
    EXPECT_EQ((std::vector<int>{0}), VisibleOf(grid)) << "one window and none active: the first";

    grid.SetActive(6);
    grid.SetColumnMode(true);
    EXPECT_FALSE(grid.ToggleMaximise()) << "column mode cannot maximise";
    EXPECT_EQ(6, grid.GetFirst()) << "the active window past the first four heads the column";
    EXPECT_EQ((std::vector<int>{6, 7, 8, 9}), VisibleOf(grid));
    EXPECT_EQ(7, grid.PageOffsetWindow(1));
    EXPECT_EQ(2, grid.PageOffsetWindow(12)) << "the offset wraps";
}
