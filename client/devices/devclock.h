#pragma once
#include <windows.h>

// Local time "now" as the device model sees it (service periods, long offline). A test sets its own
// source; null restores the system clock.
typedef void (*DevNowSource)(SYSTEMTIME& now);
void SetDevNowSource(DevNowSource source);
void GetDevNow(SYSTEMTIME& now);
