#include "basemap.h"
#include <algorithm>

bool CBaseMap::Load(const std::wstring&)
{
    Clear();
    return false;
}

bool CBaseMap::LoadBytes(std::vector<uint8_t>)
{
    Clear();
    return false;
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
    return zoom <= 5 ? 1 : 2;
}

const GeoLevel& CBaseMap::Level(int level) const
{
    return m_levels[std::min(std::max(level, 0), kLevelCount - 1)];
}

bool CBaseMap::IsLand(double, double, int) const
{
    return false;
}

int CBaseMap::CountryAt(double, double, int) const
{
    return -1;
}
