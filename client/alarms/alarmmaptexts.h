#pragma once
#include "map/mapeventlinks.h"

// The map's vehicle popups, status texts and icon states, made by the event panel's texts so that a
// vehicle reads the same on the map as in the monitored list. InstallAlarmTexts installs it.
class CAlarmMapTexts : public CMapVehicleTexts {
public:
    using CMapVehicleTexts::BuildVehiclePopupHtml;
    CString BuildVehiclePopupHtml(const GpsBlock& gps, CDevBase* device, int distanceMode, double distance,
                                  int mileageOnly) const override;
    void BuildVehicleStatusText(const GpsBlock& gps, CDevBase* device, CString& status, CString& alarm,
                                CString& extra) const override;
    int ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps) const override;

    static const CAlarmMapTexts& GetInstance();
};
