/*
 * Takes a minimal CIOChannel through its address request, connection, media request and answer
 * against faked servers, and checks the codes it reports and the packets it passes on. The servers
 * come up first; StartMedia then sets the device and the callback and starts the channel last.
 * Codes and packets are stored under the channel's mutex, as they arrive on other threads. The
 * test of refusals moves a frozen clock by hand, so waits of 5 and 10 seconds need no real time.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "iochannel.h"
#include "testclock.h"

namespace {
// A pooled channel on the plain session with the listen channel's kinds (block 2, command 3, 48-byte body).
class CPlainChannel : public CIOChannel {
public:
    // The first three values show on the wire: 1 as the kind of the address request, 2 as the
    // block number and 3 as the media command.
    CPlainChannel() : CIOChannel(1, 2, 3, 1) {}
    ~CPlainChannel() override
    {
        // The pool must be left while the overrides and the members they fill still exist.
        Stop();
        LeavePool();
    }
    void OnStreamStart() override { ++starts; }
    void OnPacket(const SubPack& sp, const uint8_t* data, int length) override
    {
        std::lock_guard<std::mutex> g(mutex);
        packets.push_back(std::to_string(sp.nKind) + ":" + std::string(reinterpret_cast<const char*>(data), length));
    }
    static void CALLBACK OnMsg(int code, void* user)
    {
        auto* self = static_cast<CPlainChannel*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->codes.push_back(code);
    }
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> g(mutex);
        return codes;
    }
    bool WaitCodes(size_t n)
    {
        // 1500 sleeps of 10 ms give about 15 seconds of real time, whether or not the test clock
        // is frozen.
        for (int i = 0; i < 1500; ++i) {
            if (Codes().size() >= n)
                return true;
            Sleep(10);
        }
        return false;
    }
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::string> packets;
    int starts = 0;
};

std::string U32(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

class PlainSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        ASSERT_TRUE(dir.Start());
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("PS");
    }
    void TearDown() override
    {
        TestClock::Release();
        // The channel stops before the servers, or it would see them vanish and could report
        // further codes.
        channel.Stop();
        media.Stop();
        dir.Stop();
    }
    void StartMedia(std::vector<CFakeMediaServer::Script> scripts)
    {
        ASSERT_TRUE(media.Start(std::move(scripts)));
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", media.Port()) + U32(0)));
        channel.SetDevice("DEV7", 3, 1, 0);
        channel.SetMsgCallback(&channel, CPlainChannel::OnMsg);
        ASSERT_EQ(0, channel.Start(10240));
    }
    CFakeDirServer dir;
    CFakeMediaServer media;
    CPlainChannel channel;
};
}

TEST_F(PlainSessionTest, AcceptedRequestThenSubPacketsInTheSameSegment)
{
    StartMedia({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(2) + FakeWire::SubPacket(5, U32(0)) + FakeWire::DataSubPacket(9, 3, "picture") +
               FakeWire::SubPacket(5, U32(6)) + FakeWire::SubPacket(5, U32(7)) + FakeWire::SubPacket(5, U32(1)) +
               FakeWire::SubPacket(5, "") /* too short for a result: ignored */);
        c.Hold(5000);
    }});
    ASSERT_TRUE(channel.WaitCodes(5));
    // The accepted answer gives -5. The kind 5 results 0, 6, 7 and 1 then give 0, -13, -15 and -6,
    // and the empty one adds no code.
    EXPECT_EQ((std::vector<int>{-5, 0, -13, -15, -6}), channel.Codes());
    EXPECT_EQ(1, channel.starts);
    {
        std::lock_guard<std::mutex> g(channel.mutex);
        ASSERT_EQ(1u, channel.packets.size());
        // The data goes out as kind 16, and the channel passes it on with its offset 9 and type 3
        // still in front. Kind 5 is used up by the channel itself.
        EXPECT_EQ("16:" + U32(9) + U32(3) + "picture", channel.packets[0]);
    }
    auto requests = media.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(3, requests[0].head.cType);
    EXPECT_EQ(3, requests[0].head.wCommand);
    // A head of 48 bytes and a body of 48.
    EXPECT_EQ(96u, requests[0].head.dwTotal);
    EXPECT_EQ("PS", requests[0].head.session);
    ASSERT_EQ(48u, requests[0].body.size());
    EXPECT_EQ(2u, FakeWire::GetU32(requests[0].body, 0));
    EXPECT_EQ("DEV7", std::string(requests[0].body.c_str() + 4));
    EXPECT_EQ(3u, FakeWire::GetU32(requests[0].body, 36));
    EXPECT_EQ(1u, FakeWire::GetU32(requests[0].body, 40));
    // The address request carried the same block behind the request kind.
    FakeRequest addr = dir.Last(3, 1);
    ASSERT_EQ(368u, addr.body.size());
    EXPECT_EQ(1u, FakeWire::GetU32(addr.body, 0));
    EXPECT_EQ(2u, FakeWire::GetU32(addr.body, 4));
    // The 4 bytes of request kind move the channel number from byte 36 to 40.
    EXPECT_EQ(3u, FakeWire::GetU32(addr.body, 40));
}

TEST_F(PlainSessionTest, RefusalsAndSilenceGiveTheirCodesAndTheChannelStartsOver)
{
    TestClock::Freeze(300000);
    std::atomic<bool> silentAsked{false};
    StartMedia({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(3));
        c.Hold(5000);
                },
                [](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(5));
        c.Hold(5000);
    },
               [](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(9));
        c.Hold(5000);
    },
        [](CFakeMediaConn& c) {
        c.Send("not a header at all, 48 bytes or more of it......");
        c.Hold(5000);
        }, [&](CFakeMediaConn& c) {
            silentAsked = true;  // the server has read the media request before the script runs
            c.Hold(20000);
        }});
    // The answers 3, 5 and 9 give -9, -14 and -11 in turn, and bytes that are no header give -4.
    const std::vector<int> expected = {-9, -14, -11, -4};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(channel.WaitCodes(i + 1)) << i;
        EXPECT_EQ(expected[i], channel.Codes()[i]);
        Sleep(50);
        EXPECT_EQ(static_cast<int>(i + 1), dir.Count(3, 1));  // the next request only after 5 s
        TestClock::Advance(5100);
        // Each new start asks the directory again, so after code i the count goes from i + 1 to i
        // + 2.
        ASSERT_TRUE(dir.WaitCount(3, 1, static_cast<int>(i + 2), 5000));
    }
    // A media server that accepts the connection and stays silent: -4 after 10 s.
    // The silence is timed from the media request, so the clock moves only once the server has it.
    for (int i = 0; i < 1000 && !silentAsked; ++i)
        Sleep(10);
    ASSERT_TRUE(silentAsked);
    Sleep(100);
    // 9900 ms is still short of the limit, so no fifth code may appear; the next 200 make 10100
    // and pass it.
    TestClock::Advance(9900);
    Sleep(200);
    EXPECT_EQ(4u, channel.Codes().size());
    TestClock::Advance(200);
    ASSERT_TRUE(channel.WaitCodes(5));
    EXPECT_EQ(-4, channel.Codes()[4]);
}
