// The bitmap slider's scale, keys, drags and masks, the buffered DC and the trackbar's progress
// part under Xvfb.
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>
#include "buffereddc.h"
#include "cdialog.h"
#include "listpump.h"
#include "liststestres.h"
#include "memorydc.h"
#include "prosliderctrl.h"
#include "skinsliderstatic.h"

namespace {

// Checks the sliders and the buffered DC by sending window messages and reading back positions,
// posted notices and single pixels. The skin slider tests share a fixture whose parent records
// what the slider posts, so the queue must be pumped before the notices are compared. Painting is
// checked off screen: WM_PRINTCLIENT draws into a memory DC prefilled with a known colour, and
// pixels close to an expected edge show where it lies. These two colours are looked for in the
// slider's bitmaps and, later, in a parent window.
const COLORREF kRed = RGB(200, 0, 0);
const COLORREF kBlue = RGB(0, 0, 200);

// Records the slider's posted notices.
class CNoticeParent : public CWnd {
public:
    // The two notices are recorded and end here, with TRUE marking them handled; other messages go
    // on to CWnd. wParam carries the slider's control id and lParam its position.
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_SKINSLIDER_MOVING || message == WM_SKINSLIDER_MOVED) {
            notices.emplace_back(message, static_cast<int>(lParam));
            ids.push_back(static_cast<UINT>(wParam));
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
    std::vector<std::pair<UINT, int>> notices;
    std::vector<UINT> ids;
};

// Positions spread over the pixels between the margins: 100 less 4 and 4 leaves 92, so position 25
// lies at 4 + 25 * 92 / 100 = 27, and pixel 27 gives (27 - 4) * 100 / 92 = 25 back. No window is
// needed for this.
TEST(SkinSliderScale, PixelsAndPositionsWithMarginsAndWithoutRoom)
{
    CSkinSliderStatic s;
    s.m_nWidth = 100;
    s.m_nMarginLeft = 4;
    s.m_nMarginRight = 4;
    struct Case {
        int pos, pixel;
    } const cases[] = {{0, 4}, {50, 50}, {100, 96}, {25, 27}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.pixel, s.PixelOfPos(c.pos)) << c.pos;
        EXPECT_EQ(c.pos, s.PosOfPixel(c.pixel)) << c.pixel;
    }
    // From 5 to 5 there is no span to divide by, so each direction needs a fixed answer.
    s.SetRange(5, 5);
    EXPECT_EQ(4, s.PixelOfPos(5)) << "empty range: the left margin";
    EXPECT_EQ(5, s.PosOfPixel(60)) << "empty range: the minimum";
    s.SetRange(0, 100);
    // A width of 8 less both margins leaves 0 pixels, which the way back from pixel to position
    // would divide by.
    s.m_nWidth = 8;
    EXPECT_EQ(4, s.PixelOfPos(70)) << "no room between the margins";
    EXPECT_EQ(0, s.PosOfPixel(60));
    s.SetPos(250);
    EXPECT_EQ(100, s.GetPos());
    s.SetPos(-3);
    EXPECT_EQ(0, s.GetPos());
    // The result is not the 30 just passed in but the page size before it, the same 20 that Page
    // Down moves by in the key test.
    EXPECT_EQ(20, s.SetPageSize(30));
}

class SkinSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr));
        // Created 40 by 10 on purpose: the TRUE passed with the bitmaps makes the window take the
        // channel's size, and the first test expects 100 by 10.
        ASSERT_TRUE(m_slider.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 50, 20), &m_parent, 55));
        ASSERT_TRUE(m_slider.SetChannelBitmaps(IDB_SLIDER_CHANNEL, IDB_SLIDER_ACTIVE, TRUE));
        m_slider.m_nMarginLeft = 4;
        m_slider.m_nMarginRight = 4;
    }
    // Members are destroyed in reverse order, so the slider goes before the parent that holds its
    // window.
    CNoticeParent m_parent;
    CSkinSliderStatic m_slider;
};

