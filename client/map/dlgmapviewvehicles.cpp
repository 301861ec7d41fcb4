// The vehicle side of the map view: the event panel's monitored vehicles, the alarm store's markers,
// and the commands of a vehicle's menu on the map.
#include <vector>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "map/dlgmapview.h"
#include "map/geoboardcalls.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "map/mapeventlinks.h"
#include "map/mapservices.h"
#include "uiformat.h"

namespace {
const int kTextAlarmMenu = 69500;
const int kTextVehicleInfo = 39781;
const int kTextParameters = 60014;
const int kTextUpgrade = 16079;
const int kTextCutOil = 16070;
const int kTextRestoreOil = 16071;
const int kTextPowerOff = 16072;
const int kTextPowerOn = 16073;
// The voice tab's modes and its "every channel" value.
const int kVoiceTalk = 2;
const int kVoiceListen = 3;
const int kAllChannels = 98;
const int kHeadingBits = 0x1FF;
}

MapVehicleRecord* CDlgMapView::FindLiveVehicle(void* key) const
{
    auto it = m_vehicles.find(static_cast<MapVehicleRecord*>(key));
    return it == m_vehicles.end() ? nullptr : *it;
}

void CDlgMapView::CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag)
{
    record = new MapVehicleRecord{device ? device->GetId() : 0, nullptr, menuFlag};
    m_vehicles.insert(record);
    AddVehicle(record, device, menuFlag);
}

int CDlgMapView::AddVehicle(MapVehicleRecord* record, CDevBase* device, int menuFlag)
{
    if (!record)
        return 0;
    const GeoboardCalls& map = Geoboard();
    record->pKey = record;
    if (!device || map.MAP_InsertVehicle(m_hMap, record) != 0) {
        record->pKey = nullptr;
        return 0;
    }
    map.MAP_SetVehicleName(m_hMap, record, device->GetName());
    map.MAP_SetVehiIcon(m_hMap, record, device->GetIconKind());
    if (menuFlag == 0 && !device->IsServiceExpired())
        CMapServices::Get().SetMapVehicleMenu(m_hMap, record, device);
    return 1;
}

// Inserts a vehicle the map does not hold yet and shows it where its last status puts it.
bool CDlgMapView::ShowLastStatus(MapVehicleRecord* record)
{
    CDevBase* device = CDevStore::GetInstance().FindById(record->nDeviceId);
    if (!device || !AddVehicle(record, device, record->nMenuFlag))
        return false;
    GPSVehiStatus status;
    device->GetRunStatus(status);
    const GpsBlock& gps = status.gps;
    const CMapVehicleTexts& texts = CMapVehicleTexts::Get();
    UpdateVehicle(record, FormatGpsLongitude(gps), FormatGpsLatitude(gps), FormatGpsSpeedAndDirection(gps),
                  FormatSystemTime(UnpackDateTime(gps.nValue0)), gps.nHeading & kHeadingBits,
                  texts.BuildVehiclePopupHtml(gps, device), texts.ClassifyVehicleRow(device, gps));
    return true;
}

// Vehicles given to the view before its map existed were refused by the component: they go on the map
// now from their devices' last status, those without a position fix stay off until one comes.
void CDlgMapView::PlaceWaitingVehicles()
{
    for (MapVehicleRecord* record : m_vehicles) {
        if (record->pKey || !record->nDeviceId)
            continue;
        CDevBase* device = CDevStore::GetInstance().FindById(record->nDeviceId);
        if (!device)
            continue;
        GPSVehiStatus status;
        device->GetRunStatus(status);
        if (IsGpsFixValid(status.gps))
            ShowLastStatus(record);
    }
}

// An explicit locate: the vehicle is selected and the view centred on it at the zoom it has.
void CDlgMapView::PlaceVehicle(MapVehicleRecord* record)
{
    if (!record)
        return;
    if (!record->pKey)
        ShowLastStatus(record);
    Geoboard().MAP_SelectVehicle(m_hMap, record->pKey);
    CDevBase* device = record->pKey ? CDevStore::GetInstance().FindById(record->nDeviceId) : nullptr;
    if (!device)
        return;
    GPSVehiStatus status;
    device->GetRunStatus(status);
    if (IsGpsFixValid(status.gps))
        Geoboard().MAP_SetCenter(m_hMap, FormatGpsLongitude(status.gps), FormatGpsLatitude(status.gps),
                                 GB_CENTER_KEEP_ZOOM, 0);
}

void CDlgMapView::UpdateVehicle(MapVehicleRecord* record, const CString& longitude, const CString& latitude,
                                const CString& speed, const CString& time, int heading, const CString& popupHtml,
                                int state)
{
    if (!record)
        return;
    if (!record->pKey) {
        CDevBase* device = CDevStore::GetInstance().FindById(record->nDeviceId);
        if (!AddVehicle(record, device, record->nMenuFlag))
            return;
    }
    Geoboard().MAP_UpdateVehicle(m_hMap, record->pKey, longitude, latitude, GetCompassSector(heading), state, speed,
                                 time, popupHtml);
}

void CDlgMapView::SelectVehicle(void* key) { Geoboard().MAP_SelectVehicle(m_hMap, key); }

