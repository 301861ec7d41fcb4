/*
 * Converts between degrees, a unit square and world pixels by the spherical Web Mercator formulas.
 * The pixel methods scale ToUnit and FromUnit by WorldSize, and clamping latitude and zoom keeps
 * the logarithm finite and the scale bounded.
 */
#include "webmercator.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6378137.0;
}

int CWebMercator::ClampZoom(int zoom) { return std::min(std::max(zoom, kMinZoom), kMaxZoom); }

double CWebMercator::ClampLatitude(double latitude)
{
    return std::min(std::max(latitude, -kMaxLatitude), kMaxLatitude);
}

// Zoom 3 gives 256 x 8 = 2048.
double CWebMercator::WorldSize(int zoom) { return std::ldexp(static_cast<double>(kTileSize), ClampZoom(zoom)); }

void CWebMercator::ToUnit(double longitude, double latitude, double& x, double& y)
{
    double phi = ClampLatitude(latitude) * kPi / 180.0;
    x = (longitude + 180.0) / 360.0;
    // At the equator the tangent is 1 and its logarithm 0, so y is 0.5.
    y = 0.5 - std::log(std::tan(kPi / 4.0 + phi / 2.0)) / (2.0 * kPi);
}

void CWebMercator::FromUnit(double x, double y, double& longitude, double& latitude)
{
    longitude = x * 360.0 - 180.0;
    double phi = 2.0 * std::atan(std::exp((0.5 - y) * 2.0 * kPi)) - kPi / 2.0;
    latitude = ClampLatitude(phi * 180.0 / kPi);
}

void CWebMercator::ToPixel(double longitude, double latitude, int zoom, double& x, double& y)
{
    double size = WorldSize(zoom);
    ToUnit(longitude, latitude, x, y);
    x *= size;
    y *= size;
}

void CWebMercator::FromPixel(double x, double y, int zoom, double& longitude, double& latitude)
{
    double size = WorldSize(zoom);
    FromUnit(x / size, y / size, longitude, latitude);
}

double CWebMercator::MetresPerPixel(double latitude, int zoom)
{
    // The equator at zoom 1 gives about 40075017 / 512 = 78271.5; at latitude 60 it is half that.
    return std::cos(ClampLatitude(latitude) * kPi / 180.0) * 2.0 * kPi * kEarthRadiusM / WorldSize(zoom);
}
