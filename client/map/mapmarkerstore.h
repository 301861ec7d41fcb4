#pragma once
#include <memory>
#include <vector>
#include "lock.h"
#include "mapmarkerrecords.h"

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

private:
    CLock m_lock;
    std::vector<MapMarkerRecord> m_points;
    std::vector<MapMarkerRecord> m_areas;
    // A route is 215 KiB: held on the heap, one block per route.
    std::vector<std::unique_ptr<MapRouteRecord>> m_routes;
};
