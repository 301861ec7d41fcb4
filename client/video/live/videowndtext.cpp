/*
 * Splices a value into a text at a token's first occurrence; without one, the text comes back
 * unchanged.
 */
#include "video/live/videowndtext.h"
#include <cwchar>

namespace VideoWndRules {
CString Replace(const CString& text, LPCWSTR token, const CString& value)
{
    int at = text.Find(token);
    if (at < 0)
        return text;
    return text.Left(at) + value + text.Mid(at + static_cast<int>(wcslen(token)));
}
}
