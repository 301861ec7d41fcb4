// The draw manager on 32-bit memory DCs: effects, gradients, blending, shadows, image effects,
// strips, rectangles, and the palette effects by their properties and by reviewed pictures.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <vector>
#include "drawmanager.h"
#include "tipcanvas.h"

namespace {

// Three different, non-zero channels: untouched background can be told from black, and swapped
// channels would show.
const COLORREF kBack = RGB(1, 2, 3);

// A COLORREF keeps red in its lowest byte, while a 32-bit DIB pixel keeps blue there, so the
// channels are reordered and alpha goes on top. RGB(10, 20, 30) with alpha 0x80 becomes
// 0x800A141E.
DWORD Px(COLORREF c, BYTE alpha = 0)
{
    return (static_cast<DWORD>(alpha) << 24) | (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) |
           GetBValue(c);
}

// A gradient has 64 bands, i running from 0 to 63, so the last band stops just short of the target
// colour: from 0 to 255, band 63 is 63 * 255 / 64 = 251. Scaling by 64 before dividing keeps the
// numerator non-negative, so falling channels round down just as rising ones do.
COLORREF BandColour(COLORREF from, COLORREF to, int i)
{
    auto ch = [i](int a, int b) { return (a * 64 + i * (b - a)) / 64; };
    return RGB(ch(GetRValue(from), GetRValue(to)), ch(GetGValue(from), GetGValue(to)),
               ch(GetBValue(from), GetBValue(to)));
}

// The colour of offset p along a gradient of the given extent.
COLORREF GradientAt(COLORREF from, COLORREF to, int p, int extent)
{
    // Below 64 pixels some bands have no width and the search passes over them. With extent 30,
    // bands 0 and 1 both cover 0 to 0, and pixel 0 belongs to band 2, which covers 0 to 1. With
    // extent 1 only band 63 has a pixel.
    for (int i = 0; i < 64; ++i)
        if (p >= (i * extent) / 64 && p < ((i + 1) * extent) / 64)
            return BandColour(from, to, i);
    // Adjacent bands share their limits and the last ends at the extent, so this is reached only
    // for an offset outside the gradient.
    return CLR_INVALID;
}

// The extent is measured along the direction of the gradient; the test fixes the other side at 5
// pixels.
struct GradientCase {
    int extent;
    BOOL horizontal;
};

// The extents cover one pixel per band (64), bands of one or two pixels (100), and more bands than
// pixels (30 and 1), each in both directions.
TEST(DrawManager, GradientBandsCoverTheRectangleAndEndAtItsEdge)
{
    const GradientCase cases[] = {{64, TRUE},  {100, TRUE},  {30, TRUE},  {1, TRUE},
                                  {64, FALSE}, {100, FALSE}, {30, FALSE}, {1, FALSE}};
    // Green falls while red and blue rise, so rounding is exercised in both directions.
    const COLORREF from = RGB(0, 200, 40), to = RGB(255, 10, 240);
    for (const auto& c : cases) {
        const int w = c.horizontal ? c.extent : 5;
        const int h = c.horizontal ? 5 : c.extent;
        // A margin of two pixels on every side makes drawing outside the rectangle visible.
        TipCanvas canvas(w + 4, h + 4, kBack);
        RECT rect = {2, 2, 2 + w, 2 + h};
        CDrawManager dm;
        dm.FillGradient(canvas.dc(), rect, from, to, c.horizontal);
        auto expected = [&](int x, int y) {
            if (x < 2 || y < 2 || x >= 2 + w || y >= 2 + h)
                return kBack;
            return GradientAt(from, to, c.horizontal ? x - 2 : y - 2, c.extent);
        };
        std::string name = "gradient_" + std::to_string(c.extent) + (c.horizontal ? "h" : "v");
        EXPECT_EQ("", canvas.Compare(expected, 0, name.c_str()));
        // Wide enough, the first band is the start colour; narrower, the empty bands are skipped. The
        // last pixel is always drawn: the bands end at the edge.
        if (c.extent >= 64)
            EXPECT_EQ(from, canvas.Pixel(2, 2)) << name;
        // The rectangle starts at 2, so (1 + w, 1 + h) is its last pixel, not one beyond it.
        EXPECT_NE(kBack, canvas.Pixel(1 + w, 1 + h)) << name;
    }
}

// 31 / 2 leaves 15 columns for the left half and 16 for the right. The green middle colour is
// passed but must not appear: this effect uses only the two outer colours.
TEST(DrawManager, CentredGradientPutsTheOddColumnInTheRightHalf)
{
    const COLORREF begin = RGB(250, 0, 0), end = RGB(0, 0, 250);
    TipCanvas canvas(31, 3, kBack);
    RECT rect = {0, 0, 31, 3};
    CDrawManager dm;
    dm.FillEffect(canvas.dc(), CDrawManager::EffectHCGradient, rect, begin, RGB(0, 255, 0), end, 0, 0);
    // Left half: 15 columns from begin toward end; right half: 16 columns from end back to begin.
    auto expected = [&](int x, int) {
        // The right half restarts its own gradient at offset 0. Column 15 falls in band 3 of 16
        // pixels, which makes its blue (250 * 64 - 3 * 250) / 64 = 238, while column 14 ends the
        // left half in band 63 with blue 246.
        return x < 15 ? GradientAt(begin, end, x, 15) : GradientAt(end, begin, x - 15, 16);
    };
    EXPECT_EQ("", canvas.Compare(expected, 0, "hcgradient_odd"));
    // Both halves run toward the end colour and meet at column 15: the extra column is on the right.
    EXPECT_GT(GetBValue(canvas.Pixel(14, 1)), GetBValue(canvas.Pixel(13, 1)));
    EXPECT_GE(GetBValue(canvas.Pixel(15, 1)), GetBValue(canvas.Pixel(16, 1)));
    EXPECT_GT(GetRValue(canvas.Pixel(30, 1)), GetRValue(canvas.Pixel(16, 1)));
}

// Numbers outside the known effects do not fail or leave the rectangle empty: they fall back to
// the solid fill. That includes -1, the number which the name lookup returns for "transparent".
TEST(DrawManager, EffectZeroAndUnknownNumbersFillWithTheBeginColour)
{
    const int effects[] = {0, -1, 16, 17, 99, -5, 1000};
    for (int effect : effects) {
        TipCanvas canvas(12, 8, kBack);
        RECT rect = {2, 2, 10, 6};
        CDrawManager dm;
        dm.FillEffect(canvas.dc(), effect, rect, RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), 5, 5);
        auto expected = [&](int x, int y) { return x >= 2 && x < 10 && y >= 2 && y < 6 ? RGB(10, 20, 30) : kBack; };
        EXPECT_EQ("", canvas.Compare(expected, 0, ("solid_" + std::to_string(effect)).c_str())) << effect;
    }
}

