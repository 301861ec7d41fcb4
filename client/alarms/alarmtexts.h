#pragma once
#include "cstring.h"
#include "linkdeskrecords.h"

class CDevBase;

// The type text and detail text of an alarm record as the alarm list shows them. Device types 1 and 3
// use the recorder table, type 2 the mobile terminal table; other types leave both texts untouched.
// The device must not be null. Reads the language, the speed unit and the record's fields at each call.
void BuildAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText, const CDevBase* device);

// The mobile terminal table, which the alarm markers use for every device type.
void BuildMobileAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText);

// The record's description (bytes 164.., at most 256) and message text (bytes 428.., at most 320).
CString GetAlarmDescription(const GPSAlarmInfo& record);
CString GetAlarmMessageText(const GPSAlarmInfo& record);
