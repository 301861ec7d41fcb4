// The CDC members beyond fills and lines, on memory DCs.
#include <gtest/gtest.h>
#include "cbrush.h"
#include "cdc.h"
#include "cpen.h"
#include "memorydc.h"

namespace {

const COLORREF kBack = RGB(10, 20, 30);

// A borrowed wrapper over a test DC.
class Borrowed : public CDC {
public:
    explicit Borrowed(HDC hdc) { Attach(hdc); }
    // Lets go of the handle before the base destructor runs, because the MemoryDC still uses the
    // DC for reading pixels.
    ~Borrowed() override { Detach(); }
};

TEST(DcMembers, DrawEdgeDrawsTheSystemEdgeColoursAndAdjusts)
{
    MemoryDC m(40, 40, kBack);
    Borrowed dc(m.dc());
    CRect rc(5, 5, 35, 35);
    EXPECT_TRUE(dc.DrawEdge(&rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    // The sunken edge is two pixels wide, so BF_ADJUST moves each side in by two: 5 becomes 7 and
    // 35 becomes 33.
    EXPECT_EQ(CRect(7, 7, 33, 33), rc);
    // Sunken: shadow colour outside top-left, highlight outside bottom-right.
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), m.Pixel(5, 20));
    // The right side is exclusive, so a rectangle ending at 35 has its outermost column at 34.
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), m.Pixel(34, 20));
    EXPECT_EQ(kBack, m.Pixel(20, 20));
    EXPECT_EQ(kBack, m.Pixel(4, 20));
}

TEST(DcMembers, FocusRectIsDottedAndUndoesItself)
{
    MemoryDC m(30, 30, RGB(255, 255, 255));
    Borrowed dc(m.dc());
    CRect rc(2, 2, 22, 22);
    dc.DrawFocusRect(&rc);
    // Counts the touched pixels in the 20-pixel top row. The loose bounds accept a dotted pattern
    // whichever pixel it starts on.
    int changed = 0;
    for (int x = 2; x < 22; ++x)
        changed += m.Pixel(x, 2) != RGB(255, 255, 255);
    EXPECT_GT(changed, 5);
    EXPECT_LT(changed, 20);  // dotted, not solid
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(12, 12));
    // The focus rectangle is drawn by XOR, so the same call a second time restores the pixels.
    dc.DrawFocusRect(&rc);
    for (int x = 2; x < 22; ++x)
        EXPECT_EQ(RGB(255, 255, 255), m.Pixel(x, 2)) << x;
}

