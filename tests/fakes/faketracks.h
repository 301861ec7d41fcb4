#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include "fakeroutes.h"

// The GPS history the fake platform answers track queries from: the same loops the live fleet
// drives (CFakeRoutes), one point every 10 s from the first second asked for, the mileage counter
// rising. Stops longer than the query's parking interval keep the parked bit and their seconds;
// shorter ones show as standing still. A few points have no fix, and a rare one jumps 2 to 15 km off
// the road and back, as a device with a bad receiver reports. A minimum distance drops points that
// lie closer than it to the last one given. A pure function of its inputs: the same query gives the
// same rows.
class CFakeTracks {
public:
    struct Query {
        std::string idno;
        SYSTEMTIME begin{}, end{};
        uint32_t constant = 1, distance = 0, parking = 0;
    };
    static constexpr uint32_t kStepSeconds = 10;
    static constexpr size_t kRowBytes = 752;
    static constexpr uint32_t kRowKind = 6;
    static constexpr uint32_t kCountKind = 19;

    // The 124-byte request (header included) read field by field (device number at 48, times at 80 and 96, the
    // three values at 112, 116, 120); false when it is shorter.
    static bool ReadQuery(const std::string& request, Query& query);
    // Seconds since 2000-01-01 of a calendar time, and back.
    static int64_t Seconds(const SYSTEMTIME& t);
    static SYSTEMTIME Calendar(int64_t seconds);

    // Each row of vehicle `route` (its place in the fleet) for the query, in time order; `each`
    // returns false to stop. The number of rows given.
    static size_t Rows(const CFakeRoutes& routes, uint32_t route, const Query& query,
                       const std::function<bool(const std::string& row)>& each);
    static size_t Count(const CFakeRoutes& routes, uint32_t route, const Query& query);

    // One row as Rows makes them: device `idno`, the fix bit set, a stamp at `seconds` since 2000.
    static std::string PointRow(const std::string& idno, int64_t seconds, int32_t longitude, int32_t latitude,
                                int32_t mileage = 0);

    // Which second of a vehicle's history has no fix, and which jumps off the road.
    static bool LosesFix(uint32_t route, int64_t second);
    static bool Jumps(uint32_t route, int64_t second, uint32_t& metres, double& bearing);
};
