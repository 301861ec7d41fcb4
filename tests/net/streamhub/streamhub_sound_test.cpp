// Listening and talkback through the real framecodec and player plug-in with a sound device (a
// private PulseAudio loopback): what a device sends is heard, and what the microphone hears reaches
// the device encoded as the address answer's codec asks.
#include <gtest/gtest.h>
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakewire.h"
#include "reelforge.h"
#include "streamhub.h"
#include "tone.h"

using FakeWire::SubPacket;

namespace {
template <typename Fn>
Fn PluginEntry(const char* name)
{
    // The exports are looked up in a DLL that is already in the process: GetModuleHandleW neither
    // loads it nor takes a reference. A missing export comes back as null, and the tests call the
    // result unchecked.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"reelforge.dll"), name)));
}
// The name is pasted into both the type and the export string, so VX_PLUGIN_ENTRY(OpenAudioPlayer)
// looks up "REELFORGE_OpenAudioPlayer" and casts it to PFN_REELFORGE_OpenAudioPlayer.
#define VX_PLUGIN_ENTRY(name) PluginEntry<PFN_REELFORGE_##name>("REELFORGE_" #name)

std::string U32(uint32_t v)
{
    std::string s;
    FakeWire::PutU32(s, v);
    return s;
}

// The player plug-in's 16-byte audio head, written out field by field.
std::string AudioHead(uint16_t codec)
{
    std::string head = "RFAH";
    // The braces build the string byte by byte, since a literal would end at its first zero. Only
    // the low byte of the codec is kept, so it must be below 256. The pieces add up to 4 + 4 + 4 +
    // 4 = 16 bytes.
    head += std::string{static_cast<char>(codec), 0, 1, 0};
    head += U32(8000);
    head += std::string{16, 0, static_cast<char>(160), 0};
    return head;
}

// G.711 A-law expanded from the recommendation's segment table, apart from the plug-in's own code.
int16_t AlawSample(uint8_t code)
{
    // 0xD5 becomes 0x80: segment 0, mantissa 0, sign bit set, so +8. 0xAA becomes 0xFF: segment 7,
    // mantissa 15, so (240 + 264) << 6 = 32256, which still fits 16 bits.
    code ^= 0x55;
    const int mantissa = code & 0x0F, segment = (code >> 4) & 7;
    const int value = segment == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (segment - 1);
    return static_cast<int16_t>(code & 0x80 ? value : -value);
}

class StreamhubSound : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, STREAMHUB_Initialize(nullptr));
        // PluginEntry depends on this module being loaded, so its absence stops the test here and
        // not at a call through null.
        ASSERT_NE(nullptr, GetModuleHandleW(L"reelforge.dll"));
        ASSERT_TRUE(dir.Start());
        STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
        STREAMHUB_SetSession("SOUND");
    }
    void TearDown() override
    {
        media.Stop();
        dir.Stop();
    }
    void Serve(CFakeMediaServer::Script script, uint32_t codec)
    {
        // The media server starts first because its port goes into the address answer. A failed
        // assertion only leaves Serve; the test body goes on.
        ASSERT_TRUE(media.Start({std::move(script)}));
        const std::string server = FakeWire::ServerRecord("", "127.0.0.1", "", media.Port());
        dir.On(3, 1, CFakeDirServer::AddressAnswer(0, server + U32(codec)));
    }
    CFakeDirServer dir;
    CFakeMediaServer media;
};
}

TEST_F(StreamhubSound, ListenPlaysTheDevicesAudio)
{
    const std::vector<int16_t> tone = MakeTone(1000, 1000, 8000);
    Serve(
        [&](CFakeMediaConn& c) {
        std::string out = c.AnswerHead(0) + SubPacket(12, AudioHead(REELFORGE_AUDIO_PCM16));
        // Each packet takes 160 samples, 320 bytes of 16-bit PCM, and a shorter rest at the end is
        // left out. The third field grows by 125 a sample, so the second packet carries 20000:
        // microseconds at 8000 samples a second.
        for (size_t at = 0; at + 160 <= tone.size(); at += 160) {
            const std::string pcm(reinterpret_cast<const char*>(tone.data() + at), 320);
            out += SubPacket(4, U32(0) + U32(320) + U32(static_cast<uint32_t>(at * 125)) + U32(0) + pcm);
        }
        c.Send(out);
        c.Hold(8000);
        },
        0);
    CPcmRecorder recorder;
    int capture = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioCapture)(&capture, &recorder, &CPcmRecorder::OnPcm));
    // The recorder must already be receiving before the mark is taken, so that a capture that
    // never starts fails here and not as a missing tone.
    ASSERT_TRUE(recorder.WaitForCount(kToneRate / 5, 5000));
    // Samples before the mark were recorded before playback began and are left out of the tone
    // count.
    const size_t mark = recorder.Count();

    STREAMHUB_HANDLE listen = 0;
    ASSERT_EQ(0, STREAMHUB_RAOpenRealAudio("DEV", 1, 0, 0, 0, &listen));
    ASSERT_EQ(0, STREAMHUB_RAStartRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_RAPlaySound(listen, 1));
    EXPECT_EQ(0, STREAMHUB_RASetVolume(listen, 100));
    ASSERT_TRUE(recorder.WaitForCount(mark + kToneRate * 2, 8000));
    // This is a copy, and the wait above has made sure it reaches past the mark, so the size minus
    // the mark cannot wrap.
    const std::vector<int16_t> heard = recorder.Samples();
    EXPECT_GE(CountToneBlocks(heard.data() + mark, heard.size() - mark, 1000), 14);
    EXPECT_EQ(0, STREAMHUB_RAStopRealAudio(listen));
    EXPECT_EQ(0, STREAMHUB_RACloseRealAudio(listen));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioCapture)(capture));
}

