#pragma once
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include "lock.h"
#include "map/mapmarkerrecords.h"

// The process-wide store of the user's points, areas and routes: three lists of whole-record copies
// in insertion order. The map-table download puts from a linkdesk thread while the main thread reads,
// so every operation takes the store's lock.
class CMapMarkerStore {
public:
    CMapMarkerStore();
    virtual ~CMapMarkerStore();
    CMapMarkerStore(const CMapMarkerStore&) = delete;
    CMapMarkerStore& operator=(const CMapMarkerStore&) = delete;

    static CMapMarkerStore& GetInstance();

    // Each removes the first entry of its list with the record's id, then appends a copy; a null
    // record is ignored. A copy that finds no memory throws std::bad_alloc.
    void PutPoint(const MapMarkerRecord* record);
    void PutArea(const MapMarkerRecord* record);
    void PutRoute(const MapRouteRecord* record);
    // A marker goes to the points when its shape kind is a point, else to the areas.
    void PutMarker(const MapMarkerRecord* record);

    // The caller's list becomes a copy of the store's.
    void CopyPoints(std::vector<MapMarkerRecord>& out);
    void CopyAreas(std::vector<MapMarkerRecord>& out);
    // Routes are large: the caller's list holds its own heap copies.
    void CopyRoutes(std::vector<std::unique_ptr<MapRouteRecord>>& out);
    // Copies the first entry with the id and returns 1; 0 when there is none.
    int FindPoint(int32_t id, MapMarkerRecord* out);
    int FindArea(int32_t id, MapMarkerRecord* out);
    int FindRoute(int32_t id, MapRouteRecord* out);

    // What the server has deleted leaves the store, so a map that fills itself later does not bring
    // it back. 1 when an entry was removed.
    int RemovePoint(int32_t id);
    int RemoveArea(int32_t id);
    int RemoveRoute(int32_t id);

    // Objects the operator has taken off the maps; a map view filling itself leaves them out. Kept
    // by kind, as a point, an area and a route may share an id.
    enum Kind { KindPoint = 0, KindArea = 1, KindRoute = 2 };
    void SetHidden(Kind kind, int32_t id, bool hidden);
    bool IsHidden(Kind kind, int32_t id);
    void ClearHidden();

private:
    CLock m_lock;
    std::vector<MapMarkerRecord> m_points;
    std::vector<MapMarkerRecord> m_areas;
    // A route is 215 KiB: held on the heap, one block per route.
    std::vector<std::unique_ptr<MapRouteRecord>> m_routes;
    std::set<std::pair<int, int32_t>> m_hidden;
};
