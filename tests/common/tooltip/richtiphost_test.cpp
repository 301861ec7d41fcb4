// A skinned dialog's tips under Xvfb: the pointer rests on its buttons through the real
// pre-translation walk, and what the screen then shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include "cbutton.h"
#include "gdicount.h"
#include "imagebackdlg.h"
#include "richtiphost.h"
#include "richtiptestres.h"

namespace {

// Runs a real dialog with tips and checks where the tip appears, what hides it, which pixels the
// screen shows and whether GDI objects pile up. The dialog binds two of its buttons to objects and
// then attaches the tip host. The fixture moves the real cursor, passes hand-made messages through
// the pre-translation walk and sends the timer messages itself, so no test waits for a delay. The
// order is Rest, then ShowStep, then Away; Rest records its screen point in m_rested, which the
// later checks use.
class CTipTestDlg : public CImageBackDlg {
public:
    CTipTestDlg() : CImageBackDlg(IDD_TIPTEST) {}
    BOOL OnInitDialog() override
    {
        CImageBackDlg::OnInitDialog();
        // Both buttons get their objects before Attach. No later call registers them, and the
        // first test expects both as tools.
        m_first.SubclassDlgItem(IDC_TIPTEST_FIRST, this);
        m_second.SubclassDlgItem(IDC_TIPTEST_SECOND, this);
        m_tipHost.Attach(this);
        return TRUE;
    }
    CRichTipHost& Host() { return m_tipHost; }
    CButton m_first, m_second;
};

// Reads from the screen DC, so the result is what the display shows at that point, whichever
// window drew it. Coordinates are screen coordinates.
COLORREF ScreenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

class SkinnedTips : public ::testing::Test {
public:
    void SetUp() override
    {
        // If creation fails, the fatal assertion ends SetUp and the test body does not run.
        ASSERT_TRUE(m_dlg.Create(IDD_TIPTEST));
        Place(100, 100);
        m_dlg.ShowWindow(SW_SHOW);
        // Paints at once, since no message loop runs here to deliver WM_PAINT before pixels are
        // read.
        m_dlg.UpdateWindow();
    }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CRichTipWnd& Tip() { return m_dlg.Host().GetTipWnd(); }
    void Place(int x, int y)
    {
        // SWP_NOSIZE makes the two zeros meaningless as a size, so the dialog only moves.
        m_dlg.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_dlg.UpdateWindow();
    }
    // A message of the button as the message loop hands it on: through the pre-translation walk.
    void Walk(CWnd& target, UINT message, POINT pt, WPARAM wParam = 0)
    {
        MSG msg = {};
        msg.hwnd = target.m_hWnd;
        msg.message = message;
        msg.wParam = wParam;
        // A mouse message carries client coordinates in lParam but screen coordinates in pt, so
        // the point is converted on a copy.
        POINT client = pt;
        target.ScreenToClient(&client);
        msg.lParam = MAKELPARAM(client.x, client.y);
        msg.pt = pt;
        CWnd::WalkPreTranslateTree(&msg);
    }
    // The pointer rests on a point of a button, given from the button's top-left corner.
    bool Rest(CWnd& button, int dx, int dy)
    {
        CRect rc;
        button.GetWindowRect(&rc);
        const POINT pt = {rc.left + dx, rc.top + dy};
        // Some displays ignore SetCursorPos. The position is read back, and false lets the caller
        // skip the test; m_rested then keeps its old value.
        SetCursorPos(pt.x, pt.y);
        POINT cursor = {};
        GetCursorPos(&cursor);
        if (cursor.x != pt.x || cursor.y != pt.y)
            return false;
        Walk(button, WM_MOUSEMOVE, pt);
        m_rested = pt;
        return true;
    }
    void ShowStep()
    {
        // SendMessage runs the timer step synchronously, and UpdateWindow then paints the tip
        // before the caller looks at pixels.
        Tip().SendMessage(WM_TIMER, CRichTipWnd::kShowTimer);
        Tip().UpdateWindow();
    }
    void Away()
    {
        // Tells the host that the pointer is over the dialog and no longer over a button, then
        // hides the tip explicitly. The real cursor stays where it was.
        Walk(m_dlg, WM_MOUSEMOVE, POINT{1, 1});
        Tip().HideTooltip();
    }

    CTipTestDlg m_dlg;
    POINT m_rested = {};
};

}  // namespace

