/*
 * Turns callers' texts into degrees, lists of degrees and colours, and turns degrees back into
 * text. Single values and list elements both pass through ParseNumber and then InRange;
 * ParseNumber tries ParsePlainDecimal first and leaves what that refuses to wcstod. Output
 * parameters are written only after the whole text has passed, so a refused text leaves the
 * caller's value as it was.
 */
#include "degreetext.h"
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace {
// Longer texts are not degrees; the bound also keeps a hostile text from being scanned whole.
const size_t kMaxNumberText = 40;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The usual "-103.851234": at most 17 digits and no exponent, read without the C library, which
// costs more than the rest of a track point. Exact: the digits fit a double's mantissa and the
// power of ten is exact, so the one division rounds once, as wcstod does.
bool ParsePlainDecimal(const wchar_t* text, size_t length, double& value)
{
    static const double kPowers[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                     1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < length; ++i) {
        wchar_t c = text[i];
        if (c == L'.' && !point) {
            point = true;
            continue;
        }
        if (c < L'0' || c > L'9')
            return false;
        // Fifteen digits keep the mantissa below 2^53, where a double holds every integer exactly,
        // and keep the index into kPowers in bounds. Leading zeros count too; longer numbers go to
        // wcstod.
        if (++digits > 15)
            return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - L'0');
        if (point)
            ++decimals;
    }
    if (digits == 0)
        return false;
    // For "-103.851234" the mantissa is 103851234 with 6 decimals, so 103851234 / 1e6 gives
    // 103.851234 and the sign follows.
    double result = static_cast<double>(mantissa) / kPowers[decimals];
    value = negative ? -result : result;
    return true;
}

bool ParseNumber(const wchar_t* begin, const wchar_t* end, double& value)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    if (begin == end || static_cast<size_t>(end - begin) > kMaxNumberText)
        return false;
    // wcstod needs a terminated text, while a list element ends at a comma, so the characters are
    // copied while they are checked.
    wchar_t buffer[kMaxNumberText + 1];
    size_t length = static_cast<size_t>(end - begin);
    for (size_t i = 0; i < length; ++i) {
        // Only plain decimal notation: no hex, no "inf" or "nan" spellings.
        wchar_t c = begin[i];
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
            return false;
        buffer[i] = c;
    }
    buffer[length] = 0;
    double fast = 0;
    if (ParsePlainDecimal(buffer, length, fast)) {
        value = fast;
        return true;
    }
    wchar_t* stop = nullptr;
    double parsed = wcstod(buffer, &stop);
    // The character check lets "1-2" and "1e999" through: the first stops wcstod early, the second
    // overflows to infinity, and both are refused here.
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
    // At most 56 characters are looked at, however long the text is.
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
        // An empty element fails in ParseNumber, so ",1", "1,,2" and a lone "," are all refused.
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
        // Each digit shifts the earlier ones up by four bits: "FF8000" ends as 0xFF8000, with the
        // first pair in the highest byte.
        value = value * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : c - L'a' + 10);
    }
    // Short forms such as "#FFF" and a lone "#" end here.
    if (digits != 6)
        return false;
    rgb = value;
    return true;
}

std::wstring FormatDegrees(double value)
{
    wchar_t text[48];
    // _snwprintf writes no terminator when the text fills the space, so the last element is set by
    // hand.
    _snwprintf(text, 47, L"%.6f", value);
    text[47] = 0;
    return text;
}

std::wstring BoundedText(const wchar_t* text, size_t limit)
{
    if (!text)
        return std::wstring();
    // wcsnlen stops at the limit, so nothing past it is read even when no terminator comes.
    return std::wstring(text, wcsnlen(text, limit));
}
