#pragma once
// geoboard: our map component. It draws a map with vehicles, markers and tracks into a child window
// of the caller's and answers address and coordinate queries. Every export is stdcall and returns 0
// for success. Texts are UTF-16; coordinates are decimal degree texts unless noted. Map, marker and
// track handles are small ids, never pointers: a freed or made-up handle gives a non-zero result.
// Vehicle keys are the caller's own pointer-sized values.
#include <windows.h>

#define GEOBOARD_API __stdcall

#ifdef __cplusplus
extern "C" {
#endif
typedef void* GB_HMAP;
typedef void* GB_HMARKER;
typedef void* GB_HTRACK;

// Vehicle key, menu group and item index of a click in a vehicle's menu. Any thread.
typedef void(GEOBOARD_API* GB_ClickMenuCB)(void* user, void* vehicle, int group, int item);
// Found flag (non-zero when a place was found), address text and the request's key. Delivered on the
// map window's thread.
typedef void(GEOBOARD_API* GB_ParseAddressCB)(void* user, int found, const wchar_t* address, void* key);
// Tool kind 1-8 and up to three texts (never null). On the map window's thread: the caller may open
// dialogs in it.
typedef void(GEOBOARD_API* GB_MapMarkerCB)(void* user, int kind, const wchar_t* text1, const wchar_t* text2,
                                            const wchar_t* text3);

// Lifetime.
// Ready for maps; a second call while initialised changes nothing.
int GEOBOARD_API MAP_Initialize(void);
// The language name of the client ("english"); null is taken as empty.
int GEOBOARD_API MAP_InitLangague(const wchar_t* language);
// Skin number of the map's own windows (the client passes 0).
int GEOBOARD_API MAP_LoadSkin(int skin);
// Releases everything; harmless when not initialised.
int GEOBOARD_API MAP_UnInitialize(void);

// Maps.
// A map of `mapType` (0, 1 or 3) filling `parent`, centred on the longitude and latitude texts (both
// empty: the whole world) at `zoom` (1-18). `skin` is "blue" or "default". The base map is read on a
// worker: markers and routes wait until MAP_IsLoadComplete gives 0.
int GEOBOARD_API MAP_InitMap(int mapType, HWND parent, int zoom, const wchar_t* longitude, const wchar_t* latitude,
                             int reserved, const wchar_t* skin, GB_HMAP* map);
// 0 once the map's base data is read.
int GEOBOARD_API MAP_IsLoadComplete(GB_HMAP map);
// 1 while map type 1's installed data is missing, else 0.
int GEOBOARD_API MAP_IsInstallMapInfo(void);
int GEOBOARD_API MAP_FreeMap(GB_HMAP map);
// Fits the map to its parent's client area after the parent was resized.
int GEOBOARD_API MAP_MoveWnd(GB_HMAP map);
// Toolbar 1-8 shown (non-zero) or hidden.
int GEOBOARD_API MAP_ShowToolbar(GB_HMAP map, int toolbar, int shown);
// The look of toolbar 5 (full screen) or 6 (side pane) for `state`.
int GEOBOARD_API MAP_ChangeToolbar(GB_HMAP map, int toolbar, int state);
// Centres the map on the position at `zoom` (1-18; 0 keeps the present zoom). `reserved`
// GB_CENTER_IF_OUTSIDE moves the map only when the position lies outside the view's inner part (a
// moving marker kept in sight); 0 always centres.
int GEOBOARD_API MAP_SetCenter(GB_HMAP map, const wchar_t* longitude, const wchar_t* latitude, int zoom, int reserved);
#define GB_CENTER_KEEP_ZOOM 0
#define GB_CENTER_IF_OUTSIDE 1

// Callbacks, each with the caller's user pointer.
int GEOBOARD_API MAP_SetClickMenuCB(GB_HMAP map, void* user, GB_ClickMenuCB callback);
int GEOBOARD_API MAP_SetParseAddressCB(GB_HMAP map, void* user, GB_ParseAddressCB callback);
int GEOBOARD_API MAP_SetMapMarkerCB(GB_HMAP map, void* user, GB_MapMarkerCB callback);

// Vehicles, under the caller's key. A non-zero MAP_InsertVehicle means nothing was inserted.
int GEOBOARD_API MAP_InsertVehicle(GB_HMAP map, void* vehicle);
int GEOBOARD_API MAP_SetVehicleName(GB_HMAP map, void* vehicle, const wchar_t* name);
int GEOBOARD_API MAP_SetVehiIcon(GB_HMAP map, void* vehicle, int iconKind);
// Compass sector 0-7 (0 north, clockwise); state 0 moving, 1 offline, 2 parked long, 3 alarm, 4 parked,
// 8 alarm marker. The popup is the client's HTML subset.
int GEOBOARD_API MAP_UpdateVehicle(GB_HMAP map, void* vehicle, const wchar_t* longitude, const wchar_t* latitude,
                                   int sector, int state, const wchar_t* speed, const wchar_t* time,
                                   const wchar_t* popupHtml);
// Selects (highlights) the vehicle; the view stays where it is (MAP_SetCenter moves it).
int GEOBOARD_API MAP_SelectVehicle(GB_HMAP map, void* vehicle);
int GEOBOARD_API MAP_DeleteVehicle(GB_HMAP map, void* vehicle);
// A vehicle's menu: creates or replaces top entry `menu` with its text; hasItems non-zero gives it a
// submenu. The chosen (menu, item) comes back through the click-menu callback. A null text is empty.
int GEOBOARD_API MAP_SetVehiMenu(GB_HMAP map, void* vehicle, int menu, const wchar_t* text, int hasItems);
// Item `item` of top entry `menu`'s submenu.
int GEOBOARD_API MAP_SetVehiPopMenuName(GB_HMAP map, void* vehicle, int menu, int item, const wchar_t* text);

// Markers: shape kind 1 a pin, 2 and 3 a filled area; for an area the longitude and latitude texts are
// "," lists of its corners. The colour is "RRGGBB".
int GEOBOARD_API MAP_InsertMarker(GB_HMAP map, GB_HMARKER* marker);
int GEOBOARD_API MAP_UpdateMarker(GB_HMAP map, GB_HMARKER marker, int shapeKind, const wchar_t* name,
                                  const wchar_t* longitude, const wchar_t* latitude, int type, const wchar_t* colour,
                                  const wchar_t* popupHtml);
int GEOBOARD_API MAP_SelectMarker(GB_HMAP map, GB_HMARKER marker);
int GEOBOARD_API MAP_DeleteMarker(GB_HMAP map, GB_HMARKER marker);

// Tracks: points pushed one by one and drawn on MAP_TKDrawPoint; markers by the caller's id (the moving
// marker is 999999). Marker kinds 0 plain, 3 alarm, 4 parked, 5 start, 6 end.
int GEOBOARD_API MAP_TKInsertTrack(GB_HMAP map, GB_HTRACK* track);
int GEOBOARD_API MAP_TKSetTrackColor(GB_HTRACK track, const wchar_t* colour);
int GEOBOARD_API MAP_TKPushPoint(GB_HTRACK track, const wchar_t* longitude, const wchar_t* latitude);
int GEOBOARD_API MAP_TKDrawPoint(GB_HTRACK track);
int GEOBOARD_API MAP_TKInsertMarker(GB_HTRACK track, int markerId, int iconKind);
int GEOBOARD_API MAP_TKUpdateMarker(GB_HTRACK track, int markerId, const wchar_t* name, const wchar_t* longitude,
                                    const wchar_t* latitude, int sector, int kind, const wchar_t* parking,
                                    const wchar_t* popupHtml, int emphasis, const wchar_t* speed,
                                    const wchar_t* time);
// -1 selects none.
int GEOBOARD_API MAP_TKSelectMarker(GB_HTRACK track, int markerId);
int GEOBOARD_API MAP_TKDeleteTrack(GB_HTRACK track);

// Nearest place to the position, answered later through the parse-address callback with `key`.
int GEOBOARD_API MAP_ParseAddress(GB_HMAP map, const wchar_t* longitude, const wchar_t* latitude, void* key);
// Between coordinate systems 0 (as received), 1 and 2; degrees.
int GEOBOARD_API MAP_ConvertGps(int fromSystem, double longitude, double latitude, int toSystem,
                                double* outLongitude, double* outLatitude);
#ifdef __cplusplus
}
#endif
