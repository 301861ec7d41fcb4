#pragma once
#include <cstdint>

#pragma pack(push, 1)
// One device's fuel-sensor calibration as the platform downloads and takes it: the scale (resistance)
// values and the litres they stand for, as decimal texts joined by ",", in table order.
struct FuelSensorRecord {
    char szDevIDNO[32];      // ANSI, zero-terminated
    int32_t nStatTime;       // fuel statistics time in seconds
    int32_t nChangeLimit;    // fuel change threshold in litres
    char szResistance[512];  // ANSI, zero-terminated, at most 511 characters
    char szVolume[512];      // same form, same order
};
#pragma pack(pop)
static_assert(sizeof(FuelSensorRecord) == 1064, "FuelSensorRecord is 1064 bytes");