TEST_F(StreamhubSound, TalkbackSendsWhatTheMicrophoneHearsInTheAnswersCodec)
{
    std::mutex mutex;
    std::vector<std::string> heads;
    std::vector<int16_t> sent;
    Serve(
        [&](CFakeMediaConn& c) {
        c.Send(c.AnswerHead(0));
        int kind;
        std::string bytes;
        // The received bytes carry 8 bytes ahead of the body: the audio head starts at 8, and the
        // samples start at 24, after four more 32-bit fields like those the listening test sends.
        // A packet of 24 bytes or fewer adds no samples.
        while (c.NextClientSub(kind, bytes, 8000)) {
            std::lock_guard<std::mutex> g(mutex);
            if (kind == 12)
                heads.push_back(bytes.substr(8));
            for (size_t i = 24; kind == 4 && i < bytes.size(); ++i)
                sent.push_back(AlawSample(static_cast<uint8_t>(bytes[i])));
        }
        },
        REELFORGE_AUDIO_G711A);
    STREAMHUB_HANDLE talk = 0;
    ASSERT_EQ(0, STREAMHUB_TBOpenTalkback("DEV", 1, 0, &talk));
    ASSERT_EQ(0, STREAMHUB_TBStartTalkback(talk)) << "the microphone opens";
    // The result is returned by value, so a vector is copied while the lock is held and can be
    // examined afterwards as the script goes on appending.
    auto Locked = [&](auto read) {
        std::lock_guard<std::mutex> g(mutex);
        return read();
    };
    // Polls for about 5 s at most, 500 rounds of 10 ms, and stops at the first head.
    for (int i = 0; i < 500 && Locked([&] { return heads.empty(); }); ++i)
        Sleep(10);
    // Comparing whole vectors also fails when the head is sent more than once.
    ASSERT_EQ(std::vector<std::string>{AudioHead(REELFORGE_AUDIO_G711A)}, Locked([&] { return heads; }));

    // What the loopback's microphone hears: a tone played on the same device.
    int player = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioPlayer)(&player));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(SetAudioMode)(player, REELFORGE_AUDIO_MODE_LISTEN, 2000));
    const std::string head = AudioHead(REELFORGE_AUDIO_PCM16);
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(InputAudioHead)(player, reinterpret_cast<const uint8_t*>(head.data()), 16));
    // Taken just before the tone goes in, so whatever the microphone sent earlier is not counted.
    const size_t mark = Locked([&] { return sent.size(); });
    const std::vector<int16_t> tone = MakeTone(1000, 1000, 8000);
    // The whole tone goes in with one call, its length in bytes: two for each sample.
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(InputAudioData)(player, reinterpret_cast<const uint8_t*>(tone.data()),
                                                 static_cast<int>(tone.size() * 2), 0, 0));
    // A-law has one byte a sample, so the size of sent is a sample count and compares directly
    // with kToneRate. The limit is about 8 s.
    for (int i = 0; i < 800 && Locked([&] { return sent.size(); }) < mark + kToneRate * 2; ++i)
        Sleep(10);
    const std::vector<int16_t> got = Locked([&] { return sent; });
    ASSERT_GE(got.size(), mark + kToneRate * 2);
    EXPECT_GE(CountToneBlocks(got.data() + mark, got.size() - mark, 1000), 14);
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioPlayer)(player));
    EXPECT_EQ(0, STREAMHUB_TBStopTalkback(talk));
    EXPECT_EQ(0, STREAMHUB_TBCloseTalkback(talk));
}
