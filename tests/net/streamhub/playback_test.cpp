#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakeplayframes.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "playback.h"
#include "testclock.h"
#include "waitfor.h"

using FakeWire::PlayFrames;
using FakeWire::PlayHeader;
using FakeWire::SubPacket;

namespace {
constexpr uint64_t kStart = 1700000000000000ull;

std::string U32(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

// A playback whose decoder is a list: what was fed, how many frames it says it holds, its resets.
class CTestPlayback : public CPlayback {
public:
    ~CTestPlayback() override
    {
        StopPlayback();
        LeavePool();
    }
    std::vector<uint64_t> Fed()
    {
        std::lock_guard<std::mutex> g(mutex);
        return fed;
    }
    // The frames fed (their positions) and the drop mode's turns ("on", "off"), in order.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> g(mutex);
        return events;
    }
    std::atomic<int> queued{0};
    std::atomic<int> resets{0};
    std::mutex mutex;
    std::vector<uint64_t> fed;
    std::vector<std::string> events;

protected:
    int DecoderFrames() override { return queued; }
    int DecoderInput(const uint8_t*, uint32_t, int, uint64_t stamp) override
    {
        std::lock_guard<std::mutex> g(mutex);
        fed.push_back((stamp - kStart) / 1000);
        events.push_back(std::to_string(fed.back()));
        return 0;
    }
    void DecoderReset() override { ++resets; }
    void DecoderDropMode(bool on) override
    {
        std::lock_guard<std::mutex> g(mutex);
        events.push_back(on ? "on" : "off");
    }
    uint64_t DecoderStamp() override { return 0; }
};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        ASSERT_TRUE(dir.Start());
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("PLAY");
        memset(&record, 0, sizeof(record));
        strcpy(record.szFileName, "H:\\rec\\ch1-0800.264");
        strcpy(record.szDevId, "bus-8");
        record.dwValue320 = 2;
        record.dwValue324 = 6;
    }
    void TearDown() override
    {
        TestClock::Release();
        play.StopPlayback();
        media.Stop();
        dir.Stop();
    }
    void Serve(std::vector<CFakeMediaServer::Script> scripts)
    {
        ASSERT_TRUE(media.Start(std::move(scripts)));
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", media.Port()) + U32(0)));
        play.SetMsgCallback(&codes, Codes::OnMsg);
    }
    CFakeDirServer dir;
    CFakeMediaServer media;
    FileRecord record;
    Codes codes;
    CTestPlayback play;
};
}

TEST_F(PlaybackTest, PlaysTheWholeFileFromTheCacheAndEndsWithMinus16)
{
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 4000, 40, 25) +
               FakeWire::DataSubPacket(0, 0, "short") /* shorter than a frame's fixed part */ + SubPacket(14));
        c.Hold(8000);
    }});
    EXPECT_EQ(1, play.SetPlayTime(100));  // no stream header yet
    ASSERT_EQ(0, play.StartPlayback(record, 11, 0, 33, 0, nullptr));
    EXPECT_EQ(1, play.StartPlayback(record, 11, 0, 33, 0, nullptr));
    const std::wstring cachePath = play.GetCache().GetPath();
    EXPECT_NE(std::wstring::npos, cachePath.find(L"qev"));
    ASSERT_TRUE(WaitFor([&] { return codes.Get().size() == 3; }));
    EXPECT_EQ((std::vector<int>{-5, -12, -16}), codes.Get());
    // The end is reported first, then the pool's thread stops the playback: the host's stop must
    // find nothing left to stop.
    EXPECT_TRUE(WaitFor([&] { return !play.IsStarted(); }));
    auto fed = play.Fed();
    ASSERT_EQ(100u, fed.size());
    for (size_t i = 0; i < fed.size(); ++i)
        ASSERT_EQ(i * 40, fed[i]);
    int ms = 0;
    EXPECT_EQ(0, play.GetDownTime(ms));
    EXPECT_EQ(3960, ms);
    EXPECT_EQ(1, play.StopPlayback());  // it stopped by itself; the cache goes all the same
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cachePath.c_str()));

    auto requests = media.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(3, requests[0].head.cType);
    EXPECT_EQ(5, requests[0].head.wCommand);
    const std::string& b = requests[0].body;
    ASSERT_EQ(364u, b.size());
    const uint32_t words[] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 6, 0, 11, 0, 33, 0};
    for (int i : {0, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(words[i], FakeWire::GetU32(b, 4 * i)) << i;
    EXPECT_EQ("bus-8", std::string(b.c_str() + 4));
    EXPECT_EQ("H:\\rec\\ch1-0800.264", std::string(b.c_str() + 64));
    EXPECT_EQ(std::string(40, '\0'), b.substr(324));
    FakeRequest addr = dir.Last(3, 1);
    EXPECT_EQ(2u, FakeWire::GetU32(addr.body, 0));
    EXPECT_EQ(b, addr.body.substr(4));
}

TEST_F(PlaybackTest, FeedsTenAtATimeAndOnlyWhileTheDecoderHoldsNineOrFewer)
{
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 12000, 40, 25));
        c.Hold(8000);
    }});
    play.queued = 10;
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 300; }));
    Sleep(200);
    EXPECT_TRUE(play.Fed().empty());  // the decoder is full
    play.queued = 9;
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() >= 10; }));
    play.queued = 10;
    Sleep(200);
    const size_t n = play.Fed().size();
    EXPECT_EQ(0u, n % 10);  // whole passes of ten
    Sleep(200);
    EXPECT_EQ(n, play.Fed().size());
}

