/*
 * Runs device and server searches against fake servers on the local machine and checks both what
 * reaches the host and what goes out on the wire. A search first asks the directory server, or a
 * server of its own, for an address, then connects there, sends its request and reads sub-packets
 * until the end mark or an error. The exception is a server search without its own server, which
 * sends its request to the directory address itself. Records and statuses arrive through callbacks
 * into a SearchSink, and a test waits for a status before it looks at the records. The directory
 * address and the session live in the CIMediaMgr singleton, so they are shared by all searches.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakesearchserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "iosearchdevice.h"
#include "iosearchserver.h"
#include "testclock.h"
#include "waitfor.h"

using FakeWire::DataSubPacket;
using FakeWire::SourceRecord;
using FakeWire::SubPacket;

namespace {
// What a search hands to the host: every record and every status, in order.
struct SearchSink {
    // The record is copied under the lock, so the sink does not depend on how long the engine
    // keeps the memory behind the pointer.
    static void CALLBACK OnFile(const FileRecord* record, void* user)
    {
        auto* self = static_cast<SearchSink*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->records.push_back(*record);
    }
    // Kind and code are packed into one number so that a whole run compares as a plain list: kind
    // 3 with code 0 becomes 3000, kind 1 with code 107 becomes 1107.
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        auto* self = static_cast<SearchSink*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->statuses.push_back(kind * 1000 + code);
    }
    // Polls for up to 1000 rounds of 10 ms, about ten seconds. The count is the total since the
    // sink was made, not since the last call, so a second search on the same sink has to wait for
    // 2. The inner block gives the lock back before the sleep; otherwise the callbacks could
    // hardly get in to add the status.
    bool WaitStatus(size_t n)
    {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> g(mutex);
                if (statuses.size() >= n)
                    return true;
            }
            Sleep(10);
        }
        return false;
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> g(mutex);
        std::vector<std::string> names;
        for (const FileRecord& r : records)
            names.push_back(r.szFileName);
        return names;
    }
    std::mutex mutex;
    std::vector<FileRecord> records;
    std::vector<int> statuses;
};

class SearchTest : public ::testing::Test {
protected:
    // Writes the manager's address and session anew for each test. Some tests point the address
    // elsewhere, and since the manager is a singleton that setting would otherwise carry over into
    // the next one.
    void SetUp() override
    {
        StartEnginePools();
        ASSERT_TRUE(dir.Start());
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("SRCH");
    }
    void TearDown() override
    {
        TestClock::Release();
        data.Stop();
        dir.Stop();
    }
    CFakeDirServer dir;
    CFakeDataServer data;
};
}

TEST_F(SearchTest, DeviceSearchDeliversEachFileOnceAndEndsWithComplete)
{
    const std::string longName(300, 'n');  // no terminator within the name field
    // Of the six records three are to be delivered. The repeat of the first, the one of kind 2 and
    // the one cut to 315 bytes must drop out without ending the search.
    ASSERT_TRUE(data.Start({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(0, 1, SourceRecord("ch1-0800.264", 100, 200, 1, 4096, 3, 77, 5)) +
               DataSubPacket(0, 1, SourceRecord("ch1-0800.264", 100, 200, 1, 4096, 3, 77, 5)) +  // again
               DataSubPacket(0, 2, SourceRecord("other-kind.264", 1, 2, 0, 0, 0, 0, 0)) +
               DataSubPacket(0, 1, SourceRecord("short.264", 1, 2, 0, 0, 0, 0, 0).substr(0, 315)) +
               DataSubPacket(0, 1, SourceRecord(longName, 300, 400, 2, 8192, 0, 0, 0)) +
               DataSubPacket(0, 1, SourceRecord("ch2-0900.264", 500, 600, 2, 1024, 0, 9, 6)));
        // The end mark makes the search report completion. The connection is then held open until
        // the client closes it, so that the completion comes from the mark and not from a lost
        // connection.
        c.Send(SubPacket(14));
        c.WaitClientClose(5000);
    }}));
    // The directory's answer to type 3, command 1 sends the search on to the data server, whose
    // port is known only after its start.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port())));
    SearchSink sink;
    CIOSearchDevice search(2);
    search.SetDevice("bus-42");
    search.SetStatusCallback(&sink, SearchSink::OnStatus);
    search.SetFileCallback(&sink, SearchSink::OnFile);
    // A device search returns 1 when it has started, while the server search further down returns
    // 0 for the same thing.
    ASSERT_EQ(1, search.StartSearch(2026, 12, 14, 3, 4, 3600, 7200));
    ASSERT_TRUE(sink.WaitStatus(1));
    EXPECT_EQ(std::vector<int>{3000}, sink.statuses);
    // The name of 300 characters comes out as its first 255, which leaves room for a terminator.
    EXPECT_EQ((std::vector<std::string>{"ch1-0800.264", longName.substr(0, 255), "ch2-0900.264"}), sink.Names());

    const FileRecord& r = sink.records[2];
    EXPECT_EQ(2026u, r.dwYear);
    EXPECT_EQ(12u, r.dwMonth);
    EXPECT_EQ(14u, r.dwDay);
    EXPECT_EQ(500u, r.dwBegin);
    EXPECT_EQ(600u, r.dwEnd);
    EXPECT_STREQ("bus-42", r.szDevId);
    EXPECT_EQ(2u, r.dwValue308);
    EXPECT_EQ(1024u, r.dwValue312);
    EXPECT_EQ(0u, r.dwValue316);
    EXPECT_EQ(1u, r.dwValue320);  // found on the device, whatever the source said
    EXPECT_EQ(6u, r.dwValue324);

    // The channel block of the request.
    auto blocks = data.Blocks();
    // One connection carries one channel block of 364 bytes: 64 bytes of fields, then 300 zero
    // bytes. The fourth argument of StartSearch (3) is at offset 52 in 16 bits and the fifth (4)
    // at offset 36 in 32 bits.
    ASSERT_EQ(1u, blocks.size());
    const std::string& b = blocks[0];
    EXPECT_EQ(2u, FakeWire::GetU32(b, 0));
    EXPECT_EQ("bus-42", std::string(b.c_str() + 4));
    EXPECT_EQ(4u, FakeWire::GetU32(b, 36));
    EXPECT_EQ(2026u, FakeWire::GetU32(b, 40));
    EXPECT_EQ(12u, FakeWire::GetU32(b, 44));
    EXPECT_EQ(14u, FakeWire::GetU32(b, 48));
    EXPECT_EQ(3u, FakeWire::GetU16(b, 52));
    EXPECT_EQ(2u, FakeWire::GetU16(b, 54));
    EXPECT_EQ(3600u, FakeWire::GetU32(b, 56));
    EXPECT_EQ(7200u, FakeWire::GetU32(b, 60));
    EXPECT_EQ(std::string(300, '\0'), b.substr(64));

    // A new search forgets what the last one delivered. It starts once the last one's thread, which
    // goes on after its report, has ended.
    ASSERT_TRUE(sink.WaitStatus(1));
    ASSERT_TRUE(WaitFor([&] { return !search.IsRunning(); }));
    ASSERT_EQ(1, search.StartSearch(2026, 12, 14, 3, 4, 3600, 7200));
    ASSERT_TRUE(sink.WaitStatus(2));
    // The same three files come again: the sink keeps the first three, and the memory of delivered
    // files starts empty with the new search.
    EXPECT_EQ(6u, sink.Names().size());
}

// After its failure a device search hands nothing more to the host.
TEST_F(SearchTest, NoFileReachesTheHostAfterTheSearchFailed)
{
    // The error, a later file and the end mark leave in one send, so the search may already hold
    // the rest when it meets the error. It still has to stop there: no second file and no 3000
    // after the 1009.
    ASSERT_TRUE(data.Start({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(0, 1, SourceRecord("before.264", 1, 2, 1, 1, 0, 0, 0)) + FakeWire::ErrorSubPacket(9) +
               DataSubPacket(0, 1, SourceRecord("after.264", 3, 4, 1, 1, 0, 0, 0)) + SubPacket(14));
        c.WaitClientClose(5000);
    }}));
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port())));
    SearchSink sink;
    CIOSearchDevice search(1);
    search.SetDevice("bus-43");
    search.SetStatusCallback(&sink, SearchSink::OnStatus);
    search.SetFileCallback(&sink, SearchSink::OnFile);
    ASSERT_EQ(1, search.StartSearch(2026, 12, 14, 3, 4, 3600, 7200));
    ASSERT_TRUE(sink.WaitStatus(1));
    // A wrong late delivery would come after the status, so the test gives it time to show up
    // before it compares.
    Sleep(200);
    EXPECT_EQ(std::vector<int>{1009}, sink.statuses);
    EXPECT_EQ(std::vector<std::string>{"before.264"}, sink.Names());
}

namespace {
// One row of the mapping from location and file kind, the two constructor arguments, to the
// command expected in the request header.
struct ServerCase {
    int location, fileKind;
    uint16_t command;
};
}

TEST_F(SearchTest, ServerSearchSendsTheCommandOfItsLocationAndKind)
{
    CFakeSearchServer server;
    // The script has one entry and serves all four searches below. Kinds 8 and 2 are both taken as
    // files here, while kind 1, which carries the files of a device search, is skipped.
    ASSERT_TRUE(server.Start({[](CFakeSearchConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(0, 8, SourceRecord("a.264", 10, 20, 1, 2, 3, 4, 5)) +
               DataSubPacket(0, 2, SourceRecord("b.264", 30, 40, 6, 7, 8, 9, 10)) +
               DataSubPacket(0, 1, SourceRecord("not-a-file-kind", 0, 0, 0, 0, 0, 0, 0)) +
               DataSubPacket(0, 8, std::string(100, 'x')) /* short: refused */ + SubPacket(14));
        c.Hold(5000);
    }}));
    // Without a server of its own the search asks the directory server, here the search server.
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", server.Port());
    const ServerCase cases[] = {{4, 2, 5}, {4, 1, 16}, {2, 2, 9}, {2, 1, 7}};
    size_t n = 0;
    for (const ServerCase& c : cases) {
        SearchSink sink;
        CIOSearchServer search(c.location, c.fileKind);
        search.SetDevice("truck-9");
        search.SetStatusCallback(&sink, SearchSink::OnStatus);
        search.SetFileCallback(&sink, SearchSink::OnFile);
        // The second call finds the search running and returns 1; it must not open another
        // connection, which the request count below would show.
        ASSERT_EQ(0, search.StartSearch(2026, 1, 2, 7, 3, 3661, 86399));
        EXPECT_EQ(1, search.StartSearch(2026, 1, 2, 7, 3, 3661, 86399));  // running already
        ASSERT_TRUE(sink.WaitStatus(1)) << c.command;
        EXPECT_EQ(std::vector<int>{3000}, sink.statuses);
        ASSERT_EQ((std::vector<std::string>{"a.264", "b.264"}), sink.Names());
        EXPECT_EQ(4u, sink.records[0].dwValue320);  // the source's value for a file on a server
        EXPECT_EQ(9u, sink.records[1].dwValue320);
        EXPECT_STREQ("truck-9", sink.records[1].szDevId);

        auto requests = server.Requests();
        // The server keeps its requests across the loop, so the count grows by exactly one with
        // each search and the newest is at the back.
        ASSERT_EQ(++n, requests.size());
        const CFakeSearchConn& r = requests.back();
        EXPECT_EQ(4, r.head.cType);
        EXPECT_EQ(c.command, r.head.wCommand);
        EXPECT_EQ(136u, r.head.dwTotal);
        EXPECT_EQ("SRCH", r.head.session);
        // The 88 bytes are a 32-byte device name, two 32-bit numbers, two times of 16 bytes and 16
        // zero bytes. The total in the head is 136, which is 48 more than the body.
        ASSERT_EQ(88u, r.body.size());
        EXPECT_EQ("truck-9", std::string(r.body.c_str()));
        EXPECT_EQ(3u, FakeWire::GetU32(r.body, 32));
        EXPECT_EQ(7u, FakeWire::GetU32(r.body, 36));
        // Both times are eight 16-bit values in the order of a Windows SYSTEMTIME, with the day of
        // the week left at 0. The seconds of the day are split up: 3661 becomes 1:01:01 and 86399
        // becomes 23:59:59.
        const uint16_t begin[8] = {2026, 1, 0, 2, 1, 1, 1, 0};
        const uint16_t end[8] = {2026, 1, 0, 2, 23, 59, 59, 0};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(begin[i], FakeWire::GetU16(r.body, 40 + 2 * i)) << i;
            EXPECT_EQ(end[i], FakeWire::GetU16(r.body, 56 + 2 * i)) << i;
        }
        EXPECT_EQ(std::string(16, '\0'), r.body.substr(72));
    }
}

