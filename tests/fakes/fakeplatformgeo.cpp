// The fake platform's answers about places: the map table's fire-extinguisher points and the
// track-in-fence query.
#include <unordered_map>
#include "fakegeoqueries.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fakewire.h"

using namespace FakeWire;

std::vector<std::string> CFakePlatform::ResourcePoints()
{
    CFakeRoutes routes;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        routes = m_fleet->Routes();
    }
    return CFakeGeoQueries::ResourcePoints(routes);
}

void CFakePlatform::AnswerFence(CFakeDirTcpConn& conn)
{
    CFakeGeoQueries::FenceQuery query;
    if (!CFakeGeoQueries::ReadFenceQuery(conn.headBytes + conn.body, query)) {
        Write("fence query too short: " + std::to_string(conn.headBytes.size() + conn.body.size()) + " bytes");
        conn.Answer(1);
        return;
    }
    // Device id -> its route; an id the fleet does not hold has no history.
    std::vector<std::pair<uint32_t, int>> asked;
    CFakeRoutes routes;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        routes = m_fleet->Routes();
        // By id once: a query over a whole large fleet would otherwise search the fleet for every id.
        std::unordered_map<uint32_t, int> routeOf;
        for (const CFakeFleet::Vehicle& v : m_fleet->Vehicles())
            routeOf[static_cast<uint32_t>(v.nId)] = static_cast<int>(v.nRoute);
        for (uint32_t id : query.deviceIds) {
            const auto found = routeOf.find(id);
            asked.emplace_back(id, found == routeOf.end() ? -1 : found->second);
        }
    }
    std::string rows;
    size_t visits = 0;
    for (const auto& a : asked)
        if (a.second >= 0)
            visits += CFakeGeoQueries::FenceVisits(routes, static_cast<uint32_t>(a.second), a.first, query,
                                                   [&](const std::string& row) {
                rows += DataSubPacket(0, CFakeGeoQueries::kFenceRowKind, row);
            });
    Write("fence query of " + std::to_string(query.deviceIds.size()) + " vehicles from " +
          std::to_string(CFakeTracks::Seconds(query.begin)) + " to " + std::to_string(CFakeTracks::Seconds(query.end)) +
          ", shape " + std::to_string(query.shapeType) + ", " + std::to_string(query.longitudes.size()) +
          " corners: " + std::to_string(visits) + " visits");
    if (!conn.Send(Head(4, static_cast<uint16_t>(conn.head.wCommand + 1), 0, 48)))
        return;
    rows += SubPacket(14);
    conn.Send(rows);
}
