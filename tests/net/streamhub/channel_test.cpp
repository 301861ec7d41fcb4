/*
 * Drives live channels from start to stop against a fake directory server and a fake RTSP server,
 * and checks the frames and status codes they report. A channel asks the directory server for an
 * address with request (3, 1), connects to the RTSP server named in the answer and reports through
 * two callbacks. Recorder keeps those reports under a mutex while the test thread polls it in real
 * time. StartRtsp must come before Open, since it supplies both the script and the address answer.
 * Retry and time-out tests freeze the library clock and step it. The media manager is shared by
 * all tests, so the fixture sets its server and session anew.
 */
#include <gtest/gtest.h>
#include <tchar.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakertspserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "iorealplay.h"
#include "sessrtsp.h"
#include "logwriter.h"
#include "loopback.h"
#include "testclock.h"

namespace {
constexpr int kKey = 0x63643000, kPicture = 0x63643100;

struct Frame {
    std::string bytes;
    int type;
    uint64_t stamp;
};

// Collects what a channel reports; waits in real time.
struct Recorder {
    // Guards codes and frames; the flags below are atomic because they are read and written
    // without it.
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<Frame> frames;
    CIOChannel* stopFromCallback = nullptr;
    // Set by the test once it is done stopping; a callback that starts after that is counted in
    // lateCallbacks.
    std::atomic<bool> stopReturned{false};
    std::atomic<int> lateCallbacks{0};
    std::atomic<bool> selfStopped{false};

    static void CALLBACK OnMsg(int code, void* user)
    {
        // The pointer comes back as void*, so exactly a Recorder* must have been registered, not a
        // pointer to something that contains one.
        auto* r = static_cast<Recorder*>(user);
        if (r->stopReturned)
            ++r->lateCallbacks;
        std::lock_guard<std::mutex> g(r->mutex);
        r->codes.push_back(code);
    }
    static void CALLBACK OnData(const char* data, int length, int type, uint32_t lo, uint32_t hi, void* user)
    {
        auto* r = static_cast<Recorder*>(user);
        if (r->stopReturned)
            ++r->lateCallbacks;
        {
            // The lock ends with this block, so StopPlay below is not called while the mutex is
            // held.
            std::lock_guard<std::mutex> g(r->mutex);
            r->frames.push_back(Frame{std::string(data, length), type, (static_cast<uint64_t>(hi) << 32) | lo});
        }
        if (r->stopFromCallback && !r->selfStopped) {
            // Set before the stop so that a later callback does not stop the channel again. A
            // waiter can thus see it while StopPlay, and this callback, are still running.
            r->selfStopped = true;
            static_cast<CIORealPlay*>(r->stopFromCallback)->StopPlay();
        }
    }
    // Runs pred with the mutex held, so pred may read codes and frames directly but must not call
    // Codes(), which would lock the same mutex again. The time is counted in sleeps of 10 ms and
    // does not depend on the test clock.
    template <class Pred>
    bool WaitFor(Pred pred, uint32_t ms = 15000)
    {
        for (uint32_t spent = 0; spent < ms; spent += 10) {
            {
                std::lock_guard<std::mutex> g(mutex);
                if (pred())
                    return true;
            }
            Sleep(10);
        }
        return false;
    }
    bool WaitFrames(size_t n)
    {
        return WaitFor([&] { return frames.size() >= n; });
    }
    bool WaitCodes(size_t n, uint32_t ms = 15000)
    {
        return WaitFor([&] { return codes.size() >= n; }, ms);
    }
    // Returns a copy, because a channel may add codes while the test compares.
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> g(mutex);
        return codes;
    }
};

// Builds what the data callback should deliver for one picture: the start code 00 00 00 01 before
// every NAL. Two NALs of 10 and 5 bytes give 4 + 10 + 4 + 5 = 23. The length 4 is needed because
// the literal begins with a zero byte.
std::string KeyBytes(const std::vector<std::string>& unit)
{
    std::string out;
    for (const auto& nal : unit)
        out += std::string("\0\0\0\1", 4) + nal;
    return out;
}

