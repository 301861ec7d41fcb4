// Markers and tracks. Both are added only once the base map is read, as callers are told; their
// handles are ids of the component's own, never pointers.
#include <algorithm>
#include <cstdint>
#include "degreetext.h"
#include "exportguard.h"
#include "geoboard.h"
#include "geomap.h"
#include "georegistry.h"
#include "mapexports.h"

namespace {
const size_t kMaxName = 64;
const size_t kMaxShortText = 64;
const size_t kMaxPopup = 16384;
const uint32_t kDefaultAreaColour = 0x3070F0;
const uint32_t kDefaultTrackColour = 0x2060E0;

// Handles carry the id in the pointer's bits, so this cast gives back the map key and nothing is
// dereferenced.
uintptr_t IdOf(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The world coordinates depend on the degrees alone, not on zoom or window size, so they are
// worked out once here and kept with the point.
CTrackPoint MakePoint(double longitude, double latitude)
{
    return CTrackPoint{longitude, latitude, CMapViewport::WorldX(longitude), CMapViewport::WorldY(latitude)};
}

// Runs `change` on the track under its map's lock.
template <class Change>
int ChangeTrack(GB_HTRACK track, Change change)
{
    std::shared_ptr<CGeoMap> map = FindMapOfTrack(track);
    if (!map)
        return kGeoboardFailed;
    bool changed = false;
    // A redraw is the default; a change that shows nothing yet clears the flag.
    bool redraw = true;
    {
        CAutoLock lock(&map->GetLock());
        // The track is looked up again under the lock, because another thread may have deleted it
        // after the registry gave its map. A missing track then ends as a failure.
        auto it = map->Layers().tracks.find(IdOf(track));
        if (it != map->Layers().tracks.end())
            changed = change(it->second, redraw);
    }
    if (!changed)
        return kGeoboardFailed;
    // The redraw is asked for after the lock is released, so the window's thread is not held up by
    // it.
    if (redraw)
        map->Invalidate();
    return 0;
}
}  // namespace

extern "C" int __stdcall MAP_InsertMarker(GB_HMAP map, GB_HMARKER* marker)
try {
    if (!marker)
        return kGeoboardFailed;
    *marker = nullptr;
    std::shared_ptr<CGeoMap> found = FindMapOf(map);
    if (!found || !IsBaseMapReady())
        return kGeoboardFailed;
    uintptr_t id = CGeoRegistry::Instance().NewId();
    {
        CAutoLock lock(&found->GetLock());
        // The marker starts blank, with no shape or position, until MAP_UpdateMarker fills it. The
        // handle is written only once the entry exists.
        found->Layers().markers.emplace(id, CMapMarker());
    }
    *marker = reinterpret_cast<GB_HMARKER>(id);
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_UpdateMarker(GB_HMAP map, GB_HMARKER marker, int shapeKind, const wchar_t* name,
                                          const wchar_t* longitude, const wchar_t* latitude, int type,
                                          const wchar_t* colour, const wchar_t* popupHtml)
try {
    if (shapeKind < 1 || shapeKind > 3)
        return kGeoboardFailed;
    // The new state is built completely outside the lock and moved in at the end. A bad coordinate
    // or colour therefore leaves the old marker untouched, and the lock is held only for the
    // lookup and the move.
    CMapMarker updated;
    updated.updated = true;
    updated.shapeKind = shapeKind;
    updated.type = type;
    updated.name = BoundedText(name, kMaxName);
    updated.popupHtml = BoundedText(popupHtml, kMaxPopup);
    if (!ParseDegreeList(longitude, false, updated.longitudes) || !ParseDegreeList(latitude, true, updated.latitudes) ||
        !ParseColour(colour, kDefaultAreaColour, updated.colour))
        return kGeoboardFailed;
    // Corners pair up by index: a longer list's surplus has no partner.
    size_t corners = std::min(updated.longitudes.size(), updated.latitudes.size());
    if (shapeKind == 1)
        corners = 1;
    updated.longitudes.resize(corners);
    updated.latitudes.resize(corners);
    return ChangeMap(map, [&](CGeoMap& m) {
        auto it = m.Layers().markers.find(IdOf(marker));
        if (it == m.Layers().markers.end())
            return false;
        // The whole marker is replaced, so texts left out of this call do not survive from an
        // earlier one. The id stays the same, and with it a selection.
        it->second = std::move(updated);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SelectMarker(GB_HMAP map, GB_HMARKER marker)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        CMapLayers& layers = m.Layers();
        auto it = layers.markers.find(IdOf(marker));
        if (it == layers.markers.end())
            return false;
        // A marker without a position can be selected too; the view just does not move. For shapes
        // with several corners the view centres on the first corner, not on the middle.
        layers.selectedMarker = it->first;
        if (it->second.updated && !it->second.longitudes.empty())
            m.Viewport().SetCentre(it->second.longitudes[0], it->second.latitudes[0]);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_DeleteMarker(GB_HMAP map, GB_HMARKER marker)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        CMapLayers& layers = m.Layers();
        // The selection is cleared along with the marker, so it never names an entry this call has
        // removed; 0 means none selected. An unknown id erases nothing and is reported as a
        // failure.
        if (layers.selectedMarker == IdOf(marker))
            layers.selectedMarker = 0;
        return layers.markers.erase(IdOf(marker)) > 0;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKInsertTrack(GB_HMAP map, GB_HTRACK* track)
try {
    if (!track)
        return kGeoboardFailed;
    *track = nullptr;
    std::shared_ptr<CGeoMap> found = FindMapOf(map);
    if (!found || !IsBaseMapReady())
        return kGeoboardFailed;
    CGeoRegistry& registry = CGeoRegistry::Instance();
    uintptr_t id = registry.NewId();
    {
        // The track goes into the map before the registry learns its id, so a handle that can be
        // looked up already has a track behind it. If the registry refuses, the entry is taken out
        // again.
        CAutoLock lock(&found->GetLock());
        CMapTrack added;
        added.colour = kDefaultTrackColour;
        found->Layers().tracks.emplace(id, std::move(added));
    }
    if (!registry.AddTrack(id, found)) {
        CAutoLock lock(&found->GetLock());
        found->Layers().tracks.erase(id);
        return kGeoboardFailed;
    }
    *track = reinterpret_cast<GB_HTRACK>(id);
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKSetTrackColor(GB_HTRACK track, const wchar_t* colour)
try {
    // The colour is parsed before the track is looked up, so a bad text fails without taking the
    // map's lock.
    uint32_t rgb = 0;
    if (!ParseColour(colour, kDefaultTrackColour, rgb))
        return kGeoboardFailed;
    return ChangeTrack(track, [&](CMapTrack& t, bool&) {
        t.colour = rgb;
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKPushPoint(GB_HTRACK track, const wchar_t* longitude, const wchar_t* latitude)
try {
    double lon = 0, lat = 0;
    if (!ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat))
        return kGeoboardFailed;
    return ChangeTrack(track, [&](CMapTrack& t, bool& redraw) {
        // New points wait in a separate list, so a host can push a long run of them without a
        // repaint for each one.
        t.pending.push_back(MakePoint(lon, lat));
        redraw = false;  // shown by the next MAP_TKDrawPoint
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKDrawPoint(GB_HTRACK track)
try {
    return ChangeTrack(track, [&](CMapTrack& t, bool&) {
        // Waiting points are appended in the order they were pushed: 5 drawn and 3 waiting become
        // 8 drawn and none waiting. With nothing waiting the call still succeeds and repaints.
        t.points.insert(t.points.end(), t.pending.begin(), t.pending.end());
        t.pending.clear();
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKInsertMarker(GB_HTRACK track, int markerId, int iconKind)
try {
    if (markerId < 0 || iconKind < 0 || iconKind > 255)
        return kGeoboardFailed;
    return ChangeTrack(track, [&](CMapTrack& t, bool&) {
        // Indexing creates the marker if the id is new. For a known id only the icon changes; its
        // position and texts stay.
        t.markers[markerId].iconKind = iconKind;
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKUpdateMarker(GB_HTRACK track, int markerId, const wchar_t* name,
                                            const wchar_t* longitude, const wchar_t* latitude, int sector, int kind,
                                            const wchar_t* parking, const wchar_t* popupHtml, int emphasis,
                                            const wchar_t* speed, const wchar_t* time)
try {
    double lon = 0, lat = 0;
    if (!ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat) || sector < 0 || sector > 7 || kind < 0 ||
        kind > 6)
        return kGeoboardFailed;
    CTrackMarker updated;
    updated.updated = true;
    updated.name = BoundedText(name, kMaxName);
    updated.longitude = lon;
    updated.latitude = lat;
    updated.sector = sector;
    updated.kind = kind;
    updated.parking = BoundedText(parking, kMaxShortText);
    updated.popupHtml = BoundedText(popupHtml, kMaxPopup);
    updated.emphasis = emphasis != 0;
    updated.speed = BoundedText(speed, kMaxShortText);
    updated.time = BoundedText(time, kMaxShortText);
    return ChangeTrack(track, [&](CMapTrack& t, bool&) {
        // An update never creates a marker: MAP_TKInsertMarker must have introduced the id on this
        // track first.
        auto it = t.markers.find(markerId);
        if (it == t.markers.end())
            return false;
        // The icon is not among this call's arguments, so it is carried over before the old entry
        // is overwritten.
        updated.iconKind = it->second.iconKind;
        it->second = std::move(updated);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKSelectMarker(GB_HTRACK track, int markerId)
try {
    return ChangeTrack(track, [&](CMapTrack& t, bool&) {
        // -1 clears the selection and is accepted without a lookup; another id must belong to a
        // marker of this track.
        if (markerId != -1 && !t.markers.count(markerId))
            return false;
        t.selectedMarker = markerId;
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_TKDeleteTrack(GB_HTRACK track)
try {
    std::shared_ptr<CGeoMap> map = FindMapOfTrack(track);
    if (!map)
        return kGeoboardFailed;
    // The registry drops the handle first, so later calls fail at the lookup instead of reaching a
    // track that is being removed. The shared pointer taken above keeps the map alive until the
    // end.
    CGeoRegistry::Instance().ForgetTrack(IdOf(track));
    {
        CAutoLock lock(&map->GetLock());
        // If two threads delete the same track at once, the second finds nothing to erase and
        // reports failure.
        if (!map->Layers().tracks.erase(IdOf(track)))
            return kGeoboardFailed;
    }
    map->Invalidate();
    return 0;
}
VX_EXPORT_CATCH(kGeoboardFailed)
