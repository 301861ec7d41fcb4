#pragma once
// Command ids of the video windows' menus: a video window's context menu, the live pane's drop-down
// menus, the record results' menus and the view choices the shared menu builders add to them. The
// entries a device menu shares with them (capture, snapshot, talk, listen, record, the pictures' end)
// keep their names of devicecommands.h. A number here may mean something else in another window's
// menu; no menu holds both.
#include "devices/devicecommands.h"

// The view choices (in the video windows, the panes and the top bar).
#define ID_VIEW_SIZE_FILL 32910  // the picture fills the window
#define ID_VIEW_SIZE_4_3 32912
#define ID_VIEW_SIZE_16_9 32911
#define ID_VIEW_MODE_REALTIME 32913
#define ID_VIEW_MODE_SMOOTH 32914
#define ID_VIEW_TITLES 32961  // show or hide the windows' titles
#define ID_VIEW_FULL_SCREEN 32906

// A video window.
#define ID_VIDEO_CLOSE 32818  // close the window's video
#define ID_VIDEO_SOUND_ON 32819
#define ID_VIDEO_SOUND_OFF 32870
#define ID_VIDEO_TOUR_TOGGLE 32823  // an idle window starts its tour, a touring one stops
#define ID_VIDEO_TOUR_SETUP 32824
#define ID_VIDEO_TOURS_START 32833  // every window of the pane
#define ID_VIDEO_TOURS_STOP 32834
#define ID_VIDEO_PAGE_FORWARD 32775
#define ID_VIDEO_PAGE_BACK 32777

// The live pane and its drop-down menus.
#define ID_PANE_SPLIT1 32838
#define ID_PANE_SPLIT2 32839
#define ID_PANE_SPLIT3 32840
#define ID_PANE_SPLIT4 32835
#define ID_PANE_SPLIT10 32947
#define ID_PANE_SPLIT11 32948
#define ID_PANE_PREV_PAGE 32894
#define ID_PANE_NEXT_PAGE 32895
#define ID_PANE_START 32004         // start the active window, as its button does
#define ID_PANE_STOP 32005          // stop it
#define ID_PANE_START_ACTIVE 32936  // the same from the start drop-down
#define ID_PANE_STOP_ACTIVE 32935   // and from the stop drop-down
#define ID_PANE_START_ALL 32933
#define ID_PANE_STOP_ALL 32934
#define ID_PANE_STOP_CLEAR 32842  // stop the active window and forget its channel
#define ID_PANE_STOP_CLEAR_ALL 32843
#define ID_PANE_TALK 32902  // talk to the active window's device

// The record results' menus.
#define ID_RECORD_PLAY 32862
#define ID_RECORD_PLAY_CHANNEL_FIRST 32972  // the k-th channel named in the menu is FIRST + k
#define ID_RECORD_PLAY_CHANNEL_LAST 32987
#define ID_RECORD_OPEN 32861
#define ID_RECORD_SHOW_IN_FOLDER 32859
#define ID_RECORD_DOWNLOAD 32863
#define ID_RECORD_DOWNLOAD_STOP 32857
#define ID_RECORD_DOWNLOAD_CONTINUE 32858
#define ID_RECORD_DELETE 32860
#define ID_RECORD_DOWNLOAD_FOLDER 32881
