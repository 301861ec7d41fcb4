#pragma once
#include <cstdint>

struct SwsContext;

// A YUV 4:2:0 picture (limited range, BT.601) converted to 24-bit BGR and scaled in one pass with
// libswscale and its SIMD kernels. The scaler is made again only when a side of the picture or of
// the output changes. Used by one thread at a time.
class CYuvScaler {
public:
    CYuvScaler() = default;
    ~CYuvScaler();
    CYuvScaler(const CYuvScaler&) = delete;
    CYuvScaler& operator=(const CYuvScaler&) = delete;

    // width x height of the planes given (chroma (width + 1) / 2 x (height + 1) / 2) into outWidth x
    // outHeight pixels at dst, top-down rows dstStride bytes apart. False for an empty side or when
    // the scaler could not be made.
    bool Convert(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, int width,
                 int height, uint8_t* dst, int dstStride, int outWidth, int outHeight);

private:
    SwsContext* m_pScaler = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
};
