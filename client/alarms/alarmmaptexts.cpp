#include "alarms/alarmmaptexts.h"
#include "alarms/dlgeventlist.h"
#include "alarms/vehiclepopuptext.h"
#include "alarms/vehiclestatustext.h"

CString CAlarmMapTexts::BuildVehiclePopupHtml(const GpsBlock& gps, CDevBase* device, int distanceMode, double distance,
                                              int mileageOnly) const
{
    return ::BuildVehiclePopupHtml(gps, device, distanceMode, distance, mileageOnly);
}

void CAlarmMapTexts::BuildVehicleStatusText(const GpsBlock& gps, CDevBase* device, CString& status, CString& alarm,
                                            CString& extra) const
{
    ::BuildVehicleStatusText(gps, device, status, alarm, extra);
}

int CAlarmMapTexts::ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps) const
{
    return CDlgEventList::ClassifyVehicleRow(device, gps);
}

const CAlarmMapTexts& CAlarmMapTexts::GetInstance()
{
    static const CAlarmMapTexts texts;
    return texts;
}
