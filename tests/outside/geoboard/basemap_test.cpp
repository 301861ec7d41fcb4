// The base map as baked from world-atlas: land, sea and countries at known places on every level, the
// antimeridian and the poles, and the levels' shapes the drawing relies on.
#include <gtest/gtest.h>
#include "bakeddata.h"
#include "basemap.h"

// Compares the loaded base map with known geography and checks the shape of its rings, level by
// level. The BaseMapTest cases share one reader, loaded once from the file named here, so they may
// only read from it; each of them stops at once if that load failed. The BaseMapLevels cases need
// no baked file: they call static functions or use a reader that was never filled. This
// specialization has to stand before the fixture's first use, because the template declares
// FileName without defining it.
template <>
const char* BakedReaderTest<CBaseMap>::FileName()
{
    return geodata::kBaseMapFileName;
}

namespace {
using BaseMapTest = BakedReaderTest<CBaseMap>;
// CountryAt answers -1 where there is no country, which becomes "-" here so that a mismatch prints
// readable text. Any other index must be within Countries().
std::string CountryName(const CBaseMap& map, int country)
{
    return country < 0 ? std::string("-") : map.Countries()[country].strName;
}
}  // namespace

// Asks for every place on every level, so a coarse level may not lose a country that a fine one
// has. Chukotka is asked for at 179.5 and -179.5: one degree apart on the globe, but at opposite
// ends of the flat map.
TEST_F(BaseMapTest, LandSeaAndCountryAtKnownPlacesOnEveryLevel)
{
    // Natural Earth's land keeps the Caspian Sea out and the great lakes in (lakes are a layer of their
    // own there); "-" is no country.
    const struct {
        const char* place;
        double lon, lat;
        bool land;
        const char* country;
    } cases[] = {
        {"Paris", 2.3488, 48.8534, true, "France"},
        {"mid-Atlantic", -40.0, 30.0, false, "-"},
        {"Berlin", 13.405, 52.52, true, "Germany"},
        {"Caspian Sea", 51.0, 42.0, false, "-"},
        {"Lake Victoria", 33.0, -1.0, true, ""},
        {"Lake Superior", -87.5, 47.7, true, ""},
        {"Pacific off Chile", -90.0, -30.0, false, "-"},
        {"Brasilia", -47.93, -15.78, true, "Brazil"},
        {"Chukotka west of 180", 179.5, 68.0, true, "Russia"},
        {"Chukotka east of 180", -179.5, 68.0, true, "Russia"},
        {"Chukotka far east", -172.0, 66.5, true, "Russia"},
        {"Antarctica", 0.0, -80.0, true, "Antarctica"},
        {"near the south pole", 100.0, -89.0, true, "Antarctica"},
        {"Southern Ocean", 0.0, -60.0, false, "-"},
        {"Arctic Ocean", 0.0, 88.0, false, "-"},
        {"Bering Sea", -179.9, 58.0, false, "-"},
        {"Viti Levu", 178.0, -17.8, true, "Fiji"},
        {"Australia", 134.0, -25.0, true, "Australia"},
    };
    for (int level = 0; level < CBaseMap::kLevelCount; ++level) {
        for (const auto& c : cases) {
            EXPECT_EQ(c.land, s_reader->IsLand(c.lon, c.lat, level)) << c.place << " level " << level;
            // An empty name means that the country is not checked, as for the two lakes; "-" does
            // check that there is none.
            if (*c.country) {
                EXPECT_EQ(c.country, CountryName(*s_reader, s_reader->CountryAt(c.lon, c.lat, level)))
                    << c.place << " level " << level;
            }
        }
    }
}

// Asks only for the levels fine enough for the place: Singapore on 1 and 2, Luxembourg on 2 alone.
// A coarser answer is left open.
TEST_F(BaseMapTest, FinerLevelsTellSmallPlacesApart)
{
    // Singapore is a dot of Malaysia's coast at 1:110m.
    EXPECT_EQ("Singapore", CountryName(*s_reader, s_reader->CountryAt(103.82, 1.35, 2)));
    EXPECT_EQ("Singapore", CountryName(*s_reader, s_reader->CountryAt(103.82, 1.35, 1)));
    EXPECT_TRUE(s_reader->IsLand(103.82, 1.35, 2));
    EXPECT_EQ("Luxembourg", CountryName(*s_reader, s_reader->CountryAt(6.13, 49.61, 2)));
}

