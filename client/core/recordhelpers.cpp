/*
 * Turns raw device and file records into names, folders and display text, and answers small
 * questions about files and list controls. Device lookups go through CUiServices, and record text
 * is first copied into a terminated buffer because a field may fill its whole width. For a
 * recording folder the date is checked, the device looked up and the combined name made safe
 * before anything is created on disk. No function keeps state between calls.
 */
#include "core/recordhelpers.h"
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <cwchar>
#include "filerecord.h"
#include "core/langtext.h"
#include "linkdeskrecords.h"
#include "paths.h"
#include "textconv.h"
#include "uiservices.h"

namespace {

bool IsReservedDeviceName(const CString& name)
{
    // The part before the first dot decides ("CON.txt" is CON).
    int dot = name.Find(L'.');
    // Only the stem counts, and blanks before the dot do not hide it: "con .txt" is cut to "con ",
    // trimmed and raised to "CON", which matches.
    CString stem = dot < 0 ? name : name.Left(dot);
    stem.TrimRight(L" ");
    stem.MakeUpper();
    static const LPCWSTR kReserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (LPCWSTR r : kReserved) {
        if (stem == r)
            return true;
    }
    if (stem.GetLength() == 4 && (stem.Left(3) == L"COM" || stem.Left(3) == L"LPT")) {
        wchar_t d = stem[3];
        // Windows also takes the superscript digits one, two and three (0xB9, 0xB2, 0xB3) as port
        // numbers, so they count like 1 to 3.
        return (d >= L'0' && d <= L'9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
    }
    return false;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool IsPossibleDate(uint32_t year, uint32_t month, uint32_t day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays; being unsigned, month 0 would wrap to a
    // huge index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February gains a day in leap years only: 2024-02-29 passes, while 2100-02-29 fails because
    // 2100 divides by 100 but not by 400.
    int last = kDays[month - 1] + (month == 2 && IsLeapYear(static_cast<int>(year)) ? 1 : 0);
    return day <= static_cast<uint32_t>(last);
}

// Converts one fixed-width field. The source is copied out before the destination is written, so
// both pointers may name the same record. Text that cannot be converted leaves an empty field.
void ConvertField(uint8_t* destination, const uint8_t* source, size_t offset, size_t size)
{
    // The source field may lack its terminator: convert a bounded, terminated copy.
    char text[600];
    size_t length = BoundedLengthA(reinterpret_cast<const char*>(source + offset), size);
    if (length >= sizeof(text))
        length = sizeof(text) - 1;
    memcpy(text, source + offset, length);
    text[length] = 0;
    char converted[600] = {};
    if (Utf8ToAnsi(text, converted, sizeof(converted)) == 0)
        converted[0] = 0;
    CopyTextA(reinterpret_cast<char*>(destination + offset), size, converted);
}

// Converts count fields of equal size that lie back to back: offset 236 with 12 fields of 16 bytes
// covers bytes 236 to 427.
void ConvertRun(uint8_t* destination, const uint8_t* source, size_t offset, int count, size_t size)
{
    for (int i = 0; i < count; ++i)
        ConvertField(destination, source, offset + i * size, size);
}
}  // namespace

CString FormatChannelList(int deviceId, unsigned int mask)
{
    CString list;
    const CUiServices& services = CUiServices::Get();
    // Mask 5 has bits 0 and 2 set, so it lists the first and third channel; mask 0 gives an empty
    // text.
    for (int channel = 0; channel < 12; ++channel) {
        if (!(mask & (1u << channel)))
            continue;
        CString name;
        if (!services.FindChannelNameById(deviceId, channel, name)) {
            name.Format(L"%s%d", LangText(10004).GetString(), channel + 1);
        }
        if (!list.IsEmpty())
            list += L",";
        list += name;
    }
    return list;
}

bool GetDeviceChannelNames(LPCWSTR deviceNumber, int channel, CString& name, CString& number, CString& channelName)
{
    // The lookup fills locals, so whatever it wrote before failing does not reach the caller.
    CString n, idno, ch;
    if (!deviceNumber || !CUiServices::Get().FindDeviceByIdno(deviceNumber, channel, n, idno, ch))
        return false;
    name = n;
    number = idno;
    channelName = ch;
    return true;
}

// Works in a fixed order: replace, trim, test for empty, then test for reserved names. The
// reserved test needs the trimmed text, since "CON. " becomes "CON" only then and ends as "_CON".
CString MakeSafePathComponent(LPCWSTR text)
{
    CString name(text ? text : L"");
    for (int i = 0; i < name.GetLength(); ++i) {
        wchar_t c = name[i];
        if (c < 0x20 || c == 0x7F || wcschr(L"\\/:*?\"<>|", c))
            name.SetAt(i, L'_');
    }
    // This also disposes of "." and "..", which are trimmed to nothing and become "_" below.
    name.TrimRight(L". ");
    name.TrimLeft(L" ");
    if (name.IsEmpty())
        return CString(L"_");
    if (IsReservedDeviceName(name))
        name.Insert(0, L"_");
    return name;
}

CString MakeDeviceDateFolder(LPCWSTR base, const FileRecord& record)
{
    if (!IsPossibleDate(record.dwYear, record.dwMonth, record.dwDay))
        return CString();
    char idno[32];
    CopyTextA(idno, sizeof(idno), record.szDevId);
    CString number(idno);

    CString name, deviceNumber, channelName, sub;
    if (GetDeviceChannelNames(number, static_cast<int>(record.dwValue308), name, deviceNumber, channelName)) {
        // Name and number are joined before they are made safe, so a backslash inside a device
        // name turns into "_" instead of adding a folder level.
        CString device = name + L"(" + deviceNumber + L")";
        sub.Format(L"%s\\%04d-%02d-%02d\\", MakeSafePathComponent(device).GetString(), record.dwYear, record.dwMonth,
                   record.dwDay);
    } else {
        sub.Format(L"%s\\%04d-%02d-%02d\\", MakeSafePathComponent(number).GetString(), record.dwYear, record.dwMonth,
                   record.dwDay);
    }
    CString folder = CString(base ? base : L"") + sub;
    CreateFolderChain(folder);
    return folder;
}

void ConvertDeviceInfoToAnsi(void* destination, const void* source)
{
    if (!destination || !source)
        return;
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    ConvertField(out, in, 4, 32);
    ConvertField(out, in, 36, 32);
    ConvertField(out, in, 68, 16);
    ConvertField(out, in, 106, 94);
    // The type at offset 84 lies between the converted fields (68 to 83 and 106 to 199), so it is
    // still intact when source and destination are one record. It picks the layout of the bytes
    // from 232 on; an unlisted type gets only the four common fields.
    int32_t type = 0;
    memcpy(&type, in + 84, sizeof(type));
    switch (type) {
    case 1:
        ConvertRun(out, in, 236, 12, 16);
        ConvertRun(out, in, 428, 4, 16);
        ConvertRun(out, in, 492, 8, 16);
        ConvertRun(out, in, 620, 4, 16);
        ConvertRun(out, in, 684, 7, 16);
        break;
    case 3:
        ConvertRun(out, in, 232, 16, 16);
        ConvertRun(out, in, 488, 12, 16);
        ConvertRun(out, in, 680, 4, 16);
        ConvertField(out, in, 744, 16);
        ConvertField(out, in, 760, 16);
        break;
    case 2:
        ConvertField(out, in, 233, 19);
        ConvertField(out, in, 252, 16);
        ConvertField(out, in, 268, 64);
        ConvertField(out, in, 332, 256);
        break;
    default:
        break;
    }
}

// "D:\rec\12:30.jpg" gives "12-30.jpg"; a null path gives an empty text.
CString GetSafeFileName(LPCWSTR path)
{
    CString text(path ? path : L"");
    int cut = text.ReverseFind(L'\\');
    if (cut < 0)
        cut = text.ReverseFind(L'/');
    CString name = cut < 0 ? text : text.Mid(cut + 1);
    name.Replace(L'\\', L'-');
    name.Replace(L':', L'-');
    return name;
}

bool GetFileLength(LPCWSTR path, ULONGLONG& length)
{
    if (!path || !FileExists(path))
        return false;
    length = 0;
    // Sharing for writing lets the length be read while another handle is still writing the file.
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    LARGE_INTEGER size = {};
    if (::GetFileSizeEx(file, &size))
        length = static_cast<ULONGLONG>(size.QuadPart);
    ::CloseHandle(file);
    return true;
}

bool EnsureFolder(LPCWSTR path)
{
    if (!path || !path[0])
        return false;
    // A plain file of the same name does not count as the folder; the creation below then fails
    // and the result is false.
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    return ::CreateDirectoryW(path, nullptr) != FALSE;
}

int FitLastListColumn(HWND hList, int column)
{
    RECT rc = {};
    ::GetClientRect(hList, &rc);
    int before = 0;
    for (int i = 0; i < column; ++i)
        before += static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, i, 0));
    int width = static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0));
    // With a client width of 400 and 220 taken by the columns before, 180 remain: a width of 80 is
    // raised to 180, a width of 200 stays.
    int rest = (rc.right - rc.left) - before;
    if (width < rest)
        return static_cast<int>(::SendMessageW(hList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(rest, 0)));
    return width;
}

int GetSelectedListItem(HWND hList)
{
    // Starting at -1 includes item 0 in the search; the result is the first selected index, or -1
    // when nothing is selected.
    return static_cast<int>(::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
