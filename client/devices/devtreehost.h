#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <vector>
#include "cstring.h"
#include "devices/devrecords.h"

class CDevBase;
struct EventRecord;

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

    // Beyond opening (the four panes); a grid without them does nothing.
    // Channel -1: every channel of the device.
    virtual void CloseChannel(int deviceId, int channel, int mainStream) {}
    // True when any of the four panes shows (device, channel, stream).
    virtual bool AnyPaneShows(int deviceId, int channel, int mainStream) { return false; }
    virtual void ShowDevicePictures(int deviceId, bool show) {}
    // After the device list changed: windows whose device is gone close their video.
    virtual void CloseMissingDevices() {}
    // A channel that no longer exists: closed and no longer remembered by any pane.
    virtual void CloseAndForgetChannel(int deviceId, int channel) {}
    virtual void RefreshChannelTitle(int deviceId, int channel) {}
    // The touring windows re-check their groups; DropTourIndex removes one entry index of a group.
    virtual void RecheckTourGroups() {}
    virtual void DropTourIndex(const CString& groupName, int index) {}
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

    // The status feeds' calls; a panel without them ignores them. The records stay the caller's.
    virtual void UpdateVehicleStatus(const GPSVehiStatus& record) {}
    virtual void AddAlarm(const GPSAlarmInfo& alarm) {}
    virtual void UpdateVehicleMapInfo(CDevBase* device) {}
    virtual void PurgeMissingVehicles() {}
    // Around a batch of the calls above (a fleet's status or boxes): a panel may hold its whole-list
    // work (counters, sorting) until the end. Nested pairs end with the outermost.
    virtual void BeginUpdates() {}
    virtual void EndUpdates() {}
    // Takes the record over (gives it back to its pool when done).
    virtual void AddSystemEvent(EventRecord* record);
};

// A system event from the pool, stamped with the local time now; null when the pool has none. The
// caller hands it on (the event panel releases it) or releases it.
EventRecord* MakeSystemEvent(int kind, const CString& text, bool highlight);
// The event to the main window's event list, when there is one.
void AddSystemEventToPanel(int kind, const CString& text, bool highlight);

// Opens a channel in the video grid's active pane as the operator's double click does: a window that
// shows it already is named (language text 16047 through `tell`); else the next free window; else the
// active window, when the focus prompt (`prompt`, IDOK) or the preview cover setting allows it.
void OpenChannelInGrid(int deviceId, int channel, int mainStream, const std::function<void(const CString&)>& tell,
                       const std::function<INT_PTR()>& prompt);

// The parts of the shared context-menu builders the tree's menu uses, in the builders' own terms.
enum class DevMenuPart {
    Separator,
    Preview,
    PreviewAll,
    Talk,
    Listen,
    DeviceUpgrade,
    PicturePreview,
    Record,
    RecordOnChannels,
    ParamConfig,
    VehicleInfo,
    Netflow,
    GpsInterval,
    Sms,
    VehicleCommands,
    TextCommands,
    MotionDetect,
    DeviceCommands,
    FeeStats,
};

// Windows of other subsystems that the tree's commands open. A program without them skips the call.
enum class DevWindow {
    Snapshot,         // (device id, channel or -1)
    PttIntercom,      // (device id)
    DeviceCall,       // (device id): the driver phone is called
    VoiceTab,         // (device id, mode, channel): the control panel's voice tab
    StopVoice,        // (device id)
    AlarmConfirmed,   // (device id, channel or -1): the system event of a confirmed alarm
    Chat,             // (target kind 3 device / 2 group / 1 all, target id)
    TransparentData,  // the same pairs
    VehicleInfo,      // (device id)
    DeviceParam,      // (device id, 0 or 1 for the encoding parameters)
    Upgrade,          // the same pairs as Chat
    NetFlowConfig,    // (device id), modal
    SmsWindow,        // the same pairs as Chat: the SMS window gets them (a device after its login step)
};

// The program's answers come in roles, so that a window (or a test's stub) needs only the roles it
// asks. Each role has its own Install and Get; CDevTreeHost is all of them at once. Every role's
// answers without an installed one are those of a program without the windows named there.

// The user's rights and settings, and the clipboard formats of dragged items.
class CDevTreeSettings {
public:
    virtual ~CDevTreeSettings();

    virtual bool HasRight(int rightId) const;
    // HasRight; without the right the operator is told so.
    virtual bool CheckRight(int rightId) const;
    // Edition feature bit of Versions.ini, by its FeatureBit name (core/useroptions.h).
    virtual bool HasFeature(int bit) const;
    // The user's display flag (0 to 27).
    virtual bool GetDisplayFlag(int index) const;
    virtual bool HasServerSwitch(int bit) const;

