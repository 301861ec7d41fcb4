#pragma once
// Resource ids of the main window's map panels (mappanels.rc).
#define IDD_TRACK_HOST 259
#define IDD_MY_MAP 257