TEST_F(PlaybackTest, SeeksInsideTheCacheWithoutANewRequestAndBeyondItWithOne)
{
    std::mutex mutex;
    std::vector<std::string> controls;
    Serve({[&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 4000, 40, 25));
        int kind;
        std::string bytes;
        while (c.NextClientSub(kind, bytes, 8000)) {
            std::lock_guard<std::mutex> g(mutex);
            if (kind == 21 || kind == 8)
                controls.push_back(bytes);
        }
           },
           [&](CFakeMediaConn& c) {
        uint32_t from = FakeWire::GetU32(c.body, 52);
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, from, from + 2000, 40, 25));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, play.Pause(1));  // nothing is fed while paused; the cache keeps filling
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 100; }));

    // Inside: the key frame at or before the position, no new request.
    EXPECT_EQ(0, play.SetPlayTime(1900));
    EXPECT_EQ(25u, play.GetCache().GetReadPos());
    EXPECT_EQ(0, play.SetPlayTime(2000));
    EXPECT_EQ(50u, play.GetCache().GetReadPos());
    EXPECT_EQ(2, play.resets.load());
    int ms = -1;
    EXPECT_EQ(0, play.GetDownTime(ms));
    EXPECT_EQ(3960, ms);

    // Key frames only: the server is told on the next pass.
    EXPECT_EQ(0, play.SetPlayIFrame(1));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(mutex);
        return !controls.empty();
    }));
    {
        std::lock_guard<std::mutex> g(mutex);
        EXPECT_EQ(SubPacket(21, U32(1) + U32(1)), controls[0]);
    }

    // Beyond: the session closes, the cache empties, and the new request asks for the position.
    EXPECT_EQ(0, play.SetPlayTime(8000));
    EXPECT_EQ(0, play.GetPlayTime(ms));
    EXPECT_EQ(8000, ms);
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    EXPECT_EQ(8000u, FakeWire::GetU32(media.Requests()[1].body, 52));
    EXPECT_EQ(1u, FakeWire::GetU32(media.Requests()[1].body, 60));  // key frames only
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 50; }));
    EXPECT_EQ(0, play.GetDownTime(ms));
    EXPECT_EQ(9960, ms);
    EXPECT_TRUE(play.Fed().empty());
    EXPECT_EQ(0, play.Pause(0));
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() == 50; }));
    EXPECT_EQ(8000u, play.Fed()[0]);
    {
        std::lock_guard<std::mutex> g(mutex);
        ASSERT_FALSE(controls.empty());
        EXPECT_EQ(SubPacket(8, ""), controls.back());  // the left stream was ended with its notice
    }
    EXPECT_EQ(0, play.StopPlayback());
}

// Stamps come from the server unchecked: one outside the file's range moves no position, and no
// position overflows.
TEST_F(PlaybackTest, StampsOutsideTheFileAreNoPosition)
{
    Serve({[&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 2000, 40, 25) +
               FakeWire::PlayFrame(0x63643100, kStart + (1ull << 62), "far") +
               FakeWire::PlayFrame(0x63643100, kStart - 5000000, "before"));
        c.Hold(3000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, play.Pause(1));
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 52; }));
    int ms = -1;
    EXPECT_EQ(0, play.GetDownTime(ms));
    EXPECT_EQ(1960, ms);
    EXPECT_EQ(0, play.StopPlayback());
}

