/*
 * Pairs each listed record with the handle the map component gave for it, so that later calls find
 * the drawn object by record id or by handle. A fill passes the store's records that are not
 * hidden through AddMarker and DrawRoute, which create the map object before listing it. A listed
 * marker first shows its coordinates in the popup; the resolver's answer returns later with the
 * marker's handle and the popup is rewritten with the address. SetMap has to precede drawing, and
 * DetachMap has to precede the freeing of the map.
 */
#include "map/mapuserlayer.h"
#include <algorithm>
#include <cstring>
#include <string>
#include "map/addressresolver.h"
#include "core/langtext.h"
#include "devices/devtext.h"
#include "map/geoboardcalls.h"
#include "map/mapmarkerstore.h"
#include "textconv.h"
#include "uiformat.h"

namespace {
const int kTextAddress = 27109;
const int kTextDescription = 39793;
const int kTextType = 69102;
const int kRouteCentreZoom = 12;

CString FieldText(const char* field, size_t width) { return DecodeAnsiText(field, width); }

// Every piece between "," separators, read within the field (it may lack its terminator).
std::vector<std::string> SplitField(const char* field, size_t width)
{
    std::vector<std::string> pieces;
    // The length is bounded first because a completely filled field has no NUL to stop at. The
    // temporary string lives until the call returns.
    SplitTextA(std::string(field, BoundedLengthA(field, width)).c_str(), ',', pieces);
    return pieces;
}

CString Wide(const std::string& text) { return DecodeAnsiText(text.c_str(), text.size()); }

// Degrees text as millionths, truncated toward zero.
int32_t Millionths(const CString& degrees) { return static_cast<int32_t>(WideToDouble(degrees) * 1000000.0); }

CString PopupLine(int labelTextId, const CString& value)
{
    // Only the value is escaped; the label goes in as it is.
    return CString(L"<span class ='b'>") + LangText(labelTextId) + L":" + L"</span>" + EscapeHtmlText(value) + L"<br/>";
}

// The two context pointers arrive in reverse: `first` is the layer and `second` the marker handle,
// as given to Request in AddMarker.
void OnMarkerAddressAnswer(int, const wchar_t* address, void* second, void* first)
{
    // Answers come on the map window's thread, which is the layer's own.
    static_cast<CMapUserLayer*>(first)->OnMarkerAddress(static_cast<GB_HMARKER>(second), CString(address));
}
}  // namespace

CMapUserLayer::CMapUserLayer() : m_hMap(nullptr) {}

CMapUserLayer::~CMapUserLayer() = default;

void CMapUserLayer::DetachMap()
{
    // Requests still due carry a raw pointer to this layer, so they are cancelled before the map
    // is let go.
    CAddressResolver::GetInstance().CancelFor(this);
    if (m_hMap) {
        for (const MarkerEntry& entry : m_areas)
            Geoboard().MAP_DeleteMarker(m_hMap, entry.hMarker);
    }
    // With the handle null, a second call deletes nothing, although the area list still holds its
    // old handles.
    m_hMap = nullptr;
}

