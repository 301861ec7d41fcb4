/*
 * Builds the fixed inputs of the alarm tests: a language file with predictable texts, a
 * plain-character view of wide strings, and zeroed alarm and GPS records. The language object
 * writes its file into a temporary folder and makes the process-wide table load it; its destructor
 * drops that table again.
 */
#include "alarmtestsupport.h"
#include <windows.h>
#include <cstring>
#include "langtable.h"

AlarmTestLanguage::AlarmTestLanguage()
{
    std::string text = "[STRING]\r\n";
    const int ranges[][2] = {
        {10000, 10100}, {16111, 16112}, {19992, 19992}, {20000, 20100}, {26018, 26019}, {27035, 27035}, {27109, 27109},
        {30046, 30047}, {31000, 31120}, {34005, 34005}, {35102, 35102}, {39600, 39631}, {39664, 39665}, {39791, 39793},
        {39814, 39816}, {62006, 62007}, {63000, 63040}, {64008, 64008}, {68029, 68029}, {69202, 69203}, {69517, 69518}};
    for (const auto& range : ranges) {
        for (int id = range[0]; id <= range[1]; ++id) {
            if (id == 63021)
                text += "63021=<%dh%dm%ds>\r\n";
            else if (id == 63022)
                text += "63022=<%dm%ds>\r\n";
            else if (id == 63023)
                text += "63023=<%ds>\r\n";
            else
                text += std::to_string(id) + "=" + T(id) + "\r\n";
        }
    }
    std::wstring path = m_temp.File(L"lang.ini");
    TempFolder::WriteFile(path, text);
    // Dropping the old table first makes GetInstance start a new one, so no text from an earlier
    // test remains.
    CLangTable::ReleaseInstance();
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
}

AlarmTestLanguage::~AlarmTestLanguage() { CLangTable::ReleaseInstance(); }

std::string Narrow(const CString& text)
{
    std::string out;
    // Characters from 128 up become '?', so expected values can be written as plain ASCII.
    for (const wchar_t* p = text; *p; ++p)
        out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    return out;
}

std::string T(int id) { return "T" + std::to_string(id); }

GPSAlarmInfo MakeAlarm(int type, int param146, int p148, int p152, int p156, int p160)
{
    GPSAlarmInfo r;
    // Fields a test does not set are zero, which also leaves the character fields terminated.
    memset(&r, 0, sizeof(r));
    strcpy(r.szDevIDNO, "10001");
    r.wAlarmType = static_cast<uint16_t>(type);
    r.sParam = static_cast<int16_t>(param146);
    r.nParam[0] = p148;
    r.nParam[1] = p152;
    r.nParam[2] = p156;
    r.nParam[3] = p160;
    return r;
}

GpsBlock ValidFix(int32_t longitude, int32_t latitude)
{
    GpsBlock gps;
    memset(&gps, 0, sizeof(gps));
    gps.nStatus = 1;
    gps.nLongitude = longitude;
    gps.nLatitude = latitude;
    return gps;
}
