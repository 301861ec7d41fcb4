#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"
#include "linkdeskrecords.h"

// Texts of GPS positions, speeds, headings, distances and times, in the user's speed unit
// (CUiServices) and language (CLangTable).

bool IsGpsFixValid(const GpsBlock& gps);
// Millionths of a degree as "%f".
CString FormatLongitudeValue(int value);
CString FormatLatitudeValue(int value);
// Empty without the valid bit.
CString FormatGpsLongitude(const GpsBlock& gps);
CString FormatGpsLatitude(const GpsBlock& gps);
// "longitude, latitude", or text 20085 without a fix.
CString FormatGpsPosition(const GpsBlock& gps);
// The text as degrees, in millionths, truncated toward zero.
int ParseCoordinate(LPCWSTR text);
// 0 north, then clockwise in steps of 45 degrees.
int GetCompassSector(int heading);
CString GetCompassText(int heading);
CString FormatGpsDirection(const GpsBlock& gps);
// "%0.2f %s" in the unit; empty for an unknown unit.
CString FormatSpeedValue(double kmh);
CString FormatGpsSpeed(const GpsBlock& gps);
CString FormatGpsSpeedAndDirection(const GpsBlock& gps);
CString FormatDistance(double km, bool withUnit);
CString FormatMileage(const GpsBlock& gps);
// Hundredths, with text 39664 as the unit.
CString FormatOilValue(unsigned int value);

// The bit fields as they are (no range check); year + 2000.
SYSTEMTIME UnpackDateTime(unsigned int packed);
CString FormatSystemTime(const SYSTEMTIME& time);
// "%02d:%02d:%02d"; hours may have more digits.
CString FormatDuration(int seconds);
// "%d-%d-%d" without leading zeros; the session registries key on (device id, channel, stream kind) with it too.
CString FormatDate(int year, int month, int day);
// The first token up to one of the separators, every further one up to '-', each as a decimal
// number into values; at most `capacity` values are stored (further tokens are dropped). Returns
// the count stored.
int SplitToInts(LPCWSTR text, LPCWSTR separators, int* values, int capacity);

// Every piece between separators, empty ones included, and the rest only when it is not empty.
void SplitText(LPCWSTR text, wchar_t separator, std::vector<CString>& list);

CString GetMarkerPicturePath(int markerId);
CString GetMarkerTypeText(int type);
CString GetFileTypeText(int kind);
CString GetAlarmFlagText1(int value);
// The text with &, <, >, " and ' as entities, for a value inside popup HTML.
CString EscapeHtmlText(const CString& text);
CString GetAlarmFlagText2(int value);
