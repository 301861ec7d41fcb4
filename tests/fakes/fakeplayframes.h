#pragma once
#include <cstdint>
#include <string>

// The frames a playback server streams, as kind-16 sub-packets: u32 0, u32 0, u32 frame kind, u32 0,
// the 64-bit stamp (low, high), the frame's bytes.
namespace FakeWire {
// The 120-byte stream header (frame kind 2) with the file's start stamp at its byte 24.
std::string PlayHeader(uint64_t startStamp);
std::string PlayFrame(uint32_t kind, uint64_t stamp, const std::string& bytes);
// Frames every `stepMs` from `fromMs` to before `toMs` of a file that starts at `startStamp`; a key
// frame (0x63643000) every `keyEvery` frames counted from the file's start, else 0x63643100.
std::string PlayFrames(uint64_t startStamp, uint32_t fromMs, uint32_t toMs, uint32_t stepMs, uint32_t keyEvery);
}
