#pragma once
#include <windows.h>
#include <cstring>
#include <memory>
#include "cstring.h"

// An ANSI text of an answer or a record, read no further than `maxBytes`.
inline CString BoundedAnsi(const char* text, size_t maxBytes)
{
    if (!text)
        return CString();
    const int length = static_cast<int>(strnlen(text, maxBytes));
    if (length == 0)
        return CString();
    std::unique_ptr<wchar_t[]> wide(new wchar_t[length + 1]());
    const int made = MultiByteToWideChar(CP_ACP, 0, text, length, wide.get(), length);
    wide[made > 0 ? made : 0] = 0;
    return CString(wide.get());
}

// The longest device number an answer or a record carries.
constexpr size_t kDeviceIdBytes = 32;
