#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include "fakefleet.h"
#include "fakeroutes.h"

namespace {
const double kPi = 3.14159265358979323846;
const char* const kCityNames[] = {"singapore", "london", "sydney", "shenzhen"};

// Metres east and north from `a` to `b`, on the plane that is good enough across a city.
void Offset(const CFakeRoutes::State& a, const CFakeRoutes::State& b, double& east, double& north)
{
    const double latitude = a.nLatitude / 1e6 * kPi / 180;
    north = (b.nLatitude - a.nLatitude) / 1e6 * 111320.0;
    east = (b.nLongitude - a.nLongitude) / 1e6 * 111320.0 * std::cos(latitude);
}

bool Same(const CFakeRoutes::State& a, const CFakeRoutes::State& b) { return memcmp(&a, &b, sizeof a) == 0; }

bool Driving(const CFakeRoutes::State& s)
{
    return (s.nStatus & (CFakeRoutes::kFix | CFakeRoutes::kParked)) == CFakeRoutes::kFix;
}

// Times of the fleet's clock the tests look at: the start, odd seconds, hours and days on.
const uint32_t kTimes[] = {0, 1, 59, 599, 3600, 7777, 86400, 400003};
}

TEST(FakeRoutes, CitiesAreFoundByNameInAnyCaseAndSingaporeIsTheDefault)
{
    EXPECT_STREQ("Singapore", CFakeRoutes::DefaultCity().name);
    EXPECT_DOUBLE_EQ(1.28967, CFakeRoutes::DefaultCity().latitude);
    EXPECT_DOUBLE_EQ(103.85007, CFakeRoutes::DefaultCity().longitude);
    ASSERT_NE(nullptr, CFakeRoutes::FindCity("SINGAPORE"));
    EXPECT_EQ(&CFakeRoutes::DefaultCity(), CFakeRoutes::FindCity("Singapore"));
    for (const char* bad : {"", "atlantis", "singapor", "singapore "})
        EXPECT_EQ(nullptr, CFakeRoutes::FindCity(bad)) << bad;
    EXPECT_EQ("singapore|london|sydney|shenzhen", CFakeRoutes::CityNames());
    for (const char* name : kCityNames) {
        const CFakeRoutes::City* c = CFakeRoutes::FindCity(name);
        ASSERT_NE(nullptr, c) << name;
        EXPECT_TRUE(c->south < c->latitude && c->latitude < c->north) << name << ": the centre is in the box";
        EXPECT_TRUE(c->west < c->longitude && c->longitude < c->east) << name;
    }
    CFakeFleet fleet(3);
    EXPECT_EQ(&CFakeRoutes::DefaultCity(), &fleet.City());
}

// The same (vehicle, time) always gives the same state, another seed another one, and no vehicle
// ever leaves its city's box (west and south of 0 included).
TEST(FakeRoutes, AStateIsAPureFunctionOfVehicleAndTimeAndStaysInTheCitysBox)
{
    for (const char* name : kCityNames) {
        SCOPED_TRACE(name);
        const CFakeRoutes::City& c = *CFakeRoutes::FindCity(name);
        const CFakeRoutes a(c), b(c), other(c, 7);
        int differ = 0;
        for (uint32_t v = 0; v < 300; ++v) {
            for (uint32_t t : kTimes) {
                const CFakeRoutes::State s = a.At(v, t);
                ASSERT_TRUE(Same(s, b.At(v, t))) << "vehicle " << v << " at " << t;
                differ += !Same(s, other.At(v, t));
                EXPECT_GE(s.nLatitude, std::lround(c.south * 1e6)) << v << " at " << t;
                EXPECT_LE(s.nLatitude, std::lround(c.north * 1e6)) << v << " at " << t;
                EXPECT_GE(s.nLongitude, std::lround(c.west * 1e6)) << v << " at " << t;
                EXPECT_LE(s.nLongitude, std::lround(c.east * 1e6)) << v << " at " << t;
                EXPECT_LT(s.nHeading, 360u);
                EXPECT_EQ(CFakeRoutes::kHealthy, s.nStatus & CFakeRoutes::kHealthy);
            }
        }
        EXPECT_GT(differ, 300 * 7) << "another seed, other routes";
    }
}

