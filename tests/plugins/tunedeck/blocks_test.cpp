// Fixed values of the pages: the clock block of a local time and the signal level's icon and text.
#include <gtest/gtest.h>
#include <string.h>
#include "page3gdlg.h"
#include "pagenormalsetdlg.h"
#include "tunedeckres.h"

namespace {

TEST(TunedeckBlocks, TimeBlockOfALocalTime)
{
    SYSTEMTIME time = {};
    time.wYear = 2013;
    time.wMonth = 10;
    time.wDay = 10;
    time.wHour = 7;
    time.wMinute = 15;
    time.wSecond = 59;
    DevTimeBlock block = CPageNormalSetDlg::MakeTimeBlock(time);
    // The year takes two bytes, low byte first: 2013 is 0x07DD, stored as DD 07. Month, day, hour,
    // minute and second follow in one byte each, so 15 minutes is 0F and 59 seconds is 3B.
    const uint8_t expected[7] = {0xDD, 0x07, 0x0A, 0x0A, 0x07, 0x0F, 0x3B};
    EXPECT_EQ(memcmp(&block, expected, 7), 0);
}

TEST(TunedeckBlocks, SignalLevels)
{
    // The text is 20 times the level with no upper limit, so 6 gives 120% and 255 gives 5100%. The
    // icons don't run in step with the levels: 1 to 4 use 204 to 207, but 5 uses 203.
    struct Case {
        int level;
        int icon;
        const char* percent;
    } cases[] = {
        {0, IDI_SIGNAL_NONE, "0%"},
        {1, 204, "20%"},
        {2, 205, "40%"},
        {3, 206, "60%"},
        {4, 207, "80%"},
        {5, 203, "100%"},
        {6, IDI_SIGNAL_NONE, "120%"},
        {255, 213, "5100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPage3gDlg::SignalIconId(c.level), c.icon) << c.level;
        EXPECT_EQ(CPage3gDlg::SignalPercentText(c.level), c.percent) << c.level;
    }
}

TEST(TunedeckBlocks, DeviceTextsAreReadWithinTheirField)
{
    char field[16];
    // With no terminator anywhere in the field, only the size passed to FieldText can end the
    // text.
    memset(field, 'S', sizeof(field));
    EXPECT_EQ(CConfigPage::FieldText(field, sizeof(field)), std::string(16, 'S'));
    field[3] = 0;
    EXPECT_EQ(CConfigPage::FieldText(field, sizeof(field)), "SSS");
}

TEST(TunedeckBlocks, WrittenTextsKeepTheFieldsTail)
{
    char field[8];
    memset(field, 0xA5, sizeof(field));
    CConfigPage::PutFieldText(field, sizeof(field), "abc");
    EXPECT_EQ(memcmp(field, "abc\0", 4), 0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(static_cast<uint8_t>(field[i]), 0xA5);
    // Eight bytes hold seven characters and the terminator, so the text is cut after "0123456".
    CConfigPage::PutFieldText(field, sizeof(field), "0123456789");
    EXPECT_EQ(std::string(field), "0123456");
}

}  // namespace
