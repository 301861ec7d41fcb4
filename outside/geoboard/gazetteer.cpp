/*
 * Answers which place lies nearest a position and which places lie in a box, from a baked file
 * whose places are grouped by grid cell. Load or LoadBytes opens the bytes and Index checks each
 * offset, cell range and position once, so that the lookups can index the tables without further
 * checks. Index also works out a unit vector per place, which Nearest compares by dot product. The
 * lookups are const and give empty answers until m_bLoaded is set, the last step of a successful
 * load. Clear drops the file and the pointers into it together, so it must not run while a lookup
 * does.
 */
#include "gazetteer.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusKm = 6371.0088;
constexpr double kRadPerDeg = kPi / 180.0;
// Search radii tried in turn: most positions find a place in the first, dense cells stay cheap.
constexpr double kSearchKm[] = {8.0, 30.0, 100.0, 400.0, 1500.0, 20100.0};

int CellRow(double latitude)
{
    return std::min(std::max(static_cast<int>(std::floor((latitude + 90.0) * geodata::kCellsPerDegree)), 0),
                    geodata::kGridRows - 1);
}

int CellColumn(double longitude)
{
    int column = static_cast<int>(std::floor((longitude + 180.0) * geodata::kCellsPerDegree));
    // The remainder of a negative number is negative in C++, hence the added turn and second
    // remainder. Longitude 180 lands in column 0, the same as -180.
    return ((column % geodata::kGridColumns) + geodata::kGridColumns) % geodata::kGridColumns;
}

// The dot product of two such vectors is the cosine of the angle between them, so the larger
// product belongs to the nearer place, with no trouble at 180 or at the poles.
void UnitVector(double longitude, double latitude, double* v)
{
    double lon = longitude * kRadPerDeg, lat = latitude * kRadPerDeg;
    v[0] = std::cos(lat) * std::cos(lon);
    v[1] = std::cos(lat) * std::sin(lon);
    v[2] = std::sin(lat);
}

// UTF-16 of UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring WideOfUtf8(const char* text, size_t length)
{
    std::wstring out;
    // UTF-16 never needs more units than the UTF-8 text has bytes, so this one reservation is
    // enough.
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code;
        size_t extra;
        if (c < 0x80) {
            code = c, extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07, extra = 3;
        } else {
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before the loop below could read
        // past it. A single byte always passes.
        bool ok = i + extra < length + (extra ? 0 : 1);
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            out += wchar_t(0xFFFD);
            // Only one byte is skipped, so reading picks up again at the next byte, which may
            // start a good character.
            ++i;
            continue;
        }
        i += extra + 1;
        if (code >= 0x10000) {
            // Code points above 0xFFFF take two units: 0x1F600 leaves 0xF600, which gives D83D and
            // DE00.
            code -= 0x10000;
            out += wchar_t(0xD800 + (code >> 10));
            out += wchar_t(0xDC00 + (code & 0x3FF));
        } else {
            out += wchar_t(code);
        }
    }
    return out;
}
}

// Whatever was loaded before is dropped first, so a failed load leaves the gazetteer empty rather
// than with its old contents.
bool CGazetteer::Load(const std::wstring& path)
try {
    Clear();
    return m_file.Open(path, geodata::kGazetteerMagic) && Index();
} catch (const std::bad_alloc&) {
    // Out of memory the gazetteer is as good as missing; the host lives on.
    Clear();
    return false;
}

// Takes over bytes already in memory and puts them through the same checks as Load.
bool CGazetteer::LoadBytes(std::vector<uint8_t> bytes)
try {
    Clear();
    return m_file.OpenBytes(std::move(bytes), geodata::kGazetteerMagic) && Index();
} catch (const std::bad_alloc&) {
    // Index may have set pointers before memory ran out; Clear leaves none of them behind.
    Clear();
    return false;
}