TEST(DcMembers, PatBltFollowsTheRasterOperation)
{
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // PATINVERT XORs brush and background, giving (10, 148, 225). DSTINVERT ignores the brush and
    // gives (245, 235, 225).
    const Case cases[] = {
        {PATCOPY, RGB(0, 128, 255)},
        {PATINVERT, RGB(10 ^ 0, 20 ^ 128, 30 ^ 255)},
        {DSTINVERT, RGB(255 - 10, 255 - 20, 255 - 30)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // A fresh bitmap for each case, because the inverting operations depend on what is already
        // there.
        MemoryDC m(20, 20, kBack);
        Borrowed dc(m.dc());
        CBrush brush(RGB(0, 128, 255));
        HGDIOBJ old = dc.SelectObject(&brush);
        EXPECT_TRUE(dc.PatBlt(5, 5, 10, 10, c.rop));
        // The old brush goes back first, since a GDI object must not be deleted while it is
        // selected into a DC.
        dc.SelectObject(old);
        EXPECT_EQ(c.expected, m.Pixel(5, 5)) << c.rop;
        // The block starts at 5 and is 10 wide, so 14 is its last pixel and 15 the first one
        // outside.
        EXPECT_EQ(c.expected, m.Pixel(14, 14)) << c.rop;
        EXPECT_EQ(kBack, m.Pixel(15, 15)) << c.rop;
    }
}

TEST(DcMembers, AlphaBlendAndTransparentBltMixAndSkip)
{
    MemoryDC source(10, 10, RGB(200, 100, 0));
    Borrowed src(source.dc());
    // The left half takes the key colour that TransparentBlt skips later; the right half keeps
    // (200, 100, 0).
    src.FillSolidRect(0, 0, 5, 10, RGB(255, 0, 255));

    MemoryDC m(20, 20, RGB(0, 100, 200));
    Borrowed dc(m.dc());
    BLENDFUNCTION half = {AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(dc.AlphaBlend(0, 0, 10, 10, source.dc(), 0, 0, 10, 10, half));
    COLORREF mixed = m.Pixel(7, 5);
    // An alpha of 128 out of 255 is about half: red is 200 * 128 / 255, roughly 100, and blue is
    // 200 * 127 / 255, also roughly 100. The tolerance allows for rounding.
    EXPECT_NEAR(100, GetRValue(mixed), 2);
    EXPECT_NEAR(100, GetGValue(mixed), 2);
    EXPECT_NEAR(100, GetBValue(mixed), 2);
    BLENDFUNCTION full = {AC_SRC_OVER, 0, 255, 0};
    // The source columns from 5 on have one colour, so halving the height cannot change the
    // result.
    EXPECT_TRUE(dc.AlphaBlend(10, 10, 5, 5, source.dc(), 5, 0, 5, 10, full));  // squeezed
    EXPECT_EQ(RGB(200, 100, 0), m.Pixel(12, 12));

    MemoryDC t(10, 10, kBack);
    Borrowed target(t.dc());
    EXPECT_TRUE(target.TransparentBlt(0, 0, 10, 10, source.dc(), 0, 0, 10, 10, RGB(255, 0, 255)));
    EXPECT_EQ(kBack, t.Pixel(2, 5));
    EXPECT_EQ(RGB(200, 100, 0), t.Pixel(7, 5));
}

TEST(DcMembers, CoordinatesPensAndTextStateRoundTrip)
{
    MemoryDC m(40, 40, kBack);
    Borrowed dc(m.dc());
    dc.SetViewportOrg(10, 5);
    EXPECT_EQ(CPoint(10, 5), dc.GetViewportOrg());
    dc.OffsetViewportOrg(2, 2);
    CPoint logical(0, 0);
    dc.LPtoDP(&logical);
    EXPECT_EQ(CPoint(12, 7), logical);
    dc.DPtoLP(&logical);
    EXPECT_EQ(CPoint(0, 0), logical);
    dc.FillSolidRect(0, 0, 1, 1, RGB(1, 1, 1));
    EXPECT_EQ(RGB(1, 1, 1), m.Pixel(12, 7));
    // With the origin back at zero, logical coordinates equal the bitmap's pixels again for the
    // checks below.
    dc.SetViewportOrg(0, 0);

    CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ old = dc.SelectObject(&pen);
    const POINT line[] = {{0, 30}, {20, 30}, {20, 39}};
    EXPECT_TRUE(dc.Polyline(line, 3));
    dc.SelectObject(old);
    EXPECT_EQ(RGB(0, 255, 0), m.Pixel(10, 30));
    EXPECT_EQ(RGB(0, 255, 0), m.Pixel(20, 35));

    EXPECT_EQ(R2_COPYPEN, dc.SetROP2(R2_NOT));
    EXPECT_EQ(R2_NOT, dc.GetROP2());
    dc.MoveTo(CPoint(0, 20));
    dc.LineTo(CPoint(10, 20));
    EXPECT_EQ(CPoint(10, 20), dc.GetCurrentPosition());
    // This pixel was still background, so R2_NOT gives its complement whatever the pen colour is.
    EXPECT_EQ(RGB(255 - 10, 255 - 20, 255 - 30), m.Pixel(5, 20));

    dc.SetTextColor(RGB(9, 8, 7));
    dc.SetBkColor(RGB(6, 5, 4));
    dc.SetBkMode(TRANSPARENT);
    EXPECT_EQ(RGB(9, 8, 7), dc.GetTextColor());
    EXPECT_EQ(RGB(6, 5, 4), dc.GetBkColor());
    EXPECT_EQ(TRANSPARENT, dc.GetBkMode());
    CRect box(30, 0, 40, 10);
    // With no text to draw, ETO_OPAQUE still fills the box with the background colour.
    EXPECT_TRUE(dc.ExtTextOut(30, 0, ETO_OPAQUE, &box, L"", 0));
    EXPECT_EQ(RGB(6, 5, 4), m.Pixel(35, 5));
    dc.InvertRect(&box);
    EXPECT_EQ(RGB(255 - 6, 255 - 5, 255 - 4), m.Pixel(35, 5));

    // Clipping comes last because it would cut off any later drawing outside the 5 by 5 corner.
    dc.IntersectClipRect(CRect(0, 0, 5, 5));
    EXPECT_TRUE(dc.PtVisible(2, 2));
    EXPECT_FALSE(dc.PtVisible(6, 6));
    CRect away(20, 20, 30, 30);
    EXPECT_FALSE(dc.RectVisible(&away));
}

}  // namespace
