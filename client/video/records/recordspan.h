#pragma once
#include <cstdint>

// A found record's start and end are seconds of the day. A recording that runs over midnight ends
// below its start: 23:50 to 00:10 comes as (85800, 600) and lasts 1200 seconds. Every length, play
// position, seek and bar of a record is taken from these two, so that such a recording plays and
// shows like any other. An end equal to the start spans nothing.
inline uint32_t RecordSpanSeconds(uint32_t start, uint32_t end)
{
    const int64_t span = end >= start ? int64_t(end) - start : int64_t(end) + 86400 - start;
    return span > 0 ? static_cast<uint32_t>(span) : 0;
}

// Where a record ends on the day it starts: its end, or 24:00 (86400) for one that runs into the
// next day. The time axis shows a day, so it draws and hits that part.
inline uint32_t RecordDayEnd(uint32_t start, uint32_t end) { return end >= start ? end : 86400; }
