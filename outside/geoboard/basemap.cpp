/*
 * Decodes the baked base map into rings of points and tells whether a position is on land and in
 * which country. Loading has CBakedFile check the container, then Decode reads the countries and
 * has DecodeLevel unpack each level's delta-coded coordinates. A mismatch clears everything, and
 * the loaded flag is set last, so a half-decoded map does not count as loaded. Queries convert
 * degrees to the points' whole units, skip rings by bounding box and count ray crossings. Nothing
 * here locks, so loading must finish before other threads query.
 */
#include "basemap.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "bakedfile.h"

namespace {
constexpr int64_t kMaxLonUnits = 180ll * geodata::kUnitsPerDegree;
constexpr int64_t kMaxLatUnits = 90ll * geodata::kUnitsPerDegree;

// Reads one zigzag varint; false at the end of the bytes or on a value wider than 35 bits.
bool ReadVarint(const uint8_t*& p, const uint8_t* end, int64_t& value)
{
    uint64_t raw = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p == end)
            return false;
        uint8_t byte = *p++;
        // Each byte adds seven bits, lowest group first, and a set high bit means another follows:
        // 0xAC 0x02 gives 44 + 2 * 128 = 300.
        raw |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            // The lowest bit carries the sign: raw 300 becomes 150, and raw 5 becomes 2 ^ -1 = -3.
            value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
            return true;
        }
    }
    return false;
}

bool ToUnits(double longitude, double latitude, int32_t& lon, int32_t& lat)
{
    // The range test also makes the casts below fit: 180 degrees is 1,800,000,000 units, under the
    // int32_t limit of 2,147,483,647.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || longitude < -180 || longitude > 180 ||
        latitude < -90 || latitude > 90)
        return false;
    lon = static_cast<int32_t>(std::lround(longitude * geodata::kUnitsPerDegree));
    lat = static_cast<int32_t>(std::lround(latitude * geodata::kUnitsPerDegree));
    return true;
}

bool BoxHolds(const GeoRing& ring, int32_t lon, int32_t lat)
{
    return lon >= ring.nMinLon && lon <= ring.nMaxLon && lat >= ring.nMinLat && lat <= ring.nMaxLat;
}

// Whether a horizontal ray east of the point crosses the ring an odd number of times.
bool RingHolds(const GeoPoint* points, const GeoRing& ring, int32_t lon, int32_t lat)
{
    bool inside = false;
    const GeoPoint* p = points + ring.nFirst;
    for (uint32_t i = 0, j = ring.nCount - 1; i < ring.nCount; j = i++) {
        const GeoPoint& a = p[i];
        const GeoPoint& b = p[j];
        // One end must be strictly above the point's latitude and the other not, so a vertex
        // exactly on the ray is not counted twice. Horizontal edges never pass, which keeps the
        // division below from dividing by zero. For an edge from (0, 0) to (10, 10) and latitude
        // 4, cross is 4, so longitude 3 flips the result and 5 does not.
        if ((a.nLat > lat) != (b.nLat > lat)) {
            double cross = a.nLon + double(lat - a.nLat) * double(b.nLon - a.nLon) / double(b.nLat - a.nLat);
            if (lon < cross)
                inside = !inside;
        }
    }
    return inside;
}

