// The fake platform's report queries over the directory's TCP side: the track of a vehicle's day,
// the alarm, user and transparent-data logs, streamed in sends of about 64 KB that the console can
// stall and cut, pages answered with more rows than asked or without end, and a hostile server's
// queries answered a byte a second.
#include "fakeplatform.h"
#include "fakeplatformparts.h"
#include "faketracks.h"

using namespace FakePlatformParts;
using namespace FakeWire;

// The header at once, then a valid answer of 100 empty rows and its end, one byte a second, until
// the client gives up or the platform stops.
void CFakePlatform::TrickleQuery(CFakeDirTcpConn& conn)
{
    const uint16_t command = conn.head.wCommand;
    // The row kind must fit the query, or the client could not read the rows: command 3 takes 4,
    // 14 takes 5, 11 takes 18 and the rest 6.
    const uint32_t rowKind = command == 3 ? 4 : command == 14 ? 5 : command == 11 ? 18 : 6;
    Write("query " + Numbers(4, command) + " answered a byte a second");
    if (!conn.Send(Head(4, static_cast<uint16_t>(command + 1), 0, 48)))
        return;
    std::string rows;
    for (int i = 0; i < 100; ++i)
        rows += DataSubPacket(0, rowKind, std::string(64, '\0'));
    rows += SubPacket(14);
    // The wait on the stop event is also the one-second pace, so a platform stop ends it at once.
    // The rows alone hold 100 * 64 = 6400 bytes, so a patient client waits over an hour and three
    // quarters.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!conn.Send(rows.substr(i, 1)) || WaitForSingleObject(conn.StopEvent(), 1000) == WAIT_OBJECT_0)
            return;
}

// The count first, then the rows, then the end, in sends of about 64 KB; a cut between two sends
// closes the connection mid-answer.
void CFakePlatform::AnswerTrack(CFakeDirTcpConn& conn)
{
    CFakeTracks::Query query;
    if (!CFakeTracks::ReadQuery(conn.headBytes + conn.body, query)) {
        Write("track query too short: " + std::to_string(conn.headBytes.size() + conn.body.size()) + " bytes");
        conn.Answer(1);
        return;
    }
    CFakeRoutes routes;
    // Stays -1 for a vehicle the fleet does not know; such a query still gets a proper answer,
    // with a count of 0 and no rows.
    int route = -1;
    uint32_t cuts, stallRows;
    bool stall, wild;
    TrackScriptRow script;
    uint64_t scriptRows = 0;
    {
        // One lock takes a consistent copy of the routes and the console's switches. It must be
        // released before streaming, because StreamAnswer locks m_mutex again to look for a cut.
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(query.idno);
        if (at >= 0)
            route = static_cast<int>(m_fleet->Vehicles()[static_cast<size_t>(at)].nRoute);
        routes = m_fleet->Routes();
        cuts = m_trackCuts;
        stall = m_trackStall;
        stallRows = m_trackStallRows;
        wild = m_trackWild;
        script = m_trackScript;
        scriptRows = m_trackScriptRows;
    }
    // A script replaces the route's points altogether; the stall and wild switches are not passed
    // on to it, only the cut counter is.
    if (script) {
        AnswerTrackScript(conn, query, cuts, scriptRows, script);
        return;
    }
    const size_t total = route < 0 ? 0 : CFakeTracks::Count(routes, static_cast<uint32_t>(route), query);
    char line[200];
    snprintf(line, sizeof line, "track of %s from %lld to %lld, distance %u, parking %u: %zu points",
             query.idno.c_str(), static_cast<long long>(CFakeTracks::Seconds(query.begin)),
             static_cast<long long>(CFakeTracks::Seconds(query.end)), query.distance, query.parking, total);
    Write(line);
    const bool whole = StreamAnswer(
        conn, cuts, stall, CFakeTracks::kCountKind, static_cast<uint32_t>(total), CFakeTracks::kRowKind,
        [&](const std::function<bool(const std::string&)>& send) {
        if (route < 0)
            return;
        size_t index = 0;
        CFakeTracks::Rows(routes, static_cast<uint32_t>(route), query, [&](const std::string& row) {
            // Only the second and third rows (index 1 and 2) are altered, so the first point stays
            // true. The first altered place is the largest int32, about 2147 degrees and off the
            // globe; the other is a valid place, 151.2093 by -33.8688.
            const size_t at = index++;
            if (!wild || (at != 1 && at != 2))
                return send(row);
            // The GPS block at 72: status at 16, longitude at 40, latitude at 44.
            const int32_t place[2][2] = {{2147483647, 2147483647}, {151209300, -33868800}};
            // The row is rebuilt in order and keeps its length: 88 bytes, the status with its
            // lowest bit set (to 92), 20 bytes unchanged (to 112), the two coordinates (to 120),
            // then the rest.
            std::string moved = row.substr(0, 72 + 16);
            PutU32(moved, GetU32(row, 72 + 16) | 1u);
            moved += row.substr(72 + 20, 20);
            PutU32(moved, static_cast<uint32_t>(place[at - 1][0]));
            PutU32(moved, static_cast<uint32_t>(place[at - 1][1]));
            moved += row.substr(72 + 48);
            return send(moved);
        });
        },
        stallRows);
    if (!whole)
        Write("track answer cut");
    else
        Write("track answer sent: " + std::to_string(total) + " points");
}

