/*
 * Holds the pointer to the table through which the map component is called, and a default table
 * whose entries all return 1. Callers go through Geoboard(), so installing another table redirects
 * them without a change on their side. The pointer is atomic, but the table behind it must outlive
 * its use.
 */
#include "map/geoboardcalls.h"
#include <atomic>

namespace {
// Every call of a missing component fails the same way.
template <typename Fn>
struct Refuse;
template <typename... Args>
struct Refuse<int(GEOBOARD_API*)(Args...)> {
    static int GEOBOARD_API Call(Args...) { return 1; }
};
template <typename Fn>
Fn Refusing(Fn)
{
    return &Refuse<Fn>::Call;
}

const GeoboardCalls g_refusing = {
    Refusing(&::MAP_InitMap),
    Refusing(&::MAP_IsLoadComplete),
    Refusing(&::MAP_IsInstallMapInfo),
    Refusing(&::MAP_FreeMap),
    Refusing(&::MAP_MoveWnd),
    Refusing(&::MAP_ShowToolbar),
    Refusing(&::MAP_ChangeToolbar),
    Refusing(&::MAP_SetCenter),
    Refusing(&::MAP_SetClickMenuCB),
    Refusing(&::MAP_SetParseAddressCB),
    Refusing(&::MAP_SetMapMarkerCB),
    Refusing(&::MAP_InsertVehicle),
    Refusing(&::MAP_SetVehicleName),
    Refusing(&::MAP_SetVehiIcon),
    Refusing(&::MAP_UpdateVehicle),
    Refusing(&::MAP_SelectVehicle),
    Refusing(&::MAP_DeleteVehicle),
    Refusing(&::MAP_SetVehiMenu),
    Refusing(&::MAP_SetVehiPopMenuName),
    Refusing(&::MAP_InsertMarker),
    Refusing(&::MAP_UpdateMarker),
    Refusing(&::MAP_SelectMarker),
    Refusing(&::MAP_DeleteMarker),
    Refusing(&::MAP_TKInsertTrack),
    Refusing(&::MAP_TKSetTrackColor),
    Refusing(&::MAP_TKPushPoint),
    Refusing(&::MAP_TKDrawPoint),
    Refusing(&::MAP_TKDeleteTrack),
    Refusing(&::MAP_ParseAddress),
    Refusing(&::MAP_ConvertGps),
    Refusing(&::MAP_TKInsertMarker),
    Refusing(&::MAP_TKUpdateMarker),
    Refusing(&::MAP_TKSelectMarker),
};

std::atomic<const GeoboardCalls*> g_installed{&g_refusing};
}

// The pointer is read on each call: a reference kept from before an install still leads to the old
// table.
const GeoboardCalls& Geoboard() { return *g_installed.load(); }

void InstallGeoboardCalls(const GeoboardCalls* calls) { g_installed.store(calls ? calls : &g_refusing); }

const GeoboardCalls& RefusingGeoboardCalls() { return g_refusing; }