bool DecodeLevel(const CBakedFile& file, int index, const geodata::LevelEntry& entry, size_t countryCount,
                 GeoLevel& level)
{
    uint32_t ringCount = 0, pointCount = 0;
    size_t coordBytes = 0;
    const auto* rings = reinterpret_cast<const geodata::RingEntry*>(
        file.Section(geodata::kSectionRings + index, sizeof(geodata::RingEntry), ringCount));
    // The coords section counts points; its bytes must decode to exactly that many.
    const uint8_t* coords = file.Section(geodata::kSectionCoords + index, 0, pointCount, &coordBytes);
    if (!rings || !coords || ringCount != entry.nRingCount || pointCount != entry.nPointCount ||
        entry.nStepUnits == 0 || entry.nStepUnits > uint32_t(geodata::kUnitsPerDegree))
        return false;
    // Summed in 64 bits so that large ring counts cannot wrap round to a matching total. Equality
    // here means the rings together fill exactly the points reserved below.
    uint64_t claimed = 0;
    for (uint32_t r = 0; r < ringCount; ++r)
        claimed += rings[r].nPointCount;
    if (claimed != pointCount)
        return false;

    level.nStepUnits = static_cast<int32_t>(entry.nStepUnits);
    level.points.reserve(pointCount);
    const uint8_t* p = coords;
    const uint8_t* end = coords + coordBytes;
    for (uint32_t r = 0; r < ringCount; ++r) {
        const geodata::RingEntry& entryRing = rings[r];
        if (entryRing.nPointCount < 2 || entryRing.wKind > geodata::kRingBorder)
            return false;
        bool country = entryRing.wKind == geodata::kRingCountry;
        // CountryAt indexes its parity array with this number unchecked, so an index past the
        // country table must be refused here.
        if (country ? entryRing.wCountry >= countryCount : entryRing.wCountry != geodata::kNoCountry)
            return false;
        GeoRing ring;
        ring.nFirst = static_cast<uint32_t>(level.points.size());
        ring.nCount = entryRing.nPointCount;
        ring.nMinLon = ring.nMinLat = INT32_MAX;
        ring.nMaxLon = ring.nMaxLat = INT32_MIN;
        ring.nCountry = country ? entryRing.wCountry : -1;
        // Deltas start afresh for each ring, so its first pair is an absolute position in steps.
        // With a step of 1,000 units, deltas 5,000 and then -3 give longitudes 5,000,000 and
        // 4,997,000.
        int64_t lon = 0, lat = 0;
        for (uint32_t i = 0; i < entryRing.nPointCount; ++i) {
            int64_t dLon, dLat;
            if (!ReadVarint(p, end, dLon) || !ReadVarint(p, end, dLat))
                return false;
            lon += dLon;
            lat += dLat;
            // This cannot overflow: the previous sum passed the range test, one delta is at most
            // 2^34 in size, and the step is at most one degree. The range test then makes the
            // narrowing to int32_t exact.
            int64_t lonUnits = lon * entry.nStepUnits, latUnits = lat * entry.nStepUnits;
            if (lonUnits < -kMaxLonUnits || lonUnits > kMaxLonUnits || latUnits < -kMaxLatUnits ||
                latUnits > kMaxLatUnits)
                return false;
            GeoPoint point{static_cast<int32_t>(lonUnits), static_cast<int32_t>(latUnits)};
            level.points.push_back(point);
            ring.nMinLon = std::min(ring.nMinLon, point.nLon);
            ring.nMaxLon = std::max(ring.nMaxLon, point.nLon);
            ring.nMinLat = std::min(ring.nMinLat, point.nLat);
            ring.nMaxLat = std::max(ring.nMaxLat, point.nLat);
        }
        if (entryRing.wKind == geodata::kRingLand)
            level.land.push_back(ring);
        else if (country)
            level.countries.push_back(ring);
        else
            level.borders.push_back(ring);
    }
    // Bytes left over mean the ring table and the coordinates disagree, so the level is refused.
    return p == end;
}
}

bool CBaseMap::Load(const std::wstring& path)
try {
    Clear();
    CBakedFile file;
    // The raw file is freed on return; Decode copies out whatever the map keeps.
    return file.Open(path, geodata::kBaseMapMagic) && Decode(file);
} catch (const std::bad_alloc&) {
    // Out of memory the map is as good as missing; the host lives on.
    Clear();
    return false;
}

bool CBaseMap::LoadBytes(std::vector<uint8_t> bytes)
try {
    Clear();
    CBakedFile file;
    return file.OpenBytes(std::move(bytes), geodata::kBaseMapMagic) && Decode(file);
} catch (const std::bad_alloc&) {
    Clear();
    return false;
}

