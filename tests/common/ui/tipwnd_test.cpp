// The hover tip: shown beside a point, sized to its text, following the cursor, never active.
#include <gtest/gtest.h>
#include "memorydc.h"
#include "uitipwnd.h"

namespace {

// The owner is a frameless popup at screen (100, 100), so its client point (x, y) is screen point
// (100 + x, 100 + y). The tip is declared after the owner and is therefore destroyed before it.
class Tips : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"tree", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
        SetForegroundWindow(m_owner.m_hWnd);
        SetActiveWindow(m_owner.m_hWnd);
        ASSERT_TRUE(m_tip.Create(&m_owner));
    }
    // Sends the timer message directly, so the follow step has finished on return and no test
    // waits for a real timer.
    void Follow() { m_tip.SendMessage(WM_TIMER, CUiTipWnd::kFollowTimerId); }
    CWnd m_owner;
    CUiTipWnd m_tip;
};

TEST_F(Tips, ShowsTheTextBesideThePointWithoutActivation)
{
    EXPECT_FALSE(m_tip.IsShown());
    m_tip.SetTipText(L"D:\\record\\bus7\\ch1.264");
    m_tip.ShowAt(CPoint(20, 30));
    ASSERT_TRUE(m_tip.IsShown());
    CRect rc;
    m_tip.GetWindowRect(&rc);
    EXPECT_EQ(100 + 20 + CUiTipWnd::kOffsetX, rc.left);
    EXPECT_EQ(100 + 30 + CUiTipWnd::kOffsetY, rc.top);
    EXPECT_GT(rc.Width(), 40);
    EXPECT_GT(rc.Height(), 2 * CUiTipWnd::kPadding);
    EXPECT_EQ(m_owner.m_hWnd, GetActiveWindow());
    EXPECT_EQ(m_owner.m_hWnd, GetWindow(m_tip.m_hWnd, GW_OWNER));
    // HTTRANSPARENT passes the hit to a window of the same thread underneath, so the tip does not
    // take the mouse from its owner.
    EXPECT_EQ(HTTRANSPARENT, m_tip.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 2, rc.top + 2)));
    EXPECT_EQ(MA_NOACTIVATE, m_tip.SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_owner.m_hWnd), 0));

    // A longer text makes a wider tip; two lines a taller one.
    m_tip.SetTipText(L"D:\\record\\bus7\\a much longer path to the recording file.264");
    CRect wider;
    m_tip.GetWindowRect(&wider);
    EXPECT_GT(wider.Width(), rc.Width());
    // New text on a shown tip resizes it at once and leaves its top left corner in place.
    EXPECT_EQ(rc.TopLeft(), wider.TopLeft());
    m_tip.SetTipText(L"line 1\r\nline 2");
    CRect taller;
    m_tip.GetWindowRect(&taller);
    EXPECT_GT(taller.Height(), rc.Height());

    m_tip.Hide();
    EXPECT_FALSE(m_tip.IsShown());
    // Empty text gives nothing to show, so ShowAt leaves the tip hidden.
    m_tip.SetTipText(L"");
    m_tip.ShowAt(CPoint(20, 30));
    EXPECT_FALSE(m_tip.IsShown());
}

TEST_F(Tips, StaysInsideTheWorkArea)
{
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    m_tip.SetTipText(L"near the corner");
    // Adding the owner's 100 gives the last pixel inside the work area, so a tip placed there with
    // no correction would run over both edges.
    CPoint corner(work.right - 101, work.bottom - 101);  // client point of the owner at (100, 100)
    m_tip.ShowAt(corner);
    CRect rc;
    m_tip.GetWindowRect(&rc);
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    EXPECT_GE(rc.left, work.left);
    EXPECT_GE(rc.top, work.top);
}

TEST_F(Tips, FollowsTheCursorAndHidesWhenItLeavesTheOwner)
{
    m_tip.SetTipText(L"ch1.264");
    SetCursorPos(150, 150);
    m_tip.ShowAt(CPoint(50, 50));
    POINT cursor;
    GetCursorPos(&cursor);
    if (cursor.x != 150 || cursor.y != 150)
        GTEST_SKIP() << "the display does not move the cursor";
    // This point is inside the owner, which spans 100 to 400 across and 100 to 300 down; (600,
    // 600) below is outside it.
    SetCursorPos(250, 180);
    Follow();
    CRect rc;
    m_tip.GetWindowRect(&rc);
    EXPECT_EQ(250 + CUiTipWnd::kOffsetX, rc.left);
    EXPECT_EQ(180 + CUiTipWnd::kOffsetY, rc.top);
    EXPECT_TRUE(m_tip.IsShown());
    SetCursorPos(600, 600);
    Follow();
    EXPECT_FALSE(m_tip.IsShown());
}

TEST_F(Tips, PaintsTheTextOnTheThemeBackground)
{
    m_tip.SetTipText(L"WWWW");
    m_tip.ShowAt(CPoint(0, 0));
    CRect rc;
    m_tip.GetClientRect(&rc);
    // Green marks what painting missed: a pixel still green afterwards was never covered.
    MemoryDC m(rc.Width(), rc.Height(), RGB(0, 255, 0));
    m_tip.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    int dark = 0;
    // The padding is left out so that dark border pixels cannot pass for text.
    for (int y = CUiTipWnd::kPadding; y < rc.Height() - CUiTipWnd::kPadding; ++y)
        for (int x = CUiTipWnd::kPadding; x < rc.Width() - CUiTipWnd::kPadding; ++x) {
            COLORREF c = m.Pixel(x, y);
            dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
        }
    EXPECT_GT(dark, 10);
    for (int y = 0; y < rc.Height(); y += 3)
        for (int x = 0; x < rc.Width(); x += 3)
            ASSERT_NE(RGB(0, 255, 0), m.Pixel(x, y));
}

}  // namespace
