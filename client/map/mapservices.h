#pragma once
#include <windows.h>
#include <cstdint>
#include <utility>
#include <vector>
#include "cstring.h"
#include "map/mapmarkerrecords.h"

class CDevBase;
class CDlgMapView;

// What the map windows ask of the program around them that the device windows' host does not answer
// (rights, feature bits, display flags, server switches, the video grid and the device commands'
// windows come from CDevTreeHost). The program installs its answers at start-up; until then every
// question gets the answer of a program without them: map type 0, no start view, no windows, and
// the calls are skipped. Main thread only.
class CMapServices {
public:
    virtual ~CMapServices();

    // MAP/MAPTYPE and its change; the UI style (2 is the blue one).
    virtual int GetMapType() const;
    virtual void SetMapType(int type) const;
    virtual int GetUiStyle() const;
    // The client's view mode (the preview page's layout 0-3) and its change, laid out at once.
    virtual int GetViewMode() const;
    virtual void SetViewMode(int mode) const;
    virtual bool IsFullScreen() const;
    virtual void ToggleFullScreen() const;
    // The user information record of kind 2: whether it arrived, and the start view it holds
    // (longitude and latitude in millionths of a degree, zoom).
    virtual bool IsUserInfoReceived() const;
    virtual void GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const;
    // The logged-in server's web root, and a web page opened by the shell.
    virtual CString GetServerWebRoot() const;
    virtual void OpenWebPage(const CString& url) const;
    // The restart flag set and the main window asked to close.
    virtual void RequestRestart() const;
    // The track-in-fence query with the area tool's record.
    virtual void ShowGeoQueryDlg(const MapMarkerRecord& area) const;
    // The device tree: the device's item checked, and the vehicle commands on the given device
    // (language text 16070 cut oil, 16071 restore oil, 16072 power off, 16073 power on).
    virtual void MarkDeviceItem(int deviceId) const;
    virtual void RunVehicleCommand(int commandTextId, CDevBase* device) const;
    // The menu builder: a vehicle's map menu, the captions of its group 4 in index order, and the
    // map-type entries (ID_MAP_TYPE_...) into a menu.
    virtual void SetMapVehicleMenu(void* map, void* vehicle, CDevBase* device) const;
    virtual void GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const;
    virtual void AddMapTypeEntries(HMENU menu, int& position) const;
    // The marker editor of area kind 2 or 3 for the drawn area, modal; true with the new marker on OK.
    // The my-map panel takes a new marker into its lists.
    virtual bool RunMarkerEditor(int kind, const CString& longitudes, const CString& latitudes, const CString& colour,
                                 MapMarkerRecord& marker) const;
    virtual void AddToMyMap(const MapMarkerRecord& marker) const;
    // The marker editor in route mode for a played track's points, modal; true with the new route on
    // OK. The my-map panel takes a new route into its list.
    virtual bool RunRouteEditor(const CString& longitudes, const CString& latitudes, MapRouteRecord& route) const;
    virtual void AddRouteToMyMap(const MapRouteRecord& route) const;
    // The program's map views: 0 the main map, 1 the track page's; null when there is none.
    virtual CDlgMapView* GetMapView(int which) const;
    // The resource search's checked members (device id, name) with the centre (millionths of a degree)
    // to the dispatch window, unless it is already showing; and the picture viewer, centred.
    virtual void DispatchToMembers(int32_t longitude, int32_t latitude,
                                   const std::vector<std::pair<int, CString>>& members) const;
    virtual void ShowPictureViewer() const;

    // The installed answers, or the defaults. The caller keeps the object alive while installed.
    static const CMapServices& Get();
    static void Install(const CMapServices* services);
};
