#pragma once
// The records of a vehicle's GPS history: one point as the track query hands it and as a stored
// track file holds it, and the count that comes first. Little-endian, packed; stands alone for the
// 32-bit layout check.
#include <cstddef>
#include <cstdint>
#include "linkdeskrecords.h"

#pragma pack(push, 1)
struct TrackPointRecord {
    uint32_t nKind;        // 0: as the server sends it
    char szDevIdno[68];    // 4: the device number; a full field carries no NUL
    GpsBlock gps;          // 72
    uint8_t cPassed[608];  // 144: handed on unread
};

struct TrackCountRecord {
    uint32_t nTotal;   // points the server will send
    uint32_t nValue1;  // kept, not read
    uint32_t nValue2;
};
#pragma pack(pop)

static_assert(sizeof(TrackPointRecord) == 752, "a track point is 752 bytes");
static_assert(offsetof(TrackPointRecord, szDevIdno) == 4, "device number at 4");
static_assert(offsetof(TrackPointRecord, gps) == 72, "GPS block at 72");
static_assert(offsetof(TrackPointRecord, gps) + offsetof(GpsBlock, nMileage) == 80, "mileage at 80");
static_assert(offsetof(TrackPointRecord, gps) + offsetof(GpsBlock, nStatus) == 88, "status at 88");
static_assert(offsetof(TrackPointRecord, gps) + offsetof(GpsBlock, nLongitude) == 112, "longitude at 112");
static_assert(offsetof(TrackPointRecord, gps) + offsetof(GpsBlock, nLatitude) == 116, "latitude at 116");
static_assert(offsetof(TrackPointRecord, gps) + offsetof(GpsBlock, cValues48) + 4 == 124, "parking at 124");
static_assert(offsetof(TrackPointRecord, cPassed) == 144, "passed-on bytes at 144");
static_assert(sizeof(TrackCountRecord) == 12, "a track count is three values");