TEST_F(SkinSlider, TakesTheBitmapSizeAndDrawsThroughMasks)
{
    CRect rc;
    m_slider.GetClientRect(&rc);
    EXPECT_EQ(100, rc.Width());
    EXPECT_EQ(10, rc.Height());
    const COLORREF back = RGB(1, 2, 3);
    struct Case {
        // The last column painted from the active bitmap, one left of the position's pixel:
        // position 50 lies at pixel 50, so 49 is still red and 50 is already blue.
        int pos, lastActive;
    } const cases[] = {{0, 3}, {100, 95}, {50, 49}};
    for (const Case& c : cases) {
        m_slider.SetPos(c.pos);
        MemoryDC m(100, 10, back);
        m_slider.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
        EXPECT_EQ(back, m.Pixel(c.lastActive, 0)) << "the transparent row shows what was below";
        EXPECT_EQ(kRed, m.Pixel(c.lastActive, 5)) << c.pos;
        EXPECT_EQ(kBlue, m.Pixel(c.lastActive + 1, 5)) << c.pos;
    }
    EXPECT_FALSE(m_slider.SetChannelBitmaps(IDB_SLIDER_CHANNEL, 12345, FALSE)) << "a missing active bitmap";
    EXPECT_TRUE(m_slider.SetChannelBitmaps(0, 0, FALSE));
    EXPECT_FALSE(m_slider.m_bHasChannel);
}

// Only a changed position is posted while dragging. 200 clamps to 100 and 300 adds nothing, -50
// clamps to 0 and -60 adds nothing, and 20 gives (20 - 4) * 100 / 92 = 17. Pressing at 50 leaves
// position 50 as it was, so it posts nothing either.
TEST_F(SkinSlider, DragPastTheEndsPostsOnlyChangesThenOneMoved)
{
    m_slider.SetPos(50);
    m_slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
    const int xs[] = {200, 300, -50, -60, 20};
    // Each x is packed as a signed 16-bit word, so -50 arrives as a point left of the slider and
    // not as a large one to its right.
    for (int x : xs)
        m_slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), 5));
    m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    PumpPending();
    std::vector<std::pair<UINT, int>> expected = {
        {WM_SKINSLIDER_MOVING, 100}, {WM_SKINSLIDER_MOVING, 0}, {WM_SKINSLIDER_MOVING, 17}, {WM_SKINSLIDER_MOVED, 17}};
    EXPECT_EQ(expected, m_parent.notices);
    for (UINT id : m_parent.ids)
        EXPECT_EQ(55u, id);
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(SkinSlider, KeysMoveWithinTheRangeAndPostMoved)
{
    struct Case {
        UINT key;
        int from, to;
    } const cases[] = {{VK_PRIOR, 10, 0}, {VK_NEXT, 10, 30},   {VK_NEXT, 95, 100}, {VK_END, 3, 100}, {VK_HOME, 60, 0},
                       {VK_RIGHT, 5, 6},  {VK_DOWN, 100, 100}, {VK_LEFT, 0, 0},    {VK_UP, 7, 6}};
    for (const Case& c : cases) {
        m_slider.SetPos(c.from);
        m_parent.notices.clear();
        m_slider.SendMessage(WM_KEYDOWN, c.key, 0);
        PumpPending();
        EXPECT_EQ(c.to, m_slider.GetPos()) << c.key;
        // Unlike a drag, a key posts its notice even when the position stays put, as with Down at
        // 100 or Left at 0. A count of one also shows that SetPos posts nothing itself.
        ASSERT_EQ(1u, m_parent.notices.size()) << c.key;
        EXPECT_EQ(std::make_pair(WM_SKINSLIDER_MOVED, c.to), m_parent.notices[0]);
    }
    m_parent.notices.clear();
    m_slider.SendMessage(WM_KEYDOWN, 'A', 0);
    PumpPending();
    EXPECT_TRUE(m_parent.notices.empty());
}

class CSliderDialog : public CDialog {
public:
    CSliderDialog() : CDialog(IDD_LISTSTEST) {}
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_SKINSLIDER_MOVED)
            ++moved;
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    int moved = 0;
};

