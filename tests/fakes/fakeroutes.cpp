/*
 * Computes where each vehicle of a simulated fleet is at a given second, from nothing but a seed,
 * the vehicle's number and the time. Make turns seed and number into a closed loop with its speed,
 * stops and starting phase; At rebuilds that loop on each call, turns the seconds into metres
 * driven and finds the point on the loop. No result is stored, so equal input gives equal output
 * and calls need no order. The order in which Make draws its random numbers is part of the result.
 */
#include "fakeroutes.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
const double kPi = 3.14159265358979323846;
const double kMetresPerDegree = 111320.0;  // of latitude, and of longitude at the equator

// Centres as the gazetteer has them; the boxes lie around them, mostly on land.
const CFakeRoutes::City kCities[] = {
    {"Singapore", 1.28967, 103.85007, 1.285, 103.70, 1.42, 103.96},
    {"London", 51.50853, -0.12574, 51.43, -0.30, 51.59, 0.05},
    {"Sydney", -33.86785, 151.20732, -33.95, 151.02, -33.80, 151.25},
    {"Shenzhen", 22.54554, 114.0683, 22.52, 113.90, 22.65, 114.20},
};

// splitmix64: well spread numbers from (seed, vehicle), the same on every machine.
class Mixer {
public:
    // The seed fills the upper 32 bits and the vehicle the lower, so two different pairs never
    // start from the same state.
    Mixer(uint32_t seed, uint32_t vehicle) : m_state(static_cast<uint64_t>(seed) << 32 | vehicle) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The remainder lies in 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // Uniform in [low, high).
    double Between(double low, double high)
    {
        // The top 53 bits over 2^53 fill a double's precision exactly and stay below 1.
        return low + (high - low) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
    }

private:
    uint64_t m_state;
};

bool SameName(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both names must end at the same place, so "Lon" does not match "London".
    return !a[i] && i == b.size();
}

int32_t Millionths(double degrees) { return static_cast<int32_t>(std::llround(degrees * 1e6)); }
}

