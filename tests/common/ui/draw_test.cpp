// The drawing functions and the shared fonts, checked on memory DCs.
#include <gtest/gtest.h>
#include <cstdlib>
#include "memorydc.h"
#include "uidraw.h"
#include "uifonts.h"
#include "uitheme.h"

namespace {

// A colour that no test passes to a drawing function, so a pixel that still equals it exactly was
// left alone.
const COLORREF kBack = RGB(1, 2, 3);

// Compares channel by channel. The BYTE values are promoted to int before the subtraction, so a
// negative difference stays negative and abs works on it.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(DrawFunctions, VerticalGradientRunsFromTopToBottomInBands)
{
    MemoryDC m(20, 110, kBack);
    // Right and bottom are exclusive, so rows 5 to 104 are painted. Over 100 rows the colour moves
    // by about 2, 1 and 2.5 per row: row 55 is half way at (100, 50, 125), and row 104 is one step
    // short of the end colour, which the tolerance of 4 allows for.
    RECT rc = {5, 5, 15, 105};
    FillGradientV(m.dc(), rc, RGB(0, 0, 0), RGB(200, 100, 250));
    EXPECT_TRUE(Near(RGB(0, 0, 0), m.Pixel(10, 5), 3));
    EXPECT_TRUE(Near(RGB(200, 100, 250), m.Pixel(10, 104), 4));
    EXPECT_TRUE(Near(RGB(100, 50, 125), m.Pixel(10, 55), 4));
    // Each row is one colour, rows grow monotonically, and nothing lies outside the rectangle.
    int lastRed = -1;
    for (int y = 5; y < 105; ++y) {
        EXPECT_EQ(m.Pixel(5, y), m.Pixel(14, y)) << y;
        EXPECT_GE(GetRValue(m.Pixel(10, y)), lastRed) << y;
        lastRed = GetRValue(m.Pixel(10, y));
    }
    EXPECT_EQ(kBack, m.Pixel(4, 50));
    EXPECT_EQ(kBack, m.Pixel(15, 50));
    EXPECT_EQ(kBack, m.Pixel(10, 4));
    EXPECT_EQ(kBack, m.Pixel(10, 105));
}

TEST(DrawFunctions, EmptyRectangleOrNullDcDrawsNothing)
{
    MemoryDC m(10, 10, kBack);
    // Zero width, zero height, and left and right exchanged (8 to 2), which must count as empty
    // and not be normalised.
    const RECT empties[] = {{2, 2, 2, 8}, {2, 8, 8, 8}, {8, 2, 2, 8}};
    for (const RECT& rc : empties)
        FillGradientV(m.dc(), rc, RGB(255, 0, 0), RGB(0, 255, 0));
    // The null DC call has no pixels to look at; it passes by returning.
    FillGradientV(nullptr, RECT{0, 0, 10, 10}, RGB(255, 0, 0), RGB(0, 255, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(kBack, m.Pixel(x, y)) << x << "," << y;
}

TEST(DrawFunctions, LineLeavesOutItsEndPixelAndRestoresThePen)
{
    MemoryDC m(20, 10, kBack);
    // The pen's handle is compared, not its look: a pen left selected in the DC could not be
    // deleted by its creator.
    HGDIOBJ before = GetCurrentObject(m.dc(), OBJ_PEN);
    // From x = 2 to 12 the painted pixels are 2 to 11. Rows 3 and 5 are read below to show that
    // the line is one pixel thick.
    DrawLine(m.dc(), POINT{2, 4}, POINT{12, 4}, RGB(255, 0, 0));
    EXPECT_EQ(before, GetCurrentObject(m.dc(), OBJ_PEN));
    EXPECT_EQ(RGB(255, 0, 0), m.Pixel(2, 4));
    EXPECT_EQ(RGB(255, 0, 0), m.Pixel(11, 4));
    EXPECT_EQ(kBack, m.Pixel(12, 4));
    EXPECT_EQ(kBack, m.Pixel(5, 3));
    EXPECT_EQ(kBack, m.Pixel(5, 5));
}

TEST(DrawFunctions, SolidFillCoversExactlyTheRectangle)
{
    MemoryDC m(10, 10, kBack);
    // Covers columns 2 to 5 and rows 3 to 6, so (5, 6) is the last filled corner, and (6, 6) and
    // (5, 7) are its first neighbours outside.
    FillRectColor(m.dc(), RECT{2, 3, 6, 7}, RGB(9, 200, 30));
    EXPECT_EQ(RGB(9, 200, 30), m.Pixel(2, 3));
    EXPECT_EQ(RGB(9, 200, 30), m.Pixel(5, 6));
    EXPECT_EQ(kBack, m.Pixel(6, 6));
    EXPECT_EQ(kBack, m.Pixel(5, 7));
    FillClientRect(m.dc(), nullptr, RGB(255, 255, 255));  // no window: nothing
    EXPECT_EQ(kBack, m.Pixel(0, 0));
}

TEST(DrawFunctions, TitleBandSwapsItsColoursForTheBottomBar)
{
    CUiTheme theme(L"C:\\nowhere\\at\\all\\");
    MemoryDC m(10, 40, kBack);
    // The two bands share one bitmap: the left half runs from grey 180 down to white, the right
    // half from white down to grey 180. Columns 0 and 9 therefore sample one band each.
    theme.PaintTitleBand(m.dc(), RECT{0, 0, 5, 40}, 0);
    theme.PaintTitleBand(m.dc(), RECT{5, 0, 10, 40}, 1);
    EXPECT_TRUE(Near(RGB(180, 180, 180), m.Pixel(0, 0), 3));
    EXPECT_TRUE(Near(RGB(255, 255, 255), m.Pixel(0, 39), 4));
    EXPECT_TRUE(Near(RGB(255, 255, 255), m.Pixel(9, 0), 3));
    EXPECT_TRUE(Near(RGB(180, 180, 180), m.Pixel(9, 39), 4));
    // Painted over both bands, so the middle pixel has to lose its gradient colour and become flat
    // grey 127.
    theme.FillDialogBase(m.dc(), RECT{0, 0, 10, 40});
    EXPECT_EQ(RGB(127, 127, 127), m.Pixel(5, 20));
}

TEST(SharedFonts, ThreeTahomaFontsOfTheGivenHeightsAndWeights)
{
    struct Case {
        HFONT font;
        LONG height;
        LONG weight;
    };
    // The normal font takes its weight from the desktop's icon title font, so the expected value
    // is asked of the system and not written down here.
    LOGFONTW system = {};
    SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(system), &system, 0);
    const Case cases[] = {
        {CUiFonts::GetNormalFont(), -11, system.lfWeight},
        {CUiFonts::GetBoldFont(), -11, FW_BOLD},
        {CUiFonts::GetLargeBoldFont(), -18, FW_BOLD},
    };
    for (const Case& c : cases) {
        ASSERT_NE(nullptr, c.font);
        LOGFONTW lf = {};
        // GetObjectW returns the number of bytes it stored; the full size shows that all of lf,
        // the face name included, was filled in.
        ASSERT_EQ(static_cast<int>(sizeof(lf)), GetObjectW(c.font, sizeof(lf), &lf));
        EXPECT_EQ(c.height, lf.lfHeight);
        EXPECT_EQ(c.weight, lf.lfWeight);
        EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
        EXPECT_EQ(ANSI_CHARSET, lf.lfCharSet);
    }
    EXPECT_EQ(CUiFonts::GetNormalFont(), CUiFonts::GetNormalFont());  // one set per process
}

}  // namespace
