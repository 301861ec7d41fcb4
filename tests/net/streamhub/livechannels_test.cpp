/*
 * Runs listen, talkback, broadcast and snapshot channels on the real pools against a directory
 * server and a media server faked on loopback. A channel asks the directory for an address
 * (request 3, 1), connects to the media server named in the answer and sends its request there; a
 * script per connection then plays the device's part. What the channels play, send and report is
 * gathered under mutexes, because it arrives on other threads, so the tests wait for a count
 * before they compare contents. Timing that matters is steered by a gate, a frozen clock or a
 * marker request.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "iobroadcast.h"
#include "iorealaudio.h"
#include "iosnapshot.h"
#include "iotalkback.h"
#include "reqsvraddr.h"
#include "testclock.h"
#include "waitfor.h"

using FakeWire::SubPacket;

namespace {
// Gives one 32-bit field as bytes, so that bodies can be joined with +.
std::string U32(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

// Kind 4 as the device sends it: u32 0, u32 length, time low, time high, data.
std::string AudioSub(const std::string& data, uint32_t low, uint32_t high)
{
    return SubPacket(4, U32(0) + U32(static_cast<uint32_t>(data.size())) + U32(low) + U32(high) + data);
}

// Stands in for framecodec's audio: records what the channels play and "encodes" by prefixing an 'E'.
class CTestAudioPort : public CAudioPort {
public:
    // Made-up addresses that just tell the three handles apart; this port never reads through
    // them.
    DecoderHandle* const kPlayer = reinterpret_cast<DecoderHandle*>(0x100);
    DecoderHandle* const kCapture = reinterpret_cast<DecoderHandle*>(0x200);
    DecoderHandle* const kEncoder = reinterpret_cast<DecoderHandle*>(0x300);

    int OpenPlayer(DecoderHandle** player) override
    {
        *player = kPlayer;
        Log("open-player");
        return 0;
    }
    int SetMode(DecoderHandle*, int mode, int value) override
    {
        Log("mode " + std::to_string(mode) + "," + std::to_string(value));
        return 0;
    }
    int InputHead(DecoderHandle*, const uint8_t* head, int length) override
    {
        Log("head:" + std::string(reinterpret_cast<const char*>(head), length));
        return 0;
    }
    int InputData(DecoderHandle*, const uint8_t* data, int length, uint32_t low, uint32_t high) override
    {
        // The two halves of the time stay apart in the log, so "data 41000,2:pcm-2" shows low
        // 41000 and high 2.
        Log("data " + std::to_string(low) + "," + std::to_string(high) + ":" +
            std::string(reinterpret_cast<const char*>(data), length));
        return 0;
    }
    int ResetPlayer(DecoderHandle*) override
    {
        Log("reset");
        return 0;
    }
    void ClosePlayer(DecoderHandle*) override { Log("close-player"); }
    // The callback is not kept: no sound device runs here, and the tests call
    // CIOTalkback::PcmCallback themselves.
    int OpenCapture(DecoderHandle** capture, void* user, REELFORGE_AUDIOCAPTURECB callback) override
    {
        // A refused capture leaves the caller's handle as it was.
        if (!microphone)
            return 1;
        *capture = kCapture;
        return 0;
    }
    void CloseCapture(DecoderHandle*) override { Log("close-capture"); }
    int OpenEncoder(DecoderHandle** encoder, int c) override
    {
        // The wait comes before the handle is handed back, so the channel lives that long without
        // an encoder.
        if (encoderDelayMs)
            Sleep(encoderDelayMs);
        codec = c;
        *encoder = kEncoder;
        ++encoders;
        return 0;
    }
    int EncoderHead(DecoderHandle*, uint8_t* head, int* length) override
    {
        memcpy(head, "HDR!", 4);
        *length = 4;
        return 0;
    }
    int EncodeFrame(DecoderHandle*, const uint8_t* pcm, int length, uint8_t* out, int* outLength) override
    {
        // The output is one byte longer than the input: "pcm0" of 4 bytes becomes "Epcm0" of 5,
        // the length expected in the frames sent.
        out[0] = 'E';
        memcpy(out + 1, pcm, length);
        *outLength = length + 1;
        return 0;
    }
    void CloseEncoder(DecoderHandle*) override { Log("close-encoder"); }

    void Log(const std::string& s)
    {
        // The test may read the log while a channel is still calling the port from another thread.
        std::lock_guard<std::mutex> g(mutex);
        calls.push_back(s);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
    size_t CountPrefix(const std::string& prefix)
    {
        size_t n = 0;
        // The loop walks a copy, so the lock is free while counting. A call shorter than the
        // prefix compares unequal and is not counted.
        for (const auto& c : Calls())
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // A plain bool is enough as long as it is set before the channel starts; the atomics below may
    // change or be read while one runs.
    bool microphone = true;
    std::atomic<int> codec{0};
    std::atomic<int> encoders{0};
    std::atomic<int> encoderDelayMs{0};
    std::mutex mutex;
    std::vector<std::string> calls;
};

// The channels are locals of each test, so they are destroyed before TearDown stops the servers
// and before port and codes, which they call into, go away.
class ChannelKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        ASSERT_TRUE(dir.Start());
        // The manager is shared by the whole process while dir is new for each test, so the
        // address has to be set again every time.
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("LIVE");
    }
    void TearDown() override
    {
        // The clock is shared too; left frozen, it would stand still in the next test.
        TestClock::Release();
        media.Stop();
        dir.Stop();
    }
    // The directory server points at the media server; the answer's audio codec is 7.
    void Serve(std::vector<CFakeMediaServer::Script> scripts)
    {
        // The media server starts first because its port goes into the directory's answer. The
        // scripts serve the connections in order, one each.
        ASSERT_TRUE(media.Start(std::move(scripts)));
        dir.On(3, 1,
               CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", media.Port()) + U32(7)));
    }
    // A script that sends `opening` after its answer head, then keeps the client's sub-packets of the kinds
    // `keep` takes, handing each to `answer`, until the client is silent for `idleMs`; then sets `scriptEnded`.
    CFakeMediaServer::Script Keep(std::function<bool(int kind)> keep, DWORD idleMs, std::string opening = "",
                                  std::function<void(CFakeMediaConn&, const std::string&)> answer = nullptr)
    {
        // The arguments are copied because the script runs after Keep has returned; the fixture is
        // held by pointer and must outlive it.
        return [this, keep, idleMs, opening, answer](CFakeMediaConn& c) {
            // Head and opening go out in one send, so the channel may receive both in a single
            // read and must not lose what follows the head.
            c.Send(c.AnswerHead(0) + opening);
            int kind;
            std::string bytes;
            while (c.NextClientSub(kind, bytes, idleMs)) {
                if (!keep(kind))
                    continue;
                {
                    // The lock ends before the answer is sent, so a slow send does not block
                    // Kept(). Storing first means that a test which sees the answer also finds the
                    // sub-packet here.
                    std::lock_guard<std::mutex> g(keptMutex);
                    kept.push_back(bytes);
                }
                if (answer)
                    answer(c, bytes);
            }
            SetEvent(scriptEnded);
        };
    }
    // What the script kept so far.
    std::vector<std::string> Kept()
    {
        std::lock_guard<std::mutex> g(keptMutex);
        return kept;
    }
    // Ten seconds is longer than the 8000 ms of silence the longest script waits for before it
    // ends.
    bool ScriptEnds() { return WaitForSingleObject(scriptEnded, 10000) == WAIT_OBJECT_0; }

    CFakeDirServer dir;
    CFakeMediaServer media;
    CTestAudioPort port;
    Codes codes;

private:
    // Declared after media and so destroyed before it; a script still running by then would use
    // dead members, so TearDown has to stop media first.
    std::mutex keptMutex;
    std::vector<std::string> kept;
    struct Event {
        // Manual reset: once a script has ended the event stays set, and ScriptEnds can be asked
        // late.
        HANDLE handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        ~Event() { CloseHandle(handle); }
        operator HANDLE() const { return handle; }
    } scriptEnded;
};
}

TEST_F(ChannelKindsTest, ListenPlaysTheDeviceAudioHeaderAndFrames)
{
    Serve({[](CFakeMediaConn& c) {
        // One send carries the whole stream, so the channel must cut it up by itself. The fixed
        // part of kind 4 is four 32-bit fields, 16 bytes, and "short" has 5.
        c.Send(c.AnswerHead(0) + SubPacket(5, U32(0)) + SubPacket(12, "AUDIO-HEAD") + AudioSub("pcm-1", 1000, 0) +
               SubPacket(4, "short") /* shorter than its fixed part: not played */ + SubPacket(30, "unknown") +
               AudioSub("pcm-2", 41000, 2));
        // The connection stays open, so that the end comes from StopListen and not from the
        // server.
        c.Hold(5000);
    }});
    CIORealAudio listen;
    listen.SetAudioPort(&port);
    listen.SetDevice("bus-1", 2, 1, 0);
    listen.SetMsgCallback(&codes, Codes::OnMsg);
    ASSERT_EQ(0, listen.StartListen());
    // A second start is refused with 1 and changes nothing: the log below still holds a single
    // open-player.
    EXPECT_EQ(1, listen.StartListen());
    // The log keeps the order of the calls, so once the second frame is in, everything before it
    // is in as well.
    ASSERT_TRUE(WaitFor([&] { return port.CountPrefix("data") == 2; }));
    EXPECT_EQ(0, listen.StopListen());
    EXPECT_EQ(1, listen.StopListen());
    // The short sub-packet and the one of kind 30 leave no trace. The player is set up and reset
    // before the header goes in, and the header before the first frame.
    EXPECT_EQ((std::vector<std::string>{"open-player", "mode 1,2000", "reset", "head:AUDIO-HEAD", "data 1000,0:pcm-1",
                                        "data 41000,2:pcm-2", "close-player"}),
              port.Calls());
    EXPECT_EQ((std::vector<int>{-5, 0}), codes.Get());
    auto requests = media.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(3, requests[0].head.wCommand);
    // The block number is at byte 0, the device id at 4 in 32 bytes, and the 2 and 1 given to
    // SetDevice follow at 36 and 40.
    ASSERT_EQ(48u, requests[0].body.size());
    EXPECT_EQ(2u, FakeWire::GetU32(requests[0].body, 0));
    EXPECT_EQ("bus-1", std::string(requests[0].body.c_str() + 4));
    EXPECT_EQ(2u, FakeWire::GetU32(requests[0].body, 36));
    EXPECT_EQ(1u, FakeWire::GetU32(requests[0].body, 40));
}

