#pragma once
// Command ids of the map's menus. A number here may mean something else in another window's menu;
// no menu holds both.

// The map-type menu.
#define ID_MAP_TYPE_STANDARD 32962   // map type 0
#define ID_MAP_TYPE_SATELLITE 32963  // map type 1
#define ID_MAP_TYPE_OFFLINE 32964    // map type 3

// My map's marker list.
#define ID_MYMAP_DELETE 32957