// Between two moments on one leg the vehicle went the way its heading says, as far as its speed
// takes it, and its mileage grew by that much.
TEST(FakeRoutes, HeadingSpeedAndMileageAgreeWithTheMotion)
{
    const CFakeRoutes routes(*CFakeRoutes::FindCity("london"));
    const uint32_t kStep = 10;
    int checked = 0;
    for (uint32_t v = 0; v < 200; ++v) {
        for (uint32_t t = 0; t < 20000; t += 997) {
            const CFakeRoutes::State s1 = routes.At(v, t), s2 = routes.At(v, t + kStep);
            if (!Driving(s1) || !Driving(s2) || s1.nHeading != s2.nHeading)
                continue;  // parked, no fix, or round a corner
            double east, north;
            Offset(s1, s2, east, north);
            const double metres = std::hypot(east, north);
            ASSERT_NEAR(s1.nSpeed / 36.0 * kStep, metres, 0.5) << "vehicle " << v << " at " << t;
            double bearing = std::atan2(east, north) * 180 / kPi;
            if (bearing < 0)
                bearing += 360;
            double off = std::fabs(bearing - s1.nHeading);
            off = std::min(off, 360 - off);
            ASSERT_LT(off, 1.5) << "vehicle " << v << " at " << t << ": heading " << s1.nHeading << ", went "
                                << bearing;
            EXPECT_NEAR(metres, s2.nMileage - s1.nMileage, 1.5);
            EXPECT_GE(s1.nSpeed, 200u);
            EXPECT_LE(s1.nSpeed, 700u);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// A parked vehicle keeps its place, heading and mileage while its parked seconds grow, and drives
// on from there.
TEST(FakeRoutes, ParkedVehiclesKeepTheirPlaceWhileTheirParkedSecondsGrow)
{
    const CFakeRoutes routes(*CFakeRoutes::FindCity("sydney"));
    int stops = 0, left = 0, idling = 0, engineOff = 0;
    for (uint32_t v = 0; v < 200; ++v) {
        for (uint32_t t = 0; t < 20000; t += 1013) {
            const CFakeRoutes::State s1 = routes.At(v, t);
            if (!(s1.nStatus & CFakeRoutes::kParked)) {
                EXPECT_EQ(0, s1.nParkedSeconds);
                continue;
            }
            ++stops;
            EXPECT_EQ(0u, s1.nSpeed);
            EXPECT_GE(s1.nParkedSeconds, 0);
            ++((s1.nStatus & CFakeRoutes::kEngineOn) ? idling : engineOff);
            const CFakeRoutes::State s2 = routes.At(v, t + 30);
            if (s2.nStatus & CFakeRoutes::kParked) {
                EXPECT_EQ(s1.nParkedSeconds + 30, s2.nParkedSeconds) << "vehicle " << v << " at " << t;
                EXPECT_EQ(s1.nLatitude, s2.nLatitude);
                EXPECT_EQ(s1.nLongitude, s2.nLongitude);
                EXPECT_EQ(s1.nHeading, s2.nHeading);
                EXPECT_EQ(s1.nMileage, s2.nMileage);
                continue;
            }
            // It drove off within the 30 s: from where it stood.
            uint32_t u = t + 1;
            while (routes.At(v, u).nStatus & CFakeRoutes::kParked)
                ++u;
            const CFakeRoutes::State moved = routes.At(v, u);
            double east, north;
            Offset(s1, moved, east, north);
            EXPECT_LE(std::hypot(east, north), moved.nSpeed / 36.0 + 0.5) << "vehicle " << v << " at " << u;
            ++left;
        }
    }
    EXPECT_GT(stops, 100);
    EXPECT_GT(left, 0);
    EXPECT_GT(idling, 10);
    EXPECT_GT(engineOff, 10);
}

// In the usual fleet of 40 some drive, some are parked and a few have no fix, whose records carry
// no valid fix and no speed.
TEST(FakeRoutes, TheUsualFleetHasMovingParkedAndFixlessVehicles)
{
    CFakeFleet fleet(40);
    int noFix = 0, parked = 0, driving = 0, parkedLong = 0;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        EXPECT_EQ(i, fleet.Vehicles()[i].nRoute);
        for (uint32_t t : kTimes) {
            const CFakeRoutes::State s = fleet.Motion(i, t);
            const bool fixless = CFakeRoutes::HasNoFix(static_cast<uint32_t>(i));
            EXPECT_EQ(fixless, (s.nStatus & CFakeRoutes::kFix) == 0) << i;
            if (fixless) {
                EXPECT_EQ(0u, s.nSpeed);
                EXPECT_EQ(0u, s.nStatus & CFakeRoutes::kParked);
                EXPECT_TRUE(Same(s, fleet.Motion(i, 0))) << "a vehicle without a fix stays where it was";
            }
            if (t == 0) {
                noFix += fixless;
                parked += (s.nStatus & CFakeRoutes::kParked) != 0;
                driving += Driving(s);
            }
            parkedLong += (s.nStatus & (CFakeRoutes::kParked | CFakeRoutes::kEngineOn)) ==
                              (CFakeRoutes::kParked | CFakeRoutes::kEngineOn) &&
                          s.nParkedSeconds > 180;
        }
    }
    EXPECT_EQ(3, noFix) << "vehicles 5, 21 and 37";
    EXPECT_GE(parked, 3);
    EXPECT_GE(driving, 20);
    EXPECT_GT(parkedLong, 0) << "some idle more than 3 minutes";
}

// The records write the state where the tables put it: speed at 4, mileage at 8, heading at 12,
// status at 16, longitude and latitude at 40 and 44, parked seconds at 52.
TEST(FakeRoutes, TheGpsBlockCarriesTheState)
{
    CFakeRoutes::State s = {};
    s.nLongitude = -122574;
    s.nLatitude = -33867850;
    s.nSpeed = 456;
    s.nHeading = 271;
    s.nStatus = CFakeRoutes::kParked | CFakeRoutes::kFix;
    s.nParkedSeconds = 3725;
    s.nMileage = 1234567;
    const std::string b = CFakeFleet::GpsBlock(s, 0x12345678);
    ASSERT_EQ(72u, b.size());
    auto u32 = [&](size_t at) {
        uint32_t v;
        memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_EQ(0x12345678u, u32(0));
    EXPECT_EQ(456u, u32(4));
    EXPECT_EQ(1234567u, u32(8));
    EXPECT_EQ(271u, u32(12));
    EXPECT_EQ(0x2001u, u32(16));
    EXPECT_EQ(static_cast<uint32_t>(-122574), u32(40));
    EXPECT_EQ(static_cast<uint32_t>(-33867850), u32(44));
    EXPECT_EQ(3725u, u32(52));
    for (size_t at : {20u, 36u, 48u, 56u, 68u})
        EXPECT_EQ(0u, u32(at)) << at;

    CFakeFleet fleet(2);
    const std::string record = fleet.StatusRecord(1, 600, 7);
    ASSERT_EQ(104u, record.size());
    EXPECT_EQ(fleet.Vehicles()[1].idno, record.substr(0, record.find('\0')));
    EXPECT_EQ(CFakeFleet::GpsBlock(fleet.Motion(1, 600), 7), record.substr(32));
}

// A fleet of 100,000 finds each vehicle by its number at once (the status poll asks for every one);
// the positions of the first 10,000 are those of the routes alone, as benchmarks take them.
TEST(FakeRoutes, AHundredThousandVehiclesAreFoundAtOnceAndPlacedByTheirRoutes)
{
    const CFakeRoutes::City& city = *CFakeRoutes::FindCity("shenzhen");
    CFakeFleet fleet(100000);
    fleet.SetCity(city);
    const DWORD start = GetTickCount();
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
        ASSERT_EQ(static_cast<int>(i), fleet.Find(fleet.Vehicles()[i].idno));
    EXPECT_LT(GetTickCount() - start, 5000u) << "a lookup walks the fleet";
    EXPECT_EQ(-1, fleet.Find("99999999"));

    const CFakeRoutes routes(city);
    for (uint32_t i = 0; i < 10000; ++i) {
        const CFakeRoutes::State s = routes.At(i, 4321);
        ASSERT_TRUE(Same(s, fleet.Motion(i, 4321))) << i;
        ASSERT_GE(s.nLatitude, std::lround(city.south * 1e6));
        ASSERT_LE(s.nLongitude, std::lround(city.east * 1e6));
    }
}

// A vehicle taken off the list keeps no number; the others keep their routes and are found again.
TEST(FakeRoutes, AVehicleTakenOffLeavesTheOthersOnTheirRoutes)
{
    CFakeFleet fleet(10);
    const std::string gone = fleet.Vehicles()[5].idno;
    fleet.Remove(5);
    EXPECT_EQ(-1, fleet.Find(gone));
    const CFakeRoutes routes;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        EXPECT_EQ(static_cast<int>(i), fleet.Find(fleet.Vehicles()[i].idno));
        const uint32_t route = static_cast<uint32_t>(i < 5 ? i : i + 1);
        EXPECT_TRUE(Same(routes.At(route, 900), fleet.Motion(i, 900))) << i;
    }
}
