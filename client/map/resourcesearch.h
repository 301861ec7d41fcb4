#pragma once
#include <vector>
#include "cstring.h"
#include "devices/devstore.h"
#include "map/mapmarkerrecords.h"

// What lies within a radius of a point: the online mobile terminals (the members one can dispatch)
// and the fire-extinguisher points among the user's own points. Apart from any window, so it can be
// tested and timed on its own.
struct ResourceMember {
    int nDeviceId;
    CString strName;
    double dLongitude;  // degrees
    double dLatitude;
};

struct ResourcePoint {
    CString strName;
    int nExtinguishers;
    double dLongitude;  // degrees, as the point's own texts give them
    double dLatitude;
};

struct ResourceSearchResult {
    std::vector<ResourceMember> members;  // in the store's order
    std::vector<ResourcePoint> points;    // newest match first, as the list shows them
    long nExtinguisherTotal = 0;
};

// Main thread (the store is read under its lock). A member's position is tested whether or not its fix
// is valid; a point's texts are tested in whatever coordinate system they were saved. False when no
// circle could be had from the shape pool.
bool SearchResources(double longitude, double latitude, double radiusMetres, CDevStore& store,
                     const std::vector<MapMarkerRecord>& points, ResourceSearchResult& result);
