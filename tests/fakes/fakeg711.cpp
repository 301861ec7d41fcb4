#include "fakeg711.h"

namespace FakeG711 {
namespace {
// Where a magnitude's segment starts: A-law on the 13-bit scale (segment 0 and 1 share the step 2),
// mu-law on the biased 14-bit scale.
int SegmentOf(int magnitude, int firstEnd)
{
    int segment = 0;
    for (int end = firstEnd; segment < 7 && magnitude >= end; end <<= 1)
        ++segment;
    return segment;
}
}

uint8_t AlawFromLinear(int16_t sample)
{
    // Sign bit 1 for positive values; -1..-8 fall in the first negative step, as the 13-bit input would.
    const int sign = sample >= 0 ? 0x80 : 0x00;
    int magnitude = sample >= 0 ? sample : -(sample + 1);
    magnitude >>= 3;  // 12 bits of magnitude
    const int segment = SegmentOf(magnitude, 32);
    const int shift = segment == 0 ? 1 : segment;
    const int step = (magnitude >> shift) & 0x0F;
    // Every even bit inverted.
    return static_cast<uint8_t>((sign | segment << 4 | step) ^ 0x55);
}

int16_t LinearFromAlaw(uint8_t code)
{
    code ^= 0x55;
    const int step = code & 0x0F, segment = (code >> 4) & 7;
    // The middle of the step, on the 13-bit scale: (2 step + 1) in segment 0, (2 step + 33) << (s - 1) above.
    const int value13 = segment == 0 ? 2 * step + 1 : (2 * step + 33) << (segment - 1);
    const int value = value13 << 3;
    return static_cast<int16_t>(code & 0x80 ? value : -value);
}

uint8_t MulawFromLinear(int16_t sample)
{
    const int value = sample >> 2;  // the top 14 bits, sign included
    const int sign = value < 0 ? 0x80 : 0x00;
    int magnitude = value < 0 ? -value : value;
    if (magnitude > 8158)  // the largest value the code reaches
        magnitude = 8158;
    magnitude += 33;  // the bias that makes the segments double from 32 on
    const int segment = SegmentOf(magnitude, 64);
    const int step = (magnitude >> (segment + 1)) & 0x0F;
    // Every bit inverted.
    return static_cast<uint8_t>(~(sign | segment << 4 | step));
}

int16_t LinearFromMulaw(uint8_t code)
{
    code = static_cast<uint8_t>(~code);
    const int step = code & 0x0F, segment = (code >> 4) & 7;
    // The middle of the step on the biased scale, less the bias: ((2 step + 33) << s) - 33.
    const int value14 = ((2 * step + 33) << segment) - 33;
    const int value = value14 << 2;
    return static_cast<int16_t>(code & 0x80 ? -value : value);
}

std::string CodecName(uint32_t codec)
{
    switch (codec) {
    case kAlaw:
        return "G.711 A-law";
    case kMulaw:
        return "G.711 mu-law";
    case kPcm16:
        return "PCM16";
    default:
        return "codec " + std::to_string(codec);
    }
}

std::string Encode(uint32_t codec, const int16_t* samples, size_t count)
{
    std::string out;
    out.reserve(codec == kPcm16 ? count * 2 : count);
    for (size_t i = 0; i < count; ++i) {
        if (codec == kPcm16) {
            out += static_cast<char>(samples[i] & 0xFF);
            out += static_cast<char>((samples[i] >> 8) & 0xFF);
        } else {
            out += static_cast<char>(codec == kMulaw ? MulawFromLinear(samples[i]) : AlawFromLinear(samples[i]));
        }
    }
    return out;
}

std::vector<int16_t> Decode(uint32_t codec, const std::string& bytes)
{
    std::vector<int16_t> out;
    if (codec == kPcm16) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(
                static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
        return out;
    }
    out.reserve(bytes.size());
    for (char c : bytes)
        out.push_back(codec == kMulaw ? LinearFromMulaw(static_cast<uint8_t>(c))
                                      : LinearFromAlaw(static_cast<uint8_t>(c)));
    return out;
}
}
