/*
 * Runs single request/answer exchanges over UDP and TCP against a scripted fake server, and checks
 * the memory a large answer grows in. A test first scripts the reply for a type and command with
 * On, then RunUdp or RunTcp makes the call, copies the body into a string and releases it, and
 * Last, Count or WaitCount tell what the server received. UDP time-out tests freeze the library
 * clock, run the exchange on a second thread and end its wait with Advance. Their real-time waits
 * only show that a call is still blocked, or bound how long the test may hang.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include "fakedirserver.h"
#include "fakewire.h"
#include "netanswer.h"
#include "tcphelpers.h"
#include "tcptransact.h"
#include "testclock.h"
#include "udptransact.h"

using FakeWire::Packet;

namespace {
// body is filled only when rc is 0, so a failed call leaves it empty.
struct UdpResult {
    int rc;
    uint8_t result;
    std::string body;
};

// Expects the answer under command + 1: request 1 must be answered by 2, request 18 by 19. On
// failure the call must leave the answer pointer null, which is checked here for every UDP test
// that goes through this helper.
UdpResult RunUdp(CFakeDirServer& server, uint16_t command, const std::string& body, const char* session = "sess")
{
    SOCKET s = INVALID_SOCKET;
    EXPECT_EQ(0, CreateUdpSocket(s));
    UdpResult r{};
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    r.rc = UdpTransact(s, session, 3, command, 0, body.data(), static_cast<uint32_t>(body.size()),
                       static_cast<uint16_t>(command + 1), r.result, answer, length, server.Host(), server.Port());
    if (r.rc == 0)
        r.body.assign(reinterpret_cast<char*>(answer), length);
    else
        EXPECT_EQ(nullptr, answer);
    // Reached after a failure too, with a null pointer; the release has to accept that.
    ReleaseNetAnswer(answer);
    closesocket(s);
    return r;
}

// TearDown frees whatever a test left waiting, so a test that ends early by an ASSERT does not
// leave the clock frozen for the next one.
class UdpTransactTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override
    {
        // A reply may still be held on the gate, so it is let go before the server is stopped.
        if (gate)
            SetEvent(gate);
        server.Stop();
        TestClock::Release();
        // Closed only after Stop, because until then the server may still be waiting on the
        // handle.
        if (gate)
            CloseHandle(gate);
    }
    // Runs the exchange on a thread; the clock is frozen, so only Advance ends the wait.
    std::future<UdpResult> RunFrozen(uint16_t command)
    {
        // Frozen before the thread starts, so the exchange begins at 1000 and its deadline can be
        // reckoned exactly. The future's destructor joins the thread, so a test must advance the
        // clock past the wait, or let an answer come, before the future goes out of scope.
        TestClock::Freeze(1000);
        return std::async(std::launch::async,
                          [this, command] { return RunUdp(server, command, std::string(368, 'b')); });
    }
    CFakeDirServer server;
    // Stays null unless a test has to hold a reply back.
    HANDLE gate = nullptr;
};
}

TEST_F(UdpTransactTest, SendsHeaderAndBodyAndReturnsTheAnswerBody)
{
    server.On(3, 1, CFakeDirServer::AddressAnswer(7, "answer-body"));
    // The zero bytes show that the body is sent by its length: taken as text it would end after
    // the first byte.
    std::string body(368, '\0');
    body[0] = 2;
    UdpResult r = RunUdp(server, 1, body);
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ(7, r.result);
    EXPECT_EQ("answer-body", r.body);
    FakeRequest req = server.Last(3, 1);
    // dwTotal counts the header as well: 48 + 368 = 416.
    EXPECT_EQ(416u, req.head.dwTotal);
    EXPECT_EQ(368u, req.body.size());
    EXPECT_EQ('#', req.head.cMark);
    EXPECT_EQ(8, req.head.cVersion);
    EXPECT_EQ("sess", req.head.session);
}

TEST_F(UdpTransactTest, BadFirstAnswersFail)
{
    // The call waits for type 3, command 2. The first case announces 256 bytes but carries 48 +
    // 204 = 252; the oversized one comes to 48 + 1600 = 1648.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] =
        {
            {"total says 256, 252 arrive", FakeWire::Head(3, 2, 0, 256) + std::string(204, 'r')},
            {"shorter than a header", std::string("#\x08\0\0\0\x03\x02\0\x0a\0", 10)},
            {"another command", Packet(3, 20, 0, std::string(204, 'r'))},
            {"another type", Packet(4, 2, 0, std::string(204, 'r'))},
            {"larger than a packet", Packet(3, 2, 0, std::string(1600, 'r'))},
            {"version 7",
             [] {
        std::string p = Packet(3, 2, 0, "x");
        // The rest of the packet is well formed, so only the version byte can be the ground for
        // refusing it.
        p[1] = 7;
        return p;
             }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right answer follows the bad one; only the first datagram counts.
        std::string bad = c.bytes;
        server.On(3, 1, [bad](const FakeRequest&) {
            return FakeReply::Send(bad).Then(Packet(3, 2, 0, std::string(204, 'r')), 50);
        });
        // The clock runs here, so a call that went on waiting would meet the right answer 50 ms
        // later and return 0. The 1 therefore proves that the first datagram ended the exchange.
        EXPECT_EQ(1, RunUdp(server, 1, "x").rc);
    }
}

TEST_F(UdpTransactTest, TimesOutOnTheLibraryClock)
{
    auto f = RunFrozen(1);
    // The clock may move only once the request has arrived; otherwise the exchange could begin
    // after the Advance and count its wait from there.
    ASSERT_TRUE(server.WaitCount(3, 1, 1, 5000));
    EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::milliseconds(300)));
    // The wait is 10000: at 9999 it must still hold, and the single step after it must end it.
    TestClock::Advance(9999);
    EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::milliseconds(200)));
    TestClock::Advance(1);
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(1, f.get().rc);
}

TEST_F(UdpTransactTest, LateAnswerWithinTheWaitIsTaken)
{
    server.On(3, 1, [](const FakeRequest& r) { return FakeReply{}.Then(Packet(3, 2, 0, "late"), 300); });
    auto f = RunFrozen(1);
    ASSERT_TRUE(server.WaitCount(3, 1, 1, 5000));
    // 1000 of the 10000 are left, so the answer still counts although most of the wait has gone
    // by.
    TestClock::Advance(9000);
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(5)));
    UdpResult r = f.get();
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("late", r.body);
}

TEST_F(UdpTransactTest, AnswerAfterTheWaitIsTooLate)
{
    gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The handler captures a copy of the handle. The event stays unset until TearDown, so the
    // answer cannot win the race against the deadline, however the threads are scheduled.
    HANDLE g = gate;
    server.On(3, 1, [g](const FakeRequest&) { return FakeReply{}.Then(Packet(3, 2, 0, "late"), 0, g); });
    auto f = RunFrozen(1);
    ASSERT_TRUE(server.WaitCount(3, 1, 1, 5000));
    TestClock::Advance(10000);
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(1, f.get().rc);
}

TEST_F(UdpTransactTest, AnswersFromAnotherPortAreIgnored)
{
    // The wrong peer answers first, with a well-formed answer; the right one follows.
    server.On(3, 1, [](const FakeRequest&) {
        return FakeReply{}.Then(Packet(3, 2, 0, "spoofed"), 0, nullptr, true).Then(Packet(3, 2, 0, "genuine"), 100);
    });
    UdpResult r = RunUdp(server, 1, "x");
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ("genuine", r.body);

    // Only the wrong peer answers: the exchange times out.
    server.On(3, 18,
              [](const FakeRequest&) { return FakeReply{}.Then(Packet(3, 19, 0, "spoofed"), 0, nullptr, true); });
    // Command 18 has a count of its own, so WaitCount is not satisfied by the request of the first
    // half.
    auto f = RunFrozen(18);
    ASSERT_TRUE(server.WaitCount(3, 18, 1, 5000));
    EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::milliseconds(300)));
    TestClock::Advance(10000);
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(1, f.get().rc);
}

TEST_F(UdpTransactTest, RequestThatDoesNotFitADatagramIsRefused)
{
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, CreateUdpSocket(s));
    // A packet of 1460 bytes leaves 1460 - 48 = 1412 for the body; this one is 1413.
    std::string body(1460 - 48 + 1, 'x');
    uint8_t result = 0;
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(1, UdpTransact(s, "", 3, 1, 0, body.data(), static_cast<uint32_t>(body.size()), 2, result, answer, length,
                             server.Host(), server.Port()));
    closesocket(s);
    // The return code alone could also mean a failed exchange; the zero count shows that nothing
    // was sent.
    EXPECT_EQ(0, server.Count(3, 1));
}

namespace {
struct TcpResult {
    int rc;
    uint8_t result;
    std::string body;
};

// Sends type 1, command 10 and expects 11, so the tests script the server under (1, 10). Each call
// makes a connection of its own.
TcpResult RunTcp(CFakeDirServer& server, const std::string& body)
{
    TcpResult r{};
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    r.rc = TcpTransactToHost("sess", 1, 10, body.data(), static_cast<uint32_t>(body.size()), 11, r.result, answer,
                             length, server.Host(), server.Port());
    if (r.rc == 0)
        r.body.assign(reinterpret_cast<char*>(answer), length);
    else
        EXPECT_EQ(nullptr, answer);
    ReleaseNetAnswer(answer);
    return r;
}

// The letters repeat every 26 bytes, which does not divide the piece size: cut at 1460 and 2920,
// the later pieces start at body bytes 1412 ('i') and 2872 ('m'), so swapped pieces would show.
std::string Body3000()
{
    std::string b;
    for (int i = 0; i < 3000; ++i)
        b += static_cast<char>('a' + i % 26);
    return b;
}
}

TEST(TcpTransact, AnswerInThreePiecesIsReassembled)
{
    CFakeDirServer server;
    ASSERT_TRUE(server.Start());
    const std::string answer = Packet(1, 11, 3, Body3000());
    ASSERT_EQ(3048u, answer.size());
    server.On(1, 10, [answer](const FakeRequest&) {
        return FakeReply::Send(answer.substr(0, 1460)).Then(answer.substr(1460, 1460)).Then(answer.substr(2920));
    });
    TcpResult r = RunTcp(server, "request");
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ(3, r.result);
    EXPECT_EQ(Body3000(), r.body);
    FakeRequest req = server.Last(1, 10);
    EXPECT_EQ(55u, req.head.dwTotal);
    EXPECT_EQ("request", req.body);
}

TEST(TcpTransact, ShortAndOddAnswers)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        // Where this is false nothing closes behind the pieces, so the call must find the end of
        // the answer from the header's total.
        bool closeAfter;
        int rc;
        size_t bodyLength;
    } cases[] = {
        {"bare header", {FakeWire::Head(1, 11, 0, 48)}, false, 0, 0},
        {"closed after half the body", {Packet(1, 11, 0, Body3000()).substr(0, 48 + 1500)}, true, 1, 0},
        {"header split over two receives",
         {Packet(1, 11, 0, "xyz").substr(0, 20), Packet(1, 11, 0, "xyz").substr(20)},
         false,
         0,
         3},
        {"fewer than 48 bytes, then closed", {Packet(1, 11, 0, "xyz").substr(0, 30)}, true, 1, 0},
        {"total below a header", {FakeWire::Head(1, 11, 0, 40)}, false, 1, 0},
        {"another command", {Packet(1, 12, 0, "xyz")}, false, 1, 0},
        {"bytes beyond the total are left", {Packet(1, 11, 0, "xyz") + "trailing"}, false, 0, 3},
        {"closed without an answer", {}, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeDirServer server;
        ASSERT_TRUE(server.Start());
        Case copy = c;
        server.On(1, 10, [copy](const FakeRequest&) {
            FakeReply r = copy.pieces.empty() ? FakeReply::Hangup() : FakeReply{};
            for (const auto& p : copy.pieces)
                r.Then(p);
            r.bCloseAfter = copy.closeAfter;
            return r;
        });
        TcpResult r = RunTcp(server, "q");
        EXPECT_EQ(c.rc, r.rc);
        EXPECT_EQ(c.bodyLength, r.body.size());
    }
}

// A body past the first memory step, cut into two receives anywhere that matters: inside the header,
// at its end, around the steps in which the answer grows, at the last byte. It arrives whole and in
// order every time, and bytes behind it are left in the socket.
TEST(TcpTransact, ALargeAnswerSplitAnywhereArrivesWhole)
{
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string answer = Packet(1, 11, 0, body);
    const size_t splits[] = {1, 47, 48, 49, 48 + 65535, 48 + 65536, 48 + 65537, 48 + 131072, answer.size() - 1};
    CFakeDirServer server;
    ASSERT_TRUE(server.Start());
    for (size_t split : splits) {
        SCOPED_TRACE(split);
        // answer is captured by reference and is declared before the server, so it outlives the
        // handler; split is copied because it changes with each round.
        server.On(1, 10, [&answer, split](const FakeRequest&) {
            return FakeReply::Send(answer.substr(0, split)).Then(answer.substr(split) + "trailing", 5);
        });
        TcpResult r = RunTcp(server, "q");
        ASSERT_EQ(0, r.rc);
        // Compared as a bool so that a mismatch does not print 300000 bytes.
        EXPECT_TRUE(r.body == body);
    }
    server.Stop();
}

TEST(NetAnswer, MemoryIsCommittedOnlyAsBytesArrive)
{
    CNetAnswer answer;
    const uint32_t announced = 200u * 1024 * 1024;
    ASSERT_TRUE(answer.Reserve(announced));
    EXPECT_EQ(0u, answer.Committed());
    ASSERT_TRUE(answer.Commit(100));
    const uint32_t first = answer.Committed();
    EXPECT_GE(first, 100u);
    EXPECT_LE(first, 65536u);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(0u, VirtualQuery(answer.Data(), &info, sizeof info));
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), info.State);
    // One MiB in, the address range is held but has no memory behind it yet.
    ASSERT_NE(0u, VirtualQuery(answer.Data() + 1024 * 1024, &info, sizeof info));
    EXPECT_EQ(static_cast<DWORD>(MEM_RESERVE), info.State);
    // Writing up to the last committed byte proves the range usable, and the mark must still be
    // there after the growth below.
    memset(answer.Data(), 'a', first);

    // Each step at most doubles what is usable; the end of the reservation is never passed.
    ASSERT_TRUE(answer.Commit(first + 1));
    // One byte more than is committed doubles it: 65536 would become 131072.
    EXPECT_EQ(2 * first, answer.Committed());
    // The refusal must leave the object usable, since the next call commits the full reservation.
    EXPECT_FALSE(answer.Commit(announced + 1));
    ASSERT_TRUE(answer.Commit(announced));
    EXPECT_EQ(announced, answer.Committed());
    EXPECT_EQ('a', answer.Data()[first - 1]);

    // Detach hands the memory to the caller, who must release it with ReleaseNetAnswer.
    uint8_t* body = answer.Detach();
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(nullptr, answer.Data());
    ReleaseNetAnswer(body);
    // body is only an address now; it is queried, not read.
    ASSERT_NE(0u, VirtualQuery(body, &info, sizeof info));
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), info.State);

    // A small body is usable whole at once; an empty one is still a body.
    ASSERT_TRUE(answer.Reserve(100));
    EXPECT_EQ(100u, answer.Committed());
    ASSERT_TRUE(answer.Reserve(0));
    body = answer.Detach();
    EXPECT_NE(nullptr, body);
    ReleaseNetAnswer(body);
    ReleaseNetAnswer(nullptr);
}

TEST(TcpTransact, NoListenerFails)
{
    uint8_t result = 0;
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    // Port from a server that has stopped: nothing listens there any more.
    uint16_t port;
    {
        CFakeDirServer s;
        ASSERT_TRUE(s.Start());
        port = s.Port();
    }
    EXPECT_EQ(1, TcpTransactToHost("", 1, 10, nullptr, 0, 11, result, answer, length, "127.0.0.1", port));
    EXPECT_EQ(nullptr, answer);
}

// The whole answer has a deadline scaled by its size: a peer that sends each byte within the
// receive time-out but trickles them cannot hold the caller for ever.
TEST(TcpTransact, ATricklingAnswerFailsAtItsDeadline)
{
    CFakeDirServer server;
    ASSERT_TRUE(server.Start());
    const std::string answer = Packet(1, 11, 0, std::string(30, 't'));
    server.On(1, 10, [answer](const FakeRequest&) {
        FakeReply r = FakeReply::Send(answer.substr(0, 48));
        // Thirty bytes 100 ms apart take about 3 s, and no single gap comes near the 5000 ms
        // receive time-out. Only the deadline for the whole answer can end the call before the 2 s
        // checked below.
        for (size_t i = 48; i < answer.size(); ++i)
            r.Then(answer.substr(i, 1), 100);
        return r;
    });
    SOCKET sock = INVALID_SOCKET;
    ASSERT_EQ(0, ConnectToHost(sock, server.Host(), server.Port(), 5000));
    uint8_t result = 0;
    uint8_t* body = nullptr;
    uint32_t length = 0;
    const DWORD start = GetTickCount();
    EXPECT_EQ(1, TcpTransact(sock, "s", 1, 10, "q", 1, 11, result, body, length, 5000, 500));
    // The unsigned difference stays right even if the tick count wraps in between.
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(nullptr, body);
    // TcpTransact works on the caller's socket, so it is closed here after the failure.
    CloseSocket(sock);
    server.Stop();
}

// Every nothrow array allocation of this test program is seen here, to tell how much TcpTransact asks
// for before the bytes have come.
namespace {
// Atomic because the server's threads may allocate at the same time as the call under test.
std::atomic<size_t> g_largestArray{0};
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    size_t seen = g_largestArray.load();
    // A failed exchange reloads seen. With 100 seen and 300 asked, another thread storing 500 ends
    // the loop and leaves the larger value.
    while (size > seen && !g_largestArray.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which a nothrow caller would take for a failed allocation.
    return malloc(size ? size : 1);
}

// A header announcing a large answer (below the cap) is not taken at its word: the buffer grows with
// the bytes that really arrive.
TEST(TcpTransact, ALargeAnnouncedTotalIsNotAllocatedUpFront)
{
    CFakeDirServer server;
    ASSERT_TRUE(server.Start());
    const uint32_t announced = 48 + 200u * 1024 * 1024;
    server.On(1, 10, [announced](const FakeRequest&) {
        FakeReply r = FakeReply::Send(FakeWire::Head(1, 11, 0, announced) + std::string(100, 'b'));
        r.bCloseAfter = true;
        return r;
    });
    // Reset last, so that what the set-up allocated does not count.
    g_largestArray = 0;
    TcpResult r = RunTcp(server, "q");
    // Only 100 of the announced bytes come before the close, so the answer is incomplete and the
    // call fails.
    EXPECT_EQ(1, r.rc);
    EXPECT_LT(g_largestArray.load(), 1024u * 1024u);
    server.Stop();
}