TEST(DrawManager, EffectNamesAndNumbers)
{
    // The fallback passed to the lookup is 42, which no known name maps to, so a name that was not
    // recognised cannot pass for a real effect. A text made of digits is taken as the number
    // itself.
    const struct {
        const wchar_t* name;
        int effect;
    } cases[] = {{L"solid", 0},      {L"hgradient", 1},    {L"vgradient", 2}, {L"hcgradient", 3}, {L"vcgradient", 4},
                 {L"3hgradient", 5}, {L"3vgradient", 6},   {L"noise", 7},     {L"diagshade", 8},  {L"hshade", 9},
                 {L"vshade", 10},    {L"hbump", 11},       {L"vbump", 12},    {L"softbump", 13},  {L"hardbump", 14},
                 {L"metal", 15},     {L"transparent", -1}, {L"12", 12},       {L"nothing", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(c.effect, CDrawManager::GetEffectByName(c.name, 42)) << c.name;
}

// Percentages outside 0 to 100 are clamped: 150 acts as 100 and -20 as 0. At 25, red is 100 + 100
// / 4 = 125, green 200 - 100 / 4 = 175 and blue 250 - 200 / 4 = 200.
TEST(DrawManager, AlphaBlendByPercentage)
{
    const COLORREF src = RGB(200, 100, 50), dst = RGB(100, 200, 250);
    const struct {
        int percent;
        COLORREF result;
    } cases[] = {{0, dst}, {50, RGB(150, 150, 150)}, {100, src}, {25, RGB(125, 175, 200)}, {150, src}, {-20, dst}};
    for (const auto& c : cases) {
        TipCanvas source(10, 10, src);
        TipCanvas target(10, 10, dst);
        CDrawManager dm;
        dm.AlphaBlend(target.dc(), 2, 2, 6, 6, source.dc(), 0, 0, c.percent);
        auto expected = [&](int x, int y) { return x >= 2 && x < 8 && y >= 2 && y < 8 ? c.result : dst; };
        EXPECT_EQ("", target.Compare(expected, 0, ("alphablend_" + std::to_string(c.percent)).c_str())) << c.percent;
    }
}

// The source colour is stored unmultiplied, so the blend itself has to weight it by alpha. At
// alpha 128, red is (200 * 128 + 100 * 127) / 255 = 150. Alpha 0 must leave the target as it was,
// and 255 must replace it.
TEST(DrawManager, PerPixelAlphaMixesByTheSourceAlpha)
{
    const COLORREF src = RGB(200, 100, 50), dst = RGB(100, 200, 250);
    const BYTE alphas[] = {0, 128, 255};
    for (BYTE a : alphas) {
        HBITMAP bitmap = TipCanvas::MakeBitmap(4, 4, std::vector<DWORD>(16, Px(src, a)));
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, bitmap);
        TipCanvas target(4, 4, dst);
        CDrawManager dm;
        dm.DrawAlphaBitmap(target.dc(), 0, 0, 4, 4, source, 0, 0);
        auto mix = [a](int s, int d) { return (s * a + d * (255 - a)) / 255; };
        COLORREF want = RGB(mix(200, 100), mix(100, 200), mix(50, 250));
        // One level of tolerance per channel leaves room for different rounding in the blend.
        EXPECT_EQ("", target.Compare([&](int, int) { return want; }, 1, ("alpha_" + std::to_string(a)).c_str()));
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back first.
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
    }
    EXPECT_TRUE(true);
}

// A 40 x 40 white mask with a grey-128 square from 10 to 30.
HBITMAP GreySquareMask()
{
    std::vector<DWORD> pixels(40 * 40, 0xFFFFFF);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            pixels[y * 40 + x] = 0x808080;
    // The caller owns the bitmap and has to delete it.
    return TipCanvas::MakeBitmap(40, 40, pixels);
}

// Without blur each channel is scaled by mask / 255: white leaves the pixel alone, and grey 128
// turns 200 into 200 * 128 / 255 = 100. The two depths of 7 must have no effect here; if they
// moved or shrank the mask, the exact comparison would fail.
TEST(DrawManager, FlatShadowDarkensByTheMaskAlone)
{
    HBITMAP mask = GreySquareMask();
    TipCanvas canvas(40, 40, RGB(200, 200, 200));
    CDrawManager dm;
    dm.DrawShadow(canvas.dc(), 0, 0, 40, 40, mask, FALSE, 7, 7);
    const int dark = 200 * 128 / 255;
    auto expected = [&](int x, int y) {
        return x >= 10 && x < 30 && y >= 10 && y < 30 ? RGB(dark, dark, dark) : RGB(200, 200, 200);
    };
    EXPECT_EQ("", canvas.Compare(expected, 0, "shadow_flat"));
    DeleteObject(mask);
}

TEST(DrawManager, BlurredShadowFadesOverTheDepthAroundTheShrunkMask)
{
    HBITMAP mask = GreySquareMask();
    TipCanvas canvas(40, 40, RGB(200, 200, 200));
    CDrawManager dm;
    dm.DrawShadow(canvas.dc(), 0, 0, 40, 40, mask, TRUE, 7, 7);
    // The mask is stretched into (3, 3, 36, 36): the square lands at about 9 to 29.
    const int centre = GetRValue(canvas.Pixel(19, 19));
    EXPECT_NEAR(100, centre, 3);
    EXPECT_EQ(RGB(200, 200, 200), canvas.Pixel(1, 19));
    EXPECT_EQ(RGB(200, 200, 200), canvas.Pixel(38, 38));
    // Along a row the grey falls steadily from the outside to the middle, over a band about 7 wide.
    int last = 255, firstDark = -1, firstFull = -1;
    for (int x = 0; x <= 19; ++x) {
        const int v = GetRValue(canvas.Pixel(x, 19));
        EXPECT_LE(v, last) << x;
        last = v;
        if (firstDark < 0 && v < 200)
            firstDark = x;
        // The fade counts as finished one level above the centre value, so a last rounding step
        // does not widen the measured band.
        if (firstFull < 0 && v <= centre + 1)
            firstFull = x;
    }
    // The distance from the first darkened column to the first full one measures the fade: 5 to 8
    // columns are accepted for a depth of 7.
    EXPECT_GE(firstFull - firstDark, 5);
    EXPECT_LE(firstFull - firstDark, 8);
    // Every channel alike, never black.
    EXPECT_EQ(GetRValue(canvas.Pixel(12, 19)), GetBValue(canvas.Pixel(12, 19)));
    DeleteObject(mask);
}

// Each row gives the result for an ordinary pixel and for one in the mask colour. The numbers show
// the effects: grey by luminance (59.8 + 58.7 + 5.7 gives 124), darker to 75 percent (50 to 37),
// lighter to 125 percent with a cap at 255, one fixed colour, and inversion.
TEST(DrawManager, ImageEffectsPerPixel)
{
    const COLORREF p = RGB(200, 100, 50);
    // Combined flags also pin the order. Grey comes before darkening: 124 * 3 / 4 = 93. The fixed
    // colour comes before inversion: RGB(1, 2, 3) becomes RGB(254, 253, 252). With the mask on, a
    // mask pixel turns black and skips the fixed colour, yet is still inverted, hence white in the
    // 0x8008 row.
    const struct {
        DWORD flags;
        BOOL mask;
        COLORREF result;
        COLORREF maskedResult;
    } cases[] = {
        {0, FALSE, p, RGB(255, 0, 255)},
        {0x01, FALSE, RGB(124, 124, 124), RGB(105, 105, 105)},
        {0x02, FALSE, RGB(150, 75, 37), RGB(191, 0, 191)},
        {0x04, FALSE, RGB(250, 125, 62), RGB(255, 0, 255)},
        {0x08, FALSE, RGB(1, 2, 3), RGB(1, 2, 3)},
        {0x8000, FALSE, RGB(55, 155, 205), RGB(0, 255, 0)},
        {0x8008, TRUE, RGB(254, 253, 252), RGB(255, 255, 255)},
        {0x01 | 0x02, FALSE, RGB(93, 93, 93), RGB(78, 78, 78)},
        {0, TRUE, p, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Px leaves alpha at 0 here, which is why the manager must report no alpha below, whatever
        // the flags.
        HBITMAP bitmap = TipCanvas::MakeBitmap(2, 1, {Px(p), Px(RGB(255, 0, 255))});
        CDrawManager dm;
        HBITMAP out = dm.ApplyImageEffects(bitmap, 2, 1, c.flags, c.mask, RGB(255, 0, 255), RGB(1, 2, 3));
        ASSERT_NE(nullptr, out);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, out);
        EXPECT_EQ(c.result, GetPixel(dc, 0, 0)) << std::hex << c.flags;
        EXPECT_EQ(c.maskedResult, GetPixel(dc, 1, 0)) << std::hex << c.flags;
        EXPECT_FALSE(dm.HasAlpha());
        SelectObject(dc, old);
        DeleteDC(dc);
        // The result is a bitmap separate from the input, and the caller deletes both.
        DeleteObject(out);
        DeleteObject(bitmap);
    }
}

// Inversion changes the three colour channels and leaves the alpha byte alone: 10, 20, 30 become
// 0xF5, 0xEB, 0xE1 under the same 0x80. One pixel with non-zero alpha is enough for the whole
// picture to count as having alpha.
TEST(DrawManager, ImageEffectsKeepAlphaAndReportIt)
{
    HBITMAP bitmap = TipCanvas::MakeBitmap(2, 1, {Px(RGB(10, 20, 30), 0x80), Px(RGB(1, 1, 1), 0)});
    CDrawManager dm;
    HBITMAP out = dm.ApplyImageEffects(bitmap, 2, 1, 0x8000, FALSE, 0, 0);
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(dm.HasAlpha());
    DIBSECTION ds = {};
    // GetPixel returns no alpha, so the stored pixels are read directly through the DIB section.
    // With a single row, the order of rows in memory does not matter.
    ASSERT_TRUE(GetObjectW(out, sizeof(ds), &ds));
    const DWORD* bits = static_cast<const DWORD*>(ds.dsBm.bmBits);
    EXPECT_EQ(0x80F5EBE1u, bits[0]);
    EXPECT_EQ(0x00FEFEFEu, bits[1]);
    // Drawing clears the flag again when the picture has no alpha.
    HBITMAP plain = TipCanvas::MakeBitmap(1, 1, {Px(RGB(5, 5, 5))});
    TipCanvas canvas(4, 4, kBack);
    // The same manager is used on purpose: the alpha flag is state that describes the last picture
    // handled, not a lasting property.
    dm.DrawBitmap(canvas.dc(), 0, 0, 1, 1, plain, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
    EXPECT_FALSE(dm.HasAlpha());
    DeleteObject(plain);
    DeleteObject(out);
    DeleteObject(bitmap);
}

// The mask colour alone makes nothing transparent. With the flag off, magenta is painted like any
// other colour; with it on, the blue background shows through at those pixels.
TEST(DrawManager, MagentaIsOpaqueUnlessTheMaskFlagIsSet)
{
    const COLORREF magenta = RGB(255, 0, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    for (BOOL useMask : {FALSE, TRUE}) {
        HBITMAP bitmap = TipCanvas::MakeBitmap(4, 1, {Px(red), Px(magenta), Px(green), Px(magenta)});
        TipCanvas canvas(6, 3, blue);
        CDrawManager dm;
        dm.DrawBitmap(canvas.dc(), 1, 1, 4, 1, bitmap, useMask, magenta, 0, FALSE, 0, 0, 0, 0, RGB(128, 128, 128));
        const COLORREF hole = useMask ? blue : magenta;
        const COLORREF row[4] = {red, hole, green, hole};
        auto expected = [&](int x, int y) { return y == 1 && x >= 1 && x <= 4 ? row[x - 1] : blue; };
        EXPECT_EQ("", canvas.Compare(expected, 0, useMask ? "mask_on" : "mask_off"));
        DeleteObject(bitmap);
    }
}

// All four source pixels are alike, so the exact comparison tests the covered area of 8 x 6 and
// not the way stretching mixes neighbours.
TEST(DrawManager, StretchedBitmapFillsTheGivenSize)
{
    HBITMAP bitmap = TipCanvas::MakeBitmap(2, 2, std::vector<DWORD>(4, Px(RGB(9, 99, 199))));
    TipCanvas canvas(12, 12, kBack);
    CDrawManager dm;
    dm.DrawBitmap(canvas.dc(), 2, 2, 8, 6, bitmap, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
    auto expected = [&](int x, int y) { return x >= 2 && x < 10 && y >= 2 && y < 8 ? RGB(9, 99, 199) : kBack; };
    EXPECT_EQ("", canvas.Compare(expected, 0, "stretched"));
    DeleteObject(bitmap);
}

// The offset of 4 puts the shadow at 14 to 21 while the picture stays at 10 to 17. A hard shadow
// ignores the depths of 7: its edge is sharp and its colour is the plain grey that was passed.
TEST(DrawManager, ShadowStyleDarkensBelowRightByTheOffset)
{
    const COLORREF white = RGB(255, 255, 255), red = RGB(200, 0, 0);
    HBITMAP bitmap = TipCanvas::MakeBitmap(8, 8, std::vector<DWORD>(64, Px(red)));
    TipCanvas canvas(30, 30, white);
    CDrawManager dm;
    dm.DrawBitmap(canvas.dc(), 10, 10, 8, 8, bitmap, FALSE, 0, CDrawManager::ImageHardShadow, TRUE, 4, 4, 7, 7,
                  RGB(128, 128, 128));
    auto expected = [&](int x, int y) {
        // The picture is tested first because the two squares overlap from 14 to 17, and there the
        // picture must lie on top of its shadow.
        if (x >= 10 && x < 18 && y >= 10 && y < 18)
            return red;
        if (x >= 14 && x < 22 && y >= 14 && y < 22)
            return RGB(128, 128, 128);
        return white;
    };
    EXPECT_EQ("", canvas.Compare(expected, 0, "shadow_s"));

    // A hover style without a shadow moves the picture instead (pressed look).
    TipCanvas pressed(30, 30, white);
    dm.DrawBitmap(pressed.dc(), 10, 10, 8, 8, bitmap, FALSE, 0, 0, TRUE, 4, 4, 7, 7, RGB(128, 128, 128));
    // The right and bottom of the ink box are exclusive: 8 pixels starting at 14 end at 22.
    RECT box = pressed.InkBox(white);
    EXPECT_EQ(14, box.left);
    EXPECT_EQ(14, box.top);
    EXPECT_EQ(22, box.right);
    EXPECT_EQ(22, box.bottom);
    DeleteObject(bitmap);
}

// Frames are counted along a row and then on to the next one. In this strip of three per row,
// index 4 is row 1, column 1. An index past the last frame or below 0 draws nothing instead of
// wrapping round.
TEST(DrawManager, StripDrawsFrameKAndNothingBeyondItsFrames)
{
    const COLORREF frames[] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                               RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 128)};
    // Three frames of 4 x 4 in each of two rows.
    std::vector<DWORD> pixels(12 * 8);
    // Pixel (9, 5) belongs to frame (5 / 4) * 3 + 9 / 4 = 5, the last one.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            pixels[y * 12 + x] = Px(frames[(y / 4) * 3 + x / 4]);
    HBITMAP strip = TipCanvas::MakeBitmap(12, 8, pixels);
    const struct {
        int index;
        bool drawn;
    } cases[] = {{0, true}, {2, true}, {4, true}, {5, true}, {6, false}, {100, false}, {-1, false}};
    for (const auto& c : cases) {
        TipCanvas canvas(8, 8, kBack);
        CDrawManager dm;
        dm.DrawImageStrip(canvas.dc(), 2, 2, 4, 4, strip, c.index, 4, 4, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0);
        auto expected = [&](int x, int y) {
            // The flag has to be tested first: for 6, 100 and -1 it stops the expression before
            // the colour array is read outside its bounds.
            return c.drawn && x >= 2 && x < 6 && y >= 2 && y < 6 ? frames[c.index] : kBack;
        };
        EXPECT_EQ("", canvas.Compare(expected, 0, ("strip_" + std::to_string(c.index)).c_str())) << c.index;
    }
    DeleteObject(strip);
}

// Light is used for the left and top edges, dark for the right and bottom. The far coordinates
// belong to the frame: a rectangle from 10 to 40 has ink in column 40.
TEST(DrawManager, RectangleSolidWidthThreeAndDouble)
{
    const COLORREF light = RGB(255, 0, 0), dark = RGB(0, 0, 255), white = RGB(255, 255, 255);
    {
        TipCanvas canvas(50, 40, white);
        CDrawManager dm;
        dm.DrawRectangle(canvas.dc(), 10, 10, 40, 30, light, dark, CDrawManager::BorderSolid, 3);
        // Lines of width 3 centred one pixel inside each edge.
        for (int x : {10, 11, 12})
            EXPECT_EQ(light, canvas.Pixel(x, 20)) << x;
        EXPECT_EQ(white, canvas.Pixel(13, 20));
        EXPECT_EQ(white, canvas.Pixel(9, 20));
        for (int y : {10, 11, 12})
            EXPECT_EQ(light, canvas.Pixel(25, y)) << y;
        for (int x : {38, 39, 40})
            EXPECT_EQ(dark, canvas.Pixel(x, 20)) << x;
        for (int y : {28, 29, 30})
            EXPECT_EQ(dark, canvas.Pixel(25, y)) << y;
        EXPECT_EQ(white, canvas.Pixel(25, 20));
        // HasFailure covers the whole test so far, so once one block fails, the later blocks save
        // their pictures too, even if they are right.
        if (HasFailure())
            canvas.SaveFailure("rect_solid3");
    }
    {
        TipCanvas canvas(50, 40, white);
        CDrawManager dm;
        // A double border is two single-pixel lines with a gap of one pixel, growing inward:
        // columns 10 and 12 on the left, 40 and 38 on the right.
        dm.DrawRectangle(canvas.dc(), 10, 10, 40, 30, light, dark, CDrawManager::BorderDouble, 1);
        EXPECT_EQ(light, canvas.Pixel(10, 20));
        EXPECT_EQ(white, canvas.Pixel(11, 20));
        EXPECT_EQ(light, canvas.Pixel(12, 20));
        EXPECT_EQ(white, canvas.Pixel(13, 20));
        EXPECT_EQ(light, canvas.Pixel(25, 10));
        EXPECT_EQ(light, canvas.Pixel(25, 12));
        EXPECT_EQ(dark, canvas.Pixel(40, 20));
        EXPECT_EQ(dark, canvas.Pixel(38, 20));
        EXPECT_EQ(white, canvas.Pixel(39, 20));
        EXPECT_EQ(dark, canvas.Pixel(25, 30));
        EXPECT_EQ(dark, canvas.Pixel(25, 28));
        if (HasFailure())
            canvas.SaveFailure("rect_double");
    }
    {
        // Style none or no width draws nothing.
        TipCanvas canvas(50, 40, white);
        CDrawManager dm;
        dm.DrawRectangle(canvas.dc(), 10, 10, 40, 30, light, dark, CDrawManager::BorderNone, 3);
        dm.DrawRectangle(canvas.dc(), 10, 10, 40, 30, light, dark, CDrawManager::BorderSolid, 0);
        dm.DrawLine(canvas.dc(), 0, 5, 40, 5, light, CDrawManager::BorderNone, 1);
        EXPECT_FALSE(canvas.HasInk(white, {0, 0, 50, 40}));
    }
    {
        TipCanvas canvas(50, 40, white);
        CDrawManager dm;
        // A horizontal double line puts its second line below the first: rows 5 and 7, with row 6
        // left clear.
        dm.DrawLine(canvas.dc(), 5, 5, 40, 5, light, CDrawManager::BorderDouble, 1);
        EXPECT_EQ(light, canvas.Pixel(20, 5));
        EXPECT_EQ(white, canvas.Pixel(20, 6));
        EXPECT_EQ(light, canvas.Pixel(20, 7));
    }
}

// The palette of the textured effects with blend 0, per the effect's own construction.
std::vector<COLORREF> Palette(COLORREF begin, COLORREF mid, COLORREF end)
{
    // Index 0 is the end colour and index 255 the begin colour, so a higher index means nearer to
    // begin.
    std::vector<COLORREF> pal(256);
    auto mix = [](COLORREF a, COLORREF b, int i) {
        return RGB((GetRValue(a) * (128 - i) + GetRValue(b) * i) / 128,
                   (GetGValue(a) * (128 - i) + GetGValue(b) * i) / 128,
                   (GetBValue(a) * (128 - i) + GetBValue(b) * i) / 128);
    };
    for (int i = 0; i <= 128; ++i)
        pal[i] = mix(end, mid, i);
    // This loop starts at index 128 and overwrites the pure middle colour put there by the first
    // one. The entry becomes (mid * 127 + begin) / 128, so the order of the two loops matters and
    // the exact middle colour is not kept.
    for (int j = 1; j <= 128; ++j)
        pal[127 + j] = mix(mid, begin, j);
    return pal;
}

int IndexOf(const std::vector<COLORREF>& pal, COLORREF c)
{
    for (int i = 0; i < 256; ++i)
        if (pal[i] == c)
            return i;
    // A colour that is not in the palette gives -1, which then fails the range and symmetry checks
    // of the caller.
    return -1;
}

// With these pure colours all 256 entries differ: each step changes a channel by at least one
// level, only the lower half contains blue and only the upper half red. A pixel can therefore be
// traced back to exactly one index.
const COLORREF kBegin = RGB(255, 0, 0), kMid = RGB(0, 255, 0), kEnd = RGB(0, 0, 255);

// Palette indices of a fill of the whole canvas at noise 0, rows from the top.
std::vector<std::vector<int>> Indices(int effect, TipCanvas& canvas)
{
    // The effects may draw on the C runtime's generator, so a fixed seed keeps each run the same.
    srand(1);
    CDrawManager dm;
    const int w = canvas.Width(), h = canvas.Height();
    RECT rect = {0, 0, w, h};
    dm.FillEffect(canvas.dc(), effect, rect, kBegin, kMid, kEnd, 0, 0);
    const auto pal = Palette(kBegin, kMid, kEnd);
    std::vector<std::vector<int>> rows(h, std::vector<int>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = IndexOf(pal, canvas.Pixel(x, y));
    return rows;
}

// With noise off, a fill can be judged by its shape instead of a stored picture: pixels are turned
// back into palette indices, and those are checked for direction, end values and symmetry.
TEST(DrawManager, PaletteEffectsAtNoiseZeroByProperty)
{
    {
        TipCanvas canvas(64, 32, kBack);
        auto idx = Indices(CDrawManager::EffectHShade, canvas);
        // Rising from the bottom row (the end colour, index 0) to the top; each row one colour.
        EXPECT_EQ(0, idx[31][0]);
        EXPECT_EQ(kEnd, canvas.Pixel(0, 31));
        // The height divides the climb, so the top row stops at 31 * 255 / 32 = 247 and does not
        // reach the begin colour at 255.
        EXPECT_EQ((31 * 255) / 32, idx[0][0]);
        for (int y = 0; y < 31; ++y)
            EXPECT_GE(idx[y][10], idx[y + 1][10]) << y;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                EXPECT_NEAR(idx[y][0], idx[y][x], 1) << x << "," << y;
        if (HasFailure())
            canvas.SaveFailure("hshade0");
    }
    {
        TipCanvas canvas(64, 32, kBack);
        auto idx = Indices(CDrawManager::EffectVShade, canvas);
        // Falling from the left column (the begin side, index 255) to the right.
        EXPECT_EQ(255, idx[5][0]);
        EXPECT_EQ(Palette(kBegin, kMid, kEnd)[255], canvas.Pixel(0, 5));
        // The index is (width - x) * 255 / width: column 0 gives 255 and column 63 gives 255 / 64
        // = 3, so the end colour itself is not reached.
        EXPECT_EQ(((64 - 63) * 255) / 64, idx[5][63]);
        for (int x = 0; x < 63; ++x)
            EXPECT_GE(idx[20][x], idx[20][x + 1]) << x;
        if (HasFailure())
            canvas.SaveFailure("vshade0");
    }
    {
        // 255 rows make the bump's argument run evenly from -127 to 127: rows equally far from the
        // middle lie equally far above and below the middle index.
        TipCanvas canvas(8, 255, kBack);
        auto idx = Indices(CDrawManager::EffectHBump, canvas);
        // Rows y and 254 - y mirror each other about row 127. Their indices should add up to twice
        // the middle index, 256, within one step of rounding.
        for (int y = 0; y < 127; ++y)
            EXPECT_NEAR(256, idx[y][3] + idx[254 - y][3], 1) << y;
        EXPECT_NEAR(128, idx[127][3], 1);
        // The symmetry check alone would also accept a flat fill; this one demands a real slope,
        // with the top nearer to the begin colour.
        EXPECT_GT(idx[0][3], idx[60][3]);
        if (HasFailure())
            canvas.SaveFailure("hbump0");
    }
    {
        TipCanvas canvas(255, 8, kBack);
        auto idx = Indices(CDrawManager::EffectVBump, canvas);
        // Across the width the mirror lies at column 128, not 127: column 2 pairs with 254.
        // Columns 0 and 1 have no partner, and starting at 1 would read column 255, past the end
        // of the row.
        for (int x = 2; x < 128; ++x)
            EXPECT_NEAR(256, idx[3][x] + idx[3][256 - x], 1) << x;
        if (HasFailure())
            canvas.SaveFailure("vbump0");
    }
    {
        TipCanvas canvas(64, 32, kBack);
        auto idx = Indices(CDrawManager::EffectNoise, canvas);
        // Noise 0 is flat: every pixel the middle entry.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                EXPECT_NEAR(128, idx[y][x], 1);
    }
}

// FNV-1a over the pixels, so a reviewed picture can be pinned by one number.
unsigned Fingerprint(const TipCanvas& canvas)
{
    // Pixels go in row by row, and the red, green and blue bytes of each in that order. Any change
    // to the order changes every pinned number. The multiplication is meant to wrap, which is well
    // defined for unsigned values.
    unsigned h = 2166136261u;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            COLORREF c = canvas.Pixel(x, y);
            for (int k = 0; k < 3; ++k) {
                h ^= (c >> (8 * k)) & 0xFF;
                h *= 16777619u;
            }
        }
    return h;
}

TEST(DrawManager, PaletteEffectsAtNoiseFiveMatchTheirReviewedPictures)
{
    // Pictures looked at by eye once (written to the failure folder when they change): the
    // generator is the C runtime's, started afresh with srand(1) like an unseeded process.
    const struct {
        int effect;
        unsigned fingerprint;
    } cases[] = {
        {CDrawManager::EffectNoise, 0x45bc96cu},     {CDrawManager::EffectDiagShade, 0x2c8d78au},
        {CDrawManager::EffectHShade, 0xd54d4c86u},   {CDrawManager::EffectVShade, 0x261edaabu},
        {CDrawManager::EffectHBump, 0xdd1faa40u},    {CDrawManager::EffectVBump, 0xcc1f4fe1u},
        {CDrawManager::EffectSoftBump, 0x8a0ae2f6u}, {CDrawManager::EffectHardBump, 0xb1cd6199u},
        {CDrawManager::EffectMetal, 0xc6faab31u},
    };
    for (const auto& c : cases) {
        TipCanvas canvas(96, 48, kBack);
        // Seeding anew for each effect keeps a row independent of how many random numbers the rows
        // before it used.
        srand(1);
        CDrawManager dm;
        RECT rect = {0, 0, 96, 48};
        dm.FillEffect(canvas.dc(), c.effect, rect, RGB(230, 230, 250), RGB(120, 140, 200), RGB(20, 30, 90), 5, 5);
        const unsigned got = Fingerprint(canvas);
        // The message is built only when the check fails, so the picture is saved only then. The
        // new fingerprint is printed in hexadecimal, in the form used by the table.
        EXPECT_EQ(c.fingerprint, got) << "effect " << c.effect << ": 0x" << std::hex << got << " in "
                                      << canvas.SaveFailure(("golden_" + std::to_string(c.effect)).c_str());
    }
}

TEST(DrawManager, DegenerateRectanglesDrawSafely)
{
    CDrawManager dm;
    {
        // An empty rectangle draws nothing, whatever the effect.
        TipCanvas canvas(8, 8, kBack);
        // The loop covers all effect numbers from solid (0) to metal (15), for an empty rectangle
        // and for one whose right and bottom lie before its left and top.
        for (int effect = 0; effect <= 15; ++effect) {
            RECT empty = {3, 3, 3, 3};
            dm.FillEffect(canvas.dc(), effect, empty, RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), 5, 5);
            RECT inverted = {5, 5, 2, 2};
            dm.FillEffect(canvas.dc(), effect, inverted, RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), 5, 5);
        }
        EXPECT_FALSE(canvas.HasInk(kBack, {0, 0, 8, 8}));
    }
    {
        // Hardbump one pixel high and metal wider than the generator's range fill plain.
        TipCanvas canvas(40, 3, kBack);
        // Only row 1 is filled, so rows 0 and 2 show whether the fallback to the begin colour
        // stays within the single row.
        RECT rect = {0, 1, 40, 2};
        dm.FillEffect(canvas.dc(), CDrawManager::EffectHardBump, rect, RGB(10, 20, 30), RGB(1, 1, 1), RGB(2, 2, 2), 5,
                      0);
        auto expected = [](int, int y) { return y == 1 ? RGB(10, 20, 30) : kBack; };
        EXPECT_EQ("", canvas.Compare(expected, 0, "hardbump_40x1"));
    }
    {
        // 40000 is more than the 32767 that rand can return in Microsoft's C runtime. Both ends
        // and the middle are sampled to show that the plain fill covers the full width.
        TipCanvas canvas(40000, 2, kBack);
        RECT rect = {0, 0, 40000, 2};
        dm.FillEffect(canvas.dc(), CDrawManager::EffectMetal, rect, RGB(10, 20, 30), RGB(1, 1, 1), RGB(2, 2, 2), 5, 0);
        EXPECT_EQ(RGB(10, 20, 30), canvas.Pixel(0, 0));
        EXPECT_EQ(RGB(10, 20, 30), canvas.Pixel(39999, 1));
        EXPECT_EQ(RGB(10, 20, 30), canvas.Pixel(20000, 1));
    }
    {
        // Every effect on small rectangles stays inside them (the metal scratches included).
        for (int effect = 0; effect <= 15; ++effect)
            for (SIZE size : {SIZE{1, 1}, SIZE{2, 2}, SIZE{5, 3}, SIZE{3, 40}, SIZE{200, 7}}) {
                TipCanvas canvas(size.cx + 4, size.cy + 4, kBack);
                RECT rect = {2, 2, 2 + size.cx, 2 + size.cy};
                // The seed changes with effect and width, so random strokes fall in different
                // places, yet a failure can be repeated: effect 15 at width 200 uses 305.
                srand(static_cast<unsigned>(effect * 7 + size.cx));
                dm.FillEffect(canvas.dc(), effect, rect, RGB(200, 200, 200), RGB(100, 100, 100), RGB(50, 50, 50), 9, 5);
                // The ink box must lie within the rectangle, whose right and bottom are exclusive
                // like those of the box. The margin of two pixels is what makes an overrun
                // visible.
                RECT box = canvas.InkBox(kBack);
                EXPECT_GE(box.left, 2) << effect;
                EXPECT_GE(box.top, 2) << effect;
                EXPECT_LE(box.right, 2 + size.cx) << effect;
                EXPECT_LE(box.bottom, 2 + size.cy) << effect;
            }
    }
}

