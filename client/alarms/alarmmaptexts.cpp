/*
 * Passes the map's requests for popups, status texts and row classes on to free functions, holding
 * no state. InstallAlarmTexts registers the shared instance with the map, along with
 * DescribeAlarmStatus.
 */
#include "alarms/alarmmaptexts.h"
#include "alarms/vehiclepopuptext.h"
#include "devices/devbase.h"
#include "alarms/vehiclestatustext.h"

CString CAlarmMapTexts::BuildVehiclePopupHtml(const GpsBlock& gps, CDevBase* device, int distanceMode, double distance,
                                              int mileageOnly) const
{
    // The leading :: is needed: an unqualified name would find this member and call it without
    // end.
    return ::BuildVehiclePopupHtml(gps, device, distanceMode, distance, mileageOnly);
}

void CAlarmMapTexts::BuildVehicleStatusText(const GpsBlock& gps, CDevBase* device, CString& status, CString& alarm,
                                            CString& extra) const
{
    ::BuildVehicleStatusText(gps, device, status, alarm, extra);
}

int CAlarmMapTexts::ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps) const
{
    return ClassifyVehicleMapIcon(device, gps);
}

const CAlarmMapTexts& CAlarmMapTexts::GetInstance()
{
    static const CAlarmMapTexts texts;
    return texts;
}

void InstallAlarmTexts()
{
    SetDescribeAlarmStatusFunction(&DescribeAlarmStatus);
    CMapVehicleTexts::Install(&CAlarmMapTexts::GetInstance());
}
