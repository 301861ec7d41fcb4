/*
 * Checks how framecodec makes record file names and reads them back, calling the exports of a real
 * DLL copy. The fixture loads and initialises a fresh copy for each of its tests, while one test
 * outside it leaves Initialize out to see the calls refused. Expected names are written out in
 * full, and buffers are filled with a known byte first, so that a stray write shows up as well as
 * a wrong result. The last test joins both halves by parsing what the maker wrote.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "framecodeccopy.h"

namespace {
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    return t;
}

class RecordNames : public testing::Test {
protected:
    // Load has to come first because it fills the pointer that Initialize is called through. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(copy.Load());
        ASSERT_NE(nullptr, copy.fc.Initialize(nullptr)) << "no plug-in is needed for names";
    }
    FramecodecCopy copy;
};
}

// Both calls get arguments that succeed elsewhere in these tests, so the 1 can only come from the
// missing Initialize. The name buffer must keep its text.
TEST(RecordNamesBeforeInitialise, GiveOne)
{
    FramecodecCopy copy;
    ASSERT_TRUE(copy.Load());
    SYSTEMTIME t = Time(2013, 5, 7, 8, 9, 10);
    char name[64] = "kept";
    EXPECT_EQ(1, copy.fc.MakeRecName(nullptr, &t, &t, 0, 0, name));
    RecFileInfo info = {};
    EXPECT_EQ(1, copy.fc.GetRecFileInfo(nullptr, "a\\XXXXXXXX-130507-080910-080910-20010100.grec", &info));
    EXPECT_STREQ("kept", name);
}

TEST_F(RecordNames, MakerWritesTheFixedName)
{
    // The last group carries the type and the channel plus one: channel 2 with type 1 gives
    // 20020300, channel 0 with type 0 gives 20010100. Any type other than 0, even -1, is written
    // like 1.
    const struct {
        SYSTEMTIME start;
        int channel, type;
        const char* name;
    } kCases[] = {
        {Time(2013, 5, 7, 8, 9, 10), 0, 0, "XXXXXXXX-130507-080910-080910-20010100.grec"},
        {Time(2013, 5, 7, 8, 9, 10), 2, 1, "XXXXXXXX-130507-080910-080910-20020300.grec"},
        {Time(2000, 1, 1, 0, 0, 0), 8, 7, "XXXXXXXX-000101-000000-000000-20020900.grec"},
        {Time(2099, 12, 31, 23, 59, 59), 3, -1, "XXXXXXXX-991231-235959-235959-20020400.grec"},
    };
    for (const auto& row : kCases) {
        char out[64];
        memset(out, 0x5A, sizeof(out));
        // An end time that differs from the start shows that it is ignored: both time groups of
        // the name repeat the start.
        SYSTEMTIME other = Time(2020, 2, 2, 2, 2, 2);
        EXPECT_EQ(0, copy.fc.MakeRecName(nullptr, &row.start, &other, row.channel, row.type, out));
        EXPECT_STREQ(row.name, out);
        EXPECT_EQ(43u, strlen(out));
        // The name takes bytes 0 to 42 and its terminator byte 43, so the filler must survive from
        // 44 on.
        for (size_t i = 44; i < sizeof(out); ++i)
            ASSERT_EQ(0x5A, static_cast<unsigned char>(out[i])) << "byte " << i;
    }
}

TEST_F(RecordNames, MakerRefusesWhatWouldNotFitAndWritesNothing)
{
    // Each row breaks one field's width. The channel is written plus one, so 9 would become 10,
    // and hour 100 needs three digits. Years must lie in 2000 to 2099 because only two digits are
    // kept.
    const struct {
        SYSTEMTIME start;
        int channel;
    } kCases[] = {
        {Time(2013, 5, 7, 8, 9, 10), 9},  // channel field would take two digits
        {Time(2013, 5, 7, 8, 9, 10), 100}, {Time(2013, 5, 7, 8, 9, 10), -1},
        {Time(1999, 12, 31, 8, 9, 10), 0},  // year before 2000
        {Time(2100, 1, 1, 8, 9, 10), 0},   {Time(2013, 5, 7, 100, 9, 10), 0},
    };
    for (const auto& row : kCases) {
        char out[64];
        memset(out, 0x5A, sizeof(out));
        EXPECT_EQ(1, copy.fc.MakeRecName(nullptr, &row.start, nullptr, row.channel, 0, out))
            << row.start.wYear << " " << row.channel;
        // The whole buffer is checked, first byte included, so a refusal may not leave even a
        // partial name or a terminator behind.
        for (char c : out)
            ASSERT_EQ(0x5A, static_cast<unsigned char>(c));
    }
    EXPECT_EQ(1, copy.fc.MakeRecName(nullptr, nullptr, nullptr, 0, 0, nullptr));
}

// The pattern has the same groups as a made name, 8-6-6-6-8 characters with four dashes and the
// five of the extension, which gives 43.
TEST_F(RecordNames, FindPattern)
{
    char out[64];
    memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(0, copy.fc.MakeRecFind(nullptr, out));
    EXPECT_STREQ("********-******-******-******-********.grec", out);
    EXPECT_EQ(43u, strlen(out));
}

TEST_F(RecordNames, ParserReadsTheFields)
{
    RecFileInfo info;
    memset(&info, 0, sizeof(info));
    // The name holds neither a weekday nor milliseconds, so these values show that the parser
    // fills single fields and does not clear the structure.
    info.stStart.wDayOfWeek = 4;
    info.stStart.wMilliseconds = 321;
    ASSERT_EQ(0, copy.fc.GetRecFileInfo(nullptr, "D:\\rec\\XXXXXXXX-130507-080910-080910-20020300.grec", &info));
    EXPECT_EQ(2, info.nChannel);
    EXPECT_EQ(1, info.nAlarm);
    EXPECT_EQ(2013, info.stStart.wYear);
    EXPECT_EQ(5, info.stStart.wMonth);
    EXPECT_EQ(7, info.stStart.wDay);
    EXPECT_EQ(8, info.stStart.wHour);
    EXPECT_EQ(9, info.stStart.wMinute);
    EXPECT_EQ(10, info.stStart.wSecond);
    EXPECT_EQ(4, info.stStart.wDayOfWeek) << "kept from the caller";
    EXPECT_EQ(321, info.stStart.wMilliseconds);
    // stEnd started as zeros, so equality means that the whole start was copied, including the
    // weekday and milliseconds the caller had set.
    EXPECT_EQ(0, memcmp(&info.stStart, &info.stEnd, sizeof(SYSTEMTIME)));
}

TEST_F(RecordNames, ParserCases)
{
    // For rows whose result is 1 the -9 values are placeholders: the loop moves on before it
    // compares them.
    const struct {
        const char* path;
        int result;
        int channel;
        int alarm;
        int month;
    } kCases[] = {
        {"D:\\rec\\XXXXXXXX-130507-080910-080910-20010100.grec", 0, 0, 0, 5},
        {"D:\\rec\\XXXXXXXX-130507-080910-080910-20030900.grec", 0, 8, 1, 5},
        // The last "/" wins over any "\".
        {"D:\\x/y\\z/ABCDEFGH-130507-080910-000000-20010200.grec", 0, 1, 0, 5},
        // An unreadable number keeps the one before it (here the year's 13).
        {"C:\\XXXXXXXX-13xx07-080910-080910-20010100.grec", 0, 0, 0, 13},
        {"XXXXXXXX-130507-080910-080910-20010100.grec", 1, -9, -9, -9},       // no folder separator
        {"C:\\XXXXXXXX-130507-080910-080910-200101000.grec", 1, -9, -9, -9},  // 44 characters
        {"C:\\XXXXXXXX-130507-080910-080910-200101.grec", 1, -9, -9, -9},
        {"C:\\XXXXXXXX+130507-080910-080910-20010100.grec", 1, -9, -9, -9},  // no dash at 8
        {"C:\\XXXXXXXX-130507-080910+080910-20010100.grec", 1, -9, -9, -9},  // no dash at 22
        {"C:\\", 1, -9, -9, -9},
    };
    for (const auto& row : kCases) {
        RecFileInfo info;
        // A non-zero filler makes any write by a refused call visible, even a write of zeros.
        memset(&info, 0xA5, sizeof(info));
        const RecFileInfo untouched = info;
        EXPECT_EQ(row.result, copy.fc.GetRecFileInfo(nullptr, row.path, &info)) << row.path;
        if (row.result != 0) {
            EXPECT_EQ(0, memcmp(&info, &untouched, sizeof(info))) << row.path;
            continue;
        }
        EXPECT_EQ(row.channel, info.nChannel) << row.path;
        EXPECT_EQ(row.alarm, info.nAlarm) << row.path;
        EXPECT_EQ(row.month, info.stStart.wMonth) << row.path;
    }
    RecFileInfo info = {};
    EXPECT_EQ(1, copy.fc.GetRecFileInfo(nullptr, nullptr, &info));
}

TEST_F(RecordNames, MadeNamesParseBack)
{
    // Channels 0 to 8 are the full range the maker accepts, since 9 is refused above.
    for (int channel = 0; channel <= 8; ++channel) {
        for (int type : {0, 1}) {
            SYSTEMTIME start = Time(2024, 11, 30, 23, 5, 7);
            std::string path = "E:\\Record\\";
            // Exactly 43 characters and the terminator, the smallest buffer a name fits in.
            char name[44];
            ASSERT_EQ(0, copy.fc.MakeRecName(nullptr, &start, nullptr, channel, type, name));
            path += name;
            RecFileInfo info = {};
            ASSERT_EQ(0, copy.fc.GetRecFileInfo(nullptr, path.c_str(), &info));
            EXPECT_EQ(channel, info.nChannel);
            EXPECT_EQ(type == 0 ? 0 : 1, info.nAlarm);
            EXPECT_EQ(2024, info.stStart.wYear);
            EXPECT_EQ(7, info.stStart.wSecond);
        }
    }
}
