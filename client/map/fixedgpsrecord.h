#pragma once
// The command record that sets a device's fixed position on the server: little-endian, packed.
// Stands alone for the 32-bit layout check.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FixedGpsRecord {
    char szIdno[32];     // 0: the device number, not terminated when 32 long
    uint8_t cSet;        // 32: 1 sets the fixed position
    uint8_t cMapType;    // 33
    uint8_t cZero[2];    // 34
    int32_t nLongitude;  // 36: degrees times 1,000,000
    int32_t nLatitude;   // 40
};
#pragma pack(pop)
static_assert(sizeof(FixedGpsRecord) == 44, "the fixed position command is 44 bytes");
static_assert(offsetof(FixedGpsRecord, cMapType) == 33, "map type at 33");
static_assert(offsetof(FixedGpsRecord, nLongitude) == 36, "longitude at 36");
static_assert(offsetof(FixedGpsRecord, nLatitude) == 40, "latitude at 40");
