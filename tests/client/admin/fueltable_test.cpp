// The calibration table's rules and the records it is kept and sent in, headless.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "admin/fuelrecordmap.h"
#include "admin/fueltable.h"

namespace {
// Keeps the points in the order written and does not sort them, so each case has to list its
// scales from low to high itself.
std::vector<FuelPoint> Rows(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> points)
{
    std::vector<FuelPoint> rows;
    for (const auto& p : points)
        rows.push_back(FuelPoint{p.first, p.second});
    return rows;
}
}  // namespace

// PlacePoint answers the index at which a new point would be inserted, or -1 to refuse it. A
// volume must fit strictly between its neighbours in the table's own direction: with (10, 5) and
// (20, 10), scale 15 takes volume 7 at index 1 but not 12, and scale 25 takes 11 but not 10.
TEST(FuelTable, PointsGoWhereTheTableAllows)
{
    const auto rising = Rows({{L"10", L"5"}, {L"20", L"10"}});
    const auto falling = Rows({{L"10", L"10"}, {L"20", L"5"}});
    // A single row sets no direction yet, so a later point may rise or fall from it; only its own
    // scale is refused, and "10.0" counts as the same scale as "10".
    const auto one = Rows({{L"10", L"5"}});
    const auto none = Rows({});
    const auto three = Rows({{L"10", L"5"}, {L"20", L"10"}, {L"30", L"20"}});
    const struct {
        const std::vector<FuelPoint>* rows;
        const wchar_t *scale, *volume;
        int place;
    } cases[] = {
        {&rising, L"15", L"7", 1},  {&rising, L"15", L"12", -1}, {&rising, L"25", L"10", -1},
        {&rising, L"25", L"11", 2}, {&rising, L"20", L"8", -1},  {&rising, L"5", L"4", 0},
        {&rising, L"5", L"5", -1},  {&rising, L"5", L"6", -1},   {&falling, L"15", L"10", -1},
        {&falling, L"15", L"7", 1}, {&falling, L"25", L"4", 2},  {&falling, L"25", L"5", -1},
        {&falling, L"5", L"11", 0}, {&falling, L"5", L"9", -1},  {&one, L"5", L"9", 0},
        {&one, L"15", L"1", 1},     {&one, L"10", L"9", -1},     {&one, L"10.0", L"9", -1},
        {&none, L"7", L"3", 0},     {&none, L"", L"3", -1},      {&none, L"7", L"", -1},
        {&three, L"25", L"15", 2},  {&three, L"25", L"9", -1},   {&three, L"25", L"21", -1},
        {&three, L"12.5", L"6", 1}, {&three, L"35", L"20.5", 3}, {&rising, L"100", L"11", 2},
    };
    // The last case shows that scales are compared as numbers: as text, "100" would sort before
    // "20" and could not land at index 2.
    for (const auto& c : cases)
        EXPECT_EQ(CFuelTable::PlacePoint(*c.rows, c.scale, c.volume), c.place)
            << c.rows->size() << " rows, (" << std::wstring(c.scale).c_str() << ", " << std::wstring(c.volume).c_str()
            << ")";
}

TEST(FuelTable, APointThatWouldOutgrowItsFieldIsRefused)
{
    // 102 rows of "1000".."1101" make a scale list of 102 * 5 - 1 = 509 characters; a volume list of
    // single digits would stay short, so only the scale list is at its edge.
    std::vector<FuelPoint> rows;
    // The volumes rise from 0 with the scales, so a point placed before scale 1000 needs a volume
    // below 0; that is why the checks below use "-1".
    for (int i = 0; i < 102; ++i)
        rows.push_back(FuelPoint{CString(std::to_wstring(1000 + i).c_str()), CString(std::to_wstring(i).c_str())});
    ASSERT_EQ(CFuelTable::AnsiLength(CFuelTable::JoinScales(rows)), 509u);
    // "," and a 1-character scale: 511, fits; a 2-character one: 512, does not.
    EXPECT_EQ(CFuelTable::PlacePointInRecord(rows, L"5", L"-1"), 0);
    // The field has 512 bytes and one goes to the terminator, so 511 characters is the longest
    // list that fits.
    EXPECT_EQ(CFuelTable::PlacePointInRecord(rows, L"50", L"-1"), -1);
    EXPECT_EQ(CFuelTable::PlacePoint(rows, L"50", L"-1"), 0) << "the table's rules alone would take it";
    // The volume list counts too: a 509-character volume list refuses a long volume.
    std::vector<FuelPoint> volumes;
    for (int i = 0; i < 102; ++i)
        volumes.push_back(FuelPoint{CString(std::to_wstring(i).c_str()), CString(std::to_wstring(1000 + i).c_str())});
    // Adding ",2000" would make the volume list 509 + 5 = 514 characters, although the scale list
    // still has plenty of room.
    EXPECT_EQ(CFuelTable::PlacePointInRecord(volumes, L"200", L"2000"), -1);
    EXPECT_EQ(CFuelTable::PlacePointInRecord(volumes, L"200", L"2"), -1) << "below the last of a rising table";
    EXPECT_EQ(CFuelTable::PlacePoint(volumes, L"200", L"2000"), 102);
    // A record made of the longest lists keeps them whole and terminated.
    rows.push_back(FuelPoint{L"5", L"-1"});
    // The extra point is appended instead of inserted at index 0, which makes no difference to the
    // length: 509 + 2 = 511.
    const FuelSensorRecord record = CFuelRecordMap::MakeRecord("A1", 30, 2, CFuelTable::JoinScales(rows),
                                                               CFuelTable::JoinVolumes(rows));
    EXPECT_EQ(strlen(record.szResistance), 511u);
    EXPECT_EQ(CFuelTable::SplitField(record.szResistance, sizeof(record.szResistance)).size(), 103u);
}

