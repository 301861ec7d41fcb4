/*
 * Turns the editor's wide text into what a record stores: fixed 8-bit fields, shortened coordinate
 * lists and small numeric codes. ApplyMarkerChoice fills a record through PutAnsiField and
 * CoordSystemForMapType. The list functions stand apart from it and treat the longitude and
 * latitude at the same index as one point.
 */
#include "map/markereditorrecord.h"
#include <cstring>
#include <vector>
#include "uiformat.h"

void PutAnsiField(char* field, size_t width, const CString& text, size_t maxChars, UINT codePage)
{
    if (!field || width == 0)
        return;
    // Zeroing the whole field supplies the NUL and leaves no bytes of an older, longer text
    // behind.
    std::memset(field, 0, width);
    const wchar_t* p = text.GetString();
    const size_t length = static_cast<size_t>(text.GetLength());
    size_t used = 0;
    size_t chars = 0;
    for (size_t i = 0; i < length && chars < maxChars;) {
        // A surrogate pair is one character.
        const int units = (IS_HIGH_SURROGATE(p[i]) && i + 1 < length && IS_LOW_SURROGATE(p[i + 1])) ? 2 : 1;
        char bytes[8] = {};
        int n = WideCharToMultiByte(codePage, 0, p + i, units, bytes, sizeof(bytes), nullptr, nullptr);
        // One byte is held back for the NUL. With a width of 5, two two-byte characters fill 4
        // bytes; a third would need 6, so the copy stops there.
        if (n <= 0 || used + static_cast<size_t>(n) > width - 1)
            break;
        std::memcpy(field + used, bytes, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
        i += static_cast<size_t>(units);
        ++chars;
    }
}

namespace {
// Offsets of the ends of the first 1, 2, ... points (the comma after each, or the list's end).
std::vector<size_t> PointEnds(const std::string& list)
{
    std::vector<size_t> ends;
    if (list.empty())
        return ends;
    for (size_t at = list.find(','); at != std::string::npos; at = list.find(',', at + 1))
        ends.push_back(at);
    ends.push_back(list.size());
    return ends;
}
}

void CutToSamePoint(std::string& longitudes, std::string& latitudes, size_t limit)
{
    if (longitudes.size() <= limit && latitudes.size() <= limit)
        return;
    const std::vector<size_t> lonEnds = PointEnds(longitudes);
    const std::vector<size_t> latEnds = PointEnds(latitudes);
    size_t points = std::min(lonEnds.size(), latEnds.size());
    // With a limit of 6, "10,20,30" ends its points at 2, 5 and 8, and "1,2,3" at 1, 3 and 5. The
    // third point fails on 8, so "10,20" and "1,2" remain.
    while (points > 0 && (lonEnds[points - 1] > limit || latEnds[points - 1] > limit))
        --points;
    longitudes.resize(points ? lonEnds[points - 1] : 0);
    latitudes.resize(points ? latEnds[points - 1] : 0);
}

void GetEndPairs(const CString& longitudes, const CString& latitudes, CString& first, CString& last)
{
    first.Empty();
    last.Empty();
    std::vector<CString> lons, lats;
    if (!longitudes.IsEmpty())
        SplitText(longitudes, L',', lons);
    if (!latitudes.IsEmpty())
        SplitText(latitudes, L',', lats);
    const size_t pairs = std::min(lons.size(), lats.size());
    if (pairs == 0)
        return;
    first = lons[0] + L"," + lats[0];
    // With a single pair, first and last are the same.
    last = lons[pairs - 1] + L"," + lats[pairs - 1];
}

std::string ToAnsiText(const CString& text, UINT codePage)
{
    const int length = text.GetLength();
    if (length == 0)
        return std::string();
    // The first call only measures. The explicit length keeps a terminating NUL out of the count.
    const int bytes = WideCharToMultiByte(codePage, 0, text.GetString(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, text.GetString(), length, &out[0], bytes, nullptr, nullptr);
    return out;
}

int16_t CoordSystemForMapType(int mapType)
{
    if (mapType == 0 || mapType == 2)
        return 1;
    if (mapType == 3)
        return 2;
    return 0;
}

bool ApplyMarkerChoice(MapMarkerRecord& record, const MarkerEditorChoice& choice, UINT codePage)
{
    // Tested before the first write, so a refused choice leaves the record untouched. Only
    // emptiness is checked; the caller does the trimming.
    if (choice.name.IsEmpty())
        return false;
    PutAnsiField(record.szName, sizeof(record.szName), choice.name, kMarkerNameChars, codePage);
    PutAnsiField(record.szDescription, sizeof(record.szDescription), choice.description, kMarkerDescriptionChars,
                 codePage);
    PutAnsiField(record.szColor, sizeof(record.szColor), choice.colour, kMarkerColourChars, codePage);
    // Stored types count from 1: the default index 6 is stored as 7.
    record.nType = choice.typeIndex + 1;
    record.nShared = choice.shared ? 1 : 0;
    record.nExtinguishers = static_cast<int16_t>(choice.extinguishers);
    record.nCoordSystem = CoordSystemForMapType(choice.mapType);
    return true;
}
