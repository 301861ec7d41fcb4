/*
 * Rewrites coordinates held as whole millionths of a degree by passing them, as degrees, through
 * an installed conversion function. The map settings are read anew for each conversion, so a
 * changed map type applies from the next call on. Both installed functions are held in atomic
 * pointers because setting and converting may happen on different threads. When a conversion
 * fails, the caller's values stay as they were.
 */
#include "devices/gpsconverter.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<MapConvertGpsFn> g_convert{nullptr};
std::atomic<MapSettingsFn> g_settings{nullptr};

void ReadSettings(int& mapType, int& gpsFix)
{
    // Without the configuration, map type 1 asks for no conversion at all.
    mapType = 1;
    gpsFix = 0;
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread stores a new one in between.
    MapSettingsFn settings = g_settings.load();
    if (settings)
        settings(mapType, gpsFix);
}

// No map component yet is a failed conversion.
int Convert(int from, double longitude, double latitude, int to, double& outLongitude, double& outLatitude)
{
    MapConvertGpsFn convert = g_convert.load();
    if (!convert)
        return 1;
    return convert(from, longitude, latitude, to, &outLongitude, &outLatitude);
}

// The value goes through its "%f" text, as the map component is given it elsewhere.
double Degrees(int32_t millionths)
{
    char text[64];
    // Six decimals are just enough for millionths: 113123456 becomes "113.123456".
    snprintf(text, sizeof(text), "%f", millionths * 0.000001);
    return strtod(text, nullptr);
}

// The cast drops the fraction instead of rounding: 22.5432109 degrees becomes 22543210.
int32_t Millionths(double degrees) { return static_cast<int32_t>(degrees * 1000000.0); }
}

void CGpsConverter::SetConvertFunction(MapConvertGpsFn convert) { g_convert.store(convert); }
void CGpsConverter::SetMapSettingsFunction(MapSettingsFn settings) { g_settings.store(settings); }

void CGpsConverter::ConvertGpsBlock(GpsBlock& block)
{
    int mapType, gpsFix;
    ReadSettings(mapType, gpsFix);
    int target;
    // Map type 3 converts whatever the correction setting says, map type 0 only with correction
    // on; other combinations leave the block untouched.
    if (mapType == 3)
        target = 2;
    else if (mapType == 0 && gpsFix != 0)
        target = 1;
    else
        return;
    double longitude = 0, latitude = 0;
    if (Convert(0, Degrees(block.nLongitude), Degrees(block.nLatitude), target, longitude, latitude) == 0) {
        block.nLongitude = Millionths(longitude);
        block.nLatitude = Millionths(latitude);
    }
}

void CGpsConverter::ConvertStatusGps(GPSVehiStatus& status) { ConvertGpsBlock(status.gps); }

void CGpsConverter::ConvertPoint(int pointMapType, int32_t& longitude, int32_t& latitude)
{
    int mapType, gpsFix;
    ReadSettings(mapType, gpsFix);
    if (pointMapType == mapType || mapType == 1)
        return;
    int source = 0, target = 0;
    if (pointMapType == 3) {
        source = 2;
        target = 1;
    } else if (pointMapType == 0 && gpsFix != 0) {
        source = 1;
        target = 2;
    }
    // System 0 is the halfway stop: the first call takes the point out of its source system, the
    // second takes that result to the target.
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    if (Convert(source, Degrees(longitude), Degrees(latitude), 0, lon0, lat0) != 0)
        return;
    if (Convert(0, lon0, lat0, target, lon1, lat1) != 0)
        return;
    longitude = Millionths(lon1);
    latitude = Millionths(lat1);
}