namespace {
// A talkback whose periodic sending the test opens and closes, so the queue can be filled first.
class CGatedTalkback : public CIOTalkback {
public:
    CGatedTalkback() {}
    ~CGatedTalkback() override
    {
        // This has to happen here and not in the base: a pool thread could otherwise call the
        // override after gate is gone. The audio is closed after the pool has been left.
        StopTalk();
        LeavePool();
        CloseAudio();
    }
    void OnPeriodic() override
    {
        // A closed gate skips the whole pass, sending included, while PcmCallback goes on queueing
        // frames.
        if (gate)
            CIOTalkback::OnPeriodic();
    }
    // The test flips it while a pool thread reads it.
    std::atomic<bool> gate{true};
};
}

TEST_F(ChannelKindsTest, TalkbackSendsTheHeaderThenFramesFiveToABufferOnceFourWait)
{
    // Outgoing frames are stamped from this clock, so freezing it makes their bytes predictable.
    TestClock::Freeze(123456);
    // The client's sub-packets, keepalives left out.
    Serve({Keep([](int kind) { return kind != 6; }, 8000, SubPacket(12, "DEV-HEAD") + AudioSub("from-device", 5, 0))});
    CGatedTalkback talk;
    talk.SetAudioPort(&port);
    talk.SetDevice("bus-2", 1, 0, 0);
    ASSERT_EQ(0, talk.StartTalk());
    EXPECT_EQ(1, talk.StartTalk());
    // The encoder header goes first, once; the codec comes from the address answer.
    ASSERT_TRUE(WaitFor([&] { return Kept().size() == 1; }));
    EXPECT_EQ(SubPacket(12, "HDR!"), Kept()[0]);
    EXPECT_EQ(7, port.codec.load());
    ASSERT_TRUE(WaitFor([&] { return port.CountPrefix("data") == 1; }));
    EXPECT_EQ(1u, port.CountPrefix("data 5,0:from-device"));

    talk.gate = false;
    // A pass that got by the gate just before it closed has time to finish; otherwise it might
    // send part of what is queued next.
    Sleep(50);
    for (int i = 0; i < 3; ++i)
        CIOTalkback::PcmCallback(reinterpret_cast<const uint8_t*>("pcm0"), 4, &talk);
    talk.gate = true;
    Sleep(300);
    EXPECT_EQ(1u, Kept().size());  // three frames wait: nothing is sent
    EXPECT_EQ(3u, talk.QueuedFrames());

    talk.gate = false;
    Sleep(50);
    // Three waiting frames and these four make seven. One buffer takes five, and the two left are
    // too few to set off another, so Kept() grows from 1 to 6.
    for (int i = 0; i < 4; ++i)
        CIOTalkback::PcmCallback(reinterpret_cast<const uint8_t*>("pcm1"), 4, &talk);
    talk.gate = true;
    ASSERT_TRUE(WaitFor([&] { return Kept().size() == 6; }));
    Sleep(300);
    EXPECT_EQ(6u, Kept().size());
    EXPECT_EQ(2u, talk.QueuedFrames());
    // 123456 ms times 1000 is 123456000, which fits in 32 bits, so the high word of the time is 0.
    const uint32_t stamp = 123456u * 1000u;
    const std::string frame0 = SubPacket(4, U32(0) + U32(5) + U32(stamp) + U32(0) + "Epcm0");
    const std::string frame1 = SubPacket(4, U32(0) + U32(5) + U32(stamp) + U32(0) + "Epcm1");
    auto s = Kept();
    // The oldest frames go first: all three pcm0, then two of the pcm1. Entry 0 is the encoder
    // header and is skipped.
    EXPECT_EQ((std::vector<std::string>{frame0, frame0, frame0, frame1, frame1}),
              std::vector<std::string>(s.begin() + 1, s.end()));

    // A full ring (150 frames) drops everything queued at once.
    talk.gate = false;
    Sleep(50);
    // With the two left over from before, 148 more make exactly 150, and nothing is dropped yet.
    for (int i = 0; i < 148; ++i)
        CIOTalkback::PcmCallback(reinterpret_cast<const uint8_t*>("pcm2"), 4, &talk);
    EXPECT_EQ(150u, talk.QueuedFrames());
    // This frame finds the ring full, clears the 150 and is then queued itself, so one remains and
    // not zero.
    CIOTalkback::PcmCallback(reinterpret_cast<const uint8_t*>("pcm3"), 4, &talk);
    EXPECT_EQ(1u, talk.QueuedFrames());

    EXPECT_EQ(0, talk.StopTalk());
    EXPECT_EQ(1, talk.StopTalk());
    auto calls = port.Calls();
    // Just the tail of the log is compared: the capture closes before the encoder that its frames
    // go to, and the player closes last.
    EXPECT_EQ((std::vector<std::string>{"close-capture", "close-encoder", "close-player"}),
              std::vector<std::string>(calls.end() - 3, calls.end()));
    EXPECT_TRUE(ScriptEnds());
}

