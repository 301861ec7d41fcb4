// The notice toast window in its plain look: layout, fade and time on the test clock, stacking, no
// activation, the close button.
#include <gtest/gtest.h>
#include "memorydc.h"
#include "testclock.h"
#include "ctoastwnd.h"

namespace {

// A channel margin of 60 keeps greys and blended text edges out: (200, 100, 100) counts as red,
// (200, 150, 150) does not. IsDark below cannot overlap with a full red, whose red channel is
// above 110.
bool IsReddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; }
bool IsDark(COLORREF c) { return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110; }

// Right and bottom edges are left out, as in any Win32 rectangle, so an empty one gives 0. The
// test's bool adds 1 for each matching pixel.
int CountPixels(const MemoryDC& m, const RECT& rc, bool (*test)(COLORREF))
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += test(m.Pixel(x, y));
    return n;
}

TEST(ToastLayout, PadsTheBodyWithATabPerStartedFourCharacters)
{
    struct Case {
        int bodyLength;
        int captionLength;
        int tabs;
    };
    // The tabs are the caption's surplus divided by four and rounded up: 8 over 3 is 5 more, so 2
    // tabs; 7 over 3 is exactly 4, so 1. A caption no longer than the body adds none.
    const Case cases[] = {{3, 8, 2}, {3, 7, 1}, {3, 4, 1}, {3, 3, 0}, {8, 3, 0}, {0, 8, 2}, {2, 11, 3}};
    for (const Case& c : cases) {
        CString body(L'b', c.bodyLength), caption(L'c', c.captionLength);
        CString padded = CToastWnd::PadBodyForCaption(body, caption);
        EXPECT_EQ(body + CString(L'\t', c.tabs), padded) << c.bodyLength << " " << c.captionLength;
    }
}

TEST(ToastLayout, SizesTheBodyToItsTextAndPlacesTheRestAroundIt)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The expectations below are all built from the measured w and h, so they hold for whatever
    // font the machine has. Only the margins are fixed: 8 left and 20 above the text, 10 below it,
    // and 2 between the 16-pixel close button and the right edge.
    CToastWnd::Layout one = CToastWnd::ComputeLayout(hdc, font, L"Device: bus 7", L"Sent");
    int w = one.text.Width(), h = one.text.Height();
    EXPECT_GT(w, 20);
    EXPECT_LT(w, 492);
    EXPECT_GT(h, 5);
    EXPECT_EQ(CRect(8, 20, 8 + w, 20 + h), one.text);
    EXPECT_EQ(CRect(0, 2, w, 16), one.caption);
    EXPECT_EQ(CRect(w + 2, 6, w + 18, 22), one.close);
    EXPECT_EQ(CSize(w + 20, h + 30), one.window);

    CToastWnd::Layout four = CToastWnd::ComputeLayout(hdc, font, L"a: 1\r\nb: 2\r\nc: 3\r\nd: 4", L"");
    EXPECT_EQ(4 * h, four.text.Height());

    // 400 characters on one line are far wider than the 492 limit, so the text has to wrap; the
    // lower bound of 400 shows that the width is used before it does.
    CString words;
    for (int i = 0; i < 80; ++i)
        words += L"word ";
    CToastWnd::Layout wrapped = CToastWnd::ComputeLayout(hdc, font, words, L"");
    EXPECT_LE(wrapped.text.Width(), 492);
    EXPECT_GT(wrapped.text.Width(), 400);
    EXPECT_GE(wrapped.text.Height(), 3 * h);

    // A caption longer than the body widens the body by its tabs.
    CToastWnd::Layout padded = CToastWnd::ComputeLayout(hdc, font, L"x", L"a much longer caption");
    // The caption has 21 characters against the body's 1, a surplus of 20, hence the 5 tabs
    // expected next.
    CToastWnd::Layout plain = CToastWnd::ComputeLayout(hdc, font, L"x", L"");
    EXPECT_EQ(CString(L"x") + CString(L'\t', 5), padded.body);
    EXPECT_GT(padded.text.Width(), plain.text.Width());
    DeleteDC(hdc);
}

// Freezes the clock and makes a visible, active owner before each test, so a toast's age changes
// only through Tick and a stolen activation can be noticed.
class Toasts : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestClock::Freeze(100000);
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr));
        SetForegroundWindow(m_owner.m_hWnd);
        SetActiveWindow(m_owner.m_hWnd);
        // The work area leaves out the taskbar; the stacking test measures the corner against it,
        // not against the full screen.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_work, 0);
    }
    void TearDown() override { TestClock::Release(); }
    // The clock moves first, then the timer message is sent, not posted, so the toast has already
    // acted on the new time when this returns. No real timer wait is involved.
    static void Tick(HWND hWnd, uint32_t ms)
    {
        TestClock::Advance(ms);
        SendMessageW(hWnd, WM_TIMER, CToastWnd::kTimerId, 0);
    }
    // Asks the system for the alpha in force, which the fade test compares with the toast's own
    // figure.
    static BYTE LayeredAlpha(HWND hWnd)
    {
        BYTE alpha = 0;
        DWORD flags = 0;
        GetLayeredWindowAttributes(hWnd, nullptr, &alpha, &flags);
        return alpha;
    }
    static void Click(HWND hWnd, POINT p)
    {
        SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    CWnd m_owner;
    RECT m_work = {};
};