// Sets the table pointers and counts, then checks the tables from the simplest rule to the most
// costly. The first failure turns ok false, which skips the remaining loops and ends in Clear.
bool CGazetteer::Index()
{
    uint32_t cells = 0, places = 0, regions = 0, nations = 0, text = 0, countries = 0;
    m_pCellStarts = reinterpret_cast<const uint32_t*>(m_file.Section(geodata::kSectionCellStarts, 4, cells));
    m_pPlaces = reinterpret_cast<const geodata::PlaceEntry*>(
        m_file.Section(geodata::kSectionPlaces, sizeof(geodata::PlaceEntry), places));
    m_pRegions = reinterpret_cast<const geodata::NameEntry*>(
        m_file.Section(geodata::kSectionRegions, sizeof(geodata::NameEntry), regions));
    m_pNations = reinterpret_cast<const geodata::NameEntry*>(
        m_file.Section(geodata::kSectionNations, sizeof(geodata::NameEntry), nations));
    m_pText = reinterpret_cast<const char*>(m_file.Section(geodata::kSectionPlaceText, 1, text));
    m_pCountries = reinterpret_cast<const geodata::CountryLabelEntry*>(
        m_file.Section(geodata::kSectionCountryLabels, sizeof(geodata::CountryLabelEntry), countries));
    m_nCountryCount = countries;
    m_nPlaceCount = places;
    m_nRegionCount = regions;
    m_nNationCount = nations;
    m_nTextSize = text;
    // The cell table has one entry more than there are cells, because cell c holds the places from
    // start[c] up to but not including start[c + 1]. Starting at 0, never falling and ending at
    // the place count, it keeps every place index in bounds. The name tables stay shorter than
    // kNoName, which is kept to mean that a place has no region or nation.
    bool ok = m_pCellStarts && cells == geodata::kGridCells + 1 && m_pPlaces && m_pRegions &&
              regions < geodata::kNoName && m_pNations && nations < geodata::kNoName && m_pText && m_pCountries &&
              m_pCellStarts[0] == 0 && m_pCellStarts[geodata::kGridCells] == places;
    for (uint32_t c = 0; ok && c < uint32_t(geodata::kGridCells); ++c)
        ok = m_pCellStarts[c] <= m_pCellStarts[c + 1];
    auto nameFits = [this](uint32_t offset, uint32_t length) {
        // Subtracting from the size, rather than adding offset and length, avoids an overflow that
        // would let a bad name pass.
        return offset <= m_nTextSize && length <= m_nTextSize - offset;
    };
    for (uint32_t i = 0; ok && i < regions; ++i)
        ok = nameFits(m_pRegions[i].nNameOffset, m_pRegions[i].nNameLength);
    for (uint32_t i = 0; ok && i < nations; ++i)
        ok = nameFits(m_pNations[i].nNameOffset, m_pNations[i].nNameLength);
    for (uint32_t i = 0; ok && i < countries; ++i) {
        const geodata::CountryLabelEntry& c = m_pCountries[i];
        ok = nameFits(c.nNameOffset, c.nNameLength) && c.nLon >= -180 * geodata::kUnitsPerDegree &&
             c.nLon <= 180 * geodata::kUnitsPerDegree && c.nLat >= -90 * geodata::kUnitsPerDegree &&
             c.nLat <= 90 * geodata::kUnitsPerDegree && c.nWidthUnits <= 360u * geodata::kUnitsPerDegree &&
             c.nHeightUnits <= 180u * geodata::kUnitsPerDegree;
    }
    // Sized only after the cheaper checks. When memory runs out here, the handler in Load or
    // LoadBytes clears up.
    if (ok)
        m_vecUnits.resize(size_t(places) * 3);
    // Every place must lie in the cell its position gives, or the search would miss it.
    for (uint32_t c = 0; ok && c < uint32_t(geodata::kGridCells); ++c) {
        for (uint32_t i = m_pCellStarts[c]; ok && i < m_pCellStarts[c + 1]; ++i) {
            const geodata::PlaceEntry& place = m_pPlaces[i];
            double lon = double(place.nLon) / geodata::kUnitsPerDegree;
            double lat = double(place.nLat) / geodata::kUnitsPerDegree;
            ok = lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90 &&
                 uint32_t(CellRow(lat) * geodata::kGridColumns + CellColumn(lon)) == c &&
                 nameFits(place.nNameOffset, place.wNameLength) &&
                 (place.wRegion == geodata::kNoName || place.wRegion < regions) &&
                 (place.wNation == geodata::kNoName || place.wNation < nations);
            // The vector is stored at three times the place's index, which is how Nearest finds it
            // again.
            if (ok)
                UnitVector(lon, lat, &m_vecUnits[size_t(i) * 3]);
        }
    }
    if (!ok) {
        Clear();
        return false;
    }
    // Set last, so that no lookup uses tables that have not passed in full.
    m_bLoaded = true;
    return true;
}

