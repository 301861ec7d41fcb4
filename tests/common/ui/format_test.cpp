// Formatting and record helpers: GPS texts in the three units, times, token lists, channel lists,
// device folders kept inside their base, and the device record conversion.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "filerecord.h"
#include "langfile.h"
#include "recordhelpers.h"
#include "tempfolder.h"
#include "uiformat.h"
#include "uiservices.h"

namespace {

// A device store of one device (id 7, number "D100", name "Bus a/b") and a chosen speed unit.
class TestServices : public CUiServices {
public:
    int unit = 0;
    int GetSpeedUnit() const override { return unit; }
    CString GetMarkerPictureDir() const override { return L"D:\\marks"; }
    bool FindChannelNameById(int id, int channel, CString& name) const override
    {
        if (id != 7)
            return false;
        name.Format(L"cam%c", L'A' + channel);
        return true;
    }
    bool FindDeviceByIdno(LPCWSTR number, int channel, CString& name, CString& idno, CString& ch) const override
    {
        if (wcscmp(number, L"D100") != 0)
            return false;
        name = L"Bus a/b";
        idno = L"D100";
        ch.Format(L"cam%d", channel);
        return true;
    }
};

class FormatTest : public ::testing::Test {
protected:
    FormatTest()
        : m_lang({10004, 20077, 20078, 20079, 20080, 20081, 20082, 20083, 20084, 20085, 39664, 69419, 69428, 27001,
                  27002, 31092, 31093, 31094, 31095})
    {
        CUiServices::Install(&m_services);
    }
    ~FormatTest() override { CUiServices::Install(nullptr); }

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
    const int cases[][2] = {{0, 0}, {22, 0}, {23, 1}, {67, 1}, {68, 2}, {337, 7}, {338, 0}, {359, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], GetCompassSector(c[0])) << c[0];
    EXPECT_STREQ(L"t20078", GetCompassText(45));
    EXPECT_STREQ(L"t20084", FormatGpsDirection(Gps(1, 1, 1, 0, 0xFE00 | 315)));
    EXPECT_STREQ(L"t20085", FormatGpsDirection(Gps(0, 1, 1, 0, 90)));
}

TEST_F(FormatTest, PositionNeedsTheValidBitAndBothCoordinates)
{
    EXPECT_STREQ(L"113.500000, 22.250000", FormatGpsPosition(Gps(1, 113500000, 22250000)));
    GpsBlock zeroLon = Gps(1, 0, 22250000);
    EXPECT_STREQ(L"t20085", FormatGpsPosition(zeroLon));
    EXPECT_STREQ(L"0.000000", FormatGpsLongitude(zeroLon));
    GpsBlock noFix = Gps(0, 113500000, 22250000);
    EXPECT_STREQ(L"", FormatGpsLongitude(noFix));
    EXPECT_STREQ(L"", FormatGpsLatitude(noFix));
    EXPECT_STREQ(L"t20085", FormatGpsPosition(noFix));
    EXPECT_STREQ(L"-0.000001", FormatLatitudeValue(-1));
    EXPECT_EQ(113500000, ParseCoordinate(L"113.5"));
    EXPECT_EQ(-22123456, ParseCoordinate(L"-22.123456789"));
    EXPECT_EQ(0, ParseCoordinate(L"east"));
}

TEST_F(FormatTest, SpeedsAndDistancesInEachUnit)
{
    struct Case {
        int unit;
        LPCWSTR speed, distance, distanceBare;
    };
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
    EXPECT_STREQ(L"12.50 km/h(t20079)", FormatGpsSpeedAndDirection(Gps(1, 1, 1, 125, 90)));
    GpsBlock g = Gps(1, 1, 1);
    g.nMileage = 12346;
    EXPECT_STREQ(L"12.35 km", FormatMileage(g));
    EXPECT_STREQ(L"12.34 t39664", FormatOilValue(1234));
}

TEST_F(FormatTest, TimesAndDurations)
{
    EXPECT_STREQ(L"2000-00-00 00:00:00", FormatSystemTime(UnpackDateTime(0)));
    uint32_t packed = 24u | (2u << 6) | (29u << 10) | (23u << 15) | (59u << 20) | (58u << 26);
    SYSTEMTIME t = UnpackDateTime(packed);
    EXPECT_STREQ(L"2024-02-29 23:59:58", FormatSystemTime(t));
    EXPECT_EQ(0, t.wMilliseconds);
    EXPECT_STREQ(L"2063-15-31 31:63:63", FormatSystemTime(UnpackDateTime(0xFFFFFFFFu))) << "no range check";
    EXPECT_STREQ(L"01:01:01", FormatDuration(3661));
    EXPECT_STREQ(L"100:00:00", FormatDuration(360000));
    EXPECT_STREQ(L"00:00:00", FormatDuration(0));
    EXPECT_STREQ(L"7-3-1", FormatDate(7, 3, 1));
}

TEST_F(FormatTest, SplitToIntsStopsAtTheArraysCapacity)
{
    int values[4] = {-9, -9, -9, -9};
    EXPECT_EQ(2, SplitToInts(L"12-34", L"-", values, 4));
    EXPECT_EQ(12, values[0]);
    EXPECT_EQ(34, values[1]);
    EXPECT_EQ(-9, values[2]);

    int two[2] = {0, 0};
    int guard = -9;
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

TEST_F(FormatTest, ChannelListsAndTexts)
{
    EXPECT_STREQ(L"camA,camC", FormatChannelList(7, 5));
    EXPECT_STREQ(L"t100041,t100043", FormatChannelList(8, 5));
    EXPECT_STREQ(L"t1000412", FormatChannelList(8, 0x1800)) << "bits above 11 are not channels";
    EXPECT_STREQ(L"", FormatChannelList(7, 0));

    CString name = L"keep", number = L"keep", channel = L"keep";
    EXPECT_FALSE(GetDeviceChannelNames(L"d100", 0, name, number, channel)) << "exact comparison";
    EXPECT_STREQ(L"keep", name);
    EXPECT_TRUE(GetDeviceChannelNames(L"D100", 2, name, number, channel));
    EXPECT_STREQ(L"Bus a/b", name);
    EXPECT_STREQ(L"cam2", channel);

    EXPECT_STREQ(L"D:\\marks\\7.jpg", GetMarkerPicturePath(7));
    EXPECT_STREQ(L"t69419", GetMarkerTypeText(1));
    EXPECT_STREQ(L"t69428", GetMarkerTypeText(10));
    EXPECT_STREQ(L"", GetMarkerTypeText(11));
    EXPECT_STREQ(L"t27002", GetFileTypeText(1));
    EXPECT_STREQ(L"", GetFileTypeText(2));
    EXPECT_STREQ(L"t31092", GetAlarmFlagText1(0));
    EXPECT_STREQ(L"t31095", GetAlarmFlagText2(3));
    EXPECT_STREQ(L"b-c.txt", GetSafeFileName(L"a/b:c.txt"));
    EXPECT_STREQ(L"x.avi", GetSafeFileName(L"C:\\rec/x\\x.avi"));
    EXPECT_STREQ(L"name-1", GetSafeFileName(L"name:1"));
}

TEST_F(FormatTest, DeviceFoldersStayInsideTheBase)
{
    TempFolder temp;
    const std::wstring base = temp.Path();
    auto record = [](const char* idno, uint32_t y, uint32_t m, uint32_t d) {
        FileRecord r = {};
        strncpy(r.szDevId, idno, sizeof(r.szDevId) - 1);
        r.dwYear = y;
        r.dwMonth = m;
        r.dwDay = d;
        r.dwValue308 = 1;
        return r;
    };
    struct Case {
        const char* idno;
        LPCWSTR sub;
    };
    const Case cases[] = {
        {"12345", L"12345\\2024-02-29\\"},
        {"D100", L"Bus a_b(D100)\\2024-02-29\\"},
        {"..", L"_\\2024-02-29\\"},
        {"..\\..\\evil", L".._.._evil\\2024-02-29\\"},
        {"C:\\x", L"C__x\\2024-02-29\\"},
        {"CON", L"_CON\\2024-02-29\\"},
        {"lpt1.txt", L"_lpt1.txt\\2024-02-29\\"},
        {"tab\there", L"tab_here\\2024-02-29\\"},
        {"", L"_\\2024-02-29\\"},
    };
    for (const Case& c : cases) {
        CString folder = MakeDeviceDateFolder(base.c_str(), record(c.idno, 2024, 2, 29));
        EXPECT_STREQ((base + c.sub).c_str(), folder) << c.idno;
        DWORD attributes = GetFileAttributesW(folder);
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.idno;
    }
    // A device number that fills its field without a terminator is cut at the field.
    FileRecord full = record("", 2024, 1, 2);
    memset(full.szDevId, 'A', sizeof(full.szDevId));
    full.dwValue308 = 0x41414141;
    EXPECT_STREQ((base + std::wstring(31, L'A') + L"\\2024-01-02\\").c_str(), MakeDeviceDateFolder(base.c_str(), full));

    const uint32_t impossible[][3] = {{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 5}, {2024, 4, 31},
                                      {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& d : impossible) {
        EXPECT_STREQ(L"", MakeDeviceDateFolder(base.c_str(), record("999", d[0], d[1], d[2])))
            << d[0] << "-" << d[1] << "-" << d[2];
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((base + L"999").c_str())) << "nothing created";
}

TEST_F(FormatTest, FileLengthsAndFolders)
{
    TempFolder temp;
    std::wstring file = temp.File(L"five.bin");
    TempFolder::WriteFile(file, "12345");
    ULONGLONG length = 99;
    EXPECT_TRUE(GetFileLength(file.c_str(), length));
    EXPECT_EQ(5u, length);
    length = 99;
    EXPECT_FALSE(GetFileLength(temp.File(L"none.bin").c_str(), length));
    EXPECT_EQ(99u, length) << "untouched when the file does not exist";

    EXPECT_TRUE(EnsureFolder(temp.File(L"one").c_str()));
    EXPECT_TRUE(EnsureFolder(temp.File(L"one").c_str())) << "exists already";
    EXPECT_FALSE(EnsureFolder(temp.File(L"two\\three").c_str())) << "one level only";
    EXPECT_FALSE(EnsureFolder(L""));
}

TEST_F(FormatTest, DeviceInfoTextsConvertWithinTheirFields)
{
    std::vector<uint8_t> source(856, 0), destination(856, 0xEE);
    auto put = [&](size_t offset, const char* text) { memcpy(source.data() + offset, text, strlen(text)); };
    // Device number fills its 32 bytes with no terminator.
    memset(source.data() + 4, 'N', 32);
    put(36, "Bus 7");
    put(106, "extra name");
    int32_t type = 2;
    memcpy(source.data() + 84, &type, 4);
    put(233, "mobile-field-19-byt");  // 19 bytes exactly
    put(332, "long text");
    ConvertDeviceInfoToAnsi(destination.data(), source.data());

    EXPECT_EQ(std::string(31, 'N'), std::string(reinterpret_cast<char*>(destination.data() + 4)));
    EXPECT_EQ(0, destination[35]) << "terminated inside its field";
    EXPECT_STREQ("Bus 7", reinterpret_cast<char*>(destination.data() + 36));
    EXPECT_STREQ("extra name", reinterpret_cast<char*>(destination.data() + 106));
    EXPECT_EQ(std::string("mobile-field-19-by"), std::string(reinterpret_cast<char*>(destination.data() + 233)));
    EXPECT_STREQ("long text", reinterpret_cast<char*>(destination.data() + 332));
    // Bytes outside the text fields stay as they were.
    for (size_t i : {0, 84, 85, 100, 200, 232, 600, 855})
        EXPECT_EQ(0xEE, destination[i]) << i;
}

}  // namespace
