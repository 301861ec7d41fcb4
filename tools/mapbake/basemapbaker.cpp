/*
 * Turns the land and country outlines of each detail level into one compact binary file. Bake runs
 * BakeLevel per level; that loads two topologies, cuts rings and shared arcs at the antimeridian
 * and hands the pieces to AddLine, which rounds them to the level's grid and appends them to its
 * byte stream. CountryIndex builds a single country list for all levels, so a country keeps its
 * index from one level to the next. The gathered state is not cleared, so an object serves one
 * bake.
 */
#include "basemapbaker.h"
#include "antimeridiancut.h"
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
const char* const kScales[geodata::kLevelCount] = {"110m", "50m", "10m"};
// Steps in 1e-7 degrees: far below a pixel at the zooms each level is drawn at, and at 10m below the
// source's own grid (0.0036 x 0.0017 degrees).
constexpr int32_t kSteps[geodata::kLevelCount] = {10000, 1000, 100};

// Zigzag puts the sign in the lowest bit, so small negative deltas stay short: -3 becomes 5, one
// byte. The rest goes out seven bits at a time, lowest first, with the top bit set while more
// follow: 300 becomes 600, written as D8 04.
void PutVarint(std::vector<uint8_t>& out, int64_t value)
{
    uint64_t raw = (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
    while (raw >= 0x80) {
        out.push_back(static_cast<uint8_t>(raw | 0x80));
        raw >>= 7;
    }
    out.push_back(static_cast<uint8_t>(raw));
}
}

// Countries are told apart by name, so the first geometry with a name sets the ISO code and later
// ones, at coarser levels too, get the same index back.
uint16_t CBaseMapBaker::CountryIndex(const CJsonValue& geometry)
{
    const CJsonValue* properties = geometry.Find("properties");
    std::string name = properties ? properties->StringOf("name") : std::string();
    std::string id = geometry.StringOf("id");
    auto found = m_mapCountryByName.find(name);
    if (found != m_mapCountryByName.end())
        return found->second;
    geodata::CountryEntry entry{};
    // One byte less than the field: the zeroed entry then keeps its terminator.
    strncpy(entry.szIsoCode, id.c_str(), sizeof entry.szIsoCode - 1);
    entry.nNameOffset = static_cast<uint32_t>(m_strText.size());
    entry.nNameLength = static_cast<uint32_t>(name.size());
    m_strText += name;
    uint16_t index = static_cast<uint16_t>(m_vecCountries.size());
    m_vecCountries.push_back(entry);
    m_mapCountryByName[name] = index;
    return index;
}

void CBaseMapBaker::AddLine(Level& level, int32_t step, const BakeLine& line, uint16_t kind, uint16_t country,
                            bool closed)
{
    std::vector<std::pair<int64_t, int64_t>> points;
    for (const BakePoint& p : line) {
        double lon = std::fmax(-180.0, std::fmin(180.0, p.dLon));
        double lat = std::fmax(-90.0, std::fmin(90.0, p.dLat));
        // Points become whole grid steps. With 1e7 units to a degree and a step of 10000,
        // longitude 12.345678 is 12345.678 steps and rounds to 12346. Neighbours that round to the
        // same step are stored once.
        std::pair<int64_t, int64_t> q(std::llround(lon * geodata::kUnitsPerDegree / step),
                                      std::llround(lat * geodata::kUnitsPerDegree / step));
        if (points.empty() || points.back() != q)
            points.push_back(q);
    }
    if (closed && points.size() > 1 && points.front() != points.back())
        points.push_back(points.front());
    // A closed ring needs three corners plus the repeated first point. Islands that shrink below
    // that on a coarse grid are dropped.
    if (points.size() < (closed ? 4u : 2u))
        return;
    // Deltas restart from 0, 0 for each line, so its first pair is absolute and no line depends on
    // the one before it. The differences are taken between rounded values, so rounding errors do
    // not add up along the line.
    int64_t lon = 0, lat = 0;
    for (const auto& q : points) {
        PutVarint(level.coords, q.first - lon);
        PutVarint(level.coords, q.second - lat);
        lon = q.first;
        lat = q.second;
    }
    level.rings.push_back({static_cast<uint32_t>(points.size()), kind, country});
    level.nPoints += static_cast<uint32_t>(points.size());
}

