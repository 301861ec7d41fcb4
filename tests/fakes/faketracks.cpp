/*
 * Generates a vehicle's track rows from its route instead of storing them. Rows steps through the
 * asked period, takes the route's state at each step, applies the parking rule, lost fixes and
 * jumps, drops points that are too close together and hands the rest to a callback. The faults
 * come from a hash of route and second, so they fall on the same points in every run. Times are
 * counted in seconds since 2000, with Seconds and Calendar converting both ways.
 */
#include "faketracks.h"
#include <cmath>
#include <cstring>
#include "fakefleet.h"
#include "fakewire.h"

using namespace FakeWire;

namespace {
const double kPi = 3.14159265358979323846;
const double kMetresPerDegree = 111320.0;

// Stands in for a random generator but keeps no state, so a second's value doesn't depend on which
// seconds were asked before.
uint32_t Mix(uint32_t route, int64_t second)
{
    uint64_t x = static_cast<uint64_t>(second) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(route) << 32 | route);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return static_cast<uint32_t>(x);
}

// Days since 1970-01-01 in the Gregorian calendar. The year is taken to start in March, which puts
// the leap day at its end; January and February therefore count to the year before. 2000-01-01
// gives 10957.
int64_t DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

double Metres(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2)
{
    const double north = (lat2 - lat1) * 1e-6 * kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude, here the mean of both points;
    // 0.5e-6 halves the sum and turns millionths into degrees.
    const double east = (lon2 - lon1) * 1e-6 * kMetresPerDegree * std::cos((lat1 + lat2) * 0.5e-6 * kPi / 180);
    return std::hypot(north, east);
}

SYSTEMTIME TimeAt(const std::string& request, size_t at)
{
    SYSTEMTIME t;
    // Copied rather than cast, as the offset in the string need not be aligned. The caller has to
    // make sure that 16 bytes are there.
    memcpy(&t, request.data() + at, sizeof t);
    return t;
}
}  // namespace

bool CFakeTracks::ReadQuery(const std::string& request, Query& query)
{
    // The last field read is the four bytes at 120, so 124 bytes cover every read below.
    if (request.size() < 124)
        return false;
    // The bounded length copes with a device number that fills all 32 bytes without a NUL.
    query.idno.assign(request.data() + 48, strnlen(request.data() + 48, 32));
    query.begin = TimeAt(request, 80);
    query.end = TimeAt(request, 96);
    query.constant = GetU32(request, 112);
    query.distance = GetU32(request, 116);
    query.parking = GetU32(request, 120);
    return true;
}

int64_t CFakeTracks::Seconds(const SYSTEMTIME& t)
{
    return (DaysFromCivil(t.wYear, t.wMonth, t.wDay) - DaysFromCivil(2000, 1, 1)) * 86400 + t.wHour * 3600 +
           t.wMinute * 60 + t.wSecond;
}

SYSTEMTIME CFakeTracks::Calendar(int64_t seconds)
{
    // Reverses DaysFromCivil and expects zero or more seconds, as the divisions truncate. For
    // 5184000 (day 60) the sum is 730485, exactly five eras of 146097 days, which leads to
    // 2000-03-01.
    int64_t days = seconds / 86400 + DaysFromCivil(2000, 1, 1) + 719468;
    const int64_t within = seconds % 86400;
    const int64_t era = days / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March here, so 10 and 11 are January and February and belong to the next calendar
    // year, added below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(within / 3600);
    t.wMinute = static_cast<WORD>(within / 60 % 60);
    t.wSecond = static_cast<WORD>(within % 60);
    return t;
}

bool CFakeTracks::LosesFix(uint32_t route, int64_t second) { return Mix(route, second) % 97 == 3; }

