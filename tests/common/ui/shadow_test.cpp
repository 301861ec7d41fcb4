// The drop shadow's picture, computed without a window: core, soft edge, the cut-out under the
// owner and gaps in the owner's outline.
#include <gtest/gtest.h>
#include <vector>
#include "shadowwnd.h"

namespace {

typedef CShadowWnd::Span Span;
const CShadowWnd::Params kClient = {150, 5, 0, 5, 5, RGB(0, 0, 0)};

class ShadowImage : public ::testing::Test {
protected:
    // Alpha at (x, y), rows from the top; the colour channels of a black shadow stay 0.
    int Alpha(int x, int y) const
    {
        uint32_t px = m_pixels.at(static_cast<size_t>(y) * m_width + x);
        EXPECT_EQ(0u, px & 0xFFFFFF) << x << "," << y;
        return static_cast<int>(px >> 24);
    }
    void Compute(const std::vector<Span>& spans, int w, int h, const CShadowWnd::Params& p)
    {
        m_width = w + 2 * p.size;
        m_pixels = CShadowWnd::ComputeImage(spans, w, h, p);
        ASSERT_EQ(static_cast<size_t>(m_width) * (h + 2 * p.size), m_pixels.size());
    }
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
};

TEST_F(ShadowImage, RectangularOwnerShowsARightAndBottomFallOff)
{
    Compute(std::vector<Span>(100, Span(0, 100)), 100, 100, kClient);
    // Under the owner (shifted by the offsets) everything is cut out.
    EXPECT_EQ(0, Alpha(2, 2));
    EXPECT_EQ(0, Alpha(50, 50));
    EXPECT_EQ(0, Alpha(94, 94));
    // From the edge outward the alpha falls by 150/6 per pixel; (1 - 5/6) x 150 falls just short
    // of 25 in floating point and truncates to 24.
    const int falloff[] = {125, 100, 75, 50, 24};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(falloff[i], Alpha(95 + i, 50)) << "right edge, column " << 95 + i;
        EXPECT_EQ(falloff[i], Alpha(50, 95 + i)) << "bottom edge, row " << 95 + i;
    }
    // Corners are round: distance sqrt(18) from the nearest edge pixel.
    EXPECT_EQ(43, Alpha(97, 97));
    EXPECT_EQ(43, Alpha(97, 2));
    EXPECT_EQ(43, Alpha(2, 97));
    EXPECT_EQ(0, Alpha(99, 0)) << "beyond the kernel's reach";
}

TEST_F(ShadowImage, CoreIsFullDarknessWhereTheOwnerDoesNotCover)
{
    CShadowWnd::Params p = kClient;
    p.yOffset = 30;
    Compute(std::vector<Span>(100, Span(0, 100)), 100, 100, p);
    EXPECT_EQ(150, Alpha(50, 80)) << "owner row 110 does not exist: the core shows";
    EXPECT_EQ(150, Alpha(10, 90));
    EXPECT_EQ(0, Alpha(50, 60)) << "owner row 90 covers it";
    EXPECT_EQ(75, Alpha(97, 80));
}

TEST_F(ShadowImage, GapInTheOutlineLetsTheShadowThrough)
{
    std::vector<Span> spans(100, Span(0, 100));
    for (int y = 40; y < 60; ++y)
        spans[y] = Span(100, 0);
    Compute(spans, 100, 100, kClient);
    const int falloff[] = {125, 100, 75, 50, 24};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(falloff[i], Alpha(50, 35 + i)) << "row " << 35 + i;
    EXPECT_EQ(0, Alpha(50, 30)) << "covered by the owner";
    EXPECT_EQ(0, Alpha(50, 45)) << "the shadow itself has the gap";
    EXPECT_EQ(0, Alpha(50, 62)) << "covered by the lower part";
}

TEST_F(ShadowImage, SizeGrowsThePictureAndColourIsPremultiplied)
{
    CShadowWnd::Params p = kClient;
    p.size = 2;
    Compute(std::vector<Span>(20, Span(0, 30)), 30, 20, p);
    EXPECT_EQ(34, m_width);
    EXPECT_EQ(0xFF808080u, CShadowWnd::Premultiply(RGB(128, 128, 128), 255));
    EXPECT_EQ(0x80402000u, CShadowWnd::Premultiply(RGB(128, 64, 0), 128));
    EXPECT_TRUE(CShadowWnd::ComputeImage(std::vector<Span>(), 0, 0, kClient).empty());
    EXPECT_TRUE(CShadowWnd::ComputeImage(std::vector<Span>(3), 10, 10, kClient).empty()) << "too few rows";
}

TEST(ShadowOutline, RowsFollowTheRegion)
{
    std::vector<Span> full = CShadowWnd::ScanOwnerSpans(nullptr, 40, 3);
    ASSERT_EQ(3u, full.size());
    EXPECT_EQ(Span(0, 40), full[1]);

    HRGN round = CreateRoundRectRgn(0, 0, 101, 51, 6, 6);
    std::vector<Span> spans = CShadowWnd::ScanOwnerSpans(round, 100, 50);
    EXPECT_GT(spans[0].first, 0);
    EXPECT_LT(spans[0].second, 100);
    EXPECT_EQ(Span(0, 100), spans[25]);

    HRGN two = CreateRectRgn(0, 0, 10, 10);
    HRGN right = CreateRectRgn(30, 0, 40, 5);
    CombineRgn(two, two, right, RGN_OR);
    spans = CShadowWnd::ScanOwnerSpans(two, 40, 12);
    EXPECT_EQ(Span(0, 40), spans[2]) << "the span runs from the first to the last inside pixel";
    EXPECT_EQ(Span(0, 10), spans[7]);
    EXPECT_GE(spans[11].first, spans[11].second) << "a row with nothing inside is empty";
    DeleteObject(round);
    DeleteObject(two);
    DeleteObject(right);
}

}  // namespace
