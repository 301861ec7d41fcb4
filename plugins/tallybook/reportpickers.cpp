/*
 * Sets and reads date and time pickers through window messages, and joins one picker's day with
 * another's clock time.
 */
#include "reportpickers.h"
#include <commctrl.h>

void SetTodayPicker(HWND picker, LPCWSTR format, int hour, int minute, int second)
{
    SYSTEMTIME time = {};
    // Supplies today's local date; its clock fields are overwritten below.
    GetLocalTime(&time);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = 0;
    ::SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format));
    ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

SYSTEMTIME ReadPicker(HWND picker)
{
    SYSTEMTIME value = {};
    // An unchecked picker answers GDT_NONE, and callers then get all zeros, which is no real date.
    if (::SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value)) != GDT_VALID)
        value = SYSTEMTIME{};
    return value;
}

SYSTEMTIME JoinDateAndTime(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    SYSTEMTIME joined = {};
    joined.wYear = date.wYear;
    joined.wMonth = date.wMonth;
    joined.wDay = date.wDay;
    joined.wHour = time.wHour;
    joined.wMinute = time.wMinute;
    joined.wSecond = time.wSecond;
    return joined;
}
