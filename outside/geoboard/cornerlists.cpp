/*
 * Joins corner coordinates into two comma-separated texts, building both in local strings and
 * swapping them into the caller's at the end.
 */
#include "cornerlists.h"
#include "degreetext.h"

void BuildCornerLists(const std::vector<std::pair<double, double>>& corners, std::wstring& longitudes,
                      std::wstring& latitudes, size_t limit)
{
    std::wstring lons, lats;
    for (const auto& corner : corners) {
        std::wstring lon = FormatDegrees(corner.first), lat = FormatDegrees(corner.second);
        size_t separator = lons.empty() ? 0 : 1;
        // Both lists are measured before either grows, so they stop together at the same corner.
        if (lons.size() + separator + lon.size() > limit || lats.size() + separator + lat.size() > limit)
            break;
        if (separator) {
            lons += L',';
            lats += L',';
        }
        lons += lon;
        lats += lat;
    }
    longitudes.swap(lons);
    latitudes.swap(lats);
}
