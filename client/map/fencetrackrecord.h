#pragma once
// One visit of a vehicle to an area, as the track-in-fence query delivers it: little-endian, packed.
// Stands alone for the 32-bit layout check.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FenceTrackRecord {
    int32_t nDeviceId;   // 0
    uint32_t nEnter;     // 4: packed date-time of the entry
    uint32_t nLeave;     // 8: packed date-time of the exit; no year, month or day: still inside
    int32_t nEnterLongitude;  // 12: millionths of a degree
    int32_t nEnterLatitude;   // 16
    int32_t nLeaveLongitude;  // 20
    int32_t nLeaveLatitude;   // 24
    uint8_t cReserved28[32];
};
#pragma pack(pop)
static_assert(sizeof(FenceTrackRecord) == 60, "a fence visit is 60 bytes");
static_assert(offsetof(FenceTrackRecord, nLeave) == 8, "exit time at 8");
static_assert(offsetof(FenceTrackRecord, nLeaveLatitude) == 24, "exit latitude at 24");