void CMapUserLayer::FillFromStore()
{
    // What the operator has taken off the maps stays off.
    CMapMarkerStore& store = CMapMarkerStore::GetInstance();
    // The map objects go before the list is cleared, since the list holds the handles needed to
    // delete them.
    for (const MarkerEntry& entry : m_areas)
        Geoboard().MAP_DeleteMarker(m_hMap, entry.hMarker);
    m_areas.clear();
    std::vector<MapMarkerRecord> areas;
    // Works on a copy, so the store's lock is not held while the map draws; IsHidden takes it
    // again for each record.
    store.CopyAreas(areas);
    for (const MapMarkerRecord& area : areas)
        if (!store.IsHidden(CMapMarkerStore::KindArea, area.nId))
            AddMarker(area, FALSE, TRUE);

    for (const MarkerEntry& entry : m_points)
        Geoboard().MAP_DeleteMarker(m_hMap, entry.hMarker);
    m_points.clear();
    std::vector<MapMarkerRecord> points;
    store.CopyPoints(points);
    for (const MapMarkerRecord& point : points)
        if (!store.IsHidden(CMapMarkerStore::KindPoint, point.nId))
            AddMarker(point, TRUE, TRUE);

    // A track is deleted by its own handle alone, without the map's.
    for (const RouteEntry& entry : m_routes)
        Geoboard().MAP_TKDeleteTrack(entry.hTrack);
    m_routes.clear();
    std::vector<std::unique_ptr<MapRouteRecord>> routes;
    store.CopyRoutes(routes);
    for (const auto& route : routes)
        if (!store.IsHidden(CMapMarkerStore::KindRoute, route->head.nId))
            DrawRoute(*route, TRUE);
}

CString CMapUserLayer::BuildMarkerPopupHtml(const MapMarkerRecord& record, const CString& address)
{
    CString html;
    CString picture = GetMarkerPicturePath(record.nId);
    // The picture line appears only when the path exists on disk.
    if (GetFileAttributesW(picture) != INVALID_FILE_ATTRIBUTES)
        html += CString(L"<img weight=\"200\" height=\"100\" src=\"") + EscapeHtmlText(picture) + L"\"/> <br/>";
    html += PopupLine(kTextType, GetMarkerTypeText(record.nType));
    CString where = address;
    // Until an address is known the line shows the position, such as "113.5,22.5".
    if (where.IsEmpty())
        where = FieldText(record.szLongitude, sizeof(record.szLongitude)) + L"," +
                FieldText(record.szLatitude, sizeof(record.szLatitude));
    html += PopupLine(kTextAddress, where);
    html += PopupLine(kTextDescription, FieldText(record.szDescription, sizeof(record.szDescription)));
    return html;
}

void CMapUserLayer::UpdateMarkerOnMap(GB_HMARKER marker, const MapMarkerRecord& record, const CString& popup)
{
    Geoboard().MAP_UpdateMarker(m_hMap, marker, record.nShapeKind, FieldText(record.szName, sizeof(record.szName)),
                                FieldText(record.szLongitude, sizeof(record.szLongitude)),
                                FieldText(record.szLatitude, sizeof(record.szLatitude)), record.nType,
                                FieldText(record.szColor, sizeof(record.szColor)), popup);
}

void CMapUserLayer::AddMarker(const MapMarkerRecord& record, BOOL isPoint, BOOL keep)
{
    GB_HMARKER marker = nullptr;
    // Non-zero means the map made no marker, so nothing is listed and no address is requested.
    if (Geoboard().MAP_InsertMarker(m_hMap, &marker) != 0)
        return;
    // The insertion yields only a handle; this call gives the marker its name, position, type,
    // colour and first popup.
    UpdateMarkerOnMap(marker, record, BuildMarkerPopupHtml(record, CString()));
    // An unlisted marker's handle is not kept, so RemoveMarker, SelectMarker and the next fill do
    // not reach it.
    if (!keep)
        return;
    (isPoint ? m_points : m_areas).push_back(MarkerEntry{record, marker});
    // The resolver takes whole millionths: "113.5" becomes 113500000.
    int32_t longitude = Millionths(FieldText(record.szLongitude, sizeof(record.szLongitude)));
    int32_t latitude = Millionths(FieldText(record.szLatitude, sizeof(record.szLatitude)));
    // Requested after the entry is listed, because OnMarkerAddress finds the record through the
    // list.
    CAddressResolver::GetInstance().Request(&OnMarkerAddressAnswer, this, marker, longitude, latitude);
}

