#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include <vector>
#include "map/geoshape.h"

namespace {

// The degree factor of the shapes, so that a test point lies the intended metres from the centre.
const double kRadiansPerDegree = 0.017453293005625408;
const double kEarthRadiusMetres = 6378137.0;

double NorthDegrees(double metres) { return metres / kEarthRadiusMetres / kRadiansPerDegree; }

struct PolygonHolder {
    CGeoShapePool pool;
    CGeoPolygon* shape;
    explicit PolygonHolder(const std::vector<GeoPoint>& corners) : shape(pool.TakePolygon())
    {
        shape->SetVertices(corners);
    }
    ~PolygonHolder() { pool.Give(shape); }
};

}  // namespace

TEST(GeoShapePool, KindsOutsideTheThreeGiveNullAndEachKindComesBackAsItself)
{
    CGeoShapePool pool;
    for (int kind : {-1, 3, 100})
        EXPECT_EQ(nullptr, pool.Take(kind)) << kind;
    for (int kind : {CGeoShape::kPolygon, CGeoShape::kCircle, CGeoShape::kEmpty}) {
        CGeoShape* shape = pool.Take(kind);
        ASSERT_NE(nullptr, shape) << kind;
        EXPECT_EQ(kind, shape->GetKind());
        pool.Give(shape);
    }
    pool.Give(nullptr);
    size_t created = 0, free = 0;
    EXPECT_FALSE(pool.GetCounts(3, created, free));
}

TEST(GeoShapePool, TakingOneMoreThanIsFreeGrowsThePoolBy1024AndGivingBackFreesThemAll)
{
    CGeoShapePool pool;
    size_t created = 0, free = 0;
    ASSERT_TRUE(pool.GetCounts(CGeoShape::kCircle, created, free));
    EXPECT_GE(created, 1024u);
    EXPECT_EQ(created, free) << "no circle is out before the test";
    const size_t before = created;
    std::vector<CGeoShape*> taken;
    for (size_t i = 0; i < before + 1; ++i)
        taken.push_back(pool.Take(CGeoShape::kCircle));
    ASSERT_TRUE(pool.GetCounts(CGeoShape::kCircle, created, free));
    EXPECT_EQ(before + 1024, created);
    EXPECT_EQ(1023u, free);
    for (CGeoShape* shape : taken)
        pool.Give(shape);
    ASSERT_TRUE(pool.GetCounts(CGeoShape::kCircle, created, free));
    EXPECT_EQ(created, free);
}

TEST(GeoShapePool, ThreadsTakingAndGivingAtOnceLoseNoShape)
{
    CGeoShapePool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, t] {
            for (int round = 0; round < 200; ++round) {
                std::vector<CGeoShape*> held;
                for (int i = 0; i < 20; ++i)
                    held.push_back(pool.Take((t + i) % 3));
                for (CGeoShape* shape : held)
                    pool.Give(shape);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int kind : {0, 1, 2}) {
        size_t created = 0, free = 0;
        ASSERT_TRUE(pool.GetCounts(kind, created, free));
        EXPECT_EQ(created, free) << kind;
    }
}

