/*
 * Converts and scales pictures through a cached libswscale context. Convert checks its arguments,
 * replaces the context if a size differs from the stored ones, and then passes the whole picture
 * through in a single call. The destructor frees the last context.
 */
#include "yuvscaler.h"
extern "C" {
#include <libswscale/swscale.h>
}

CYuvScaler::~CYuvScaler() { sws_freeContext(m_pScaler); }

bool CYuvScaler::Convert(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, int width,
                         int height, uint8_t* dst, int dstStride, int outWidth, int outHeight)
{
    if (!y || !u || !v || !dst || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0)
        return false;
    if (!m_pScaler || width != m_nWidth || height != m_nHeight || outWidth != m_nOutWidth ||
        outHeight != m_nOutHeight) {
        // Freeing null is allowed, which covers the first call.
        sws_freeContext(m_pScaler);
        // Bilinear: shrinking, its filter widens with the ratio, so a small cell averages the picture
        // rather than dropping most of its pixels.
        m_pScaler = sws_getContext(width, height, AV_PIX_FMT_YUV420P, outWidth, outHeight, AV_PIX_FMT_BGR24,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Cleared until creation succeeds, so the stored sizes never describe a context that does
        // not exist.
        m_nWidth = m_nHeight = m_nOutWidth = m_nOutHeight = 0;
        if (!m_pScaler)
            return false;
        m_nWidth = width;
        m_nHeight = height;
        m_nOutWidth = outWidth;
        m_nOutHeight = outHeight;
    }
    const uint8_t* planes[4] = {y, u, v, nullptr};
    const int strides[4] = {yStride, uvStride, uvStride, 0};
    uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
    const int outStrides[4] = {dstStride, 0, 0, 0};
    // sws_scale returns the number of rows written, so a short or negative result becomes false.
    return sws_scale(m_pScaler, planes, strides, 0, height, out, outStrides) == outHeight;
}
