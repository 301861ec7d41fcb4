// The image wrapper over GDI+: loading from files and memory, drawing at natural and forced sizes,
// saving as JPEG.
#include <gtest/gtest.h>
#include <memory>
#include "memorydc.h"
#include "tempfolder.h"
#include "testpictures.h"
#include "uiimage.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kBack = RGB(0, 255, 0);

// Each test starts with a fresh 20 x 10 bitmap file, its first 10 columns red and the other 10
// blue, and an image object with nothing loaded. Loading is left to the tests, because some of
// them check the unloaded state.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GDI+ has to be running before a picture is decoded.
        EnsureGdiPlus();
        m_path = m_temp.File(L"split.bmp");
        TempFolder::WriteFile(m_path, MakeSplitBmp(20, 10, 10, kRed, kBlue));
        m_image.reset(CUiImage::Create(1));
        ASSERT_NE(nullptr, m_image);
    }
    TempFolder m_temp;
    std::wstring m_path;
    // Owns the raw pointer Create returns. Members go in reverse order, so the picture is released
    // before the temporary folder its file lies in.
    std::unique_ptr<CUiImage> m_image;
};

TEST_F(ImageTest, OnlyKindOneIsMade)
{
    EXPECT_EQ(nullptr, CUiImage::Create(0));
    EXPECT_EQ(nullptr, CUiImage::Create(2));
}

TEST_F(ImageTest, DrawsAtNaturalForcedAndStretchedSizes)
{
    ASSERT_TRUE(m_image->LoadFile(m_path.c_str()));
    ASSERT_TRUE(m_image->IsValid());
    EXPECT_EQ(20u, m_image->GetWidth());
    EXPECT_EQ(10u, m_image->GetHeight());
    EXPECT_EQ(1, m_image->GetType());

    struct Probe {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* name;
        int x, y, w, h;
        std::vector<Probe> probes;
    };
    // A width or height of -1 keeps the natural size. The first case covers x 5 to 24 and y 5 to
    // 14, so (22, 9) is picture column 17, blue, and (10, 17) is background. In the last case the
    // colour edge moves from 10 to 20, and the probes at 16 and 24 keep clear of the blend along
    // it.
    const Case cases[] = {
        {"natural size at (5, 5)",
         5,
         5,
         -1,
         -1,
         {{7, 9, kRed}, {22, 9, kBlue}, {27, 9, kBack}, {10, 17, kBack}, {2, 9, kBack}}},
        {"natural width, height squeezed to 20",
         5,
         5,
         -1,
         20,
         {{7, 22, kRed}, {22, 22, kBlue}, {22, 27, kBack}, {27, 10, kBack}}},
        {"stretched to 40 x 20",
         0,
         0,
         40,
         20,
         {{4, 10, kRed}, {16, 18, kRed}, {24, 2, kBlue}, {36, 18, kBlue}, {44, 10, kBack}, {10, 23, kBack}}},
    };
    for (const Case& c : cases) {
        MemoryDC m(60, 40, kBack);
        EXPECT_TRUE(m_image->Draw(m.dc(), c.x, c.y, c.w, c.h)) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_TRUE(ColourNear(m.Pixel(p.x, p.y), p.colour, 8)) << c.name << " at " << p.x << "," << p.y;
    }

    MemoryDC m(60, 40, kBack);
    // The 20 x 20 rectangle doubles only the height, so row 28 is red only if the picture was
    // stretched. The result 0 proves little, as a picture with nothing loaded gives it too.
    RECT rc = {10, 10, 30, 30};
    EXPECT_EQ(0, m_image->DrawRect(m.dc(), rc));
    EXPECT_TRUE(ColourNear(m.Pixel(12, 28), kRed, 8));
    EXPECT_TRUE(ColourNear(m.Pixel(28, 12), kBlue, 8));
}

TEST_F(ImageTest, LoadsFromMemoryAndDecodesLaterFromItsOwnCopy)
{
    std::string bytes = TempFolder::ReadFile(m_path);
    ASSERT_TRUE(m_image->LoadMemory(bytes.data(), static_cast<UINT>(bytes.size())));
    // The caller's buffer goes away before the picture is first used.
    bytes.assign(bytes.size(), '\0');
    // The bytes were zeroed before this because clearing alone leaves the old contents in memory,
    // where a kept pointer could still find a picture.
    bytes.clear();
    bytes.shrink_to_fit();
    ASSERT_TRUE(m_image->IsValid());
    MemoryDC m(30, 20, kBack);
    EXPECT_TRUE(m_image->Draw(m.dc(), 0, 0));
    EXPECT_TRUE(ColourNear(m.Pixel(2, 5), kRed, 8));
    EXPECT_TRUE(ColourNear(m.Pixel(17, 5), kBlue, 8));

    const char junk[] = "not a picture at all";
    EXPECT_FALSE(m_image->LoadMemory(junk, 0));
    // The result is not checked here; what counts is that the picture is not valid afterwards.
    m_image->LoadMemory(junk, sizeof(junk));
    EXPECT_FALSE(m_image->IsValid());
}

TEST_F(ImageTest, SavesJpegThatLoadsBack)
{
    std::wstring jpeg = m_temp.File(L"saved.jpg");
    EXPECT_FALSE(m_image->SaveJpeg(jpeg.c_str())) << "nothing loaded yet";
    ASSERT_TRUE(m_image->LoadFile(m_path.c_str()));
    CLSID clsid = {};
    EXPECT_GE(m_image->GetEncoderClsid(L"image/jpeg", &clsid), 0);
    EXPECT_EQ(-1, m_image->GetEncoderClsid(L"image/JPEG", &clsid)) << "MIME types compare exactly";
    ASSERT_TRUE(m_image->SaveJpeg(jpeg.c_str()));

    std::unique_ptr<CUiImage> again(CUiImage::Create(1));
    ASSERT_TRUE(again->LoadFile(jpeg.c_str()));
    ASSERT_TRUE(again->IsValid());
    EXPECT_EQ(20u, again->GetWidth());
    MemoryDC m(30, 20, kBack);
    again->Draw(m.dc(), 0, 0);
    // JPEG is lossy, hence the tolerance of 40 instead of 8. Both probes stay at least 6 pixels
    // from the colour edge.
    EXPECT_TRUE(ColourNear(m.Pixel(3, 5), kRed, 40));
    EXPECT_TRUE(ColourNear(m.Pixel(16, 5), kBlue, 40));
}

TEST_F(ImageTest, MissingFileMakesAnEmptyPictureThatDrawsNothing)
{
    std::wstring missing = m_temp.File(L"nothing-here.png");
    // Loading reports success even for a missing file, so callers must ask IsValid to learn
    // whether there is a picture.
    EXPECT_TRUE(m_image->LoadFile(missing.c_str()));
    EXPECT_FALSE(m_image->IsValid());
    EXPECT_EQ(0u, m_image->GetWidth());
    EXPECT_EQ(0u, m_image->GetHeight());
    MemoryDC m(10, 10, kBack);
    m_image->Draw(m.dc(), 0, 0);
    EXPECT_EQ(kBack, m.Pixel(5, 5));

    std::unique_ptr<CUiImage> empty(CUiImage::Create(1));
    EXPECT_FALSE(empty->Draw(m.dc(), 0, 0));
    RECT rc = {0, 0, 5, 5};
    EXPECT_EQ(0, empty->DrawRect(m.dc(), rc));
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(0, empty->GetType());
}

}  // namespace
