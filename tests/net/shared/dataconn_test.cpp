/*
 * Runs a CIDataRecv subclass end to end against two in-process servers. The directory server
 * answers request (3, 1) with an address record, the connection then contacts the data server, and
 * that server plays a script on the accepted connection. Payloads, values and statuses arrive on
 * the connection's thread and are recorded under one mutex, while a manual-reset event tells the
 * test that a status came in. Tests that freeze TestClock have to advance it themselves, and the
 * fixture releases it before destroying the connection.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "idatarecv.h"
#include "testclock.h"

using FakeWire::DataSubPacket;
using FakeWire::SubPacket;

namespace {
// The tests see {3, 0} when a stream completes and {1, code} when a run fails, for example {1,
// 107}.
struct Status {
    int kind, code;
    bool operator==(const Status& o) const { return kind == o.kind && code == o.code; }
};
std::ostream& operator<<(std::ostream& os, const Status& s) { return os << "(" << s.kind << ", " << s.code << ")"; }

class CTestDataRecv : public CIDataRecv {
public:
    // Keeps the host pointer without copying the text, so the string must outlive this object. The
    // event is manual-reset: once a status has arrived, later WaitStatus calls succeed at once,
    // even with a zero timeout.
    CTestDataRecv(const char* host, uint16_t port)
        : m_host(host), m_port(port), m_event(CreateEvent(nullptr, TRUE, FALSE, nullptr))
    {
        SetMsgCallback(this, &CTestDataRecv::OnStatus);
        GetBlock().dwKind = 3;
        strcpy(GetBlock().szDevId, "bus-7");
    }
    // Stops the thread here, while the overrides, mutex and event still exist. Left to the base
    // destructor, a running thread could call into members already destroyed.
    ~CTestDataRecv() override
    {
        Stop();
        CloseHandle(m_event);
    }
    const char* GetSvrHost() override { return m_host; }
    uint16_t GetSvrPort() override { return m_port; }
    const char* GetSession() override { return "session-text"; }
    void OnBeforeConnect() override { ++m_connects; }
    // Reads the first four of the eight bytes at valueHead as the value. The length covers the
    // payload only, not those eight bytes.
    void OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_data.append(reinterpret_cast<const char*>(payload), length);
        m_values.push_back(FakeWire::GetU32(std::string(reinterpret_cast<const char*>(valueHead), 8), 0));
    }
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        auto* self = static_cast<CTestDataRecv*>(user);
        std::lock_guard<std::mutex> g(self->m_mutex);
        // Stored before the event is set, so a test woken by WaitStatus finds the status already
        // in the list.
        self->m_statuses.push_back({kind, code});
        SetEvent(self->m_event);
    }
    bool WaitStatus(uint32_t ms) { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }
    std::vector<Status> Statuses()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_statuses;
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_data;
    }
    std::vector<uint32_t> Values()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_values;
    }
    std::atomic<int> m_connects{0};

private:
    const char* m_host;
    uint16_t m_port;
    HANDLE m_event;
    std::mutex m_mutex;
    std::vector<Status> m_statuses;
    std::string m_data;
    std::vector<uint32_t> m_values;
};

// A directory server, a data server and the connection under test.
struct Rig {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is recorded with EXPECT.
    Rig() { EXPECT_TRUE(dir.Start()); }
    ~Rig()
    {
        // The connection has to go before the servers it talks to. Member destruction would come
        // too late, because the Stop calls below run first.
        conn.reset();
        data.Stop();
        dir.Stop();
    }
    // The directory server points at the data server; B and C name loopback addresses where
    // nothing listens, so only A (the data server's own address) can be connected.
    void Serve(std::vector<CFakeDataServer::Script> scripts, const char* dataAddress = "127.0.0.1")
    {
        // Started before the address record is built, because the record needs the port the server
        // listens on.
        ASSERT_TRUE(data.Start(std::move(scripts), dataAddress));
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(
                   0, FakeWire::ServerRecord(dataAddress, "127.0.0.2", "127.0.0.3", data.Port())));
        conn.reset(new CTestDataRecv(dir.Host(), dir.Port()));
    }
    CFakeDirServer dir;
    CFakeDataServer data;
    std::unique_ptr<CTestDataRecv> conn;
};

// The rig member must stay declared before the two references, which are bound to its servers
// during construction. The raw conn pointer owns nothing and stays null until a connection has
// been created.
class DataConnTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Real time first, so a connection still in a clocked wait can end.
        TestClock::Release();
        rig.reset();
    }
    void Serve(std::vector<CFakeDataServer::Script> scripts, const char* dataAddress = "127.0.0.1")
    {
        rig->Serve(std::move(scripts), dataAddress);
        conn = rig->conn.get();
    }
    std::unique_ptr<Rig> rig{new Rig};
    CFakeDirServer& dir = rig->dir;
    CFakeDataServer& data = rig->data;
    CTestDataRecv* conn = nullptr;
};

// Repeats a run of 50 consecutive byte values starting at the seed. The seeds used here start at
// 'a' (97) or higher, so '@' (64) does not occur and a payload cannot imitate a sub-packet marker.
std::string Payload(size_t n, char seed)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(seed + i % 50);
    return s;
}
}

// Between the valid sub-packets lie plain garbage, a header claiming length 3, which is less than
// the header itself, and a kind 16 sub-packet whose five-byte body is too short for the eight-byte
// value head. None of them may add data or a value.
TEST_F(DataConnTest, StreamsToCompletionAndAnswersWithTheCloseNotice)
{
    std::atomic<bool> closeNotice{false};
    const std::string p1 = Payload(100, 'a'), p2 = Payload(9000, 'k'), p3 = Payload(3, 'z');
    Serve({[&](CFakeDataConn& c) {
              c.Answer(0);
              std::string stream = DataSubPacket(1, 2, p1) + "garbage" + FakeWire::SubHead(16, 3) +
                                   DataSubPacket(2, 2, p2) + DataSubPacket(3, 2, p3) + SubPacket(16, "short");
              // Cut in awkward places, marker split included.
              c.Send(stream.substr(0, 110));
              // The pauses make it likely that the pieces arrive in separate receives. The first
              // 110 bytes leave the 116-byte first sub-packet (8 header, 8 value head, 100
              // payload) six bytes short.
              Sleep(20);
              c.Send(stream.substr(110, 5000));
              Sleep(20);
              c.Send(stream.substr(5110));
              // Kind 14 ends the stream. The client has to answer with kind 8 before it closes,
              // and the script waits for both so that the server is not the side that closes
              // first.
              c.Send(SubPacket(14));
              closeNotice = c.WaitClientSub(8, 5000);
              c.WaitClientClose(5000);
          }},
          "127.0.0.6");
    ASSERT_EQ(1, conn->Start());
    EXPECT_EQ(0, conn->Start());  // running already
    ASSERT_TRUE(conn->WaitStatus(10000));
    // Leaves time for an unwanted second status, which the exact comparison below would catch, and
    // for the script to store closeNotice.
    Sleep(300);
    EXPECT_EQ((std::vector<Status>{{3, 0}}), conn->Statuses());
    EXPECT_EQ(p1 + p2 + p3, conn->Data());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), conn->Values());
    EXPECT_TRUE(closeNotice);
    int kind = 0, code = -1;
    // The status is queued as well as passed to the callback. GetMsg returns 0 while it has a
    // message to hand out and 1 when the queue is empty.
    EXPECT_EQ(0, conn->GetMsg(kind, code));
    EXPECT_EQ(3, kind);
    EXPECT_EQ(1, conn->GetMsg(kind, code));

    auto requests = data.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(3, requests[0].cType);
    EXPECT_EQ(5, requests[0].wCommand);
    // 412 is the 48-byte header plus a 364-byte block. The block holds dwKind at offset 0 and
    // szDevId at 4. The address request puts a four-byte value in front of it, which moves the id
    // to offset 8.
    EXPECT_EQ(412u, requests[0].dwTotal);
    EXPECT_EQ("session-text", requests[0].session);
    EXPECT_EQ(3u, FakeWire::GetU32(data.Blocks()[0], 0));
    EXPECT_EQ("bus-7", data.Blocks()[0].substr(4, 5));
    FakeRequest addr = dir.Last(3, 1);
    EXPECT_EQ(2u, FakeWire::GetU32(addr.body, 0));
    EXPECT_EQ("bus-7", addr.body.substr(8, 5));
}

// Codes 107 and 26, a closed stream and a malformed answer each earn one more connection, while
// code 9 ends the run at once. After a second failure its code is reported, with 101 standing for
// a malformed answer.
TEST_F(DataConnTest, RetryCodes)
{
    struct Case {
        const char* name;
        int first;   // 107: refuse with 107; 26 / -9: error sub-packet; 110: close after the answer;
                     // 1: answer of another command; 2: 30 bytes of an answer, then close
        int second;  // 0: complete; else the same failure again
        Status expected;
        int connections;
    } cases[] = {
        {"107 then success", 107, 0, {3, 0}, 2},
        {"107 twice", 107, 107, {1, 107}, 2},
        {"error 26 then success", 26, 0, {3, 0}, 2},
        {"error 26 twice", 26, 26, {1, 26}, 2},
        {"closed then success", 110, 0, {3, 0}, 2},
        {"refused with 9", 9, 0, {1, 9}, 1},
        {"error sub-packet 9 ends it", -9, 0, {1, 9}, 1},
        {"answer of another command, twice", 1, 1, {1, 101}, 2},
        {"answer shorter than a header, twice", 2, 2, {1, 101}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case starts the connection and request counters at zero.
        Rig r;
        // Turns a case number into a server script. Negative numbers send the code in an error
        // sub-packet after a good answer, so 9 and -9 test the same code at two stages. The final
        // branch puts the number into the answer itself.
        auto act = [](int what) {
            return [what](CFakeDataConn& conn) {
                if (what == 0) {
                    conn.Answer(0);
                    conn.Send(DataSubPacket(0, 2, "tail") + SubPacket(14));
                    conn.WaitClientClose(5000);
                } else if (what == 26 || what < 0) {
                    conn.Answer(0);
                    conn.Send(FakeWire::ErrorSubPacket(static_cast<uint32_t>(what < 0 ? -what : what)));
                    conn.WaitClientClose(5000);
                } else if (what == 110) {
                    // Returning without waiting for the client closes the connection straight
                    // after the answer.
                    conn.Answer(0);
                } else if (what == 1) {
                    conn.Send(FakeWire::Head(3, 7, 0, 48));
                    conn.WaitClientClose(5000);
                } else if (what == 2) {
                    conn.Send(FakeWire::Head(3, 6, 0, 48).substr(0, 30));
                } else {
                    conn.Answer(static_cast<uint8_t>(what));
                    conn.WaitClientClose(5000);
                }
            };
        };
        r.Serve({act(c.first), act(c.second)});
        ASSERT_EQ(1, r.conn->Start());
        ASSERT_TRUE(r.conn->WaitStatus(15000));
        // Gives a surplus status or a third connection time to show up before the counts are
        // compared.
        Sleep(200);
        EXPECT_EQ(std::vector<Status>{c.expected}, r.conn->Statuses());
        EXPECT_EQ(c.connections, r.data.Connections());
        EXPECT_EQ(c.connections, r.conn->m_connects.load());
        EXPECT_EQ(1, r.dir.Count(3, 1));  // the address is asked once only
    }
}

// A peer that answers and then stays silent costs two attempts. The first timeout must lead to a
// new connection without a status, and the second reports 110.
TEST_F(DataConnTest, SilenceEndsEachAttemptOnTheTestClock)
{
    TestClock::Freeze(100000);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> keepalives{0};
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.HoldUntil(release);
        keepalives += c.ClientSubCount(6);
    }});
    ASSERT_EQ(1, conn->Start());
    // Time moves only when the test moves it; keep moving it until each attempt gave up.
    // Steps shorter than the keepalive period, so the silent peer also sees keepalives.
    for (int i = 0; i < 400 && data.Connections() < 2; ++i) {
        Sleep(50);
        TestClock::Advance(3000);
    }
    ASSERT_EQ(2, data.Connections());
    EXPECT_TRUE(conn->Statuses().empty());
    // WaitStatus also serves as the real 50 ms pause between clock steps, giving the connection's
    // thread time to react.
    for (int i = 0; i < 400 && !conn->WaitStatus(50); ++i)
        TestClock::Advance(3000);
    ASSERT_TRUE(conn->WaitStatus(0));
    EXPECT_EQ((std::vector<Status>{{1, 110}}), conn->Statuses());
    EXPECT_EQ(1, dir.Count(3, 1));
    // The script adds its keepalive count only after the hold ends, so the event is set and the
    // server stopped before the count is read.
    SetEvent(release);
    data.Stop();
    EXPECT_GT(keepalives.load(), 0);
    CloseHandle(release);
}

TEST_F(DataConnTest, AddressRefusalIsReportedWithoutConnecting)
{
    ASSERT_TRUE(data.Start({[](CFakeDataConn&) {}}));
    // The refusal carries a complete, usable record. Zero connections therefore shows that code 5
    // decided the outcome, not a missing address.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(5, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port())));
    rig->conn.reset(new CTestDataRecv(dir.Host(), dir.Port()));
    conn = rig->conn.get();
    ASSERT_EQ(1, conn->Start());
    ASSERT_TRUE(conn->WaitStatus(10000));
    EXPECT_EQ((std::vector<Status>{{1, 5}}), conn->Statuses());
    EXPECT_EQ(0, data.Connections());
}

// A stop requested by the owner is not an outcome: neither the callback nor the message queue gets
// anything. Stop returns 1 when it ended a run and 0 when there was none.
TEST_F(DataConnTest, StopWhileStreamingReportsNothingAndCanStartAgain)
{
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(0, 2, "some"));
        c.HoldUntil(release);
    }});
    ASSERT_EQ(1, conn->Start());
    for (int i = 0; i < 100 && conn->Data().empty(); ++i)
        Sleep(20);
    EXPECT_EQ("some", conn->Data());
    EXPECT_EQ(1, conn->Stop());
    EXPECT_EQ(0, conn->Stop());
    EXPECT_TRUE(conn->Statuses().empty());
    int kind, code;
    EXPECT_EQ(1, conn->GetMsg(kind, code));
    // A second run on the same object.
    ASSERT_EQ(1, conn->Start());
    for (int i = 0; i < 100 && data.Connections() < 2; ++i)
        Sleep(20);
    EXPECT_EQ(2, data.Connections());
    EXPECT_EQ(1, conn->Stop());
    SetEvent(release);
    CloseHandle(release);
}

// The rate counts whole sub-packets in units of 1024 bytes, while Data holds payload only: 10
// times 1008 gives the 10080 bytes awaited below.
TEST_F(DataConnTest, RateDividesByWholeSeconds)
{
    TestClock::Freeze(50000);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // 10 sub-packets of 1024 bytes: 10240 bytes in the interval.
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        std::string stream;
        for (int i = 0; i < 10; ++i)
            stream += DataSubPacket(static_cast<uint32_t>(i), 2, std::string(1024 - 16, 'r'));
        c.Send(stream);
        c.HoldUntil(release);
    }});
    ASSERT_EQ(1, conn->Start());
    for (int i = 0; i < 200 && conn->Data().size() < 10080; ++i)
        Sleep(20);
    ASSERT_EQ(10080u, conn->Data().size());
    // Starts at a value that is not expected, so the zero below must have been written by
    // GetFlowRate. No time has passed on the frozen clock yet.
    uint32_t rate = 99;
    conn->GetFlowRate(rate);
    EXPECT_EQ(0u, rate);
    TestClock::Advance(1200);
    // Polls because the clock step has to be noticed on the connection's thread. Dividing by 1.2
    // seconds would give 8 instead of 10.
    for (int i = 0; i < 100 && rate == 0; ++i) {
        Sleep(20);
        conn->GetFlowRate(rate);
    }
    EXPECT_EQ(10u, rate);  // 10240 bytes over one whole second, not over 1.2
    conn->Stop();
    SetEvent(release);
    CloseHandle(release);
}

TEST_F(DataConnTest, StopWhileAskingForTheAddressReportsNothing)
{
    Serve({[](CFakeDataConn&) {}});
    dir.On(3, 1, nullptr);  // the directory server stays silent
    TestClock::Freeze(7000);
    ASSERT_EQ(1, conn->Start());
    ASSERT_TRUE(dir.WaitCount(3, 1, 1, 5000));
    TestClock::Advance(10000);  // the first try gives up; the 500 ms pause follows
    // Nothing moves the clock after the step above, so the pause cannot run out by itself and Stop
    // has to end it.
    EXPECT_EQ(1, conn->Stop());
    EXPECT_TRUE(conn->Statuses().empty());
    EXPECT_EQ(0, data.Connections());
}
