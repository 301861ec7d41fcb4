/*
 * Checks the in-memory marker store, which keeps points, areas and routes apart, so that one id
 * can exist in each of them. Records go in through the Put methods and come back by id through
 * Find or as a whole list through Copy. The tests compare whole records byte by byte, check the
 * order after a replacement, and run a writer thread against a reader. Each test has a store of
 * its own, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include "map/mapmarkerstore.h"

namespace {

MapMarkerRecord Marker(int32_t id, int32_t shapeKind, const char* name)
{
    MapMarkerRecord record;
    // Zeroing the whole record gives unused bytes a known value for memcmp, and keeps a terminator
    // behind a name that strncpy cuts off.
    std::memset(&record, 0, sizeof(record));
    record.nId = id;
    record.nShapeKind = shapeKind;
    strncpy(record.szName, name, sizeof(record.szName) - 1);
    return record;
}

std::unique_ptr<MapRouteRecord> Route(int32_t id, const char* longitudes)
{
    auto route = std::make_unique<MapRouteRecord>();
    std::memset(route.get(), 0, sizeof(MapRouteRecord));
    route->head.nId = id;
    route->head.nShapeKind = MAP_SHAPE_ROUTE;
    strncpy(route->szLongitudes, longitudes, sizeof(route->szLongitudes) - 1);
    route->szLatitudes[sizeof(route->szLatitudes) - 2] = 'x';  // the far end travels too
    return route;
}

std::vector<int32_t> Ids(const std::vector<MapMarkerRecord>& list)
{
    std::vector<int32_t> ids;
    for (const MapMarkerRecord& record : list)
        ids.push_back(record.nId);
    return ids;
}

}  // namespace

TEST(MapMarkerStore, OnlyShapeKindOneIsAPointEveryOtherKindIsAnArea)
{
    // 257 is 0x101, whose low byte is 1: a kind narrowed to one byte would wrongly pass as a
    // point.
    struct Case {
        int32_t shapeKind;
        bool point;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}, {0, false}, {-1, false}, {257, false}};
    CMapMarkerStore store;
    int32_t id = 100;
    for (const Case& c : cases) {
        MapMarkerRecord record = Marker(++id, c.shapeKind, "m");
        store.PutMarker(&record);
        EXPECT_EQ(c.point ? 1 : 0, store.FindPoint(id, nullptr)) << "shape kind " << c.shapeKind;
        EXPECT_EQ(c.point ? 0 : 1, store.FindArea(id, nullptr)) << "shape kind " << c.shapeKind;
    }
}

TEST(MapMarkerStore, APutWithAStoredIdMovesItToTheEndWithTheNewContents)
{
    CMapMarkerStore store;
    for (int32_t id : {7, 8, 9}) {
        MapMarkerRecord point = Marker(id, MAP_SHAPE_POINT, "old");
        store.PutPoint(&point);
        MapMarkerRecord area = Marker(id, MAP_SHAPE_AREA_A, "area");
        store.PutArea(&area);
    }
    MapMarkerRecord renamed = Marker(8, MAP_SHAPE_POINT, "new");
    // Bytes near the end of the fields are set so that a copy stopping at a string's terminator
    // fails the memcmp below.
    renamed.szLatitude[sizeof(renamed.szLatitude) - 2] = '5';
    renamed.cReserved642[29] = 0x5a;
    store.PutPoint(&renamed);

    // Starts with more entries than the store holds, so CopyPoints must also drop the surplus:
    // five stale ones become three.
    std::vector<MapMarkerRecord> points(5, Marker(99, 1, "stale"));
    store.CopyPoints(points);
    EXPECT_EQ((std::vector<int32_t>{7, 9, 8}), Ids(points));
    EXPECT_EQ(0, std::memcmp(&renamed, &points[2], sizeof(MapMarkerRecord))) << "the whole record is kept";

    MapMarkerRecord found = Marker(0, 0, "");
    ASSERT_EQ(1, store.FindPoint(8, &found));
    EXPECT_STREQ("new", found.szName);

    std::vector<MapMarkerRecord> areas;
    store.CopyAreas(areas);
    EXPECT_EQ((std::vector<int32_t>{7, 8, 9}), Ids(areas)) << "the areas keep their own id 8";
    EXPECT_STREQ("area", areas[1].szName);
    EXPECT_EQ(0, store.FindArea(10, &found));
    EXPECT_STREQ("new", found.szName) << "a miss leaves the out record alone";
}

TEST(MapMarkerStore, ARouteIsStoredWholeAndReplacedById)
{
    CMapMarkerStore store;
    auto first = Route(3, "113.1,113.2");
    store.PutRoute(first.get());
    auto other = Route(4, "1.0");
    store.PutRoute(other.get());
    auto second = Route(3, "114.1,114.2,114.3");
    store.PutRoute(second.get());

    // Id 3 was put twice with route 4 in between; the find must return the second version in full.
    auto found = Route(0, "");
    ASSERT_EQ(1, store.FindRoute(3, found.get()));
    EXPECT_EQ(0, std::memcmp(second.get(), found.get(), sizeof(MapRouteRecord)));
    EXPECT_EQ(1, store.FindRoute(4, nullptr));
    EXPECT_EQ(0, store.FindRoute(5, nullptr));
    EXPECT_EQ(0, store.FindPoint(3, nullptr));
    EXPECT_EQ(0, store.FindArea(3, nullptr));
}

TEST(MapMarkerStore, NullRecordsAreIgnored)
{
    CMapMarkerStore store;
    store.PutPoint(nullptr);
    store.PutArea(nullptr);
    store.PutMarker(nullptr);
    store.PutRoute(nullptr);
    std::vector<MapMarkerRecord> list;
    store.CopyPoints(list);
    EXPECT_TRUE(list.empty());
    store.CopyAreas(list);
    EXPECT_TRUE(list.empty());
}

// The download puts on a linkdesk thread while the main thread copies and finds.
TEST(MapMarkerStore, CopiesWhileAnotherThreadPutsSeeWholeRecords)
{
    CMapMarkerStore store;
    constexpr int kCount = 3000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kCount; ++i) {
            // 3000 puts over 500 ids give each id six turns, at i = id, id + 500 and so on. As 500
            // leaves remainder 2 when divided by 3, those turns run through every remainder twice:
            // each id is put twice as a point and four times as an area.
            MapMarkerRecord record = Marker(i % 500, i % 3 == 0 ? MAP_SHAPE_POINT : MAP_SHAPE_AREA_B, "w");
            // One letter fills the whole description, so a copy mixing two puts shows up as
            // differing letters. The last byte stays zero.
            std::memset(record.szDescription, 'a' + i % 26, sizeof(record.szDescription) - 1);
            store.PutMarker(&record);
        }
        done = true;
    });
    bool torn = false;
    std::vector<MapMarkerRecord> copy;
    while (!done) {
        store.CopyAreas(copy);
        for (const MapMarkerRecord& record : copy) {
            for (size_t b = 1; b + 1 < sizeof(record.szDescription); ++b)
                torn |= record.szDescription[b] != record.szDescription[0];
        }
        store.FindPoint(0, nullptr);
    }
    // The join comes before the final counts and before the store and the flag, which the thread
    // uses by reference, go out of scope.
    writer.join();
    EXPECT_FALSE(torn);
    // Each id is put as a point and as an area over the run, and stays once in each list.
    std::vector<MapMarkerRecord> areas;
    store.CopyPoints(copy);
    store.CopyAreas(areas);
    EXPECT_EQ(500u, copy.size());
    EXPECT_EQ(500u, areas.size());
}

TEST(MapMarkerStoreRoutes, CopyRoutesOverwritesFreesAndAppends)
{
    CMapMarkerStore store;
    // The temporary route is freed at the end of this statement, so the store has to keep a copy
    // of its own.
    store.PutRoute(Route(1, "1,2").get());
    store.PutRoute(Route(2, "3,4").get());
    std::vector<std::unique_ptr<MapRouteRecord>> out;
    out.push_back(Route(9, "9"));
    out.push_back(Route(8, "8"));
    out.push_back(Route(7, "7"));
    // The address is remembered to prove that CopyRoutes reuses the caller's allocation. Three
    // entries shrink to two here, and a third route later makes the list grow again.
    MapRouteRecord* kept = out[0].get();
    store.CopyRoutes(out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(kept, out[0].get()) << "an existing entry is overwritten in place";
    EXPECT_EQ(1, out[0]->head.nId);
    EXPECT_STREQ("3,4", out[1]->szLongitudes);
    EXPECT_EQ('x', out[1]->szLatitudes[sizeof(out[1]->szLatitudes) - 2]);
    store.PutRoute(Route(3, "5").get());
    store.CopyRoutes(out);
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(3, out[2]->head.nId);
}
