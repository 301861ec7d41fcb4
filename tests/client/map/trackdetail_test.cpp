/*
 * Checks the mileage table of a track and the texts of one track detail row. CTrackMileageTable
 * pulls points through a callback and keeps a running mileage that does not fall when the odometer
 * does; FormatMileage turns such values into text. BuildTrackDetailTexts takes a mileage text
 * ready-made and fills the columns of a row from one point. It depends on the shared device store
 * and on an installed CMapVehicleTexts, so the row fixture sets up both and clears them
 * afterwards.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "langtable.h"
#include "map/mapeventlinks.h"
#include "tempfolder.h"
#include "map/trackdetailtexts.h"
#include "map/trackmileagetable.h"

namespace {
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

// The points of a track with the given odometer readings, in metres.
std::vector<TrackPointRecord> Points(const std::vector<uint32_t>& readings)
{
    std::vector<TrackPointRecord> points(readings.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        memset(&points[i], 0, sizeof points[i]);
        // The field is signed, so the cast keeps the bits and not the value: 0xFFFFFFF0 is stored
        // as -16, and the table has to read it back as unsigned.
        points[i].gps.nMileage = static_cast<int32_t>(readings[i]);
    }
    return points;
}

// The callback holds a reference to the vector, which must therefore outlive it. It returns null
// outside the range; that is how the table learns where the track ends, as it is given no count.
CTrackMileageTable::PointAt Source(const std::vector<TrackPointRecord>& points)
{
    return [&points](int i) -> const TrackPointRecord* {
        return i >= 0 && i < static_cast<int>(points.size()) ? &points[i] : nullptr;
    };
}

// A rise between two readings is added to the carried value and a fall adds nothing. In the second
// case 1500 to 700 leaves 1500, then 900 - 700 adds 200 for 1700, and 2000 - 900 adds 1100 for
// 2800.
TEST(TrackMileage, CarriedValuesIgnoreAnOdometerThatGoesBack)
{
    const struct {
        std::vector<uint32_t> readings;
        std::vector<int64_t> carried;
    } cases[] = {
        {{1000, 1500, 1500, 4000}, {1000, 1500, 1500, 4000}},            // never falls: the reading itself
        {{1000, 1500, 700, 900, 2000}, {1000, 1500, 1500, 1700, 2800}},  // falls to 700: counts on from there
        {{5000, 0, 0, 100}, {5000, 5000, 5000, 5100}},                   // a reset to zero adds nothing
        {{0, 9000}, {0, 9000}},
        {{0xFFFFFFF0u, 0xFFFFFFFFu}, {0xFFFFFFF0ll, 0xFFFFFFFFll}},  // read as unsigned
        {{}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<TrackPointRecord> points = Points(c.readings);
        CTrackMileageTable table;
        // An index of -1 asks for every point the source has.
        table.Extend(-1, Source(points));
        ASSERT_EQ(static_cast<int>(c.carried.size()), table.GetCount());
        for (size_t i = 0; i < c.carried.size(); ++i)
            EXPECT_EQ(c.carried[i], table.GetCarried(static_cast<int>(i))) << i;
        // One past the last row gives -1 instead of a mileage; for the empty track that is already
        // row 0.
        EXPECT_EQ(-1, table.GetCarried(table.GetCount()));
    }
}

// A carried value depends on all the readings before it, so a row asked for first must still be
// worked out from the start of the track. The values here are 2000, 2500, 2500, 2700, 4500, 4500,
// 4700.
TEST(TrackMileage, RowsAskedOutOfOrderGiveTheSameValues)
{
    const std::vector<TrackPointRecord> points = Points({2000, 2500, 1000, 1200, 3000, 2900, 3100});
    CTrackMileageTable inOrder;
    inOrder.Extend(-1, Source(points));
    // The last row first, then from the top down, then one in the middle again.
    CTrackMileageTable backwards;
    std::vector<int64_t> seen(points.size());
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i) {
        // The first call, for row 6, needs rows 0 to 5 as well; the calls for lower rows must then
        // leave the values as they are.
        backwards.Extend(i, Source(points));
        seen[i] = backwards.GetCarried(i);
    }
    backwards.Extend(3, Source(points));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(inOrder.GetCarried(static_cast<int>(i)), seen[i]) << i;
        EXPECT_EQ(inOrder.GetCarried(static_cast<int>(i)), backwards.GetCarried(static_cast<int>(i))) << i;
    }
    // Only as far as asked, and further on when the points arrive.
    CTrackMileageTable partial;
    // The argument is an index and not a count: up to row 2 means three rows.
    partial.Extend(2, Source(points));
    EXPECT_EQ(3, partial.GetCount());
    partial.Extend(-1, Source(points));
    EXPECT_EQ(7, partial.GetCount());
}

// The table gets no notice that the track has changed and must still drop the old rows. If it took
// the second source for more of the first track, the count would stay at 3 and row 0 at 1000.
TEST(TrackMileage, AnotherTrackInTheSamePlaceStartsAnew)
{
    std::vector<TrackPointRecord> first = Points({1000, 3000, 2000});
    std::vector<TrackPointRecord> second = Points({500, 600});
    CTrackMileageTable table;
    table.Extend(-1, Source(first));
    table.Extend(-1, Source(second));
    ASSERT_EQ(2, table.GetCount());
    EXPECT_EQ(500, table.GetCarried(0));
    EXPECT_EQ(600, table.GetCarried(1));
    table.Clear();
    EXPECT_EQ(0, table.GetCount());
}

// Mode 1 prints the point's own reading and ignores the carried value. Mode 0 prints the trip and
// the total, both from the carried value: 12.5 - 10.0 gives 2.50/12.50, even where the own reading
// is 11.0.
TEST(TrackMileage, TextsOfBothModes)
{
    const struct {
        int mode;
        double own, carried, start;
        const wchar_t* text;
    } cases[] = {
        {1, 12.5, 13.0, 10.0, L"12.50 km"},
        {0, 12.5, 12.5, 10.0, L"2.50/12.50 km"},
        {0, 11.0, 12.5, 10.0, L"2.50/12.50 km"},  // the reading fell: the carried value counts
        {0, 10.0, 10.0, 10.0, L"0.00/10.00 km"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.text), W(CTrackMileageTable::FormatMileage(c.mode, c.own, c.carried, c.start)))
            << c.text;
}

// An alarm text for every point whose status has bit 20, as the event panel's texts would give.
class AlarmTexts : public CMapVehicleTexts {
public:
    void BuildVehicleStatusText(const GpsBlock& gps, CDevBase*, CString& status, CString& alarm,
                                CString& extra) const override
    {
        status = L"Moving";
        // Bit 21 switches the extra text on, so the tests can see the status text with and without
        // an addition.
        extra = gps.nStatus & (1u << 21) ? L"Driver A" : L"";
        alarm = gps.nStatus & (1u << 20) ? L"Overspeed" : L"";
    }
};

class TrackDetailRowTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring path = m_folder.File(L"english.ini");
        TempFolder::WriteFile(path,
                              "[STRING]\r\n20007=Speed\r\n39631=Mileage\r\n39665=Fuel\r\n39634=Parked %d s\r\n"
                              "39664=L\r\n20085=No position\r\n");
        CLangTable::GetInstance()->SetLanguageFile(path.c_str());
        CDevStore& store = CDevStore::GetInstance();
        // The store is shared by the whole process, so devices left by other tests are removed
        // before the two known ones go in.
        store.DeleteAll();
        DevInfoRecord bus = DevTest::MakeRecord(41, "D41", "Bus 41", 1, 4, 1);
        DevInfoRecord phone = DevTest::MakeRecord(42, "D42", "Phone 42", 2, 1, 1);
        DevTest::MergeRecords(store, {bus, phone});
        // The installed pointer is to a member of the fixture, so TearDown must withdraw it before
        // the member is destroyed.
        CMapVehicleTexts::Install(&m_texts);
    }
    void TearDown() override
    {
        CMapVehicleTexts::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    static TrackPointRecord Point(const char* idno, uint32_t status, int32_t parked)
    {
        TrackPointRecord p;
        memset(&p, 0, sizeof p);
        strncpy(p.szDevIdno, idno, sizeof p.szDevIdno);
        p.gps.nValue0 = DevTest::Packed(2026, 12, 15, 8, 30, 5);
        p.gps.nStatus = status;
        // The speed is in tenths of a km/h: 605 is shown as 60.50 km/h.
        p.gps.nSpeed = 605;
        p.gps.nLongitude = 113500000;
        p.gps.nLatitude = 22500000;
        // The parked seconds sit as a raw int32_t inside cValues48, hence memcpy instead of an
        // assignment.
        memcpy(p.gps.cValues48 + 4, &parked, sizeof parked);
        return p;
    }

    TempFolder m_folder;
    AlarmTexts m_texts;
};

TEST_F(TrackDetailRowTexts, RowStateByAlarmAndLongStop)
{
    const uint32_t fix = 1u, moving = 1u << 1, parked = 1u << 13, alarm = 1u << 20;
    // An alarm text decides first. Without one, a row becomes ConfirmedWarning when bits 1 and 13
    // are both set and the stop is longer than 180 seconds, so 181 counts and 180 does not. The
    // last case shows that a fix is not needed for this.
    const struct {
        uint32_t status;
        int32_t seconds;
        const wchar_t* state;
    } cases[] = {
        {fix | moving, 0, L"Online"},
        {fix | moving | alarm, 0, L"Warning"},
        {fix | moving | parked | alarm, 500, L"Warning"},  // the alarm comes first
        {fix | moving | parked, 181, L"ConfirmedWarning"},
        {fix | moving | parked, 180, L"Online"},
        {fix | parked, 500, L"Online"},  // bit 1 clear
        {fix | moving, 500, L"Online"},  // not parked
        {moving | parked, 181, L"ConfirmedWarning"},
    };
    for (const auto& c : cases) {
        TrackPointRecord p = Point("D41", c.status, c.seconds);
        TrackDetailTexts row;
        BuildTrackDetailTexts(4, &p, L"1.00 km", row);
        EXPECT_EQ(std::wstring(c.state), W(row.texts[TrackDetailTexts::kStateColumn])) << c.status << " " << c.seconds;
        EXPECT_EQ(c.status & alarm ? L"Overspeed" : L"", W(row.texts[5]));
    }
}

TEST_F(TrackDetailRowTexts, TextsOfARowAndEmptyRows)
{
    TrackPointRecord p = Point("D41", 1u | (1u << 21), 0);
    TrackDetailTexts row;
    // The index counts from 0: column 0 shows 9 + 1 for the reader, while the index column keeps
    // the plain 9.
    BuildTrackDetailTexts(9, &p, L"3.00/13.00 km", row);
    EXPECT_EQ(L"10", W(row.texts[0]));
    EXPECT_FALSE(row.texts[1].IsEmpty());
    // The 21 characters are exactly the two coordinates with their separator; whatever follows
    // them in the cell is left open.
    EXPECT_EQ(L"113.500000, 22.500000", W(row.texts[2]).substr(0, 21));
    EXPECT_NE(std::wstring::npos, W(row.texts[3]).find(L"Speed:60.50 km/h"));
    EXPECT_NE(std::wstring::npos, W(row.texts[3]).find(L",Mileage:3.00/13.00 km"));
    EXPECT_EQ(L"Moving,Driver A", W(row.texts[4]));
    EXPECT_EQ(L"9", W(row.texts[TrackDetailTexts::kIndexColumn]));

    // No fix: no mileage in the state text.
    TrackPointRecord noFix = Point("D41", 0, 0);
    // The same row object is filled again, so texts of the previous point must be replaced; with
    // no extra text, column 4 also loses its comma.
    BuildTrackDetailTexts(0, &noFix, L"3.00/13.00 km", row);
    EXPECT_EQ(std::wstring::npos, W(row.texts[3]).find(L"Mileage"));
    EXPECT_EQ(L"Moving", W(row.texts[4]));

    // Parked with the stop bits as the state text wants them.
    TrackPointRecord stop = Point("D41", 1u | (1u << 7) | (1u << 8) | (1u << 13), 75);
    BuildTrackDetailTexts(0, &stop, L"x", row);
    EXPECT_NE(std::wstring::npos, W(row.texts[3]).find(L",Parked 75 s"));
    // Bit 14 takes the parked text away although the stop bits and the 75 seconds are unchanged.
    stop.gps.nStatus |= 1u << 14;
    BuildTrackDetailTexts(0, &stop, L"x", row);
    EXPECT_EQ(std::wstring::npos, W(row.texts[3]).find(L"Parked"));

    // A device of another type has no state text; an unknown number or no point leaves every text empty.
    TrackPointRecord phone = Point("D42", 1, 0);
    BuildTrackDetailTexts(0, &phone, L"x", row);
    EXPECT_TRUE(row.texts[3].IsEmpty());
    EXPECT_EQ(L"1", W(row.texts[0]));
    TrackPointRecord unknown = Point("D99", 1, 0);
    TrackPointRecord full = Point("D41", 1, 0);
    // Point has written a proper number first; this overwrites the whole field, so the lookup must
    // stop at the field's end and find no device.
    memset(full.szDevIdno, 'D', sizeof full.szDevIdno);  // no NUL in its field
    const TrackPointRecord* empties[] = {nullptr, &unknown, &full};
    // The row still holds the phone's texts when the null point comes first, so the function has
    // to clear them and not just return.
    for (const TrackPointRecord* none : empties) {
        BuildTrackDetailTexts(0, none, L"x", row);
        for (const CString& text : row.texts)
            EXPECT_TRUE(text.IsEmpty());
    }
}
}  // namespace
