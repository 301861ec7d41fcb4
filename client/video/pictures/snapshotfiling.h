#pragma once
#include <windows.h>
#include "cstring.h"

// Where a snapshot is filed below the capture folder, worked out apart from the dialog. Device and
// channel names come from the platform and are made safe before they become part of a path.
namespace SnapshotFiling {
// "name(number)\yyyy-mm-dd" for a device in the store, "id\yyyy-mm-dd" otherwise, after the capture
// folder (which ends with a backslash); nothing is created here.
CString DayFolder(LPCWSTR captureFolder, int deviceId, const SYSTEMTIME& time);
// "channel-yyyymmdd-hhmmss" with ".JPG" for a remote snapshot and ".BMP" otherwise; the channel part
// is empty for an unknown device or channel.
CString FileName(int deviceId, int channel, const SYSTEMTIME& time, bool remote);
// folder\name, or, when that file exists already, the first free "stem (n).ext" beside it: a second
// picture in the same second never replaces the first. Empty when no free name is found.
CString FreePath(LPCWSTR folder, LPCWSTR name);
// Moves the picture to a free path of the day folder (made with its parents when missing); the path
// it went to, empty on failure (the picture then stays where it was).
CString File(LPCWSTR captureFolder, LPCWSTR picture, int deviceId, int channel, const SYSTEMTIME& time, bool remote);
}
