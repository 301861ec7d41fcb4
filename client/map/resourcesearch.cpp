/*
 * Collects the devices and points inside a circle borrowed from a local shape pool. Devices are
 * tested first, under the store's lock; the points come from the caller's vector and are tested
 * after the lock is released. The result is reset at the start, so a false return leaves it empty.
 */
#include "map/resourcesearch.h"
#include <cstdlib>
#include <string>
#include "devices/devtext.h"
#include "map/geoshape.h"
#include "textconv.h"

namespace {
const int kMobileTerminal = 2;

// atof of a text field that may lack its terminator.
double FieldDegrees(const char* field, size_t width)
{
    // The bounded copy supplies the terminator atof needs. Text that does not start with a number
    // gives 0.0.
    return std::atof(std::string(field, BoundedLengthA(field, width)).c_str());
}
}  // namespace

bool SearchResources(double longitude, double latitude, double radiusMetres, CDevStore& store,
                     const std::vector<MapMarkerRecord>& points, ResourceSearchResult& result)
{
    result = ResourceSearchResult();
    CGeoShapePool pool;
    CGeoCircle* circle = pool.TakeCircle();
    if (!circle)
        return false;
    circle->SetCircle(longitude, latitude, radiusMetres);

    RunStatusMap statuses;
    {
        CAutoLock guard(store.GetLock());
        store.CollectRunningStatus(statuses);
        for (const auto& entry : statuses) {
            CDevBase* device = store.FindById(entry.first);
            // A status may name a device the store does not find, so null is tested before the
            // type and online state.
            if (!device || device->GetType() != kMobileTerminal || !device->GetOnline())
                continue;
            // Positions are millionths of a degree: 12500000 becomes 12.5.
            const GeoPoint where{entry.second.gps.nLongitude * 0.000001, entry.second.gps.nLatitude * 0.000001};
            if (circle->IsInside(where))
                result.members.push_back({entry.first, device->GetName(), where.dLongitude, where.dLatitude});
        }
    }
    for (const MapMarkerRecord& point : points) {
        const GeoPoint where{FieldDegrees(point.szLongitude, sizeof point.szLongitude),
                             FieldDegrees(point.szLatitude, sizeof point.szLatitude)};
        if (!circle->IsInside(where))
            continue;
        // Inserting at the front reverses the input order, so the last match comes first; each
        // insert shifts the earlier matches.
        result.points.insert(result.points.begin(), {DecodeAnsiText(point.szName, sizeof point.szName),
                                                     point.nExtinguishers, where.dLongitude, where.dLatitude});
        result.nExtinguisherTotal += point.nExtinguishers;
    }
    pool.Give(circle);
    return true;
}
