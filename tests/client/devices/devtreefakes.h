#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "devices/devtreehost.h"

// The realtime registry's reads answered from a table the test fills: key (device, channel, main
// stream) -> {stream state, record state, file}. Installed once per process.
namespace DevTreeFake {
struct Recording {
    int status;
    int flags;
    std::wstring file;
};
std::map<std::tuple<int, int, int>, Recording>& Recordings();
void InstallRealtimeReads();
// The registry's changes on the same table: Add makes an entry with the file "rec d-c-s" and a
// recorder token; every Add and Remove is listed as "add d/c/s" or "remove d/c/s".
struct RecordingWrites {
    std::map<void*, std::tuple<int, int, int>> recorders;
    std::vector<std::string> calls;
};
RecordingWrites& Writes();
void InstallRealtimeWrites();

// A grid whose active pane shows the channels in `shown` (value: 1-based window number) and has
// `freeWindows` free windows; every open is recorded as "free d/c/s" or "active d/c/s".
class RecordingGrid : public CVideoGridOps {
public:
    int FindChannelWindow(int deviceId, int channel, int mainStream) override;
    bool OpenInFreeWindow(int deviceId, int channel, int mainStream) override;
    bool OpenInActiveWindow(int deviceId, int channel, int mainStream) override;

    std::map<std::tuple<int, int, int>, int> shown;
    int freeWindows = 0;
    std::vector<std::string> calls;
};

// The event panel's calls as texts: "map 7", "add 7", "remove 7", "all", "none", "group+ 2", "group- 2".
class RecordingEvents : public CEventPanelOps {
public:
    void ShowVehicleOnMap(int deviceId) override;
    void AddMonitoredVehicle(CDevBase* device, int notify) override;
    void RemoveMonitoredVehicle(CDevBase* device) override;
    void AddAllVehicles() override;
    void RemoveAllVehicles() override;
    void AddGroupVehicles(int groupId) override;
    void RemoveGroupVehicles(int groupId) override;

    std::vector<std::string> calls;
};

// Rights and settings as a test sets them; every check that finds a right missing is counted.
class RecordingSettings : public virtual CDevTreeSettings {
public:
    bool HasRight(int rightId) const override { return rightId != 621 || preview; }
    bool CheckRight(int rightId) const override;
    bool HasFeature(int bit) const override { return bit == 7 && feature7; }
    bool GetDisplayFlag(int index) const override { return index == 5 && flag5; }
    int GetDragMainStream() const override { return dragMainStream; }
    int GetPreviewCoverTip() const override { return coverTip; }
    int GetPreviewCover() const override { return cover; }
    void SetPreviewCover(int tip, int coverValue) const override;

    bool preview = true;
    bool feature7 = false;
    bool flag5 = true;
    int dragMainStream = 0;
    mutable int coverTip = 1;
    mutable int cover = 0;
    mutable int deniedChecks = 0;
};

// The windows a test gives; what the track host, record search and status page are told is recorded
// as "track 7", "search 7 1", "status 7".
class RecordingWindows : public virtual CDevTreeWindows {
public:
    CVideoGridOps* GetVideoGrid() const override { return grid; }
    CEventPanelOps* GetEventPanel() const override { return events; }
    void SetTrackVehicle(int deviceId) const override;
    void SetRecordSearchVehicle(int deviceId, int channel) const override;
    void SetStatusPageDevice(int deviceId) const override;
    CString GetDeviceValueText(CDevBase*) const override { return valueText; }

    RecordingGrid* grid = nullptr;
    RecordingEvents* events = nullptr;
    CString valueText;
    mutable std::vector<std::string> calls;
};

// The two roles the device windows ask, installed as those roles (CDevTreeHost::Install(nullptr)
// takes them out again).
class RecordingRoles : public RecordingSettings, public RecordingWindows {
public:
    void Install() const;
};

// The same as every role of the program, the others answering as without windows.
class RecordingHost : public CDevTreeHost, public RecordingSettings, public RecordingWindows {};
}

namespace DevTreeFake {
// A language file with the texts the device windows' tests read, made once per process.
void UseTestLanguage();
// Pumps this thread's messages through the pre-translation walk, as the program's loop does.
void Pump();
std::string Narrow(const CString& text);
}
