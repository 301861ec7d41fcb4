#include "vehiclepopuptext.h"
#include "devbase.h"

CString BuildVehiclePopupHtml(const GpsBlock& gps, const CDevBase* device, int distanceMode, double distance,
                              int mileageOnly)
{
    return CString();
}
CString BuildVehicleExtraText(const CDevBase* device, const GpsBlock& gps) { return CString(); }
