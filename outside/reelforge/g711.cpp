#include "g711.h"

namespace {
// Segment of a magnitude: the number of the first end point it does not pass, 8 beyond the last.
int Segment(int magnitude, int firstEnd)
{
    int segment = 0;
    for (int end = firstEnd; segment < 8 && magnitude > end; end = end * 2 + 1)
        ++segment;
    return segment;
}
}

uint8_t LinearToAlaw(int16_t sample)
{
    // A-law works on 13-bit samples; negative ones by their one's complement, so -1 and 0 share a
    // step with opposite signs. Even bits are inverted on the line (the 0x55 mask).
    int value = sample >> 3;
    uint8_t mask = 0xD5;
    if (value < 0) {
        value = -value - 1;
        mask = 0x55;
    }
    const int segment = Segment(value, 0x1F);
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    const int shift = segment < 2 ? 1 : segment;
    return static_cast<uint8_t>(((segment << 4) | ((value >> shift) & 0x0F)) ^ mask);
}

int16_t AlawToLinear(uint8_t code)
{
    const int bits = code ^ 0x55;
    const int segment = (bits & 0x70) >> 4;
    int value = ((bits & 0x0F) << 4) + 8;
    if (segment > 0)
        value = (value + 0x100) << (segment - 1);
    return static_cast<int16_t>((bits & 0x80) ? value : -value);
}

uint8_t LinearToUlaw(int16_t sample)
{
    // mu-law works on 14-bit samples biased by 33 before the segment search; all bits are inverted
    // on the line.
    constexpr int kBias = 33;
    constexpr int kClip = 0x1FFF;
    int value = sample >> 2;
    uint8_t mask = 0xFF;
    if (value < 0) {
        value = -value - 1;
        mask = 0x7F;
    }
    value += kBias;
    if (value > kClip)
        value = kClip;
    const int segment = Segment(value, 0x3F);
    return static_cast<uint8_t>(((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask);
}

int16_t UlawToLinear(uint8_t code)
{
    const int bits = ~code & 0xFF;
    const int segment = (bits & 0x70) >> 4;
    const int value = ((((bits & 0x0F) << 3) + 0x84) << segment) - 0x84;
    return static_cast<int16_t>((bits & 0x80) ? -value : value);
}
