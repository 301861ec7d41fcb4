/*
 * Checks the resource search around a centre and the texts of a fence track row, using small
 * hand-made records. The search tests fill a local device store or a vector of map points, call
 * SearchResources and compare the lists and the extinguisher total. Apart from one point whose
 * coordinates are no numbers, the positions lie due north or south of the centre, so the distance
 * of each is simply the metres given to North. The fence test passes one record per case to
 * MakeFenceRow and looks at the columns.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "devtesthelpers.h"
#include "map/fencetrackquery.h"
#include "map/resourcesearch.h"

namespace {

const double kCentreLongitude = 103.85, kCentreLatitude = 1.29;
// Metres northward as degrees of latitude on the search's sphere.
double North(double metres) { return metres / 6378137.0 / 0.017453293005625408; }

GPSVehiStatus Status(double longitude, double latitude, bool fix)
{
    GPSVehiStatus s;
    memset(&s, 0, sizeof s);
    // The cast cuts the degrees to whole millionths, which moves a position by at most about 0.11
    // m. The case at 999.8 m stays over the edge all the same: 999.8 - 0.11 + 0.5 is still more
    // than 1000.
    s.gps.nLongitude = static_cast<int32_t>(longitude * 1e6);
    s.gps.nLatitude = static_cast<int32_t>(latitude * 1e6);
    s.gps.nStatus = fix ? 1 : 0;
    return s;
}

MapMarkerRecord Point(int32_t id, const char* name, const std::string& longitude, const std::string& latitude,
                      int16_t extinguishers)
{
    MapMarkerRecord r;
    memset(&r, 0, sizeof r);
    r.nId = id;
    r.nShapeKind = MAP_SHAPE_POINT;
    // Copying one byte less than the field holds leaves the zero from memset at the end, so a text
    // that is too long is cut but still terminated.
    strncpy(r.szName, name, sizeof r.szName - 1);
    strncpy(r.szLongitude, longitude.c_str(), sizeof r.szLongitude - 1);
    strncpy(r.szLatitude, latitude.c_str(), sizeof r.szLatitude - 1);
    r.nExtinguishers = extinguishers;
    return r;
}

std::string Text(double degrees)
{
    char text[32];
    snprintf(text, sizeof text, "%f", degrees);
    return text;
}

}  // namespace

// Each case that is not a member fails for one reason alone, so a condition dropped from the
// search would show up as an extra id.
TEST(ResourceSearch, OnlyOnlineMobileTerminalsInsideTheCircleAreMembersWithOrWithoutAFix)
{
    struct Case {
        int id;
        const char* name;
        int type, online;
        double northMetres;
        bool fix, member;
    } cases[] = {
        {1, "Patrol one", 2, 1, 100, true, true},
        {2, "Patrol two", 2, 1, -300, false, true},  // no valid fix: tested all the same
        {3, "Parked patrol", 2, 0, 50, true, false},  // offline
        {4, "Bus 4", 1, 1, 10, true, false},          // a recorder, not a terminal
        {5, "Depot DVR", 3, 1, 10, true, false},
        {6, "Far patrol", 2, 1, 2000, true, false},
        {7, "Edge patrol", 2, 1, 990, true, true},    // 990.5 m < 1000 m
        {8, "Over edge", 2, 1, 999.8, true, false},   // 1000.3 m is not below 1000 m
    };
    CDevStore store;
    std::vector<DevInfoRecord> records;
    for (const Case& c : cases)
        records.push_back(DevTest::MakeRecord(c.id, "idno" + std::to_string(c.id), c.name, c.type, 1, c.online));
    // The devices go in first, because a status can only be set on a device that FindById finds.
    DevTest::MergeRecords(store, records);
    for (const Case& c : cases)
        ASSERT_TRUE(store.FindById(c.id)->UpdateRunStatus(
            Status(kCentreLongitude, kCentreLatitude + North(c.northMetres), c.fix), false));

    ResourceSearchResult result;
    ASSERT_TRUE(SearchResources(kCentreLongitude, kCentreLatitude, 1000, store, {}, result));
    // Neither list is sorted before the comparison: the members must come in the order of the
    // merged records, here 1, 2, 7.
    std::vector<int> expected, found;
    for (const Case& c : cases)
        if (c.member)
            expected.push_back(c.id);
    for (const ResourceMember& m : result.members)
        found.push_back(m.nDeviceId);
    EXPECT_EQ(expected, found);
    ASSERT_EQ(3u, result.members.size());
    EXPECT_EQ(L"Patrol one", std::wstring(result.members[0].strName.GetString()));
    // A tolerance of one millionth of a degree covers the digits cut off in Status.
    EXPECT_NEAR(kCentreLongitude, result.members[0].dLongitude, 1e-6);
    EXPECT_NEAR(kCentreLatitude + North(100), result.members[0].dLatitude, 1e-6);
    EXPECT_TRUE(result.points.empty());
    EXPECT_EQ(0, result.nExtinguisherTotal);
}

TEST(ResourceSearch, PointsInsideAreListedNewestFirstAndTheirExtinguishersSummed)
{
    // The coordinates stay empty here and are written directly below, because Point would
    // terminate them.
    MapMarkerRecord unterminated = Point(5, "Long text", "", "", 40);
    // A longitude field full to its end without a terminator: read within the field, 103.85 and digits.
    std::string digits = Text(kCentreLongitude);
    // More zeros after the decimals leave the number as it is but fill the field to its last byte.
    // A reader that looked for a terminator would run past the field.
    digits.resize(sizeof unterminated.szLongitude, '0');
    memcpy(unterminated.szLongitude, digits.data(), sizeof unterminated.szLongitude);
    strcpy(unterminated.szLatitude, Text(kCentreLatitude + North(200)).c_str());
    // The vector runs from the oldest point to the newest, so the points inside, 1, 3 and 5, are
    // expected back as 5, 3, 1.
    const std::vector<MapMarkerRecord> points = {
        Point(1, "Depot", Text(kCentreLongitude), Text(kCentreLatitude + North(100)), 12),
        Point(2, "Far station", Text(kCentreLongitude), Text(kCentreLatitude + North(5000)), 99),
        Point(3, "Fire post", Text(kCentreLongitude), Text(kCentreLatitude - North(500)), 5),
        Point(4, "No numbers", "east", "north", 70),  // atof gives 0,0: far away
        unterminated,
    };
    CDevStore store;
    ResourceSearchResult result;
    ASSERT_TRUE(SearchResources(kCentreLongitude, kCentreLatitude, 1000, store, points, result));
    ASSERT_EQ(3u, result.points.size());
    EXPECT_EQ(L"Long text", std::wstring(result.points[0].strName.GetString()));
    EXPECT_EQ(L"Fire post", std::wstring(result.points[1].strName.GetString()));
    EXPECT_EQ(L"Depot", std::wstring(result.points[2].strName.GetString()));
    EXPECT_EQ(40, result.points[0].nExtinguishers);
    // Only points inside count: the sum is 57, without the 99 of the far station and the 70 of the
    // point at 0,0.
    EXPECT_EQ(12 + 5 + 40, result.nExtinguisherTotal);
    EXPECT_TRUE(result.members.empty());

    // A search anew forgets the last one.
    ASSERT_TRUE(SearchResources(10, 10, 10, store, points, result));
    // Finding nothing still counts as success, and the reused result must hold neither the three
    // points nor the 57 from before.
    EXPECT_TRUE(result.points.empty());
    EXPECT_EQ(0, result.nExtinguisherTotal);
}

// What decides is the date of the exit: year bits, month and day must each be nonzero, while the
// time of day may be zero, as the midnight case shows.
TEST(FenceRows, ExitColumnsOnlyWithADatedExitAndUnknownDevicesDropped)
{
    const uint32_t enter = DevTest::Packed(2026, 12, 15, 8, 30, 5);
    const uint32_t leave = DevTest::Packed(2026, 12, 15, 9, 1, 0);
    struct Case {
        uint32_t exit;
        bool exitShown;
        const char* what;
    } cases[] = {
        {leave, true, "a full exit time"},
        {0, false, "no exit time"},
        {DevTest::Packed(2026, 12, 0, 9, 1, 0), false, "no day"},
        {DevTest::Packed(2026, 0, 15, 9, 1, 0), false, "no month"},
        {DevTest::Packed(2000, 12, 15, 9, 1, 0), false, "year bits 0"},
        {DevTest::Packed(2026, 12, 15, 0, 0, 0), true, "midnight is a time"},
    };
    CDevStore store;
    DevTest::MergeRecords(store, {DevTest::MakeRecord(7, "idno7", "Patrol 7", 2, 1)});
    // Goes up by one for each row; column 0 must show the number exactly as it was passed in.
    int number = 0;
    for (const Case& c : cases) {
        FenceTrackRecord record;
        memset(&record, 0, sizeof record);
        record.nDeviceId = 7;
        record.nEnter = enter;
        record.nLeave = c.exit;
        record.nEnterLongitude = 103850000;
        record.nEnterLatitude = 1290000;
        // The exit position is filled in for every case, so an empty column 5 can only be due to
        // the exit time.
        record.nLeaveLongitude = 103861234;
        // A negative latitude checks the sign: -1290001 millionths must read -1.290001.
        record.nLeaveLatitude = -1290001;
        FenceRowTexts row;
        ASSERT_TRUE(MakeFenceRow(store, record, ++number, row)) << c.what;
        EXPECT_EQ(std::to_wstring(number), std::wstring(row.columns[0].GetString())) << c.what;
        EXPECT_EQ(L"Patrol 7", std::wstring(row.columns[1].GetString()));
        EXPECT_EQ(L"2026-12-15 08:30:05", std::wstring(row.columns[2].GetString()));
        EXPECT_EQ(L"103.850000,1.290000", std::wstring(row.columns[3].GetString()));
        EXPECT_EQ(c.exitShown, !row.columns[4].IsEmpty()) << c.what;
        EXPECT_EQ(c.exitShown, !row.columns[5].IsEmpty()) << c.what;
        if (c.exitShown)
            EXPECT_EQ(L"103.861234,-1.290001", std::wstring(row.columns[5].GetString()));
    }
    FenceTrackRecord stranger;
    memset(&stranger, 0, sizeof stranger);
    // Device 8 was not merged into the store, so the row is refused.
    stranger.nDeviceId = 8;
    stranger.nEnter = enter;
    FenceRowTexts row;
    EXPECT_FALSE(MakeFenceRow(store, stranger, 1, row));
}
