// What the flat progress bar draws for a range and position, without a window.
#include <gtest/gtest.h>
#include "xprogressctrl.h"

namespace {

// Passes ranges, positions and captions to the static CalcLayout and checks the rectangles and the
// text it returns, first from a table of horizontal bars and then for a vertical one. The inner
// area starts 2 pixels inside the client, so a full bar of 100 pixels ends at 102.
TEST(ProgressLayout, BarAndPercentage)
{
    const RECT client = {0, 0, 104, 24};  // inner area 100 x 20
    struct Case {
        const char* name;
        int low, high, pos;
        LPCWSTR caption;
        bool draw;
        int barRight;
        LPCWSTR text;
    };
    // 337 of 1000 is 33.7 %: the bar is cut to 33 pixels and ends at 35, while the text rounds to
    // 34%. Position 0 in -50..50 is half way, so that bar ends at 2 + 50.
    const Case cases[] = {
        {"0 of 0..100 with a caption", 0, 100, 0, L"Copy ", true, 2, L"Copy 0% "},
        {"33.7 % truncates the bar, rounds the number", 0, 1000, 337, L"", true, 2 + 33, L"34% "},
        {"full", 0, 100, 100, L"", true, 102, L"100% "},
        {"negative range", -50, 50, 0, L"", true, 52, L"50% "},
        {"equal bounds draw nothing", 5, 5, 5, L"x", false, 0, L""},
        {"position below the range", 10, 20, 9, L"", false, 0, L""},
        {"position above the range", 10, 20, 21, L"", false, 0, L""},
    };
    for (const Case& c : cases) {
        CXProgressCtrl::Layout layout = CXProgressCtrl::CalcLayout(client, c.low, c.high, c.pos, c.caption, true,
                                                                   false);
        EXPECT_EQ(c.draw, layout.draw) << c.name;
        // Without drawing, the other fields are not compared; their values in the last three rows
        // are fillers.
        if (!c.draw)
            continue;
        EXPECT_EQ(2, layout.inner.left) << c.name;
        EXPECT_EQ(102, layout.inner.right) << c.name;
        EXPECT_EQ(2, layout.bar.left) << c.name;
        EXPECT_EQ(c.barRight, layout.bar.right) << c.name;
        EXPECT_STREQ(c.text, layout.text) << c.name;
    }
}

TEST(ProgressLayout, VerticalBarGrowsFromTheBottomAndPercentCanBeOff)
{
    const RECT client = {0, 0, 24, 104};
    CXProgressCtrl::Layout layout = CXProgressCtrl::CalcLayout(client, 0, 100, 25, L"", true, true);
    EXPECT_EQ(102, layout.bar.bottom);
    // A quarter of 100 pixels, measured up from 102, puts the top at 77.
    EXPECT_EQ(102 - 25, layout.bar.top);
    layout = CXProgressCtrl::CalcLayout(client, 0, 100, 25, L"only", false, true);
    EXPECT_STREQ(L"only", layout.text);
}

}  // namespace
