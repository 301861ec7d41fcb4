/*
 * Decodes a fence request from fixed byte offsets, turns a vehicle's GPS history into rows of
 * visits to the fenced area, and builds the map's point records. ReadFenceQuery fills a
 * FenceQuery; FenceVisits passes its times to CFakeTracks::Rows and tests the fixed points that
 * come back against its corners with InsideArea. Each visit goes to the caller's callback as soon
 * as its exit is known. Positions are integer millionths of a degree in the records and degrees in
 * the area test.
 */
#include "fakegeoqueries.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "fakefleet.h"
#include "faketracks.h"
#include "fakewire.h"

using namespace FakeWire;

const int CFakeGeoQueries::kExtinguishers[kPointCount] = {12, 8, 5, 20};

namespace {
// Shares its index with kExtinguishers, so the East depot holds 12; both lists must keep the same
// order.
const char* const kPointNames[CFakeGeoQueries::kPointCount] = {"East depot", "Fire station", "West depot",
                                                              "Bus terminal"};
// Head offsets after the 48-byte header.
const size_t kCountAt = 48, kBeginAt = 52, kEndAt = 68, kValue1At = 84, kValue2At = 88, kLongitudesAt = 96,
             kLatitudesAt = 352, kIdsAt = 640;
// GPS block offsets in a track row (kind, device number [68], then the block).
const size_t kBlockAt = 72, kTimeAt = kBlockAt, kStatusAt = kBlockAt + 16, kLongitudeAt = kBlockAt + 40,
             kLatitudeAt = kBlockAt + 44;

// Reads a comma-separated list from a text field of at most 256 bytes, which need not end in a
// zero byte. Empty pieces are skipped, so "1.5,,2" gives two values, not three.
std::vector<double> Numbers(const std::string& request, size_t at)
{
    std::vector<double> values;
    const std::string text(request.data() + at, strnlen(request.data() + at, 256));
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > start)
            values.push_back(atof(text.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return values;
}

// Six decimals keep every millionth: 113900400 becomes "113.900400".
std::string Degrees(int32_t millionths)
{
    char text[32];
    snprintf(text, sizeof text, "%f", millionths / 1e6);
    return text;
}
}  // namespace

bool CFakeGeoQueries::ReadFenceQuery(const std::string& request, FenceQuery& query)
{
    // The corner texts end at 352 + 256 = 608, so this check also keeps the reads in Numbers
    // within the request.
    if (request.size() < kIdsAt)
        return false;
    const uint32_t count = GetU32(request, kCountAt);
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
    // overflowing: 648 bytes leave room for (648 - 640) / 4 = 2 ids. The query is still untouched
    // when this fails.
    if (count > (request.size() - kIdsAt) / 4)
        return false;
    memcpy(&query.begin, request.data() + kBeginAt, sizeof query.begin);
    memcpy(&query.end, request.data() + kEndAt, sizeof query.end);
    query.coordinateKind = GetU32(request, kValue1At);
    query.shapeType = GetU32(request, kValue2At);
    query.longitudes = Numbers(request, kLongitudesAt);
    query.latitudes = Numbers(request, kLatitudesAt);
    query.deviceIds.clear();
    for (uint32_t i = 0; i < count; ++i)
        query.deviceIds.push_back(GetU32(request, kIdsAt + 4 * i));
    return true;
}

bool CFakeGeoQueries::InsideArea(const std::vector<double>& longitudes, const std::vector<double>& latitudes,
                                 double longitude, double latitude)
{
    // A corner without its partner in the other list is ignored.
    const size_t n = longitudes.size() < latitudes.size() ? longitudes.size() : latitudes.size();
    bool inside = false;
    // j trails i and starts at the last corner, so the edge that closes the area is tested too;
    // without corners nothing is inside.
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const double yi = latitudes[i], yj = latitudes[j], xi = longitudes[i], xj = longitudes[j];
        // Counts the edges crossed to the east of the point; an odd number means inside. In a
        // square from 0 to 10, the point (5, 5) crosses only the edge at 10. The first condition
        // also rules out yi == yj, so the division is never by zero.
        if ((yi > latitude) != (yj > latitude) && longitude < (xj - xi) * (latitude - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

size_t CFakeGeoQueries::FenceVisits(const CFakeRoutes& routes, uint32_t route, uint32_t deviceId,
                                    const FenceQuery& query, const std::function<void(const std::string& row)>& each)
{
    CFakeTracks::Query track;
    track.begin = query.begin;
    track.end = query.end;
    bool inside = false;
    uint32_t enterTime = 0;
    int32_t enterLongitude = 0, enterLatitude = 0;
    size_t visits = 0;
    auto give = [&](uint32_t leaveTime, int32_t leaveLongitude, int32_t leaveLatitude) {
        std::string row;
        PutU32(row, deviceId);
        PutU32(row, enterTime);
        PutU32(row, leaveTime);
        PutU32(row, static_cast<uint32_t>(enterLongitude));
        PutU32(row, static_cast<uint32_t>(enterLatitude));
        PutU32(row, static_cast<uint32_t>(leaveLongitude));
        PutU32(row, static_cast<uint32_t>(leaveLatitude));
        row.resize(kFenceRowBytes, '\0');
        each(row);
        ++visits;
    };
    CFakeTracks::Rows(routes, route, track, [&](const std::string& point) {
        // A point without a fix leaves `inside` as it was, so a gap in reception neither ends a
        // visit nor splits it in two.
        if (!(GetU32(point, kStatusAt) & CFakeRoutes::kFix))
            return true;
        const int32_t longitude = static_cast<int32_t>(GetU32(point, kLongitudeAt));
        const int32_t latitude = static_cast<int32_t>(GetU32(point, kLatitudeAt));
        const bool in = InsideArea(query.longitudes, query.latitudes, longitude / 1e6, latitude / 1e6);
        if (in && !inside) {
            enterTime = GetU32(point, kTimeAt);
            enterLongitude = longitude;
            enterLatitude = latitude;
        } else if (!in && inside) {
            // The exit carries the time and place of the first point outside, not of the last one
            // inside.
            give(GetU32(point, kTimeAt), longitude, latitude);
        }
        inside = in;
        return true;
    });
    // Still inside when the range ends: no exit.
    if (inside)
        give(0, 0, 0);
    return visits;
}

void CFakeGeoQueries::PointPosition(const CFakeRoutes& routes, int point, int32_t& longitude, int32_t& latitude)
{
    // Beside where vehicle `point` starts, a little to the north-east.
    const CFakeRoutes::State s = routes.At(static_cast<uint32_t>(point), 0);
    longitude = s.nLongitude + 400;
    latitude = s.nLatitude + 300;
}

std::vector<std::string> CFakeGeoQueries::ResourcePoints(const CFakeRoutes& routes)
{
    std::vector<std::string> records;
    for (int i = 0; i < kPointCount; ++i) {
        int32_t longitude, latitude;
        PointPosition(routes, i, longitude, latitude);
        std::string r;
        PutU32(r, static_cast<uint32_t>(kFirstPointId + i));
        PutU32(r, 1);  // a point
        PutU32(r, 3);  // type
        PutU32(r, 0);
        PutU32(r, 1);  // shared
        PutText(r, kPointNames[i], 32);
        PutText(r, Degrees(longitude), 256);
        PutText(r, Degrees(latitude), 256);
        PutText(r, "C81E1E", 10);
        PutText(r, "fire extinguishers kept here", 64);
        // The count lands at byte 638: five 4-byte numbers, then texts of 32, 256, 256, 10 and 64
        // bytes. Changing a width above moves it.
        PutU16(r, static_cast<uint16_t>(kExtinguishers[i]));
        PutU16(r, 1);
        r.resize(672, '\0');
        records.push_back(r);
    }
    return records;
}
