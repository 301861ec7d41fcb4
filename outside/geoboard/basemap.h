#pragma once
// The baked base map: per level of detail the land, the countries and the borders between them as rings
// of points in whole 1e-7 degrees, each ring with its bounding box for culling. Load once (on a worker);
// afterwards every const call may run on any thread.
// Running out of memory gives the answer of a missing file (false, -1, empty); nothing throws.
#include <cstdint>
#include <string>
#include <vector>
#include "geodataformat.h"

class CBakedFile;

struct GeoPoint {
    int32_t nLon;  // 1e-7 degrees
    int32_t nLat;
};

struct GeoRing {
    uint32_t nFirst;  // index of its first point in the level's points
    uint32_t nCount;
    int32_t nMinLon;
    int32_t nMinLat;
    int32_t nMaxLon;
    int32_t nMaxLat;
    int nCountry;  // index into CBaseMap::Countries(); -1 for land rings and borders
};

struct GeoCountry {
    std::string strName;     // UTF-8
    std::string strIsoCode;  // ISO 3166-1 numeric; may be empty
};

// Land and country rings are closed (the last point repeats the first) and are filled under the even-odd
// rule: all land rings together, or the rings of one country together. Borders are open lines.
struct GeoLevel {
    int32_t nStepUnits = 0;  // the level's quantisation step in 1e-7 degrees
    std::vector<GeoPoint> points;
    std::vector<GeoRing> land;
    std::vector<GeoRing> countries;
    std::vector<GeoRing> borders;
};

class CBaseMap {
public:
    static constexpr int kLevelCount = geodata::kLevelCount;

    // False (and nothing loaded) when the file is missing, short, foreign or damaged.
    bool Load(const std::wstring& path);
    bool LoadBytes(std::vector<uint8_t> bytes);
    void Clear();
    bool IsLoaded() const { return m_bLoaded; }

    // An edge along longitude +-180 or latitude +-90: where a ring was cut to keep the world flat (or
    // closes round a pole), not a coast. Outlines skip such edges; fills keep them.
    static bool IsCutEdge(const GeoPoint& a, const GeoPoint& b)
    {
        const int32_t lonEdge = 180 * geodata::kUnitsPerDegree, latEdge = 90 * geodata::kUnitsPerDegree;
        return (a.nLon == b.nLon && (a.nLon == lonEdge || a.nLon == -lonEdge)) ||
               (a.nLat == b.nLat && (a.nLat == latEdge || a.nLat == -latEdge));
    }

    // Level 0 (1:110m), 1 (1:50m) or 2 (1:10m) to draw at a map zoom 1-18.
    static int LevelForZoom(int zoom);
    // Empty levels when nothing is loaded; `level` is clamped to 0-2.
    const GeoLevel& Level(int level) const;
    const std::vector<GeoCountry>& Countries() const { return m_vecCountries; }

    // Point queries in degrees at a level (the finest by default). False / -1 when not loaded or when the
    // position is not a finite longitude -180..180 and latitude -90..90.
    bool IsLand(double longitude, double latitude, int level = kLevelCount - 1) const;
    int CountryAt(double longitude, double latitude, int level = kLevelCount - 1) const;

private:
    bool Decode(const CBakedFile& file);

    bool m_bLoaded = false;
    GeoLevel m_levels[kLevelCount];
    std::vector<GeoCountry> m_vecCountries;
};
