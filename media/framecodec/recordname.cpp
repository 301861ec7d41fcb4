/*
 * Builds the names of record files, gives the pattern that finds them, and reads start time,
 * channel and alarm flag back out of a path. MakeRecordName and ParseRecordName depend on the same
 * fixed character positions, so a change to the layout has to be made in both.
 */
#include "recordname.h"
#include <cstdio>
#include <cstring>

namespace {
const char kFindPattern[] = "********-******-******-******-********.grec";
static_assert(sizeof(kFindPattern) == FRAMECODEC_RECNAME_CHARS + 1, "43-character pattern");

bool IsTwoDigits(int value) { return value >= 0 && value <= 99; }
}

// The second and third time groups both carry the start time. The channel is written one higher,
// as a single digit: channel 8 becomes '9', hence the upper limit.
int MakeRecordName(const SYSTEMTIME& start, int channel, int recordType, char* out)
{
    const int year = static_cast<int>(start.wYear) - 2000;
    // Any field wider than its digits would make a longer name that no parser reads back.
    if (!IsTwoDigits(year) || !IsTwoDigits(start.wMonth) || !IsTwoDigits(start.wDay) || !IsTwoDigits(start.wHour) ||
        !IsTwoDigits(start.wMinute) || !IsTwoDigits(start.wSecond) || channel < 0 || channel > 8)
        return 1;
    char name[64];
    const int written = _snprintf(name, sizeof(name), "XXXXXXXX-%02d%02d%02d-%02d%02d%02d-%02d%02d%02d-200%c0%d00.grec",
                                  year, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wSecond,
                                  start.wHour, start.wMinute, start.wSecond, recordType == 0 ? '1' : '2', channel + 1);
    if (written != FRAMECODEC_RECNAME_CHARS)
        return 1;
    memcpy(out, name, FRAMECODEC_RECNAME_CHARS + 1);
    return 0;
}

void MakeRecordFindPattern(char* out) { memcpy(out, kFindPattern, sizeof(kFindPattern)); }

int ParseRecordName(const char* path, RecFileInfo& out)
{
    const char* name = strrchr(path, '/');
    if (!name)
        name = strrchr(path, '\\');
    // A bare name without any separator is refused too.
    if (!name)
        return 1;
    ++name;
    if (strlen(name) != FRAMECODEC_RECNAME_CHARS || name[8] != '-' || name[15] != '-' || name[22] != '-' ||
        name[29] != '-')
        return 1;
    // A number that does not parse keeps the one read before it.
    static const int kOffsets[6] = {9, 11, 13, 16, 18, 20};
    int values[6];
    int value = 0;
    for (int i = 0; i < 6; ++i) {
        sscanf(name + kOffsets[i], "%2d", &value);
        values[i] = value;
    }
    // Begins with the caller's value, so the weekday and milliseconds, which a name does not
    // carry, stay as they were.
    SYSTEMTIME start = out.stStart;
    start.wYear = static_cast<WORD>(values[0] + 2000);
    start.wMonth = static_cast<WORD>(values[1]);
    start.wDay = static_cast<WORD>(values[2]);
    start.wHour = static_cast<WORD>(values[3]);
    start.wMinute = static_cast<WORD>(values[4]);
    start.wSecond = static_cast<WORD>(values[5]);
    out.stStart = start;
    out.stEnd = start;
    // Undoes the shift made when writing: '1' is channel 0.
    out.nChannel = name[35] - '1';
    out.nAlarm = (name[33] == '2' || name[33] == '3') ? 1 : 0;
    return 0;
}
