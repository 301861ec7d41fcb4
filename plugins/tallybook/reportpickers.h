#pragma once
#include <windows.h>

// The date and time pickers of the report window and its search panel: a format and today's date
// with the given time.
void SetTodayPicker(HWND picker, LPCWSTR format, int hour, int minute, int second);
// The picker's value, or a zero time when it shows none.
SYSTEMTIME ReadPicker(HWND picker);
// The date of one value with the time of day of another; the other fields 0.
SYSTEMTIME JoinDateAndTime(const SYSTEMTIME& date, const SYSTEMTIME& time);
