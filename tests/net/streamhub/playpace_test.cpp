#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakeplayframes.h"
#include "fakerecordings.h"
#include "fakeservercore.h"
#include "fakewire.h"
#include "filerecord.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "testclock.h"
#include "waitfor.h"

// Remote playback through the library, framecodec and the real player against a server that sends a
// recording at a multiple of real time. Every clock involved (the server's pace, the player's, the
// library's) is the test clock, moved one frame at a time: the pace is measured in the recording's own
// time, whatever the machine's load.
namespace {
constexpr uint64_t kStart = 1700000000000000ull;
constexpr uint32_t kFileMs = 120000;
constexpr uint32_t kStepMs = 40;

struct Codes {
    static void CALLBACK OnMsg(int code, void* user)
    {
        auto* self = static_cast<Codes*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->codes.push_back(code);
    }
    bool Has(int code)
    {
        std::lock_guard<std::mutex> g(mutex);
        for (int c : codes)
            if (c == code)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<int> codes;
};

std::string U32(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

class PlayPace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
        recordings.SetClip(TempFolder::ReadFile(VX_CLIP));
        recordings.SetKeyFrameMs(1000);
        ASSERT_TRUE(dir.Start());
        STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
        STREAMHUB_SetSession("PACE");
        window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 352, 288, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, window);
        memset(&record, 0, sizeof(record));
        strcpy(record.szFileName, "/storage/bus-8/pace.grec");
        strcpy(record.szDevId, "bus-8");
        record.dwValue320 = 2;
    }
    void TearDown() override
    {
        if (handle) {
            STREAMHUB_PBStopPlayback(handle);
            STREAMHUB_PBClosePlayback(handle);
        }
        TestClock::Release();
        media.Stop();
        dir.Stop();
        if (window)
            DestroyWindow(window);
        STREAMHUB_UnInitialize();
    }
    // The file from the key frame at or before the position asked for, at `speed` times the test
    // clock's pace; from `silentAfterMs` of the file on only keepalives.
    void Serve(uint32_t speed, uint32_t silentAfterMs = kFileMs)
    {
        ASSERT_TRUE(media.Start({[this, speed, silentAfterMs](CFakeMediaConn& c) {
            const uint32_t position = FakeWire::GetU32(c.body, 52);
            size_t next = recordings.KeyFrameAtOrBefore(position);
            if (!c.Send(c.AnswerHead(0) + FakeWire::PlayHeader(kStart)))
                return;
            const size_t frames = kFileMs / kStepMs;
            const size_t silentFrom = silentAfterMs / kStepMs;
            const uint64_t first = next * CFakeRecordings::kFrameUs;
            const uint32_t began = TestClock::Now();
            for (;;) {
                const uint64_t due = first + static_cast<uint64_t>(TestClock::Now() - began) * 1000 * speed;
                std::string batch;
                while (next < frames && next < silentFrom && next * CFakeRecordings::kFrameUs <= due) {
                    const CFakeRecordings::Frame f = recordings.FrameAt(kStart, next++);
                    batch += FakeWire::PlayFrame(f.key ? 0x63643000u : 0x63643100u, f.stamp, *f.bytes);
                }
                if (next >= silentFrom && next < frames)
                    batch += FakeWire::SubPacket(6);  // keepalives only from here
                if (next >= frames) {
                    c.Send(batch + FakeWire::SubPacket(14));
                    c.Hold(60000);
                    return;
                }
                if (!batch.empty() && !c.Send(batch))
                    return;
                std::string more;
                if (FakeIo::RecvSome(c.Socket(), more, next >= silentFrom ? 200 : 5, c.StopEvent()) == 0)
                    return;  // the client closed: a seek, a new request or the stop
            }
        }}));
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", media.Port()) + U32(0)));
    }
    int Position()
    {
        int ms = -1;
        STREAMHUB_PBGetPlayTime(handle, &ms);
        return ms;
    }
    // Starts at 2500 ms: the key frame before it (2000 ms) is the first picture, told apart from the
    // position reported before any picture.
    void StartPlaying()
    {
        ASSERT_EQ(0, STREAMHUB_PBOpenPlayBack(&handle));
        STREAMHUB_PBSetPlayMsgCallBack(handle, &codes, Codes::OnMsg);
        ASSERT_EQ(0, STREAMHUB_PBStartPlayback(handle, &record, 0, 2500, static_cast<int>(kFileMs), 0, window));
        ASSERT_TRUE(WaitFor([&] { return Position() == 2000; })) << Position();
    }
    // The clock moved on a frame at a time for `ms`; after each step the picture due then must come
    // (or, while `still`, none may: the position is read after the step's frame would have come).
    // Returns false when a picture did not come.
    bool Play(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += kStepMs) {
            const int before = Position();
            TestClock::Advance(kStepMs);
            if (!WaitFor([&] { return Position() >= before + static_cast<int>(kStepMs); }, 10000)) {
                ADD_FAILURE() << "the picture stood still at " << before << " ms, " << t << " ms into the run";
                return false;
            }
        }
        return true;
    }

    CFakeRecordings recordings;
    CFakeDirServer dir;
    CFakeMediaServer media;
    FileRecord record;
    Codes codes;
    HWND window = nullptr;
    STREAMHUB_HANDLE handle = 0;
};
}

