// Sound played through the plug-in and recorded back through its capture, over the private
// PulseAudio loopback this binary runs with (its default source hears its default sink).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <vector>
#include "player.h"
#include "tone.h"

namespace {
constexpr int kFrameSamples = REELFORGE_AUDIO_BLOCK_BYTES / 2;
constexpr int kToneMs = 1000;
constexpr int kToneBlocks = kToneMs / 50;
// Enough of the tone must come back; gaps, transients and the blocks the tone only half fills are
// allowed for. On a machine loaded past its cores the sound server drops and stretches: up to half the
// tone was seen lost and the rest spread over two blocks more, so the bounds are half the tone at
// least and half as much again at most; silence, or the tone played twice, stays far outside them.
constexpr int kLeastToneBlocks = kToneBlocks / 2;
constexpr int kMostToneBlocks = kToneBlocks * 3 / 2;

// The tone cut into 20 ms blocks of PCM bytes, as a capture delivers them.
std::vector<std::vector<uint8_t>> PcmBlocks(int frequency, int milliseconds)
{
    const std::vector<int16_t> tone = MakeTone(frequency, milliseconds, 8000);
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t at = 0; at + kFrameSamples <= tone.size(); at += kFrameSamples) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(tone.data() + at);
        blocks.emplace_back(bytes, bytes + REELFORGE_AUDIO_BLOCK_BYTES);
    }
    return blocks;
}

class SoundLoopback : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, SharedDecoder());
        ASSERT_GT(waveOutGetNumDevs(), 0u) << "a sound test runs with a device of its own";
        ASSERT_GT(waveInGetNumDevs(), 0u);
    }
    // Starts recording and waits until the loopback delivers, so nothing played is missed.
    void Record()
    {
        ASSERT_TRUE(recorder.WaitForCount(kToneRate / 5, 5000)) << "the capture delivers";
        mark = recorder.Count();
    }
    // Waits for the tone's length and a margin, then counts the tone's blocks since the mark.
    int ToneBlocksHeard(int frequency, int milliseconds)
    {
        EXPECT_TRUE(recorder.WaitForCount(mark + kToneRate * milliseconds / 1000, milliseconds + 5000));
        const std::vector<int16_t> samples = recorder.Samples();
        return CountToneBlocks(samples.data() + mark, samples.size() - mark, frequency);
    }

    CPcmRecorder recorder;
    size_t mark = 0;
};
}

TEST_F(SoundLoopback, PlayerPlaysTheEncodedToneAndTheCaptureRecordsItBack)
{
    int capture = 0, encoder = 0, player = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioCapture)(&capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_NE(0, capture);
    Record();
    EXPECT_EQ(0, CountToneBlocks(recorder.Samples().data(), mark, 1000)) << "silence before";

    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioEncoder)(&encoder, REELFORGE_AUDIO_G711A));
    uint8_t head[2048];
    int headLength = sizeof(head);
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(AudioEncoderHead)(encoder, head, &headLength));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioPlayer)(&player));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(SetAudioMode)(player, REELFORGE_AUDIO_MODE_LISTEN, 2000));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(SetAudioVolume)(player, 100));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(InputAudioHead)(player, head, headLength));
    // A burst, as a network delivers it: held ahead of the device within the bound.
    for (const auto& block : PcmBlocks(1000, kToneMs)) {
        uint8_t frame[2048];
        int frameLength = sizeof(frame);
        ASSERT_EQ(0, VX_PLUGIN_ENTRY(AudioEncoderFrame)(encoder, block.data(), static_cast<int>(block.size()), frame,
                                                        &frameLength));
        ASSERT_EQ(kFrameSamples, frameLength);
        ASSERT_EQ(0, VX_PLUGIN_ENTRY(InputAudioData)(player, frame, frameLength, 0, 0));
    }
    const int heard = ToneBlocksHeard(1000, kToneMs + 600);
    EXPECT_GE(heard, kLeastToneBlocks);
    EXPECT_LE(heard, kMostToneBlocks);
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioPlayer)(player));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioEncoder)(encoder));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioCapture)(capture));
    EXPECT_EQ(REELFORGE_ERR_FAILED, VX_PLUGIN_ENTRY(CloseAudioCapture)(capture));
    // No callback after the close.
    const size_t closed = recorder.Count();
    Sleep(100);
    EXPECT_EQ(closed, recorder.Count());
}