void CGazetteer::Clear()
{
    // The table pointers refer to the file's bytes, so they are reset along with it.
    m_file.Close();
    m_bLoaded = false;
    m_pCellStarts = nullptr;
    m_pPlaces = nullptr;
    m_pRegions = m_pNations = nullptr;
    m_pText = nullptr;
    m_pCountries = nullptr;
    m_nPlaceCount = m_nRegionCount = m_nNationCount = m_nTextSize = m_nCountryCount = 0;
    m_vecUnits.clear();
    // clear alone would keep the capacity; this asks for the memory to be given back.
    m_vecUnits.shrink_to_fit();
}

// Searches boxes of growing radius around the position. In each it takes the place with the
// largest dot product and accepts it only if it lies within that radius; otherwise a nearer one
// might lie just outside the box, and the next radius is tried.
bool CGazetteer::Nearest(double longitude, double latitude, double maxKm, GazetteerHit& hit) const
try {
    hit = GazetteerHit();
    // The negated comparison refuses a maxKm that is NaN as well as a negative one.
    if (!m_bLoaded || !std::isfinite(longitude) || !std::isfinite(latitude) || !(maxKm >= 0) || longitude < -180 ||
        longitude > 180 || latitude < -90 || latitude > 90)
        return false;
    double v[3];
    UnitVector(longitude, latitude, v);
    for (double searchKm : kSearchKm) {
        double radiusKm = std::min(searchKm, maxKm);
        // No dot product of unit vectors falls below -1, so -2 still standing after the scan means
        // the box held no place.
        double best = -2;
        uint32_t bestPlace = 0;
        double r = radiusKm / kEarthRadiusKm;
        // The radius as an angle in degrees, which is also the half height of the box: 100 km is
        // about 0.9 degrees.
        double rDeg = r / kRadPerDeg;
        int rowLow = CellRow(latitude - rDeg), rowHigh = CellRow(latitude + rDeg);
        int columnLow = 0, columns = geodata::kGridColumns;
        // The box around a cap of angular radius r: latitudes +-r, longitudes +-asin(sin r / cos lat),
        // all longitudes when the cap holds a pole.
        if (latitude + rDeg < 90 && latitude - rDeg > -90 && r < kPi / 2) {
            // Meridians close up towards the poles, so the box widens: at latitude 60, 100 km is
            // about 0.9 degrees north to south but 1.8 degrees east to west. When s reaches 1, all
            // columns are searched.
            double s = std::sin(r) / std::cos(latitude * kRadPerDeg);
            if (s < 1) {
                double dLon = std::asin(s) / kRadPerDeg;
                int low = static_cast<int>(std::floor((longitude - dLon + 180.0) * geodata::kCellsPerDegree));
                int high = static_cast<int>(std::floor((longitude + dLon + 180.0) * geodata::kCellsPerDegree));
                // A box as wide as the grid keeps the full range, so that no column is scanned
                // twice.
                if (high - low + 1 < geodata::kGridColumns) {
                    columnLow = low;
                    columns = high - low + 1;
                }
            }
        }
        for (int row = rowLow; row <= rowHigh; ++row) {
            for (int k = 0; k < columns; ++k) {
                // columnLow may be negative near -180 and the sum may pass the last column near
                // 180; both wrap round to the other side.
                int column = ((columnLow + k) % geodata::kGridColumns + geodata::kGridColumns) % geodata::kGridColumns;
                int cell = row * geodata::kGridColumns + column;
                for (uint32_t i = m_pCellStarts[cell]; i < m_pCellStarts[cell + 1]; ++i) {
                    const double* u = &m_vecUnits[size_t(i) * 3];
                    double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
                    if (dot > best) {
                        best = dot;
                        bestPlace = i;
                    }
                }
            }
        }
        if (best > -2) {
            const geodata::PlaceEntry& place = m_pPlaces[bestPlace];
            double placeLon = double(place.nLon) / geodata::kUnitsPerDegree;
            double placeLat = double(place.nLat) / geodata::kUnitsPerDegree;
            // The dot product only ranks the candidates; the distance itself comes from the
            // great-circle formula, which keeps its precision over short distances.
            double km = GreatCircleKm(placeLon, placeLat, longitude, latitude);
            if (km <= radiusKm) {
                hit.nPlace = bestPlace;
                hit.dKm = km;
                // The bearing runs from the place to the position, so the answer reads as "NE of"
                // the place.
                hit.pszDirection = CompassPoint(BearingDegrees(placeLon, placeLat, longitude, latitude));
                hit.strName = Text(place.nNameOffset, place.wNameLength);
                if (place.wRegion != geodata::kNoName)
                    hit.strRegion = Text(m_pRegions[place.wRegion].nNameOffset, m_pRegions[place.wRegion].nNameLength);
                if (place.wNation != geodata::kNoName)
                    hit.strCountry = Text(m_pNations[place.wNation].nNameOffset, m_pNations[place.wNation].nNameLength);
                return true;
            }
        }
        // Once maxKm has capped the radius, the later ones would repeat the same search.
        if (radiusKm >= maxKm)
            break;
    }
    return false;
} catch (const std::bad_alloc&) {
    hit = GazetteerHit();
    return false;
}

