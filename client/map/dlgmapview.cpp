/*
 * Hosts one window of the map component and carries it from waiting through loading to teardown.
 * OnTimer drives the start: a main map waits for the user's info, a second map for the loaded main
 * one; StartMap then creates the map, and a load timer polls until toolbars, user markers and
 * waiting vehicles can go on. After that the component calls back with a tool kind and three
 * texts, which OnMapMarker hands to the tool concerned. Menu clicks and the answer to the start
 * view command are posted to the window and picked up in OnAppMessage.
 */
#include "map/dlgmapview.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "map/addressresolver.h"
#include "cmenu.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "devices/devtreehost.h"
#include "map/dlgfixedgps.h"
#include "devices/focusprompt.h"
#include "map/geoboardcalls.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "map/mapmarkerstore.h"
#include "map/mapmenus.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "textconv.h"
#include "uiformat.h"

namespace {
const int kTextDownloadMap = 27080;
const int kTextDownloadOnSwitch = 27081;
const int kTextStartViewSaved = 69432;
const int kTextSaveStartView = 69433;
const int kTextRestartForMapType = 39054;
const UINT kMainMapMs = 300;
const UINT kMainMapRetryMs = 3000;
const size_t kAreaListChars = 255;
const size_t kColourChars = 9;
const int kMenuMapTypes = 24;

// The main map of the program; a second map starts once it has loaded.
CDlgMapView* g_pMainView = nullptr;

// Clears the whole field, then copies at most width - 1 bytes, so a terminating zero stays
// whatever the text's length. With a width of 10 and maxChars of 9, up to nine bytes are copied.
// The width must be at least 1, as width - 1 would wrap at 0.
void PutAnsi(char* field, size_t width, const CString& text, size_t maxChars)
{
    std::memset(field, 0, width);
    char buffer[512] = {};
    WideToAnsi(text, buffer, sizeof(buffer));
    size_t n = std::min(std::strlen(buffer), std::min(maxChars, width - 1));
    std::memcpy(field, buffer, n);
}

// Degrees text as millionths, truncated toward zero.
int32_t Millionths(const CString& degrees) { return static_cast<int32_t>(WideToDouble(degrees) * 1000000.0); }

// Both lists cut to the longest run of whole pairs whose texts fit in `limit` characters each, so a
// cut never ends inside a number or leaves the lists of different lengths.
void CutToWholePairs(CString& longitudes, CString& latitudes, size_t limit)
{
    // Lists that both fit are left untouched. Otherwise, with a limit of 7, "1.5,2.5,3.5" and
    // "4,5,6" become "1.5,2.5" and "4,5": the third longitude would make 11 characters, so its
    // latitude goes too.
    if (static_cast<size_t>(longitudes.GetLength()) <= limit && static_cast<size_t>(latitudes.GetLength()) <= limit)
        return;
    std::vector<CString> lons, lats;
    SplitText(longitudes, L',', lons);
    SplitText(latitudes, L',', lats);
    size_t pairs = std::min(lons.size(), lats.size());
    CString lonOut, latOut;
    for (size_t i = 0; i < pairs; ++i) {
        CString lon = i ? lonOut + L"," + lons[i] : lons[i];
        CString lat = i ? latOut + L"," + lats[i] : lats[i];
        if (static_cast<size_t>(lon.GetLength()) > limit || static_cast<size_t>(lat.GetLength()) > limit)
            break;
        lonOut = lon;
        latOut = lat;
    }
    longitudes = lonOut;
    latitudes = latOut;
}

// The user value is the window handle SendStartView passed. A successful post hands the answer
// over to OnConfigAnswer, which releases it; when the post fails, that method never sees it, so it
// is released here.
void CALLBACK OnStartViewAnswer(_tagMCAnswer* answer, void* user)
{
    if (!PostMessageW(static_cast<HWND>(user), WM_MAPVIEW_CONFIG_ANSWER, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}
}  // namespace

CDlgMapView::CDlgMapView(CWnd* pParent)
    : CDialog(IDD, pParent), m_nMode(0), m_hMap(nullptr), m_bLoaded(false), m_bAskDownload(true), m_areaQuery{},
      m_hConfigCommand(nullptr)
{
}

CDlgMapView::~CDlgMapView()
{
    // Destroyed here while the object is still a CDlgMapView, so that OnDestroy of this class runs
    // and frees the map; in the base destructor the override would no longer be reached.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgMapView::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_nMode == 1)
        g_pMainView = this;
    RECT client;
    GetClientRect(&client);
    if (HWND map = ::GetDlgItem(m_hWnd, IDC_MAP_VIEW_STATIC))
        ::MoveWindow(map, 0, 0, client.right, client.bottom, FALSE);
    ArmInitTimer();
    return TRUE;
}

// Asks the component directly, where 0 means complete, and so can turn true before the load timer
// has set m_bLoaded.
BOOL CDlgMapView::IsMapLoaded() const { return m_hMap && Geoboard().MAP_IsLoadComplete(m_hMap) == 0; }

void CDlgMapView::Refresh()
{
    ArmInitTimer();
    ShowToolbars();
}

void CDlgMapView::ArmInitTimer()
{
    if (!m_hWnd || !CDevTreeHost::Get().GetDisplayFlag(5))
        return;
    SetTimer(m_nMode == 1 ? kTimerMainMap : kTimerSecondMap, kMainMapMs, nullptr);
}

void CDlgMapView::OnTimer(UINT_PTR id)
{
    const CMapServices& services = CMapServices::Get();
    switch (id) {
    case kTimerMainMap:
        if (!services.IsUserInfoReceived())
            return;
        // Stopped before the prompt: the message box runs its own message loop, and further ticks
        // would come back in here while it is open.
        KillTimer(kTimerMainMap);
        // While the map type is 1 and the component answers 1, no map is started. The question is
        // put once per view, then the check repeats silently every 3000 ms.
        if (services.GetMapType() == 1 && Geoboard().MAP_IsInstallMapInfo() == 1) {
            if (m_bAskDownload)
                OfferDownloadPage(kTextDownloadMap);
            m_bAskDownload = false;
            SetTimer(kTimerMainMap, kMainMapRetryMs, nullptr);
            return;
        }
        StartMap();
        break;
    case kTimerSecondMap:
        if (!g_pMainView || !g_pMainView->IsMapLoaded())
            return;
        KillTimer(kTimerSecondMap);
        StartMap();
        break;
    case kTimerLoad:
        if (Geoboard().MAP_IsLoadComplete(m_hMap) != 0)
            return;
        KillTimer(kTimerLoad);
        // Set before ShowToolbars, which returns early without it. The m_onLoaded callback runs
        // last, so it finds the user layer filled and the waiting vehicles handled.
        m_bLoaded = true;
        ShowToolbars();
        m_userLayer.FillFromStore();
        PlaceWaitingVehicles();
        if (m_onLoaded)
            m_onLoaded();
        break;
    default:
        CDialog::OnTimer(id);
        break;
    }
}

void CDlgMapView::OfferDownloadPage(int promptTextId)
{
    if (AskUser(promptTextId, 1) == IDOK)
        CMapServices::Get().OpenWebPage(CMapServices::Get().GetServerWebRoot() + L"download.html");
}

void CDlgMapView::StartMap()
{
    // A started map stays: a later refresh only re-applies the toolbars.
    if (m_hMap)
        return;
    const CMapServices& services = CMapServices::Get();
    int32_t longitude = 0, latitude = 0;
    int zoom = 0;
    services.GetStartView(longitude, latitude, zoom);
    CString lonText, latText;
    // A longitude of 0 counts as no stored view: both texts stay empty, and the latitude is not
    // looked at.
    if (longitude != 0) {
        lonText = FormatLongitudeValue(longitude);
        latText = FormatLatitudeValue(latitude);
    }
    GB_HMAP map = nullptr;
    HWND parent = ::GetDlgItem(m_hWnd, IDC_MAP_VIEW_STATIC);
    // On failure m_hMap stays null and the start timer is already stopped, so the next attempt
    // comes with Refresh or ArmInitTimer.
    if (Geoboard().MAP_InitMap(services.GetMapType(), parent, zoom, lonText, latText, 0,
                               services.GetUiStyle() == 2 ? L"blue" : L"default", &map) != 0 ||
        !map)
        return;
    m_hMap = map;
    m_userLayer.SetMap(map);
    // The address resolver is attached to the main map alone. OnDestroy detaches by the same mode
    // test, so the mode must not change while the map exists.
    if (m_nMode == 1)
        CAddressResolver::GetInstance().Attach(map);
    // The component gets this object as its user pointer, so the map must be freed before the
    // object goes; OnDestroy sees to that.
    Geoboard().MAP_SetClickMenuCB(map, this, &CDlgMapView::OnClickMenuCallback);
    Geoboard().MAP_SetMapMarkerCB(map, this, &CDlgMapView::OnMapMarkerCallback);
    SetTimer(kTimerLoad, kMainMapMs, nullptr);
}

void CDlgMapView::ShowToolbars()
{
    if (!m_bLoaded)
        return;
    const GeoboardCalls& map = Geoboard();
    if (m_nMode != 1) {
        map.MAP_ShowToolbar(m_hMap, 5, 1);
        return;
    }
    map.MAP_ShowToolbar(m_hMap, 5, 1);
    map.MAP_ShowToolbar(m_hMap, 7, 1);
    // In view mode 2 toolbar 5, switched on just above, ends hidden together with 1, 2, 3 and 8,
    // while 7 stays shown.
    if (CMapServices::Get().GetViewMode() == 2) {
        for (int toolbar : {1, 2, 3, 8, 5})
            map.MAP_ShowToolbar(m_hMap, toolbar, 0);
        return;
    }
    map.MAP_ShowToolbar(m_hMap, 6, 0);
    map.MAP_ShowToolbar(m_hMap, 4, 1);
    const CDevTreeHost& host = CDevTreeHost::Get();
    // Toolbars 1 to 3 need right 611 once server switch 0 is present. When the test fails they are
    // left as they are, not hidden.
    if (!host.HasServerSwitch(0) || host.HasRight(611)) {
        for (int toolbar : {1, 2, 3})
            map.MAP_ShowToolbar(m_hMap, toolbar, 1);
    }
    map.MAP_ShowToolbar(m_hMap, 8, 1);
}

void CDlgMapView::SyncToolbarState()
{
    Geoboard().MAP_ChangeToolbar(m_hMap, 5, CMapServices::Get().IsFullScreen() ? 0 : 1);
}

void CDlgMapView::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    HWND map = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_MAP_VIEW_STATIC) : nullptr;
    if (!map)
        return;
    RECT client;
    GetClientRect(&client);
    ::MoveWindow(map, 0, 0, client.right, client.bottom, TRUE);
    if (m_hMap)
        Geoboard().MAP_MoveWnd(m_hMap);
    ShowToolbars();
}

