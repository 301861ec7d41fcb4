#pragma once
// Command ids of the alarm and message windows' menus. A number here may mean something else in
// another window's menu; no menu holds both.

// The text chat's preset menu: the five preset texts, then the presets' settings.
#define ID_CHAT_PRESET_FIRST 32988  // preset k is FIRST + k
#define ID_CHAT_PRESET_LAST 32992
#define ID_CHAT_PRESET_SETTINGS 32993

// The message lists' menu (the text windows, and the upgrade dialog's list in admin).
#define ID_LIST_DELETE_SELECTED 32951
#define ID_LIST_DELETE_ALL 32952

// The event list's menus.
#define ID_EVENTS_CLEAR_ALARMS 32800
#define ID_EVENTS_CLEAR_EVENTS 32873
#define ID_EVENTS_REMOVE_VEHICLE 32785
#define ID_EVENTS_REMOVE_ALL_VEHICLES 32788
#define ID_EVENTS_TRACK_VEHICLE 32790
#define ID_EVENTS_STOP_TRACKING 32792
#define ID_EVENTS_CENTRE_VEHICLE 32796