TEST(SkinSliderDialog, ArrowsReachTheSliderAndTabMovesOn)
{
    CSliderDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    CSkinSliderStatic slider;
    ASSERT_TRUE(slider.SubclassDlgItem(IDC_LISTS_SLIDER, &dlg));
    ASSERT_TRUE(slider.SetChannelBitmaps(IDB_SLIDER_CHANNEL, IDB_SLIDER_ACTIVE, FALSE));
    slider.SetPos(10);
    slider.SetFocus();
    ASSERT_EQ(slider.m_hWnd, GetFocus());
    // Posted, not sent: dialog navigation works on messages taken from the queue, so a sent arrow
    // key would bypass what is tested here.
    slider.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    slider.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    PumpFor(50);
    EXPECT_EQ(12, slider.GetPos());
    EXPECT_EQ(2, dlg.moved);
    slider.PostMessage(WM_KEYDOWN, VK_TAB, 0);
    PumpFor(50);
    EXPECT_NE(slider.m_hWnd, GetFocus());
    // The slider object is still in scope, so it outlives the window it is attached to.
    dlg.DestroyWindow();
}

TEST(BufferedDC, DrawsInTargetCoordinatesAndCopiesBackAtItsOrigin)
{
    MemoryDC target(100, 100, RGB(255, 255, 255));
    CDC* pTarget = CDC::FromHandle(target.dc());
    RECT black = {20, 30, 30, 40};
    FillRect(target.dc(), &black, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    {
        // TRUE asks for the target's pixels to be copied in first, which is why the black square
        // can be read at its target coordinates. The inner scope matters: the copy back happens
        // when this object is destroyed.
        CBufferedDC dc(pTarget, RECT{20, 30, 60, 70}, TRUE);
        EXPECT_TRUE(dc.IsBuffering());
        EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(25, 35)) << "background copied";
        dc.FillSolidRect(CRect(40, 50, 60, 70), RGB(255, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), target.Pixel(45, 55)) << "nothing on the target yet";
    }
    EXPECT_EQ(RGB(255, 0, 0), target.Pixel(45, 55));
    EXPECT_EQ(RGB(255, 0, 0), target.Pixel(59, 69));
    EXPECT_EQ(RGB(0, 0, 0), target.Pixel(25, 35));
    EXPECT_EQ(RGB(255, 255, 255), target.Pixel(60, 70));
    EXPECT_EQ(RGB(255, 255, 255), target.Pixel(10, 10));
}

TEST(ProSlider, ProgressPartEndsAtItsHighEnd)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr));
    CProSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, CRect(0, 0, 240, 30), &parent, 9));
    slider.SetRange(0, 100);
    slider.SetProgressRange(0, 100);
    RECT channel = {};
    slider.SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int width = channel.right - channel.left;
    ASSERT_GT(width, 40);
    const int y = (channel.top + channel.bottom) / 2;
    // Returns a new bitmap that the caller must own; the callers below put it straight into a
    // unique_ptr.
    auto paint = [&](int pos) {
        slider.SetProgressPos(pos);
        MemoryDC* m = new MemoryDC(240, 30, RGB(255, 255, 255));
        slider.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m->dc()), PRF_CLIENT);
        return m;
    };
    const COLORREF progress = RGB(48, 48, 49), chan = RGB(111, 111, 111);
    std::unique_ptr<MemoryDC> none(paint(0));
    EXPECT_EQ(chan, none->Pixel(channel.left + width / 2, y));
    std::unique_ptr<MemoryDC> half(paint(50));
    // At 50 of 100 the progress should end at x = 9 + width / 2; probing 3 pixels to either side
    // leaves room for rounding.
    EXPECT_EQ(progress, half->Pixel(9 + width / 2 - 3, y));
    EXPECT_EQ(chan, half->Pixel(9 + width / 2 + 3, y));
    std::unique_ptr<MemoryDC> past(paint(500));
    // The smaller of the two x values is probed, so the pixel lies inside both the channel and the
    // full progress length.
    EXPECT_EQ(progress, past->Pixel(channel.right - 3 < 9 + width - 3 ? channel.right - 3 : 9 + width - 3, y));
    EXPECT_NE(progress, past->Pixel(9 + width + 2, y)) << "never past the channel's width";
    // The position is kept as given, 500, and is limited only when drawn.
    EXPECT_EQ(500, slider.SetProgressPos(0));
}

}  // namespace

