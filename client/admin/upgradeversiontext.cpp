#include "upgradeversiontext.h"
#include <cstdio>

std::wstring UpgradeVersionText(const std::string& name, int kind)
{
    const std::wstring asIs(name.begin(), name.end());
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
