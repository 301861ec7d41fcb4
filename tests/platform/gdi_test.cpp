// The drawing classes on a memory DC.
#include <gtest/gtest.h>
#include "cbitmap.h"
#include "cbrush.h"
#include "cdc.h"
#include "cpen.h"
#include "crgn.h"

namespace {

// Gives each test a new 40 by 30 pixel surface filled with kBack, so a pixel still in that colour
// was left undrawn.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = 40;
        // A negative height makes the bitmap top-down, with row 0 first in memory.
        bi.bmiHeader.biHeight = -30;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(m_bitmap.Attach(CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)));
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, 40, 30, kBack);
    }
    // GDI won't delete a bitmap while it is selected into a DC, and m_bitmap is destroyed before
    // m_dc, so the old one goes back first.
    void TearDown() override { m_dc.SelectObject(m_old); }
    static constexpr COLORREF kBack = RGB(7, 8, 9);
    CDC m_dc;
    CBitmap m_bitmap;
    HGDIOBJ m_old = nullptr;
};

TEST_F(Canvas, SolidFillAnd3dFrameEdges)
{
    // Right and bottom are exclusive: 2 to 12 fills pixels 2 to 11, and 12 keeps the background.
    m_dc.FillSolidRect(CRect(2, 2, 12, 12), RGB(0, 200, 0));
    EXPECT_EQ(RGB(0, 200, 0), m_dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(0, 200, 0), m_dc.GetPixel(11, 11));
    EXPECT_EQ(kBack, m_dc.GetPixel(12, 11));
    EXPECT_EQ(kBack, m_dc.GetPixel(0, 0));

    // The last column is 29 and the last row 14. The second colour owns both ends of these edges,
    // so the first stops at x 28 on top and y 13 on the left.
    m_dc.Draw3dRect(CRect(20, 5, 30, 15), RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(RGB(255, 255, 255), m_dc.GetPixel(20, 5));
    EXPECT_EQ(RGB(255, 255, 255), m_dc.GetPixel(28, 5));
    EXPECT_EQ(RGB(255, 255, 255), m_dc.GetPixel(20, 13));
    EXPECT_EQ(RGB(0, 0, 0), m_dc.GetPixel(29, 5));
    EXPECT_EQ(RGB(0, 0, 0), m_dc.GetPixel(29, 14));
    EXPECT_EQ(RGB(0, 0, 0), m_dc.GetPixel(20, 14));
    EXPECT_EQ(kBack, m_dc.GetPixel(25, 10));
    EXPECT_EQ(kBack, m_dc.GetPixel(30, 10));
}

TEST_F(Canvas, RoundRegionFillsWithoutItsCorners)
{
    CRgn rgn;
    // The fill leaves out column 20, though the right edge is given as 21. The 6 by 6 ellipse
    // rounds each corner by about 3 pixels, so (0, 0) is outside and (3, 3) inside.
    ASSERT_TRUE(rgn.CreateRoundRectRgn(0, 0, 21, 21, 6, 6));
    CBrush brush(RGB(200, 0, 0));
    m_dc.FillRgn(rgn, brush);
    EXPECT_EQ(kBack, m_dc.GetPixel(0, 0));
    EXPECT_EQ(kBack, m_dc.GetPixel(19, 19));
    EXPECT_EQ(RGB(200, 0, 0), m_dc.GetPixel(10, 0));
    EXPECT_EQ(RGB(200, 0, 0), m_dc.GetPixel(10, 10));
    EXPECT_EQ(kBack, m_dc.GetPixel(20, 10));
    EXPECT_TRUE(rgn.PtInRegion(3, 3));
    EXPECT_FALSE(rgn.PtInRegion(0, 0));
}

TEST_F(Canvas, PenLinesAndObjectsFreedWithTheirWrappers)
{
    HGDIOBJ penHandle = nullptr;
    {
        CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
        penHandle = pen.m_hObject;
        HGDIOBJ old = m_dc.SelectObject(&pen);
        m_dc.MoveTo(0, 20);
        m_dc.LineTo(10, 20);
        // The pen must leave the DC before its wrapper goes out of scope and deletes it.
        m_dc.SelectObject(old);
    }
    EXPECT_EQ(RGB(0, 0, 255), m_dc.GetPixel(0, 20));
    EXPECT_EQ(RGB(0, 0, 255), m_dc.GetPixel(9, 20));
    // LineTo leaves out its end point, so the line covers x 0 to 9.
    EXPECT_EQ(kBack, m_dc.GetPixel(10, 20));
    EXPECT_EQ(0, GetObjectType(penHandle));  // deleted with the wrapper
    CBrush kept(RGB(1, 1, 1));
    // Detach hands the brush over: it is still a live object, and the test has to delete it.
    HGDIOBJ h = kept.Detach();
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(h));
    DeleteObject(h);
}

}  // namespace
