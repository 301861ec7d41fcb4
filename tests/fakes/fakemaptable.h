#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The operator's map table as the fake platform keeps it: the seeded points and area near the
// fleet's city, then what the operator adds (markers of 672 bytes, routes of 220672 bytes). Markers
// and routes share one id counter, as the platform deletes both through the marker delete. Any thread.
class CFakeMapTable {
public:
    enum : size_t { kMarkerBytes = 672, kRouteBytes = 220672, kFirstNewId = 1001 };

    // The seeded entries, once, around the city's centre in degrees, and after them the further
    // markers `more` makes (asked only when the table is seeded).
    void Seed(double longitude, double latitude, const std::function<std::vector<std::string>()>& more = {});
    // The record kept with a new id written at byte 0; the id.
    uint32_t AddMarker(const std::string& record);
    uint32_t AddRoute(const std::string& route);
    // False when no marker or route has the id.
    bool Delete(uint32_t id);
    bool Has(uint32_t id);
    // The download's body: u32 markers, u32 routes, u32 0, the markers, then the routes.
    std::string Body();

    // The seeded records of the city, in the table's order.
    static std::vector<std::string> SeededMarkers(double longitude, double latitude);
    // A 672-byte marker: shape 1 point, 2 and 3 areas; texts in the ANSI code page.
    static std::string MarkerRecord(int32_t id, int32_t shape, const std::string& name, const std::string& longitudes,
                                    const std::string& latitudes);

private:
    uint32_t Add(const std::string& record, size_t bytes, std::vector<std::string>& list);

    std::mutex m_mutex;
    bool m_bSeeded = false;
    uint32_t m_nextId = kFirstNewId;
    std::vector<std::string> m_markers;
    std::vector<std::string> m_routes;
};
