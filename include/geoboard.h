#pragma once
// geoboard: our map component. Every export is stdcall; the client does not use the results
// (0 for success). Call from the program's main or login thread, one at a time.
#include <windows.h>

#define GEOBOARD_API __stdcall

#ifdef __cplusplus
extern "C" {
#endif
// Ready for maps; a second call while initialised changes nothing.
int GEOBOARD_API MAP_Initialize(void);
// The language name of the client ("english"); null is taken as empty.
int GEOBOARD_API MAP_InitLangague(const wchar_t* language);
// Skin number of the map's own windows (the client passes 0).
int GEOBOARD_API MAP_LoadSkin(int skin);
// Releases everything; harmless when not initialised.
int GEOBOARD_API MAP_UnInitialize(void);
// A vehicle's menu, under the caller's pointer-sized vehicle key: creates or replaces top entry
// `menu` with its text; hasItems non-zero gives it a submenu. The chosen (menu, item) comes back
// through the map's click-menu callback. A null text is taken as empty.
int GEOBOARD_API MAP_SetVehiMenu(void* map, void* vehicle, int menu, const wchar_t* text, int hasItems);
// Item `item` of top entry `menu`'s submenu.
int GEOBOARD_API MAP_SetVehiPopMenuName(void* map, void* vehicle, int menu, int item, const wchar_t* text);
#ifdef __cplusplus
}
#endif
