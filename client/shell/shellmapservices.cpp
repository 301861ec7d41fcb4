/*
 * Connects the map windows with the rest of the program: the settings, the user's options, the
 * main dialog's windows and the shared menu builder. Methods that need a window fetch it anew on
 * each call through the small helpers here and do nothing, or return null, where it is missing.
 * Vehicle commands are handed to the device tree panel and stored map objects to the my-map page,
 * so the map windows need no pointer to either.
 */
#include "shell/shellmapservices.h"
#include <shellapi.h>
#include "alarms/dlgdispatch.h"
#include "cmenu.h"
#include "core/clientconfig.h"
#include "core/useroptions.h"
#include "devices/dlgdevtree.h"
#include "devices/dlglefttabbar.h"
#include "map/dlgmapview.h"
#include "map/dlgmarkereditor.h"
#include "map/dlgmymap.h"
#include "map/dlgtrackhost.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "shell/popupmenubuilder.h"
#include "shell/topbardlg.h"

namespace {
CMainDlg* MainWindow() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }

// A tree panel without a window counts as missing, so its callers need only the null test.
CDlgDevTree* DeviceTreePanel()
{
    CMainDlg* main = MainWindow();
    CDlgDevTree* tree = main ? main->GetDeviceTreePanel() : nullptr;
    return tree && tree->GetSafeHwnd() ? tree : nullptr;
}
}

int CShellMapServices::GetMapType() const { return GetAppSettings().Map().GetMapType(); }
void CShellMapServices::SetMapType(int type) const { GetAppSettings().Map().SetMapType(type); }
int CShellMapServices::GetUiStyle() const { return GetAppSettings().GetUiStyle(); }
int CShellMapServices::GetViewMode() const { return CClientOptions::GetInstance().GetLayoutMode(); }

// With a top bar, the page switch is left to it and the mode is not written here. Without one,
// only the stored layout mode changes and no page moves.
void CShellMapServices::SetViewMode(int mode) const
{
    CMainDlg* main = MainWindow();
    if (main && main->GetTopBar())
        main->GetTopBar()->SwitchPage(mode);
    else
        CClientOptions::GetInstance().SetLayoutMode(mode);
}

bool CShellMapServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }

void CShellMapServices::ToggleFullScreen() const
{
    if (CMainDlg* main = MainWindow())
        main->ToggleFullScreen();
}

bool CShellMapServices::IsUserInfoReceived() const { return CUserInfoExtra::GetInstance().IsReceived(); }

// These values come from the object that IsUserInfoReceived asks, but no check is made here. A
// caller has to ask that first to know whether they have arrived.
void CShellMapServices::GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const
{
    const CUserInfoExtra& info = CUserInfoExtra::GetInstance();
    longitude = info.GetLongitude();
    latitude = info.GetLatitude();
    zoom = static_cast<int>(info.GetMapStartValue());
}

CString CShellMapServices::GetServerWebRoot() const { return CClientApp::CurrentServerWebRoot(); }

void CShellMapServices::OpenWebPage(const CString& url) const
{
    if (url.Left(7).CompareNoCase(L"http://") != 0 && url.Left(8).CompareNoCase(L"https://") != 0)
        return;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Keeps the system from showing its own error box if the page cannot be opened.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = url;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}

void CShellMapServices::RequestRestart() const
{
    // The mark is set before the close message is posted, so it is in place by the time the main
    // dialog handles it. Posting instead of sending lets the calling map code return before the
    // window starts to close.
    if (CClientApp* app = GetClientApp())
        app->m_nRestart = 1;
    if (CMainDlg* main = MainWindow())
        main->PostMessage(WM_CLOSE, 0, 0);
}

void CShellMapServices::ShowGeoQueryDlg(const MapMarkerRecord& area) const
{
    if (CMainDlg* main = MainWindow())
        main->GetDialogs().ShowGeoQueryDlg(&area);
}

void CShellMapServices::MarkDeviceItem(int deviceId) const
{
    if (CDlgDevTree* tree = DeviceTreePanel())
        tree->MarkDeviceItem(deviceId);
}