// Both texts must parse before Nearest is asked. The text is cleared first, so each refusal leaves
// it empty.
bool CGazetteer::Describe(const wchar_t* longitude, const wchar_t* latitude, std::wstring& text) const
try {
    text.clear();
    double lon, lat;
    GazetteerHit hit;
    if (!ParseDegrees(longitude, -180, 180, lon) || !ParseDegrees(latitude, -90, 90, lat) ||
        !Nearest(lon, lat, kMaxAddressKm, hit))
        return false;
    // Under 50 m the position is taken to be the place itself.
    if (hit.dKm >= 0.05) {
        char distance[32];
        // One decimal below 10 km and whole kilometres from there on: 3.42 gives "3.4 km " and
        // 12.4 gives "12 km ".
        snprintf(distance, sizeof distance, hit.dKm < 10 ? "%.1f km " : "%.0f km ", hit.dKm);
        text.assign(distance, distance + strlen(distance));
        text += hit.pszDirection;
        text += L" of ";
    }
    text += hit.strName;
    // A region named like its place is not repeated.
    if (!hit.strRegion.empty() && hit.strRegion != hit.strName)
        text += L", " + hit.strRegion;
    if (!hit.strCountry.empty())
        text += L", " + hit.strCountry;
    return true;
} catch (const std::bad_alloc&) {
    text.clear();
    return false;
}

// Collects the matching places from the cells the box touches, then sorts them and cuts the list
// to maxCount. Limits that are not finite, south above north or a maxCount of 0 give an empty
// list.
void CGazetteer::PlacesIn(double west, double south, double east, double north, size_t maxCount,
                          std::vector<uint32_t>& places, uint32_t minPopulation) const
