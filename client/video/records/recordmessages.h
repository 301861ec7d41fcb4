#pragma once
#include <windows.h>
#include <string>
#include "video/core/recordfileinfo.h"

// Messages between the record search page and its panels, and of their library objects.
enum : UINT {
    WM_PLAYBACK_STATE = WM_USER + 1,            // 1025 to the playback bar: wParam 1025 to 1028
    WM_RECORD_SEARCH_STATUS = WM_USER + 4097,   // 5121 to the conditions panel: wParam kind, lParam code
    WM_RECORD_FOUND = WM_USER + 4098,           // 5122: a heap found file (see each receiver)
    WM_RECORD_DOWNLOAD_STATUS = WM_USER + 4099,  // 5123 to the results panel: wParam kind, lParam value
    WM_RECORD_VEHICLE = WM_USER + 8195,         // 9219: wParam device id
    WM_RECORD_SEARCH_STARTED = WM_USER + 8196,  // 9220: wParam file type
    WM_RECORD_PLAY = WM_USER + 8197,            // 9221: wParam a PlayRequest, the sender's
    WM_RECORD_STOP_PLAY = WM_USER + 8198,       // 9222
    WM_RECORD_SHOW_PICTURE = WM_USER + 8199,    // 9223 posted: wParam a heap RecordPictureShow
    WM_RECORD_AXIS_DBLCLK = WM_USER + 12289,    // 13313 to the results panel: wParam second, lParam row
};

// Playback states as the bar receives them.
// PLAYBACK_SILENT: everything received has been played and the server sends nothing, the file not at its end.
enum : int { PLAYBACK_ENDED = 1025, PLAYBACK_FAILED = 1026, PLAYBACK_RECEIVED = 1027, PLAYBACK_SILENT = 1028 };

// What WM_RECORD_SHOW_PICTURE carries: a downloaded picture and the record it came from.
struct RecordPictureShow {
    std::wstring path;
    RecordFileInfo info;
};
