/*
 * Runs five families of history queries against a fake TCP server that plays a script for each
 * command. Kinds() wraps a family's open, callback registration, start and close in function
 * objects, so one test body can serve them all. A script is set before the query starts; the
 * library then reports rows, counts and a closing status through callbacks, which QueryEvents
 * turns into strings in arrival order. Time limits follow a test clock, with short real sleeps
 * that let the receive loop look at it.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "fakedirtcpserver.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "testclock.h"

using FakeWire::DataSubPacket;
using FakeWire::GetU32;
using FakeWire::PutU32;
using FakeWire::SubPacket;

namespace {
// Rows, counts and statuses of one query, in arrival order ("row:xx", "count:xx", "status:k,c").
struct QueryEvents {
    // Callbacks add events while the test thread reads them, so each access to the list takes this
    // lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> list;

    void Add(const std::string& s)
    {
        {
            // The inner scope ends the lock before the notify, so a woken waiter need not block on
            // it at once.
            std::lock_guard<std::mutex> lock(mutex);
            list.push_back(s);
        }
        changed.notify_all();
    }
    // Rows carry a 4-byte tag as their payload. A row has no length: a host reading a fixed-size row
    // finds zeros behind it (64 KiB of them), never the stream's next bytes or the end of a buffer.
    static void CALLBACK OnRow(const void* payload, void* user)
    {
        const char* p = static_cast<const char*>(payload);
        // Counts the zeros behind the 4-byte tag and stops at the first other byte or at 65536. A
        // row with more payload than its tag is therefore marked "(no slack)", which one test
        // expects on purpose.
        size_t zeros = 0;
        while (zeros < 65536 && p[4 + zeros] == 0)
            ++zeros;
        // The tag has no terminator, so exactly 4 bytes are taken.
        static_cast<QueryEvents*>(user)->Add("row:" + std::string(p, 4) + (zeros == 65536 ? "" : " (no slack)"));
    }
    static void CALLBACK OnCount(const void* payload, void* user)
    {
        static_cast<QueryEvents*>(user)->Add("count:" + std::to_string(*static_cast<const uint32_t*>(payload)));
    }
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        static_cast<QueryEvents*>(user)->Add("status:" + std::to_string(kind) + "," + std::to_string(code));
    }
    bool WaitStatus(uint32_t ms = 15000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Only the last event is examined, since a status is meant to close a query; a row
        // arriving behind it would make this false again. The check for an empty list has to come
        // first, because back() on an empty vector is undefined.
        return changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return !list.empty() && list.back().compare(0, 7, "status:") == 0; });
    }
    bool HasStatus()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !list.empty() && list.back().compare(0, 7, "status:") == 0;
    }
    // Returns a copy, so the caller can compare it without the lock while callbacks may still be
    // adding events.
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }
};

// Four consecutive numbers make each value recognisable on the wire. Time(200) holds 200 to 203,
// so finding 203 at an offset shows that the last value of the end time lies there.
QueryTime Time(uint32_t base)
{
    QueryTime t;
    for (uint32_t i = 0; i < 4; ++i)
        t.nValue[i] = base + i;
    return t;
}

std::string CountPayload(uint32_t n)
{
    std::string s;
    PutU32(s, n);
    return s;
}

// One query family seen through its exports.
struct QueryKind {
    const char* name;
    // The request's command; the answer carries this number plus one.
    uint16_t command;
    // The sub-packet kind the scripts send as rows. Other kinds are skipped, except by the fence
    // query, which takes them all, so its 99 is just some number.
    uint32_t dataKind;
    // When there is none, no count callback is registered, and the scripts send no count either.
    int countKind;       // -1: none
    size_t requestBody;  // bytes after the header for the start below
    std::function<LINKDESK_HANDLE()> open;
    std::function<void(LINKDESK_HANDLE, QueryEvents*)> callbacks;
    std::function<int(LINKDESK_HANDLE)> start;
    std::function<int(LINKDESK_HANDLE)> close;
};

const QueryTime kBegin = Time(100), kEnd = Time(200);
// The ids lie back to back, 32 bytes each, so passing the first one with a count of 2 hands over
// both.
const char kDevs[2][32] = {"DEV-1", "DEV-2"};

// Each entry follows the field order of QueryKind. Body sizes are written as fixed part plus
// lists: the alarm query has 48 + 2 * 4 for two types + 2 * 32 for two devices = 120 bytes.
std::vector<QueryKind> Kinds()
{
    return {
        {"alarm", 3, 4, 20, 48 + 2 * 4 + 2 * 32,
         [] {
        // Starts as null, so a failed open that leaves it alone is noticed by the caller's check.
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_OpenAlarmQuery(&h, 11, 12);
        return h;
         },
         [](LINKDESK_HANDLE h, QueryEvents* e) {
        LINKDESK_SetAlarmQueryMsgCB(h, e, &QueryEvents::OnStatus);
        LINKDESK_SetAlarmQueryDataCB(h, e, &QueryEvents::OnRow);
        LINKDESK_SetAlarmQueryCountCB(h, e, &QueryEvents::OnCount);
        },
        [](LINKDESK_HANDLE h) {
        // This array ends when the lambda returns, while the query goes on running after that.
        const uint32_t types[2] = {2, 9};
        return LINKDESK_StartAlarmQuery(h, kDevs[0], 2, types, 2, &kBegin, &kEnd);
        },
        [](LINKDESK_HANDLE h) { return LINKDESK_CloseAlarmQuery(h); }},
        {"user log", 14, 5, 21, 48 + 3 * 4,
         [] {
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_OpenUsrLogQueryEx(&h, 11, 12);
        return h;
         },
         [](LINKDESK_HANDLE h, QueryEvents* e) {
        LINKDESK_SetUsrLogMsgCB(h, e, &QueryEvents::OnStatus);
        LINKDESK_SetUsrLogDataCB(h, e, &QueryEvents::OnRow);
        LINKDESK_SetUsrLogCountCB(h, e, &QueryEvents::OnCount);
        },
        [](LINKDESK_HANDLE h) {
        const uint32_t users[3] = {1, 2, 3};
        return LINKDESK_StartUsrLogQuery(h, users, 3, &kBegin, &kEnd);
        }, [](LINKDESK_HANDLE h) { return LINKDESK_CloseUsrLogQuery(h); }},
        {"track", 1, 6, 19, 124 - 48,
         [] {
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_VTOpenVehiTrack(&h);
        return h;
         },
         [](LINKDESK_HANDLE h, QueryEvents* e) {
        LINKDESK_VTSetVTrackMsgCB(h, e, &QueryEvents::OnStatus);
        LINKDESK_VTSetVTrackDataCB(h, e, &QueryEvents::OnRow);
        LINKDESK_VTSetVTrackCountCB(h, e, &QueryEvents::OnCount);
        },
        [](LINKDESK_HANDLE h) { return LINKDESK_VTStartVehiTrack(h, "DEV-1", &kBegin, &kEnd, 11, 12, 13); },
        [](LINKDESK_HANDLE h) { return LINKDESK_VTCloseVehiTrack(h); }},
        {"track in fence", 18, 99, -1, 640 - 48 + 2 * 4,
         [] {
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_VTOpenVehiTrackInFence(&h);
        return h;
         },
         [](LINKDESK_HANDLE h, QueryEvents* e) {
        LINKDESK_VTSetVTrackInFenceMsgCB(h, e, &QueryEvents::OnStatus);
        LINKDESK_VTSetVTrackInFenceDataCB(h, e, &QueryEvents::OnRow);
        },
        [](LINKDESK_HANDLE h) {
        // Two areas of 4 bytes each are the 2 * 4 in the body size above.
        const uint32_t areas[2] = {7, 8};
        return LINKDESK_VTStartVehiTrackInFence(h, areas, 2, &kBegin, &kEnd, 11, 12, "first", "second", 0);
        }, [](LINKDESK_HANDLE h) { return LINKDESK_VTCloseVehiTrackInFence(h); }},
        {"transparent data", 11, 18, 22, 48 + 2 * 32,
         [] {
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_TPOpenTransPortData(&h, 11, 12);
        return h;
         },
         [](LINKDESK_HANDLE h, QueryEvents* e) {
        LINKDESK_TPSetTransPortMsgCB(h, e, &QueryEvents::OnStatus);
        LINKDESK_TPSetTransPortDataCB(h, e, &QueryEvents::OnRow);
        LINKDESK_TPSetTransPortDataCountCB(h, e, &QueryEvents::OnCount);
        },
        [](LINKDESK_HANDLE h) { return LINKDESK_TPStartTransPort(h, kDevs[0], 2, 5, &kBegin, &kEnd); },
        [](LINKDESK_HANDLE h) { return LINKDESK_TPCloseTransPort(h); }},
        };
}

class QueryTest : public LoggedInTest {
protected:
    QueryTest() : LoggedInTest(11000000) {}
};

// Each family must hand on its count and rows in stream order and finish with status 3,0. The
// script mixes in a long row, a foreign kind and a pause in mid-stream.
TEST_F(QueryTest, EveryQueryStreamsCountAndRowsToItsEnd)
{
    for (const QueryKind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        // The script holds k by reference; the vector returned by Kinds() lives until the loop
        // ends.
        tcp.On(4, k.command, [&](CFakeDirTcpConn& c) {
            // The announced total is just the 48-byte header; the sub-packets follow without being
            // counted in it.
            std::string bytes = FakeWire::Head(4, static_cast<uint16_t>(k.command + 1), 0, 48);
            if (k.countKind >= 0)
                bytes += DataSubPacket(0, static_cast<uint32_t>(k.countKind), CountPayload(2));
            bytes += DataSubPacket(0, k.dataKind, "R001");
            // A full-size row before a short one: the short one still has zeros behind it.
            bytes += DataSubPacket(0, k.dataKind, "L001" + std::string(748, 'y'));
            bytes += DataSubPacket(0, 77, "XXXX");
            c.Send(bytes);
            // The pause makes it likely that the rest arrives in a later receive, so the reader
            // has to carry on across reads.
            Sleep(30);
            // Sub-packet 14 marks the proper end of a stream. A connection that closes without it
            // gives status 1,110 instead.
            c.Send(DataSubPacket(0, k.dataKind, "R002") + SubPacket(14));
            // Keeps the connection open, so that the end marker and not a close ends the query.
            c.HoldUntil(nullptr);
        });
        QueryEvents events;
        LINKDESK_HANDLE h = k.open();
        ASSERT_NE(h, nullptr);
        k.callbacks(h, &events);
        ASSERT_EQ(k.start(h), 0);
        ASSERT_TRUE(events.WaitStatus());
        std::vector<std::string> expected;
        if (k.countKind >= 0)
            expected.push_back("count:2");
        expected.push_back("row:R001");
        // The long row has 748 other bytes behind its tag, so the marker is correct here; R002
        // after it has to come without one.
        expected.push_back("row:L001 (no slack)");
        if (k.countKind < 0)
            expected.push_back("row:XXXX");  // the fence query takes every kind
        expected.push_back("row:R002");
        expected.push_back("status:3,0");
        EXPECT_EQ(events.All(), expected);
        auto requests = tcp.Requests(4, k.command);
        ASSERT_EQ(requests.size(), 1u);
        // The total includes the header: for the alarm query 48 + 120 = 168.
        EXPECT_EQ(requests[0].first.dwTotal, 48 + k.requestBody);
        EXPECT_EQ(requests[0].first.session, "S-0001");
        EXPECT_EQ(k.close(h), 0);
    }
}

// Checks the alarm and fence requests field by field. The server answers with an empty, properly
// ended stream, so the queries finish quickly and the recorded bodies can be read afterwards.
TEST_F(QueryTest, RequestBodiesCarryTheirFields)
{
    tcp.On(4, 3, [&](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 4, 0, 48) + SubPacket(14));
        c.HoldUntil(nullptr);
    });
    tcp.On(4, 18, [&](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 19, 0, 48) + SubPacket(14));
        c.HoldUntil(nullptr);
    });
    auto kinds = Kinds();
    // Positions in Kinds(): 0 is the alarm query, 3 the track in fence.
    for (int i : {0, 3}) {
        QueryEvents events;
        LINKDESK_HANDLE h = kinds[i].open();
        kinds[i].callbacks(h, &events);
        ASSERT_EQ(kinds[i].start(h), 0);
        ASSERT_TRUE(events.WaitStatus());
        kinds[i].close(h);
    }
    const std::string alarm = tcp.Requests(4, 3)[0].second;
    EXPECT_EQ(GetU32(alarm, 0), 2u);
    EXPECT_EQ(GetU32(alarm, 4), 2u);
    EXPECT_EQ(GetU32(alarm, 8), 100u);
    // The begin time takes offsets 8 to 23 and the end time 24 to 39, so the last end value, 203,
    // lies at 36.
    EXPECT_EQ(GetU32(alarm, 36), 203u);
    EXPECT_EQ(GetU32(alarm, 40), 11u);
    EXPECT_EQ(GetU32(alarm, 44), 12u);
    EXPECT_EQ(GetU32(alarm, 48), 2u);
    EXPECT_EQ(GetU32(alarm, 52), 9u);
    // The comparison includes the zero behind the id. The second id starts 32 bytes later, at 88.
    EXPECT_EQ(alarm.substr(56, 6), std::string("DEV-1\0", 6));
    EXPECT_EQ(alarm.substr(88, 5), "DEV-2");
    const std::string fence = tcp.Requests(4, 18)[0].second;
    EXPECT_EQ(GetU32(fence, 0), 2u);
    EXPECT_EQ(GetU32(fence, 4), 100u);
    EXPECT_EQ(GetU32(fence, 36), 11u);
    // The last argument of the start call, 0, follows the 11 and 12 at 36 and 40.
    EXPECT_EQ(GetU32(fence, 44), 0u);
    EXPECT_EQ(fence.substr(48, 6), std::string("first\0", 6));
    // The two texts take 256 bytes each: the first starts at 48, the second at 48 + 256 = 304.
    EXPECT_EQ(fence.substr(304, 6), std::string("second", 6));
    // The area list starts where the fixed part ends, at 640 - 48 = 592, with 4 bytes per area.
    EXPECT_EQ(GetU32(fence, 592), 7u);
    EXPECT_EQ(GetU32(fence, 596), 8u);
}

TEST_F(QueryTest, SilentStreamFailsAfterSixtySecondsOfTestClockWithKeepalivesMeanwhile)
{
    // A manual-reset event: once set it stays set, so it does not matter whether the script is
    // already waiting.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The value -1 means the script has not counted yet, which keeps that state apart from a count
    // of 0.
    std::atomic<int> keepalives(-1);
    tcp.On(4, 1, [&](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 2, 0, 48) + DataSubPacket(0, 6, "R001"));
        c.HoldUntil(release);
        // Counted only after the release, so the number covers the whole stretch of silence.
        keepalives = c.ClientSubCount(6);
    });
    QueryEvents events;
    auto kinds = Kinds();
    LINKDESK_HANDLE h = kinds[2].open();
    kinds[2].callbacks(h, &events);
    ASSERT_EQ(kinds[2].start(h), 0);
    // The first row proves the stream is running before the clock moves; otherwise the steps could
    // fall into the wait for the header.
    ASSERT_TRUE(WaitFor([&] { return events.All().size() == 1; }));
    // 57 s of silence is not yet enough; the stream is kept alive every 3 s meanwhile. The receive
    // loop looks at the clock between 200 ms waits, so each step gives it time to pass.
    for (int i = 0; i < 19; ++i) {
        TestClock::Advance(3000);
        Sleep(250);
    }
    Sleep(400);
    EXPECT_FALSE(events.HasStatus());
    SetEvent(release);
    ASSERT_TRUE(WaitFor([&] { return keepalives >= 0; }));
    // 19 steps of 3 s allow at most 19 keepalives. The lower bound is loose, because a busy
    // machine may let the receive loop miss some steps.
    EXPECT_GE(keepalives.load(), 5);
    EXPECT_LE(keepalives.load(), 19);
    ASSERT_TRUE(AdvanceUntil([&] { return events.HasStatus(); }, 1000, 200));
    EXPECT_EQ(events.All().back(), "status:1,110");
    kinds[2].close(h);
    CloseHandle(release);
}

// A valid answer sent a byte at a time is never silent, yet it must end: the whole answer within the
// silence limit plus 1 ms per 16 bytes it announces, else status (1, 110). The rows that came whole
// before that were handed on.
TEST_F(QueryTest, AnAnswerTrickledAByteAtATimeFailsOnceItOutlastsWhatItIsWorth)
{
    std::atomic<bool> done(false);
    tcp.On(4, 1, [&](CFakeDirTcpConn& c) {
        // The header announces 48 bytes, worth 48 / 16 = 3 ms, so the whole answer has about 60 s.
        if (!c.Send(FakeWire::Head(4, 2, 0, 48)))
            return;
        const std::string rows = DataSubPacket(0, 6, "R001") + DataSubPacket(0, 6, "R002");
        for (size_t i = 0; !done; ++i) {
            // The index wraps round, so the two rows repeat for as long as the query listens and
            // the stream stays valid without ever reaching an end marker.
            if (!c.Send(rows.substr(i % rows.size(), 1)))
                return;
            // Waits 5 ms between bytes and also ends the script when the server is stopped.
            if (WaitForSingleObject(c.StopEvent(), 5) == WAIT_OBJECT_0)
                return;
        }
    });
    QueryEvents events;
    auto kinds = Kinds();
    LINKDESK_HANDLE h = kinds[2].open();
    kinds[2].callbacks(h, &events);
    ASSERT_EQ(kinds[2].start(h), 0);
    ASSERT_TRUE(WaitFor([&] { return !events.All().empty(); })) << "rows arrive, a byte at a time";
    // 19 steps of 3 s make 57 s, just under the limit of about 60 s.
    for (int i = 0; i < 19; ++i) {
        TestClock::Advance(3000);
        Sleep(100);
    }
    Sleep(300);
    EXPECT_FALSE(events.HasStatus()) << "57 s: within what the answer is worth";
    // Up to 20 more seconds carry the clock past the limit although bytes keep arriving, which
    // shows that it covers the whole answer and not the gap between two bytes.
    EXPECT_TRUE(AdvanceUntil([&] { return events.HasStatus(); }, 1000, 20)) << "never ended";
    done = true;
    auto all = events.All();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "status:1,110");
    // The rows that were completed before the failure are still delivered, ahead of the status.
    EXPECT_EQ(all.front(), "row:R001");
    kinds[2].close(h);
}

// The answer header a byte at a time: it must be whole within the header wait (12 s), not within
// 12 s of each byte; two such tries and the query fails as unanswered.
TEST_F(QueryTest, AHeaderTrickledAByteAtATimeIsNoAnswer)
{
    tcp.On(4, 1, [&](CFakeDirTcpConn& c) {
        // At 100 ms of real time per byte the 48 bytes need almost 5 s, while the test clock runs
        // ahead much faster. A limit renewed with each byte would let the header through.
        const std::string head = FakeWire::Head(4, 2, 0, 48);
        for (size_t i = 0; i < head.size(); ++i)
            if (!c.Send(head.substr(i, 1)) || WaitForSingleObject(c.StopEvent(), 100) == WAIT_OBJECT_0)
                return;
        c.HoldUntil(nullptr);
    });
    QueryEvents events;
    auto kinds = Kinds();
    LINKDESK_HANDLE h = kinds[2].open();
    kinds[2].callbacks(h, &events);
    ASSERT_EQ(kinds[2].start(h), 0);
    ASSERT_TRUE(tcp.WaitCount(4, 1, 1, 5000));
    ASSERT_TRUE(AdvanceUntil([&] { return events.HasStatus(); }, 6000, 100));
    EXPECT_EQ(events.All().back(), "status:1,101");
    // The first request and one more try, each with its own header wait.
    EXPECT_EQ(tcp.Count(4, 1), 2);
    kinds[2].close(h);
}

// A refusal passes on the server's own code, and a stream lost after a good header gives 110;
// neither is tried again. A missing or wrong header is tried once more before the query ends with
// 101.
TEST_F(QueryTest, FailuresReportTheirCodes)
{
    const struct {
        const char* name;
        std::function<void(CFakeDirTcpConn&)> script;
        const char* status;
        // How many requests the server sees for this case, a second try included.
        int requests;
    } cases[] =
        {
            {"refused",
             [](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 15, 7, 48));
        c.HoldUntil(nullptr);
             },
             "status:1,7", 1},
            {"closed after header",
             [](CFakeDirTcpConn& c) { c.Send(FakeWire::Head(4, 15, 0, 48) + DataSubPacket(0, 5, "R001")); },
             "status:1,110", 1},
            {"wrong answer command", [](CFakeDirTcpConn& c) { c.Send(FakeWire::Head(4, 16, 0, 48)); }, "status:1,101",
             2},
            {"closed before header", [](CFakeDirTcpConn&) {}, "status:1,101", 2},
    };
    // The server's count runs on across the cases, so the expected numbers add up: 1, 2, 4, 6.
    int seen = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Sets this case's script for the same command before the query starts.
        tcp.On(4, 14, k.script);
        QueryEvents events;
        auto kinds = Kinds();
        LINKDESK_HANDLE h = kinds[1].open();
        kinds[1].callbacks(h, &events);
        ASSERT_EQ(kinds[1].start(h), 0);
        ASSERT_TRUE(events.WaitStatus());
        EXPECT_EQ(events.All().back(), k.status);
        seen += k.requests;
        EXPECT_EQ(tcp.Count(4, 14), seen);
        kinds[1].close(h);
    }
}

TEST_F(QueryTest, StartWhileRunningAndStopResults)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    tcp.On(4, 3, [&](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 4, 0, 48));
        c.HoldUntil(release);
    });
    tcp.On(4, 14, [&](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 15, 0, 48));
        c.HoldUntil(release);
    });
    QueryEvents events;
    auto kinds = Kinds();
    LINKDESK_HANDLE alarm = kinds[0].open();
    LINKDESK_HANDLE log = kinds[1].open();
    // The two families report in opposite ways. The alarm stop gives 1 when nothing runs and 0
    // after stopping a query; the user log stop gives 0 and 1.
    EXPECT_EQ(LINKDESK_StopAlarmQuery(alarm), 1);
    EXPECT_EQ(LINKDESK_StopUsrLogQuery(log), 0);
    kinds[0].callbacks(alarm, &events);
    ASSERT_EQ(kinds[0].start(alarm), 0);
    // A second start is refused with 1, and the first query goes on, as the successful stop below
    // shows.
    EXPECT_EQ(kinds[0].start(alarm), 1);
    ASSERT_EQ(kinds[1].start(log), 0);
    // Both requests must have reached the server, so that the stops below meet queries that really
    // run.
    ASSERT_TRUE(tcp.WaitCount(4, 3, 1, 5000));
    ASSERT_TRUE(tcp.WaitCount(4, 14, 1, 5000));
    EXPECT_EQ(LINKDESK_StopAlarmQuery(alarm), 0);
    EXPECT_EQ(LINKDESK_StopUsrLogQuery(log), 1);
    Sleep(100);
    EXPECT_TRUE(events.All().empty());  // no status after a stop
    const uint32_t areas[1] = {1};
    LINKDESK_HANDLE fence = kinds[3].open();
    // An empty area list and a null one are both refused with 1.
    EXPECT_EQ(LINKDESK_VTStartVehiTrackInFence(fence, areas, 0, &kBegin, &kEnd, 0, 0, "", "", 0), 1);
    EXPECT_EQ(LINKDESK_VTStartVehiTrackInFence(fence, nullptr, 1, &kBegin, &kEnd, 0, 0, "", "", 0), 1);
    EXPECT_EQ(LINKDESK_StartAlarmQuery(nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(LINKDESK_CloseAlarmQuery(nullptr), 1);
    // Lets both scripts go, since they hold their connections until this event is set.
    SetEvent(release);
    kinds[0].close(alarm);
    kinds[1].close(log);
    kinds[3].close(fence);
    CloseHandle(release);
}
}  // namespace

namespace {
// Calls the query's Stop or Close from inside its own status callback.
struct StopInStatus : COwnCallbackEnd {
    // The user pointer leads back to this object, whose Fire runs the chosen operation inside the
    // callback. The test fills in op and handle before the start and then watches returned.
    static void CALLBACK OnStatus(int, int, void* user) { static_cast<StopInStatus*>(user)->Fire(); }
};
}

// Stop or Close from the query's own callback returns at once: the thread is signalled, not waited
// for by itself.
TEST_F(QueryTest, StopOrCloseFromItsOwnCallbackDoesNotHang)
{
    // A refusal brings the status callback without any rows, which is the quickest way into the
    // callback.
    tcp.On(4, 14, [](CFakeDirTcpConn& c) {
        c.Send(FakeWire::Head(4, 15, 7, 48));
        c.HoldUntil(nullptr);
    });
    // The flag says whether the operation has used up the handle; after a stop the test still has
    // to close it.
    const StopOrCloseCase cases[] = {{"stop", &LINKDESK_StopUsrLogQuery, false},
                                     {"close", &LINKDESK_CloseUsrLogQuery, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StopInStatus in;
        in.op = k.op;
        in.handle = Kinds()[1].open();
        ASSERT_NE(in.handle, nullptr);
        // The callback object has to be complete before the start, because the status may arrive
        // at any moment after it.
        LINKDESK_SetUsrLogMsgCB(in.handle, &in, &StopInStatus::OnStatus);
        ASSERT_EQ(Kinds()[1].start(in.handle), 0);
        // If the operation waited for the thread it runs on, returned would stay false and this
        // wait would run out.
        EXPECT_TRUE(WaitFor([&] { return in.returned.load(); }));
        if (!k.closes)
            EXPECT_EQ(LINKDESK_CloseUsrLogQuery(in.handle), 0);
    }
    Sleep(200);  // a closed query's last steps end on their own
}