std::string Codec(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

class LiveChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        clip = ReadClip();
        ASSERT_FALSE(clip.empty());
        ASSERT_TRUE(dir.Start());
        // The port is known only after Start.
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("S1");
    }
    void TearDown() override
    {
        // The clock runs again before the channel is deleted, so no wait on it can hold up the
        // clean-up.
        TestClock::Release();
        // The channel goes before the servers it talks to. Tests that delete it themselves, or use
        // one of their own, leave play null.
        delete play;
        rtsp.Stop();
        dir.Stop();
    }
    void StartRtsp(const FakeRtspScript& script)
    {
        ASSERT_TRUE(rtsp.Start(clip, script));
        // Registered after the start because the answer carries the RTSP server's port. Result 0
        // grants the request.
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + Codec(2)));
    }
    void Open()
    {
        // Kept in the fixture so that TearDown deletes it even when an ASSERT ends the test. The
        // callbacks are set before StartPlay so that no early report is missed.
        play = new CIORealPlay();
        play->SetDevice("DEV1", 2, 1, 0);
        play->SetMsgCallback(&rec, Recorder::OnMsg);
        play->SetDataCallback(&rec, Recorder::OnData);
        ASSERT_EQ(0, play->StartPlay(nullptr));
    }
    std::string clip;
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    Recorder rec;
    CIORealPlay* play = nullptr;
};
}

TEST_F(LiveChannelTest, NoWindowDeliversTheKeyFrameThenThePicturesOfTheClip)
{
    FakeRtspScript script;
    // The path must carry the session S1 from SetUp and the DEV1, 2, 1, 0 that Open passes to
    // SetDevice.
    script.expectedPath = "S1,3,DEV1,2,1,0,0";
    script.senderReport = true;
    script.audioAfterFrame = true;
    StartRtsp(script);
    Open();
    ASSERT_TRUE(rec.WaitFrames(30));
    EXPECT_TRUE(rec.WaitFor([&] { return rtsp.RtcpReply().size() >= 32; }, 30000));
    // A second start is refused with 1 and must not disturb the running channel; the single code
    // checked below confirms that.
    EXPECT_EQ(1, play->StartPlay(nullptr));  // started already
    ASSERT_EQ(0, play->StopPlay());
    EXPECT_EQ(1, play->StopPlay());
    const auto& units = rtsp.Units();
    ASSERT_EQ(50u, units.size());
    std::vector<Frame> video;
    std::vector<Frame> audio;
    // Read without the lock because StopPlay has returned and no more callbacks are expected.
    for (auto& f : rec.frames)
        (f.type == 0x63643230 ? audio : video).push_back(f);
    ASSERT_GE(video.size(), 28u);
    EXPECT_EQ(kKey, video[0].type);
    EXPECT_TRUE(KeyBytes(units[0]) == video[0].bytes);
    EXPECT_EQ(CFakeRtspServer::StampOf(0), video[0].stamp);
    // Units 0 and 25 of the clip are key pictures, so 1 to 24 must come as ordinary ones, in order
    // and with their own stamps.
    for (size_t i = 1; i < 25; ++i) {
        EXPECT_EQ(kPicture, video[i].type) << i;
        EXPECT_TRUE(KeyBytes(units[i]) == video[i].bytes) << i;
        EXPECT_EQ(CFakeRtspServer::StampOf(static_cast<int>(i)), video[i].stamp) << i;
    }
    EXPECT_EQ(kKey, video[25].type);
    EXPECT_TRUE(KeyBytes(units[25]) == video[25].bytes);
    // Audio of payload type 97, stamped later than the picture before it, gets the picture's stamp.
    ASSERT_EQ(1u, audio.size());
    EXPECT_EQ(std::string(40, '\x55'), audio[0].bytes);
    EXPECT_EQ(CFakeRtspServer::StampOf(1), audio[0].stamp);
    EXPECT_EQ(std::vector<int>{0}, rec.Codes());
    // The streamed text is evaluated only when the check fails, so Errors()[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(rtsp.Errors().empty()) << rtsp.Errors()[0];
    auto methods = rtsp.Methods();
    ASSERT_GE(methods.size(), 5u);
    // Only the first five are compared, because stopping may already have added a TEARDOWN.
    EXPECT_EQ((std::vector<std::string>{"OPTIONS", "DESCRIBE", "SETUP", "SETUP", "PLAY"}),
              std::vector<std::string>(methods.begin(), methods.begin() + 5));
    // The sender report is answered on channel 3: 0x81, 200, length 24, then its bytes from 4 on.
    std::string reply = rtsp.RtcpReply();
    ASSERT_EQ(32u, reply.size());
    // 0x001c is 28, the bytes behind the 4-byte interleaving header: 4 + 28 = 32 in all. After the
    // 8 bytes compared here come 24 that count up from 0x10, hence 0x10 + 23 at index 31.
    EXPECT_EQ(std::string("$\x03\x00\x1c\x81\xc8\x00\x18", 8), reply.substr(0, 8));
    EXPECT_EQ(0x10, reply[8]);
    EXPECT_EQ(0x10 + 23, reply[31]);
}

