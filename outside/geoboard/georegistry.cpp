/*
 * Hands out ids and keeps two tables under one lock: map ids to the maps themselves, and track ids
 * to the map that carries each track. The map table shares ownership, while the track table holds
 * weak references, so a track entry alone keeps no map alive. AddMap and AddTrack refuse until
 * Initialize has run, and again after UnInitialize.
 */
#include "georegistry.h"

CGeoRegistry& CGeoRegistry::Instance()
{
    static CGeoRegistry registry;
    return registry;
}

CGeoRegistry::CGeoRegistry() : m_bInitialized(false), m_nNextId(1) {}

bool CGeoRegistry::Initialize()
{
    CAutoLock lock(&m_lock);
    if (m_bInitialized)
        return false;
    m_bInitialized = true;
    return true;
}

bool CGeoRegistry::IsInitialized()
{
    CAutoLock lock(&m_lock);
    return m_bInitialized;
}

std::vector<std::shared_ptr<CGeoMap>> CGeoRegistry::UnInitialize()
{
    std::vector<std::shared_ptr<CGeoMap>> maps;
    CAutoLock lock(&m_lock);
    maps.reserve(m_maps.size());
    // These copies keep the maps alive past the clear below, so no map is destroyed here while the
    // lock is held.
    for (auto& entry : m_maps)
        maps.push_back(entry.second);
    m_maps.clear();
    m_tracks.clear();
    m_bInitialized = false;
    return maps;
}

uintptr_t CGeoRegistry::NewId()
{
    CAutoLock lock(&m_lock);
    // Counting starts at 1, so a null handle matches no id from here. UnInitialize leaves the
    // counter alone, so ids from before it are not given out again.
    return m_nNextId++;
}

bool CGeoRegistry::AddMap(uintptr_t id, const std::shared_ptr<CGeoMap>& map)
{
    CAutoLock lock(&m_lock);
    if (!m_bInitialized || !map)
        return false;
    m_maps[id] = map;
    return true;
}

std::shared_ptr<CGeoMap> CGeoRegistry::FindMap(const void* handle)
{
    CAutoLock lock(&m_lock);
    auto it = m_maps.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_maps.end() ? nullptr : it->second;
}

std::shared_ptr<CGeoMap> CGeoRegistry::TakeMap(const void* handle)
{
    CAutoLock lock(&m_lock);
    auto it = m_maps.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_maps.end())
        return nullptr;
    std::shared_ptr<CGeoMap> map = it->second;
    m_maps.erase(it);
    // Drops this map's tracks and also those whose map is already gone. erase returns the next
    // entry, so the loop steps on by itself only past an entry it keeps.
    for (auto track = m_tracks.begin(); track != m_tracks.end();) {
        std::shared_ptr<CGeoMap> owner = track->second.lock();
        if (!owner || owner == map)
            track = m_tracks.erase(track);
        else
            ++track;
    }
    return map;
}

std::vector<std::shared_ptr<CGeoMap>> CGeoRegistry::AllMaps()
{
    std::vector<std::shared_ptr<CGeoMap>> maps;
    CAutoLock lock(&m_lock);
    for (auto& entry : m_maps)
        maps.push_back(entry.second);
    return maps;
}

bool CGeoRegistry::AddTrack(uintptr_t track, const std::shared_ptr<CGeoMap>& map)
{
    CAutoLock lock(&m_lock);
    if (!m_bInitialized || !map)
        return false;
    m_tracks[track] = map;
    return true;
}

std::shared_ptr<CGeoMap> CGeoRegistry::FindTrackMap(const void* track)
{
    CAutoLock lock(&m_lock);
    auto it = m_tracks.find(reinterpret_cast<uintptr_t>(track));
    // lock() gives null when the entry is still there but its map has been destroyed.
    return it == m_tracks.end() ? nullptr : it->second.lock();
}

void CGeoRegistry::ForgetTrack(uintptr_t track)
{
    CAutoLock lock(&m_lock);
    m_tracks.erase(track);
}
