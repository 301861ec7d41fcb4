/*
 * Keeps markers and routes as finished byte records in two lists and hands them out joined into
 * one download body. Each record carries its id in its first four bytes, and Delete and Has find
 * it by reading them, so there is no separate index. One mutex guards the lists, the id counter
 * and the seeded flag.
 */
#include "fakemaptable.h"
#include <cstdio>
#include <initializer_list>
#include "fakewire.h"

using namespace FakeWire;

namespace {
// A record too short to hold an id counts as id 0, which Add never gives, as its counter starts at
// 1001.
uint32_t IdOf(const std::string& record) { return record.size() >= 4 ? GetU32(record, 0) : 0; }

// Needs a record of at least 4 bytes, or it would grow; Add sets the full size first.
void SetId(std::string& record, uint32_t id)
{
    std::string bytes;
    PutU32(bytes, id);
    record.replace(0, 4, bytes);
}

// "%f" texts of the centre moved by the given degrees, joined by ",".
std::string Around(double centre, std::initializer_list<double> offsets)
{
    // Six decimals each: centre 120.5 with offsets 0 and 0.006 gives "120.500000,120.506000".
    std::string list;
    for (double d : offsets) {
        char text[32];
        snprintf(text, sizeof text, "%f", centre + d);
        list += (list.empty() ? "" : ",") + std::string(text);
    }
    return list;
}
}  // namespace

// Id at 0, shape kind at 4, type at 8, shared at 16, name [32] at 20, longitude and latitude texts
// [256] at 52 and 308, colour [10] at 564 ("RRGGBB": points red, areas blue), description [64] at 574,
// coordinate system at 640.
std::string CFakeMapTable::MarkerRecord(int32_t id, int32_t shape, const std::string& name,
                                        const std::string& longitudes, const std::string& latitudes)
{
    std::string r;
    PutU32(r, static_cast<uint32_t>(id));
    PutU32(r, static_cast<uint32_t>(shape));
    PutU32(r, 1);
    PutU32(r, 0);
    PutU32(r, 1);
    PutText(r, name, 32);
    PutText(r, longitudes, 256);
    PutText(r, latitudes, 256);
    PutText(r, shape == 1 ? "D7263D" : "1F6FB4", 10);
    PutText(r, "made by the fake platform", 64);
    // Fills bytes 638 and 639, so that the next value lands at 640.
    PutU16(r, 0);
    PutU16(r, 1);
    r.resize(kMarkerBytes, '\0');
    return r;
}

std::vector<std::string> CFakeMapTable::SeededMarkers(double longitude, double latitude)
{
    // Three points and an area near the centre of the city the fleet drives in.
    return {
        MarkerRecord(1, 1, "North depot", Around(longitude, {0.002}), Around(latitude, {0.015})),
        MarkerRecord(2, 1, "Harbour gate", Around(longitude, {0.070}), Around(latitude, {0.030})),
        MarkerRecord(3, 1, "Fuel station", Around(longitude, {0.030}), Around(latitude, {0.020})),
        MarkerRecord(4, 2, "Depot yard", Around(longitude, {0.000, 0.006, 0.006, 0.000}),
                     Around(latitude, {0.012, 0.012, 0.018, 0.018})),
    };
}

// Runs `more` with the mutex held, so it must not call the table's locking methods. Its records
// are stored as they come and need the full marker size and ids of their own.
void CFakeMapTable::Seed(double longitude, double latitude, const std::function<std::vector<std::string>()>& more)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_bSeeded)
        return;
    m_bSeeded = true;
    std::vector<std::string> seeded = SeededMarkers(longitude, latitude);
    if (more) {
        const std::vector<std::string> further = more();
        seeded.insert(seeded.end(), further.begin(), further.end());
    }
    // Put in front, so the seeded entries lead even if the operator added a marker before the
    // seeding.
    m_markers.insert(m_markers.begin(), seeded.begin(), seeded.end());
}

uint32_t CFakeMapTable::AddMarker(const std::string& record) { return Add(record, kMarkerBytes, m_markers); }

uint32_t CFakeMapTable::AddRoute(const std::string& route) { return Add(route, kRouteBytes, m_routes); }

// Cuts or pads the record to the fixed size, since Body sends no lengths and a reader has to split
// by size. Whatever id the caller wrote is replaced, and a deleted id is not given again.
uint32_t CFakeMapTable::Add(const std::string& record, size_t bytes, std::vector<std::string>& list)
{
    std::string kept = record;
    kept.resize(bytes, '\0');
    std::lock_guard<std::mutex> g(m_mutex);
    const uint32_t id = m_nextId++;
    SetId(kept, id);
    list.push_back(kept);
    return id;
}

bool CFakeMapTable::Delete(uint32_t id)
{
    std::lock_guard<std::mutex> g(m_mutex);
    for (std::vector<std::string>* list : {&m_markers, &m_routes}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (IdOf(*it) == id) {
                // Erasing makes the iterator invalid, so the loop has to end here.
                list->erase(it);
                return true;
            }
        }
    }
    return false;
}

bool CFakeMapTable::Has(uint32_t id)
{
    std::lock_guard<std::mutex> g(m_mutex);
    for (const std::vector<std::string>* list : {&m_markers, &m_routes})
        for (const std::string& record : *list)
            if (IdOf(record) == id)
                return true;
    return false;
}

// Counts and records are taken under one lock, so they agree. Four markers and one route make 12 +
// 4 * 672 + 220672 = 223372 bytes.
std::string CFakeMapTable::Body()
{
    std::lock_guard<std::mutex> g(m_mutex);
    std::string body;
    PutU32(body, static_cast<uint32_t>(m_markers.size()));
    PutU32(body, static_cast<uint32_t>(m_routes.size()));
    PutU32(body, 0);
    for (const std::string& marker : m_markers)
        body += marker;
    for (const std::string& route : m_routes)
        body += route;
    return body;
}