try {
    places.clear();
    if (!m_bLoaded || !std::isfinite(west) || !std::isfinite(east) || !std::isfinite(south) || !std::isfinite(north) ||
        south > north || maxCount == 0)
        return;
    west = std::max(-180.0, std::min(180.0, west));
    east = std::max(-180.0, std::min(180.0, east));
    int rowLow = CellRow(south), rowHigh = CellRow(north);
    int columnLow = CellColumn(west), columnHigh = CellColumn(east);
    // CellColumn wraps 180 to column 0, which would put the east edge before the west one.
    if (east >= 180.0)
        columnHigh = geodata::kGridColumns - 1;
    int columns = columnHigh - columnLow + 1;
    // From 170 to -170 with half-degree cells, the columns are 700 and 20: 20 - 700 + 1 + 720 = 41
    // columns, counted across 180.
    if (west > east)  // across 180
        columns += geodata::kGridColumns;
    // With west just above east in the same column, the count would be one more than the grid has,
    // and that column would be listed twice.
    columns = std::min(columns, geodata::kGridColumns);
    auto inside = [&](const geodata::PlaceEntry& p) {
        double lon = double(p.nLon) / geodata::kUnitsPerDegree, lat = double(p.nLat) / geodata::kUnitsPerDegree;
        // Cells reach beyond the box's edges, so each place is tested itself. Across 180, being on
        // either side is enough.
        bool lonIn = west <= east ? lon >= west && lon <= east : lon >= west || lon <= east;
        return lonIn && lat >= south && lat <= north;
    };
    for (int row = rowLow; row <= rowHigh; ++row) {
        for (int k = 0; k < columns; ++k) {
            int cell = row * geodata::kGridColumns + (columnLow + k) % geodata::kGridColumns;
            for (uint32_t i = m_pCellStarts[cell]; i < m_pCellStarts[cell + 1]; ++i) {
                const geodata::PlaceEntry& p = m_pPlaces[i];
                if ((p.nPopulation >= minPopulation || p.cRank == geodata::kRankCapital) && inside(p))
                    places.push_back(i);
            }
        }
    }
    // Ties in population go to the higher rank and then to the lower index, so the same box gives
    // the same order each time.
    auto higher = [this](uint32_t a, uint32_t b) {
        const geodata::PlaceEntry &pa = m_pPlaces[a], &pb = m_pPlaces[b];
        if (pa.nPopulation != pb.nPopulation)
            return pa.nPopulation > pb.nPopulation;
        return pa.cRank != pb.cRank ? pa.cRank > pb.cRank : a < b;
    };
    if (places.size() > maxCount) {
        // Only the first maxCount need to be in order; the rest are cut off, which saves sorting
        // them all.
        std::partial_sort(places.begin(), places.begin() + maxCount, places.end(), higher);
        places.resize(maxCount);
    } else {
        std::sort(places.begin(), places.end(), higher);
    }
} catch (const std::bad_alloc&) {
    places.clear();
}

// An index out of range, or a gazetteer not loaded, gives a default place with an empty name.
GazetteerPlace CGazetteer::Place(uint32_t index) const
try {
    GazetteerPlace place;
    if (!m_bLoaded || index >= m_nPlaceCount)
        return place;
    const GazetteerPoint point = Point(index);
    place.dLon = point.dLon;
    place.dLat = point.dLat;
    place.nPopulation = point.nPopulation;
    const geodata::PlaceEntry& entry = m_pPlaces[index];
    place.nRank = entry.cRank;
    place.strName = Text(entry.nNameOffset, entry.wNameLength);
    return place;
} catch (const std::bad_alloc&) {
    return GazetteerPlace();
}

// Builds no string and so allocates nothing, which keeps it cheap to call for many candidates and
// leaves it no bad_alloc to catch.
GazetteerPoint CGazetteer::Point(uint32_t index) const
{
    GazetteerPoint point;
    if (!m_bLoaded || index >= m_nPlaceCount)
        return point;
    const geodata::PlaceEntry& entry = m_pPlaces[index];
    point.dLon = double(entry.nLon) / geodata::kUnitsPerDegree;
    point.dLat = double(entry.nLat) / geodata::kUnitsPerDegree;
    point.nPopulation = entry.nPopulation;
    return point;
}

