#pragma once
#include <cstdint>

// A plane halved across, down or both, each output pixel the rounded mean of the two or four source
// pixels it covers. It goes before the scaler when a picture is shown at under half its size: the
// scaler's horizontal filter then runs over a quarter of the pixels with a filter half as wide, and
// the box keeps the fine detail averaged rather than dropped. Takes the source's whole pixels only: an
// odd last column or row is left out. Neither halved is a copy. SSE2 where the build has it.
void HalvePlane(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
                bool across, bool down);
