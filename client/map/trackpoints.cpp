/*
 * Reads single fields out of a packed track record: flags and numbers by mask or byte copy, text
 * by a bounded conversion to wide characters.
 */
#include "map/trackpoints.h"
#include <cstring>
#include "uiformat.h"

bool HasTrackPosition(const TrackPointRecord& point) { return IsGpsFixValid(point.gps); }

bool HasTrackFixBit(const TrackPointRecord& point) { return (point.gps.nStatus & kTrackStatusFix) != 0; }

bool IsTrackPointParked(const TrackPointRecord& point) { return (point.gps.nStatus & kTrackStatusParked) != 0; }

int32_t GetTrackParkedSeconds(const TrackPointRecord& point)
{
    int32_t seconds;
    // The value sits inside a byte array of a packed record, so it is copied rather than read
    // through a cast pointer.
    memcpy(&seconds, point.gps.cValues48 + 4, sizeof seconds);
    return seconds;
}

uint32_t GetTrackSpeed(const TrackPointRecord& point) { return point.gps.nSpeed & 0x3FFF; }

uint32_t GetTrackHeading(const TrackPointRecord& point) { return point.gps.nHeading & 0x1FF; }

double GetTrackMileageFromFirstKm(const TrackPointRecord& first, const TrackPointRecord& point)
{
    // Subtracting as doubles lets a counter that fell back give a negative distance: 5000 then
    // 4000 gives -1 km, not a wrapped value.
    return (static_cast<double>(static_cast<uint32_t>(point.gps.nMileage)) -
            static_cast<uint32_t>(first.gps.nMileage)) *
           0.001;
}

CString GetTrackDeviceNumber(const TrackPointRecord& point)
{
    return ReadFieldText(point.szDevIdno, sizeof point.szDevIdno);
}

CString ReadFieldText(const char* field, size_t width)
{
    const void* end = memchr(field, 0, width);
    const int length = static_cast<int>(end ? static_cast<const char*>(end) - field : width);
    if (length == 0)
        return CString();
    // The explicit length means no NUL is needed or counted.
    const int wide = MultiByteToWideChar(CP_ACP, 0, field, length, nullptr, 0);
    CString text;
    if (wide > 0) {
        LPWSTR buffer = text.GetBuffer(wide);
        MultiByteToWideChar(CP_ACP, 0, field, length, buffer, wide);
        text.ReleaseBuffer(wide);
    }
    return text;
}