TEST_F(SkinnedTips, EveryButtonObjectIsAToolWithItsCaption)
{
    CRichTipWnd& tip = Tip();
    ASSERT_TRUE(tip.IsWindow());
    EXPECT_EQ(2, tip.GetToolCount()) << "the bare template button has no object";
    CString text;
    ASSERT_TRUE(tip.GetToolText(m_dlg.m_first.m_hWnd, nullptr, text));
    EXPECT_EQ(std::wstring(L"First"), text.GetString());
    // Adding a tool for a button that already has one replaces its text, so the count below
    // remains 2.
    m_dlg.Host().AddTool(&m_dlg.m_first, L"<b>First</b><br>more");
    ASSERT_TRUE(tip.GetToolText(m_dlg.m_first.m_hWnd, nullptr, text));
    EXPECT_EQ(std::wstring(L"<b>First</b><br>more"), text.GetString());
    EXPECT_EQ(2, tip.GetToolCount());
}

// Below the pointer with the body 16 pixels lower; near the right edge its right edge at the
// pointer; near the bottom above the pointer.
TEST_F(SkinnedTips, ThePlacesOfTheTip)
{
    if (!Rest(m_dlg.m_first, 20, 10))
        GTEST_SKIP() << "the display does not move the pointer";
    ShowStep();
    CRichTipWnd& tip = Tip();
    ASSERT_TRUE(tip.IsWindowVisible());
    CRect rc;
    tip.GetWindowRect(&rc);
    EXPECT_EQ(m_rested.x, rc.left);
    EXPECT_EQ(m_rested.y, rc.top);
    // The window starts at the pointer, but its first 16 rows are the anchor strip, so the visible
    // body begins 16 pixels lower.
    EXPECT_EQ(m_rested.y + 16, rc.top + tip.GetBodyRect().top);
    Away();

    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    CRect button;
    m_dlg.m_first.GetWindowRect(&button);
    CRect dialog;
    m_dlg.GetWindowRect(&dialog);
    // Subtracting the button's offset inside the dialog puts its left edge 20 pixels from the
    // screen's right edge. With a width of 1280 that is x = 1260, and resting 12 pixels in gives
    // 1272. This takes the virtual screen to start at 0.
    Place(screenWidth - (button.left - dialog.left) - 20, 100);
    ASSERT_TRUE(Rest(m_dlg.m_first, 12, 10));
    // Checks the premise with the body width of the tip just shown; a tip that fitted would not
    // have to switch sides.
    ASSERT_GT(m_rested.x + tip.GetBodyRect().Width(), screenWidth) << "the tip would not fit";
    ShowStep();
    tip.GetWindowRect(&rc);
    EXPECT_EQ(m_rested.x, rc.left + tip.GetBodyRect().right) << "its right edge at the pointer";
    EXPECT_EQ(m_rested.y, rc.top);
    Away();

    // The same vertically: the button's top lies 20 pixels above the bottom edge, so the pointer
    // rests 10 pixels above it.
    Place(100, screenHeight - (button.top - dialog.top) - 20);
    ASSERT_TRUE(Rest(m_dlg.m_first, 20, 10));
    ShowStep();
    tip.GetWindowRect(&rc);
    EXPECT_EQ(m_rested.x, rc.left);
    EXPECT_EQ(m_rested.y, rc.top + tip.GetBodyRect().bottom + 16) << "above the pointer";
    // 16 is the code for a tip above the pointer whose left edge is at the pointer.
    EXPECT_EQ(16u, tip.GetFinalDirection());
}

