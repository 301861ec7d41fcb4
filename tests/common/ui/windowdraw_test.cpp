// Drawing and layout helpers that work on real windows.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "cwnd.h"
#include "memorydc.h"
#include "uidraw.h"

namespace {

const COLORREF kBack = RGB(1, 2, 3);

// The parent has no frame, so its client area is the full 300 by 120 that the expected positions
// are computed from.
class WindowDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 20, 20, 300, 120, nullptr, nullptr));
    }
    CWnd m_parent;
};

TEST_F(WindowDraw, FrameFollowsTheClientEdgesOnePixelWide)
{
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 40, 30), &m_parent, 1));
    // The bitmap is larger than the 40 by 30 child, so drawing past the right or bottom edge would
    // show up.
    MemoryDC m(50, 40, kBack);
    FrameClientRect(child.m_hWnd, m.dc(), RGB(255, 0, 0));
    const POINT edge[] = {{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 0}, {20, 29}, {0, 15}, {39, 15}};
    for (const POINT& p : edge)
        EXPECT_EQ(RGB(255, 0, 0), m.Pixel(p.x, p.y)) << p.x << "," << p.y;
    // The first three points lie inside the frame, the last two just beyond the right and bottom
    // edges.
    const POINT off[] = {{1, 1}, {38, 28}, {20, 15}, {40, 15}, {20, 30}};
    for (const POINT& p : off)
        EXPECT_EQ(kBack, m.Pixel(p.x, p.y)) << p.x << "," << p.y;

    FillClientRect(m.dc(), child.m_hWnd, RGB(0, 0, 255));
    EXPECT_EQ(RGB(0, 0, 255), m.Pixel(39, 29));
    EXPECT_EQ(kBack, m.Pixel(40, 30));
}

TEST_F(WindowDraw, RoundedRegionCutsTheCornersAndKeepsTheSize)
{
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, nullptr, L"round", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    SetRoundedWindowRegion(popup.m_hWnd);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    // The copy belongs to the test, which deletes it at the end.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(popup.m_hWnd, rgn));
    RECT box = {};
    GetRgnBox(rgn, &box);
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(0, box.top);
    // The bounding box still reaches the full size although the corner pixels are cut, because the
    // middle of each side is kept.
    EXPECT_EQ(100, box.right);
    EXPECT_EQ(50, box.bottom);
    const POINT cut[] = {{0, 0}, {99, 0}, {0, 49}, {99, 49}};
    for (const POINT& p : cut)
        EXPECT_FALSE(PtInRegion(rgn, p.x, p.y)) << p.x << "," << p.y;
    const POINT kept[] = {{3, 3}, {50, 0}, {0, 25}, {99, 25}, {50, 49}, {96, 46}};
    for (const POINT& p : kept)
        EXPECT_TRUE(PtInRegion(rgn, p.x, p.y)) << p.x << "," << p.y;
    DeleteObject(rgn);
}

TEST_F(WindowDraw, ControlsAreCentredInARowAboveTheBottom)
{
    // The expected positions centre the row with equal gaps. Two controls of 80 with a gap of 30
    // take 190 of the 300 pixels, leaving (300 - 190) / 2 = 55 on the left; the second starts at
    // 55 + 80 + 30 = 165. Three controls use gaps of 15 and four use 5. Three of 120 need more
    // than 300, so they stay where they are.
    struct Case {
        std::vector<int> widths;
        std::vector<int> expectedX;  // empty: nothing moves
    };
    const Case cases[] = {
        {{80, 80}, {55, 165}}, {{60, 60, 60}, {45, 120, 195}},
        {{50}, {125}},         {{70, 70, 70, 70}, {2, 77, 152, 227}},
        {{120, 120, 120}, {}}, {{135, 135}, {}},  // offset 0 moves nothing either
    };
    for (const Case& c : cases) {
        // The windows sit behind pointers, so a growing vector does not move a CWnd whose window
        // already exists.
        std::vector<std::unique_ptr<CWnd>> children;
        std::vector<HWND> handles;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            children.emplace_back(new CWnd);
            // The starting point (1, 2) matches none of the expected positions, so a row that was
            // not moved can be recognised.
            ASSERT_TRUE(children.back()->Create(nullptr, L"", WS_VISIBLE, CRect(1, 2, 1 + c.widths[i], 2 + 20),
                                                &m_parent, static_cast<UINT>(10 + i)));
            handles.push_back(children.back()->m_hWnd);
        }
        CenterControlsInRowList(m_parent.m_hWnd, handles.data(), static_cast<int>(handles.size()));
        for (size_t i = 0; i < children.size(); ++i) {
            CRect rc;
            children[i]->GetWindowRect(&rc);
            m_parent.ScreenToClient(&rc);
            if (c.expectedX.empty()) {
                EXPECT_EQ(1, rc.left);
                EXPECT_EQ(2, rc.top);
            } else {
                EXPECT_EQ(c.expectedX[i], rc.left) << c.widths.size() << " controls, #" << i;
                // The bottom edge ends 12 pixels above the client bottom, so a control 20 high
                // moves to y = 88.
                EXPECT_EQ(120 - 12, rc.bottom);
            }
            EXPECT_EQ(c.widths[i], rc.Width());
            EXPECT_EQ(20, rc.Height());
        }
    }
}

TEST_F(WindowDraw, VariadicFormTakesHandlesAndWindowObjects)
{
    CWnd a, b;
    ASSERT_TRUE(a.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 80, 20), &m_parent, 1));
    ASSERT_TRUE(b.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 80, 20), &m_parent, 2));
    // A handle and a window object can be mixed in one call, with their number given first. The
    // widths are those of the first table row, hence the same 55 and 165.
    CenterControlsInRow(m_parent.m_hWnd, 2, a.m_hWnd, &b);
    CRect ra, rb;
    a.GetWindowRect(&ra);
    b.GetWindowRect(&rb);
    m_parent.ScreenToClient(&ra);
    m_parent.ScreenToClient(&rb);
    EXPECT_EQ(55, ra.left);
    EXPECT_EQ(165, rb.left);

    MoveWindowKeepSize(7, 9, b.m_hWnd);
    b.GetWindowRect(&rb);
    m_parent.ScreenToClient(&rb);
    // The 80 by 20 size is kept, so the right and bottom edges become 7 + 80 = 87 and 9 + 20 = 29.
    EXPECT_EQ(CRect(7, 9, 87, 29), rb);
}

}  // namespace