TEST_F(LiveChannelTest, BrokenServerInputIsDroppedAndTheStreamGoesOn)
{
    struct Case {
        const char* name;
        void (*set)(FakeRtspScript&);
        int firstKeyUnit;  // the clip's unit that the first delivered key frame must be
    };
    // With a gap in unit 0 the key picture is lost, and units 1 to 24 are held back since they
    // build on it. Delivery then starts at unit 25, the next key picture.
    const Case cases[] = {
        {"answer without CSeq", [](FakeRtspScript& s) { s.omitCSeqOnOptions = true; }, 0},
        {"overlong SDP fields", [](FakeRtspScript& s) { s.overlongSdp = true; }, 0},
        {"garbage between frames", [](FakeRtspScript& s) { s.garbageBeforeFrame = 3; }, 0},
        {"a gap inside the key picture's FU-A", [](FakeRtspScript& s) { s.gapInFuaOfFrame = 0; }, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRtspScript script;
        c.set(script);
        rtsp.Stop();
        // Destroyed and built again in the same place, which gives each case a server with no
        // record of the last one while the fixture's member stays valid for TearDown.
        rtsp.~CFakeRtspServer();
        new (&rtsp) CFakeRtspServer();
        StartRtsp(script);
        // No channel exists at this point, so the list can be cleared without the lock.
        rec.frames.clear();
        Open();
        ASSERT_TRUE(rec.WaitFrames(c.firstKeyUnit ? 2 : 10));
        play->StopPlay();
        delete play;
        // TearDown deletes play as well, so the pointer must not outlive the channel.
        play = nullptr;
        std::lock_guard<std::mutex> g(rec.mutex);
        EXPECT_EQ(kKey, rec.frames[0].type);
        EXPECT_TRUE(KeyBytes(rtsp.Units()[c.firstKeyUnit]) == rec.frames[0].bytes);
        for (size_t i = 1; i < rec.frames.size(); ++i) {
            EXPECT_TRUE(KeyBytes(rtsp.Units()[c.firstKeyUnit + i]) == rec.frames[i].bytes) << i;
        }
    }
}

namespace {
// Lines of the log file this process writes now (0 while it has none).
size_t LogLines()
{
    LPCTSTR path = CLogWriter::GetInstance()->GetFilePath();
    size_t lines = 0;
    // An empty path or a file that cannot be opened counts as 0 lines.
    if (FILE* f = path[0] ? _tfopen(path, _T("rb")) : nullptr) {
        // c is an int so that a 0xFF byte is not mistaken for EOF.
        for (int c; (c = fgetc(f)) != EOF;)
            lines += c == '\n';
        fclose(f);
    }
    return lines;
}
}

// A burst of garbage in the stream is skipped without a log line per byte.
TEST_F(LiveChannelTest, AGarbageBurstWritesNoFloodOfLogLines)
{
    FakeRtspScript script;
    script.garbageBeforeFrame = 3;
    script.garbageBurst = 30000;
    StartRtsp(script);
    // Counted just before the channel opens, so the set-up's own lines are left out.
    const size_t before = LogLines();
    Open();
    // Ten frames mean that the stream has got past the burst in front of frame 3.
    ASSERT_TRUE(rec.WaitFrames(10));
    play->StopPlay();
    EXPECT_LE(LogLines(), before + 3);
}

TEST_F(LiveChannelTest, StatusSequencesOnTheTestClock)
{
    TestClock::Freeze(100000);
    // Refused by the directory server: -2, and the request goes again 5 s later.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(2, FakeWire::ServerRecord("", "127.0.0.1", "", 1) + Codec(0)));
    Open();
    ASSERT_TRUE(rec.WaitCodes(1));
    EXPECT_EQ(std::vector<int>{-2}, rec.Codes());
    // 4900 is short of the 5 s retry, so the count must stay at 1; 200 more make 5100 and bring
    // the second request.
    TestClock::Advance(4900);
    // Real time for the channel's thread to do the wrong thing, if it were going to.
    Sleep(100);
    EXPECT_EQ(1, dir.Count(3, 1));
    TestClock::Advance(200);
    ASSERT_TRUE(rec.WaitCodes(2));
    EXPECT_EQ((std::vector<int>{-2, -2}), rec.Codes());
    // Silence: -1 after 5 s.
    dir.On(3, 1, [](const FakeRequest&) { return FakeReply::Quiet(); });
    TestClock::Advance(5100);
    // The third request must be out before the clock moves on, because its 5 s of silence are
    // counted from there.
    ASSERT_TRUE(dir.WaitCount(3, 1, 3, 5000));
    Sleep(100);
    EXPECT_EQ(2u, rec.Codes().size());
    TestClock::Advance(5100);
    ASSERT_TRUE(rec.WaitCodes(3));
    EXPECT_EQ(-1, rec.Codes()[2]);
    // A server that never answers PLAY: -4 10 s after the connect.
    FakeRtspScript script;
    script.answerPlay = false;
    StartRtsp(script);
    TestClock::Advance(5100);
    // The fifth request is the PLAY that stays unanswered, so the connection is known to be up
    // before the 10 s are stepped: 9900 must report nothing, 10100 must report -4.
    ASSERT_TRUE(rec.WaitFor([&] { return rtsp.Methods().size() >= 5; }));
    TestClock::Advance(9900);
    Sleep(200);
    EXPECT_EQ(3u, rec.Codes().size());
    TestClock::Advance(200);
    ASSERT_TRUE(rec.WaitCodes(4));
    EXPECT_EQ(-4, rec.Codes()[3]);
    delete play;
    play = nullptr;
}

// A refusal needs no record behind its header, and a channel whose own server cannot be resolved asks
// nobody: both are reported at once (the clock stands still, so a time-out could not report them).
TEST_F(LiveChannelTest, BareRefusalsAndAnUnresolvableOwnServerAreReportedAtOnce)
{
    TestClock::Freeze(150000);
    struct Case {
        uint8_t result;
        // Result 2 has a code of its own; 1 and 9 both come out as -1.
        int code;
    } cases[] = {{2, -2}, {1, -1}, {9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        dir.On(3, 1, CFakeDirServer::AddressAnswer(c.result, ""));
        // Declared before the channel and so destroyed after it: the callbacks may write here
        // until the channel is gone.
        Recorder r;
        CIORealPlay live;
        live.SetDevice("DEV1", 1, 0, 0);
        live.SetMsgCallback(&r, Recorder::OnMsg);
        ASSERT_EQ(0, live.StartPlay(nullptr));
        ASSERT_TRUE(r.WaitCodes(1, 3000));
        EXPECT_EQ(std::vector<int>{c.code}, r.Codes());
        live.StopPlay();
    }
    const int asked = dir.Count(3, 1);
    Recorder r;
    CIORealPlay live;
    live.SetDevice("DEV1", 1, 0, 0);
    live.SetMsgCallback(&r, Recorder::OnMsg);
    // Names under .invalid are reserved not to resolve, so only the name can be the reason for the
    // failure.
    live.SetRealServer("no.such.host.invalid", dir.Port());
    ASSERT_EQ(0, live.StartPlay(nullptr));
    ASSERT_TRUE(r.WaitCodes(1, 3000));
    EXPECT_EQ(std::vector<int>{-1}, r.Codes());
    live.StopPlay();
    // An unchanged count shows that the channel did not fall back to the directory server.
    EXPECT_EQ(asked, dir.Count(3, 1));
}

// An RTSP error answer to SETUP or PLAY is the failure it says, at once, and the channel starts over.
TEST_F(LiveChannelTest, ARefusedSetupOrPlayFailsAndTheChannelStartsOver)
{
    for (const char* method : {"SETUP", "PLAY"}) {
        SCOPED_TRACE(method);
        TestClock::Freeze(400000);
        FakeRtspScript script;
        script.refuse = method;
        rtsp.Stop();
        rtsp.~CFakeRtspServer();
        new (&rtsp) CFakeRtspServer();
        StartRtsp(script);
        // The directory server is not replaced between the rounds, so its count carries over and
        // is taken as the base.
        const int asked = dir.Count(3, 1);
        Recorder r;
        CIORealPlay live;
        live.SetDevice("DEV1", 1, 0, 0);
        live.SetMsgCallback(&r, Recorder::OnMsg);
        ASSERT_EQ(0, live.StartPlay(nullptr));
        ASSERT_TRUE(r.WaitCodes(1, 3000));
        // The clock has not moved since the start, so this -4 comes from the refusal and not from
        // the PLAY time-out.
        EXPECT_EQ(std::vector<int>{-4}, r.Codes());
        TestClock::Advance(5100);
        // Two more than before: the request of this start, and the one sent again after 5 s.
        EXPECT_TRUE(dir.WaitCount(3, 1, asked + 2, 5000));
        live.StopPlay();
        TestClock::Release();
    }
}

// PLAY answered at the deadline: the time-out that waited for the owner lock meanwhile must not fail
// the session the answer has just started.
TEST_F(LiveChannelTest, AnAnswerAtTheDeadlineIsNotAlsoFailed)
{
    TestClock::Freeze(600000);
    FakeRtspScript script;
    StartRtsp(script);
    struct AtDeadline {
        Recorder rec;
        static void CALLBACK OnMsg(int code, void* user)
        {
            auto* self = static_cast<AtDeadline*>(user);
            // Recorded before the clock is moved, and with the inner Recorder as the user pointer,
            // since that is what OnMsg casts to.
            Recorder::OnMsg(code, &self->rec);
            if (code == 0) {
                // While this callback holds the owner lock, the deadline passes and the pass sees it.
                TestClock::Advance(20000);
                Sleep(300);
            }
        }
    } at;
    CIORealPlay live;
    live.SetDevice("DEV1", 1, 0, 0);
    live.SetMsgCallback(&at, AtDeadline::OnMsg);
    live.SetDataCallback(&at.rec, Recorder::OnData);
    ASSERT_EQ(0, live.StartPlay(nullptr));
    // Frames arriving after the jump show that the session lived on; the single 0 below shows that
    // no -4 followed it.
    ASSERT_TRUE(at.rec.WaitFrames(5));
    Sleep(200);
    EXPECT_EQ(std::vector<int>{0}, at.rec.Codes());
    live.StopPlay();
}

TEST_F(LiveChannelTest, LostConnectionReportsAndReconnects)
{
    TestClock::Freeze(200000);
    FakeRtspScript script;
    script.closeAfterFrames = 5;
    StartRtsp(script);
    Open();
    ASSERT_TRUE(rec.WaitCodes(2));
    EXPECT_EQ((std::vector<int>{0, -4}), rec.Codes());
    // The clock stands still, so the channel cannot have reconnected yet.
    EXPECT_EQ(1, rtsp.Connections());
    TestClock::Advance(5100);  // the address request again, then a new connection
    ASSERT_TRUE(rec.WaitCodes(3));
    auto codes = rec.Codes();
    // Only the first three are compared: the second connection also closes after five frames and
    // may already have added another -4.
    EXPECT_EQ((std::vector<int>{0, -4, 0}), std::vector<int>(codes.begin(), codes.begin() + 3));
    EXPECT_EQ(2, rtsp.Connections());
    EXPECT_TRUE(rtsp.Errors().empty());
}

TEST_F(LiveChannelTest, LatePlayAnswerAndACutStreamEndWithoutHarm)
{
    FakeRtspScript script;
    // Half a second is well inside the 10 s allowed for PLAY, so the first code must still be 0.
    script.playDelayMs = 500;
    script.badLengthAtFrame = 4;
    StartRtsp(script);
    Open();
    ASSERT_TRUE(rec.WaitFrames(3));
    ASSERT_TRUE(rec.WaitCodes(2));
    EXPECT_EQ(0, rec.Codes()[0]);
    EXPECT_EQ(-4, rec.Codes()[1]);  // the server closed in the middle of a frame
}

// A channel stopped from its own data callback may be freed by its owner at once: the free waits
// until that callback has returned (it went on into the freed channel's locks before).
TEST_F(LiveChannelTest, AChannelStoppedByItsOwnCallbackIsFreedOnlyOnceTheCallbackReturned)
{
    StartRtsp(FakeRtspScript{});
    struct SelfStop {
        CIORealPlay* channel = nullptr;
        HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> once{false};
        std::atomic<bool> returned{false};
        std::atomic<bool> freedAfterReturn{false};
        ~SelfStop()
        {
            CloseHandle(stopped);
            CloseHandle(release);
        }
        static void CALLBACK OnData(const char*, int, int, uint32_t, uint32_t, void* user)
        {
            auto* s = static_cast<SelfStop*>(user);
            // Frames may keep coming, but only the first callback plays the part; the others
            // return at once.
            if (s->once.exchange(true))
                return;
            s->channel->StopPlay();
            SetEvent(s->stopped);
            // Keeps the callback on the stack after its own StopPlay has returned. The limit lets
            // a broken run end instead of hanging.
            WaitForSingleObject(s->release, 30000);
            // The callback's last act, so reading true after the delete means that the delete
            // waited for it.
            s->returned = true;
        }
    } s;
    s.channel = new CIORealPlay();
    s.channel->SetDevice("DEV1", 2, 1, 0);
    s.channel->SetDataCallback(&s, &SelfStop::OnData);
    ASSERT_EQ(0, s.channel->StartPlay(nullptr));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s.stopped, 30000));
    // The delete needs a thread of its own: on the test thread it would block before the event
    // that releases the callback could be set.
    HANDLE freer = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<SelfStop*>(p);
            delete s->channel;
            s->freedAfterReturn = s->returned.load();
            return 0;
        },
        &s, 0, nullptr);
    ASSERT_NE(nullptr, freer);
    // The free must still wait while the callback is held; before, it was done at once.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(freer, 500));
    SetEvent(s.release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(freer, 30000));
    CloseHandle(freer);
    EXPECT_TRUE(s.freedAfterReturn.load());
}

