#include "shell/shellservices.h"
#include "alarms/vehiclestatustext.h"
#include "devices/realtimereads.h"
#include "map/dlgmapview.h"
#include "map/mapeventlinks.h"
#include "map/mapvehicleops.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "shell/popupmenubuilder.h"
#include "shell/shelldevtreehost.h"
#include "shell/shellleftpanehost.h"
#include "shell/shellmapservices.h"
#include "shell/shelluiservices.h"
#include "shell/shellvideoservices.h"
#include "video/control/voicesessions.h"
#include "video/live/localrecorder.h"
#include "video/live/realtimesessionregistry.h"

namespace {
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }
}

namespace {
CShellUiServices g_uiServices;
CShellVideoServices g_videoServices;
CShellDevTreeHost g_devTreeHost;
CShellLeftPaneHost g_leftPaneHost;
CShellMapServices g_mapServices;

int RegistryContains(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().Contains(deviceId, channel, mainStream);
}
int RegistryEntryStatus(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetEntryStatus(deviceId, channel, mainStream);
}
int RegistryEntryFlags(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetEntryFlags(deviceId, channel, mainStream);
}
CString RegistryRecordFileName(int deviceId, int channel, int mainStream)
{
    return CRealtimeSessionRegistry::GetInstance().GetRecordFileName(deviceId, channel, mainStream);
}
void RegistryAdd(int deviceId, int channel, int mainStream, int recordKind)
{
    CRealtimeSessionRegistry::GetInstance().Add(deviceId, channel, mainStream, recordKind);
}
void RegistryRemove(int deviceId, int channel, int mainStream)
{
    CRealtimeSessionRegistry::GetInstance().Remove(deviceId, channel, mainStream);
}
int RegistryCount() { return CRealtimeSessionRegistry::GetInstance().GetCount(); }
bool RegistryFindRecorder(void* recorder, int& deviceId, int& channel)
{
    auto* held = static_cast<CLocalRecorder*>(recorder);
    if (!CRealtimeSessionRegistry::GetInstance().Holds(held))
        return false;
    deviceId = held->GetDeviceId();
    channel = held->GetChannel();
    return true;
}
void RegistryRemoveFor(void* recorder)
{
    CRealtimeSessionRegistry::GetInstance().RemoveFor(static_cast<CLocalRecorder*>(recorder));
}
bool IsTalkingTo(LPCWSTR deviceNumber) { return GetTalkbackSession().IsTalkingTo(deviceNumber); }
bool IsListeningTo(int deviceId, int channel) { return GetListenSession().IsListeningTo(deviceId, channel); }
bool IsRecording(int deviceId, int channel, int streamKind)
{
    return CRealtimeSessionRegistry::GetInstance().Contains(deviceId, channel, streamKind) != 0;
}
}

namespace {
// The event panel and the alarm store reach the map only through the main window's map view.
CMapVehicleOps* MainMapView()
{
    CMainDlg* main = MainDlg();
    return main ? main->GetMapView() : nullptr;
}
}

void InstallProgramServices()
{
    CUiServices::Install(&g_uiServices);
    CVideoServices::Install(&g_videoServices);
    CDevTreeHost::Install(&g_devTreeHost);
    CLeftPaneHost::Install(&g_leftPaneHost);
    CMapServices::Install(&g_mapServices);
    CMapVehicleOps::InstallMainSource(&MainMapView);
    InstallAlarmTexts();
    InstallRealtimeRecordingReads(
        RealtimeRecordingReads{RegistryContains, RegistryEntryStatus, RegistryEntryFlags, RegistryRecordFileName});
    InstallRealtimeRecordingWrites(
        RealtimeRecordingWrites{RegistryAdd, RegistryRemove, RegistryCount, RegistryFindRecorder, RegistryRemoveFor});
    SetPopupMenuSessionQueries(PopupMenuSessionQueries{IsTalkingTo, IsListeningTo, IsRecording});
}

void RemoveProgramServices()
{
    CMapVehicleTexts::Install(nullptr);
    CMapVehicleOps::InstallMainSource(nullptr);
    CMapServices::Install(nullptr);
    CLeftPaneHost::Install(nullptr);
    CDevTreeHost::Install(nullptr);
    CVideoServices::Install(nullptr);
    CUiServices::Install(nullptr);
}