void CDlgMapView::OnPaint()
{
    // The map covers the view: only the paint request is answered.
    PAINTSTRUCT ps;
    // BeginPaint marks the area as painted; without the pair Windows would go on sending WM_PAINT.
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
}

void CDlgMapView::OnDestroy()
{
    // The timers go first, so that no tick reaches a map that is being freed.
    for (UINT_PTR timer : {kTimerLoad, kTimerSecondMap, kTimerMainMap})
        KillTimer(timer);
    // The layer and the resolver let go of the map before MAP_FreeMap makes its handle invalid.
    m_userLayer.DetachMap();
    if (m_hMap) {
        if (m_nMode == 1)
            CAddressResolver::GetInstance().Detach(m_hMap);
        Geoboard().MAP_FreeMap(m_hMap);
        m_hMap = nullptr;
    }
    if (m_hConfigCommand) {
        LINKDESK_MCReleaseHandle(m_hConfigCommand);
        m_hConfigCommand = nullptr;
    }
    // Keys of this map mean nothing any more; the records stay their callers'.
    m_vehicles.clear();
    m_bLoaded = false;
    if (g_pMainView == this)
        g_pMainView = nullptr;
    CDialog::OnDestroy();
}

// ---- the tools ------------------------------------------------------------------------------

void GEOBOARD_API CDlgMapView::OnMapMarkerCallback(void* user, int kind, const wchar_t* text1, const wchar_t* text2,
                                                   const wchar_t* text3)
{
    static_cast<CDlgMapView*>(user)->OnMapMarker(kind, CString(text1 ? text1 : L""), CString(text2 ? text2 : L""),
                                                 CString(text3 ? text3 : L""));
}