// Maps the text id of a menu entry to the device tree's own handler, so the map starts the same
// command code as the tree: 16070 runs OnCutOil. Other ids do nothing, and so does a call with no
// device or no tree window.
void CShellMapServices::RunVehicleCommand(int commandTextId, CDevBase* device) const
{
    CDlgDevTree* tree = DeviceTreePanel();
    if (!tree || !device)
        return;
    switch (commandTextId) {
    case 16070:
        tree->OnCutOil(device);
        break;
    case 16071:
        tree->OnRestoreOil(device);
        break;
    case 16072:
        tree->OnPowerOff(device);
        break;
    case 16073:
        tree->OnPowerOn(device);
        break;
    default:
        break;
    }
}

void CShellMapServices::SetMapVehicleMenu(void* map, void* vehicle, CDevBase* device) const
{
    CPopupMenuBuilder::GetInstance().SetMapVehicleMenu(map, vehicle, device);
}

void CShellMapServices::GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const
{
    CPopupMenuBuilder::GetInstance().GetMapVehicleAdminTextIds(device, adminTextIds);
}

void CShellMapServices::AddMapTypeEntries(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddMapTypes(CMenu::FromHandle(menu), position);
}

void CShellMapServices::DispatchToMembers(int32_t longitude, int32_t latitude,
                                          const std::vector<std::pair<int, CString>>& members) const
{
    CMainDlg* main = MainWindow();
    auto* dispatch = main ? static_cast<CDlgDispatch*>(main->GetDialogs().GetTextDispatchDlg()) : nullptr;
    // A dispatch under way keeps its vehicles.
    if (!dispatch || dispatch->IsWindowVisible())
        return;
    // Centre and vehicles are set while the window is still hidden. That lets its visibility
    // serve, in the test above, as the sign that a dispatch is under way.
    dispatch->SetCenter(longitude, latitude);
    dispatch->SetVehicles(members);
    dispatch->CenterWindow();
    dispatch->ShowWindow(SW_SHOW);
}

void CShellMapServices::ShowPictureViewer() const
{
    CMainDlg* main = MainWindow();
    CDialog* viewer = main ? main->GetDialogs().GetPictureViewerDlg() : nullptr;
    if (!viewer)
        return;
    // Unlike the dispatch window, the viewer is centred again even if it is already open.
    viewer->CenterWindow();
    viewer->ShowWindow(SW_SHOW);
}

namespace {
// The shell makes the tab bar's my-map page (CShellLeftPaneHost::CreateMyMapPage), so the cast holds.
CDlgMyMap* MyMapPage()
{
    CMainDlg* main = MainWindow();
    CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr;
    CDialog* page = bar ? bar->GetMyMapPage() : nullptr;
    return page && page->GetSafeHwnd() ? static_cast<CDlgMyMap*>(page) : nullptr;
}
}

bool CShellMapServices::RunMarkerEditor(int kind, const CString& longitudes, const CString& latitudes,
                                        const CString& colour, MapMarkerRecord& marker) const
{
    return RunMarkerEditorDialog(MainWindow(), kind, longitudes, latitudes, colour, marker);
}

// Without a my-map page the marker is dropped and the caller is not told; AddRouteToMyMap treats
// routes the same way.
void CShellMapServices::AddToMyMap(const MapMarkerRecord& marker) const
{
    if (CDlgMyMap* page = MyMapPage())
        page->AddMarker(marker);
}

bool CShellMapServices::RunRouteEditor(const CString& longitudes, const CString& latitudes, MapRouteRecord& route) const
{
    return RunRouteEditorDialog(MainWindow(), longitudes, latitudes, route);
}

void CShellMapServices::AddRouteToMyMap(const MapRouteRecord& route) const
{
    if (CDlgMyMap* page = MyMapPage())
        page->AddRoute(route);
}

// 0 stands for the main map and any other value for the track page's map. Null is a normal answer,
// so callers have to test for it.
CDlgMapView* CShellMapServices::GetMapView(int which) const
{
    CMainDlg* main = MainWindow();
    if (!main)
        return nullptr;
    if (which == 0)
        return main->GetMapView();
    // An unmade track page has no map to update; its map takes the stored objects when it loads.
    CDlgTrackHost* track = main->FindTrackPlaybackPanel();
    return track ? track->GetMapView() : nullptr;
}
