// The marker editor's record rules and the my-map page's delete bookkeeping, apart from any window.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "map/dlgmymap.h"
#include "gbktext.h"
#include "map/markereditorrecord.h"

namespace {
// The code page is passed explicitly so that the byte counts do not depend on the system's ANSI
// code page.
const UINT kGbk = 936;
// "地" (0xB5D8 in GBK) and "图" (0xCDBC): two bytes each.
const wchar_t kEarth = L'\u5730';
const wchar_t kPicture = L'\u56FE';

std::wstring Repeat(const std::wstring& piece, size_t times)
{
    std::wstring out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(MarkerEditorRecord, FieldsAreCutByBytesAtACharacterAndKeepTheirNul)
{
    struct Case {
        const char* what;
        std::wstring text;
        size_t width, maxChars;
        std::wstring kept;
        size_t bytes;
    };
    const std::wstring gbk(1, kEarth), gbk2(1, kPicture);
    const Case cases[] = {
        {"plain name cut at 31 characters", Repeat(L"a", 40), 32, 31, Repeat(L"a", 31), 31},
        {"GBK name: 15 whole characters fill 30 bytes", Repeat(gbk, 31), 32, 31, Repeat(gbk, 15), 30},
        {"odd byte left: the next character does not fit", L"a" + Repeat(gbk2, 20), 32, 31, L"a" + Repeat(gbk2, 15),
         31},
        {"GBK description: 31 characters in 62 bytes", Repeat(gbk, 63), 64, 63, Repeat(gbk, 31), 62},
        {"short text whole", L"Depot " + gbk, 32, 31, L"Depot " + gbk, 8},
        {"empty", L"", 32, 31, L"", 0},
    };
    for (const Case& c : cases) {
        char field[64];
        // Filled with x so that a terminator the function does not write cannot be there by luck;
        // the last byte is checked even for the empty text.
        std::memset(field, 'x', sizeof field);
        // Two limits apply and the tighter one wins: maxChars counts characters, while width
        // counts bytes and keeps one for the NUL. In a 32-byte field 31 plain letters fit, but a
        // sixteenth two-byte character would bring the text to 32 bytes, so 15 of them stay and 30
        // bytes are used.
        PutAnsiField(field, c.width, CString(c.text.c_str()), c.maxChars, kGbk);
        EXPECT_EQ(c.bytes, strnlen(field, c.width)) << c.what;
        EXPECT_EQ('\0', field[c.width - 1]) << c.what;
        EXPECT_EQ(c.kept, Gbk(field, c.width)) << c.what;
    }
}

TEST(MarkerEditorRecord, TheChoiceFillsTheRecordAndABlankNameIsRefused)
{
    MapMarkerRecord record = {};
    // The shape and the corners are set beforehand because applying a choice has to leave them as
    // they are.
    record.nShapeKind = MAP_SHAPE_AREA_B;
    std::strcpy(record.szLongitude, "113.1,113.2");
    MarkerEditorChoice choice;
    EXPECT_FALSE(ApplyMarkerChoice(record, choice));
    EXPECT_EQ(0, record.nType) << "a refused choice writes nothing";
    EXPECT_EQ('\0', record.szName[0]);

    choice.name = CString((std::wstring(L"Yard ") + kEarth).c_str());
    choice.description = L"gate on the north side";
    choice.colour = L"00FF7F";
    choice.typeIndex = 2;
    choice.shared = false;
    choice.mapType = 3;
    ASSERT_TRUE(ApplyMarkerChoice(record, choice, kGbk));
    EXPECT_EQ(std::wstring(L"Yard ") + kEarth, Gbk(record.szName, sizeof record.szName));
    EXPECT_STREQ("gate on the north side", record.szDescription);
    EXPECT_STREQ("00FF7F", record.szColor);
    // The list index counts from 0 and the stored type from 1, so index 2 becomes type 3 and,
    // further down, index 6 becomes 7.
    EXPECT_EQ(3, record.nType);
    EXPECT_EQ(0, record.nShared);
    EXPECT_EQ(0, record.nExtinguishers);
    EXPECT_EQ(2, record.nCoordSystem);
    EXPECT_EQ(MAP_SHAPE_AREA_B, record.nShapeKind) << "the shape and the corners stay";
    EXPECT_STREQ("113.1,113.2", record.szLongitude);

    choice.shared = true;
    choice.typeIndex = 6;
    ASSERT_TRUE(ApplyMarkerChoice(record, choice, kGbk));
    EXPECT_EQ(7, record.nType);
    EXPECT_EQ(1, record.nShared);
}

TEST(MarkerEditorRecord, CoordinateSystemByMapType)
{
    // Each row is a map type and its coordinate system. Types 0 and 2 share system 1, type 3 has
    // system 2, and the others, the unknown -1 among them, give 0.
    const int expected[][2] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& row : expected)
        EXPECT_EQ(row[1], CoordSystemForMapType(row[0])) << "map type " << row[0];
}

TEST(MarkerEditorRecord, EndPairsOfTheCornerLists)
{
    struct Case {
        const wchar_t *lons, *lats, *first, *last;
    };
    // The last pair is the last point for which both lists have a number: with three longitudes
    // and two latitudes it is the second, 113.2,22.2. If either list is empty there is no point
    // and both results come back empty.
    const Case cases[] = {
        {L"113.1,113.2,113.3", L"22.1,22.2,22.3", L"113.1,22.1", L"113.3,22.3"},
        {L"113.5", L"22.5", L"113.5,22.5", L"113.5,22.5"},  // one corner shown twice
        {L"113.1,113.2,113.3", L"22.1,22.2", L"113.1,22.1", L"113.2,22.2"},
        {L"", L"22.1", L"", L""},
        {L"113.1", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // Old text is put in so that the empty cases prove both results are overwritten.
        CString first = L"old", last = L"old";
        GetEndPairs(c.lons, c.lats, first, last);
        EXPECT_EQ(CString(c.first), first) << c.lons << " / " << c.lats;
        EXPECT_EQ(CString(c.last), last) << c.lons << " / " << c.lats;
    }
}

TEST(MarkerEditorRecord, ListsAreCutAfterTheSameLastWholePoint)
{
    struct Case {
        const char *lons, *lats;
        size_t limit;
        const char *keptLons, *keptLats;
    };
    // The limit counts characters in one list, but the cut is made at a point both can keep. With
    // limit 20 the latitudes could hold two numbers in 19 characters, while the second longitude
    // ends at 21, so each list keeps one. A first number longer than the limit leaves both empty.
    const Case cases[] = {
        // The longitudes would end inside their second number: both keep one point.
        {"113.123456,113.223456,113.323456", "22.123456,22.223456,22.323456", 20, "113.123456", "22.123456"},
        {"113.1,113.2", "22.1,22.2", 11, "113.1,113.2", "22.1,22.2"},
        {"113.1,113.2,113.3", "22.1,22.2,22.3", 12, "113.1,113.2", "22.1,22.2"},
        // Within the limit nothing changes, even lists of different lengths.
        {"113.1,113.2", "22.1", 30, "113.1,113.2", "22.1"},
        {"113.123456", "22.1", 5, "", ""},
    };
    for (const Case& c : cases) {
        std::string lons = c.lons, lats = c.lats;
        CutToSamePoint(lons, lats, c.limit);
        EXPECT_EQ(c.keptLons, lons) << c.lons;
        EXPECT_EQ(c.keptLats, lats) << c.lats;
    }
}

TEST(MarkerEditorRecord, ALongTracksListsEndTogetherWithinTheRouteFields)
{
    std::string lons, lats;
    // Twelve thousand points at 11 longitude characters each, commas included, make 131999
    // characters. The longitudes are the longer list, so they decide where both are cut.
    for (int i = 0; i < 12000; ++i) {
        char lon[32], lat[32];
        snprintf(lon, sizeof lon, "%s%.6f", i ? "," : "", 103.8 + i * 1e-5);
        snprintf(lat, sizeof lat, "%s%.5f", i ? "," : "", 1.3 + i * 1e-5);
        lons += lon;
        lats += lat;
    }
    ASSERT_GT(lons.size(), size_t(kRouteListChars));
    CutToSamePoint(lons, lats, kRouteListChars);
    EXPECT_LE(lons.size(), size_t(kRouteListChars));
    EXPECT_LE(lats.size(), size_t(kRouteListChars));
    EXPECT_EQ(std::count(lons.begin(), lons.end(), ','), std::count(lats.begin(), lats.end(), ','));
    // Each ends on a whole number: the last one has all its decimals.
    EXPECT_EQ(lons.size() - 11, lons.rfind(',')) << lons.substr(lons.size() - 20);
    // A latitude such as 1.30000 has 7 characters, so its comma stands 8 before the end; a
    // longitude with its comma takes 11 in the same way.
    EXPECT_EQ(lats.size() - 8, lats.rfind(',')) << lats.substr(lats.size() - 20);
    // One more point costs 11 characters, so a list at or below this length could have kept
    // another.
    EXPECT_GT(lons.size(), size_t(kRouteListChars) - 11) << "no more than the last point is given up";
}

TEST(MyMapDelete, OnePendingAtATimeAndItsAnswerKeepsItsOwnList)
{
    int a = 0, b = 0;
    CMyMapPendingDelete pending;
    EXPECT_FALSE(pending.Begin(nullptr, CDlgMyMap::kListAreas, 4)) << "nothing sent, nothing pending";
    EXPECT_FALSE(pending.IsPending());
    ASSERT_TRUE(pending.Begin(&a, CDlgMyMap::kListAreas, 4));
    // The refused call must not disturb the first one, whose command, list and id are read back
    // below.
    EXPECT_FALSE(pending.Begin(&b, CDlgMyMap::kListPoints, 1)) << "a second delete is refused while one is pending";
    EXPECT_EQ(&a, pending.Command());
    void* command = nullptr;
    int list = -1, id = 0;
    ASSERT_TRUE(pending.End(command, list, id));
    EXPECT_EQ(&a, command);
    EXPECT_EQ(CDlgMyMap::kListAreas, list) << "the answer acts on the list it was sent from";
    EXPECT_EQ(4, id);
    EXPECT_FALSE(pending.IsPending());
    EXPECT_FALSE(pending.End(command, list, id)) << "a second answer finds nothing pending";
    EXPECT_TRUE(pending.Begin(&b, CDlgMyMap::kListRoutes, 1001)) << "after the answer the next one may go";
}
}  // namespace
