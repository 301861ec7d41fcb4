/*
 * Checks the oil and speed charts from their arithmetic up to their pixels. Plot geometry, grid
 * labels, scaling and hit testing are called directly on charts without a window, while the
 * drawing tests create a child window and draw into a memory DC. Points reach a chart as GpsBlock
 * pointers into test records. The point count is set separately from the points and determines the
 * spacing of the bars.
 */
#include <gtest/gtest.h>
#include <vector>
#include "memorydc.h"
#include "trendchart.h"

namespace {

const COLORREF kBar = RGB(0, 128, 0);

// A record as the status views hold it: the GPS block and, behind it, the oil word at byte 76.
struct Record {
    GpsBlock gps;
    DWORD pad;
    DWORD oil;
};
// The charts receive just the address of the GPS block, so the oil value is found by its distance
// from there; a shifted member would make them read something else.
static_assert(offsetof(Record, oil) == 76, "oil word at byte 76");

Record MakeRecord(unsigned speedTenths, unsigned oilRaw)
{
    Record r = {};
    r.gps.nSpeed = speedTenths;
    // The raw oil value starts at bit 14 of its word. Values up to 18 bits fit, and 9001 is stored
    // as 147472384.
    r.oil = oilRaw << 14;
    return r;
}

class TrendChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    CWnd m_parent;
};

TEST_F(TrendChartTest, PlotGeometryAndGridLabels)
{
    CTrendChartWnd::Plot p = CTrendChartWnd::GetPlot(CRect(0, 0, 235, 128));
    EXPECT_EQ(20, p.x0);
    EXPECT_EQ(225, p.x1);
    EXPECT_EQ(23, p.y1);  // 20 + (128 - 25) mod 10
    EXPECT_EQ(123, p.y2);
    EXPECT_EQ(10, p.Step());

    COilChartWnd oil;
    EXPECT_EQ(18u, oil.ScaleUnit());
    std::vector<int> labels;
    for (int k = 1; k <= 10; ++k)
        labels.push_back(oil.GetGridLabel(k));
    // Line k is labelled with the unit times (10 - k): 18 * 9 = 162 at the top and 0 at the
    // bottom.
    EXPECT_EQ((std::vector<int>{162, 144, 126, 108, 90, 72, 54, 36, 18, 0}), labels);
    oil.Reset();  // no scale maximum: the same scale
    EXPECT_EQ(162, oil.GetGridLabel(1));

    CSpeedChartWnd speed;
    EXPECT_EQ(180, speed.GetGridLabel(1));
    EXPECT_EQ(0, speed.GetGridLabel(10));
}

TEST_F(TrendChartTest, OilScaleFollowsTheLargestValueOnRefresh)
{
    Record a = MakeRecord(0, 4000), b = MakeRecord(0, 9001);
    COilChartWnd oil;
    oil.AddPoint(&a.gps);
    oil.Refresh();  // one point: the scale stays
    // With a single point the starting maximum of 16000 remains, although the value is 4000. The
    // second point makes Refresh take the larger value, 9001.
    EXPECT_EQ(16000u, oil.GetScaleMax());
    oil.AddPoint(&b.gps);
    oil.Refresh();
    EXPECT_EQ(9001u, oil.GetScaleMax());
    EXPECT_EQ(11u, oil.ScaleUnit());
}

TEST_F(TrendChartTest, SpeedOf100ReachesHalfThePlot)
{
    CSpeedChartWnd chart;
    ASSERT_TRUE(chart.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 235, 125), &m_parent, 7));
    EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP), chart.GetStyle() & 0x50010000);
    Record zero = MakeRecord(0, 0), hundred = MakeRecord(1000, 0), sixty = MakeRecord(600, 0);
    chart.SetPointCount(4);
    chart.SetPoints({&zero.gps, &hundred.gps, &sixty.gps});
    chart.SelectPoint(1);  // the third bar is not reached yet

    MemoryDC dc(235, 125, RGB(1, 2, 3));
    chart.Draw(dc.dc());
    // y1 = 20, y2 = 120: 100 pixels for 200; bar 1 at x = 20 + 205 / 4 = 71.
    EXPECT_EQ(kBar, dc.Pixel(71, 119));
    // Speed 100 is half of 200, so the bar is 50 pixels high and its top is near y = 120 - 50 =
    // 70: row 71 is inside, row 69 above.
    EXPECT_EQ(kBar, dc.Pixel(71, 71));
    EXPECT_NE(kBar, dc.Pixel(71, 69));
    EXPECT_NE(kBar, dc.Pixel(20 + 205 * 2 / 4, 110));  // beyond the current point
    EXPECT_EQ(RGB(242, 242, 242), dc.Pixel(150, 115));
    chart.DestroyWindow();
}

TEST_F(TrendChartTest, HoverPicksTheNearestPointAndNeverDividesByNothing)
{
    CSpeedChartWnd chart;
    chart.SetPointCount(10);
    // The plot runs from x = 20 to 220 and x is rounded to the nearest point: 29 is 0.45 steps in
    // and gives 0, 31 is 0.55 and gives 1. At 215 the result would be 10 and is held to the last
    // point, 9. The left edge itself, 20, gives -1.
    RECT client = {0, 0, 230, 125};  // plot 200 wide: 20 pixels per point
    struct {
        int x;
        int point;
    } cases[] = {{21, 0}, {29, 0}, {31, 1}, {39, 1}, {45, 1}, {215, 10 - 1}, {229, -1}, {20, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.point, chart.HitPoint(client, c.x, 60)) << c.x;
    EXPECT_EQ(-1, chart.HitPoint(client, 100, 10));  // above the plot

    // At this width the plot starts and ends at x = 20, so there is no width to divide among the
    // points.
    RECT narrow = {0, 0, 30, 125};
    EXPECT_EQ(-1, chart.HitPoint(narrow, 25, 60));
    chart.SetPointCount(0);
    EXPECT_EQ(-1, chart.HitPoint(client, 100, 60));

    // Drawing a 30-pixel chart with points or a chart without a count divides by nothing.
    Record r = MakeRecord(500, 100);
    ASSERT_TRUE(chart.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 60), &m_parent, 8));
    chart.SetPointCount(3);
    chart.SetPoints({&r.gps, &r.gps, &r.gps});
    chart.SelectPoint(2);
    chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(25, 50));
    MemoryDC dc(30, 60, RGB(1, 2, 3));
    chart.Draw(dc.dc());
    chart.SetPointCount(0);
    chart.Draw(dc.dc());
    COilChartWnd oil;
    ASSERT_TRUE(oil.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 60), &m_parent, 9));
    oil.Draw(dc.dc());
    // Nothing is compared after the drawing; getting here without a crash is the result.
    SUCCEED();
}

}  // namespace
