#pragma once
#include <windows.h>
#include "video/core/videoactions.h"
#include "video/core/videomenus.h"
#include "video/core/videosettings.h"
#include "video/core/videowindows.h"

// Window messages of the live-video layer.
enum : UINT {
    WM_VIDEO_CELL_STATUS = WM_USER + 4096,      // 5120 to a cell's video window: wParam cell, lParam -2 or -9
    WM_RECORD_DEVICE_CHANGED = WM_USER + 4101,  // 5125 to the device tree panel: wParam device id
    WM_RECORD_STREAM_LOST = WM_USER + 4102,     // 5126 to the device tree panel: wParam recorder, lParam code
    WM_EVENT_RECORD = WM_USER + 256,            // 1280 to the event panel: wParam a pooled EventRecord
};

// What the video layer asks of the program around it, by role: its settings, the program's windows,
// what those windows do and the entries of its menus. Code that needs one role asks that role
// (CVideoSettings::Get() and the like), so that a test stands in for that role alone; the whole is
// installed by the program at start-up, before any live session runs, and installs every role.
// An object of this class answers each role with its defaults; an implementation may bring each
// role's answers as a class of its own (the roles are virtual bases).
class CVideoServices : public virtual CVideoSettings,
                       public virtual CVideoWindows,
                       public virtual CVideoActions,
                       public virtual CVideoMenus {
public:
    ~CVideoServices() override;

    // The installed services, or the defaults. Installing (or removing, with null) the whole installs
    // (removes) each role; the caller keeps the object alive while installed.
    static const CVideoServices& Get();
    static void Install(const CVideoServices* services);
};