void CDlgMapView::DeleteMapVehicle(MapVehicleRecord* record)
{
    if (!record)
        return;
    if (record->pKey)
        Geoboard().MAP_DeleteVehicle(m_hMap, record->pKey);
    m_vehicles.erase(record);
    delete record;
}

int CDlgMapView::InsertMarkerVehicle(MapVehicleRecord*& record, const CString& name, int iconKind, BOOL withMenu)
{
    record = new MapVehicleRecord{0, nullptr, 0};
    record->pKey = record;
    m_vehicles.insert(record);
    const GeoboardCalls& map = Geoboard();
    if (map.MAP_InsertVehicle(m_hMap, record) != 0) {
        record->pKey = nullptr;
        return 0;
    }
    map.MAP_SetVehicleName(m_hMap, record, name);
    map.MAP_SetVehiIcon(m_hMap, record, iconKind);
    if (withMenu)
        map.MAP_SetVehiMenu(m_hMap, record, 0, LangText(kTextAlarmMenu), 0);
    return 1;
}

int CDlgMapView::UpdateAlarmMarker(void* key, const CString& longitude, const CString& latitude, const CString& time,
                                   const CString& popupHtml)
{
    return Geoboard().MAP_UpdateVehicle(m_hMap, key, longitude, latitude, 0, 8, L"", time, popupHtml) == 0 ? 1 : 0;
}

void GEOBOARD_API CDlgMapView::OnClickMenuCallback(void* user, void* vehicle, int group, int item)
{
    // Any thread: only posted; the key is checked against the live records on the main thread.
    auto* view = static_cast<CDlgMapView*>(user);
    HWND window = view ? view->m_hWnd : nullptr;
    if (window)
        ::PostMessageW(window, WM_MAPVIEW_CLICK_MENU, reinterpret_cast<WPARAM>(vehicle),
                       MAKELPARAM(static_cast<WORD>(group), static_cast<WORD>(item)));
}

void CDlgMapView::OnClickMenu(void* key, int group, int item)
{
    // The vehicle may have left the map since the click was posted: its record is then freed.
    MapVehicleRecord* record = FindLiveVehicle(key);
    if (!record)
        return;
    CDevBase* device = record->nDeviceId ? CDevStore::GetInstance().FindById(record->nDeviceId) : nullptr;
    if (!device) {
        if (group == 0 && CMapAlarmLink::Get().HasMapHandle(key))
            if (CWnd* parent = GetParent())
                ::SendMessageW(parent->GetSafeHwnd(), WM_MAPVIEW_ALARM_MENU, reinterpret_cast<WPARAM>(key), 0);
        return;
    }
    const CDevTreeHost& host = CDevTreeHost::Get();
    const CMapServices& services = CMapServices::Get();
    const int id = device->GetId();
    const int type = device->GetType();
    switch (group) {
    case 0:
        if (services.GetViewMode() == 1)
            services.SetViewMode(3);
        if (type == 1)
            OpenChannel(device, item);
        else if (type == 2)
            OpenChannel(device, 0);
        break;
    case 1:
        if (host.HasFeature(FeatureBit::kDeviceCallEdition))
            host.OpenWindow(DevWindow::DeviceCall, id);
        else
            host.OpenWindow(DevWindow::VoiceTab, id, kVoiceTalk, kAllChannels);
        break;
    case 2:
        host.OpenWindow(DevWindow::VoiceTab, id, kVoiceListen, item == 0 ? kAllChannels : item - 1);
        break;
    case 3:
        if (type == 1)
            host.OpenWindow(DevWindow::Snapshot, id, item);
        else if (type == 2)
            host.OpenWindow(DevWindow::Snapshot, id, 0);
        break;
    case 4:
        OnAdminCommand(device, item);
        break;
    default:
        break;
    }
}

void CDlgMapView::OnAdminCommand(CDevBase* device, int item)
{
    // The same index means different commands for different users and devices: the caption the menu
    // builder put there decides.
    std::vector<int> adminTextIds;
    CMapServices::Get().GetMapAdminTextIds(device, adminTextIds);
    if (item < 0 || static_cast<size_t>(item) >= adminTextIds.size())
        return;
    const CDevTreeHost& host = CDevTreeHost::Get();
    const int id = device->GetId();
    switch (adminTextIds[item]) {
    case kTextVehicleInfo:
        host.OpenWindow(DevWindow::VehicleInfo, id);
        break;
    case kTextParameters:
        host.OpenWindow(DevWindow::DeviceParam, id, 0);
        break;
    case kTextUpgrade:
        host.OpenWindow(DevWindow::Upgrade, 3, id);
        break;
    case kTextCutOil:
    case kTextRestoreOil:
    case kTextPowerOff:
    case kTextPowerOn:
        // On the clicked vehicle, not on whatever the tree has selected.
        CMapServices::Get().RunVehicleCommand(adminTextIds[item], device);
        break;
    default:
        break;
    }
}

void CDlgMapView::OpenChannel(CDevBase* device, int channel)
{
    if (!device)
        return;
    OpenChannelInGrid(
        device->GetId(), channel, CDevTreeHost::Get().GetDragMainStream(),
        [this](const CString& text) { TellUser(text); }, [this] { return RunFocusPrompt(); });
}
