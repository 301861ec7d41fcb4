// The vehicle calls. Keys are the caller's values and are never followed; a vehicle exists from
// MAP_InsertVehicle to MAP_DeleteVehicle and is drawn once it has a position.
#include <cstdint>
#include "degreetext.h"
#include "exportguard.h"
#include "geoboard.h"
#include "geomap.h"
#include "mapexports.h"

namespace {
const size_t kMaxName = 64;
const size_t kMaxShortText = 64;
const size_t kMaxPopup = 16384;
const size_t kMaxMenuText = 256;
// Menu groups and items travel in 16 bits to the host; far fewer are ever used.
const int kMaxMenuIndex = 255;

bool IsKnownState(int state) { return (state >= 0 && state <= 4) || state == 8; }

// Runs `change` on the vehicle under the map's lock; the failure when the map or vehicle is
// unknown or the change refuses.
template <class Change>
int ChangeVehicle(GB_HMAP map, void* vehicle, Change change)
{
    return ChangeMap(map, [&](CGeoMap& m) {
        auto it = m.Layers().vehicles.find(vehicle);
        return it != m.Layers().vehicles.end() && change(m, it->second);
    });
}

unsigned __int64 KeyValue(const void* value)
{
    return static_cast<unsigned __int64>(reinterpret_cast<uintptr_t>(value));
}
}  // namespace

extern "C" int __stdcall MAP_InsertVehicle(GB_HMAP map, void* vehicle)
try {
    if (!vehicle)
        return kGeoboardFailed;
    // A key inserted twice stays as it is: the caller holds one vehicle per key.
    return ChangeMap(map, [&](CGeoMap& m) {
        m.Layers().vehicles.emplace(vehicle, CMapVehicle());
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetVehicleName(GB_HMAP map, void* vehicle, const wchar_t* name)
try {
    std::wstring text = BoundedText(name, kMaxName);
    return ChangeVehicle(map, vehicle, [&](CGeoMap&, CMapVehicle& v) {
        v.name.swap(text);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetVehiIcon(GB_HMAP map, void* vehicle, int iconKind)
try {
    if (iconKind < 0 || iconKind > 255)
        return kGeoboardFailed;
    return ChangeVehicle(map, vehicle, [&](CGeoMap&, CMapVehicle& v) {
        v.iconKind = iconKind;
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_UpdateVehicle(GB_HMAP map, void* vehicle, const wchar_t* longitude,
                                           const wchar_t* latitude, int sector, int state, const wchar_t* speed,
                                           const wchar_t* time, const wchar_t* popupHtml)
try {
    double lon = 0, lat = 0;
    if (!ParseLongitude(longitude, lon) || !ParseLatitude(latitude, lat) || sector < 0 || sector > 7 ||
        !IsKnownState(state))
        return kGeoboardFailed;
    std::wstring speedText = BoundedText(speed, kMaxShortText);
    std::wstring timeText = BoundedText(time, kMaxShortText);
    std::wstring popup = BoundedText(popupHtml, kMaxPopup);
    return ChangeVehicle(map, vehicle, [&](CGeoMap&, CMapVehicle& v) {
        v.placed = true;
        v.longitude = lon;
        v.latitude = lat;
        v.sector = sector;
        v.state = state;
        v.speed.swap(speedText);
        v.time.swap(timeText);
        v.popupHtml.swap(popup);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SelectVehicle(GB_HMAP map, void* vehicle)
try {
    return ChangeVehicle(map, vehicle, [&](CGeoMap& m, CMapVehicle&) {
        m.Layers().selectedVehicle = vehicle;
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_DeleteVehicle(GB_HMAP map, void* vehicle)
try {
    return ChangeMap(map, [&](CGeoMap& m) {
        CMapLayers& layers = m.Layers();
        if (layers.selectedVehicle == vehicle)
            layers.selectedVehicle = nullptr;
        return layers.vehicles.erase(vehicle) > 0;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

// Every menu call is logged in one line, so the host's menu building can be read back in order.
extern "C" int __stdcall MAP_SetVehiMenu(GB_HMAP map, void* vehicle, int menu, const wchar_t* text, int hasItems)
try {
    std::string caption = NarrowText(text, kMaxMenuText);
    LogMapCall("MAP_SetVehiMenu %I64u %I64u %d %d %s", KeyValue(map), KeyValue(vehicle), menu, hasItems ? 1 : 0,
               caption.c_str());
    if (menu < 0 || menu > kMaxMenuIndex)
        return kGeoboardFailed;
    CVehicleMenuEntry entry;
    entry.text = BoundedText(text, kMaxMenuText);
    entry.hasItems = hasItems != 0;
    return ChangeVehicle(map, vehicle, [&](CGeoMap&, CMapVehicle& v) {
        v.menu[menu] = std::move(entry);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)

extern "C" int __stdcall MAP_SetVehiPopMenuName(GB_HMAP map, void* vehicle, int menu, int item, const wchar_t* text)
try {
    std::string caption = NarrowText(text, kMaxMenuText);
    LogMapCall("MAP_SetVehiPopMenuName %I64u %I64u %d %d %s", KeyValue(map), KeyValue(vehicle), menu, item,
               caption.c_str());
    if (item < 0 || item > kMaxMenuIndex)
        return kGeoboardFailed;
    std::wstring itemText = BoundedText(text, kMaxMenuText);
    return ChangeVehicle(map, vehicle, [&](CGeoMap&, CMapVehicle& v) {
        auto entry = v.menu.find(menu);
        if (entry == v.menu.end() || !entry->second.hasItems)
            return false;
        entry->second.items[item] = std::move(itemText);
        return true;
    });
}
VX_EXPORT_CATCH(kGeoboardFailed)
