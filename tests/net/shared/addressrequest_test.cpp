/*
 * Checks how a server record becomes an ordered address list, how that list is tried until one
 * address connects, and how the address request to the directory server answers, retries and
 * stops. The list tests need no directory server; the request tests share a fixture with a fake
 * one, a stop event and the result fields. Time-out tests run the request on a second thread
 * against a frozen clock, so they wait for a request to arrive before they advance time.
 */
#include <gtest/gtest.h>
#include <future>
#include "addresslist.h"
#include "addressrequest.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "tcphelpers.h"
#include "testclock.h"

namespace {
SvrRecord Record(const std::string& a, const std::string& b, const std::string& c, uint16_t port = 0)
{
    // The copy reads sizeof r bytes, so the built record must be at least that long.
    std::string bytes = FakeWire::ServerRecord(a, b, c, port);
    SvrRecord r;
    memcpy(&r, bytes.data(), sizeof r);
    return r;
}
}

TEST(AddressList, OrderFromTheRecord)
{
    // Without a match the order is B, C, A, and empty texts are left out. The host equal to an
    // entry brings that entry to the front: a, b, c with host c gives c, b, a.
    struct Case {
        const char* name;
        std::string a, b, c, host;
        AddressList expected;
    } cases[] = {
        {"own address moves to the front", "10.0.0.1", "10.0.0.2", "", "10.0.0.1", {"10.0.0.1", "10.0.0.2"}},
        {"three equal texts stand once", "h", "h", "h", "dir", {"h"}},
        {"A equal to C stands twice", "x", "y", "x", "dir", {"y", "x", "x"}},
        {"own address first stays", "a", "b", "c", "b", {"b", "c", "a"}},
        {"own address is C", "a", "b", "c", "c", {"c", "b", "a"}},
        {"no B", "a", "", "c", "dir", {"c", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressList list;
        BuildAddressList(list, Record(c.a, c.b, c.c), c.host.c_str());
        EXPECT_EQ(c.expected, list);
    }
}

TEST(AddressList, UnterminatedTextsStayInsideTheirFields)
{
    // Each text fills its field to the last byte, with no terminator. A plain string read of B
    // would run on into the bytes behind it, so the exact lengths 32, 32 and 128 prove the bound.
    std::string bytes = FakeWire::ServerRecord(std::string(128, 'A'), std::string(32, 'B'), std::string(32, 'C'), 1);
    SvrRecord r;
    memcpy(&r, bytes.data(), sizeof r);
    AddressList list;
    BuildAddressList(list, r, "dir");
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(std::string(32, 'B'), list[0]);
    EXPECT_EQ(std::string(32, 'C'), list[1]);
    EXPECT_EQ(std::string(128, 'A'), list[2]);
}

TEST(AddressList, ConnectsToTheOneAddressThatListens)
{
    CFakeDataServer server;
    ASSERT_TRUE(server.Start({[](CFakeDataConn&) {}}, "127.0.0.5"));
    // The first name cannot resolve and the next two have no listener of this test, so success
    // needs the loop to go on past each kind of failure.
    AddressList list = {"no.such.host.invalid", "127.0.0.2", "127.0.0.3", "127.0.0.5"};
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, ConnectFirstAddress(s, list, server.Port(), nullptr));
    sockaddr_in peer{};
    int len = sizeof peer;
    getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len);
    EXPECT_EQ(inet_addr("127.0.0.5"), peer.sin_addr.s_addr);
    CloseSocket(s);

    list.pop_back();
    s = INVALID_SOCKET;
    EXPECT_EQ(1, ConnectFirstAddress(s, list, server.Port(), nullptr));
    EXPECT_EQ(1, ConnectFirstAddress(s, AddressList{}, server.Port(), nullptr));
    // Created already signalled: the result is 1 although the address does listen.
    HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(1, ConnectFirstAddress(s, {"127.0.0.5"}, server.Port(), stop));
    CloseHandle(stop);
}

