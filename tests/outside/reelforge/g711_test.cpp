/*
 * Checks the G.711 conversions and the audio codec built around them. The conversion tests go from
 * fixed tables to every code and every 16-bit sample, so a table failure points to one value and a
 * sweep failure to a segment or an ordering. The codec tests then cover the stream head, the
 * encoding and decoding of each format, and the noise a tone picks up. Each test makes its own
 * codec objects, so none depends on another's state.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "audiocodec.h"
#include "g711.h"

namespace {
struct LawCase {
    int16_t linear;
    uint8_t alaw;
    uint8_t ulaw;
};

// Codes worked out by hand from the segment tables of the recommendation: zero, the edges of the
// first segments, mid-range values of both signs, and both ends of the range (A-law 0xAA/0x2A and
// mu-law 0x80/0x00 are the loudest codes).
const LawCase kEncodeCases[] = {
    {0, 0xD5, 0xFF},    {-1, 0x55, 0x7F},    {8, 0xD5, 0xFE},     {-8, 0x55, 0x7E},
    {255, 0xDA, 0xE7},  {256, 0xC5, 0xE7},   {1000, 0xFA, 0xCE},  {-1000, 0x7A, 0x4E},
    {4096, 0x85, 0xAF}, {-4096, 0x1A, 0x2F}, {32767, 0xAA, 0x80}, {-32768, 0x2A, 0x00},
};

// One code means unrelated values under the two laws: 0xD5 is 8 in A-law but 716 in mu-law, so
// swapped decoders show at once.
struct DecodeCase {
    uint8_t code;
    int16_t alaw;
    int16_t ulaw;
};

// The middle of each code's step.
const DecodeCase kDecodeCases[] = {
    {0xD5, 8, 716},        {0x55, -8, -716},    {0xFF, 848, 0},        {0x7F, -848, 0},  {0xAA, 32256, 5372},
    {0x2A, -32256, -5372}, {0x80, 5504, 32124}, {0x00, -5504, -32124}, {0xFA, 1008, 40}, {0xCE, 440, 988},
};

// The segment is in bits 4 to 6, but only once the law's bit inversion is undone: callers pass a ^
// 0x55 for A-law and ~u & 0xFF for mu-law. A-law 0xFA becomes 0xAF, which is segment 2.
int SegmentOf(int code) { return (code & 0x70) >> 4; }
}

TEST(G711, EncodesKnownSamples)
{
    for (const LawCase& c : kEncodeCases) {
        EXPECT_EQ(c.alaw, LinearToAlaw(c.linear)) << "A-law of " << c.linear;
        EXPECT_EQ(c.ulaw, LinearToUlaw(c.linear)) << "mu-law of " << c.linear;
    }
}

TEST(G711, DecodesKnownCodes)
{
    for (const DecodeCase& c : kDecodeCases) {
        EXPECT_EQ(c.alaw, AlawToLinear(c.code)) << "A-law code " << int(c.code);
        EXPECT_EQ(c.ulaw, UlawToLinear(c.code)) << "mu-law code " << int(c.code);
    }
}

// Holds only if each decoded value lies inside the range of samples that encode to the same code;
// a decoder that returned a neighbour's value would come back as another code.
TEST(G711, EveryCodeSurvivesDecodeAndEncode)
{
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(code, LinearToAlaw(AlawToLinear(static_cast<uint8_t>(code)))) << "A-law " << code;
        // mu-law has two zeros (0x7F and 0xFF); the positive one is what zero encodes to.
        if (code != 0x7F) {
            EXPECT_EQ(code, LinearToUlaw(UlawToLinear(static_cast<uint8_t>(code)))) << "mu-law " << code;
        }
    }
}

TEST(G711, EverySampleComesBackWithinHalfAStepAndInOrder)
{
    // Below any value either decoder returns, so the first order check passes.
    int previousA = -40000, previousU = -40000;
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end.
    for (int x = -32768; x <= 32767; ++x) {
        const int16_t sample = static_cast<int16_t>(x);
        const uint8_t a = LinearToAlaw(sample), u = LinearToUlaw(sample);
        const int backA = AlawToLinear(a), backU = UlawToLinear(u);
        // Half the step of the code's segment, on the 16-bit scale; the top codes also carry the
        // clipping beyond the last step.
        const int segmentA = SegmentOf(a ^ 0x55), segmentU = SegmentOf(~u & 0xFF);
        // A-law segments 0 and 1 share a step of 16, and each later one doubles it: segment 2
        // allows 16, segment 7 allows 512.
        const int halfA = segmentA < 2 ? 8 : 8 << (segmentA - 1);
        // Mu-law doubles from the first segment on: a step of 8 gives 4 in segment 0 and 512 in
        // segment 7.
        const int halfU = 4 << segmentU;
        const int clipA = backA == 32256 || backA == -32256 ? 512 : 0;
        // The sample -32768 decodes to -32124, which is 644 off and more than the half step of 512
        // alone would allow.
        const int clipU = backU == 32124 || backU == -32124 ? 644 : 0;
        ASSERT_LE(std::abs(backA - x), halfA + clipA) << "A-law " << x;
        ASSERT_LE(std::abs(backU - x), halfU + clipU) << "mu-law " << x;
        // Equal neighbours are fine, since many samples share a code; a drop means a louder sample
        // decoded lower.
        ASSERT_GE(backA, previousA) << "A-law " << x;
        ASSERT_GE(backU, previousU) << "mu-law " << x;
        previousA = backA;
        previousU = backU;
    }
}

TEST(AudioCodec, HeadCarriesTheFormatAndOnlyReadableHeadsAreTaken)
{
    CAudioCodec encoder;
    ASSERT_TRUE(encoder.SetCodec(REELFORGE_AUDIO_G711U));
    ReelAudioHead head;
    encoder.MakeHead(head);
    // The codec is at byte 4, the channel count at byte 6, and the rate at byte 8 is
    // little-endian: 0x40, 0x1F is 0x1F40, or 8000.
    const uint8_t expected[16] = {'R', 'F', 'A', 'H', 2, 0, 1, 0, 0x40, 0x1F, 0, 0, 16, 0, 160, 0};
    ASSERT_EQ(0, memcmp(expected, &head, sizeof(head)));

    CAudioCodec player;
    EXPECT_EQ(REELFORGE_AUDIO_G711A, player.GetCodec()) << "a stream without a head";
    EXPECT_TRUE(player.ReadHead(expected, 16));
    EXPECT_EQ(REELFORGE_AUDIO_G711U, player.GetCodec());

    struct Bad {
        const char* what;
        int at;
        uint8_t value;
        // The length passed to ReadHead. The first row rewrites 'R' with itself, so only its
        // length of 15 is wrong.
        int length;
    } const kBad[] = {
        {"short", 0, 'R', 15}, {"other magic", 0, 'X', 16}, {"codec 0", 4, 0, 16},
        {"codec 9", 4, 9, 16}, {"stereo", 6, 2, 16},        {"rate 64 Hz", 9, 0, 16},
    };
    for (const Bad& b : kBad) {
        uint8_t bytes[16];
        memcpy(bytes, expected, 16);
        // A codec other than the default, so a head that was partly applied before being refused
        // would show in GetCodec. It is set before the bad byte, which lets the codec rows
        // overwrite it.
        bytes[4] = REELFORGE_AUDIO_PCM16;
        bytes[b.at] = b.value;
        CAudioCodec codec;
        EXPECT_FALSE(codec.ReadHead(bytes, b.length)) << b.what;
        EXPECT_EQ(REELFORGE_AUDIO_G711A, codec.GetCodec()) << b.what << ": the format stays";
    }
    // Refused codecs leave the G.711 mu-law choice taken from the head in place.
    EXPECT_FALSE(player.SetCodec(0));
    EXPECT_FALSE(player.SetCodec(4));
    EXPECT_EQ(REELFORGE_AUDIO_G711U, player.GetCodec());
}

TEST(AudioCodec, EncodesAndDecodesEachCodec)
{
    const int16_t samples[4] = {0, 1000, -1000, 32767};
    uint8_t pcm[8];
    memcpy(pcm, samples, sizeof(pcm));
    struct Case {
        int codec;
        std::vector<uint8_t> encoded;
    } const kCases[] = {
        {REELFORGE_AUDIO_G711A, {0xD5, 0xFA, 0x7A, 0xAA}},
        {REELFORGE_AUDIO_G711U, {0xFF, 0xCE, 0x4E, 0x80}},
        {REELFORGE_AUDIO_PCM16, std::vector<uint8_t>(pcm, pcm + 8)},
    };
    for (const Case& c : kCases) {
        CAudioCodec codec;
        ASSERT_TRUE(codec.SetCodec(c.codec));
        uint8_t out[8];
        // Starts at -1 so that the check for 0 proves a refused Encode sets it.
        int written = -1;
        const int size = static_cast<int>(c.encoded.size());
        // The count of 4 is in samples, though the input holds 8 bytes; the room is in bytes, one
        // short of what the codec needs.
        EXPECT_FALSE(codec.Encode(pcm, 4, out, size - 1, written)) << c.codec << ": no room";
        EXPECT_EQ(0, written);
        ASSERT_TRUE(codec.Encode(pcm, 4, out, size, written)) << c.codec;
        ASSERT_EQ(size, written);
        EXPECT_EQ(c.encoded, std::vector<uint8_t>(out, out + written)) << c.codec;
        std::vector<int16_t> back;
        codec.Decode(out, written, back);
        ASSERT_EQ(4u, back.size()) << c.codec;
        // The bound has to cover the loudest sample: 32767 comes back as 32124 in mu-law, 643 off,
        // and as 32256 in A-law.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(samples[i], back[i], 700) << c.codec << " sample " << i;
    }
    // 16-bit PCM keeps whole samples only.
    CAudioCodec pcm16;
    pcm16.SetCodec(REELFORGE_AUDIO_PCM16);
    std::vector<int16_t> back;
    // Seven bytes hold three samples and one odd byte, which is dropped, so 32767 does not come
    // back.
    pcm16.Decode(pcm, 7, back);
    EXPECT_EQ((std::vector<int16_t>{0, 1000, -1000}), back);
}

TEST(AudioCodec, ToneKeepsItsShapeThroughBothLaws)
{
    // G.711 keeps a speech-level tone at about 38 dB signal to noise; a broken segment or sign shows
    // far below 30.
    for (int codec : {REELFORGE_AUDIO_G711A, REELFORGE_AUDIO_G711U}) {
        CAudioCodec c;
        c.SetCodec(codec);
        // At 8000 samples a second this is 0.1 s, or 100 whole periods of the 1000 Hz tone.
        std::vector<int16_t> tone(800);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265358979 * 1000 * i / 8000.0));
        // Both laws write one byte per sample, so the sample count is enough room.
        std::vector<uint8_t> encoded(tone.size());
        int written = 0;
        ASSERT_TRUE(c.Encode(reinterpret_cast<const uint8_t*>(tone.data()), static_cast<int>(tone.size()),
                             encoded.data(), static_cast<int>(encoded.size()), written));
        std::vector<int16_t> back;
        c.Decode(encoded.data(), written, back);
        ASSERT_EQ(tone.size(), back.size());
        double signal = 0, noise = 0;
        for (size_t i = 0; i < tone.size(); ++i) {
            signal += double(tone[i]) * tone[i];
            noise += double(back[i] - tone[i]) * (back[i] - tone[i]);
        }
        // 30 dB means the tone carries 1000 times the energy of the error.
        EXPECT_GT(10 * std::log10(signal / noise), 30.0) << "codec " << codec;
    }
}
