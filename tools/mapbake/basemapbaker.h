#pragma once
// Bakes world-atlas's land-*.json and countries-*.json (110m, 50m, 10m) into the base-map file: per level
// the land rings, each country's rings and the border lines (arcs two countries share), quantised to the
// level's step and stored as zigzag varint deltas.
#include <map>
#include <string>
#include <vector>
#include "bakedwriter.h"
#include "geodataformat.h"
#include "topology.h"

class CBaseMapBaker {
public:
    bool Bake(const std::string& atlasDir, const std::string& outPath, std::string& error);

private:
    struct Level {
        std::vector<geodata::RingEntry> rings;
        std::vector<uint8_t> coords;
        uint32_t nPoints = 0;
    };
    bool BakeLevel(const std::string& atlasDir, int level, std::string& error);
    void AddLine(Level& level, int32_t step, const BakeLine& line, uint16_t kind, uint16_t country, bool closed);
    uint16_t CountryIndex(const CJsonValue& geometry);

    std::vector<geodata::CountryEntry> m_vecCountries;
    std::map<std::string, uint16_t> m_mapCountryByName;
    std::string m_strText;
    Level m_levels[geodata::kLevelCount];
};
