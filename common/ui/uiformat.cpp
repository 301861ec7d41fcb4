/*
 * Turns raw GPS fields, times and codes into display text, and parses a few texts back into
 * numbers. GPS values are scaled to degrees, kilometres or km/h and handed to shared formatters.
 * Speeds and distances go through CurrentUnit, which asks CUiServices on each call, so a changed
 * unit shows in the next text made. Worded results are looked up by number through UiText.
 */
#include "uiformat.h"
#include <cwchar>
#include "textconv.h"
#include "uiservices.h"
#include "uitext.h"

namespace {
struct UnitInfo {
    double factor;
    LPCWSTR distanceSuffix;
    LPCWSTR speedText;
};
const UnitInfo kUnits[3] = {
    {1.0, L" km", L"km/h"},
    {0.6213881811967936, L" mp", L"mp/h"},
    {0.5399568034557235, L" n mile", L"kn"},
};

// Null for a unit outside 0 to 2; the callers turn that into an empty text instead of reading past
// kUnits.
const UnitInfo* CurrentUnit()
{
    int unit = CUiServices::Get().GetSpeedUnit();
    return unit >= 0 && unit <= 2 ? &kUnits[unit] : nullptr;
}

CString Formatted(LPCWSTR format, ...)
{
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return text;
}
}  // namespace

// A coordinate of exactly 0 counts as no fix even when the valid bit is set.
bool IsGpsFixValid(const GpsBlock& gps) { return (gps.nStatus & 1) && gps.nLongitude != 0 && gps.nLatitude != 0; }

CString FormatLongitudeValue(int value) { return Formatted(L"%f", value * 0.000001); }
CString FormatLatitudeValue(int value) { return Formatted(L"%f", value * 0.000001); }

CString FormatGpsLongitude(const GpsBlock& gps)
{
    return (gps.nStatus & 1) ? FormatLongitudeValue(gps.nLongitude) : CString();
}

CString FormatGpsLatitude(const GpsBlock& gps)
{
    return (gps.nStatus & 1) ? FormatLatitudeValue(gps.nLatitude) : CString();
}

CString FormatGpsPosition(const GpsBlock& gps)
{
    if (!IsGpsFixValid(gps))
        return UiText(20085);
    return FormatGpsLongitude(gps) + L", " + FormatGpsLatitude(gps);
}

