#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "geoboard.h"
#include "map/mapcommands.h"
#include "map/mapmarkerrecords.h"
#include "map/mapuserlayer.h"
#include "map/mapvehicleops.h"

class CDevBase;
struct _tagMCAnswer;

// Messages of the map view (WM_USER based).
enum : UINT {
    WM_MAPVIEW_CLICK_MENU = WM_USER + 8192,     // 9216 to the view: wParam key, lParam item << 16 | group
    WM_MAPVIEW_ALARM_MENU = WM_USER + 8193,     // 9217 to the parent: wParam the alarm marker's key
    WM_MAPVIEW_CONFIG_ANSWER = WM_USER + 8196,  // 9220 to the view: wParam the start view command's answer
    WM_MAPVIEW_AREA_QUERY = WM_USER + 8197,     // 9221 to the parent: the area tool's record is ready
    WM_MAPVIEW_PANE_CLOSE = WM_USER + 8198,     // 9222 to the host: the resource search pane's close
};

// The child dialog (template 198) that hosts one map of the map component in its static 1038: the
// user's points, areas and routes with their addresses, the tools' callbacks, the map type, and the
// vehicles and alarm markers of the event panel. Mode 1 is the main map (the map host's), 0 a second
// one. Main thread, apart from the click-menu callback, which only posts.
class CDlgMapView : public CDialog, public CMapVehicleOps {
public:
    enum { IDD = 198 };
    enum { kTimerLoad = 1, kTimerSecondMap = 2, kTimerMainMap = 5 };
    // Menu commands of the map-type menu: map types 0, 1 and 3.
    enum {
        kCmdMapType0 = ID_MAP_TYPE_STANDARD,
        kCmdMapType1 = ID_MAP_TYPE_SATELLITE,
        kCmdMapType3 = ID_MAP_TYPE_OFFLINE
    };

    explicit CDlgMapView(CWnd* pParent = nullptr);
    ~CDlgMapView() override;

    // Before the window is made.
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    GB_HMAP GetMapHandle() const { return m_hMap; }
    // The map exists and has read its base data.
    BOOL IsMapLoaded() const;
    // Called once the map has loaded, for what waited for it.
    void SetOnMapLoaded(std::function<void()> loaded) { m_onLoaded = std::move(loaded); }

    // The user's markers and routes.
    CMapUserLayer& GetUserLayer() { return m_userLayer; }
    const CMapUserLayer& GetUserLayer() const { return m_userLayer; }

    // Start and look.
    void Refresh();
    void ArmInitTimer();
    void ShowToolbars();
    void SyncToolbarState();
    void SwitchMapType(int type);
    // The area tool's record (marker callback kind 4), read by the parent on 9221.
    const MapMarkerRecord& GetAreaQueryRecord() const { return m_areaQuery; }
    // A tool of the map; on the map window's thread.
    void OnMapMarker(int kind, const CString& text1, const CString& text2, const CString& text3);

    // Vehicles.
    void CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag) override;
    int AddVehicle(MapVehicleRecord* record, CDevBase* device, int menuFlag);
    void PlaceVehicle(MapVehicleRecord* record) override;
    void UpdateVehicle(MapVehicleRecord* record, const CString& longitude, const CString& latitude,
                       const CString& speed, const CString& time, int heading, const CString& popupHtml,
                       int state) override;
    void SelectVehicle(void* key) override;
    void DeleteMapVehicle(MapVehicleRecord* record) override;
    // Alarm markers.
    int InsertMarkerVehicle(MapVehicleRecord*& record, const CString& name, int iconKind, BOOL withMenu) override;
    int UpdateAlarmMarker(void* key, const CString& longitude, const CString& latitude, const CString& time,
                          const CString& popupHtml) override;
    // A click in a vehicle's menu (9216), on the main thread.
    void OnClickMenu(void* key, int group, int item);
    void OpenChannel(CDevBase* device, int channel);
    // The start view command's answer (9220); the answer is released.
    void OnConfigAnswer(_tagMCAnswer* answer);

    BOOL OnInitDialog() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // The component's callbacks.
    static void GEOBOARD_API OnClickMenuCallback(void* user, void* vehicle, int group, int item);
    static void GEOBOARD_API OnMapMarkerCallback(void* user, int kind, const wchar_t* text1, const wchar_t* text2,
                                                 const wchar_t* text3);

protected:
    // The operator's answers and notices (message boxes); IDOK and IDCANCEL as the box gives them.
    virtual int AskUser(int promptTextId, int style);
    virtual void TellUser(const CString& text);
    // The fixed-position dialog, modal; IDOK with the chosen device id.
    virtual INT_PTR RunFixedGps(int mapType, const CString& longitude, const CString& latitude, int& deviceId);
    // Tracks the menu at the cursor; the chosen command or 0.
    virtual UINT TrackMenu(HMENU menu);
    // The focus prompt, modal; IDOK lets the channel take over the active window.
    virtual INT_PTR RunFocusPrompt();

    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }

private:
    void StartMap();
    void OfferDownloadPage(int promptTextId);
    void OnFixedPosition(const CString& longitude, const CString& latitude);
    void OnAreaQuery(const CString& longitudes, const CString& latitudes, const CString& colour);
    void ShowMapTypeMenu();
    void SendStartView(const CString& longitude, const CString& latitude, const CString& zoom);
    void OnAdminCommand(CDevBase* device, int item);
    MapVehicleRecord* FindLiveVehicle(void* key) const;
    bool ShowLastStatus(MapVehicleRecord* record);
    void PlaceWaitingVehicles();

    int m_nMode;
    GB_HMAP m_hMap;
    bool m_bLoaded;
    bool m_bAskDownload;
    std::function<void()> m_onLoaded;
    CMapUserLayer m_userLayer;
    MapMarkerRecord m_areaQuery;
    void* m_hConfigCommand;
    // Records made by this view and not yet deleted: a posted key is followed only when it is here.
    std::set<MapVehicleRecord*> m_vehicles;
};
