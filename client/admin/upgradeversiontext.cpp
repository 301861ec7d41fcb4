#include "admin/upgradeversiontext.h"
#include <windows.h>
#include <cstdio>

namespace {
// Names come from file names in the ANSI code page (Chinese names on the target systems).
std::wstring Widen(const std::string& name)
{
    if (name.empty())
        return std::wstring();
    const int n = ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring(name.begin(), name.end());
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &out[0], n);
    return out;
}
}  // namespace

std::wstring UpgradeVersionText(const std::string& name, int kind)
{
    const std::wstring asIs = Widen(name);
    // A shorter name has no date in it: it is never read past its end.
    if (kind != 3 || name.size() < 16)
        return asIs;
    const char* h = name.c_str();
    const bool model = h[10] == '3' &&
                       ((h[11] == '3' && h[8] == '5' && h[9] == '9') || (h[11] == '5' && h[8] == '1' && h[9] == '5'));
    if (!model)
        return asIs;
    wchar_t text[32];
    swprintf(text, 32, L"%c%c%c%c-%c%c-%c%c %c%c:%c%c %c%c%c%c", h[6], h[7], h[4], h[5], h[2], h[3], h[0], h[1], h[14],
             h[15], h[12], h[13], '3', h[11], h[8], h[9]);
    return text;
}