TEST_F(SoundLoopback, TalkModeDropsWhatGoesBeyondItsBound)
{
    int capture = 0, player = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioCapture)(&capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_NE(0, capture);
    Record();
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioPlayer)(&player));
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(SetAudioMode)(player, REELFORGE_AUDIO_MODE_TALK, 400));
    // No head: G.711 A-law.
    const std::vector<int16_t> tone = MakeTone(1000, kToneMs, 8000);
    int encoder = 0;
    ASSERT_EQ(0, VX_PLUGIN_ENTRY(OpenAudioEncoder)(&encoder, REELFORGE_AUDIO_G711A));
    for (size_t at = 0; at + kFrameSamples <= tone.size(); at += kFrameSamples) {
        uint8_t frame[kFrameSamples];
        int frameLength = sizeof(frame);
        ASSERT_EQ(0, VX_PLUGIN_ENTRY(AudioEncoderFrame)(encoder, reinterpret_cast<const uint8_t*>(tone.data() + at),
                                                        REELFORGE_AUDIO_BLOCK_BYTES, frame, &frameLength));
        EXPECT_EQ(0, VX_PLUGIN_ENTRY(InputAudioData)(player, frame, frameLength, 0, 0));
    }
    const int heard = ToneBlocksHeard(1000, kToneMs + 600);
    EXPECT_GE(heard, 400 / 50 / 2);
    EXPECT_LE(heard, 400 / 50 * 3 / 2) << "a second sent at once, 400 ms held";
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioEncoder)(encoder));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioPlayer)(player));
    EXPECT_EQ(0, VX_PLUGIN_ENTRY(CloseAudioCapture)(capture));
}

// The same path as the talk and listen channels: framecodec's forwarding, mu-law, sound switched off
// and on.
TEST_F(SoundLoopback, FramecodecPlayerIsSilentWhileOffAndPlaysWhenOn)
{
    DecoderHandle *capture = nullptr, *encoder = nullptr, *player = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenAudioCapture(SharedDecoder(), &capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_NE(nullptr, capture);
    Record();
    ASSERT_EQ(0, FRAMECODEC_OpenAudioEncoder(nullptr, &encoder, REELFORGE_AUDIO_G711U));
    uint8_t head[2048];
    int headLength = sizeof(head);
    ASSERT_EQ(0, FRAMECODEC_AudioEncoderHead(encoder, head, &headLength));
    ASSERT_EQ(0, FRAMECODEC_OpenAudioPlayer(nullptr, &player));
    ASSERT_EQ(0, FRAMECODEC_SetAudioMode(player, REELFORGE_AUDIO_MODE_LISTEN, 2000));
    ASSERT_EQ(0, FRAMECODEC_InputAudioHead(player, head, headLength));
    auto feed = [&](int milliseconds) {
        for (const auto& block : PcmBlocks(600, milliseconds)) {
            uint8_t frame[2048];
            int frameLength = sizeof(frame);
            ASSERT_EQ(0, FRAMECODEC_AudioEncoderFrame(encoder, block.data(), static_cast<int>(block.size()), frame,
                                                      &frameLength));
            ASSERT_EQ(0, FRAMECODEC_InputAudioData(player, frame, frameLength, 0, 0));
        }
    };
    ASSERT_EQ(0, FRAMECODEC_PlayAudioSound(player, 0));
    feed(kToneMs);
    ASSERT_EQ(0, FRAMECODEC_PlayAudioSound(player, 1));
    feed(kToneMs);
    const int heard = ToneBlocksHeard(600, 2 * kToneMs + 600);
    EXPECT_GE(heard, kLeastToneBlocks);
    EXPECT_LE(heard, kMostToneBlocks) << "what came while the sound was off is not played";
    EXPECT_EQ(0, FRAMECODEC_CloseAudioPlayer(player));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioEncoder(encoder));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioCapture(capture));
}

