#pragma once
#include "cstring.h"
#include "linkdeskrecords.h"

class CDevBase;

// The vehicle texts of the event panel, as the map's vehicles use them. The event panel installs its
// own; until then a vehicle has empty texts and state 0 (moving). Main thread.
class CMapVehicleTexts {
public:
    virtual ~CMapVehicleTexts();
    // The popup of a vehicle on the map (distance mode off).
    CString BuildVehiclePopupHtml(const GpsBlock& gps, CDevBase* device) const
    {
        return BuildVehiclePopupHtml(gps, device, 0, 0.0, 0);
    }
    // Distance mode 1 (a track's marker) adds `distance`, the km from the track's first point;
    // `mileageOnly` is the track's mileage-recomputed flag.
    virtual CString BuildVehiclePopupHtml(const GpsBlock& gps, CDevBase* device, int distanceMode, double distance,
                                          int mileageOnly) const;
    virtual void BuildVehicleStatusText(const GpsBlock& gps, CDevBase* device, CString& status, CString& alarm,
                                        CString& extra) const;
    // The map icon state: 0 moving, 1 offline, 2 parked long, 3 alarm, 4 parked.
    virtual int ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps) const;

    static const CMapVehicleTexts& Get();
    // Null goes back to the defaults; the caller keeps the object alive while installed.
    static void Install(const CMapVehicleTexts* texts);
};

// The alarm store's side of the alarm markers on the map. Until the alarm store installs its own, no
// key belongs to an alarm. Main thread.
class CMapAlarmLink {
public:
    virtual ~CMapAlarmLink();
    // True when a stored alarm owns the map key.
    virtual bool HasMapHandle(void* key) const;
    // The position texts of the alarm that owns the key; false (texts unchanged) when none does.
    virtual bool GetPositionText(void* key, CString& longitude, CString& latitude) const;

    static const CMapAlarmLink& Get();
    static void Install(const CMapAlarmLink* link);
};
