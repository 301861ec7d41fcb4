#pragma once
#include <string>
#include "cstring.h"
#include "linkdeskrecords.h"
#include "tempfolder.h"

// A language file whose text for every id the alarm texts use is "T<id>"; the parked-time formats
// are "<%dh%dm%ds>", "<%dm%ds>" and "<%ds>". Installed for the scope.
class AlarmTestLanguage {
public:
    AlarmTestLanguage();
    ~AlarmTestLanguage();

private:
    TempFolder m_temp;
};

std::string Narrow(const CString& text);
// "T<id>" as the language file has it.
std::string T(int id);
GPSAlarmInfo MakeAlarm(int type, int param146 = 0, int p148 = 0, int p152 = 0, int p156 = 0, int p160 = 0);
// A GPS block with its valid bit and a position (degrees times a million).
GpsBlock ValidFix(int32_t longitude = 113250000, int32_t latitude = 22500000);
