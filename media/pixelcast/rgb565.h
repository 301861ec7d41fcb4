#pragma once
#include <cstdint>

// Full-range YUV 4:2:0 to RGB565 (red at bit 11, green at bit 5, blue at bit 0) through per-value
// tables built once at process attach (BuildRgb565Tables) before any drawing.
void BuildRgb565Tables();

// Converts width x height pixels into rows of dstPitch bytes. The chroma planes hold
// (width + 1) / 2 x (height + 1) / 2 samples; every plane is read with its own stride.
void ConvertYuv420ToRgb565(uint16_t* dst, int dstPitch, const uint8_t* y, int yStride, const uint8_t* u,
                           const uint8_t* v, int uvStride, int width, int height);
