/*
 * Converts UTF-16 to the ANSI code page and formats narrow text, both by asking for the length
 * first and then filling a string of that size.
 */
#include "cstringa.h"
#include <cstdarg>
#include <cstdio>

CStringA::CStringA(LPCWSTR text)
{
    if (!text || !*text)
        return;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return;
    m_str.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, text, -1, &m_str[0], n, nullptr, nullptr);
    m_str.resize(static_cast<size_t>(n - 1));
}

void CStringA::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up a list, so it reads a copy and leaves args for the second pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
        va_end(args);
        return;
    }
    m_str.assign(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&m_str[0], m_str.size(), format, args);
    m_str.resize(static_cast<size_t>(n));
    va_end(args);
}