// An encoder slower to open than several periodic passes: the first kind-12 is still its real header,
// and it goes out once.
TEST_F(ChannelKindsTest, TalkbackSendsTheRealHeaderEvenWhenTheEncoderOpensSlowly)
{
    port.encoderDelayMs = 400;
    Serve({Keep([](int kind) { return kind == 12; }, 3000)});
    CIOTalkback talk;
    talk.SetAudioPort(&port);
    talk.SetDevice("bus-2", 1, 0, 0);
    ASSERT_EQ(0, talk.StartTalk());
    ASSERT_TRUE(WaitFor([&] { return !Kept().empty(); }));
    // Leaves time for a second header to turn up, should a later pass send one; the script keeps
    // kind 12 and nothing else.
    Sleep(500);
    EXPECT_EQ((std::vector<std::string>{SubPacket(12, "HDR!")}), Kept());
    EXPECT_EQ(0, talk.StopTalk());
    EXPECT_TRUE(ScriptEnds());
}

TEST_F(ChannelKindsTest, TalkbackWithoutAMicrophoneDoesNotStart)
{
    port.microphone = false;
    CIOTalkback talk;
    talk.SetAudioPort(&port);
    EXPECT_EQ(1, talk.StartTalk());
    EXPECT_FALSE(talk.IsStarted());
    EXPECT_EQ(1, talk.StopTalk());
    // StartTalk fails before any request goes out, which is why this test needs no media server.
    EXPECT_EQ(0, dir.Count(3, 1));
}