// Drawing through an intermediate bitmap or by direct pixel access could bypass the clip region of
// the target. Each case therefore draws over the whole canvas while only the square from 5 to 15
// is open.
TEST(DrawManager, DrawingKeepsToTheDestinationsClipping)
{
    const COLORREF dst = RGB(10, 20, 30);
    TipCanvas source(20, 20, RGB(200, 200, 200));
    HBITMAP mask = TipCanvas::MakeBitmap(20, 20, std::vector<DWORD>(400, 0x404040));
    // The functions capture the source canvas and the mask by reference, so both must live until
    // the loop is done. Full and half blending are separate cases because 100 percent could be
    // handled as a plain copy.
    const struct {
        const char* name;
        std::function<void(CDrawManager&, HDC)> draw;
    } cases[] =
        {
            {"alphablend50", [&](CDrawManager& dm, HDC dc) { dm.AlphaBlend(dc, 0, 0, 20, 20, source.dc(), 0, 0, 50); }},
            {"alphablend100",
             [&](CDrawManager& dm, HDC dc) { dm.AlphaBlend(dc, 0, 0, 20, 20, source.dc(), 0, 0, 100); }},
            {"shadow", [&](CDrawManager& dm, HDC dc) { dm.DrawShadow(dc, 0, 0, 20, 20, mask, TRUE, 3, 3); }},
            {"effect",
             [&](CDrawManager& dm, HDC dc) {
        RECT r = {0, 0, 20, 20};
        dm.FillEffect(dc, CDrawManager::EffectHBump, r, RGB(255, 255, 255), RGB(128, 0, 0), 0, 5, 5);
             }},
    };
    for (const auto& c : cases) {
        TipCanvas canvas(20, 20, dst);
        HRGN clip = CreateRectRgn(5, 5, 15, 15);
        SelectClipRgn(canvas.dc(), clip);
        CDrawManager dm;
        c.draw(dm, canvas.dc());
        // Clipping is lifted before the pixels are examined, so that reading them back is not
        // limited to the open square.
        SelectClipRgn(canvas.dc(), nullptr);
        DeleteObject(clip);
        // These four strips together cover everything outside the open square, corners included.
        EXPECT_FALSE(canvas.HasInk(dst, {0, 0, 20, 5})) << c.name;
        EXPECT_FALSE(canvas.HasInk(dst, {0, 15, 20, 20})) << c.name;
        EXPECT_FALSE(canvas.HasInk(dst, {0, 0, 5, 20})) << c.name;
        EXPECT_FALSE(canvas.HasInk(dst, {15, 0, 20, 20})) << c.name;
        // Without this check a function that draws nothing at all would pass the four above.
        EXPECT_TRUE(canvas.HasInk(dst, {5, 5, 15, 15})) << c.name;
        if (HasFailure())
            canvas.SaveFailure(c.name);
    }
    DeleteObject(mask);
}

