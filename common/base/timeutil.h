#pragma once
#include <windows.h>
#include <cstdint>
#include <ctime>
#include "ansistring.h"

// The millisecond tick every period and time-out is measured with. A test program can replace
// it by exporting "VxTestTickSource" (uint32_t __cdecl ()); shipped programs export no such name.
uint32_t GetTickNow();

// Wrap-safe: true when at least `interval` ms have passed since `stamp`.
bool HasTickElapsed(uint32_t stamp, uint32_t interval);

// "%4d-%02d-%02d %02d:%02d:%02d" of a SYSTEMTIME.
void FormatDateTimeA(CAnsiString& destination, const SYSTEMTIME& time);
// Seconds since 2000-01-01 00:00:00 on the calendar (milliseconds ignored), as a signed 32-bit
// value: differences of keys are differences in seconds, across months and years too.
int32_t GetDateTimeKey(const SYSTEMTIME& t);
int CompareDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b);
// a - b in whole seconds, truncated toward zero.
int32_t DiffSystemTimeSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Local calendar time of a C time value; milliseconds 0.
void TimeToSystemTime(SYSTEMTIME& destination, time_t time);
