#pragma once
#include <windows.h>
#include <cstdint>
#include "cstring.h"
#include "map/trackpointrecord.h"

// Reading a track point by field. The fields beyond the ones named here pass through unread.

// The status bits a track reads: bit 0 a fix, bit 13 parked.
const uint32_t kTrackStatusFix = 1u << 0;
const uint32_t kTrackStatusParked = 1u << 13;

// A position that can be drawn and kept: the fix bit and both coordinates non-zero.
bool HasTrackPosition(const TrackPointRecord& point);
// The fix bit alone: where the first and last valid points of a track are sought.
bool HasTrackFixBit(const TrackPointRecord& point);
bool IsTrackPointParked(const TrackPointRecord& point);
int32_t GetTrackParkedSeconds(const TrackPointRecord& point);
uint32_t GetTrackSpeed(const TrackPointRecord& point);  // tenths of km/h
uint32_t GetTrackHeading(const TrackPointRecord& point);
// The km a point's odometer has run since the track's first point (each counter in metres).
double GetTrackMileageFromFirstKm(const TrackPointRecord& first, const TrackPointRecord& point);
// The device number as sent, never read past its field.
CString GetTrackDeviceNumber(const TrackPointRecord& point);
// Latin-1/ANSI text of at most `width` bytes, ending at the first NUL or at the field's end.
CString ReadFieldText(const char* field, size_t width);
