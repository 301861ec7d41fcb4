/*
 * Decides where a calibration point may enter a table, and converts between rows and the
 * comma-joined lists of a record. PlacePointInRecord asks PlacePoint for an index, then measures
 * both lists in ANSI bytes. Neither changes the rows, so inserting at the returned index is left
 * to the caller.
 */
#include "admin/fueltable.h"
#include <cstdlib>
#include <cstring>

namespace {
// "5" and "5.0" give the same number and so count as one scale; a text that does not begin with a
// number gives 0.
double Number(const CString& text) { return _wtof(text); }

CString Join(const std::vector<FuelPoint>& rows, bool scales)
{
    CString joined;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i)
            joined += L",";
        joined += scales ? rows[i].strScale : rows[i].strVolume;
    }
    return joined;
}
}  // namespace

int CFuelTable::PlacePoint(const std::vector<FuelPoint>& rows, const CString& scale, const CString& volume)
{
    if (scale.IsEmpty() || volume.IsEmpty())
        return -1;
    const double s = Number(scale), v = Number(volume);
    const size_t n = rows.size();
    if (n == 0)
        return 0;
    // A single row sets no direction yet, so only the scales are compared.
    if (n == 1) {
        const double s0 = Number(rows[0].strScale);
        if (s == s0)
            return -1;
        return s0 > s ? 0 : 1;
    }
    const bool rising = Number(rows[1].strVolume) >= Number(rows[0].strVolume);
    for (size_t i = 0; i < n; ++i) {
        const double rowScale = Number(rows[i].strScale);
        if (rowScale == s)
            return -1;
        // The first larger scale marks the place, and both neighbours must agree with the
        // direction. With rows 10/100 and 20/200, the point 15/150 gets index 1, while 15/200 is
        // refused because 200 is not above 200.
        if (rowScale > s) {
            const double below = Number(rows[i].strVolume);
            const bool fits = rising ? below > v && (i == 0 || Number(rows[i - 1].strVolume) < v)
                                     : below < v && (i == 0 || Number(rows[i - 1].strVolume) > v);
            return fits ? static_cast<int>(i) : -1;
        }
    }
    const double last = Number(rows[n - 1].strVolume);
    return (rising ? v > last : v < last) ? static_cast<int>(n) : -1;
}

int CFuelTable::PlacePointInRecord(const std::vector<FuelPoint>& rows, const CString& scale, const CString& volume)
{
    const int place = PlacePoint(rows, scale, volume);
    if (place < 0)
        return -1;
    // The new texts and one separator join each list (none before the first point).
    const size_t separator = rows.empty() ? 0 : 1;
    // A list of 508 bytes plus a separator and a three-byte text makes 512, one over the limit, so
    // the point is refused.
    if (AnsiLength(JoinScales(rows)) + separator + AnsiLength(scale) > kMaxListChars ||
        AnsiLength(JoinVolumes(rows)) + separator + AnsiLength(volume) > kMaxListChars)
        return -1;
    return place;
}

CString CFuelTable::JoinScales(const std::vector<FuelPoint>& rows) { return Join(rows, true); }
CString CFuelTable::JoinVolumes(const std::vector<FuelPoint>& rows) { return Join(rows, false); }

std::vector<CString> CFuelTable::SplitField(const char* field, size_t size)
{
    std::vector<CString> parts;
    const size_t length = strnlen(field, size);
    if (length == 0)
        return parts;
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(length), nullptr, 0);
    std::wstring text(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0)
        ::MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(length), &text[0], wide);
    size_t start = 0;
    for (;;) {
        // Empty pieces are kept: "10,,30" gives three parts, so positions in the scale and volume
        // lists still correspond.
        const size_t comma = text.find(L',', start);
        parts.push_back(
            CString(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start).c_str()));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

size_t CFuelTable::AnsiLength(const CString& text)
{
    if (text.IsEmpty())
        return 0;
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
}
