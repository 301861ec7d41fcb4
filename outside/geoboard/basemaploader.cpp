#include "basemaploader.h"
#include <cstring>
#include "webmercator.h"
#include "geomap.h"
#include "geomodule.h"
#include "georegistry.h"
#include "mapwindow.h"

namespace {
std::wstring DataFile(const char* name) { return GeoboardFolder() + std::wstring(name, name + strlen(name)); }
}  // namespace

// Never destroyed: a host that ends without MAP_UnInitialize would otherwise have a worker still
// joinable at exit, which ends the process as a crash, and nothing may be joined from DllMain.
CBaseMapLoader& CBaseMapLoader::Instance()
{
    static CBaseMapLoader* loader = new CBaseMapLoader();
    return *loader;
}

CBaseMapLoader::CBaseMapLoader() : m_bStarted(false), m_bComplete(false) {}

void CBaseMapLoader::Start()
{
    CAutoLock lock(&m_lock);
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_thread = std::thread([this] { Load(); });
}

void CBaseMapLoader::Wait()
{
    CAutoLock lock(&m_lock);
    if (m_thread.joinable())
        m_thread.join();
}

bool CBaseMapLoader::IsDataFilePresent()
{
    // Once read, a damaged file counts as missing too.
    if (IsComplete())
        return m_baseMap.IsLoaded();
    std::wstring path = DataFile(geodata::kBaseMapFileName);
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CBaseMapLoader::Load()
{
    // Nothing may leave the worker: a failed read leaves the map without land or places.
    try {
        m_baseMap.Load(DataFile(geodata::kBaseMapFileName));
        m_gazetteer.Load(DataFile(geodata::kGazetteerFileName));
        for (int level = 0; level < CBaseMap::kLevelCount && m_baseMap.IsLoaded(); ++level) {
            const std::vector<GeoPoint>& points = m_baseMap.Level(level).points;
            std::vector<double>& world = m_world[level];
            world.resize(points.size() * 2);
            for (size_t i = 0; i < points.size(); ++i) {
                CWebMercator::ToUnit(points[i].nLon / static_cast<double>(geodata::kUnitsPerDegree),
                                     points[i].nLat / static_cast<double>(geodata::kUnitsPerDegree), world[2 * i],
                                     world[2 * i + 1]);
            }
        }
    } catch (...) {
        m_baseMap.Clear();
        m_gazetteer.Clear();
        for (auto& world : m_world)
            world.clear();
    }
    m_bComplete.store(true);
    // Maps made before the data was there show it now.
    for (auto& map : CGeoRegistry::Instance().AllMaps()) {
        if (HWND hWnd = map->GetWindow())
            PostMessageW(hWnd, CMapWindow::WM_GB_BASEMAP, 0, 0);
    }
}

const double* CBaseMapLoader::WorldPoints(int level) const
{
    if (!IsComplete() || level < 0 || level >= CBaseMap::kLevelCount || m_world[level].empty())
        return nullptr;
    return m_world[level].data();
}