namespace {
class CRecordingBroadcast : public CIOBroadcast {
public:
    ~CRecordingBroadcast() override
    {
        // As in CGatedTalkback, the pool is left while the override and the list it fills still
        // exist.
        StopTalk();
        LeavePool();
        CloseAudio();
    }
    void OnDeviceStatus(const char* devId, uint32_t status) override
    {
        std::lock_guard<std::mutex> g(mutex);
        statuses.push_back(std::string(devId) + "=" + std::to_string(status));
    }
    std::vector<std::string> Statuses()
    {
        std::lock_guard<std::mutex> g(mutex);
        return statuses;
    }
    std::mutex mutex;
    std::vector<std::string> statuses;
};

// An entry takes 44 bytes, the id in a field of 40 and then the channel, which is the step used to
// walk a list.
std::string Entry(const std::string& devId, uint32_t channel)
{
    std::string s;
    FakeWire::PutText(s, devId, 40);
    FakeWire::PutU32(s, channel);
    return s;
}

std::string StatusSub(const std::string& devId, uint32_t status)
{
    // The device id at byte 8 (36 bytes), the status at 44.
    std::string body;
    FakeWire::PutText(body, devId, 36);
    // The sub-packet's own head is 8 bytes, so the id starts at 8 and the status lands at 8 + 36 =
    // 44.
    return SubPacket(23, body + U32(status));
}
}

