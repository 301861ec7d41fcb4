#pragma once
// Spherical Web Mercator with 256-pixel tiles: a world of 256 x 2^zoom pixels, x growing east from
// longitude -180 and y growing south from latitude +85.05113. Latitudes beyond are clipped to the edge;
// longitudes are taken as given (callers wrap them when they want to).
class CWebMercator {
public:
    static constexpr double kMaxLatitude = 85.0511287798066;
    static constexpr int kTileSize = 256;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 18;

    static int ClampZoom(int zoom);
    static double ClampLatitude(double latitude);
    // Pixels across the world at a zoom (clamped to 1-18).
    static double WorldSize(int zoom);

    // Unit square: x 0..1 west to east, y 0..1 north to south.
    static void ToUnit(double longitude, double latitude, double& x, double& y);
    static void FromUnit(double x, double y, double& longitude, double& latitude);

    // World pixels at a zoom.
    static void ToPixel(double longitude, double latitude, int zoom, double& x, double& y);
    static void FromPixel(double x, double y, int zoom, double& longitude, double& latitude);

    // Metres on the ground per pixel at a latitude and zoom (for the scale bar).
    static double MetresPerPixel(double latitude, int zoom);
};