TEST_F(LiveChannelTest, ManyCyclesSomeStoppedFromTheirOwnCallbacksLeaveNothingBehind)
{
    FakeRtspScript script;
    // Keeps the stream running through all 500 cycles instead of ending after one pass of the
    // clip.
    script.loops = 1000;
    script.frameIntervalMs = 2;
    StartRtsp(script);
    int late = 0;
    for (int i = 0; i < 500; ++i) {
        Recorder r;
        auto* channel = new CIORealPlay();
        channel->SetDevice("DEV", i % 4, 0, 0);
        channel->SetMsgCallback(&r, Recorder::OnMsg);
        channel->SetDataCallback(&r, Recorder::OnData);
        // Every tenth channel, 50 of the 500, is stopped from its own data callback.
        bool selfStop = i % 10 == 0;
        if (selfStop)
            r.stopFromCallback = channel;
        ASSERT_EQ(0, channel->StartPlay(nullptr));
        if (selfStop) {
            ASSERT_TRUE(r.WaitFor([&] { return r.selfStopped.load(); })) << i;
        } else if (i % 3 == 0) {
            // The others are stopped after 0 to 6 ms or at once, so the stops fall into different
            // stages of connecting and playing.
            Sleep(i % 7);
        }
        if (!selfStop)
            channel->StopPlay();
        r.stopReturned = true;
        // Some rounds wait 20 ms to give a late callback time to show itself; the rest go straight
        // on to the delete.
        Sleep(i % 10 == 5 ? 20 : 0);
        late += r.lateCallbacks;
        // Deleted while the Recorder still exists. A self-stopped channel may still be inside its
        // callback here, so the delete has to wait for it.
        delete channel;
    }
    EXPECT_EQ(0, late);
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    // Connections are given up by the pool some time after their channel, so the sweep is
    // repeated, for about 10 s at most.
    for (int i = 0; i < 500 && mgr->GetObjectCount(); ++i) {
        mgr->Sweep();
        Sleep(20);
    }
    EXPECT_EQ(0u, mgr->GetObjectCount());
}