TEST_F(PlaybackTest, ALostConnectionAsksForTheLastReceivedFrame)
{
    TestClock::Freeze(500000);
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 30001, 1000, 5));
        Sleep(300);  // then the connection is lost
           },
           [](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 1234, 0, 0, nullptr));
    ASSERT_TRUE(WaitFor([&] { return codes.Get().size() >= 2; }));
    EXPECT_EQ((std::vector<int>{-5, -4}), codes.Get());
    Sleep(100);
    TestClock::Advance(5100);
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    EXPECT_EQ(1234u, FakeWire::GetU32(media.Requests()[0].body, 52));
    EXPECT_EQ(30000u, FakeWire::GetU32(media.Requests()[1].body, 52));
}

TEST_F(PlaybackTest, AnErrorFromTheServerStartsTheStreamOverAndKeepsTheCache)
{
    TestClock::Freeze(900000);
    std::atomic<bool> noticed{false};
    Serve({[&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 2000, 40, 25) +
               FakeWire::ErrorSubPacket(9));
        // The stream left for a new one is ended with the close notice before the connection goes.
        int kind;
        std::string bytes;
        while (c.NextClientSub(kind, bytes, 3000))
            if (kind == 8)
                noticed = true;
           },
           [](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, play.Pause(1));
    ASSERT_TRUE(WaitFor([&] { return codes.Get().size() >= 2; }));
    EXPECT_EQ((std::vector<int>{-5, -11}), codes.Get());
    EXPECT_EQ(50u, play.GetCache().GetCount());
    Sleep(100);
    TestClock::Advance(5100);
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    EXPECT_EQ(2, dir.Count(3, 1));  // the address is asked for again
    EXPECT_EQ(50u, play.GetCache().GetCount());
    EXPECT_TRUE(WaitFor([&] { return noticed.load(); }));
}

TEST_F(PlaybackTest, ASeekWhileTheStreamRestartsStartsTheNewStreamThereWithAnEmptyCache)
{
    TestClock::Freeze(700000);
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 2000, 40, 25));
        Sleep(300);  // then the connection is lost
           },
           [](CFakeMediaConn& c) {
        uint32_t from = FakeWire::GetU32(c.body, 52);
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, from, from + 1000, 40, 25));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, play.Pause(1));
    ASSERT_TRUE(WaitFor([&] { return codes.Get().size() >= 2; }));
    EXPECT_EQ(50u, play.GetCache().GetCount());
    EXPECT_EQ(0, play.SetPlayTime(6000));  // beyond the cache, while the channel waits to start over
    Sleep(100);
    TestClock::Advance(5100);
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    EXPECT_EQ(6000u, FakeWire::GetU32(media.Requests()[1].body, 52));
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 25; }));
    Sleep(200);
    EXPECT_EQ(2u, media.Requests().size());  // no further restart
    EXPECT_EQ(0, play.Pause(0));
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() == 25; }));
    EXPECT_EQ(6000u, play.Fed()[0]);
}

// A seek inside the cache: the frames from the key frame before the position up to the picture at it go
// to the decoder in one pass, past the ten a pass and the nine queued of ordinary feeding, with the
// decoder dropping what is not the last; once it has taken them the pictures are shown in order again.
TEST_F(PlaybackTest, ASeekDecodesUpToThePositionAtOnceWithThePicturesBeforeItDropped)
{
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 4000, 40, 25));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, play.Pause(1));
    ASSERT_TRUE(WaitFor([&] { return play.GetCache().GetCount() == 100; }));
    const size_t before = play.Events().size();
    play.queued = 10;  // more than ordinary feeding gives a decoder
    EXPECT_EQ(0, play.SetPlayTime(1900));
    EXPECT_EQ(0, play.Pause(0));
    std::vector<std::string> expected = {"on"};
    for (int ms = 1000; ms <= 1920; ms += 40)
        expected.push_back(std::to_string(ms));
    ASSERT_TRUE(WaitFor([&] { return play.Events().size() >= before + expected.size(); }));
    Sleep(200);
    std::vector<std::string> events = play.Events();
    EXPECT_EQ(expected, std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(before), events.end()))
        << "nothing after the position while the decoder still holds frames";
    play.queued = 0;
    ASSERT_TRUE(WaitFor([&] { return play.Events().size() >= before + expected.size() + 2; }));
    events = play.Events();
    EXPECT_EQ("off", events[before + expected.size()]);
    EXPECT_EQ("1960", events[before + expected.size() + 1]);
}