TEST_F(SearchTest, ServerRefusalEndsTheSearchWithItsCode)
{
    CFakeSearchServer server;
    // The first connection gets code 5 and the second 107. The third has no entry of its own and
    // gets the last one again, so the second search is refused twice with 107.
    ASSERT_TRUE(server.Start({[](CFakeSearchConn& c) {
        c.Answer(5);
        c.Hold(2000);
                              },
                              [](CFakeSearchConn& c) {
        c.Answer(107);
        c.Hold(2000);
    }}));
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", server.Port());
    {
        SearchSink sink;
        CIOSearchServer search(2, 1);
        search.SetStatusCallback(&sink, SearchSink::OnStatus);
        ASSERT_EQ(0, search.StartSearch(2026, 1, 2, 0, 0, 0, 100));
        ASSERT_TRUE(sink.WaitStatus(1));
        EXPECT_EQ(std::vector<int>{1005}, sink.statuses);
        EXPECT_EQ(1, server.Connections());  // a refusal is not tried again
    }
    {
        // "Try again" gets the second try; the second refusal ends it.
        SearchSink sink;
        CIOSearchServer search(2, 1);
        search.SetStatusCallback(&sink, SearchSink::OnStatus);
        ASSERT_EQ(0, search.StartSearch(2026, 1, 2, 0, 0, 0, 100));
        ASSERT_TRUE(sink.WaitStatus(1));
        EXPECT_EQ(std::vector<int>{1107}, sink.statuses);
        // One connection from the first search and two from the second.
        EXPECT_EQ(3, server.Connections());
    }
}

