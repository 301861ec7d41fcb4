#pragma once
#include <windows.h>

// The times of the map's query dialogs, which pick a date and a time of day in two controls each.
// Today's date, and today from 00:00:00 and to 23:59:59 (milliseconds 0), for the pickers' start.
void GetTodayRange(SYSTEMTIME& today, SYSTEMTIME& start, SYSTEMTIME& end);
// The date's day with the time's hour, minute and second; day of week and milliseconds 0.
SYSTEMTIME JoinPickedDateTime(const SYSTEMTIME& date, const SYSTEMTIME& time);
