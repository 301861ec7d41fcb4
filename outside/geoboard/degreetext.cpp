#include "degreetext.h"
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace {
// Longer texts are not degrees; the bound also keeps a hostile text from being scanned whole.
const size_t kMaxNumberText = 40;

bool ParseNumber(const wchar_t* begin, const wchar_t* end, double& value)
{
    while (begin < end && iswspace(*begin))
        ++begin;
    while (end > begin && iswspace(end[-1]))
        --end;
    if (begin == end || static_cast<size_t>(end - begin) > kMaxNumberText)
        return false;
    wchar_t buffer[kMaxNumberText + 1];
    size_t length = static_cast<size_t>(end - begin);
    for (size_t i = 0; i < length; ++i) {
        // Only plain decimal notation: no hex, no "inf" or "nan" spellings.
        wchar_t c = begin[i];
        if (!(iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
            return false;
        buffer[i] = c;
    }
    buffer[length] = 0;
    wchar_t* stop = nullptr;
    double parsed = wcstod(buffer, &stop);
    if (stop != buffer + length || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool InRange(double value, bool latitude) { return latitude ? std::fabs(value) <= 90.0 : std::fabs(value) <= 180.0; }

bool ParseDegrees(const wchar_t* text, bool latitude, double& value)
{
    if (!text)
        return false;
    size_t length = wcsnlen(text, kMaxNumberText + 16);
    double parsed = 0;
    if (!ParseNumber(text, text + length, parsed) || !InRange(parsed, latitude))
        return false;
    value = parsed;
    return true;
}
}  // namespace

bool ParseLongitude(const wchar_t* text, double& value) { return ParseDegrees(text, false, value); }

bool ParseLatitude(const wchar_t* text, double& value) { return ParseDegrees(text, true, value); }

bool ParseDegreeList(const wchar_t* text, bool latitude, std::vector<double>& values)
{
    if (!text || !*text)
        return false;
    std::vector<double> parsed;
    const wchar_t* at = text;
    for (;;) {
        const wchar_t* comma = wcschr(at, L',');
        const wchar_t* end = comma ? comma : at + wcslen(at);
        double value = 0;
        // A trailing "," (as lists built by appending "x," end) closes the list.
        if (!comma && end == at && !parsed.empty())
            break;
        if (!ParseNumber(at, end, value) || !InRange(value, latitude))
            return false;
        parsed.push_back(value);
        if (!comma)
            break;
        at = comma + 1;
    }
    values.swap(parsed);
    return true;
}

bool ParseColour(const wchar_t* text, uint32_t fallback, uint32_t& rgb)
{
    if (!text || !*text) {
        rgb = fallback;
        return true;
    }
    if (*text == L'#')
        ++text;
    uint32_t value = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        if (digits == 6 || !iswxdigit(*text))
            return false;
        wchar_t c = towlower(*text);
        value = value * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : c - L'a' + 10);
    }
    if (digits != 6)
        return false;
    rgb = value;
    return true;
}

std::wstring FormatDegrees(double value)
{
    wchar_t text[48];
    _snwprintf(text, 47, L"%.6f", value);
    text[47] = 0;
    return text;
}

std::wstring BoundedText(const wchar_t* text, size_t limit)
{
    if (!text)
        return std::wstring();
    return std::wstring(text, wcsnlen(text, limit));
}
