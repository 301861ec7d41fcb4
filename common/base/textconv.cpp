/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and adds small helpers for parsing,
 * splitting and bounded copying. Utf8ToWide and WideToMultiByteCut try the whole text first and
 * look for a place to cut only when Windows reports the buffer too small. UTF-8 reaches ANSI by
 * way of UTF-16. No state is kept between calls.
 */
#include "textconv.h"
#include <objbase.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 into a multi-byte code page. A destination too small for the whole text gets the longest
// prefix of whole characters and a terminator; the code pages in use (UTF-8, GBK and the other
// ANSI pages) are stateless, so each character's bytes can be measured on their own.
int WideToMultiByteCut(UINT codePage, const wchar_t* source, char* destination, int bytes)
{
    int written = WideCharToMultiByte(codePage, 0, source, -1, destination, bytes, nullptr, nullptr);
    // With `bytes` 0 Windows writes nothing and returns the size needed, which is passed on as it
    // is.
    if (written > 0 || bytes <= 0)
        return written;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        destination[0] = 0;
        return 0;
    }
    int units = 0;
    int used = 0;
    while (source[units]) {
        // Looking one unit ahead stays within the text: the current unit is not the terminator, so
        // the next one is at worst the terminator.
        const int length = IsHighSurrogate(source[units]) && IsLowSurrogate(source[units + 1]) ? 2 : 1;
        const int need = WideCharToMultiByte(codePage, 0, source + units, length, nullptr, 0, nullptr, nullptr);
        // One byte is kept for the terminator. With 5 bytes and two characters of 3 bytes each,
        // the first fits, the second would make 6 > 4, and the result is 3 bytes plus the
        // terminator, returned as 4.
        if (need <= 0 || used + need > bytes - 1)
            break;
        used += need;
        units += length;
    }
    // A source length of 0 is an error to WideCharToMultiByte, so when not even one character
    // fits, `used` simply stays 0.
    if (units > 0)
        used = WideCharToMultiByte(codePage, 0, source, units, destination, bytes - 1, nullptr, nullptr);
    destination[used] = 0;
    return used + 1;
}
}

int Utf8ToWide(const char* source, wchar_t* destination, int characters)
{
    if (!source || !destination)
        return 0;
    int written = MultiByteToWideChar(CP_UTF8, 0, source, -1, destination, characters);
    if (written > 0 || characters <= 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return written;
    // Too small: the whole text, then its longest prefix that ends between two characters.
    int need = MultiByteToWideChar(CP_UTF8, 0, source, -1, nullptr, 0);
    if (need <= 0) {
        destination[0] = 0;
        return 0;
    }
    std::vector<wchar_t> wide(static_cast<size_t>(need));
    MultiByteToWideChar(CP_UTF8, 0, source, -1, wide.data(), need);
    int units = characters - 1;
    // A high surrogate in the last kept place would lose its partner. With room for 4 units, 3 are
    // kept; if the third is a high surrogate, only 2 are, and 3 is returned.
    if (units > 0 && IsHighSurrogate(wide[static_cast<size_t>(units) - 1]))
        --units;
    wmemcpy(destination, wide.data(), static_cast<size_t>(units));
    destination[units] = 0;
    return units + 1;
}

int WideToAnsi(const wchar_t* source, char* destination, int bytes)
{
    if (!source || !destination)
        return 0;
    return WideToMultiByteCut(CP_ACP, source, destination, bytes);
}

int Utf8ToAnsi(const char* source, char* destination, int bytes)
{
    if (!source || !destination)
        return 0;
    // The length -1 makes the count include the terminator, so `wide` needs no extra unit.
    int need = MultiByteToWideChar(CP_UTF8, 0, source, -1, nullptr, 0);
    if (need <= 0)
        return 0;
    std::vector<wchar_t> wide(static_cast<size_t>(need));
    MultiByteToWideChar(CP_UTF8, 0, source, -1, wide.data(), need);
    // The conversion goes through 1024 characters: longer texts are cut there, never inside a
    // surrogate pair.
    if (need > 1024)
        wide[IsHighSurrogate(wide[1022]) ? 1022 : 1023] = 0;
    return WideToAnsi(wide.data(), destination, bytes);
}

int WideToUtf8(const wchar_t* source, char* destination, int bytes)
{
    if (!source || !destination)
        return 0;
    return WideToMultiByteCut(CP_UTF8, source, destination, bytes);
}

double WideToDouble(const wchar_t* text)
{
    if (!text)
        return 0.0;
    wchar_t head[20];
    wcsncpy(head, text, 19);
    // wcsncpy leaves out the terminator when the text has 19 or more characters.
    head[19] = 0;
    char narrow[64] = {};
    WideToAnsi(head, narrow, sizeof narrow);
    // atof stops at the first character that does not belong to a number: "12abc" gives 12.
    return atof(narrow);
}

bool IsAllDigits(const wchar_t* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text < L'0' || *text > L'9')
            return false;
    return true;
}

void MakeGuidText(wchar_t* destination)
{
    GUID g{};
    CoCreateGuid(&g);
    // 8 + 4 + 4 + 8 * 2 = 32 digits, and the terminator takes the 33rd place.
    _snwprintf(destination, 33, L"%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
               g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
               g.Data4[7]);
}

void SplitTextA(const char* text, char separator, std::vector<std::string>& list)
{
    if (!text)
        return;
    // Pieces are added after whatever `list` already holds. "a,,b" split at ',' adds "a", "" and
    // "b"; an empty text adds one empty piece.
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p == separator) {
            list.emplace_back(start, p);
            start = p + 1;
        }
    }
    list.emplace_back(start);
}

void CopyTextA(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return;
    // The search stops at size - 1, so a source without a terminator is not read beyond that; a
    // null source gives an empty text.
    size_t n = source ? strnlen(source, size - 1) : 0;
    if (n)
        memcpy(destination, source, n);
    destination[n] = 0;
}

void CopyTextW(wchar_t* destination, size_t size, const wchar_t* source)
{
    if (!destination || size == 0)
        return;
    // `size` counts wchar_t units here, not bytes.
    size_t n = source ? wcsnlen(source, size - 1) : 0;
    if (n)
        wmemcpy(destination, source, n);
    destination[n] = 0;
}

// Returns `size` itself when the field has no terminator.
size_t BoundedLengthA(const char* field, size_t size) { return field ? strnlen(field, size) : 0; }
