#pragma once
#include "map/mapservices.h"

// What the map windows ask of the program: the map settings, the start view, the main window's
// full screen, layout and restart, the device tree's item and commands, and the menu builder.
class CShellMapServices : public CMapServices {
public:
    int GetMapType() const override;
    void SetMapType(int type) const override;
    int GetUiStyle() const override;
    int GetViewMode() const override;
    void SetViewMode(int mode) const override;
    bool IsFullScreen() const override;
    void ToggleFullScreen() const override;
    bool IsUserInfoReceived() const override;
    void GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const override;
    CString GetServerWebRoot() const override;
    // Only a web page is opened, never a file the server names.
    void OpenWebPage(const CString& url) const override;
    void RequestRestart() const override;
    void ShowGeoQueryDlg(const MapMarkerRecord& area) const override;
    void MarkDeviceItem(int deviceId) const override;
    void RunVehicleCommand(int commandTextId, CDevBase* device) const override;
    void SetMapVehicleMenu(void* map, void* vehicle, CDevBase* device) const override;
    void GetMapAdminTextIds(CDevBase* device, std::vector<int>& adminTextIds) const override;
    void AddMapTypeEntries(HMENU menu, int& position) const override;
    // The marker editor over the main window, and the my-map page of the left tab bar.
    bool RunMarkerEditor(int kind, const CString& longitudes, const CString& latitudes, const CString& colour,
                         MapMarkerRecord& marker) const override;
    void AddToMyMap(const MapMarkerRecord& marker) const override;
    bool RunRouteEditor(const CString& longitudes, const CString& latitudes, MapRouteRecord& route) const override;
    void AddRouteToMyMap(const MapRouteRecord& route) const override;
    CDlgMapView* GetMapView(int which) const override;
    void DispatchToMembers(int32_t longitude, int32_t latitude,
                           const std::vector<std::pair<int, CString>>& members) const override;
    void ShowPictureViewer() const override;
};
