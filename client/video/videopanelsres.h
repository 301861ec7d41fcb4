#pragma once
// Resource ids of the main window's video panels (videopanels.rc).
#define IDD_PREVIEW_PAGE 197
#define IDD_SINGLE_VIEW 162
#define IDD_RECORD_SEARCH 182
#define IDD_CONTROL_PANEL 200
