#include "alarmtexts.h"
#include "devbase.h"

void BuildAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText, const CDevBase* device) {}
void BuildMobileAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText) {}
CString GetAlarmDescription(const GPSAlarmInfo& record) { return CString(); }
CString GetAlarmMessageText(const GPSAlarmInfo& record) { return CString(); }