// Five seconds of the clock play five seconds of the recording, whether the server sends it ten times
// faster than real time or at real time: from the first picture on, with no stand while a buffer fills.
class PlayPaceAtSpeed : public PlayPace, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PlayPaceAtSpeed, FiveSecondsOfTheClockPlayFiveSecondsOfTheRecording)
{
    TestClock::Freeze(1000000);
    Serve(GetParam());
    StartPlaying();
    ASSERT_TRUE(Play(5000));
    EXPECT_NEAR(2000 + 5000, Position(), 2 * kStepMs);
}

INSTANTIATE_TEST_SUITE_P(ServerSpeeds, PlayPaceAtSpeed, ::testing::Values(10u, 1u));

// Pause, a seek inside what was received, a seek beyond it and resume: each time the play clock
// starts again from the picture shown and the recording plays on in its own time.
TEST_F(PlayPace, PauseSeekAndResumeKeepThePace)
{
    TestClock::Freeze(1000000);
    Serve(10);
    StartPlaying();
    ASSERT_TRUE(Play(1000));
    EXPECT_NEAR(3000, Position(), 2 * kStepMs);

    // Paused for two seconds of the clock: playing on goes on from where it stood.
    ASSERT_EQ(0, STREAMHUB_PBPause(handle, 1));
    const int paused = Position();
    TestClock::Advance(2000);
    ASSERT_EQ(0, STREAMHUB_PBPause(handle, 0));
    ASSERT_TRUE(Play(1000));
    EXPECT_NEAR(paused + 1000, Position(), 2 * kStepMs);

    // Inside the cache (received ten times faster than played).
    ASSERT_EQ(0, STREAMHUB_PBSetPlayTime(handle, 8000));
    ASSERT_TRUE(WaitFor([&] { return Position() >= 8000; })) << Position();
    ASSERT_TRUE(Play(1000));
    EXPECT_NEAR(9000, Position(), 2 * kStepMs);

    // Beyond it: a new request (the channel connects again as its clock runs on), and the picture at
    // the position (between two frames: the one after it) once the new stream brings it.
    ASSERT_EQ(0, STREAMHUB_PBSetPlayTime(handle, 100020));
    for (int i = 0; i < 300 && media.Requests().size() < 2; ++i) {
        TestClock::Advance(100);
        WaitFor([&] { return media.Requests().size() >= 2; }, 100);
    }
    ASSERT_EQ(2u, media.Requests().size());
    EXPECT_EQ(100020u, FakeWire::GetU32(media.Requests()[1].body, 52));
    // The new stream comes when it comes: the clock steps on until its first picture is shown.
    for (int i = 0; i < 300 && Position() < 100040; ++i) {
        TestClock::Advance(kStepMs);
        WaitFor([&] { return Position() >= 100040; }, 100);
    }
    ASSERT_GE(Position(), 100040);
    const int sought = Position();
    ASSERT_TRUE(Play(1000));
    EXPECT_NEAR(sought + 1000, Position(), 2 * kStepMs);
}

// A server that falls silent (keepalives only) before the file's end: once everything received has
// been played and nothing came for a while, the owner is told; the position stays, and playing on asks
// the server again from the last frame received.
TEST_F(PlayPace, ASilentServerIsToldAndPlayingOnAsksAgain)
{
    TestClock::Freeze(1000000);
    Serve(1, 4000);
    StartPlaying();
    ASSERT_TRUE(Play(1960));
    EXPECT_FALSE(codes.Has(STREAMHUB_STATUS_PLAYBACK_SILENT)) << "told while the frames came";
    const int last = Position();
    EXPECT_NEAR(3960, last, kStepMs);
    // Nothing more comes: the clock runs on in steps until the silence is told.
    for (int i = 0; i < 60 && !codes.Has(STREAMHUB_STATUS_PLAYBACK_SILENT); ++i) {
        TestClock::Advance(500);
        WaitFor([&] { return codes.Has(STREAMHUB_STATUS_PLAYBACK_SILENT); }, 100);
    }
    ASSERT_TRUE(codes.Has(STREAMHUB_STATUS_PLAYBACK_SILENT));
    EXPECT_EQ(last, Position());
    EXPECT_EQ(1u, media.Requests().size());
    ASSERT_EQ(0, STREAMHUB_PBPause(handle, 1));
    ASSERT_EQ(0, STREAMHUB_PBPause(handle, 0));
    ASSERT_TRUE(WaitFor([&] { return media.Requests().size() == 2; }));
    EXPECT_EQ(3960u, FakeWire::GetU32(media.Requests()[1].body, 52)) << "asked from the last frame received";
}