TEST_F(SoundLoopback, ResetDropsWhatIsQueuedAndVolumeScalesTheSound)
{
    DecoderHandle *capture = nullptr, *encoder = nullptr, *player = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenAudioCapture(SharedDecoder(), &capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_NE(nullptr, capture);
    Record();
    ASSERT_EQ(0, FRAMECODEC_OpenAudioEncoder(nullptr, &encoder, REELFORGE_AUDIO_G711A));
    ASSERT_EQ(0, FRAMECODEC_OpenAudioPlayer(nullptr, &player));
    ASSERT_EQ(0, FRAMECODEC_SetAudioMode(player, REELFORGE_AUDIO_MODE_LISTEN, 2000));
    EXPECT_NE(0, FRAMECODEC_SetAudioVolume(player, 101));
    EXPECT_NE(0, FRAMECODEC_SetAudioMode(player, 7, 2000));
    auto feed = [&](int milliseconds) {
        for (const auto& block : PcmBlocks(1000, milliseconds)) {
            uint8_t frame[2048];
            int frameLength = sizeof(frame);
            ASSERT_EQ(0, FRAMECODEC_AudioEncoderFrame(encoder, block.data(), static_cast<int>(block.size()), frame,
                                                      &frameLength));
            ASSERT_EQ(0, FRAMECODEC_InputAudioData(player, frame, frameLength, 0, 0));
        }
    };
    // A second queued, then dropped at once: at most what the device had already taken is heard.
    feed(kToneMs);
    ASSERT_EQ(0, FRAMECODEC_ResetAudioPlayer(player));
    ASSERT_EQ(0, FRAMECODEC_SetAudioVolume(player, 0));
    feed(kToneMs);
    const int afterReset = ToneBlocksHeard(1000, 2 * kToneMs + 600);
    EXPECT_LE(afterReset, 5);

    mark = recorder.Count();
    ASSERT_EQ(0, FRAMECODEC_SetAudioVolume(player, 50));
    feed(kToneMs);
    EXPECT_GE(ToneBlocksHeard(1000, kToneMs + 600), kLeastToneBlocks) << "half the volume is still heard";
    EXPECT_EQ(0, FRAMECODEC_CloseAudioPlayer(player));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioEncoder(encoder));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioCapture(capture));
}

// A live stream's audio frames on a play handle: the head as a header frame, 16-bit PCM.
TEST_F(SoundLoopback, PlayHandleSoundPlaysTheStreamsAudioFrames)
{
    DecoderHandle *capture = nullptr, *play = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenAudioCapture(SharedDecoder(), &capture, &recorder, &CPcmRecorder::OnPcm));
    ASSERT_NE(nullptr, capture);
    Record();
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &play));
    ASSERT_EQ(0, FRAMECODEC_OpenStream(play, nullptr, 0, 2097152));
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(play, REELFORGE_MODE_REALTIME));
    ASSERT_EQ(0, FRAMECODEC_PlaySound(play));
    ASSERT_EQ(0, FRAMECODEC_SetVolume(play, 100));
    const uint8_t head[16] = {'R', 'F', 'A', 'H', REELFORGE_AUDIO_PCM16, 0, 1, 0, 0x40, 0x1F, 0, 0, 16, 0, 160, 0};
    int headerType = 0, audioType = 0;
    FRAMECODEC_GetFrmType(nullptr, FRAMECODEC_STREAM_HEADER, &headerType);
    FRAMECODEC_GetFrmType(nullptr, 0x63643230, &audioType);
    ASSERT_EQ(0, FRAMECODEC_InputFrameData(play, head, sizeof(head), headerType, 0, 0));
    uint32_t stamp = 0;
    for (const auto& block : PcmBlocks(800, kToneMs)) {
        ASSERT_EQ(0,
                  FRAMECODEC_InputFrameData(play, block.data(), static_cast<int>(block.size()), audioType, stamp, 0));
        stamp += 20000;
    }
    int queued = -1;
    EXPECT_EQ(0, FRAMECODEC_GetVideoFrameNum(play, &queued));
    EXPECT_EQ(0, queued) << "audio is not queued as pictures";
    const int heard = ToneBlocksHeard(800, kToneMs + 600);
    EXPECT_GE(heard, kLeastToneBlocks);
    EXPECT_LE(heard, kMostToneBlocks);
    EXPECT_EQ(0, FRAMECODEC_StopSound(play));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(play));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioCapture(capture));
}
