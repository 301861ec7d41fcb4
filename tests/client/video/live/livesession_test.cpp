#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <memory>
#include <thread>
#include "video/live/livesession.h"
#include "video/live/livesessionregistry.h"
#include "videotesthelpers.h"
#include "waitfor.h"

using namespace VideoTest;

namespace {
class LiveSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        AddTestDevices();
    }
    void TearDown() override { EXPECT_EQ(0, registry.GetSessionCount()) << "a session leaked"; }
    bool WaitStreaming(RecordingObserver& o)
    {
        return WaitFor([&] {
            auto codes = o.Codes();
            return std::find(codes.begin(), codes.end(), 0) != codes.end() && o.frames > 0;
        });
    }
    int CountMethod(const std::string& method)
    {
        auto methods = servers.rtsp.Methods();
        return static_cast<int>(std::count(methods.begin(), methods.end(), method));
    }
    CLiveSessionRegistry& registry = CLiveSessionRegistry::GetInstance();
    LiveServers servers;
};

FakeRtspScript Endless()
{
    FakeRtspScript script;
    script.loops = 1000;
    script.frameIntervalMs = 10;
    return script;
}
}

// Viewers of one key share one connection; another stream is another session; a late viewer learns
// the last status at once; the last one to leave tears the connection down and no frame follows.
TEST_F(LiveSessions, ViewersOfAKeyShareOneConnectionUntilTheLastLeaves)
{
    ASSERT_TRUE(servers.Start(Endless()));
    RecordingObserver a, b, sub;
    registry.AddViewer(7, 0, 0, &a);
    ASSERT_TRUE(WaitStreaming(a));
    EXPECT_EQ(a.GetSession(), a.GetSession());
    registry.AddViewer(7, 0, 0, &b);
    EXPECT_EQ(std::vector<int>{0}, b.Codes()) << "the late viewer hears the last status at once";
    EXPECT_EQ(a.GetSession(), b.GetSession());
    EXPECT_EQ(2, registry.GetObserverCount(7, 0, 0));
    EXPECT_EQ(1, servers.rtsp.Connections());
    EXPECT_EQ(1, registry.PlaySound(7, 0, 0));
    EXPECT_EQ(0, registry.PlaySound(7, 1, 0));
    int rate = -1;
    EXPECT_EQ(1, registry.GetFlowRate(7, 0, 0, &rate));
    EXPECT_EQ(0, registry.GetFlowRate(8, 0, 0, &rate));

    registry.AddViewer(7, 0, 1, &sub);
    EXPECT_NE(a.GetSession(), sub.GetSession());
    EXPECT_EQ(2, registry.GetSessionCount());
    ASSERT_TRUE(WaitStreaming(sub));
    EXPECT_EQ(2, servers.rtsp.Connections());

    registry.RemoveViewer(7, 0, 0, &a);
    a.detached = true;
    int before = b.frames;
    ASSERT_TRUE(WaitFor([&] { return b.frames > before + 3; })) << "the stream goes on for the other viewer";
    EXPECT_EQ(0, CountMethod("TEARDOWN"));
    registry.RemoveViewer(7, 0, 0, &b);
    b.detached = true;
    EXPECT_TRUE(WaitFor([&] { return CountMethod("TEARDOWN") == 1; }));
    registry.RemoveViewer(7, 0, 1, &sub);
    sub.detached = true;
    Sleep(100);
    EXPECT_EQ(0, a.framesAfterDetach + b.framesAfterDetach + sub.framesAfterDetach);
    // Removing what is not there changes nothing.
    registry.RemoveViewer(7, 0, 0, &a);
    servers.Stop();
}

// A device the store does not hold: the viewer is attached to a session without a connection.
TEST_F(LiveSessions, AnUnknownDeviceAttachesWithoutAConnection)
{
    RecordingObserver o;
    registry.AddViewer(999, 0, 0, &o);
    ASSERT_NE(nullptr, o.GetSession());
    EXPECT_EQ(0u, o.GetSession()->GetHandle());
    EXPECT_EQ(1, registry.GetObserverCount(999, 0, 0));
    EXPECT_EQ(1, registry.PlaySound(999, 0, 0));
    registry.RemoveViewer(999, 0, 0, &o);
    EXPECT_TRUE(o.Codes().empty());
}