// A 3 x 2 tile on an 8 x 5 area leaves a remainder both ways: the columns split into 3 + 3 + 2 and
// the rows into 2 + 2 + 1.
TEST(DrawManager, TileCoversTheRectangleAndCutsTheLastTiles)
{
    TipCanvas tile(3, 2, kBack);
    // Marks in opposite corners make the tile asymmetric, so a shifted or mirrored copy does not
    // match.
    SetPixel(tile.dc(), 0, 0, RGB(255, 0, 0));
    SetPixel(tile.dc(), 2, 1, RGB(0, 255, 0));
    TipCanvas canvas(12, 8, RGB(9, 9, 9));
    CDrawManager dm;
    dm.TileBitmap(canvas.dc(), 1, 1, 8, 5, tile.dc(), 0, 0, 3, 2);
    auto expected = [&](int x, int y) {
        if (x < 1 || y < 1 || x >= 9 || y >= 6)
            return RGB(9, 9, 9);
        // The pattern starts at the corner of the rectangle, not of the canvas, hence the - 1.
        // Column 7 gives 6 % 3 = 0 and starts the third tile, of which only columns 7 and 8 are
        // drawn.
        return tile.Pixel((x - 1) % 3, (y - 1) % 2);
    };
    EXPECT_EQ("", canvas.Compare(expected, 0, "tile"));
}

