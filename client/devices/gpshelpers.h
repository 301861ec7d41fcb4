#pragma once
#include <windows.h>
#include <cstdint>
#include "cstring.h"
#include "linkdeskrecords.h"

// The packed date-time of GPS blocks: year 2000 + bits 0-5, month bits 6-9, day bits 10-14, hour
// bits 15-19, minute bits 20-25, second bits 26-31.
void UnpackDateTime(uint32_t packed, SYSTEMTIME& time);
uint32_t PackDateTime(const SYSTEMTIME& time);

// FormatGpsLongitude and FormatGpsLatitude ("%f" degrees, empty without a valid fix) are the
// toolkit's.
#include "uiformat.h"