bool CBaseMapBaker::BakeLevel(const std::string& atlasDir, int index, std::string& error)
{
    Level& level = m_levels[index];
    int32_t step = kSteps[index];
    CTopology land, countries;
    if (!land.Load(atlasDir + "/land-" + kScales[index] + ".json", error) ||
        !countries.Load(atlasDir + "/countries-" + kScales[index] + ".json", error))
        return false;
    const CJsonValue* landGeometries = land.Geometries("land");
    const CJsonValue* countryGeometries = countries.Geometries("countries");
    if (!landGeometries || !countryGeometries) {
        error = std::string("no land or countries object at ") + kScales[index];
        return false;
    }
    for (const CJsonValue& geometry : landGeometries->Items()) {
        std::vector<BakeLine> rings;
        if (!land.Rings(geometry, rings)) {
            error = std::string("bad land geometry at ") + kScales[index];
            return false;
        }
        for (const BakeLine& ring : rings) {
            std::vector<BakeLine> pieces;
            CAntimeridianCut::CutRing(ring, pieces);
            for (const BakeLine& piece : pieces)
                AddLine(level, step, piece, geodata::kRingLand, geodata::kNoCountry, true);
        }
    }
    // Which countries use each arc: an arc two different countries share is a border between them.
    std::vector<int> firstUser(countries.Arcs().size(), -1);
    // Both vectors are indexed by arc number, the same numbers that Rings reports in arcs.
    std::vector<bool> border(countries.Arcs().size(), false);
    int geometryIndex = 0;
    for (const CJsonValue& geometry : countryGeometries->Items()) {
        std::vector<BakeLine> rings;
        std::vector<size_t> arcs;
        if (!countries.Rings(geometry, rings, &arcs)) {
            error = std::string("bad country geometry at ") + kScales[index];
            return false;
        }
        // A geometry without rings gets no country entry, but still uses up its number.
        if (rings.empty()) {
            ++geometryIndex;
            continue;
        }
        uint16_t country = CountryIndex(geometry);
        for (const BakeLine& ring : rings) {
            std::vector<BakeLine> pieces;
            CAntimeridianCut::CutRing(ring, pieces);
            for (const BakeLine& piece : pieces)
                AddLine(level, step, piece, geodata::kRingCountry, country, true);
        }
        // Only a second, different geometry makes an arc a border; an arc that one geometry uses
        // twice stays unmarked.
        for (size_t arc : arcs) {
            if (firstUser[arc] < 0)
                firstUser[arc] = geometryIndex;
            else if (firstUser[arc] != geometryIndex)
                border[arc] = true;
        }
        ++geometryIndex;
    }
    // Going by arc rather than by country stores a border once, although both neighbours use it.
    for (size_t arc = 0; arc < border.size(); ++arc) {
        if (!border[arc])
            continue;
        std::vector<BakeLine> pieces;
        CAntimeridianCut::CutLine(countries.Arcs()[arc], pieces);
        for (const BakeLine& piece : pieces)
            AddLine(level, step, piece, geodata::kRingBorder, geodata::kNoCountry, false);
    }
    return true;
}

bool CBaseMapBaker::Bake(const std::string& atlasDir, const std::string& outPath, std::string& error)
{
    // The finest level first, so that the country list follows its order and names.
    for (int index = geodata::kLevelCount - 1; index >= 0; --index) {
        if (!BakeLevel(atlasDir, index, error))
            return false;
    }
    // Ring entries hold 16-bit country indices, and kNoCountry is reserved for land and border
    // rings. The count is checked before the writer is filled, so no file is written with indices
    // that clash.
    if (m_vecCountries.size() >= geodata::kNoCountry) {
        error = "too many countries";
        return false;
    }
    CBakedWriter writer;
    std::vector<geodata::LevelEntry> levels;
    for (int index = 0; index < geodata::kLevelCount; ++index) {
        const Level& level = m_levels[index];
        levels.push_back(
            {static_cast<uint32_t>(kSteps[index]), static_cast<uint32_t>(level.rings.size()), level.nPoints, 0});
    }
    writer.AddRecords(geodata::kSectionLevels, levels);
    writer.AddRecords(geodata::kSectionCountries, m_vecCountries);
    writer.AddSection(geodata::kSectionText, static_cast<uint32_t>(m_strText.size()), m_strText.data(),
                      m_strText.size());
    for (int index = 0; index < geodata::kLevelCount; ++index) {
        const Level& level = m_levels[index];
        // The level number is added to the section id, so ids following kSectionRings and
        // kSectionCoords belong to the finer levels.
        writer.AddRecords(geodata::kSectionRings + index, level.rings);
        // The count here is points, not bytes: a varint pair has no fixed size, so one can't be
        // worked out from the other.
        writer.AddSection(geodata::kSectionCoords + index, level.nPoints, level.coords.data(), level.coords.size());
        printf("mapbake: level %d (%s): %zu rings, %u points, %zu bytes\n", index, kScales[index], level.rings.size(),
               level.nPoints, level.coords.size());
    }
    return writer.Write(outPath, geodata::kBaseMapMagic, error);
}
