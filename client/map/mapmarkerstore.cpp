/*
 * Keeps the user's points, areas and routes in three lists, plus a set of hidden marks, all
 * guarded by m_lock. The Put methods replace an entry by id, and the Copy and Find methods hand
 * out copies, so no caller holds a reference into the lists once the lock is released. Hidden
 * marks are kept apart from the records: removing or replacing a record leaves its mark in place
 * until SetHidden or ClearHidden drops it.
 */
#include "map/mapmarkerstore.h"
#include <algorithm>
#include <cstring>

namespace {

// Erases one entry at most, which is enough because each Put removes the old id before it appends.
// The caller must hold the lock.
template <typename List, typename IdOf>
void RemoveFirstWithId(List& list, int32_t id, IdOf idOf)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return idOf(entry) == id; });
    if (it != list.end())
        list.erase(it);
}

int32_t MarkerId(const MapMarkerRecord& record) { return record.nId; }

int32_t RouteId(const std::unique_ptr<MapRouteRecord>& route) { return route->head.nId; }

// Returns 1 when found and 0 when not, in which case `out` is untouched. A null `out` just asks
// whether the id exists.
int FindMarker(const std::vector<MapMarkerRecord>& list, int32_t id, MapMarkerRecord* out)
{
    for (const MapMarkerRecord& record : list) {
        if (record.nId == id) {
            if (out)
                *out = record;
            return 1;
        }
    }
    return 0;
}

}  // namespace

CMapMarkerStore& CMapMarkerStore::GetInstance()
{
    static CMapMarkerStore store;
    return store;
}

CMapMarkerStore::CMapMarkerStore() = default;

CMapMarkerStore::~CMapMarkerStore() = default;

void CMapMarkerStore::PutPoint(const MapMarkerRecord* record)
{
    if (!record)
        return;
    CAutoLock guard(&m_lock);
    // Both steps run under one lock, so a reader never finds the id missing or doubled. A replaced
    // record moves to the end of the list.
    RemoveFirstWithId(m_points, record->nId, MarkerId);
    m_points.push_back(*record);
}

void CMapMarkerStore::PutArea(const MapMarkerRecord* record)
{
    if (!record)
        return;
    CAutoLock guard(&m_lock);
    RemoveFirstWithId(m_areas, record->nId, MarkerId);
    m_areas.push_back(*record);
}

void CMapMarkerStore::PutRoute(const MapRouteRecord* record)
{
    if (!record)
        return;
    // Copied before the lock: the copy is large and readers need not wait for it.
    auto copy = std::make_unique<MapRouteRecord>(*record);
    CAutoLock guard(&m_lock);
    RemoveFirstWithId(m_routes, record->head.nId, RouteId);
    m_routes.push_back(std::move(copy));
}

void CMapMarkerStore::PutMarker(const MapMarkerRecord* record)
{
    if (!record)
        return;
    // Takes no lock itself, as PutPoint and PutArea do. Every kind other than a point goes to the
    // areas.
    if (record->nShapeKind == MAP_SHAPE_POINT)
        PutPoint(record);
    else
        PutArea(record);
}

void CMapMarkerStore::CopyPoints(std::vector<MapMarkerRecord>& out)
{
    CAutoLock guard(&m_lock);
    out = m_points;
}

void CMapMarkerStore::CopyAreas(std::vector<MapMarkerRecord>& out)
{
    CAutoLock guard(&m_lock);
    out = m_areas;
}

// Reuses the buffers `out` already has, since a route takes 220,672 bytes: with five in `out` and
// three stored, two are freed and three overwritten. Writers wait until the whole copy is done.
void CMapMarkerStore::CopyRoutes(std::vector<std::unique_ptr<MapRouteRecord>>& out)
{
    CAutoLock guard(&m_lock);
    // Existing entries are overwritten, surplus ones freed, missing ones appended.
    out.resize(m_routes.size());
    for (size_t i = 0; i < m_routes.size(); ++i) {
        if (!out[i])
            out[i] = std::make_unique<MapRouteRecord>(*m_routes[i]);
        else
            std::memcpy(out[i].get(), m_routes[i].get(), sizeof(MapRouteRecord));
    }
}

int CMapMarkerStore::FindPoint(int32_t id, MapMarkerRecord* out)
{
    CAutoLock guard(&m_lock);
    return FindMarker(m_points, id, out);
}

int CMapMarkerStore::FindArea(int32_t id, MapMarkerRecord* out)
{
    CAutoLock guard(&m_lock);
    return FindMarker(m_areas, id, out);
}

int CMapMarkerStore::FindRoute(int32_t id, MapRouteRecord* out)
{
    CAutoLock guard(&m_lock);
    for (const auto& route : m_routes) {
        if (route->head.nId == id) {
            if (out)
                std::memcpy(out, route.get(), sizeof(MapRouteRecord));
            return 1;
        }
    }
    return 0;
}

int CMapMarkerStore::RemovePoint(int32_t id)
{
    CAutoLock guard(&m_lock);
    // RemoveFirstWithId returns nothing, so a change in size tells whether the id was there.
    const size_t before = m_points.size();
    RemoveFirstWithId(m_points, id, MarkerId);
    return m_points.size() != before ? 1 : 0;
}

int CMapMarkerStore::RemoveArea(int32_t id)
{
    CAutoLock guard(&m_lock);
    const size_t before = m_areas.size();
    RemoveFirstWithId(m_areas, id, MarkerId);
    return m_areas.size() != before ? 1 : 0;
}

int CMapMarkerStore::RemoveRoute(int32_t id)
{
    CAutoLock guard(&m_lock);
    auto it = std::find_if(m_routes.begin(), m_routes.end(), [&](const auto& route) { return RouteId(route) == id; });
    if (it == m_routes.end())
        return 0;
    m_routes.erase(it);
    return 1;
}

// The mark is keyed by kind and id together, so a point and an area with the same id are hidden
// separately. The id need not be in the store, and setting or clearing a mark twice changes
// nothing.
void CMapMarkerStore::SetHidden(Kind kind, int32_t id, bool hidden)
{
    CAutoLock guard(&m_lock);
    if (hidden)
        m_hidden.insert({kind, id});
    else
        m_hidden.erase({kind, id});
}

bool CMapMarkerStore::IsHidden(Kind kind, int32_t id)
{
    CAutoLock guard(&m_lock);
    return m_hidden.count({kind, id}) != 0;
}

void CMapMarkerStore::ClearHidden()
{
    CAutoLock guard(&m_lock);
    m_hidden.clear();
}