TEST_F(SearchTest, AServerOfItsOwnFirstGivesTheAddressOfTheSearchServer)
{
    CFakeSearchServer server;
    ASSERT_TRUE(server.Start({[](CFakeSearchConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(0, 8, SourceRecord("own.264", 1, 2, 3, 4, 5, 6, 7)) + SubPacket(14));
        c.Hold(5000);
    }}));
    // The own server answers the address request (command 18) with the search server's record.
    dir.On(3, 18, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", server.Port())));
    // Leads the manager's address away from both fakes, so that the search can find them only
    // through SetOwnServer.
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", 1);
    SearchSink sink;
    CIOSearchServer search(4, 1);
    search.SetDevice("own-dev");
    search.SetOwnServer(dir.Host(), dir.Port());
    search.SetStatusCallback(&sink, SearchSink::OnStatus);
    search.SetFileCallback(&sink, SearchSink::OnFile);
    ASSERT_EQ(0, search.StartSearch(2026, 3, 4, 1, 2, 0, 60));
    ASSERT_TRUE(sink.WaitStatus(1));
    EXPECT_EQ(std::vector<int>{3000}, sink.statuses);
    EXPECT_EQ(std::vector<std::string>{"own.264"}, sink.Names());
    EXPECT_EQ(1, dir.Count(3, 18));
    // The manager still holds the session "SRCH" from SetUp, yet neither the address request nor
    // the search request carries it once an own server is set.
    EXPECT_EQ("", dir.Last(3, 18).head.session);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ(16, server.Requests()[0].head.wCommand);
    EXPECT_EQ("", server.Requests()[0].head.session);
}