// The texts change meaning with the kind: longitude and latitude for 1, coordinate lists and
// colour for 2 to 4, longitude, latitude and zoom for 7, and the map type as a number for 8. Kinds
// 5 and 6 ignore them.
void CDlgMapView::OnMapMarker(int kind, const CString& text1, const CString& text2, const CString& text3)
{
    const CMapServices& services = CMapServices::Get();
    switch (kind) {
    case 1:
        OnFixedPosition(text1, text2);
        break;
    case 2:
    case 3: {
        MapMarkerRecord marker = {};
        if (services.RunMarkerEditor(kind, text1, text2, text3, marker)) {
            m_userLayer.AddMarker(marker, FALSE, TRUE);
            services.AddToMyMap(marker);
        }
        break;
    }
    case 4:
        OnAreaQuery(text1, text2, text3);
        break;
    case 5:
        services.ToggleFullScreen();
        break;
    case 6:
        ShowMapTypeMenu();
        break;
    case 7:
        if (AskUser(kTextSaveStartView, 1) == IDOK)
            SendStartView(text1, text2, text3);
        break;
    case 8:
        SwitchMapType(_wtoi(text1));
        break;
    default:
        break;
    }
}

void CDlgMapView::OnFixedPosition(const CString& longitude, const CString& latitude)
{
    const int mapType = CMapServices::Get().GetMapType();
    int deviceId = -1;
    if (RunFixedGps(mapType, longitude, latitude, deviceId) != IDOK)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return;
    device->SetFixedPosition(1, mapType, Millionths(longitude), Millionths(latitude));
    CMapServices::Get().MarkDeviceItem(deviceId);
}