namespace {
class AddressRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.Start());
        // Manual reset, so once set it stays set for every later wait in the request.
        stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        memset(&block, 0, sizeof block);
        block.dwKind = 3;
        strcpy(block.szDevId, "dev-42");
    }
    void TearDown() override
    {
        // The worker must be released before it is waited for, and the handle closed last because
        // the worker may still be using it.
        SetEvent(stop);
        dir.Stop();
        TestClock::Release();
        // False if the test never called RunFrozen or has already taken the result with get().
        if (m_run.valid())
            m_run.wait();
        CloseHandle(stop);
    }
    // Holds a pointer to the fixture's block, which must therefore outlive the request.
    AddrRequest Request() { return AddrRequest{dir.Host(), dir.Port(), "sess", 1, 2, 2, &block, "Test"}; }
    // The request on its own thread against the frozen clock. The fixture holds it and waits for it
    // once the clock runs again: a test that failed with it still waiting for the frozen clock's
    // time-out hung in its future's end.
    std::future<int>& RunFrozen()
    {
        TestClock::Freeze(5000);
        // The worker writes record and stopped by reference; read them only once the future is
        // ready.
        m_run = std::async(std::launch::async, [this] { return Require2Server(Request(), 2, stop, record, stopped); });
        return m_run;
    }
    CFakeDirServer dir;
    HANDLE stop = nullptr;
    ChannelBlock block;
    SvrRecord record{};
    bool stopped = false;
    std::future<int> m_run;
};
}

TEST_F(AddressRequestTest, AnswerGivesTheRecordAndTheRequestCarriesTheBlock)
{
    // The bytes after the record show that a longer answer is accepted.
    dir.On(3, 1,
           CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("a.example", "127.0.0.9", "", 6605) + "extra"));
    EXPECT_EQ(0, Require2Server(Request(), 2, stop, record, stopped));
    EXPECT_STREQ("a.example", record.szAddrA);
    EXPECT_STREQ("127.0.0.9", record.szAddrB);
    EXPECT_EQ(6605, record.wPort);
    FakeRequest req = dir.Last(3, 1);
    // The total counts the header too: 48 + 368 = 416. In the body the block starts at offset 4,
    // with its kind first and the device id at 8.
    EXPECT_EQ(416u, req.head.dwTotal);
    ASSERT_EQ(368u, req.body.size());
    EXPECT_EQ(2u, FakeWire::GetU32(req.body, 0));
    EXPECT_EQ(3u, FakeWire::GetU32(req.body, 4));
    EXPECT_EQ("dev-42", req.body.substr(8, 6));
}

TEST_F(AddressRequestTest, RefusalIsNotRetried)
{
    dir.On(3, 1, CFakeDirServer::AddressAnswer(5, ""));
    EXPECT_EQ(5, Require2Server(Request(), 2, stop, record, stopped));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(1, dir.Count(3, 1));
}

TEST_F(AddressRequestTest, AnswerShorterThanARecordIsRefusedAndRetried)
{
    // The code 0 alone is not enough: 203 bytes fall short of a record, so both tries are used up
    // and 101 comes back.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, std::string(203, 'r')));
    EXPECT_EQ(101, Require2Server(Request(), 2, stop, record, stopped));
    EXPECT_EQ(2, dir.Count(3, 1));
}

TEST_F(AddressRequestTest, NoAnswerGives101AfterTheSecondTry)
{
    auto& f = RunFrozen();
    ASSERT_TRUE(dir.WaitCount(3, 1, 1, 30000));
    TestClock::Advance(10000);
    ASSERT_TRUE(dir.WaitCount(3, 1, 2, 30000));
    // Real time, not the frozen clock: the second try must still be waiting while its time-out has
    // not passed.
    EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::milliseconds(200)));
    TestClock::Advance(10000);
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(101, f.get());
    EXPECT_FALSE(stopped);
}

TEST_F(AddressRequestTest, StopDuringThePauseEndsSilently)
{
    auto& f = RunFrozen();
    ASSERT_TRUE(dir.WaitCount(3, 1, 1, 30000));
    TestClock::Advance(10000);
    SetEvent(stop);  // lands in the 500 ms pause or ends the second try at once
    ASSERT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(30)));
    // The value is dropped because it may differ with the moment the stop lands; only stopped is
    // certain.
    f.get();
    EXPECT_TRUE(stopped);
    EXPECT_LE(dir.Count(3, 1), 2);
}