TEST(GeoCircle, APointIsInsideOnlyWhenItsDistancePlusHalfAMetreIsBelowTheRadius)
{
    struct Case {
        double radius, northMetres;
        bool inside;
    } cases[] = {
        {1, 0.0, true},      // 0.5 < 1
        {1, 0.4, true},      // 0.9 < 1
        // 1.0 is not below 1; a nanometre further, as rounding of the sine decides exactly at the radius.
        {1, 0.500000001, false},
        {1000, 999.4, true},
        {1000, 999.6, false},
        {0, 0.0, false},     // nothing is inside a circle of no size
    };
    CGeoShapePool pool;
    CGeoCircle* circle = pool.TakeCircle();
    ASSERT_NE(nullptr, circle);
    for (const Case& c : cases) {
        circle->SetCircle(114.0, 22.5, c.radius);
        const GeoPoint point{114.0, 22.5 + NorthDegrees(c.northMetres)};
        EXPECT_EQ(c.inside, circle->IsInside(point)) << c.radius << " m, point " << c.northMetres << " m";
        EXPECT_EQ(c.inside, circle->Contains(point, 12345)) << "the extra value is ignored";
        EXPECT_NEAR(c.northMetres + 0.5, circle->GetLastDistance(), 1e-6);
    }
    // East-west on the sphere: a degree of longitude at 60 degrees is half one at the equator.
    circle->SetCircle(0, 60, 1e9);
    circle->IsInside({1, 60});
    const double atSixty = circle->GetLastDistance();
    circle->SetCircle(0, 0, 1e9);
    circle->IsInside({1, 0});
    EXPECT_NEAR(0.5, (atSixty - 0.5) / (circle->GetLastDistance() - 0.5), 1e-3);
    pool.Give(circle);
}

TEST(GeoEmptyShape, ContainsNothing)
{
    CGeoShapePool pool;
    CGeoShape* empty = pool.Take(CGeoShape::kEmpty);
    ASSERT_NE(nullptr, empty);
    for (const GeoPoint& p : {GeoPoint{0, 0}, GeoPoint{114, 22}, GeoPoint{-180, -90}})
        EXPECT_FALSE(empty->IsInside(p));
    pool.Give(empty);
}

TEST(ProjectToPlane, ZonesAndCentralMeridians)
{
    struct Case {
        double longitude;
        int zone;
    } cases[] = {{114, 38}, {115.4, 38}, {115.6, 39}, {112.6, 38}, {1.5, 1}, {4.49, 1}, {4.51, 2}, {0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.zone, PlaneZoneOf(c.longitude)) << c.longitude;
        const PlanePoint p = ProjectToPlane({c.longitude, 22}, 0);
        EXPECT_EQ(c.zone, static_cast<int>(std::floor(p.y / 1000000))) << c.longitude;
    }
    // On the central meridian the easting is exactly the zone's false easting, at any latitude.
    for (double latitude : {0.0, 22.5, 45.0, -33.9})
        for (int ellipsoid : {0, 1, 2})
            EXPECT_DOUBLE_EQ(38 * 1000000.0 + 500000, ProjectToPlane({114, latitude}, ellipsoid).y);
    EXPECT_DOUBLE_EQ(0.0, ProjectToPlane({114, 0}, 0).x);
}

TEST(ProjectToPlane, NorthingIsTheMeridianArcOfTheChosenEllipsoid)
{
    // The arc from the equator to 22 degrees on the satellite ellipsoid, integrated numerically apart
    // from the series (the module's degree factor moves it by a few centimetres).
    EXPECT_NEAR(2433800.48, ProjectToPlane({114, 22}, 0).x, 0.5);
    const double satellite = ProjectToPlane({114.7, 22}, 0).x;
    const double national1 = ProjectToPlane({114.7, 22}, 1).x;
    const double national2 = ProjectToPlane({114.7, 22}, 2).x;
    for (int kind : {3, -1, 99})
        EXPECT_DOUBLE_EQ(satellite, ProjectToPlane({114.7, 22}, kind).x) << kind;
    // Larger axes give longer arcs: 6378245 > 6378140 > 6378137.
    EXPECT_GT(national1, national2);
    EXPECT_GT(national2, satellite);
    EXPECT_LT(national1 - satellite, 200.0);
    // East of the meridian: easting grows by about the metres of the longitude difference.
    const double east = ProjectToPlane({114.1, 22}, 0).y - 38500000;
    EXPECT_NEAR(0.1 * 111319.5 * std::cos(22 * kRadiansPerDegree), east, 50);
}