void CDlgMapView::OnAreaQuery(const CString& longitudes, const CString& latitudes, const CString& colour)
{
    CString lons = longitudes, lats = latitudes;
    // Cut in whole pairs first, because PutAnsi alone could cut the text in the middle of a
    // number.
    CutToWholePairs(lons, lats, kAreaListChars);
    std::memset(&m_areaQuery, 0, sizeof(m_areaQuery));
    m_areaQuery.nType = 4;
    PutAnsi(m_areaQuery.szLongitude, sizeof(m_areaQuery.szLongitude), lons, kAreaListChars);
    PutAnsi(m_areaQuery.szLatitude, sizeof(m_areaQuery.szLatitude), lats, kAreaListChars);
    PutAnsi(m_areaQuery.szColor, sizeof(m_areaQuery.szColor), colour, kColourChars);
    m_areaQuery.nCoordSystem = static_cast<int16_t>(CMapServices::Get().GetMapType());
    // SendMessage returns once the parent has handled it, so the parent can read m_areaQuery while
    // it still holds this query; the next one overwrites it.
    if (CWnd* parent = GetParent())
        ::SendMessageW(parent->GetSafeHwnd(), WM_MAPVIEW_AREA_QUERY, 0, 0);
}

void CDlgMapView::ShowMapTypeMenu()
{
    CMenu container;
    HMENU menu = LoadEmptiedMapMenu(container, kMenuMapTypes);
    if (!menu)
        return;
    int position = 0;
    CMapServices::Get().AddMapTypeEntries(menu, position);
    UINT command = TrackMenu(menu);
    if (command)
        OnCommand(command, 0);
}