TEST_F(Toasts, FadesInStaysFadesOutAndGoesOnTheClock)
{
    CToastWnd* pToast = CToastWnd::Show(&m_owner, L"body", L"caption");
    ASSERT_NE(nullptr, pToast);
    // Kept apart from the object, so that IsWindow can still be asked once the toast has ended
    // itself.
    HWND hWnd = pToast->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_EQ(0, LayeredAlpha(hWnd));
    struct Step {
        uint32_t advance;
        int alpha;
    };
    // The advances add up: half of a 500 ms fade gives 255 * 250 / 500 = 127, full alpha holds
    // from 500 to 5500 ms, and the fade out is halfway at 5750. At 5999 the alpha is already 0 but
    // the window still exists.
    const Step steps[] = {{250, 127}, {250, 255}, {4999, 255}, {1, 255}, {250, 127}, {249, 0}};
    for (const Step& s : steps) {
        Tick(hWnd, s.advance);
        ASSERT_TRUE(IsWindow(hWnd));
        EXPECT_EQ(s.alpha, LayeredAlpha(hWnd)) << TestClock::Now();
        EXPECT_EQ(s.alpha, pToast->GetCurrentAlpha());
    }
    Tick(hWnd, 1);  // 6000 ms after it showed
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(Toasts, NeverTakesActivationAndStaysOnTop)
{
    CToastWnd* pToast = CToastWnd::Show(&m_owner, L"body", L"caption");
    ASSERT_NE(nullptr, pToast);
    HWND hWnd = pToast->m_hWnd;
    EXPECT_EQ(m_owner.m_hWnd, GetActiveWindow());
    EXPECT_EQ(m_owner.m_hWnd, GetWindow(hWnd, GW_OWNER));
    DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_EXSTYLE));
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    // SendMessageW skips the real mouse input, so the question Windows would ask before activating
    // a clicked window is put by hand.
    EXPECT_EQ(MA_NOACTIVATE, SendMessageW(hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hWnd),
                                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
    // A point in the caption strip, away from the close button: such a click neither closes the
    // toast nor activates it.
    Click(hWnd, CPoint(10, 10));
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_EQ(m_owner.m_hWnd, GetActiveWindow());
    // The owner's end takes its toasts along.
    m_owner.DestroyWindow();
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(Toasts, StackUpFromTheLowerRightCornerAndCloseByTheButton)
{
    CToastWnd* pFirst = CToastWnd::Show(&m_owner, L"first", L"one");
    CToastWnd* pSecond = CToastWnd::Show(&m_owner, L"second toast\r\ntwo lines", L"two");
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    CRect first, second;
    pFirst->GetWindowRect(&first);
    pSecond->GetWindowRect(&second);
    EXPECT_EQ(m_work.right, first.right);
    EXPECT_EQ(m_work.bottom, first.bottom);
    EXPECT_EQ(m_work.right, second.right);
    // The newer toast stands directly on the older one, its bottom edge being the other's top.
    EXPECT_EQ(first.top, second.bottom);
    EXPECT_EQ(pSecond->GetLayout().window, second.Size());

    HWND hFirst = pFirst->m_hWnd;
    Click(hFirst, pFirst->GetLayout().close.CenterPoint());
    EXPECT_FALSE(IsWindow(hFirst));
    CRect kept;
    pSecond->GetWindowRect(&kept);
    // Closing the lowest toast leaves a gap; the ones above do not slide down, and the next goes
    // on top of the highest, not into the gap.
    EXPECT_EQ(second, kept);
    CToastWnd* pThird = CToastWnd::Show(&m_owner, L"third", L"three");
    CRect third;
    pThird->GetWindowRect(&third);
    EXPECT_EQ(second.top, third.bottom);
    pSecond->DestroyWindow();
    pThird->DestroyWindow();
}

TEST_F(Toasts, DrawsARedCaptionTheBodyAndTheCloseCross)
{
    CToastWnd* pToast = CToastWnd::Show(&m_owner, L"Device: bus 7\r\nResult: done", L"Control");
    ASSERT_NE(nullptr, pToast);
    const CToastWnd::Layout& layout = pToast->GetLayout();
    // Green is a colour the toast does not use, so any of it left after the paint marks a spot
    // that was missed.
    MemoryDC m(layout.window.cx, layout.window.cy, RGB(0, 255, 0));
    SendMessageW(pToast->m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    EXPECT_GT(CountPixels(m, layout.caption, IsReddish), 10);
    EXPECT_EQ(0, CountPixels(m, layout.text, IsReddish));
    EXPECT_GT(CountPixels(m, layout.text, IsDark), 20);
    CRect cross = layout.close;
    // Cuts the 16 by 16 button down to its middle 10 by 10, so that dark pixels found there belong
    // to the cross and not to an edge.
    cross.DeflateRect(3, 3);
    EXPECT_GT(CountPixels(m, cross, IsDark), 8);
    // Nothing of the green fill is left: the whole window is painted.
    for (int y = 0; y < layout.window.cy; y += 7)
        for (int x = 0; x < layout.window.cx; x += 7)
            ASSERT_NE(RGB(0, 255, 0), m.Pixel(x, y)) << x << "," << y;
    pToast->DestroyWindow();
}

}  // namespace
