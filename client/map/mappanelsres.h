#pragma once
// Resource ids of the main window's map panels (mappanels.rc).
#define IDD_TRACK_HOST 259
#define IDD_MY_MAP 257
#define IDD_MAP_VIEW 198
#define IDC_MAP_VIEW_STATIC 1038
#define IDD_MAP_HOST 310
#define IDD_FIXED_GPS 351
#define IDC_FIXGPS_DEVICE 1000
#define IDC_FIXGPS_LONGITUDE 1001
#define IDC_FIXGPS_LATITUDE 1002
#define IDC_FIXGPS_SELECT 1004
#define IDC_FIXGPS_DEVICE_LABEL 1453
#define IDC_FIXGPS_LONGITUDE_LABEL 1454
#define IDC_FIXGPS_LATITUDE_LABEL 1455
// The shared popup menus of vxdevices.rc; sub-menu 24 is the map-type menu.
#define IDR_MAP_MENUS 135
// The stored-track list.
#define IDD_TRACK_LIST 329
#define IDC_TRACKLIST_LIST 1257
#define IDC_TRACKLIST_DELETE 3
// The track detail panel.
#define IDD_TRACK_DETAIL 343
#define IDC_TRACKDETAIL_TAB_LIST 1004
#define IDC_TRACKDETAIL_TAB_SPEED 1005
#define IDC_TRACKDETAIL_TAB_OIL 1006
#define IDC_TRACKDETAIL_LIST 1294
#define IDC_TRACKDETAIL_CHART 300