TEST_F(BaseMapTest, PositionsThatAreNotOnTheGlobeAreNeitherLandNorCountry)
{
    // Every comparison with NaN is false, so a test such as lon < -180 || lon > 180 would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Longitudes out of range are refused, not wrapped: 200 does not count as -160, nor -181 as
    // 179.
    const double cases[][2] = {{nan, 48.0}, {2.0, nan}, {inf, 0.0}, {2.35, 95.0}, {200.0, 48.0}, {-181.0, 10.0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(s_reader->IsLand(c[0], c[1])) << c[0] << "," << c[1];
        EXPECT_EQ(-1, s_reader->CountryAt(c[0], c[1])) << c[0] << "," << c[1];
    }
}

TEST_F(BaseMapTest, LevelsGrowFinerAndEveryRingStaysOnTheFlatWorld)
{
    size_t previous = 0;
    for (int level = 0; level < CBaseMap::kLevelCount; ++level) {
        const GeoLevel& data = s_reader->Level(level);
        // Starting from 0, this also demands that the coarsest level has points.
        EXPECT_GT(data.points.size(), previous) << level;
        previous = data.points.size();
        EXPECT_FALSE(data.land.empty()) << level;
        EXPECT_FALSE(data.countries.empty()) << level;
        EXPECT_FALSE(data.borders.empty()) << level;
        for (const auto* rings : {&data.land, &data.countries, &data.borders}) {
            for (const GeoRing& ring : *rings) {
                // Widened before adding, so a huge nFirst cannot wrap round to a small sum. It is
                // an ASSERT because the loop below indexes with these values.
                ASSERT_LE(size_t(ring.nFirst) + ring.nCount, data.points.size());
                // No edge may jump across the world (the drawing would smear it over every longitude),
                // except along a pole, where Antarctica's ring closes.
                for (uint32_t i = 1; i < ring.nCount; ++i) {
                    const GeoPoint& a = data.points[ring.nFirst + i - 1];
                    const GeoPoint& b = data.points[ring.nFirst + i];
                    // Coordinates are whole units, so comparing them exactly is sound.
                    bool alongPole = a.nLat == b.nLat && std::abs(a.nLat) == 90 * geodata::kUnitsPerDegree;
                    // Says that an edge along a pole must be a cut edge. For other edges both
                    // sides are false and nothing is asked.
                    EXPECT_EQ(alongPole, alongPole && CBaseMap::IsCutEdge(a, b));
                    if (!alongPole) {
                        // Two longitudes can be 360 degrees apart, so the difference is taken in
                        // 64 bits.
                        ASSERT_LE(std::llabs(int64_t(b.nLon) - a.nLon), 180ll * geodata::kUnitsPerDegree) << level;
                    }
                }
                // The smaller longitude comes first and both stay within the world, so a ring's
                // range never wraps across the antimeridian.
                EXPECT_LE(ring.nMinLon, ring.nMaxLon);
                EXPECT_GE(ring.nMinLon, -180 * geodata::kUnitsPerDegree);
                EXPECT_LE(ring.nMaxLon, 180 * geodata::kUnitsPerDegree);
            }
        }
        // The borders are left out here: only land and country rings have to end on the point they
        // began with.
        for (const auto* rings : {&data.land, &data.countries}) {
            for (const GeoRing& ring : *rings) {
                const GeoPoint& first = data.points[ring.nFirst];
                const GeoPoint& last = data.points[ring.nFirst + ring.nCount - 1];
                ASSERT_TRUE(first.nLon == last.nLon && first.nLat == last.nLat) << "an open ring at level " << level;
            }
        }
    }
    EXPECT_GT(s_reader->Countries().size(), 200u);
}

// An edge is cut when both its ends lie on the same 180 degree meridian or on the same pole.
// Touching the meridian with one end is not enough, and neither is running from 180 to -180 at
// latitude 65.
TEST(BaseMapLevels, CutEdgesLieOnTheEdgeOfTheWorld)
{
    const int32_t u = geodata::kUnitsPerDegree;
    const struct {
        GeoPoint a, b;
        bool cut;
    } cases[] = {
        {{180 * u, 65 * u}, {180 * u, 66 * u}, true},    {{-180 * u, -17 * u}, {-180 * u, -16 * u}, true},
        {{-180 * u, -90 * u}, {180 * u, -90 * u}, true}, {{10 * u, 90 * u}, {20 * u, 90 * u}, true},
        {{179 * u, 65 * u}, {180 * u, 66 * u}, false},   {{180 * u, 65 * u}, {-180 * u, 65 * u}, false},
        {{2 * u, 48 * u}, {2 * u, 49 * u}, false},       {{10 * u, 89 * u}, {20 * u, 89 * u}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cut, CBaseMap::IsCutEdge(c.a, c.b)) << c.a.nLon << "," << c.a.nLat;
}

TEST(BaseMapLevels, LevelForZoom)
{
    // One entry per zoom from 0 to 18: level 0 up to zoom 3, level 1 for 4 and 5, level 2 from 6
    // on.
    const int expected[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int zoom = 0; zoom <= 18; ++zoom)
        EXPECT_EQ(expected[zoom], CBaseMap::LevelForZoom(zoom)) << zoom;
    // Far beyond the table, and still the finest level, not an index out of range.
    EXPECT_EQ(2, CBaseMap::LevelForZoom(40));
}

TEST(BaseMapLevels, NothingLoadedAnswersEmpty)
{
    CBaseMap map;
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_FALSE(map.IsLand(2.35, 48.85));
    EXPECT_EQ(-1, map.CountryAt(2.35, 48.85));
    // Level 7 does not exist, and the answer still has to be an empty level that can be read.
    EXPECT_TRUE(map.Level(7).points.empty());
    EXPECT_FALSE(map.Load(L"no such folder\\" + std::wstring(L"geoboard-basemap.dat")));
}
