/*
 * Checks the parts of the main window that work without a window on screen: the logo rectangle,
 * the status bar texts, the state of its three switch buttons, and the drag formats. The static
 * helpers of CTopBarDlg and CStatBarDlg take plain values or read the option singletons and return
 * a result to compare. Options, display flags and rights are shared by the whole process, so a
 * test that changes them sets each input it depends on and puts values back at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "core/dragdata.h"
#include "langfile.h"
#include "shell/maindlg.h"
#include "shell/resource.h"
#include "shell/statbardlg.h"
#include "shell/topbardlg.h"
#include "core/useroptions.h"
#include "usersetup.h"

namespace {
// Copies the text into a std::wstring, so that EXPECT_EQ compares characters and can print both
// sides on a failure.
std::wstring Str(const CString& text) { return std::wstring(static_cast<LPCWSTR>(text)); }

}  // namespace

TEST(TopBarLogo, FitsIntoTheTitleAreaWithoutEverGrowing)
{
    const RECT area = {100, 20, 300, 60};  // 200 x 40
    // Height is fitted first, then width, and the result is centred vertically. 800 x 80 becomes
    // 400 x 40, still wider than 200, so it ends as 200 x 20 with its top at 20 + (40 - 20) / 2 =
    // 30. 1000 x 10 already fits in height and becomes 200 x 2, with its top at 39.
    struct Case {
        int width, height;
        bool right;
        RECT expected;
    } cases[] = {
        {20, 10, false, {100, 35, 120, 45}},   // small: natural size, left edge, centred
        {20, 10, true, {280, 35, 300, 45}},    // small: against the right edge
        {80, 80, false, {100, 20, 140, 60}},   // too high: scaled to the height
        {400, 80, true, {100, 20, 300, 60}},   // scaled to the height it is 200 wide: fits exactly
        {800, 80, false, {100, 30, 300, 50}},  // too wide after the height: scaled to the width
        {1000, 10, true, {100, 39, 300, 41}},  // only too wide
        {200, 40, false, {100, 20, 300, 60}},  // exactly the area
    };
    for (const Case& c : cases) {
        RECT fit = CTopBarDlg::FitLogoRect(area, c.width, c.height, c.right);
        EXPECT_TRUE(EqualRect(&fit, &c.expected)) << c.width << "x" << c.height << " -> " << fit.left << "," << fit.top
                                                  << "," << fit.right << "," << fit.bottom;
    }
    const RECT none = {0, 0, 0, 0};
    // Right lies left of left, so the width is -10. The expected answer is the all-zero rectangle,
    // not a mirrored or negative one.
    const RECT noRoom = {300, 20, 290, 60};
    RECT fit = CTopBarDlg::FitLogoRect(noRoom, 20, 10, false);
    EXPECT_TRUE(EqualRect(&fit, &none)) << "an area with no width shows no logo";
    fit = CTopBarDlg::FitLogoRect(area, 0, 10, false);
    EXPECT_TRUE(EqualRect(&fit, &none)) << "a picture without width";
}

TEST(StatusBarTexts, RunTimeIsNotWrappedAtADay)
{
    TestLanguage language{39060};
    EXPECT_EQ(L"t39060: 100:00:00", Str(CStatBarDlg::FormatRunTime(100 * 3600)));
    EXPECT_EQ(L"t39060: 00:00:00", Str(CStatBarDlg::FormatRunTime(0)));
    // 90119 seconds are 25 whole hours and 119 seconds, which is 01:59. The hours run on past 24
    // instead of starting again.
    EXPECT_EQ(L"t39060: 25:01:59", Str(CStatBarDlg::FormatRunTime(25 * 3600 + 119)));
}

TEST(StatusBarTexts, CountsAndRatesAndNoDivisionWithoutDevices)
{
    TestLanguage language{39061, 30965, 39063, 10082, 30966, 39062, 30964};
    EXPECT_EQ(L"    t39061:3", Str(CStatBarDlg::FormatFlaggedText(3)));
    // The text shows the first, second, fourth and fifth count; the third does not appear in it.
    // The last is the divisor of both rates: 3 / 8 gives 37.50% and 1 / 8 gives 12.50%.
    CStatBarDlg::FleetCounts counts = {3, 1, 0, 2, 8};
    EXPECT_EQ(L"    t30965:3 / t39063:1 / t10082:2 / t30966:8    t39062:37.50% / t30964:12.50%",
              Str(CStatBarDlg::FormatStatisticsText(counts)));
    // With a total of zero both rates must read 0.00%, so the division has to be skipped.
    counts = {0, 0, 0, 0, 0};
    EXPECT_EQ(L"    t30965:0 / t39063:0 / t10082:0 / t30966:0    t39062:0.00% / t30964:0.00%",
              Str(CStatBarDlg::FormatStatisticsText(counts)));
    // 1 / 3 does not come out even and pins the rounding to two decimals. Only this part of the
    // text is searched for, as the layout is checked above.
    counts = {1, 0, 0, 0, 3};
    EXPECT_NE(std::wstring::npos, Str(CStatBarDlg::FormatStatisticsText(counts)).find(L"t39062:33.33%"));
}

TEST(StatusBarButtons, TableOverViewModeSwitchesAndFlags)
{
    CClientOptions& options = CClientOptions::GetInstance();
    SetRights("626");
    // Each row gives the inputs first, then what the three buttons must look like. A hide image
    // goes with a pane that is open: event list flag 1, lower switch 1, or layout mode 2 or 3 for
    // the right button. Image and tooltip are expected for hidden buttons too, so they must be
    // filled in whatever the visibility.
    struct Case {
        std::initializer_list<int> flags;
        int mode;
        uint32_t eventList;
        uint32_t lowerSwitch;
        // 1004, 1014, 1091: visible, the normal image, the tooltip.
        bool lowerShown;
        LPCWSTR lowerImage;
        int lowerTip;
        bool eventShown;
        LPCWSTR eventImage;
        int eventTip;
        bool rightShown;
        LPCWSTR rightImage;
        int rightTip;
    } cases[] = {
        {{},
         0,
         1,
         0,
         false,
         L"btn_show_down_normal.jpg",
         19986,
         true,
         L"btn_hide_down_normal.jpg",
         19990,
         false,
         L"btn_show_right_normal.jpg",
         19989},
        {{5, 6},
         0,
         0,
         1,
         true,
         L"btn_hide_down_normal.jpg",
         19987,
         true,
         L"btn_show_down_normal.jpg",
         19991,
         true,
         L"btn_show_right_normal.jpg",
         19989},
        {{5, 7},
         3,
         1,
         0,
         true,
         L"btn_show_down_normal.jpg",
         19986,
         true,
         L"btn_hide_down_normal.jpg",
         19990,
         true,
         L"btn_hide_right_normal.jpg",
         19988},
        {{5, 8},
         2,
         1,
         1,
         true,
         L"btn_hide_down_normal.jpg",
         19987,
         true,
         L"btn_hide_down_normal.jpg",
         19990,
         true,
         L"btn_hide_right_normal.jpg",
         19988},
        {{9},
         1,
         1,
         1,
         false,
         L"btn_show_down_normal.jpg",
         19986,
         true,
         L"btn_hide_down_normal.jpg",
         19990,
         false,
         L"btn_show_right_normal.jpg",
         19989},  // flag 9 without right 624
        {{5, 6, 7},
         4,
         1,
         1,
         false,
         L"btn_hide_down_normal.jpg",
         19987,
         false,
         L"btn_hide_down_normal.jpg",
         19990,
         false,
         L"btn_show_right_normal.jpg",
         19989},  // track playback hides all three
    };
    // All inputs that vary are set again for each row, because the options keep the values of the
    // row before.
    for (const Case& c : cases) {
        SetDisplayFlags(c.flags);
        options.SetLayoutMode(c.mode);
        options.SetEventListFlag(c.eventList);
        options.SetSwitchC(c.lowerSwitch);
        auto lower = CStatBarDlg::DescribeButton(IDC_STAT_LOWER);
        auto event = CStatBarDlg::DescribeButton(IDC_STAT_EVENT);
        auto right = CStatBarDlg::DescribeButton(IDC_STAT_RIGHT);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        EXPECT_EQ(c.lowerShown, lower.bVisible);
        EXPECT_STREQ(c.lowerImage, lower.pszNormal);
        EXPECT_EQ(c.lowerTip, lower.nTipId);
        EXPECT_EQ(c.eventShown, event.bVisible);
        EXPECT_STREQ(c.eventImage, event.pszNormal);
        EXPECT_EQ(c.eventTip, event.nTipId);
        EXPECT_EQ(c.rightShown, right.bVisible);
        EXPECT_STREQ(c.rightImage, right.pszNormal);
        EXPECT_EQ(c.rightTip, right.nTipId);
        // This button stays hidden in every row, whatever the flags and the mode.
        EXPECT_FALSE(CStatBarDlg::DescribeButton(IDC_STAT_UNUSED).bVisible);
    }
    // The EXPECT checks above do not leave the test when they fail, so these resets are reached
    // and later tests do not inherit the last row.
    SetDisplayFlags({});
    options.SetLayoutMode(0);
    options.SetEventListFlag(1);
    options.SetSwitchC(0);
    CRightList::GetInstance().SetFromServer(nullptr, 0);
}

TEST(MainWindowServices, DragFormatsAreRegisteredOnce)
{
    CDragFormats& formats = CDragFormats::GetInstance();
    UINT chn = formats.GetDevChnDragFormat();
    EXPECT_NE(0u, chn);
    EXPECT_EQ(chn, formats.GetDevChnDragFormat());
    // Windows returns the same id whenever the same name is registered, so registering it here
    // again proves which name the singleton used.
    EXPECT_EQ(chn, RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"));
    // The loops compare each of the six pairs once. Two equal ids would make one kind of drag look
    // like another to a drop target.
    UINT all[4] = {formats.GetDevNodeDragFormat(), chn, formats.GetVideoDragFormat(), formats.GetChnGroupDragFormat()};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(all[i], all[j]);
    EXPECT_EQ(all[3], RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"));
}