bool CFakeTracks::Jumps(uint32_t route, int64_t second, uint32_t& metres, double& bearing)
{
    const uint32_t h = Mix(route, second);
    if (h % 1009 != 7)
        return false;
    // The remainder runs from 0 to 13000, giving 2000 to 15000 metres.
    metres = 2000 + (h >> 10) % 13001;
    bearing = ((h >> 3) % 360) * kPi / 180;
    return true;
}

size_t CFakeTracks::Rows(const CFakeRoutes& routes, uint32_t route, const Query& query,
                         const std::function<bool(const std::string& row)>& each)
{
    const int64_t first = Seconds(query.begin), last = Seconds(query.end);
    if (first < 0 || last < first)
        return 0;
    const uint32_t stop = routes.StopSeconds(route);
    size_t given = 0;
    bool haveLast = false;
    int32_t lastLon = 0, lastLat = 0;
    for (int64_t t = first; t <= last; t += kStepSeconds) {
        CFakeRoutes::State s = routes.At(route, static_cast<uint32_t>(t));
        // A stop exactly as long as the parking interval still counts as short and loses its
        // parked bit.
        if ((s.nStatus & CFakeRoutes::kParked) && stop <= query.parking) {
            s.nStatus &= ~CFakeRoutes::kParked;
            s.nParkedSeconds = 0;
        }
        if (LosesFix(route, t))
            s.nStatus &= ~CFakeRoutes::kFix;
        uint32_t metres = 0;
        double bearing = 0;
        // Only this step's copy of the state is moved; the next step starts from the route again.
        // A point without a fix never jumps.
        if ((s.nStatus & CFakeRoutes::kFix) && Jumps(route, t, metres, bearing)) {
            const double lonScale = kMetresPerDegree * std::cos(s.nLatitude * 1e-6 * kPi / 180);
            // Metres become millionths of a degree: 11132 m due north is 0.1 degree, or 100000.
            s.nLatitude += static_cast<int32_t>(std::lround(metres * std::cos(bearing) / kMetresPerDegree * 1e6));
            s.nLongitude += static_cast<int32_t>(std::lround(metres * std::sin(bearing) / lonScale * 1e6));
        }
        // Measured from the last row given, not the last step, so slow movement adds up: with a
        // distance of 100 and 40 m a step on a straight road, the third step is given.
        if (query.distance && haveLast && Metres(lastLon, lastLat, s.nLongitude, s.nLatitude) < query.distance)
            continue;
        haveLast = true;
        lastLon = s.nLongitude;
        lastLat = s.nLatitude;
        const SYSTEMTIME when = Calendar(t);
        std::string row;
        PutU32(row, kRowKind);
        PutText(row, query.idno, 68);
        row += CFakeFleet::GpsBlock(
            s, CFakeFleet::PackTime(when.wYear, when.wMonth, when.wDay, when.wHour, when.wMinute, when.wSecond));
        row.resize(kRowBytes, '\0');
        // Counted before the callback, so the row on which it stops is included.
        ++given;
        if (!each(row))
            break;
    }
    return given;
}

std::string CFakeTracks::PointRow(const std::string& idno, int64_t seconds, int32_t longitude, int32_t latitude,
                                  int32_t mileage)
{
    CFakeRoutes::State s = {};
    s.nLongitude = longitude;
    s.nLatitude = latitude;
    s.nStatus = CFakeRoutes::kFix;
    s.nMileage = mileage;
    const SYSTEMTIME when = Calendar(seconds);
    std::string row;
    PutU32(row, kRowKind);
    PutText(row, idno, 68);
    row += CFakeFleet::GpsBlock(
        s, CFakeFleet::PackTime(when.wYear, when.wMonth, when.wDay, when.wHour, when.wMinute, when.wSecond));
    row.resize(kRowBytes, '\0');
    return row;
}

size_t CFakeTracks::Count(const CFakeRoutes& routes, uint32_t route, const Query& query)
{
    // Runs the full generation, so the count matches what Rows gives for the same query.
    return Rows(routes, route, query, [](const std::string&) { return true; });
}
