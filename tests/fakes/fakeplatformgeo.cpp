// The fake platform's answers about places: the map table's fire-extinguisher points, the
// track-in-fence query, and scripted track and fence answers.
#include <unordered_map>
#include "fakegeoqueries.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fakefleet.h"
#include "fakewire.h"

using namespace FakeWire;

// Copies the routes under m_mutex and works out the points from the copy, so other threads wait
// only for the copying.
std::vector<std::string> CFakePlatform::ResourcePoints()
{
    CFakeRoutes routes;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        routes = m_fleet->Routes();
    }
    return CFakeGeoQueries::ResourcePoints(routes);
}

// Ends in one of three ways: a query that can't be read gets Answer(1), a scripted count goes to
// StreamFenceVisits, and otherwise the visits are worked out from the routes of the vehicles asked
// for.
void CFakePlatform::AnswerFence(CFakeDirTcpConn& conn)
{
    CFakeGeoQueries::FenceQuery query;
    if (!CFakeGeoQueries::ReadFenceQuery(conn.headBytes + conn.body, query)) {
        Write("fence query too short: " + std::to_string(conn.headBytes.size() + conn.body.size()) + " bytes");
        conn.Answer(1);
        return;
    }
    uint64_t scripted;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        scripted = m_fenceVisits;
    }
    // Zero means nothing is scripted. The count was copied under the lock, so a later
    // SetFenceVisits doesn't change an answer already under way.
    if (scripted) {
        StreamFenceVisits(conn, query.deviceIds, scripted);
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
            // Keeps the query's order and its repeats, so an id asked for twice gets its rows
            // twice. Route -1 marks an unknown id, which the loop below skips.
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
    // The answer's command is the request's plus one. If the head can't be sent, the rows are
    // dropped.
    if (!conn.Send(Head(4, static_cast<uint16_t>(conn.head.wCommand + 1), 0, 48)))
        return;
    // The closing packet follows the last row and is sent even when there were no visits.
    rows += SubPacket(14);
    conn.Send(rows);
}

void CFakePlatform::SetTrackScript(uint64_t count, TrackScriptRow row)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Without a row function the count is forced to 0, so a nonzero count is never stored beside a
    // function that can't be called.
    m_trackScriptRows = row ? count : 0;
    m_trackScript = std::move(row);
}

void CFakePlatform::AnswerTrackScript(CFakeDirTcpConn& conn, const CFakeTracks::Query& query, uint32_t cuts,
                                      uint64_t count, const TrackScriptRow& row)
{
    // The announced total has 32 bits: a count of 5000000000 is announced as 4294967295, while the
    // loop below still runs to the full count.
    const uint32_t total = count > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
    Write("track of " + query.idno + " scripted: " +
          (count == kEndlessRows ? std::string("endless") : std::to_string(count) + " points"));
    uint64_t sent = 0;
    bool all = false;
    StreamAnswer(conn, cuts, false, CFakeTracks::kCountKind, total, CFakeTracks::kRowKind,
                 [&](const std::function<bool(const std::string&)>& send) {
        for (uint64_t i = 0; count == kEndlessRows || i < count; ++i) {
            // A refused row ends the stream before it is counted, and it leaves "all" false so
            // that the log says "cut". An endless script can stop in no other way.
            if (!send(row(query.idno, i)))
                return;
            ++sent;
        }
        all = true;
    });
    // Cut: the client closed the connection (or the console cut it) before the last point.
    Write("track answer " + std::string(all ? "ended" : "cut") + " after " + std::to_string(sent) + " points");
}

void CFakePlatform::SetFenceVisits(uint64_t visits)
{
    // Setting 0 returns AnswerFence to visits worked out from the routes.
    std::lock_guard<std::mutex> g(m_mutex);
    m_fenceVisits = visits;
}

void CFakePlatform::StreamFenceVisits(CFakeDirTcpConn& conn, const std::vector<uint32_t>& ids, uint64_t visits)
{
    Write("fence query of " + std::to_string(ids.size()) + " vehicles scripted: " +
          (visits == kEndlessRows ? std::string("endless") : std::to_string(visits) + " visits"));
    uint64_t sent = 0;
    bool open = conn.Send(Head(4, static_cast<uint16_t>(conn.head.wCommand + 1), 0, 48));
    std::string pending;
    // From 2026-12-14 00:00:00, a minute apart, each visit five minutes long.
    SYSTEMTIME day = {};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 14;
    const int64_t first = CFakeTracks::Seconds(day);
    // The check for empty ids keeps i % ids.size() from dividing by zero; such a query gets just
    // the head and the closing packet.
    for (uint64_t i = 0; open && !ids.empty() && (visits == kEndlessRows || i < visits); ++i) {
        // Visit 90 enters at 01:30:00 and leaves at 01:35:00. The times start again after 100000
        // visits, about 69 days, so an endless answer stays within a short span of dates.
        const SYSTEMTIME enter = CFakeTracks::Calendar(first + static_cast<int64_t>(i % 100000) * 60);
        const SYSTEMTIME leave = CFakeTracks::Calendar(first + static_cast<int64_t>(i % 100000) * 60 + 300);
        std::string row;
        // The vehicles take turns: with three ids, visits 0 to 3 belong to the first, second,
        // third and first again.
        PutU32(row, ids[i % ids.size()]);
        PutU32(row, CFakeFleet::PackTime(enter.wYear, enter.wMonth, enter.wDay, enter.wHour, enter.wMinute,
                                         enter.wSecond));
        PutU32(row, CFakeFleet::PackTime(leave.wYear, leave.wMonth, leave.wDay, leave.wHour, leave.wMinute,
                                         leave.wSecond));
        for (uint32_t v : {113900000u, 22500000u, 113901000u, 22501000u})
            PutU32(row, v);
        // The seven fields above are filled up with zeros to the fixed row size.
        row.resize(CFakeGeoQueries::kFenceRowBytes, '\0');
        pending += DataSubPacket(0, CFakeGeoQueries::kFenceRowKind, row);
        ++sent;
        // Rows go out in batches of at least 64 KiB, cut between whole packets. A failed send
        // clears "open", which is what stops an endless answer.
        if (pending.size() >= 65536) {
            open = conn.Send(pending);
            pending.clear();
        }
    }
    if (open)
        conn.Send(pending + SubPacket(14));
    Write("fence answer of " + std::to_string(sent) + " rows");
}
