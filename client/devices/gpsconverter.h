#pragma once
#include <cstdint>
#include "linkdeskrecords.h"

// The map component's coordinate conversion: (from system, longitude, latitude, to system, out
// longitude, out latitude) in degrees; 0 on success. Systems: 0 the GPS as received, 1 that of map
// type 0 with GPS correction on, 2 that of map type 3.
typedef int(__stdcall* MapConvertGpsFn)(int from, double longitude, double latitude, int to, double* outLongitude,
                                        double* outLatitude);
// The map settings the rule reads: MAP/MAPTYPE and MAP/GPSFIX of the configuration.
typedef void (*MapSettingsFn)(int& mapType, int& gpsFix);

// Moves received coordinates into the system of the map in use. No state of its own; callable on any
// thread (linkdesk's included). Until the map component and the configuration provide their functions,
// every conversion fails and positions stay as they are.
class CGpsConverter {
public:
    // Set once at start-up, before any linkdesk thread runs; null unsets.
    static void SetConvertFunction(MapConvertGpsFn convert);
    static void SetMapSettingsFunction(MapSettingsFn settings);

    // Longitude (block byte 40) and latitude (44) of a GPS block.
    static void ConvertGpsBlock(GpsBlock& block);
    // The GPS block at byte 32 of a status record.
    static void ConvertStatusGps(GPSVehiStatus& status);
    // A point entered for another map type; written back only when both steps succeed.
    static void ConvertPoint(int pointMapType, int32_t& longitude, int32_t& latitude);
};
