#pragma once
#include <windows.h>
#include "cstring.h"

class CDevBase;

// What the device windows ask of the program around them: the user's rights and settings, the
// clipboard formats, and the windows the tree panel drives (video grid, event panel, track host,
// record search page, status page). Those belong to libraries that link this one, so the program
// installs its answers once at start-up; until then every question gets the answer of a program
// without them: no rights, default settings, no feature bits, no windows (calls are skipped).
// Main thread only.

// The video grid's operations on its active pane that opening video needs. Streams: 1 main, 0 sub.
class CVideoGridOps {
public:
    virtual ~CVideoGridOps() = default;
    // The 1-based number of the active pane's window that shows (device, channel, stream); 0 none.
    virtual int FindChannelWindow(int deviceId, int channel, int mainStream) = 0;
    // Opens in the next free window of the active pane; false when no window is free.
    virtual bool OpenInFreeWindow(int deviceId, int channel, int mainStream) = 0;
    // Opens in the active window, replacing what it shows.
    virtual bool OpenInActiveWindow(int deviceId, int channel, int mainStream) = 0;
};

// The event panel's monitored vehicles and its map.
class CEventPanelOps {
public:
    virtual ~CEventPanelOps() = default;
    virtual void ShowVehicleOnMap(int deviceId) = 0;
    virtual void AddMonitoredVehicle(CDevBase* device, int notify) = 0;
    virtual void RemoveMonitoredVehicle(CDevBase* device) = 0;
    virtual void AddAllVehicles() = 0;
    virtual void RemoveAllVehicles() = 0;
    virtual void AddGroupVehicles(int groupId) = 0;
    virtual void RemoveGroupVehicles(int groupId) = 0;
};

class CDevTreeHost {
public:
    virtual ~CDevTreeHost();

    virtual bool HasRight(int rightId) const;
    // HasRight; without the right the operator is told so.
    virtual bool CheckRight(int rightId) const;
    // Edition feature bit of Versions.ini.
    virtual bool HasFeature(int bit) const;
    // The user's display flag (0 to 27).
    virtual bool GetDisplayFlag(int index) const;

    // DRAGMAINSTREAM, PREVIDEOCOVERTIP (default 1), PREVIDEOCOVER; SetPreviewCover writes both.
    virtual int GetDragMainStream() const;
    virtual int GetPreviewCoverTip() const;
    virtual int GetPreviewCover() const;
    virtual void SetPreviewCover(int tip, int cover) const;

    // "V_DEV_CHN_DRAG" and "V_DEV_NODE_DRAG", registered once.
    virtual UINT GetDevChnDragFormat() const;
    virtual UINT GetDevNodeDragFormat() const;

    // Null while the window does not exist.
    virtual CVideoGridOps* GetVideoGrid() const;
    virtual CEventPanelOps* GetEventPanel() const;
    virtual void SetTrackVehicle(int deviceId) const;
    virtual void SetRecordSearchVehicle(int deviceId, int channel) const;
    // The control panel's status page (the device status list).
    virtual void SetStatusPageDevice(int deviceId) const;
    // The event panel's value text of a device; empty when there is none.
    virtual CString GetDeviceValueText(CDevBase* device) const;

    // The installed answers, or the defaults. Install(nullptr) goes back to them; the caller keeps
    // the object alive while installed.
    static const CDevTreeHost& Get();
    static void Install(const CDevTreeHost* pHost);
};
