#include "vehiclestatustext.h"
#include "devbase.h"

void BuildVehicleStatusText(const GpsBlock& gps, const CDevBase* device, CString& status, CString& alarm,
                            CString& extra)
{
}
CString BuildFeeStateText(const CDevBase* device) { return CString(); }
int ClassifyVehicleState(const GpsBlock& gps, int noAlarm) { return 1; }
int ClassifyVehicleRowState(const GpsBlock& gps, int noAlarm, const CDevBase* device) { return 1; }
int DescribeAlarmStatus(const GpsBlock& gps, const CDevBase* device) { return 0; }
void InstallAlarmTexts() { SetDescribeAlarmStatusFunction(&DescribeAlarmStatus); }