int ParseCoordinate(LPCWSTR text)
{
    double value = WideToDouble(text ? text : L"") * 1000000.0;
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    // Past this test the cast fits an int: "22.5" becomes 22500000.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

// Adding 22 centres each sector on its direction, and & 7 wraps a full turn back to north: 337
// gives 359 / 45 = 7, while 338 gives 360 / 45 = 8, which becomes 0.
int GetCompassSector(int heading) { return ((heading + 22) / 45) & 7; }

CString GetCompassText(int heading) { return UiText(20077 + GetCompassSector(heading)); }

CString FormatGpsDirection(const GpsBlock& gps)
{
    if (!(gps.nStatus & 1))
        return UiText(20085);
    return GetCompassText(static_cast<int>(gps.nHeading & 0x1FF));
}

CString FormatSpeedValue(double kmh)
{
    const UnitInfo* unit = CurrentUnit();
    if (!unit)
        return CString();
    return Formatted(L"%0.2f %s", kmh * unit->factor, unit->speedText);
}

// The low 14 bits hold tenths of a km/h: 605 becomes 60.5, shown as "60.50 km/h" in unit 0.
CString FormatGpsSpeed(const GpsBlock& gps) { return FormatSpeedValue((gps.nSpeed & 0x3FFF) * 0.1); }

CString FormatGpsSpeedAndDirection(const GpsBlock& gps)
{
    CString speed = FormatGpsSpeed(gps);
    CString direction = FormatGpsDirection(gps);
    return Formatted(L"%s(%s)", speed.GetString(), direction.GetString());
}

CString FormatDistance(double km, bool withUnit)
{
    const UnitInfo* unit = CurrentUnit();
    if (!unit)
        return CString();
    CString text = Formatted(L"%0.2f", km * unit->factor);
    if (withUnit)
        text += unit->distanceSuffix;
    return text;
}

// Scaled from metres: 12340 gives "12.34 km" in unit 0.
CString FormatMileage(const GpsBlock& gps) { return FormatDistance(gps.nMileage * 0.001, true); }

CString FormatOilValue(unsigned int value)
{
    CString unit = UiText(39664);
    return Formatted(L"%0.2f %s", value / 100.0, unit.GetString());
}

// Fields from the lowest bit up: year 6 bits, month 4, day 5, hour 5, minute 6, second 6, which
// fills 32 bits. The day of the week and the milliseconds stay 0.
SYSTEMTIME UnpackDateTime(unsigned int packed)
{
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>((packed & 0x3F) + 2000);
    t.wMonth = static_cast<WORD>((packed >> 6) & 0xF);
    t.wDay = static_cast<WORD>((packed >> 10) & 0x1F);
    t.wHour = static_cast<WORD>((packed >> 15) & 0x1F);
    t.wMinute = static_cast<WORD>((packed >> 20) & 0x3F);
    t.wSecond = static_cast<WORD>((packed >> 26) & 0x3F);
    return t;
}

CString FormatSystemTime(const SYSTEMTIME& t)
{
    return Formatted(L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

CString FormatDuration(int seconds)
{
    // 3725 seconds give 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    return Formatted(L"%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

CString FormatDate(int year, int month, int day) { return Formatted(L"%d-%d-%d", year, month, day); }

int SplitToInts(LPCWSTR text, LPCWSTR separators, int* values, int capacity)
{
    if (!text || !separators || !values || capacity <= 0)
        return 0;
    wchar_t buffer[1024];
    CopyTextW(buffer, 1024, text);
    int count = 0;
    wchar_t* p = buffer;
    // The caller's separators end the first token only; after that '-' does. With ":" as
    // separators, "5:7-9" gives 5, 7 and 9, while "5:7:9" gives 5 and 7, since wcstol stops at the
    // second colon.
    for (LPCWSTR seps = separators; count < capacity; seps = L"-") {
        // wcschr also finds the terminating zero, so without the *p test this loop would run past
        // the end of the text.
        while (*p && wcschr(seps, *p))
            ++p;
        if (!*p)
            break;
        wchar_t* token = p;
        while (*p && !wcschr(seps, *p))
            ++p;
        if (*p)
            *p++ = 0;
        values[count++] = static_cast<int>(wcstol(token, nullptr, 10));
    }
    return count;
}

// Appends to the list without clearing it: "a;;b;" split at ';' adds "a", "" and "b".
void SplitText(LPCWSTR text, wchar_t separator, std::vector<CString>& list)
{
    if (!text)
        return;
    const wchar_t* start = text;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p != separator)
            continue;
        list.push_back(CString(start, static_cast<int>(p - start)));
        start = p + 1;
    }
    if (*start)
        list.push_back(CString(start));
}

CString GetMarkerPicturePath(int markerId)
{
    CString folder = CUiServices::Get().GetMarkerPictureDir();
    return Formatted(L"%s\\%d.jpg", folder.GetString(), markerId);
}

// Types 1 to 10 map to texts 69419 to 69428.
CString GetMarkerTypeText(int type) { return type >= 1 && type <= 10 ? UiText(69418 + type) : CString(); }

CString GetFileTypeText(int kind)
{
    if (kind == 0)
        return UiText(27001);
    if (kind == 1)
        return UiText(27002);
    return CString();
}

CString GetAlarmFlagText1(int value) { return UiText(value == 0 ? 31092 : 31093); }
CString GetAlarmFlagText2(int value) { return UiText(value == 0 ? 31094 : 31095); }

// Makes one pass over the source, so the & of an inserted entity is not escaped again.
CString EscapeHtmlText(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}
