// G.711 of the fake platform against the recommendation's values, and the finder of a sound's
// loudest frequency that measures what the client sends.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "fakeg711.h"
#include "faketonemeter.h"
#include "tone.h"

using namespace FakeG711;

namespace {
struct Known {
    int16_t linear;
    uint8_t alaw;
    uint8_t mulaw;
};
// Worked by hand from the segment tables: the code of a value, with the bit inversions.
const Known kEncoded[] = {
    {0, 0xD5, 0xFF},      {1, 0xD5, 0xFF},     {15, 0xD5, 0xFD},    {16, 0xD4, 0xFD},
    {-1, 0x55, 0x7E},     {-16, 0x55, 0x7D},   {-17, 0x54, 0x7C},   {256, 0xC5, 0xE7},
    {1000, 0xFA, 0xCE},   {-1000, 0x7A, 0x4E}, {4095, 0x9A, 0xAF},  {32767, 0xAA, 0x80},
    {-32768, 0x2A, 0x00}, {32124, 0xAA, 0x80}, {-2048, 0x6A, 0x3E}, {2048, 0x95, 0xBE},
};

struct Decoded {
    uint8_t code;
    int16_t linear;
};
// The decoder output values of the tables (on the 16-bit scale: A-law x 8, mu-law x 4).
const Decoded kAlawDecoded[] = {
    {0xD5, 8},   {0x55, -8},    {0xD4, 24},     {0xC5, 264},  {0xE5, 1056},
    {0xFF, 848}, {0xAA, 32256}, {0x2A, -32256}, {0xFA, 1008},
};
const Decoded kMulawDecoded[] = {
    {0xFF, 0}, {0x7F, 0}, {0xF0, 120}, {0xEF, 132}, {0xCE, 988}, {0x80, 32124}, {0x00, -32124}, {0x4E, -988},
};

// Half the quantisation step of the segment a code lies in, on the 16-bit scale.
int HalfStepAlaw(uint8_t code)
{
    const int segment = ((code ^ 0x55) >> 4) & 7;
    return 8 << (segment > 0 ? segment - 1 : 0);
}
int HalfStepMulaw(uint8_t code) { return 4 << ((~code >> 4) & 7); }
}

TEST(FakeG711, EncodesTheTablesValues)
{
    for (const Known& k : kEncoded) {
        SCOPED_TRACE(k.linear);
        EXPECT_EQ(k.alaw, AlawFromLinear(k.linear));
        EXPECT_EQ(k.mulaw, MulawFromLinear(k.linear));
    }
}

TEST(FakeG711, DecodesTheTablesValues)
{
    for (const Decoded& d : kAlawDecoded)
        EXPECT_EQ(d.linear, LinearFromAlaw(d.code)) << std::hex << int(d.code);
    for (const Decoded& d : kMulawDecoded)
        EXPECT_EQ(d.linear, LinearFromMulaw(d.code)) << std::hex << int(d.code);
}

// Every code decodes to a value that encodes back to it (mu-law's negative zero to the positive
// one), and the values rise with the codes in their order of magnitude.
TEST(FakeG711, EveryCodeSurvivesARoundTrip)
{
    for (int c = 0; c < 256; ++c) {
        const uint8_t code = static_cast<uint8_t>(c);
        EXPECT_EQ(code, AlawFromLinear(LinearFromAlaw(code))) << c;
        EXPECT_EQ(code == 0x7F ? 0xFF : code, MulawFromLinear(LinearFromMulaw(code))) << c;
    }
    for (int magnitude = 1; magnitude < 128; ++magnitude) {
        // Magnitude order: A-law's code bits are the value's with the even bits inverted; mu-law's
        // all inverted.
        EXPECT_LT(LinearFromAlaw(static_cast<uint8_t>((0x80 | (magnitude - 1)) ^ 0x55)),
                  LinearFromAlaw(static_cast<uint8_t>((0x80 | magnitude) ^ 0x55)));
        EXPECT_LT(LinearFromMulaw(static_cast<uint8_t>(~(magnitude - 1))),
                  LinearFromMulaw(static_cast<uint8_t>(~magnitude)));
    }
}