TEST_F(ChannelKindsTest, BroadcastSendsItsListAndReportsEachDevice)
{
    // Every device of a list answers with its status.
    Serve({Keep([](int kind) { return kind == 22; }, 8000, "",
                [](CFakeMediaConn& c, const std::string& bytes) {
        // The count follows the 8-byte head, and the entries start at 12. The second one is at 12
        // + 44 = 56, with its channel at 96.
        uint32_t n = FakeWire::GetU32(bytes, 8);
        // The status is 100 plus the channel, so each answer tells which entry it belongs to:
        // channel 2 gives 102.
        for (uint32_t i = 0; i < n; ++i)
            c.Send(StatusSub(bytes.substr(12 + 44 * i, 36).c_str(), 100 + FakeWire::GetU32(bytes, 12 + 44 * i + 40)));
    })});
    CRecordingBroadcast cast;
    cast.SetAudioPort(&port);
    cast.SetMsgCallback(&codes, Codes::OnMsg);
    // A device is its id together with its channel, so the same id may be added twice, but the
    // same pair is refused. Channel 2 goes in before 1, yet the list is sent in key order.
    EXPECT_EQ(0, cast.AddDevice("bus-9", 2));
    EXPECT_EQ(0, cast.AddDevice("bus-9", 1));
    EXPECT_EQ(1, cast.AddDevice("bus-9", 2));
    EXPECT_EQ(0, cast.AddDevice(std::string(60, 'L').c_str(), 1));  // the id is cut to 39 characters
    EXPECT_EQ(1, cast.DelDevice("bus-9", 5));
    // The id is cut the same way when deleting, so the long name finds the entry added above.
    EXPECT_EQ(0, cast.DelDevice(std::string(60, 'L').c_str(), 1));
    ASSERT_EQ(0, cast.StartTalk());
    ASSERT_TRUE(WaitFor([&] { return Kept().size() == 1; }));
    EXPECT_EQ(SubPacket(22, U32(2) + Entry("bus-9", 1) + Entry("bus-9", 2)), Kept()[0]);
    ASSERT_TRUE(WaitFor([&] { return cast.Statuses().size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"bus-9=101", "bus-9=102"}), cast.Statuses());
    EXPECT_EQ((std::vector<int>{-5, 0}), codes.Get());
    // The first device's id went into the address request.
    FakeRequest addr = dir.Last(3, 1);
    // The request kind takes the first 4 bytes here, so the block number 4 sits at byte 4 and the
    // id at 8.
    EXPECT_EQ(4u, FakeWire::GetU32(addr.body, 4));
    EXPECT_EQ("bus-9", std::string(addr.body.c_str() + 8));

    // A device added while the broadcast runs is sent at once, and so is a removal.
    EXPECT_EQ(0, cast.AddDevice("car-1", 3));
    ASSERT_TRUE(WaitFor([&] { return Kept().size() == 2; }));
    // A change sends the whole list again, not just the device that changed.
    EXPECT_EQ(SubPacket(22, U32(3) + Entry("bus-9", 1) + Entry("bus-9", 2) + Entry("car-1", 3)), Kept()[1]);
    // All three devices answer the new list, and 2 + 3 makes 5 statuses, with car-1 last at index
    // 4.
    ASSERT_TRUE(WaitFor([&] { return cast.Statuses().size() == 5; }));
    EXPECT_EQ("car-1=103", cast.Statuses()[4]);
    EXPECT_EQ(0, cast.DelDevice("bus-9", 1));
    ASSERT_TRUE(WaitFor([&] { return Kept().size() == 3; }));
    EXPECT_EQ(SubPacket(22, U32(2) + Entry("bus-9", 2) + Entry("car-1", 3)), Kept()[2]);
    EXPECT_EQ(0, cast.StopTalk());
}