void CMapUserLayer::OnMarkerAddress(GB_HMARKER marker, const CString& address)
{
    // Searched by handle, as a point and an area may share an id. An answer whose marker is no
    // longer listed changes nothing.
    for (std::vector<MarkerEntry>* list : {&m_points, &m_areas}) {
        for (const MarkerEntry& entry : *list) {
            if (entry.hMarker == marker) {
                UpdateMarkerOnMap(marker, entry.record, BuildMarkerPopupHtml(entry.record, address));
                return;
            }
        }
    }
}

void CMapUserLayer::RemoveMarker(int id)
{
    for (std::vector<MarkerEntry>* list : {&m_areas, &m_points}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->record.nId == id) {
                Geoboard().MAP_DeleteMarker(m_hMap, it->hMarker);
                list->erase(it);
                // The erase has invalidated the iterator, so this list's loop must end here; the
                // outer loop goes on to the other list.
                break;
            }
        }
    }
}

void CMapUserLayer::SelectMarker(int id, BOOL isPoint)
{
    // The id alone is ambiguous between the two kinds, so the flag picks the list to search.
    for (const MarkerEntry& entry : isPoint ? m_points : m_areas) {
        if (entry.record.nId == id) {
            Geoboard().MAP_SelectMarker(m_hMap, entry.hMarker);
            return;
        }
    }
}

bool CMapUserLayer::HasMarker(int id, BOOL isPoint) const
{
    for (const MarkerEntry& entry : isPoint ? m_points : m_areas)
        if (entry.record.nId == id)
            return true;
    return false;
}

bool CMapUserLayer::HasRoute(int id) const
{
    for (const RouteEntry& entry : m_routes)
        if (entry.route->head.nId == id)
            return true;
    return false;
}

void CMapUserLayer::DrawRoute(const MapRouteRecord& route, BOOL keep)
{
    GB_HTRACK track = nullptr;
    if (Geoboard().MAP_TKInsertTrack(m_hMap, &track) != 0)
        return;
    Geoboard().MAP_TKSetTrackColor(track, FieldText(route.head.szColor, sizeof(route.head.szColor)));
    std::vector<std::string> lons = SplitField(route.szLongitudes, sizeof(route.szLongitudes));
    std::vector<std::string> lats = SplitField(route.szLatitudes, sizeof(route.szLatitudes));
    // A point needs both coordinates: three longitudes with two latitudes give two points, and the
    // extra longitude is dropped.
    size_t points = std::min(lons.size(), lats.size());
    for (size_t i = 0; i < points; ++i)
        Geoboard().MAP_TKPushPoint(track, Wide(lons[i]), Wide(lats[i]));
    // Drawn once, after the colour is set and the points are pushed.
    Geoboard().MAP_TKDrawPoint(track);
    // The entry owns a heap copy, so the caller's record may go away, and a growing list moves
    // pointers instead of whole routes.
    if (keep)
        m_routes.push_back(RouteEntry{std::make_unique<MapRouteRecord>(route), track});
}

void CMapUserLayer::RemoveRoute(int id)
{
    for (auto it = m_routes.begin(); it != m_routes.end(); ++it) {
        if (it->route->head.nId == id) {
            Geoboard().MAP_TKDeleteTrack(it->hTrack);
            m_routes.erase(it);
            // Returns at once, as the erase has invalidated the iterator.
            return;
        }
    }
}

void CMapUserLayer::CenterOnRoute(int id)
{
    for (const RouteEntry& entry : m_routes) {
        if (entry.route->head.nId != id)
            continue;
        std::vector<std::string> lons = SplitField(entry.route->szLongitudes, sizeof(entry.route->szLongitudes));
        std::vector<std::string> lats = SplitField(entry.route->szLatitudes, sizeof(entry.route->szLatitudes));
        // The view goes to the route's first point, not its middle; a route lacking either list
        // leaves the view where it is.
        if (!lons.empty() && !lats.empty())
            Geoboard().MAP_SetCenter(m_hMap, Wide(lons[0]), Wide(lats[0]), kRouteCentreZoom, 0);
        return;
    }
}
