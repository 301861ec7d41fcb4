/*
 * Runs a CIDirRecv subclass that sends its own request against a fake directory server, which here
 * also delivers the stream. The base optionally asks for an address with (3, 18), calls
 * SendRequest, at most twice in these cases, and then passes parsed payloads to OnData until the
 * stream ends. The outcome arrives as a status callback on the connection's thread, so results are
 * kept under a mutex and an event wakes the test. Options on the connection are set before Start,
 * because the thread reads them without a lock.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>
#include "addresslist.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "idirrecv.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "testclock.h"

using FakeWire::DataSubPacket;
using FakeWire::Packet;
using FakeWire::SubPacket;

namespace {
// A query-like request connection: type 4, command 5, answered by 6, then a stream.
class CTestDirRecv : public CIDirRecv {
public:
    CTestDirRecv(CFakeDirServer& dir) : m_dir(dir), m_event(CreateEvent(nullptr, TRUE, FALSE, nullptr))
    {
        SetParser(new CIPackParser(10240));
        SetMsgCallback(this, &CTestDirRecv::OnStatus);
    }
    // Stop has to run while the overrides, mutex and event used by the thread still exist.
    ~CTestDirRecv() override
    {
        Stop();
        CloseHandle(m_event);
    }
    const char* GetSvrHost() override { return m_dir.Host(); }
    uint16_t GetSvrPort() override { return m_dir.Port(); }
    const char* GetSession() override { return "s"; }
    // Returns true once the answer header has been accepted and the stream can follow. The forced
    // failure sets both outputs before any network use, while the other failure paths leave code
    // and retry as the caller set them.
    bool SendRequest(int& code, int& retry) override
    {
        ++m_tries;
        if (m_failCode) {
            code = m_failCode;
            retry = m_allowRetry;
            return false;
        }
        SOCKET sock = INVALID_SOCKET;
        if (m_useRecord) {
            AddressList list;
            BuildAddressList(list, m_record, GetSvrHost());
            // Passing the stop event lets Stop interrupt the connection attempt.
            if (ConnectFirstAddress(sock, list, m_record.wPort, GetStopEvent()) != 0)
                return false;
        } else if (ConnectToHost(sock, GetSvrHost(), GetSvrPort(), 10000) != 0) {
            return false;
        }
        // Attached before the first blocking send or receive, so that Stop has a socket to close
        // underneath them.
        if (!AttachSocket(sock))
            return false;
        // Zeroed first because FillPackHead leaves the last header bytes alone. The eight bytes
        // after the header form an empty body.
        uint8_t request[48 + 8] = {};
        FillPackHead(request, 4, 5, sizeof request, GetSession(), 0);
        // Exactly one header is read. The server sends the stream right behind it, and those bytes
        // must stay in the socket for the parser.
        uint8_t answer[48];
        if (SendWithTimeout(sock, request, sizeof request, m_dwSendTimeout) != static_cast<int>(sizeof request) ||
            ReceiveWithTimeout(sock, answer, sizeof answer, m_dwRecvTimeout) != static_cast<int>(sizeof answer) ||
            !CheckPackHead(answer, 4, 6))
            return false;
        return true;
    }
    void OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_data.append(reinterpret_cast<const char*>(payload), length);
    }
    bool IsFinished() override { return HasFinishedFlag(); }
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        auto* self = static_cast<CTestDirRecv*>(user);
        std::lock_guard<std::mutex> g(self->m_mutex);
        // Packs both numbers into one: kind 1 with code 110 becomes 1110, and a completed stream,
        // kind 3 with code 0, becomes 3000.
        self->m_statuses.push_back(kind * 1000 + code);
        SetEvent(self->m_event);
    }
    bool WaitStatus(uint32_t ms) { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }
    std::vector<int> Statuses()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_statuses;
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_data;
    }

    CFakeDirServer& m_dir;
    HANDLE m_event;
    std::mutex m_mutex;
    std::vector<int> m_statuses;
    std::string m_data;
    std::atomic<int> m_tries{0};
    int m_failCode = 0;
    int m_allowRetry = 1;
    bool m_useRecord = false;
};

// The header gives a total of 48, itself only. The stream bytes that follow are not counted in it.
FakeReply StreamReply(const std::string& stream) { return FakeReply::Send(FakeWire::Head(4, 6, 0, 48)).Then(stream); }
}

TEST(DirRecv, StreamsUntilTheServerSaysDone)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    dir.On(4, 5, [](const FakeRequest&) {
        return StreamReply(DataSubPacket(1, 8, "row1") + "noise" + DataSubPacket(2, 8, "row2") + SubPacket(14));
    });
    CTestDirRecv conn(dir);
    ASSERT_EQ(1, conn.Start());
    ASSERT_TRUE(conn.WaitStatus(10000));
    Sleep(100);
    EXPECT_EQ(std::vector<int>{3000}, conn.Statuses());
    EXPECT_EQ("row1row2", conn.Data());
    // Without SetNeedsAddress the address request must not be sent at all.
    EXPECT_EQ(0, dir.Count(3, 18));
}

TEST(DirRecv, AsksForTheAddressFirstWhenTold)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    // The record carries this server's own port, so the request that follows the lookup comes back
    // to the same fake server.
    dir.On(3, 18, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "127.0.0.2", "", dir.Port())));
    dir.On(4, 5, [](const FakeRequest&) { return StreamReply(SubPacket(14)); });
    CTestDirRecv conn(dir);
    conn.SetNeedsAddress(true);
    conn.m_useRecord = true;
    ASSERT_EQ(1, conn.Start());
    ASSERT_TRUE(conn.WaitStatus(10000));
    EXPECT_EQ(std::vector<int>{3000}, conn.Statuses());
    FakeRequest addr = dir.Last(3, 18);
    // 368 bytes are a four-byte value, 4 here, and a 364-byte block that stays zero because this
    // connection fills in none of it.
    ASSERT_EQ(368u, addr.body.size());
    EXPECT_EQ(4u, FakeWire::GetU32(addr.body, 0));
    EXPECT_EQ(std::string(364, '\0'), addr.body.substr(4));
}

TEST(DirRecv, AddressRefusalIsReported)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    dir.On(3, 18, CFakeDirServer::AddressAnswer(5, ""));
    CTestDirRecv conn(dir);
    conn.SetNeedsAddress(true);
    ASSERT_EQ(1, conn.Start());
    ASSERT_TRUE(conn.WaitStatus(10000));
    EXPECT_EQ(std::vector<int>{1005}, conn.Statuses());
    // A refused address ends the run before SendRequest is called even once.
    EXPECT_EQ(0, conn.m_tries.load());
}

// A failed request is tried again only if SendRequest allows it, and the second failure is
// reported. A stream closed after a good answer is not tried again: one try, then 1110.
TEST(DirRecv, FailedRequestsAndClosedStreams)
{
    struct Case {
        const char* name;
        int failCode, allowRetry;
        bool closeAfterAnswer;
        int tries;
        int status;
    } cases[] = {
        {"request fails twice", 101, 1, false, 2, 1101},
        {"request fails, no retry", 7, 0, false, 1, 1007},
        {"peer closes the stream", 0, 1, true, 1, 1110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeDirServer dir;
        ASSERT_TRUE(dir.Start());
        bool close = c.closeAfterAnswer;
        dir.On(4, 5, [close](const FakeRequest&) {
            // The stream has no kind 14 at its end, so closing it counts as a failure instead of
            // completion.
            FakeReply r = StreamReply(DataSubPacket(1, 8, "x"));
            r.bCloseAfter = close;
            return r;
        });
        CTestDirRecv conn(dir);
        conn.m_failCode = c.failCode;
        conn.m_allowRetry = c.allowRetry;
        ASSERT_EQ(1, conn.Start());
        ASSERT_TRUE(conn.WaitStatus(10000));
        EXPECT_EQ(std::vector<int>{c.status}, conn.Statuses());
        EXPECT_EQ(c.tries, conn.m_tries.load());
    }
}

TEST(DirRecv, SilenceOnTheTestClockAndStopWithoutStatus)
{
    CFakeDirServer dir;
    ASSERT_TRUE(dir.Start());
    dir.On(4, 5, [](const FakeRequest&) { return StreamReply(DataSubPacket(1, 8, "x")); });
    TestClock::Freeze(1);
    {
        CTestDirRecv conn(dir);
        ASSERT_EQ(1, conn.Start());
        // Waits for data before moving the clock, so that the silence being timed is that of the
        // stream and not of the request.
        for (int i = 0; i < 100 && conn.Data().empty(); ++i)
            Sleep(20);
        for (int i = 0; i < 400 && !conn.WaitStatus(50); ++i)
            TestClock::Advance(2000);
        // Silence is reported with the same code as a closed stream.
        EXPECT_EQ(std::vector<int>{1110}, conn.Statuses());
    }
    {
        CTestDirRecv conn(dir);
        ASSERT_EQ(1, conn.Start());
        for (int i = 0; i < 100 && conn.Data().empty(); ++i)
            Sleep(20);
        // The clock stands still in this part, so no timeout can end the run and compete with
        // Stop.
        EXPECT_EQ(1, conn.Stop());
        EXPECT_TRUE(conn.Statuses().empty());
    }
    TestClock::Release();
}