TEST(MediaManager, AReleasedConnectionIsDeletedByTheFirstSweepAfterThePoolFreedIt)
{
    StartEnginePools();
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    // Frozen at the current time so that the clock does not jump.
    TestClock::Freeze(TestClock::Now());
    TestClock::Advance(5001);  // a sweep now, so the next one is 5 s away
    Sleep(100);
    auto* conn = new CIPoolConn();
    ASSERT_EQ(0, conn->OpenUdp());
    // Stands in for an owner by its address alone; it is no channel, so nothing may call through
    // it.
    static char owner;
    conn->SetOwner(reinterpret_cast<CIOChannel*>(&owner));
    // From here on the manager deletes the connection, so the test must not.
    mgr->AddObject(conn);
    TestClock::Advance(5001);
    Sleep(100);
    EXPECT_TRUE(mgr->HasObject(conn));  // still owned
    // Without an owner the connection can be freed by the pool, which happens on another thread
    // and is therefore polled.
    conn->SetOwner(nullptr);
    for (int i = 0; i < 200 && !conn->IsFreed(); ++i)
        Sleep(10);
    ASSERT_TRUE(conn->IsFreed());
    TestClock::Advance(4900);
    Sleep(100);
    EXPECT_TRUE(mgr->HasObject(conn));  // not before the sweep is due
    // 4900 + 200 is past the 5 s since the last sweep. The connection may be deleted from now on,
    // so conn is only compared by address and not dereferenced.
    TestClock::Advance(200);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !mgr->HasObject(conn);
        Sleep(10);
    }
    EXPECT_TRUE(gone);
    TestClock::Release();
}