TEST(DrawManager, IconDrawsAtItsSizeAndStretches)
{
    // A 16 x 16 icon: a red square with a transparent border of 4.
    std::vector<DWORD> colour(256, 0), mask(256, 0xFFFFFF);
    // In an icon mask white means transparent and black means opaque, so the mask is cleared
    // exactly where the colour bitmap has its red square.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            colour[y * 16 + x] = Px(RGB(255, 0, 0));
            mask[y * 16 + x] = 0;
        }
    HBITMAP hColour = TipCanvas::MakeBitmap(16, 16, colour);
    HBITMAP hMaskColour = TipCanvas::MakeBitmap(16, 16, mask);
    // The icon needs a mask of one bit per pixel, while the helper makes 32-bit bitmaps. Copying
    // from colour to monochrome converts it: pixels in the background colour of the source DC,
    // white by default, become 1, all others 0.
    HBITMAP hMask = CreateBitmap(16, 16, 1, 1, nullptr);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, hMaskColour), ob = SelectObject(b, hMask);
    BitBlt(b, 0, 0, 16, 16, a, 0, 0, SRCCOPY);
    // Both bitmaps must be out of their DCs before the icon is built from them.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
    // TRUE asks for an icon and not a cursor; the hot spot of 8, 8 has no effect for an icon.
    ICONINFO ii = {TRUE, 8, 8, hMask, hColour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(nullptr, icon);
    SIZE size = CDrawManager::GetIconSize(icon);
    EXPECT_EQ(16, size.cx);
    EXPECT_EQ(16, size.cy);
    const COLORREF white = RGB(255, 255, 255);
    {
        TipCanvas canvas(24, 24, white);
        CDrawManager dm;
        dm.DrawIcon(canvas.dc(), 2, 2, 16, 16, icon, 0, FALSE, 0, 0, 0, 0, 0);
        // The square starts 4 pixels inside the icon, which is drawn at 2, so it covers 6 to 13.
        auto expected = [&](int x, int y) { return x >= 6 && x < 14 && y >= 6 && y < 14 ? RGB(255, 0, 0) : white; };
        EXPECT_EQ("", canvas.Compare(expected, 0, "icon16"));
    }
    {
        TipCanvas canvas(40, 40, white);
        CDrawManager dm;
        // Drawn at twice its size, the square from 4 to 12 should span 8 to 24. Only its bounds
        // are checked, not each pixel.
        dm.DrawIcon(canvas.dc(), 0, 0, 32, 32, icon, 0, FALSE, 0, 0, 0, 0, 0);
        RECT box = canvas.InkBox(white);
        EXPECT_EQ(8, box.left);
        EXPECT_EQ(24, box.right);
        EXPECT_EQ(8, box.top);
        EXPECT_EQ(24, box.bottom);
    }
    DestroyIcon(icon);
    // CreateIconIndirect copies the bitmaps it is given, so the originals still belong to the test
    // and are deleted separately from the icon.
    DeleteObject(hColour);
    DeleteObject(hMaskColour);
    DeleteObject(hMask);
}

}  // namespace
