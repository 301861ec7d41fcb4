// Formatting helpers: GPS texts in the three units, times, token lists, marker, file and alarm texts.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "langfile.h"
#include "tempfolder.h"
#include "uiformat.h"
#include "uiservices.h"

namespace {

// A chosen speed unit and the marker pictures' folder.
class TestServices : public CUiServices {
public:
    int unit = 0;
    int GetSpeedUnit() const override { return unit; }
    CString GetMarkerPictureDir() const override { return L"D:\\marks"; }
};

class FormatTest : public ::testing::Test {
protected:
    // Loads the text ids the tests use. A loaded text reads as "t" and its id, so an expected
    // "t20078" names the entry that was chosen.
    FormatTest()
        : m_lang({10004, 20077, 20078, 20079, 20080, 20081, 20082, 20083, 20084, 20085, 39664, 69419, 69428, 27001,
                  27002, 31092, 31093, 31094, 31095})
    {
        CUiServices::Install(&m_services);
    }
    // The services object is a member of this fixture, so it is uninstalled here, before the
    // members are destroyed and the installed pointer would dangle.
    ~FormatTest() override { CUiServices::Install(nullptr); }

    // Fields that are not passed stay zero through the initialiser, so each test sets just what it
    // checks.
    static GpsBlock Gps(uint32_t status, int lon, int lat, uint32_t speed = 0, uint32_t heading = 0)
    {
        GpsBlock g = {};
        g.nStatus = status;
        g.nLongitude = lon;
        g.nLatitude = lat;
        g.nSpeed = speed;
        g.nHeading = heading;
        return g;
    }
    TestLanguage m_lang;
    TestServices m_services;
};

TEST_F(FormatTest, CompassSectors)
{
    // Eight sectors of 45 degrees, each centred on its direction. The values fit (degrees + 22) /
    // 45, modulo 8: 22 gives 0, 23 gives 1, and 338 gives 8, which wraps to 0.
    const int cases[][2] = {{0, 0}, {22, 0}, {23, 1}, {67, 1}, {68, 2}, {337, 7}, {338, 0}, {359, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], GetCompassSector(c[0])) << c[0];
    EXPECT_STREQ(L"t20078", GetCompassText(45));
    // The bits of 0xFE00 lie above the nine that hold 315 and must be ignored: sector 7 gives text
    // 20077 + 7 = 20084. Without the valid bit the answer is text 20085, whatever the heading.
    EXPECT_STREQ(L"t20084", FormatGpsDirection(Gps(1, 1, 1, 0, 0xFE00 | 315)));
    EXPECT_STREQ(L"t20085", FormatGpsDirection(Gps(0, 1, 1, 0, 90)));
}

TEST_F(FormatTest, PositionNeedsTheValidBitAndBothCoordinates)
{
    // Coordinates are stored in millionths of a degree. A zero longitude makes the combined
    // position count as missing, while the longitude alone is still printed as 0.000000; the
    // single functions look at the valid bit.
    EXPECT_STREQ(L"113.500000, 22.250000", FormatGpsPosition(Gps(1, 113500000, 22250000)));
    GpsBlock zeroLon = Gps(1, 0, 22250000);
    EXPECT_STREQ(L"t20085", FormatGpsPosition(zeroLon));
    EXPECT_STREQ(L"0.000000", FormatGpsLongitude(zeroLon));
    GpsBlock noFix = Gps(0, 113500000, 22250000);
    EXPECT_STREQ(L"", FormatGpsLongitude(noFix));
    EXPECT_STREQ(L"", FormatGpsLatitude(noFix));
    EXPECT_STREQ(L"t20085", FormatGpsPosition(noFix));
    // The whole-degree part is 0 here, so the minus sign would be lost if it were taken from that
    // part alone.
    EXPECT_STREQ(L"-0.000001", FormatLatitudeValue(-1));
    EXPECT_EQ(113500000, ParseCoordinate(L"113.5"));
    // Digits after the sixth decimal are cut, not rounded: rounding would give -22123457.
    EXPECT_EQ(-22123456, ParseCoordinate(L"-22.123456789"));
    EXPECT_EQ(0, ParseCoordinate(L"east"));
}

TEST_F(FormatTest, SpeedsAndDistancesInEachUnit)
{
    struct Case {
        int unit;
        LPCWSTR speed, distance, distanceBare;
    };
    // The figures match factors of about 0.6214 and 0.54 on kilometres: 12.5 x 0.54 = 6.75. A unit
    // outside 0 to 2 gives empty texts, not a default unit.
    const Case cases[] = {
        {0, L"12.50 km/h", L"100.00 km", L"100.00"},
        {1, L"7.77 mp/h", L"62.14 mp", L"62.14"},
        {2, L"6.75 kn", L"54.00 n mile", L"54.00"},
        {3, L"", L"", L""},
        {-1, L"", L"", L""},
    };
    for (const Case& c : cases) {
        m_services.unit = c.unit;
        EXPECT_STREQ(c.speed, FormatSpeedValue(12.5)) << c.unit;
        EXPECT_STREQ(c.distance, FormatDistance(100, true)) << c.unit;
        EXPECT_STREQ(c.distanceBare, FormatDistance(100, false)) << c.unit;
    }
    m_services.unit = 0;
    // Only the low 14 bits are the speed.
    EXPECT_STREQ(L"12.50 km/h", FormatGpsSpeed(Gps(1, 1, 1, 0xC000 | 125)));
    // The stored speed is in tenths, so 125 is 12.5, and heading 90 falls in sector 2, which is
    // text 20079.
    EXPECT_STREQ(L"12.50 km/h(t20079)", FormatGpsSpeedAndDirection(Gps(1, 1, 1, 125, 90)));
    GpsBlock g = Gps(1, 1, 1);
    // Mileage counts thousandths and is rounded: 12.346 becomes 12.35. The oil value below counts
    // hundredths.
    g.nMileage = 12346;
    EXPECT_STREQ(L"12.35 km", FormatMileage(g));
    EXPECT_STREQ(L"12.34 t39664", FormatOilValue(1234));
}

TEST_F(FormatTest, TimesAndDurations)
{
    EXPECT_STREQ(L"2000-00-00 00:00:00", FormatSystemTime(UnpackDateTime(0)));
    // From the lowest bit up: year since 2000 (6 bits), month (4), day (5), hour (5), minute (6)
    // and second (6), 32 bits in all. All ones therefore give 2063-15-31 31:63:63.
    uint32_t packed = 24u | (2u << 6) | (29u << 10) | (23u << 15) | (59u << 20) | (58u << 26);
    SYSTEMTIME t = UnpackDateTime(packed);
    EXPECT_STREQ(L"2024-02-29 23:59:58", FormatSystemTime(t));
    EXPECT_EQ(0, t.wMilliseconds);
    EXPECT_STREQ(L"2063-15-31 31:63:63", FormatSystemTime(UnpackDateTime(0xFFFFFFFFu))) << "no range check";
    EXPECT_STREQ(L"01:01:01", FormatDuration(3661));
    // Hours are not wrapped into days: 360000 / 3600 = 100, printed with three digits.
    EXPECT_STREQ(L"100:00:00", FormatDuration(360000));
    EXPECT_STREQ(L"00:00:00", FormatDuration(0));
    EXPECT_STREQ(L"7-3-1", FormatDate(7, 3, 1));
}

TEST_F(FormatTest, SplitToIntsStopsAtTheArraysCapacity)
{
    // The -9 fill shows which entries were written: two tokens must leave the third as it was.
    int values[4] = {-9, -9, -9, -9};
    EXPECT_EQ(2, SplitToInts(L"12-34", L"-", values, 4));
    EXPECT_EQ(12, values[0]);
    EXPECT_EQ(34, values[1]);
    EXPECT_EQ(-9, values[2]);

    int two[2] = {0, 0};
    int guard = -9;
    // The result is the number of values stored, 2, and not the five tokens in the text.
    EXPECT_EQ(2, SplitToInts(L"1-2-3-4-5", L"-", two, 2));
    EXPECT_EQ(2, two[1]);
    EXPECT_EQ(-9, guard);

    EXPECT_EQ(3, SplitToInts(L"5,6-7", L",", values, 4))
        << "the first token ends at a given separator, the others at '-'";
    EXPECT_EQ(5, values[0]);
    EXPECT_EQ(6, values[1]);
    EXPECT_EQ(7, values[2]);
    EXPECT_EQ(0, SplitToInts(L"", L"-", values, 4));
    EXPECT_EQ(0, SplitToInts(L"1-2", L"-", values, 0));
}

TEST_F(FormatTest, SplitTextKeepsEmptyPiecesButNotAnEmptyRest)
{
    struct Case {
        LPCWSTR text;
        std::vector<CString> pieces;
    };
    // The separator after "b" leaves an empty rest, which is dropped, while the empty piece
    // between two commas and the one before a leading comma are kept.
    const Case cases[] = {
        {L"a,,b,", {L"a", L"", L"b"}},
        {L"a,b", {L"a", L"b"}},
        {L",x", {L"", L"x"}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        std::vector<CString> list;
        SplitText(c.text, L',', list);
        EXPECT_EQ(c.pieces, list) << c.text;
    }
}

TEST_F(FormatTest, MarkerFileAndAlarmTexts)
{
    EXPECT_STREQ(L"D:\\marks\\7.jpg", GetMarkerPicturePath(7));
    // Marker types count from 1, so 1 to 10 map to texts 69419 to 69428, and 11 gives an empty
    // text. File types and alarm flags count from 0: file type 1 is 27001 + 1.
    EXPECT_STREQ(L"t69419", GetMarkerTypeText(1));
    EXPECT_STREQ(L"t69428", GetMarkerTypeText(10));
    EXPECT_STREQ(L"", GetMarkerTypeText(11));
    EXPECT_STREQ(L"t27002", GetFileTypeText(1));
    EXPECT_STREQ(L"", GetFileTypeText(2));
    EXPECT_STREQ(L"t31092", GetAlarmFlagText1(0));
    EXPECT_STREQ(L"t31095", GetAlarmFlagText2(3));
}

}  // namespace
