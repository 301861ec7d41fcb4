#pragma once
#include <cstdint>

// YV12 (4:2:0, limited range) to packed 24-bit RGB, bytes B, G, R per pixel: xvidcore's C
// conversion where the build found xvidcore (tools/deps/xvidcore.sh), else one of our own with the
// same coefficients. InitYv12Convert runs once at process attach, before any conversion.
void InitYv12Convert();

// A negative height writes the rows bottom up. Chroma planes hold (width + 1) / 2 x
// (|height| + 1) / 2 samples. False when the picture was not converted: xvidcore refused it or was not
// initialised, or there was no memory.
bool ConvertYv12ToBgr24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yStride,
                        int uvStride, int width, int height);