// Answers an alarm, user or transparent-data log query through StreamAnswer. The console can
// change two things independently: how many rows are sent and what count is announced ahead of
// them.
void CFakePlatform::AnswerLog(CFakeDirTcpConn& conn)
{
    CFakeLogs::Query query;
    std::string why;
    if (!CFakeLogs::ReadQuery(conn.head.wCommand, conn.headBytes + conn.body, query, why)) {
        Write("log query too short: " + why);
        conn.Answer(1);
        return;
    }
    uint32_t cuts, pageRows;
    int64_t told;
    bool stall;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        cuts = m_trackCuts;
        stall = m_trackStall;
        pageRows = m_logPageRows;
        told = m_logCount;
    }
    size_t total = 0;
    std::vector<std::string> rows = m_logs.Answer(Fleet(), query, total);
    if (pageRows) {
        // Every matching row from the page's first on; the answer goes round them as often as it must.
        CFakeLogs::Query every = query;
        // A count of 0 lifts the page limit. The second total goes into a variable of its own, so
        // the announced count still comes from the query as asked.
        every.count = 0;
        size_t all = 0;
        rows = m_logs.Answer(Fleet(), every, all);
    }
    Write(CFakeLogs::Describe(query) + ": " + std::to_string(total) + " rows, " +
          (pageRows == kEndlessLogRows ? std::string("rows without end")
           : pageRows                  ? std::to_string(pageRows)
                                       : std::to_string(rows.size())) +
          " sent" + (m_logs.Hostile() ? " hostile" : "") +
          (told != kTrueLogCount ? ", count told " + std::to_string(told) : std::string()));
    // Replaced after the log line is written, so the log shows both the real total and the one
    // told.
    if (told != kTrueLogCount)
        total = static_cast<uint32_t>(told);
    const uint16_t command = query.command;
    const uint32_t countKind = command == CFakeLogs::kAlarmCommand     ? CFakeLogs::kAlarmCountKind
                               : command == CFakeLogs::kUserLogCommand ? CFakeLogs::kUserLogCountKind
                                                                       : CFakeLogs::kTransparentCountKind;
    const uint32_t rowKind = command == CFakeLogs::kAlarmCommand     ? CFakeLogs::kAlarmKind
                             : command == CFakeLogs::kUserLogCommand ? CFakeLogs::kUserLogKind
                                                                     : CFakeLogs::kTransparentKind;
    uint64_t sent = 0;
    const bool whole = StreamAnswer(conn, cuts, stall, countKind, static_cast<uint32_t>(total), rowKind,
                                    [&](const std::function<bool(const std::string&)>& send) {
        if (!pageRows) {
            for (const std::string& row : rows)
                if (!send(row))
                    return;
            return;
        }
        // Three rows with a page of 7 go out as 0, 1, 2, 0, 1, 2, 0. An empty result ends at once,
        // which also keeps the remainder below from dividing by zero.
        for (size_t at = 0; !rows.empty() && (pageRows == kEndlessLogRows || sent < pageRows); ++sent) {
            // Most rows only join the buffer, so the stop event is polled for each one; an endless
            // answer would otherwise notice a stop only through a failed send.
            if (!send(rows[at]) || WaitForSingleObject(conn.StopEvent(), 0) == WAIT_OBJECT_0)
                return;
            at = (at + 1) % rows.size();
        }
    });
    if (!whole)
        Write("log answer cut");
    if (pageRows)
        Write("log answer of " + std::to_string(sent) + " rows");
}