const CFakeRoutes::City* CFakeRoutes::FindCity(const std::string& name)
{
    for (const City& c : kCities)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

// The table's first entry is the default, so reordering the table moves every fleet made without a
// city.
const CFakeRoutes::City& CFakeRoutes::DefaultCity() { return kCities[0]; }

std::string CFakeRoutes::CityNames()
{
    std::string names;
    for (const City& c : kCities) {
        if (!names.empty())
            names += '|';
        for (const char* p = c.name; *p; ++p)
            names += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
    return names;
}

// Only the address of the city is kept: it has to outlive this object, as the entries of the table
// do.
CFakeRoutes::CFakeRoutes(const City& city, uint32_t seed) : m_city(&city), m_nSeed(seed) {}

// A star-shaped loop of 4 to 7 corners round a centre far enough inside the box that no corner
// leaves it; the legs between corners then stay inside too.
CFakeRoutes::Route CFakeRoutes::Make(uint32_t vehicle) const
{
    // Each draw advances the same generator. Adding, removing or reordering one changes all values
    // drawn after it, and so the routes that callers compute for themselves.
    Mixer rnd(m_nSeed, vehicle);
    const City& c = *m_city;
    Route r;
    const double midLatitude = (c.south + c.north) / 2;
    const double lonScale = kMetresPerDegree * std::cos(midLatitude * kPi / 180);
    const double boxHeight = (c.north - c.south) * kMetresPerDegree;
    const double boxWidth = (c.east - c.west) * lonScale;
    // At most 0.4 of the shorter side leaves room for the centre between the two margins; with the
    // four boxes above the 3000 m limit is the smaller.
    const double radius = std::min(3000.0, 0.4 * std::min(boxHeight, boxWidth));
    // Half a percent of room for the narrower degrees of longitude at the box's far edge.
    const double margin = radius * 1.005;
    r.latitude = rnd.Between(c.south + margin / kMetresPerDegree, c.north - margin / kMetresPerDegree);
    const double routeLonScale = kMetresPerDegree * std::cos(r.latitude * kPi / 180);
    r.longitude = rnd.Between(c.west + margin / routeLonScale, c.east - margin / routeLonScale);

    // Gives 4 to 7, the last being what the arrays of Route hold.
    const uint32_t corners = 4 + rnd.Below(kMostCorners - 3);
    r.corners = corners;
    const double sector = 2 * kPi / corners;
    const double turn = rnd.Between(0, 2 * kPi);
    for (uint32_t k = 0; k < corners; ++k) {
        // With a shift of up to 0.3 sector each, neighbours stay 0.4 to 1.6 sectors apart. For 4
        // corners that is 36 to 144 degrees: they keep their order and the loop goes round the
        // centre.
        const double angle = turn + sector * (k + rnd.Between(-0.3, 0.3));
        const double reach = rnd.Between(radius / 3, radius);
        r.east[k] = reach * std::sin(angle);
        r.north[k] = reach * std::cos(angle);
    }
    r.length = 0;
    for (uint32_t k = 0; k < corners; ++k) {
        r.start[k] = r.length;
        const uint32_t n = (k + 1) % corners;
        r.length += std::hypot(r.east[n] - r.east[k], r.north[n] - r.north[k]);
    }
    r.nSpeed = 200 + rnd.Below(500);  // 20 to 70 km/h
    // A tenth of a km/h is 1/36 m/s, so a speed of 360 gives 10 metres a second.
    r.metresPerSpeedUnit = r.nSpeed / 36.0;
    r.driveSeconds = 300 + rnd.Below(1500);
    r.parkSeconds = 60 + rnd.Below(840);
    // A start anywhere in the cycle keeps the vehicles from stopping in step.
    r.phase = rnd.Below(r.driveSeconds + r.parkSeconds);
    r.bIdleParked = rnd.Below(2) == 0;
    r.nMileage = 10000 + rnd.Below(5000000);
    return r;
}

CFakeRoutes::State CFakeRoutes::At(uint32_t vehicle, uint32_t seconds) const
{
    const Route r = Make(vehicle);
    const double lonScale = kMetresPerDegree * std::cos(r.latitude * kPi / 180);
    State s = {};
    s.nMileage = static_cast<int32_t>(r.nMileage);
    if (HasNoFix(vehicle)) {
        // Standing at its first corner, as a device without a fix reports its last known place.
        s.nLongitude = Millionths(r.longitude + r.east[0] / lonScale);
        s.nLatitude = Millionths(r.latitude + r.north[0] / kMetresPerDegree);
        // Speed, heading and parked seconds stay 0 and the mileage never grows.
        s.nStatus = kEngineOn | kHealthy;
        return s;
    }
    // Whole cycles of driving and parking, then the part of the current one.
    const uint64_t clock = static_cast<uint64_t>(seconds) + r.phase;
    const uint64_t cycle = r.driveSeconds + r.parkSeconds;
    const uint64_t within = clock % cycle;
    // With 600 s of driving and 100 s of parking, clock 2050 is 2 whole cycles and 650 s: driven 2
    // * 600 + 600 = 1800 s, parked for 50 s.
    const uint64_t driven = clock / cycle * r.driveSeconds + std::min<uint64_t>(within, r.driveSeconds);
    const bool parked = within >= r.driveSeconds;

    const double distance = static_cast<double>(driven) * r.metresPerSpeedUnit;
    const double along = std::fmod(distance, r.length);
    // Looks for the last leg that starts at or before this point; leg 0 starts at 0, so the search
    // ends there at the latest.
    size_t leg = r.corners - 1;
    while (leg > 0 && r.start[leg] > along)
        --leg;
    const size_t next = (leg + 1) % r.corners;
    const double dx = r.east[next] - r.east[leg], dy = r.north[next] - r.north[leg];
    const double legLength = std::hypot(dx, dy);
    const double f = legLength > 0 ? (along - r.start[leg]) / legLength : 0;
    s.nLongitude = Millionths(r.longitude + (r.east[leg] + f * dx) / lonScale);
    s.nLatitude = Millionths(r.latitude + (r.north[leg] + f * dy) / kMetresPerDegree);
    // East comes first in atan2, which gives degrees clockwise from north: due east is 90, due
    // west -90 and then 270.
    double heading = std::atan2(dx, dy) * 180 / kPi;
    if (heading < 0)
        heading += 360;
    // 359.7 rounds to 360, which the remainder turns into 0.
    s.nHeading = static_cast<uint32_t>(std::lround(heading)) % 360;
    // The fmod keeps the distance within 32 bits, as converting a larger double would be
    // undefined.
    s.nMileage = static_cast<int32_t>(r.nMileage + static_cast<uint32_t>(std::fmod(distance, 4294967296.0)));
    s.nStatus = kFix | kHealthy;
    if (parked) {
        s.nStatus |= kParked | (r.bIdleParked ? kEngineOn : 0);
        s.nParkedSeconds = static_cast<int32_t>(within - r.driveSeconds);
    } else {
        s.nStatus |= kEngineOn;
        s.nSpeed = r.nSpeed;
    }
    return s;
}