bool CBaseMap::Decode(const CBakedFile& file)
{
    uint32_t levelCount = 0, countryCount = 0, textSize = 0;
    const auto* levels = reinterpret_cast<const geodata::LevelEntry*>(
        file.Section(geodata::kSectionLevels, sizeof(geodata::LevelEntry), levelCount));
    const auto* countries = reinterpret_cast<const geodata::CountryEntry*>(
        file.Section(geodata::kSectionCountries, sizeof(geodata::CountryEntry), countryCount));
    const auto* text = reinterpret_cast<const char*>(file.Section(geodata::kSectionText, 1, textSize));
    // Country indexes must stay below kNoCountry, or a real country could be mistaken for the
    // marker.
    if (!levels || levelCount != kLevelCount || !countries || countryCount >= geodata::kNoCountry || !text) {
        Clear();
        return false;
    }
    m_vecCountries.resize(countryCount);
    for (uint32_t i = 0; i < countryCount; ++i) {
        const geodata::CountryEntry& entry = countries[i];
        // Testing the offset first keeps the unsigned subtraction from wrapping: with 100 bytes of
        // text, offset 90 and length 12 fail because only 10 remain.
        if (entry.nNameOffset > textSize || entry.nNameLength > textSize - entry.nNameOffset) {
            Clear();
            return false;
        }
        m_vecCountries[i].strName.assign(text + entry.nNameOffset, entry.nNameLength);
        // The code may fill its whole field without a terminating zero, so the length is bounded
        // by the field.
        m_vecCountries[i].strIsoCode.assign(entry.szIsoCode, strnlen(entry.szIsoCode, sizeof entry.szIsoCode));
    }
    for (int i = 0; i < kLevelCount; ++i) {
        if (!DecodeLevel(file, i, levels[i], countryCount, m_levels[i])) {
            Clear();
            return false;
        }
    }
    m_bLoaded = true;
    return true;
}

void CBaseMap::Clear()
{
    m_bLoaded = false;
    for (GeoLevel& level : m_levels)
        level = GeoLevel();
    m_vecCountries.clear();
}

int CBaseMap::LevelForZoom(int zoom)
{
    if (zoom <= 3)
        return 0;
    // Zooms 4 and 5 use level 1; from 6 up the finest level is used.
    return zoom <= 5 ? 1 : 2;
}

const GeoLevel& CBaseMap::Level(int level) const { return m_levels[std::min(std::max(level, 0), kLevelCount - 1)]; }

bool CBaseMap::IsLand(double longitude, double latitude, int level) const
{
    int32_t lon, lat;
    if (!m_bLoaded || !ToUnits(longitude, latitude, lon, lat))
        return false;
    const GeoLevel& data = Level(level);
    bool inside = false;
    // Each ring that holds the point flips the answer, so a point in a land ring and also in one
    // nested inside it comes out as not land.
    for (const GeoRing& ring : data.land) {
        if (BoxHolds(ring, lon, lat) && RingHolds(data.points.data(), ring, lon, lat))
            inside = !inside;
    }
    return inside;
}

int CBaseMap::CountryAt(double longitude, double latitude, int level) const
try {
    int32_t lon, lat;
    if (!m_bLoaded || !ToUnits(longitude, latitude, lon, lat))
        return -1;
    const GeoLevel& data = Level(level);
    // One flag per country, since each country's rings are counted apart from the others. The
    // array is local, so concurrent queries share nothing they write to.
    std::vector<uint8_t> parity(m_vecCountries.size());
    for (const GeoRing& ring : data.countries) {
        if (BoxHolds(ring, lon, lat) && RingHolds(data.points.data(), ring, lon, lat))
            parity[ring.nCountry] ^= 1;
    }
    // Where countries overlap, the one with the lowest index is returned.
    auto found = std::find(parity.begin(), parity.end(), 1);
    return found == parity.end() ? -1 : static_cast<int>(found - parity.begin());
} catch (const std::bad_alloc&) {
    return -1;
}
