#pragma once
// The baked gazetteer: about 171,000 places with region, country and population, the countries' names, indexed by half-degree cells, for
// nearest-place lookups by great-circle distance and for the place names the map draws. Load once (on a
// worker); afterwards every const call may run on any thread.
// Running out of memory gives the answer of a missing file (false, -1, empty); nothing throws.
#include <cstdint>
#include <string>
#include <vector>
#include "bakedfile.h"
#include "geodataformat.h"

struct GazetteerHit {
    uint32_t nPlace = 0;
    double dKm = 0;                     // great-circle distance from the place to the position
    const wchar_t* pszDirection = L"";  // of the position as seen from the place: "N", "NE", ... "NW"
    std::wstring strName;
    std::wstring strRegion;   // may be empty
    std::wstring strCountry;  // may be empty
};

struct GazetteerPlace {
    double dLon = 0;
    double dLat = 0;
    uint32_t nPopulation = 0;  // 0 where unknown
    int nRank = 0;             // geodata::PlaceRank
    std::wstring strName;
};

// A place's position and importance without its name: what choosing a view's labels needs of each.
struct GazetteerPoint {
    double dLon = 0;
    double dLat = 0;
    uint32_t nPopulation = 0;
};

// Where a country's name goes: a point inside its largest piece of land, and that piece's box.
struct GazetteerCountry {
    double dLon = 0;
    double dLat = 0;
    double dWidthDegrees = 0;
    double dHeightDegrees = 0;
    uint32_t nAreaKm2 = 0;
    std::wstring strName;
};

class CGazetteer {
public:
    static constexpr double kMaxAddressKm = 100.0;

    // False (and nothing loaded) when the file is missing, short, foreign or damaged.
    bool Load(const std::wstring& path);
    bool LoadBytes(std::vector<uint8_t> bytes);
    void Clear();
    bool IsLoaded() const { return m_bLoaded; }
    size_t PlaceCount() const { return m_nPlaceCount; }

    // Nearest place within maxKm of a position in degrees (longitude -180..180, latitude -90..90);
    // false when none, when not loaded or when the position is out of range or not finite.
    bool Nearest(double longitude, double latitude, double maxKm, GazetteerHit& hit) const;

    // The address geoboard answers for a position given as decimal degree texts: "Paris, Ile-de-France,
    // France" at a place, "12 km NE of Paris, ..." near one. False with an empty text when the texts are
    // not numbers in range or no place lies within kMaxAddressKm.
    bool Describe(const wchar_t* longitude, const wchar_t* latitude, std::wstring& text) const;

    // Places inside a box in degrees (west may exceed east across 180), most important first (by
    // population, then seat), at most maxCount. Places of fewer than minPopulation people are left out
    // unless they are a country's capital. Indices for Place() and Point().
    void PlacesIn(double west, double south, double east, double north, size_t maxCount, std::vector<uint32_t>& places,
                  uint32_t minPopulation = 0) const;
    GazetteerPlace Place(uint32_t index) const;
    GazetteerPoint Point(uint32_t index) const;

    // Country names with their places, largest country first.
    size_t CountryCount() const { return m_nCountryCount; }
    GazetteerCountry Country(size_t index) const;

    // A whole decimal number in [low, high] with nothing after it but blanks; false for "abc", "nan",
    // "inf", out of range or null.
    static bool ParseDegrees(const wchar_t* text, double low, double high, double& value);
    static double GreatCircleKm(double lon1, double lat1, double lon2, double lat2);
    // Initial bearing from the first point to the second, degrees 0..360 clockwise from north.
    static double BearingDegrees(double lon1, double lat1, double lon2, double lat2);
    // One of the eight compass points for a bearing.
    static const wchar_t* CompassPoint(double bearing);

private:
    bool Index();
    std::wstring Text(uint32_t offset, uint32_t length) const;

    bool m_bLoaded = false;
    CBakedFile m_file;  // the pointers below point into its bytes
    const uint32_t* m_pCellStarts = nullptr;
    const geodata::PlaceEntry* m_pPlaces = nullptr;
    size_t m_nPlaceCount = 0;
    const geodata::NameEntry* m_pRegions = nullptr;
    size_t m_nRegionCount = 0;
    const geodata::NameEntry* m_pNations = nullptr;
    size_t m_nNationCount = 0;
    const geodata::CountryLabelEntry* m_pCountries = nullptr;
    size_t m_nCountryCount = 0;
    const char* m_pText = nullptr;
    size_t m_nTextSize = 0;
    std::vector<double> m_vecUnits;  // unit vector per place, x y z, for the distance search
};
