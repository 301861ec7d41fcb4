#pragma once
#include <cstdint>
#include "cstring.h"

class CDevBase;

// A vehicle or alarm marker on the map: allocated by the view, owned by the caller that asked for it,
// freed by CDlgMapView::DeleteMapVehicle. The key is the record's own address while the vehicle is on
// the map and 0 while it is not; the map component hands it back in its click-menu callback.
struct MapVehicleRecord {
    int32_t nDeviceId;  // 0 for an alarm marker
    void* pKey;
    int32_t nMenuFlag;  // 0: the vehicle's popup menu is built
};

// The map view's operations on vehicles and alarm markers, as the event panel and the alarm store use
// them. The map view implements them; the program says which view is the main one, so that those
// callers reach the map only through here. Main thread.
class CMapVehicleOps {
public:
    virtual ~CMapVehicleOps() = default;

    virtual void CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag) = 0;
    virtual void PlaceVehicle(MapVehicleRecord* record) = 0;
    virtual void UpdateVehicle(MapVehicleRecord* record, const CString& longitude, const CString& latitude,
                               const CString& speed, const CString& time, int heading, const CString& popupHtml,
                               int state) = 0;
    virtual void SelectVehicle(void* key) = 0;
    virtual void DeleteMapVehicle(MapVehicleRecord* record) = 0;
    // Non-zero with the marker's record; 0 (record null) when the map refused it.
    virtual int InsertMarkerVehicle(MapVehicleRecord*& record, const CString& name, int iconKind, BOOL withMenu) = 0;
    virtual int UpdateAlarmMarker(void* key, const CString& longitude, const CString& latitude, const CString& time,
                                  const CString& popupHtml) = 0;

    // The main map view, or null while there is none (no map page yet, or none installed).
    static CMapVehicleOps* GetMain();
    // The program's answer to "which view is the main one"; null goes back to none.
    typedef CMapVehicleOps* (*MainSource)();
    static void InstallMainSource(MainSource source);
};
