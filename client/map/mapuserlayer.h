#pragma once
#include <windows.h>
#include <memory>
#include <vector>
#include "cstring.h"
#include "geoboard.h"
#include "map/mapmarkerrecords.h"

// The operator's own points, areas and routes as one map shows them, each point's and area's popup
// completed with its address when the resolver answers. The map view owns it and names the map once
// it is started. Main thread (the map window's, where the addresses arrive too).
class CMapUserLayer {
public:
    CMapUserLayer();
    ~CMapUserLayer();
    CMapUserLayer(const CMapUserLayer&) = delete;
    CMapUserLayer& operator=(const CMapUserLayer&) = delete;

    // The started map.
    void SetMap(GB_HMAP map) { m_hMap = map; }
    // Before the map is freed: the addresses still due are dropped and the areas leave the map; the
    // lists stay as they are.
    void DetachMap();
    // Everything the store holds that the operator has not taken off the maps, drawn anew.
    void FillFromStore();

    // `keep`: listed (and its address asked for), else only drawn.
    void AddMarker(const MapMarkerRecord& record, BOOL isPoint, BOOL keep);
    void RemoveMarker(int id);
    void SelectMarker(int id, BOOL isPoint);
    void DrawRoute(const MapRouteRecord& route, BOOL keep);
    void RemoveRoute(int id);
    void CenterOnRoute(int id);
    // The popup of a marker; every value from the record or the address is escaped.
    static CString BuildMarkerPopupHtml(const MapMarkerRecord& record, const CString& address);
    void OnMarkerAddress(GB_HMARKER marker, const CString& address);

    size_t GetPointCount() const { return m_points.size(); }
    size_t GetAreaCount() const { return m_areas.size(); }
    size_t GetRouteCount() const { return m_routes.size(); }
    // Whether the layer shows the point or area, or the route, of this id.
    bool HasMarker(int id, BOOL isPoint) const;
    bool HasRoute(int id) const;

private:
    struct MarkerEntry {
        MapMarkerRecord record;
        GB_HMARKER hMarker;
    };
    struct RouteEntry {
        std::unique_ptr<MapRouteRecord> route;
        GB_HTRACK hTrack;
    };

    void UpdateMarkerOnMap(GB_HMARKER marker, const MapMarkerRecord& record, const CString& popup);

    GB_HMAP m_hMap;
    std::vector<MarkerEntry> m_areas;
    std::vector<MarkerEntry> m_points;
    std::vector<RouteEntry> m_routes;
};