// Over every 16-bit value, the value decoded lies within half a step of the one encoded (mu-law
// also loses the two bits below the 14 it codes, and clips above its largest value, 32124).
TEST(FakeG711, EveryValueComesBackWithinHalfAStep)
{
    for (int v = -32768; v <= 32767; ++v) {
        const int16_t x = static_cast<int16_t>(v);
        const uint8_t a = AlawFromLinear(x), u = MulawFromLinear(x);
        ASSERT_LE(std::abs(LinearFromAlaw(a) - v), HalfStepAlaw(a)) << v;
        if (std::abs(v) <= 32635)
            ASSERT_LE(std::abs(LinearFromMulaw(u) - v), HalfStepMulaw(u) + 3) << v;
        else
            ASSERT_EQ(v > 0 ? 32124 : -32124, LinearFromMulaw(u)) << v;
    }
}

TEST(FakeG711, EncodesAndDecodesBlocksByCodec)
{
    const int16_t samples[] = {0, 1000, -1000, 32767, -32768};
    struct Case {
        uint32_t codec;
        std::string bytes;
        std::vector<int16_t> back;
        const char* name;
    };
    const Case cases[] = {
        {kAlaw, "\xD5\xFA\x7A\xAA\x2A", {8, 1008, -1008, 32256, -32256}, "G.711 A-law"},
        {kMulaw, std::string("\xFF\xCE\x4E\x80\x00", 5), {0, 988, -988, 32124, -32124}, "G.711 mu-law"},
        {kPcm16, std::string("\x00\x00\xE8\x03\x18\xFC\xFF\x7F\x00\x80", 10), {0, 1000, -1000, 32767, -32768}, "PCM16"},
        {0, "\xD5\xFA\x7A\xAA\x2A", {8, 1008, -1008, 32256, -32256}, "codec 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        EXPECT_EQ(c.bytes, Encode(c.codec, samples, 5));
        EXPECT_EQ(c.back, Decode(c.codec, c.bytes));
        EXPECT_EQ(c.name, CodecName(c.codec));
    }
    EXPECT_EQ(std::vector<int16_t>{1000}, Decode(kPcm16, std::string("\xE8\x03\x01", 3))) << "an odd byte is dropped";
}

TEST(FakeToneMeter, FindsATonesFrequencyThroughEachCodec)
{
    const int frequencies[] = {300, 350, 440, 1000, 1850, 2950, 3400};
    for (uint32_t codec : {kAlaw, kMulaw, kPcm16}) {
        for (int hz : frequencies) {
            SCOPED_TRACE(std::to_string(hz) + " Hz in " + CodecName(codec));
            const std::vector<int16_t> tone = MakeTone(hz, 500, 8000);
            const std::vector<int16_t> back = Decode(codec, Encode(codec, tone.data(), tone.size()));
            EXPECT_EQ(hz, CFakeToneMeter::LoudestHz(back.data(), back.size()));
        }
    }
}

TEST(FakeToneMeter, TakesTheLouderOfTwoTonesAndCountsEverySecondFed)
{
    std::vector<int16_t> mixed = MakeTone(700, 1000, 4000);
    const std::vector<int16_t> louder = MakeTone(1500, 1000, 12000);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<int16_t>(mixed[i] + louder[i]);
    CFakeToneMeter meter;
    // In uneven pieces, with a second of silence between: the same answer as all at once.
    const std::vector<int16_t> silence(8000, 0);
    meter.Feed(silence.data(), silence.size());
    EXPECT_EQ(0, meter.LoudestHz()) << "silence has no loudest frequency";
    for (size_t at = 0; at < mixed.size();) {
        const size_t n = std::min<size_t>(mixed.size() - at, 37 + at % 300);
        meter.Feed(mixed.data() + at, n);
        at += n;
    }
    EXPECT_EQ(1500, meter.LoudestHz());
    EXPECT_DOUBLE_EQ(2.0, meter.Seconds());
    // Halfway between two filters, the tone goes to one of them.
    const std::vector<int16_t> between = MakeTone(1005, 500, 8000);
    const int found = CFakeToneMeter::LoudestHz(between.data(), between.size());
    EXPECT_TRUE(found == 1000 || found == 1010) << found;
    EXPECT_EQ(0, CFakeToneMeter::LoudestHz(between.data(), 799)) << "less than a block";
}
