/*
 * Fills both ends of today from a single clock reading, so start and end cannot fall on different
 * dates, and merges a separately picked day and time.
 */
#include "map/pickertimes.h"

void GetTodayRange(SYSTEMTIME& today, SYSTEMTIME& start, SYSTEMTIME& end)
{
    GetLocalTime(&today);
    start = end = today;
    start.wHour = start.wMinute = start.wSecond = start.wMilliseconds = 0;
    end.wHour = 23;
    end.wMinute = end.wSecond = 59;
    end.wMilliseconds = 0;
}

SYSTEMTIME JoinPickedDateTime(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    SYSTEMTIME t = date;
    t.wHour = time.wHour;
    t.wMinute = time.wMinute;
    t.wSecond = time.wSecond;
    t.wMilliseconds = 0;
    t.wDayOfWeek = 0;
    return t;
}