// Headers are cached, not passed on; the cache grows to length + 32 and is reused for smaller ones;
// every other frame reaches every viewer in attach order.
TEST_F(LiveSessions, TheHeaderCacheGrowsToLengthPlus32AndOtherFramesPassUnchanged)
{
    CLiveSession session;
    struct {
        int length, capacity;
    } steps[] = {{100, 132}, {50, 132}, {132, 132}, {200, 232}, {0, 232}};
    for (const auto& step : steps) {
        std::string header(step.length, 'h');
        session.HandleFrame(header.data(), step.length, 1, 0, 0);
        int length = -1;
        CAutoLock guard(session.GetHeaderLock());
        const char* bytes = session.GetHeader(length);
        EXPECT_EQ(step.length, length);
        EXPECT_EQ(step.capacity, session.GetHeaderCapacity()) << step.length;
        if (length > 0) {
            EXPECT_EQ(header, std::string(bytes, length));
        }
    }
    struct Order : CStreamObserver {
        Order(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
        void OnStreamData(const char* data, int length, int type, uint32_t a, uint32_t b) override
        {
            log.push_back(std::string(name) + ":" + std::string(data, length) + ":" + std::to_string(type) + ":" +
                          std::to_string(a) + ":" + std::to_string(b));
        }
        std::vector<std::string>& log;
        const char* name;
    };
    std::vector<std::string> log;
    Order first(log, "1"), second(log, "2");
    session.AddObserver(&first, 999, 0, 0);
    session.AddObserver(&second, 999, 0, 0);
    session.HandleFrame("hdr", 3, 1, 0, 0);
    session.HandleFrame("info", 4, 0x63643939, 5, 6);
    session.HandleFrame("key", 3, kKey, 7, 8);
    EXPECT_EQ((std::vector<std::string>{"1:info:1667512633:5:6", "2:info:1667512633:5:6", "1:key:1667510272:7:8",
                                        "2:key:1667510272:7:8"}),
              log);
    session.HandleStatus(-4);
    EXPECT_EQ(-4, session.GetLastStatus());
    session.RemoveObserver(&first);
    session.RemoveObserver(&second);
    EXPECT_EQ(CLiveSession::kNoStatus, session.GetLastStatus()) << "closed";
}

// 500 viewers come and go on a streaming channel, half of them from a second thread as a tour does:
// none sees a frame after it left, nothing leaks, nothing hangs.
TEST_F(LiveSessions, FiveHundredAttachDetachCyclesOnAStreamingChannel)
{
    ASSERT_TRUE(servers.Start(Endless()));
    RecordingObserver keeper;
    registry.AddViewer(7, 1, 1, &keeper);
    ASSERT_TRUE(WaitStreaming(keeper));
    std::atomic<int> late{0};
    auto cycles = [&](int count, int stream) {
        for (int i = 0; i < count; ++i) {
            auto o = std::make_unique<RecordingObserver>();
            registry.AddViewer(7, 1, stream, o.get());
            if (i % 10 == 0)
                Sleep(5);
            registry.RemoveViewer(7, 1, stream, o.get());
            o->detached = true;
            late += o->framesAfterDetach;
        }
    };
    std::thread tour(cycles, 250, 1);
    cycles(200, 1);
    cycles(50, 0);  // a key of its own: its session opens and closes each time
    tour.join();
    EXPECT_EQ(0, late.load());
    EXPECT_EQ(1, registry.GetSessionCount());
    EXPECT_EQ(1, registry.GetObserverCount(7, 1, 1));
    int before = keeper.frames;
    EXPECT_TRUE(WaitFor([&] { return keeper.frames > before; })) << "the channel still streams";
    registry.RemoveViewer(7, 1, 1, &keeper);
    servers.Stop();
}