TEST_F(LiveChannelTest, SoundAndPtzGoOutAsParametersOnePerPass)
{
    FakeRtspScript script;
    script.frameIntervalMs = 10;  // one pass of the clip, then the connection stays open
    StartRtsp(script);
    play = new CIORealPlay();
    play->SetDevice("DEV1", 1, 0, 0);
    play->SetDataCallback(&rec, Recorder::OnData);
    play->PlaySound(1);  // before the start: asked for once the stream runs
    ASSERT_EQ(0, play->StartPlay(nullptr));
    ASSERT_TRUE(rec.WaitFrames(2));
    // Six commands while the channel's passes are held: the oldest is dropped.
    ASSERT_EQ(0, TASKCREW_DelTPThread(GetStreamhubPool(), play));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(0, play->PtzCtrl(i, i + 1, i + 2));
    ASSERT_EQ(0, TASKCREW_AddTPThread(GetStreamhubPool(), play));
    auto parameters = [&] {
        std::vector<std::string> out;
        for (const auto& r : rtsp.Requests())
            if (r.compare(0, 13, "SET_PARAMETER") == 0)
                out.push_back(r.substr(r.rfind("\r\n", r.size() - 5) + 2, std::string::npos));
        return out;
    };
    ASSERT_TRUE(rec.WaitFor([&] { return parameters().size() >= 6; }));
    // Time for a seventh request to appear, which the exact comparison would then catch.
    Sleep(100);
    EXPECT_EQ((std::vector<std::string>{"OpenAudio: 1\r\n\r\n", "PtzCtrl: 2,3,4\r\n\r\n", "PtzCtrl: 3,4,5\r\n\r\n",
                                        "PtzCtrl: 4,5,6\r\n\r\n", "PtzCtrl: 5,6,7\r\n\r\n", "PtzCtrl: 6,7,8\r\n\r\n"}),
              parameters());
    // Stopping a playing session ends it with TEARDOWN: the connection closes once it has gone out. The
    // whole clip is read first: closing with unread bytes would reset the connection and lose the request.
    ASSERT_TRUE(rec.WaitFrames(50));
    Sleep(200);
    ASSERT_EQ(0, play->StopPlay());
    EXPECT_TRUE(rec.WaitFor([&] { return rtsp.Methods().back() == "TEARDOWN"; }, 30000));
    EXPECT_TRUE(rec.WaitFor([&] { return rtsp.ConnectionsEnded() == 1; }, 30000));
    EXPECT_TRUE(rtsp.Errors().empty()) << rtsp.Errors()[0];
}