namespace {

// A parent of one colour that it paints on screen and for WM_PRINTCLIENT alike.
class CColourParent : public CWnd {
public:
    COLORREF colour = kRed;
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Fill(dc);
        ::EndPaint(m_hWnd, &ps);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPrintClient(CDC* pDC, UINT) override { Fill(pDC->GetSafeHdc()); }

private:
    void Fill(HDC dc)
    {
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        HBRUSH brush = ::CreateSolidBrush(colour);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    }
};

// What shows behind the slider is its parent as the parent is now, not as it was at the first paint.
TEST(ProSlider, TheBackgroundFollowsTheParentsOwnPaint)
{
    CColourParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr));
    CProSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, CRect(20, 30, 260, 60), &parent, 9));
    // A colour that neither the parent nor the white bitmap has: if the slider painted its own
    // background, the corner would show it instead of red.
    slider.SetBackgroundColor(RGB(1, 2, 3));
    slider.TakeBackgroundFromParentPaint();
    slider.SetRange(0, 100);
    ::UpdateWindow(parent.m_hWnd);
    auto corner = [&] {
        MemoryDC m(240, 30, RGB(255, 255, 255));
        slider.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
        return m.Pixel(1, 1);
    };
    EXPECT_EQ(kRed, corner());
    parent.colour = kBlue;
    // No repaint is asked for after the colour changes, so the slider has to fetch the parent's
    // picture anew during this print.
    EXPECT_EQ(kBlue, corner()) << "another page in the parent shows behind the slider at once";
}

TEST(ProSlider, ThumbTakesTheHotColourUnderThePointerAndThePressedColourWhenDrawnPressed)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr));
    CProSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, CRect(0, 0, 240, 30), &parent, 9));
    slider.m_bOwnThumb = TRUE;
    slider.m_crThumbHot = RGB(250, 0, 0);
    slider.m_crThumbNormal = RGB(0, 0, 250);
    slider.m_crThumbPressed = RGB(0, 250, 0);
    slider.SetRange(0, 100);
    slider.SetPos(50);
    RECT thumb = {};
    slider.SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int y = (thumb.top + thumb.bottom) / 2;
    slider.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM((thumb.left + thumb.right) / 2, y));
    EXPECT_EQ(RGB(250, 0, 0), slider.m_crThumb);
    slider.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(thumb.right + 30, y));
    EXPECT_EQ(RGB(0, 0, 250), slider.m_crThumb);
    EXPECT_EQ(RGB(0, 0, 250), slider.SetThumbColor(RGB(1, 1, 1)));
    slider.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(thumb.right + 30, y));
    EXPECT_EQ(RGB(0, 0, 250), slider.m_crThumb) << "the next move replaces a set colour";

    NMCUSTOMDRAW cd = {};
    cd.hdr = {slider.m_hWnd, 9, static_cast<UINT>(NM_CUSTOMDRAW)};
    MemoryDC m(240, 30, RGB(255, 255, 255));
    cd.hdc = m.dc();
    cd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.dwItemSpec = TBCD_THUMB;
    cd.rc = thumb;
    cd.uItemState = CDIS_SELECTED;
    // The notification goes to the parent, as a trackbar would send it, and the slider's colour
    // shows that it gets there. The thumb was last blue, so green can only come from the selected
    // state.
    EXPECT_EQ(CDRF_SKIPDEFAULT, parent.SendMessage(WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&cd)));
    EXPECT_EQ(RGB(0, 250, 0), slider.m_crThumb);
    EXPECT_EQ(RGB(0, 250, 0), m.Pixel((thumb.left + thumb.right) / 2, y));
    cd.dwDrawStage = CDDS_PREERASE;
    EXPECT_EQ(CDRF_SKIPDEFAULT, parent.SendMessage(WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&cd)));
}

}  // namespace