namespace {
// Puts the picture together from its pieces at their offsets, as the host does.
struct Picture {
    static void CALLBACK OnPiece(const char* data, int length, int offset, void* user)
    {
        auto* self = static_cast<Picture*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        // Pieces may come in any order. If the one at 8000 with 1000 bytes comes first, the buffer
        // grows to 9000 at once, and the earlier ones later overwrite the zeros in place.
        if (self->bytes.size() < static_cast<size_t>(offset + length))
            self->bytes.resize(offset + length);
        self->bytes.replace(offset, length, data, length);
        ++self->pieces;
    }
    std::mutex mutex;
    std::string bytes;
    int pieces = 0;
};

std::string PicturePiece(const std::string& picture, uint32_t offset, uint32_t length)
{
    // Type 3 marks picture data; the test also sends type 1, which must not reach the callback.
    return FakeWire::DataSubPacket(offset, 3, picture.substr(offset, length));
}

// A snapshot channel that counts the turns its task has finished in the pool.
class TurnCountingSnapshot : public CIOSnapshot {
public:
    ~TurnCountingSnapshot() override { StopSnap(); }
    int Run() override
    {
        // Counted after the base has returned, so a higher number means a whole turn is over and
        // not merely begun.
        const int result = CIOSnapshot::Run();
        ++turns;
        return result;
    }
    std::atomic<int> turns{0};
};
}

