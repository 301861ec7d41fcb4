#pragma once
#include <cstdint>

// Checks on one H.264 access unit in Annex B form (start codes), made before it is queued.
// True when the data starts with a start code and every NAL unit has a sound header
// (forbidden bit clear, a known type, at least one byte of payload).
bool IsWellFormedAccessUnit(const uint8_t* data, int length);
// True when the unit's first slice is an IDR slice (NAL type 5); read up to that slice's header.
bool HasKeySlice(const uint8_t* data, int length);