// Turns the stored integer units into degrees, for the box size as well as the position. An index
// out of range gives a default country.
GazetteerCountry CGazetteer::Country(size_t index) const
try {
    GazetteerCountry country;
    if (!m_bLoaded || index >= m_nCountryCount)
        return country;
    const geodata::CountryLabelEntry& entry = m_pCountries[index];
    country.dLon = double(entry.nLon) / geodata::kUnitsPerDegree;
    country.dLat = double(entry.nLat) / geodata::kUnitsPerDegree;
    country.dWidthDegrees = double(entry.nWidthUnits) / geodata::kUnitsPerDegree;
    country.dHeightDegrees = double(entry.nHeightUnits) / geodata::kUnitsPerDegree;
    country.nAreaKm2 = entry.nAreaKm2;
    country.strName = Text(entry.nNameOffset, entry.nNameLength);
    return country;
} catch (const std::bad_alloc&) {
    return GazetteerCountry();
}

bool CGazetteer::ParseDegrees(const wchar_t* text, double low, double high, double& value)
{
    if (!text)
        return false;
    // Plain decimal only: wcstod alone would also take "nan", "inf" and hexadecimal.
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t')
        ++p;
    const wchar_t* start = p;
    bool digits = false;
    for (; *p; ++p) {
        if (*p >= L'0' && *p <= L'9')
            digits = true;
        else if (!wcschr(L"+-.eE", *p))
            break;
    }
    const wchar_t* stop = p;
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (!digits || *p || stop == start)
        return false;
    wchar_t* end = nullptr;
    double parsed = wcstod(start, &end);
    // wcstod must use up exactly the scanned characters: "1-2" stops it after the 1, and "e5"
    // gives it no number at all. "1e999" overflows and fails the finite check.
    if (end != stop || !std::isfinite(parsed) || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// The haversine formula. One degree along a meridian gives about 111.2 km.
double CGazetteer::GreatCircleKm(double lon1, double lat1, double lon2, double lat2)
{
    double dLat = (lat2 - lat1) * kRadPerDeg, dLon = (lon2 - lon1) * kRadPerDeg;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1 * kRadPerDeg) * std::cos(lat2 * kRadPerDeg) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

double CGazetteer::BearingDegrees(double lon1, double lat1, double lon2, double lat2)
{
    double phi1 = lat1 * kRadPerDeg, phi2 = lat2 * kRadPerDeg, dLon = (lon2 - lon1) * kRadPerDeg;
    double y = std::sin(dLon) * std::cos(phi2);
    double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLon);
    // With the eastward part first and the northward part second, atan2 gives an angle clockwise
    // from north in -180..180; due west comes out as -90 and is returned as 270.
    double bearing = std::atan2(y, x) / kRadPerDeg;
    return bearing < 0 ? bearing + 360 : bearing;
}

const wchar_t* CGazetteer::CompassPoint(double bearing)
{
    static const wchar_t* const kPoints[] = {L"N", L"NE", L"E", L"SE", L"S", L"SW", L"W", L"NW"};
    if (!std::isfinite(bearing))
        return L"";
    // Adding half a sector centres each point on its bearing: 350 becomes 12.5 after the turn and
    // gives "N", while 100 becomes 122.5 and gives "E". The inner remainder and added turn bring
    // negative bearings into range.
    double turned = std::fmod(std::fmod(bearing, 360.0) + 360.0 + 22.5, 360.0);
    return kPoints[std::min(7, static_cast<int>(turned / 45.0))];
}

// Names are found by offset and length, not by a terminator; a range outside the text gives an
// empty string.
std::wstring CGazetteer::Text(uint32_t offset, uint32_t length) const
{
    if (offset > m_nTextSize || length > m_nTextSize - offset)
        return std::wstring();
    return WideOfUtf8(m_pText + offset, length);
}