// A seek beyond the cache while playing: once the new stream has brought the picture at the position it
// is fed, without the buffer of ten seconds ahead that ordinary feeding waits for after catching up.
TEST_F(PlaybackTest, ASeekBeyondTheCacheShowsThePositionWithoutWaitingForABufferAhead)
{
    Serve({[](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, 2000, 40, 25));
        c.Hold(8000);
           },
           [](CFakeMediaConn& c) {
        const uint32_t from = FakeWire::GetU32(c.body, 52) / 1000 * 1000;
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, from, from + 1000, 40, 25));
        c.Hold(8000);
    }});
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    // Played to the end of what came: ordinary feeding now waits for ten seconds ahead.
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() == 50; }));
    EXPECT_EQ(0, play.SetPlayTime(8500));
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() >= 50 + 14; }));
    const std::vector<uint64_t> fed = play.Fed();
    EXPECT_EQ(8000u, fed[50]) << "from the key frame";
    EXPECT_EQ(8520u, fed[50 + 13]) << "up to the picture at the position";
}

// A server that sends a file far faster than real time fills the cache only a window ahead of the
// playing position: the stream is closed once the window is full, asked for again from the last frame
// received once the playback has used half of it, and the frames it brings again are not kept twice.
TEST_F(PlaybackTest, AServerFasterThanRealTimeFillsTheCacheOnlyAWindowAhead)
{
    constexpr uint32_t kFileMs = 600000;  // ten minutes, all sent at once
    constexpr size_t kWindowFrames = CPlayback::kWindowMs / 40 + 1;
    std::atomic<bool> noticed{false};
    Serve({[&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, 0, kFileMs, 40, 25));
        int kind;
        std::string bytes;
        while (c.NextClientSub(kind, bytes, 8000))
            if (kind == 8)
                noticed = true;
           },
           [](CFakeMediaConn& c) {
        // From the key frame at or before the position asked for, as a recorder's file is served.
        const uint32_t from = FakeWire::GetU32(c.body, 52) / 1000 * 1000;
        c.Send(c.AnswerHead(0) + PlayHeader(kStart) + PlayFrames(kStart, from, kFileMs, 40, 25));
        c.Hold(8000);
    }});
    play.queued = 10;  // the decoder takes nothing for now
    ASSERT_EQ(0, play.StartPlayback(record, 0, 0, 0, 0, nullptr));
    // Everything the server sent has arrived, or the stream was left with its close notice.
    ASSERT_TRUE(WaitFor([&] { return noticed.load() || play.GetCache().GetCount() == kFileMs / 40; }));
    Sleep(200);
    const size_t count = play.GetCache().GetCount();
    EXPECT_EQ(kWindowFrames, count) << "frames in the cache";
    uint64_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += std::string("frame@" + std::to_string(i * 40)).size();
    WIN32_FILE_ATTRIBUTE_DATA file;
    ASSERT_TRUE(GetFileAttributesExW(play.GetCache().GetPath(), GetFileExInfoStandard, &file));
    EXPECT_EQ(bytes, (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow) << "bytes in the file";
    EXPECT_EQ(1u, media.Requests().size());
    int ms = 0;
    EXPECT_EQ(0, play.GetDownTime(ms));
    EXPECT_EQ(static_cast<int>(CPlayback::kWindowMs), ms);

    // Playing on: the stream is asked for again from the last frame received, and every frame is fed
    // once, in order, with the cache still no more than a window ahead.
    play.queued = 0;
    ASSERT_TRUE(WaitFor([&] { return play.Fed().size() >= 2 * kWindowFrames; }));
    ASSERT_GE(media.Requests().size(), 2u);
    EXPECT_EQ(CPlayback::kWindowMs, FakeWire::GetU32(media.Requests()[1].body, 52));
    const std::vector<uint64_t> fed = play.Fed();
    for (size_t i = 0; i < 2 * kWindowFrames; ++i)
        ASSERT_EQ(i * 40, fed[i]) << i;
    EXPECT_LE(play.GetCache().GetCount() - play.GetCache().GetReadPos(), kWindowFrames);
}
