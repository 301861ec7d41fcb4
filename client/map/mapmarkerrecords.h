#pragma once
// The user's own map objects as the server keeps them and the map-table download delivers them:
// little-endian, packed, texts in the ANSI code page and NUL-terminated. Stands alone for the 32-bit
// layout check.
#include <cstddef>
#include <cstdint>

// Shape kinds (MapMarkerRecord::nShapeKind).
enum : int32_t {
    MAP_SHAPE_POINT = 1,
    MAP_SHAPE_AREA_A = 2,
    MAP_SHAPE_AREA_B = 3,
    MAP_SHAPE_ROUTE = 4,  // only in a route's head
};

#pragma pack(push, 1)

struct MapMarkerRecord {
    int32_t nId;         // 0: given by the server; the key of the store
    int32_t nShapeKind;  // 4
    int32_t nType;       // 8: 1-10
    uint8_t cReserved12[4];
    int32_t nShared;         // 16: 1 when other users may see it
    char szName[32];         // 20
    char szLongitude[256];   // 52: degrees; an area's corners separated by ","
    char szLatitude[256];    // 308
    char szColor[10];        // 564
    char szDescription[64];  // 574
    int16_t nExtinguishers;  // 638
    int16_t nCoordSystem;    // 640
    uint8_t cReserved642[30];
};
static_assert(sizeof(MapMarkerRecord) == 672, "a map marker is 672 bytes");
static_assert(offsetof(MapMarkerRecord, szName) == 20, "name at 20");
static_assert(offsetof(MapMarkerRecord, szLatitude) == 308, "latitude at 308");
static_assert(offsetof(MapMarkerRecord, szColor) == 564, "colour at 564");
static_assert(offsetof(MapMarkerRecord, szDescription) == 574, "description at 574");
static_assert(offsetof(MapMarkerRecord, nExtinguishers) == 638, "extinguishers at 638");
static_assert(offsetof(MapMarkerRecord, nCoordSystem) == 640, "coordinate system at 640");

// A route: its head (shape kind 4), then the points' longitudes and latitudes as ","-separated lists;
// point i is the i-th element of both.
struct MapRouteRecord {
    MapMarkerRecord head;       // 0
    char szLongitudes[110000];  // 672
    char szLatitudes[110000];   // 110672
};
static_assert(sizeof(MapRouteRecord) == 220672, "a route is 220672 bytes");
static_assert(offsetof(MapRouteRecord, szLatitudes) == 110672, "latitudes at 110672");

#pragma pack(pop)