TEST(GeoPolygon, HalfOpenSpansAndEmptyLists)
{
    // Two squares whose side on the central meridian has one exact easting: the side of smallest
    // easting belongs to its square, the side of largest easting does not.
    PolygonHolder eastOfMeridian({{114, 22}, {114.01, 22}, {114.01, 22.01}, {114, 22.01}});
    PolygonHolder westOfMeridian({{113.99, 22}, {114, 22}, {114, 22.01}, {113.99, 22.01}});
    struct Case {
        CGeoPolygon* polygon;
        GeoPoint point;
        bool inside;
        const char* what;
    } cases[] = {
        {eastOfMeridian.shape, {114, 22.005}, true, "on the side of smallest easting"},
        {westOfMeridian.shape, {114, 22.005}, false, "on the side of largest easting"},
        {eastOfMeridian.shape, {114.005, 22.005}, true, "in the middle"},
        {eastOfMeridian.shape, {114.005, 22.02}, false, "north of it"},
        {eastOfMeridian.shape, {114.005, 21.99}, false, "south of it"},
        {eastOfMeridian.shape, {114.02, 22.005}, false, "east of it"},
        {westOfMeridian.shape, {113.995, 22.005}, true, "in the middle of the western one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, c.polygon->IsInside(c.point)) << c.what;
    EXPECT_EQ(4u, eastOfMeridian.shape->GetVertexCount());

    PolygonHolder none({});
    EXPECT_FALSE(none.shape->IsInside({114, 22}));
    // A triangle, and a concave shape whose notch is outside.
    PolygonHolder triangle({{114, 22}, {114.02, 22}, {114.01, 22.02}});
    EXPECT_TRUE(triangle.shape->IsInside({114.01, 22.005}));
    EXPECT_FALSE(triangle.shape->IsInside({114.001, 22.015}));
    PolygonHolder notched({{114, 22}, {114.03, 22}, {114.03, 22.03}, {114.015, 22.01}, {114, 22.03}});
    EXPECT_FALSE(notched.shape->IsInside({114.015, 22.02}));
    EXPECT_TRUE(notched.shape->IsInside({114.005, 22.02}));
}

TEST(GeoPolygon, AnAreaAcrossAZoneEdgeIsTestedInItsFirstCornersZone)
{
    // 115.5 degrees east is the edge between zones 38 and 39; in their own zones the eastern corners
    // would lie a million metres further east than the western ones.
    ASSERT_EQ(38, PlaneZoneOf(115.4));
    ASSERT_EQ(39, PlaneZoneOf(115.6));
    PolygonHolder across({{115.4, 22}, {115.6, 22}, {115.6, 22.1}, {115.4, 22.1}});
    struct Case {
        GeoPoint point;
        bool inside;
    } cases[] = {
        {{115.45, 22.05}, true}, {{115.55, 22.05}, true}, {{115.5, 22.05}, true},
        {{115.7, 22.05}, false}, {{115.3, 22.05}, false}, {{115.55, 22.2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, across.shape->IsInside(c.point)) << c.point.dLongitude << "," << c.point.dLatitude;
    // The same area starting from an eastern corner is tested in zone 39, with the same answers.
    PolygonHolder fromEast({{115.6, 22}, {115.6, 22.1}, {115.4, 22.1}, {115.4, 22}});
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, fromEast.shape->IsInside(c.point)) << c.point.dLongitude << "," << c.point.dLatitude;
}

TEST(GeoPolygon, AGivenBackPolygonComesOutEmpty)
{
    CGeoShapePool pool;
    CGeoPolygon* polygon = pool.TakePolygon();
    polygon->SetVertices({{114, 22}, {114.01, 22}, {114.01, 22.01}});
    pool.Give(polygon);
    // Every free polygon is empty; take them all to find the one given back among them.
    size_t created = 0, free = 0;
    ASSERT_TRUE(pool.GetCounts(CGeoShape::kPolygon, created, free));
    std::vector<CGeoShape*> all;
    for (size_t i = 0; i < free; ++i)
        all.push_back(pool.Take(CGeoShape::kPolygon));
    for (CGeoShape* shape : all) {
        EXPECT_EQ(0u, static_cast<CGeoPolygon*>(shape)->GetVertexCount());
        pool.Give(shape);
    }
}
