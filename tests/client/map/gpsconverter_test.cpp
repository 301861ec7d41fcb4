/*
 * Checks which conversion steps CGpsConverter runs, and in what order, for the pairings of map
 * type and GPS setting listed in the tables. The fixture plugs in two fake functions: one answers
 * with the settings held in globals, the other logs its step and shifts the point. A test sets the
 * globals, clears the log, converts one position and compares both log and coordinates.
 */
#include <gtest/gtest.h>
#include <string>
#include "devices/gpsconverter.h"

namespace {
// Globals, because the converter takes plain function pointers, which carry no state of their own.
int g_mapType, g_gpsFix;
std::string g_calls;
std::string g_failing;  // the step that fails, "from>to"

void Settings(int& mapType, int& gpsFix)
{
    mapType = g_mapType;
    gpsFix = g_gpsFix;
}

// Each step moves the point by its own amount, so the result tells which steps ran.
int __stdcall Convert(int from, double lon, double lat, int to, double* outLon, double* outLat)
{
    std::string step = std::to_string(from) + ">" + std::to_string(to);
    // Logged before the failure check, so a failing step shows up in the log as well.
    g_calls += step + ",";
    if (step == g_failing)
        return 1;
    *outLon = lon + from + 0.1 * to;
    *outLat = lat - from - 0.1 * to;
    return 0;
}

class GpsConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGpsConverter::SetMapSettingsFunction(&Settings);
        CGpsConverter::SetConvertFunction(&Convert);
        g_failing.clear();
    }
    // The functions are set on the class, not on an object, so they would outlive this test if
    // left in place.
    void TearDown() override
    {
        CGpsConverter::SetConvertFunction(nullptr);
        CGpsConverter::SetMapSettingsFunction(nullptr);
    }
};
}  // namespace

TEST_F(GpsConverter, PointsFollowMapTypeGpsFixAndTheirOwnType)
{
    // Example 3/1/0: 1>0 moves longitude 100 to 101, then 0>2 adds 0.2, giving 101200000; latitude
    // falls from 10 to 8.8. The step 0>0 moves nothing, so only the log proves it ran.
    struct Case {
        int mapType, gpsFix, pointType;
        const char* calls;
        int32_t longitude, latitude;
    } cases[] = {
        {0, 0, 0, "", 100000000, 10000000},         {0, 0, 1, "0>0,0>0,", 100000000, 10000000},
        {0, 0, 3, "2>0,0>1,", 102100000, 7900000},  {0, 1, 0, "", 100000000, 10000000},
        {0, 1, 1, "0>0,0>0,", 100000000, 10000000}, {0, 1, 3, "2>0,0>1,", 102100000, 7900000},
        {1, 0, 0, "", 100000000, 10000000},         {1, 0, 3, "", 100000000, 10000000},
        {1, 1, 0, "", 100000000, 10000000},         {1, 1, 3, "", 100000000, 10000000},
        {3, 0, 0, "0>0,0>0,", 100000000, 10000000}, {3, 0, 1, "0>0,0>0,", 100000000, 10000000},
        {3, 0, 3, "", 100000000, 10000000},         {3, 1, 0, "1>0,0>2,", 101200000, 8800000},
        {3, 1, 1, "0>0,0>0,", 100000000, 10000000}, {3, 1, 3, "", 100000000, 10000000},
    };
    for (const Case& c : cases) {
        g_mapType = c.mapType;
        g_gpsFix = c.gpsFix;
        g_calls.clear();
        int32_t lon = 100000000, lat = 10000000;
        CGpsConverter::ConvertPoint(c.pointType, lon, lat);
        const std::string label = std::to_string(c.mapType) + "/" + std::to_string(c.gpsFix) + "/" +
                                  std::to_string(c.pointType);
        EXPECT_EQ(c.calls, g_calls) << label;
        EXPECT_NEAR(c.longitude, lon, 1) << label;
        EXPECT_NEAR(c.latitude, lat, 1) << label;
    }
}

TEST_F(GpsConverter, PointIsWrittenOnlyWhenBothStepsSucceed)
{
    g_mapType = 0;
    g_gpsFix = 1;
    // When 0>1 fails, 2>0 has already succeeded, yet its intermediate 102 degrees must not reach
    // the caller.
    for (const char* failing : {"2>0", "0>1"}) {
        g_failing = failing;
        g_calls.clear();
        int32_t lon = 100000000, lat = 10000000;
        CGpsConverter::ConvertPoint(3, lon, lat);
        EXPECT_EQ(100000000, lon) << failing;
        EXPECT_EQ(10000000, lat) << failing;
    }
}

TEST_F(GpsConverter, BlocksFollowMapTypeAndGpsFix)
{
    // A status block takes at most one step here, where a point takes two: 0>2 alone adds 0.2
    // degrees.
    struct Case {
        int mapType, gpsFix;
        const char* calls;
        int32_t longitude;
    } cases[] = {
        {0, 0, "", 100000000}, {0, 1, "0>1,", 100100000}, {1, 0, "", 100000000},
        {1, 1, "", 100000000}, {3, 0, "0>2,", 100200000}, {3, 1, "0>2,", 100200000},
    };
    for (const Case& c : cases) {
        g_mapType = c.mapType;
        g_gpsFix = c.gpsFix;
        g_calls.clear();
        GPSVehiStatus status = {};
        status.gps.nLongitude = 100000000;
        status.gps.nLatitude = 10000000;
        CGpsConverter::ConvertStatusGps(status);
        EXPECT_EQ(c.calls, g_calls) << c.mapType << "/" << c.gpsFix;
        EXPECT_NEAR(c.longitude, status.gps.nLongitude, 1) << c.mapType << "/" << c.gpsFix;
    }
}