TEST_F(ChannelKindsTest, SnapshotPiecesInAnyOrderMakeTheSamePictureAndTheEndStopsTheChannel)
{
    // The pattern repeats every 256 bytes and 4000 is no multiple of that, so a piece put at the
    // wrong offset changes the picture.
    std::string picture(9000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7 + 3);
    Serve({[&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PicturePiece(picture, 0, 4000) + PicturePiece(picture, 4000, 4000) +
               FakeWire::DataSubPacket(0, 1, "not a picture") + PicturePiece(picture, 8000, 1000));
        // Keeps the end apart from the pieces before it, so that it most likely arrives in a read
        // of its own.
        Sleep(200);
        // The end and a piece behind it in one delivery: the piece comes after the end.
        c.Send(SubPacket(14) + FakeWire::DataSubPacket(0, 3, "after the end"));
        c.Hold(3000);
           },
           [&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0) + PicturePiece(picture, 8000, 1000) + PicturePiece(picture, 0, 4000) +
               PicturePiece(picture, 4000, 4000) + SubPacket(15, U32(3)));
        c.Hold(3000);
    }});
    // After the channel's own requests, a request of no kind it uses marks that the directory has read
    // all of them.
    CFakeUdpEndpoint marker;
    ASSERT_TRUE(marker.Start(nullptr));
    sockaddr_in directory = {};
    directory.sin_family = AF_INET;
    directory.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    directory.sin_port = htons(dir.Port());
    for (int run = 0; run < 2; ++run) {
        // Both are declared before the channel and so outlive it, since it calls back into them.
        Picture result;
        Codes status;
        TurnCountingSnapshot snap;
        snap.SetDevice("bus-5", 3, 0, 0);
        snap.SetMsgCallback(&status, Codes::OnMsg);
        snap.SetSnapDataCallback(&result, Picture::OnPiece);
        ASSERT_EQ(0, snap.StartSnap());
        EXPECT_EQ(1, snap.StartSnap());
        ASSERT_TRUE(WaitFor([&] { return status.Get().size() == 2; })) << run;
        // Kind 14 ends the first run with -12, and kind 15 ends the second with -11.
        EXPECT_EQ((std::vector<int>{-5, run == 0 ? -12 : -11}), status.Get());
        // The first run sent five data pieces; the one of type 1 and the one behind the end are
        // not handed on.
        EXPECT_EQ(3, result.pieces);
        EXPECT_TRUE(result.bytes == picture) << run;
        // The end is reported first, then the channel's thread stops it; it does not start over.
        ASSERT_TRUE(WaitFor([&] { return snap.IsStopping(); })) << run;
        // A turn under way when it stopped may still send; once two more are over the task sends
        // nothing more, and once the pool has sent what it was handed, that lies in the directory's
        // queue before the marker.
        const int turns = snap.turns.load();
        ASSERT_TRUE(WaitFor([&] { return snap.turns.load() >= turns + 2; })) << run;
        CReqSvrAddr* request = snap.AcquireRequest();
        ASSERT_NE(nullptr, request) << run;
        // The result is kept and checked after Release, because a failing ASSERT returns at once
        // and would leave the request held.
        const bool sent = WaitFor([&] { return request->GetPendingSends() <= 0; });
        request->Release();
        ASSERT_TRUE(sent) << run;
        ASSERT_TRUE(marker.SendTo(FakeWire::Packet(3, 999, 0, ""), directory));
        ASSERT_TRUE(dir.WaitCount(3, 999, run + 1, 30000)) << run;
        // The directory counts over both runs, so one address request per run gives run + 1; a
        // channel that started over would add another.
        EXPECT_EQ(run + 1, dir.Count(3, 1));
        EXPECT_EQ(0, snap.StopSnap());
    }
    auto requests = media.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(5, requests[0].head.wCommand);
    ASSERT_EQ(364u, requests[0].body.size());
    EXPECT_EQ(1u, FakeWire::GetU32(requests[0].body, 0));
    EXPECT_EQ("bus-5", std::string(requests[0].body.c_str() + 4));
    EXPECT_EQ(3u, FakeWire::GetU32(requests[0].body, 36));
    // From byte 40 to the end the body is zero: 40 + 324 = 364.
    EXPECT_EQ(std::string(324, '\0'), requests[0].body.substr(40));
    EXPECT_EQ(2u, FakeWire::GetU32(dir.Last(3, 1).body, 0));
}

TEST_F(ChannelKindsTest, ABroadcastListLargerThanOneBufferGoesOutInPiecesInOrder)
{
    Serve({Keep([](int kind) { return kind == 22; }, 8000)});
    CIOBroadcast cast;
    cast.SetAudioPort(&port);
    std::string expected = U32(1000);
    std::vector<std::string> ids;
    // The ids run from dev-10000 to dev-10999, all of one length, so text order and number order
    // agree.
    for (int i = 0; i < 1000; ++i)
        ids.push_back("dev-" + std::to_string(10000 + i));  // key order is id order here
    for (const std::string& id : ids) {
        ASSERT_EQ(0, cast.AddDevice(id.c_str(), 1));
        expected += Entry(id, 1);
    }
    ASSERT_EQ(0, cast.StartTalk());
    ASSERT_TRUE(WaitFor([&] { return !Kept().empty(); }));
    const std::vector<std::string> lists = Kept();
    // 8 bytes of head, 4 of count and 1000 entries of 44 make 44012.
    ASSERT_EQ(1000u * 44 + 12, lists[0].size());  // more than one I/O buffer
    // Compared inside EXPECT_TRUE, so a mismatch does not print both 44 KB strings.
    EXPECT_TRUE(SubPacket(22, expected) == lists[0]);
}