TEST(MediaManager, DirectoryServerAndSessionTextsAreBoundedAndAnUnresolvableHostKeepsTheAddress)
{
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    mgr->SetDirSvr("127.0.0.7", 6605);
    sockaddr_in a = mgr->GetDirAddress();
    EXPECT_EQ(htonl(0x7F000007), a.sin_addr.s_addr);
    EXPECT_EQ(htons(6605), a.sin_port);
    // The name and the port are taken over, but the resolved address stays as it was, including
    // its port 6605.
    mgr->SetDirSvr("no.such.host.invalid", 7000);
    char host[100];
    mgr->GetDirHost(host, sizeof(host));
    EXPECT_STREQ("no.such.host.invalid", host);
    EXPECT_EQ(7000, mgr->GetDirPort());
    a = mgr->GetDirAddress();
    EXPECT_EQ(htonl(0x7F000007), a.sin_addr.s_addr);
    EXPECT_EQ(htons(6605), a.sin_port);
    mgr->SetDirSvr(std::string(200, 'h').c_str(), 1);
    mgr->GetDirHost(host, sizeof(host));
    // 200 characters are cut to 79, and the 60 of the session below to 39.
    EXPECT_EQ(79u, strlen(host));
    mgr->SetSession(std::string(60, 's').c_str());
    char session[100];
    mgr->GetSession(session, sizeof(session));
    EXPECT_EQ(39u, strlen(session));
}

TEST_F(LiveChannelTest, TheChannelsOwnServerAnswersInsteadOfTheDirectoryServer)
{
    FakeRtspScript script;
    StartRtsp(script);
    // Nothing listens on this port, so the frames can only come by way of the server set with
    // SetRealServer. The fake directory server plays that part here, with the address answer
    // StartRtsp gave it.
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", UnusedLoopbackPort());
    play = new CIORealPlay();
    play->SetDevice("DEV1", 1, 0, 0);
    play->SetDataCallback(&rec, Recorder::OnData);
    play->SetRealServer(dir.Host(), dir.Port());
    ASSERT_EQ(0, play->StartPlay(nullptr));
    ASSERT_TRUE(rec.WaitFrames(2));
    EXPECT_EQ(kKey, rec.frames[0].type);
}
