#pragma once
#include <windows.h>
#include "cstring.h"
#include "map/trackpointrecord.h"

class CDevBase;

// The texts of one row of the track detail list: number, time, position, the state of a type 1
// vehicle, status and alarm, the row index and the state keyword the list colours the row by.
struct TrackDetailTexts {
    enum { kColumns = 8, kIndexColumn = 6, kStateColumn = 7 };
    CString texts[kColumns];
};

// Every text empty without a point or without a device of the point's number. `mileageText` is the
// point's mileage as the list's mode shows it; it only appears for a fix. Reads the device store
// under its lock. Main thread.
void BuildTrackDetailTexts(int index, const TrackPointRecord* point, const CString& mileageText, TrackDetailTexts& out);
// The part of the state column of a type 1 vehicle, the pieces joined by ",".
CString BuildTrackStateText(const TrackPointRecord& point, const CDevBase& device, const CString& mileageText);
// "Warning" with an alarm text, else "ConfirmedWarning" for a stop of more than 180 s, else "Online".
LPCWSTR GetTrackRowState(const GpsBlock& gps, const CString& alarmText);
