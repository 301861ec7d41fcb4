#pragma once
#include <windows.h>
#include "cmenu.h"

// The map windows' popup menus: a sub-menu of the shared menus (vxdevices.rc), emptied for the caller
// to fill, and tracked at the cursor.

// Sub-menu `index` of the container, emptied; null when it cannot be loaded.
HMENU LoadEmptiedMapMenu(CMenu& container, int index);
// The chosen command, or 0.
UINT TrackMenuAtCursor(HWND owner, HMENU menu);
