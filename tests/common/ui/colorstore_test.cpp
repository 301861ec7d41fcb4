// The colour set: keys, defaults per style, reading "r,g,b", and the paint routines.
#include <gtest/gtest.h>
#include "memorydc.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "uiservices.h"
#include "uitheme.h"

namespace {

class ColorStoreTest : public ::testing::Test {
protected:
    // A program folder with UIStyle.ini selecting `style` (or no UI_STYLE when 0) and the given
    // color_config.ini in the style's folder.
    void Setup(int style, const std::string& colors)
    {
        std::string ini = "[CONFIG]\r\n";
        if (style)
            ini += "UI_STYLE=" + std::to_string(style) + "\r\n";
        // For style 0 this writes a STYLE0 section that no UI_STYLE line selects, so the theme has
        // to fall back by itself.
        ini += "[STYLE" + std::to_string(style) + "]\r\nFOLDER=Mine\r\n";
        TempFolder::WriteFile(m_temp.File(L"UIStyle.ini"), ini);
        // CreateDirectoryW makes one level at a time, so Theme must come before Mine. On a second
        // Setup both calls fail because the folders exist, which does no harm.
        CreateDirectoryW(m_temp.File(L"Theme").c_str(), nullptr);
        CreateDirectoryW(m_temp.File(L"Theme\\Mine").c_str(), nullptr);
        // Empty colours write no file, but they do not remove one either: a test that wants the
        // defaults must not have written colours before.
        if (!colors.empty())
            TempFolder::WriteFile(m_temp.File(L"Theme\\Mine\\color_config.ini"), "[COLOR]\r\n" + colors);
        // The theme lives only until Setup returns, so the store has to read what it needs during
        // LoadColors.
        CUiTheme theme(m_temp.Path().c_str());
        m_store.LoadColors(theme);
    }
    TempFolder m_temp;
    CUiColorStore m_store;
};

// Keys run from 1 to 50, and an index past the end gives an empty string. The odd spellings are
// the names looked up in color_config.ini, so correcting one would lose the colour stored under
// it.
TEST_F(ColorStoreTest, KeysAreSpelledAsStored)
{
    EXPECT_STREQ(L"m_dwRGBTreeCtrlBK", CUiColorStore::GetKey(1));
    EXPECT_STREQ(L"m_dwRGBPVFramWnd", CUiColorStore::GetKey(24));
    EXPECT_STREQ(L"m_dwRGBPlaybackSilderCtrl[2]", CUiColorStore::GetKey(49));
    EXPECT_STREQ(L"m_dwRGBTopTagText", CUiColorStore::GetKey(50));
    EXPECT_STREQ(L"", CUiColorStore::GetKey(51));
}

// Only the low eight bits of a number count: 300 - 256 = 44, -1 gives 255, 256 gives 0 and 511
// gives 255. A part that is missing or not a number is 0, and a fourth number is ignored.
TEST_F(ColorStoreTest, ValuesAreCutToEightBitsAndMissingNumbersAreZero)
{
    Setup(1,
          "m_dwRGBQEVDlg=300,0,0\r\nm_dwRGBDlgPaneNav=10,20\r\nm_dwRGBDlgPaneEvent=1,2,3,4\r\n"
          "m_dwRGBRecSearch=x,7,y\r\nm_dwRGBTopTagText=-1,256,511\r\n");
    EXPECT_EQ(RGB(44, 0, 0), m_store.GetColor(2));
    EXPECT_EQ(RGB(10, 20, 0), m_store.GetColor(7));
    EXPECT_EQ(RGB(1, 2, 3), m_store.GetColor(19));
    EXPECT_EQ(RGB(0, 7, 0), m_store.GetRecordSearchColor());
    EXPECT_EQ(RGB(255, 0, 255), m_store.GetColor(50));
    EXPECT_EQ(RGB(242, 245, 249), m_store.GetColor(1)) << "a missing key takes the default";
    EXPECT_EQ(0u, m_store.GetColor(0));
}

TEST_F(ColorStoreTest, DefaultsFollowTheStyle)
{
    struct Case {
        int style;
        COLORREF tree, slider2;
    };
    // Style 2 has its own set; 1, 3 and no UI_STYLE at all share the first.
    const Case cases[] = {{2, RGB(198, 225, 252), RGB(248, 248, 248)},
                          {1, RGB(242, 245, 249), RGB(24, 116, 205)},
                          {3, RGB(242, 245, 249), RGB(24, 116, 205)},
                          {0, RGB(242, 245, 249), RGB(24, 116, 205)}};
    // One store is loaded again for each row, so a style 2 colour left behind would show up in the
    // rows after it.
    for (const Case& c : cases) {
        Setup(c.style, "");
        EXPECT_EQ(c.tree, m_store.GetColor(1)) << c.style;
        EXPECT_EQ(c.slider2, m_store.GetPlaybackProgressColor()) << c.style;
        EXPECT_EQ(RGB(48, 48, 49), m_store.GetPlaybackThumbColor()) << c.style;
    }
}

// Each key gets a colour of its own, so a pixel tells which member painted it. The routines share
// one canvas and paint over each other, so the checks must directly follow their call.
TEST_F(ColorStoreTest, PaintRoutinesUseTheirMembers)
{
    Setup(1,
          "m_dwRGBQEVDlg=255,0,0\r\nm_dwRGBDlgPaneCam[0]=1,1,1\r\nm_dwRGBDlgPaneCam[1]=2,2,2\r\n"
          "m_dwRGBPaneTrackBackControlTitle[0]=3,3,3\r\nm_dwRGBDlgPaneView[0]=4,4,4\r\n"
          "m_dwRGBDlgPaneView[3]=5,5,5\r\nm_dwRGBResSearch[0]=6,6,6\r\nm_dwRGBResSearch[3]=7,7,7\r\n");
    MemoryDC m(100, 60, RGB(9, 9, 9));
    RECT all = {0, 0, 100, 60};
    m_store.PaintMainBack(m.dc(), all);
    EXPECT_EQ(RGB(255, 0, 0), m.Pixel(50, 30)) << "255,0,0 paints the main background pure red";

    m_store.PaintCameraPane(m.dc(), all);
    // The two points lie on either side of an edge: row 20 still has the first camera colour and
    // row 21 the second.
    EXPECT_EQ(RGB(1, 1, 1), m.Pixel(50, 20));
    EXPECT_EQ(RGB(2, 2, 2), m.Pixel(50, 21));
    m_store.PaintTrackBackBar(m.dc(), all, FALSE);
    EXPECT_EQ(RGB(3, 3, 3), m.Pixel(50, 30));

    struct FullScreen : CUiServices {
        bool on = false;
        bool IsFullScreen() const override { return on; }
    } services;
    CUiServices::Install(&services);
    m_store.PaintViewPane(m.dc(), all, L"", FALSE);
    EXPECT_EQ(RGB(5, 5, 5), m.Pixel(50, 24)) << "the title band's line";
    EXPECT_EQ(RGB(4, 4, 4), m.Pixel(50, 40));
    services.on = true;
    m_store.PaintViewPane(m.dc(), all, L"", FALSE);
    EXPECT_EQ(RGB(4, 4, 4), m.Pixel(50, 24)) << "no title band in full screen";
    // The installed pointer refers to a local object, so it has to be taken back before the test
    // returns.
    CUiServices::Install(nullptr);

    m_store.PaintResourceSearchPane(m.dc(), all);
    // Colour 3 appears in the top row, at row 25 and beside the left edge, colour 0 in the area
    // below; a point moved by a few pixels may land on the other one.
    EXPECT_EQ(RGB(7, 7, 7), m.Pixel(50, 0));
    EXPECT_EQ(RGB(7, 7, 7), m.Pixel(50, 25));
    EXPECT_EQ(RGB(7, 7, 7), m.Pixel(1, 40));
    EXPECT_EQ(RGB(6, 6, 6), m.Pixel(50, 40));
}

}  // namespace