    // DRAGMAINSTREAM, PREVIDEOCOVERTIP (default 1), PREVIDEOCOVER; SetPreviewCover writes both.
    virtual int GetDragMainStream() const;
    virtual void SetDragMainStream(int value) const;
    virtual int GetPreviewCoverTip() const;
    virtual int GetPreviewCover() const;
    virtual void SetPreviewCover(int tip, int cover) const;

    // "V_DEV_CHN_DRAG" and "V_DEV_NODE_DRAG" of the process's CDragFormats.
    virtual UINT GetDevChnDragFormat() const;
    virtual UINT GetDevNodeDragFormat() const;

    static const CDevTreeSettings& Get();
    // Null goes back to the defaults; the caller keeps the object alive while installed.
    static void Install(const CDevTreeSettings* pSettings);
};

// The windows the tree panel drives and reads.
class CDevTreeWindows {
public:
    virtual ~CDevTreeWindows();

    // Null while the window does not exist.
    virtual CVideoGridOps* GetVideoGrid() const;
    virtual CEventPanelOps* GetEventPanel() const;
    // The event panel's window (message 1280 takes event records); null without one.
    virtual HWND GetEventPanelWnd() const;
    virtual void SetTrackVehicle(int deviceId) const;
    virtual void SetRecordSearchVehicle(int deviceId, int channel) const;
    // The control panel's status page (the device status list).
    virtual void SetStatusPageDevice(int deviceId) const;
    // The event panel's value text of a device; empty when there is none.
    virtual CString GetDeviceValueText(CDevBase* device) const;
    // The map counts as loaded while there is no map view.
    virtual bool IsMapLoaded() const;
    // The poll groups' names as the poll-group tree lists them, and that tree refilled.
    virtual void ListPollGroupNames(std::vector<CString>& names) const;
    virtual void RefillPollGroupTree() const;

    static const CDevTreeWindows& Get();
    static void Install(const CDevTreeWindows* pWindows);
};

// What the status feeds tell the program of a device's changes.
class CDevTreeNotices {
public:
    virtual ~CDevTreeNotices();

    virtual void RunAlarmAction(CDevBase* device, int online) const;
    virtual void RefreshReportDevices() const;
    virtual void ShowPopupNotice(const CString& title, const CString& text) const;
    // The vehicle alarm channel's device list: count entries of 32-byte device numbers.
    virtual void SetAlarmChannelDevices(const char* numbers, int count) const;

    static const CDevTreeNotices& Get();
    static void Install(const CDevTreeNotices* pNotices);
};

// The context menu's entries and the windows and dialogs its commands open.
class CDevTreeActions {
public:
    virtual ~CDevTreeActions();

    virtual void AddMenuEntries(DevMenuPart part, HMENU menu, int& position, CDevBase* device, int channel = 0,
                                int value = 0) const;
    virtual void OpenWindow(DevWindow window, int a, int b = 0, int c = 0) const;
    // The password confirmation of a control command, modal; false when cancelled (also without one).
    virtual bool RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const;
    // The position report interval dialog, modal.
    virtual bool RunGpsIntervalDlg(int& interval) const;
    // Motion detection of a channel with the snapshot file to fill, modal.
    virtual void RunMotionDetect(int deviceId, int channel, const CString& snapshotPath) const;
    // The traffic (ID_DEV_TRAFFIC_STATS) or fee (ID_DEV_FEE_STATS) statistics of the collected devices, modal.
    virtual void RunStatistics(int command, const std::map<int, DevInfoRecord>& devices) const;
    // The SMS dialogs and the device login. MultiSms: shown, set to the variant; true when its list
    // holds the device already. RunDeviceLogin: prefilled with the device's stored login, modal;
    // applyToAll in: offer applying the pair to the further devices, out: the operator did.
    virtual bool ShowMultiSms(int variant, CDevBase* device) const;
    virtual void SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const;
    virtual bool RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const;
    virtual void RunSmsDevice(CDevBase* device, const CString& user, const CString& password, int variant) const;
    // The tree panel's shared device login, for the SMS windows outside the tree: true when one login
    // serves all vehicles, with that pair; ShareLogin makes a pair the shared one and sets the flag.
    virtual bool GetSharedLogin(CString& user, CString& password) const;
    virtual void ShareLogin(const CString& user, const CString& password) const;

    static const CDevTreeActions& Get();
    static void Install(const CDevTreeActions* pActions);
};

// Every role in one object, as the program installs it. The roles are virtual bases, so that an object
// made of role implementations of its own and this class still has one of each role.
class CDevTreeHost : public virtual CDevTreeSettings,
                     public virtual CDevTreeWindows,
                     public virtual CDevTreeNotices,
                     public virtual CDevTreeActions {
public:
    ~CDevTreeHost() override;

    // Every role's answer, from the role installed for it. Install sets (or with null clears) all four;
    // the caller keeps the object alive while installed.
    static const CDevTreeHost& Get();
    static void Install(const CDevTreeHost* pHost);
};
