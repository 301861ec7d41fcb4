#pragma once
#include <windows.h>
#include "devblocks.h"

// What the week editor writes into: the week of the channel or alarm input a page has selected.
class CScheduleTarget {
public:
    // The alarm schedule's buckets have no preset: their preset byte stays as it was.
    static constexpr int kKeepPreset = -1;

    virtual ~CScheduleTarget() {}
    // Today at a time of day: how the bars are given a bucket's start and end.
    static SYSTEMTIME TodayAt(int hour, int minute, int second)
    {
        SYSTEMTIME time = {};
        ::GetLocalTime(&time);
        time.wHour = static_cast<WORD>(hour);
        time.wMinute = static_cast<WORD>(minute);
        time.wSecond = static_cast<WORD>(second);
        time.wMilliseconds = 0;
        return time;
    }
    // Writes one bucket of a day (0 Sunday to 6 Saturday, bucket 0 to 3) and shows it.
    virtual void SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                               int preset) = 0;
    // The day as the target holds it, for the editor fixed to one day; false: none to show.
    virtual bool ReadDay(int day, DevDaySchedule& schedule) const = 0;
};
