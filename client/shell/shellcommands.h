#pragma once
// Command ids of the top bar's menus (System, View, Settings, Help). The view choices they share
// with the video windows keep their names of videocommands.h. A number here may mean something
// else in another window's menu; no menu holds both.
#include "video/core/videocommands.h"

// System.
#define ID_TOP_CHANGE_PASSWORD 32910
#define ID_APP_ABOUT 57664  // the standard About command
#define ID_TOP_EXIT 32872

// View: the main window's pages and panels.
#define ID_TOP_PAGE_VIDEO 32776      // page 0
#define ID_TOP_PAGE_MAP 32774        // page 1
#define ID_TOP_PAGE_VIDEO_MAP 32828  // page 2
#define ID_TOP_PAGE_MAP_VIDEO 32772  // page 3
#define ID_TOP_PAGE_TRACK 32937      // page 4
#define ID_TOP_PAGE_RECORDS 32939    // page 5
#define ID_TOP_PAGE_REPORTS 32940    // page 6
#define ID_TOP_EVENT_LIST 32941      // show or hide the event list

// Settings.
#define ID_TOP_SYSTEM_SETTINGS 32908
#define ID_TOP_LOCAL_RECORDINGS 32887
#define ID_TOP_ALARM_LINKAGE 32871
#define ID_TOP_ALARM_SHIELD 32938
#define ID_TOP_OIL_CALIBRATION 32998
