#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "fakeroutes.h"

// What the fake platform answers about places: the fire-extinguisher points it adds to the map table,
// and the track-in-fence query (4/18) over the same GPS history the track query answers.
class CFakeGeoQueries {
public:
    struct FenceQuery {
        SYSTEMTIME begin{}, end{};
        uint32_t coordinateKind = 0, shapeType = 0;
        std::vector<double> longitudes, latitudes;  // the area's corners
        std::vector<uint32_t> deviceIds;
    };
    static constexpr size_t kFenceRowBytes = 60;
    static constexpr uint32_t kFenceRowKind = 20;
    static constexpr int32_t kFirstPointId = 9001;

    // The 640-byte head (header included) and the ids after it, read field by field: count at 48, times
    // at 52 and 68, the two values at 84 and 88, the corner lists at 96 and 352; false when shorter than
    // the count says.
    static bool ReadFenceQuery(const std::string& request, FenceQuery& query);
    // The visits of vehicle `route` (device `deviceId`) to the area within the query's range, in time
    // order: entry when a fixed point of its history lies inside after one outside (or at the start),
    // exit at the first fixed point outside again; a visit still inside at the end has no exit time.
    // 60-byte rows: id, entry and exit packed times, entry and exit longitude and latitude.
    static size_t FenceVisits(const CFakeRoutes& routes, uint32_t route, uint32_t deviceId, const FenceQuery& query,
                              const std::function<void(const std::string& row)>& each);
    // Plain crossing test in degrees.
    static bool InsideArea(const std::vector<double>& longitudes, const std::vector<double>& latitudes, double longitude,
                           double latitude);

    // 672-byte point records of the depots and fire stations near where the fleet's first vehicles
    // start: ids from kFirstPointId, extinguisher counts at byte 638.
    static std::vector<std::string> ResourcePoints(const CFakeRoutes& routes);
    static const int kPointCount = 4;
    static int Extinguishers(int point) { return kExtinguishers[point]; }
    // Where point `point` lies, in millionths of a degree.
    static void PointPosition(const CFakeRoutes& routes, int point, int32_t& longitude, int32_t& latitude);

private:
    static const int kExtinguishers[kPointCount];
};
