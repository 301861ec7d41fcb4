/*
 * Connects the client to the real map component: one call installs the table of its exports and
 * gives its coordinate conversion to the GPS converter.
 */
#include "map/geoboardcalls.h"
#include "devices/gpsconverter.h"

namespace {
// Filled by position, so the order must follow GeoboardCalls. Two swapped entries of the same
// signature would still compile.
const GeoboardCalls g_exports = {
    &::MAP_InitMap,         &::MAP_IsLoadComplete,    &::MAP_IsInstallMapInfo,   &::MAP_FreeMap,
    &::MAP_MoveWnd,         &::MAP_ShowToolbar,       &::MAP_ChangeToolbar,      &::MAP_SetCenter,
    &::MAP_SetClickMenuCB,  &::MAP_SetParseAddressCB, &::MAP_SetMapMarkerCB,     &::MAP_InsertVehicle,
    &::MAP_SetVehicleName,  &::MAP_SetVehiIcon,       &::MAP_UpdateVehicle,      &::MAP_SelectVehicle,
    &::MAP_DeleteVehicle,   &::MAP_SetVehiMenu,       &::MAP_SetVehiPopMenuName, &::MAP_InsertMarker,
    &::MAP_UpdateMarker,    &::MAP_SelectMarker,      &::MAP_DeleteMarker,       &::MAP_TKInsertTrack,
    &::MAP_TKSetTrackColor, &::MAP_TKPushPoint,       &::MAP_TKDrawPoint,        &::MAP_TKDeleteTrack,
    &::MAP_ParseAddress,    &::MAP_ConvertGps,        &::MAP_TKInsertMarker,     &::MAP_TKUpdateMarker,
    &::MAP_TKSelectMarker,
};
}

void UseGeoboardExports()
{
    InstallGeoboardCalls(&g_exports);
    // The converter gets the export itself, not the table's entry, so installing another table
    // later does not change its conversion.
    CGpsConverter::SetConvertFunction(&::MAP_ConvertGps);
}
