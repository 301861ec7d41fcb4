#pragma once
#include "geoboard.h"

// The map component's calls as the client makes them, one table. The program installs geoboard's own
// exports at start-up (UseGeoboardExports); until then, and in a program without the component, every
// call refuses with a non-zero result and touches no out value. Tests install a recording table.
struct GeoboardCalls {
    decltype(&::MAP_InitMap) MAP_InitMap;
    decltype(&::MAP_IsLoadComplete) MAP_IsLoadComplete;
    decltype(&::MAP_IsInstallMapInfo) MAP_IsInstallMapInfo;
    decltype(&::MAP_FreeMap) MAP_FreeMap;
    decltype(&::MAP_MoveWnd) MAP_MoveWnd;
    decltype(&::MAP_ShowToolbar) MAP_ShowToolbar;
    decltype(&::MAP_ChangeToolbar) MAP_ChangeToolbar;
    decltype(&::MAP_SetCenter) MAP_SetCenter;
    decltype(&::MAP_SetClickMenuCB) MAP_SetClickMenuCB;
    decltype(&::MAP_SetParseAddressCB) MAP_SetParseAddressCB;
    decltype(&::MAP_SetMapMarkerCB) MAP_SetMapMarkerCB;
    decltype(&::MAP_InsertVehicle) MAP_InsertVehicle;
    decltype(&::MAP_SetVehicleName) MAP_SetVehicleName;
    decltype(&::MAP_SetVehiIcon) MAP_SetVehiIcon;
    decltype(&::MAP_UpdateVehicle) MAP_UpdateVehicle;
    decltype(&::MAP_SelectVehicle) MAP_SelectVehicle;
    decltype(&::MAP_DeleteVehicle) MAP_DeleteVehicle;
    decltype(&::MAP_SetVehiMenu) MAP_SetVehiMenu;
    decltype(&::MAP_SetVehiPopMenuName) MAP_SetVehiPopMenuName;
    decltype(&::MAP_InsertMarker) MAP_InsertMarker;
    decltype(&::MAP_UpdateMarker) MAP_UpdateMarker;
    decltype(&::MAP_SelectMarker) MAP_SelectMarker;
    decltype(&::MAP_DeleteMarker) MAP_DeleteMarker;
    decltype(&::MAP_TKInsertTrack) MAP_TKInsertTrack;
    decltype(&::MAP_TKSetTrackColor) MAP_TKSetTrackColor;
    decltype(&::MAP_TKPushPoint) MAP_TKPushPoint;
    decltype(&::MAP_TKDrawPoint) MAP_TKDrawPoint;
    decltype(&::MAP_TKDeleteTrack) MAP_TKDeleteTrack;
    decltype(&::MAP_ParseAddress) MAP_ParseAddress;
    decltype(&::MAP_ConvertGps) MAP_ConvertGps;
    decltype(&::MAP_TKInsertMarker) MAP_TKInsertMarker;
    decltype(&::MAP_TKUpdateMarker) MAP_TKUpdateMarker;
    decltype(&::MAP_TKSelectMarker) MAP_TKSelectMarker;
};

// The installed table. Any thread; installs happen before the windows that call it exist.
const GeoboardCalls& Geoboard();
// Null goes back to the refusing table. The caller keeps the table alive while installed.
void InstallGeoboardCalls(const GeoboardCalls* calls);
// The refusing table, for tests that replace only some entries.
const GeoboardCalls& RefusingGeoboardCalls();
// geoboard's exports (geoboardexports.cpp): installed, and their coordinate conversion given to the
// GPS converter. Only the program (and tests of the real component) link it.
void UseGeoboardExports();