// Sends the header, the count, the rows and the end mark. The caller passes the value of
// m_trackCuts it read at the start and must not hold m_mutex. False means a console cut; a failed
// send or a platform stop gives true.
bool CFakePlatform::StreamAnswer(CFakeDirTcpConn& conn, uint32_t cuts, bool stall, uint32_t countKind, uint32_t total,
                                 uint32_t rowKind, const RowSource& rows, uint32_t stallAfterRows)
{
    if (!conn.Send(Head(4, static_cast<uint16_t>(conn.head.wCommand + 1), 0, 48)))
        return true;
    std::string count;
    PutU32(count, total);
    PutU32(count, 0);
    PutU32(count, 0);
    std::string pending = DataSubPacket(0, countKind, count);
    uint32_t pendingRows = 0, sentRows = 0;
    bool cut = false;
    // Any change of the counter since the caller read it is a cut, so one console command ends
    // every answer under way and leaves later ones alone.
    auto cutNow = [&]() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_trackCuts != cuts;
    };
    // Sends what is buffered and returns false when the answer must end. The cut is checked before
    // the send, so nothing more leaves after it.
    auto flush = [&]() {
        if (cutNow()) {
            cut = true;
            return false;
        }
        if (!conn.Send(pending))
            return false;
        pending.clear();
        sentRows += pendingRows;
        pendingRows = 0;
        // The stall flag is the copy taken when the answer began, so turning the stall off affects
        // later answers only. One already held here waits, in steps of 20 ms, for a cut or a
        // platform stop.
        while (stall && sentRows >= stallAfterRows) {
            if (cutNow()) {
                cut = true;
                return false;
            }
            if (WaitForSingleObject(conn.StopEvent(), 20) == WAIT_OBJECT_0)
                return false;
        }
        return true;
    };
    bool open = true;
    // The source hands over one row at a time and must stop when it gets false. A send goes out
    // once the buffer reaches 65536 bytes, so it can exceed that by part of a row.
    rows([&](const std::string& row) {
        pending += DataSubPacket(0, rowKind, row);
        ++pendingRows;
        if (pending.size() < 65536)
            return true;
        open = flush();
        return open;
    });
    // The first flush carries the remaining rows, or just the count when there were none. The end
    // mark goes in a send of its own, so a stalled answer never shows its end.
    if (open && flush()) {
        pending = SubPacket(14);
        flush();
    }
    return !cut;
}

// Both values change under one lock, so a track answer cannot pair a new flag with an old row
// limit. The flag holds log answers too.
void CFakePlatform::StallTrackAnswers(bool stall, uint32_t afterRows)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_trackStall = stall;
    m_trackStallRows = afterRows;
}

// Zero returns to the page as asked, kEndlessLogRows repeats rows without end, and any other
// number is the exact count of rows sent when something matches.
void CFakePlatform::SetLogPageRows(uint32_t rows)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_logPageRows = rows;
}

void CFakePlatform::SetLogCount(int64_t count)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_logCount = count;
}

void CFakePlatform::SetWildTrackPoints(bool wild)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_trackWild = wild;
}

// Reaches log answers as well as tracks, since both compare this counter before each send.
void CFakePlatform::CutTrackAnswers()
{
    std::lock_guard<std::mutex> g(m_mutex);
    ++m_trackCuts;
}

// False means the word belongs to another handler. A known word with a bad argument still returns
// true, with the usage text in answer.
bool CFakePlatform::ConsoleReports(const std::string& word, const std::string& arg, std::string& answer)
{
    if (word == "track") {
        if (arg == "cut")
            CutTrackAnswers();
        else if (arg == "stall" || arg == "flow")
            StallTrackAnswers(arg == "stall");
        else if (arg == "wild" || arg == "tame")
            SetWildTrackPoints(arg == "wild");
        else
            answer = "track cut | stall | flow | wild | tame";
    } else if (word == "logs") {
        if (arg == "hostile" || arg == "normal") {
            SetHostileLogs(arg == "hostile");
            // Both words also drop a forced page size; a count set by count=N stays until
            // truecount.
            SetLogPageRows(0);
        } else if (arg.rfind("count=", 0) == 0 && arg.size() > 6 && arg.size() < 16 &&
                   arg.find_first_not_of("0123456789", 6) == std::string::npos) {
            // The length limits leave 1 to 9 digits, at most 999999999, so the conversion cannot
            // throw and the count fits the 32 bits it is sent in.
            SetLogCount(static_cast<int64_t>(std::stoull(arg.substr(6))));
        } else if (arg == "truecount") {
            SetLogCount(kTrueLogCount);
        } else if (arg == "endless") {
            SetLogPageRows(kEndlessLogRows);
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos && arg.size() < 10) {
            SetLogPageRows(static_cast<uint32_t>(std::stoul(arg)));
        } else {
            answer = "logs hostile | normal | endless | ROWS | count=N | truecount";
        }
    } else {
        return false;
    }
    return true;
}
