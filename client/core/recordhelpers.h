#pragma once
#include <windows.h>
#include "cstring.h"

struct FileRecord;

// Device, channel, folder, file and list helpers over the platform's records.

// Channel names of the bits 0 to 11 of the mask, ascending, joined with ","; a device that is not
// known names its channels text 10004 followed by the channel number from 1.
CString FormatChannelList(int deviceId, unsigned int mask);
// The device of that number: its name, its number and the channel's name; false (outputs
// untouched) when it is not known.
bool GetDeviceChannelNames(LPCWSTR deviceNumber, int channel, CString& name, CString& number, CString& channelName);

// A name from outside made fit to be one folder or file name: no separators, drive colons,
// wildcards or control characters, no trailing dots or blanks, never "." or "..", never a reserved
// device name. Empty names become "_".
CString MakeSafePathComponent(LPCWSTR name);
// base + "name(number)\yyyy-mm-dd\" for a known device, base + "number\yyyy-mm-dd\" otherwise,
// created with every missing parent. The device parts are made safe first; an impossible date
// gives an empty text and creates nothing. base ends with a backslash.
CString MakeDeviceDateFolder(LPCWSTR base, const FileRecord& record);

// The UTF-8 text fields of an 856-byte device information record, by device type, into the same
// places of the destination in the ANSI code page; each is read and written within its field and
// terminated inside it. Other bytes of the destination stay as they are.
void ConvertDeviceInfoToAnsi(void* destination, const void* source);

// The text after the last backslash (else the last slash), with backslashes and colons as dashes.
CString GetSafeFileName(LPCWSTR path);
// True and the length (0 when it cannot be opened) when the file exists.
bool GetFileLength(LPCWSTR path, ULONGLONG& length);
// The folder exists or was made (one level).
bool EnsureFolder(LPCWSTR path);

// Widens the column to fill the rest of the list's client width; the set request's result, or the
// column's width when it is already wide enough.
int FitLastListColumn(HWND hList, int column);
int GetSelectedListItem(HWND hList);
