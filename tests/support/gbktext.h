// Text in the GBK code page (936) as wide text, whatever the process's ANSI code page.
#pragma once
#include <windows.h>
#include <string.h>
#include <string>

// The bytes up to the first zero or `size`.
inline std::wstring Gbk(const char* bytes, size_t size)
{
    const int length = static_cast<int>(strnlen(bytes, size));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int n = MultiByteToWideChar(936, 0, bytes, length, &text[0], length + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}
