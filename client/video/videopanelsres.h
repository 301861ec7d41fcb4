#pragma once
// Resource ids of the main window's video panels (videopanels.rc).
#define IDD_PREVIEW_PAGE 197
#define IDD_SINGLE_VIEW 162
#define IDD_RECORD_SEARCH 182
#define IDD_LIVE_VIEW_PANE 148
#define IDD_QUAD_VIEW 186
#define IDI_VIDEO_PLAY 294
#define IDI_VIDEO_PLAY_HOT 295
#define IDD_CONTROL_PANEL 200