UINT CDlgMapView::TrackMenu(HMENU menu) { return TrackMenuAtCursor(m_hWnd, menu); }

BOOL CDlgMapView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCmdMapType0:
        SwitchMapType(0);
        return TRUE;
    case kCmdMapType1:
        SwitchMapType(1);
        return TRUE;
    case kCmdMapType3:
        SwitchMapType(3);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CDlgMapView::SendStartView(const CString& longitude, const CString& latitude, const CString& zoom)
{
    uint8_t block[144] = {};
    // The first 16 of the block's 144 bytes hold four 32-bit values, the rest stay zero. "113.5",
    // "22.25" and "12" give 0, 113500000, 22250000 and 12.
    int32_t values[4] = {0, Millionths(longitude), Millionths(latitude), _wtoi(zoom)};
    std::memcpy(block, values, sizeof(values));
    // One command at a time: an older one still waiting is given up.
    if (m_hConfigCommand) {
        LINKDESK_MCReleaseHandle(m_hConfigCommand);
        m_hConfigCommand = nullptr;
    }
    void* command = nullptr;
    if (LINKDESK_MCSetUsrMapConfig(block, m_hWnd, &OnStartViewAnswer, &command) == 0)
        m_hConfigCommand = command;
}

void CDlgMapView::OnConfigAnswer(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    if (m_hConfigCommand) {
        if (answer->nResult != 0)
            TellUser(FormatResultMessage(answer->nResult));
        else
            TellUser(LangText(kTextStartViewSaved));
        LINKDESK_MCReleaseHandle(m_hConfigCommand);
        m_hConfigCommand = nullptr;
    }
    LINKDESK_MCReleaseMsg(answer);
}

void CDlgMapView::SwitchMapType(int type)
{
    const CMapServices& services = CMapServices::Get();
    const int current = services.GetMapType();
    if (type == current)
        return;
    // The offer does not decide the switch: whatever the answer, the restart question follows.
    if (current == 1 && Geoboard().MAP_IsInstallMapInfo() == 1)
        OfferDownloadPage(kTextDownloadOnSwitch);
    if (AskUser(kTextRestartForMapType, 1) != IDOK)
        return;
    services.SetMapType(type);
    services.RequestRestart();
}

BOOL CDlgMapView::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_MAPVIEW_CLICK_MENU:
        // Undoes the packing of OnClickMenuCallback: group 2 with item 3 travels as 0x00030002.
        // Both come out as unsigned 16-bit values, so an item of -1 would arrive as 65535.
        OnClickMenu(reinterpret_cast<void*>(wParam), LOWORD(lParam), HIWORD(lParam));
        *pResult = 0;
        return TRUE;
    case WM_MAPVIEW_CONFIG_ANSWER:
        OnConfigAnswer(reinterpret_cast<_tagMCAnswer*>(wParam));
        *pResult = 0;
        return TRUE;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}

// ---- the operator ---------------------------------------------------------------------------

int CDlgMapView::AskUser(int promptTextId, int style) { return ShowMessageById(promptTextId, style); }

void CDlgMapView::TellUser(const CString& text) { ShowMessageText(text, 0); }

INT_PTR CDlgMapView::RunFixedGps(int mapType, const CString& longitude, const CString& latitude, int& deviceId)
{
    CDlgFixedGps dialog(this);
    dialog.Init(mapType, longitude, latitude);
    INT_PTR result = dialog.DoModal();
    // The device id is written whatever the result, so a caller must test for IDOK before using
    // it.
    deviceId = dialog.GetDeviceId();
    return result;
}

INT_PTR CDlgMapView::RunFocusPrompt()
{
    CFocusPromptDlg prompt(this);
    return prompt.DoModal();
}