TEST(FuelTable, FieldsAreReadWithinTheirBytes)
{
    char field[512];
    // Every byte is filled and no terminator is left, so only the size passed in can end the
    // reading: 512 - 4 leaves 508 characters after the comma.
    memset(field, '7', sizeof(field));
    field[3] = ',';
    const std::vector<CString> parts = CFuelTable::SplitField(field, sizeof(field));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], CString(L"777"));
    EXPECT_EQ(parts[1].GetLength(), 508);
    EXPECT_TRUE(CFuelTable::SplitField("", 512).empty());
    // The literal is far shorter than 512 bytes, so reading must also stop at the terminator. The
    // empty middle part is kept; dropping it would move "2" to index 1.
    const std::vector<CString> gaps = CFuelTable::SplitField("1,,2", 512);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_TRUE(gaps[1].IsEmpty());
}

TEST(FuelRecordMap, OneRecordPerDeviceSentInByteOrder)
{
    CFuelRecordMap map;
    // Six records go in under five numbers. The values count from 1, so B2 holds 1 and A10 first
    // holds 2, then 6.
    const char* numbers[] = {"B2", "A10", "\xB3\xB5\x31", "a", "A9", "A10"};
    int value = 0;
    for (const char* number : numbers)
        map.Store(CFuelRecordMap::MakeRecord(number, ++value, 2, L"1,2", L"3,4"));
    ASSERT_EQ(map.GetCount(), 5u);
    const std::vector<FuelSensorRecord> sent = map.OrderedRecords();
    // Bytes are compared one by one as unsigned values: '1' sorts before '9', capitals before
    // small letters, and 0xB3 last, where a signed comparison would put it first.
    const char* order[] = {"A10", "A9", "B2", "a", "\xB3\xB5\x31"};
    ASSERT_EQ(sent.size(), 5u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_STREQ(sent[i].szDevIDNO, order[i]) << i;
    EXPECT_EQ(sent[0].nStatTime, 6) << "the second record of A10 replaced the first";
    ASSERT_NE(map.Find("B2"), nullptr);
    EXPECT_EQ(map.Find("B2")->nStatTime, 1);
    EXPECT_EQ(map.Find("C"), nullptr);
    EXPECT_STREQ(map.Find("B2")->szResistance, "1,2");
    EXPECT_STREQ(map.Find("B2")->szVolume, "3,4");
}

TEST(FuelRecordMap, NumbersAreBoundedAndTerminated)
{
    FuelSensorRecord record;
    // No byte of the record is zero, so the stored number can only end because the map cuts it to
    // 31 characters and a terminator.
    memset(&record, 'N', sizeof(record));
    CFuelRecordMap map;
    map.Store(record);
    const std::vector<FuelSensorRecord> sent = map.OrderedRecords();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(strnlen(sent[0].szDevIDNO, 32), 31u);
    EXPECT_EQ(CFuelRecordMap::NumberOf(record).size(), 32u) << "read within the field, not past it";
    // Forty characters are cut to 31 when the record is made, before any map sees it.
    const FuelSensorRecord made = CFuelRecordMap::MakeRecord(std::string(40, 'x'), 1, 1, L"", L"");
    EXPECT_EQ(strlen(made.szDevIDNO), 31u);
}
