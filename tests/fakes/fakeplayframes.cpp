/*
 * Builds the sub-packets of a playback stream as byte strings; the stream header and the run of
 * frames both go through PlayFrame, which puts six u32 values, 24 bytes, before the payload.
 */
#include "fakeplayframes.h"
#include "fakewire.h"

std::string FakeWire::PlayHeader(uint64_t startStamp)
{
    std::string header(24, 'H');
    PutU32(header, static_cast<uint32_t>(startStamp));
    PutU32(header, static_cast<uint32_t>(startStamp >> 32));
    header.resize(120, 'h');
    return PlayFrame(2, 0, header);
}

std::string FakeWire::PlayFrame(uint32_t kind, uint64_t stamp, const std::string& bytes)
{
    std::string body;
    PutU32(body, 0);
    PutU32(body, 0);
    PutU32(body, kind);
    PutU32(body, 0);
    PutU32(body, static_cast<uint32_t>(stamp));
    PutU32(body, static_cast<uint32_t>(stamp >> 32));
    return SubPacket(16, body + bytes);
}

std::string FakeWire::PlayFrames(uint64_t startStamp, uint32_t fromMs, uint32_t toMs, uint32_t stepMs,
                                 uint32_t keyEvery)
{
    std::string out;
    for (uint32_t ms = fromMs; ms < toMs; ms += stepMs) {
        // Counted from the file's start, so with stepMs 40 and keyEvery 25 the frame at 1000 ms
        // has index 25 and is a key frame. Neither argument may be zero.
        const uint32_t index = ms / stepMs;
        const uint32_t kind = index % keyEvery == 0 ? 0x63643000u : 0x63643100u;
        out += PlayFrame(kind, startStamp + static_cast<uint64_t>(ms) * 1000, "frame@" + std::to_string(ms));
    }
    return out;
}