// A click, a key, another application or a move before the show step hide or cancel it.
TEST_F(SkinnedTips, WhatHidesIt)
{
    struct Cause {
        const char* name;
        std::function<void(SkinnedTips&)> act;
        // True if the act comes between the rest and the show step, in which case the tip must not
        // appear at all.
        bool beforeShow;
    } causes[] = {
        {"click", [](SkinnedTips& t) { t.Walk(t.m_dlg.m_first, WM_LBUTTONDOWN, t.m_rested, MK_LBUTTON); }, false},
        {"right click", [](SkinnedTips& t) { t.Walk(t.m_dlg.m_first, WM_RBUTTONDOWN, t.m_rested, MK_RBUTTON); }, false},
        {"key", [](SkinnedTips& t) { t.Walk(t.m_dlg.m_first, WM_KEYDOWN, t.m_rested, 'A'); }, false},
        {"another application", [](SkinnedTips& t) { t.Tip().SendMessage(WM_ACTIVATEAPP, FALSE, 0); }, false},
        {"a move before the show step", [](SkinnedTips& t) { SetCursorPos(t.m_rested.x + 3, t.m_rested.y); }, true},
    };
    for (const Cause& cause : causes) {
        // Clears what the previous cause left behind, so each one starts from a hidden tip.
        Away();
        if (!Rest(m_dlg.m_first, 20, 10))
            GTEST_SKIP() << "the display does not move the pointer";
        if (cause.beforeShow) {
            // This act moves the cursor without sending a message, so the show step has to notice
            // the changed position itself.
            cause.act(*this);
            ShowStep();
        } else {
            ShowStep();
            ASSERT_TRUE(Tip().IsWindowVisible()) << cause.name;
            cause.act(*this);
        }
        EXPECT_FALSE(Tip().IsWindowVisible()) << cause.name;
        EXPECT_EQ(CRichTipWnd::kHidden, Tip().GetState()) << cause.name;
    }
}

// Over the dialog's known face the screen shows the shadow darker than the face, not black, and the
// anchor strip as the face itself.
TEST_F(SkinnedTips, TheShadowOverAKnownBackground)
{
    CRect button;
    m_dlg.m_first.GetWindowRect(&button);
    // Near the button's lower edge, so that the anchor strip lies over the dialog's face.
    if (!Rest(m_dlg.m_first, 20, button.Height() - 2))
        GTEST_SKIP() << "the display does not move the pointer";
    ShowStep();
    CRichTipWnd& tip = Tip();
    ASSERT_TRUE(tip.IsWindowVisible());
    CRect rc;
    tip.GetWindowRect(&rc);
    const CRect body = tip.GetBodyRect();
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    CRect dialog;
    m_dlg.GetWindowRect(&dialog);
    // The expected colours below assume the dialog's face behind the tip, so its lower right
    // corner has to lie within the dialog.
    ASSERT_TRUE(dialog.PtInRect(CPoint(rc.right, rc.bottom))) << "the tip lies over the dialog";
    // Row 10 is inside the 16-row strip. The pointer rests 2 pixels above the button's lower edge,
    // so this point is 8 pixels below it, on the face.
    EXPECT_EQ(face, ScreenPixel(rc.left + 5, rc.top + 10)) << "the strip is no part of the window";
    // One pixel right of the body at half its height, where the shadow falls.
    const COLORREF shade = ScreenPixel(rc.left + body.right + 1, rc.top + (body.top + body.bottom) / 2);
    // Takes red, green and blue out of the COLORREF in turn. For a face channel of 212 the shadow
    // must lie above 53 and below 212.
    for (int shift : {0, 8, 16}) {
        const int got = (shade >> shift) & 0xFF, under = (face >> shift) & 0xFF;
        EXPECT_LT(got, under) << std::hex << shade << " over " << face;
        EXPECT_GT(got, under / 4) << std::hex << shade << " over " << face;
    }
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), ScreenPixel(rc.left + body.right - 2, rc.top + body.bottom - 2)) << "the body";
}

TEST_F(SkinnedTips, AHundredShowAndHideCyclesKeepTheGdiObjectCount)
{
    if (!Rest(m_dlg.m_first, 20, 10))
        GTEST_SKIP() << "the display does not move the pointer";
    // One full cycle before counting, so that objects created on first use are already part of the
    // starting number.
    ShowStep();
    Away();
    const int before = CountGdiObjects();
    ASSERT_GT(before, 0) << "the count can be read";
    for (int i = 0; i < 100; ++i) {
        // The warm-up used the first button and the loop starts with the second, so each round
        // moves to a different tool.
        ASSERT_TRUE(Rest(i % 2 ? m_dlg.m_first : m_dlg.m_second, 20, 10));
        ShowStep();
        ASSERT_TRUE(Tip().IsWindowVisible()) << i;
        // Hides the tip through the auto-pop step, the path taken when its display time runs out.
        Tip().SendMessage(WM_TIMER, CRichTipWnd::kAutoPopTimer);
        ASSERT_FALSE(Tip().IsWindowVisible()) << i;
    }
    EXPECT_EQ(before, CountGdiObjects());
}
