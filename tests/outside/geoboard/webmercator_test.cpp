// Web Mercator with 256-pixel tiles: known pixels, round trips at every zoom, the clipped latitudes.
#include <gtest/gtest.h>
#include <cmath>
#include "webmercator.h"

// At zoom z the world is 256 * 2^z pixels wide, so the expected values follow by arithmetic: 512
// at zoom 1, and longitude 0 at zoom 18 is half of 67108864, or 33554432. Pixel y grows southwards
// from the top edge.
TEST(WebMercator, KnownPixels)
{
    const struct {
        double lon, lat;
        int zoom;
        double x, y;
    } cases[] = {
        {0, 0, 1, 256, 256},
        {-180, CWebMercator::kMaxLatitude, 1, 0, 0},
        {180, -CWebMercator::kMaxLatitude, 1, 512, 512},
        {0, 0, 18, 33554432, 33554432},
        {-180, 0, 18, 0, 33554432},
        // Latitudes beyond the square are clipped to its edge.
        {0, 89.9, 3, 1024, 0},
        {0, -90, 3, 1024, 2048},
    };
    for (const auto& c : cases) {
        double x, y;
        CWebMercator::ToPixel(c.lon, c.lat, c.zoom, x, y);
        EXPECT_NEAR(c.x, x, 1e-6) << c.lon << "," << c.lat << " z" << c.zoom;
        EXPECT_NEAR(c.y, y, 1e-6) << c.lon << "," << c.lat << " z" << c.zoom;
    }
    // Paris at zoom 10 lies in tile 518, 352.
    double x, y;
    CWebMercator::ToPixel(2.3522, 48.8566, 10, x, y);
    // Dividing by the tile size and truncating gives the tile index. At zoom 10 the world is 1024
    // tiles across, and (2.3522 + 180) / 360 * 1024 is about 518.7.
    EXPECT_EQ(518, int(x / 256));
    EXPECT_EQ(352, int(y / 256));
}

TEST(WebMercator, RoundTripsAtEveryZoom)
{
    // The extremes stay just inside the antimeridian and the latitude limit, since a clipped
    // position could not come back as itself.
    const double positions[][2] = {{0, 0},        {2.3522, 48.8566},   {103.8198, 1.3521},   {-179.999, -16.5},
                                   {179.999, 65}, {-73.9857, 40.7484}, {151.2093, -33.8688}, {0, 85.05},
                                   {0, -85.05},   {-122.4194, 37.7749}};
    for (int zoom = CWebMercator::kMinZoom; zoom <= CWebMercator::kMaxZoom; ++zoom) {
        EXPECT_DOUBLE_EQ(256.0 * (1 << zoom), CWebMercator::WorldSize(zoom));
        for (const auto& p : positions) {
            double x, y, lon, lat;
            CWebMercator::ToPixel(p[0], p[1], zoom, x, y);
            CWebMercator::FromPixel(x, y, zoom, lon, lat);
            EXPECT_NEAR(p[0], lon, 1e-9) << zoom;
            EXPECT_NEAR(p[1], lat, 1e-9) << zoom;
            // And from whole pixels back: the same pixel again.
            double px = std::floor(x) + 0.5, py = std::floor(y) + 0.5, x2, y2;
            CWebMercator::FromPixel(px, py, zoom, lon, lat);
            CWebMercator::ToPixel(lon, lat, zoom, x2, y2);
            EXPECT_NEAR(px, x2, 1e-6) << zoom;
            EXPECT_NEAR(py, y2, 1e-6) << zoom;
        }
    }
}

TEST(WebMercator, ZoomAndLatitudeAreClamped)
{
    EXPECT_EQ(1, CWebMercator::ClampZoom(0));
    EXPECT_EQ(18, CWebMercator::ClampZoom(19));
    // WorldSize clamps the zoom itself, so 40 gives the same 67108864 pixels as 18.
    EXPECT_EQ(CWebMercator::WorldSize(18), CWebMercator::WorldSize(40));
    EXPECT_DOUBLE_EQ(CWebMercator::kMaxLatitude, CWebMercator::ClampLatitude(90));
    EXPECT_DOUBLE_EQ(-CWebMercator::kMaxLatitude, CWebMercator::ClampLatitude(-91));
    double lon, lat;
    // A y of -1000 lies above the top edge, where FromPixel must hold the latitude at its limit.
    CWebMercator::FromPixel(0, -1000, 5, lon, lat);
    EXPECT_DOUBLE_EQ(CWebMercator::kMaxLatitude, lat);
    // About 156 km per pixel at the equator at zoom 0, halved per zoom.
    EXPECT_NEAR(78271.517, CWebMercator::MetresPerPixel(0, 1), 0.01);
    // Mercator stretches by 1 / cos(latitude), and cos 60° is 0.5, so a pixel there covers half
    // the ground.
    EXPECT_NEAR(78271.517 / 2, CWebMercator::MetresPerPixel(60, 1), 0.01);
}
