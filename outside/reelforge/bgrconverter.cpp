#include "bgrconverter.h"
#include "halfshrink.h"
#include <algorithm>
extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

CBgrConverter::~CBgrConverter()
{
    sws_freeContext(m_pScaler);
    sws_freeContext(m_pShrinker);
    av_frame_free(&m_pSmall);
}

namespace {
bool IsPlanar420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// Bilinear: shrinking, its filter widens with the ratio, so a small cell averages the picture rather
// than dropping most of its pixels.
constexpr int kScaleFlags = SWS_BILINEAR;
// Turning a picture into RGB at its own size: no scaling, and the general path, which handles every
// width (the special unscaled one leaves the last pixels of a row unwritten when the row has no room
// past them).
constexpr int kSameSizeFlags = SWS_POINT | SWS_ACCURATE_RND;
}

bool CBgrConverter::Convert(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride)
{
    if (!frame)
        return false;
    return Run(frame, color, dst, stride, frame->width, frame->height, AV_PIX_FMT_BGR24, kScaleFlags);
}

bool CBgrConverter::ConvertScaled(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride,
                                  int width, int height)
{
    if (!frame)
        return false;
    if (width < frame->width && height < frame->height && IsPlanar420(frame->format)) {
        if (!Shrink(frame, width, height))
            return false;
        return Run(m_pSmall, color, dst, stride, width, height, AV_PIX_FMT_BGRA, kSameSizeFlags);
    }
    return Run(frame, color, dst, stride, width, height, AV_PIX_FMT_BGRA, kScaleFlags);
}

bool CBgrConverter::Shrink(const AVFrame* frame, int width, int height)
{
    // A cell at most half the picture's size is scaled from the picture halved by a box. Sides in
    // multiples of four keep every plane's half whole, as every recorder's picture has them.
    const bool across = width * 2 <= frame->width && frame->width % 4 == 0;
    const bool down = height * 2 <= frame->height && frame->height % 4 == 0;
    const int sourceWidth = across ? frame->width / 2 : frame->width;
    const int sourceHeight = down ? frame->height / 2 : frame->height;
    if (!m_pShrinker || !m_pSmall || sourceWidth != m_nShrinkSourceWidth || sourceHeight != m_nShrinkSourceHeight ||
        width != m_nShrinkWidth || height != m_nShrinkHeight) {
        sws_freeContext(m_pShrinker);
        av_frame_free(&m_pSmall);
        m_nShrinkWidth = m_nShrinkHeight = 0;
        // YUV420P on both sides: the values pass through as they are, whatever the range.
        m_pShrinker = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P,
                                     kScaleFlags, nullptr, nullptr, nullptr);
        m_pSmall = av_frame_alloc();
        if (!m_pShrinker || !m_pSmall)
            return false;
        m_pSmall->format = AV_PIX_FMT_YUV420P;
        m_pSmall->width = width;
        m_pSmall->height = height;
        if (av_frame_get_buffer(m_pSmall, 0) < 0) {
            av_frame_free(&m_pSmall);
            return false;
        }
        m_nShrinkSourceWidth = sourceWidth;
        m_nShrinkSourceHeight = sourceHeight;
        m_nShrinkWidth = width;
        m_nShrinkHeight = height;
    }
    // The colour pass reads the range from the small picture as from the decoder's.
    m_pSmall->color_range = frame->format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : frame->color_range;
    if (!across && !down)
        return sws_scale(m_pShrinker, frame->data, frame->linesize, 0, frame->height, m_pSmall->data,
                         m_pSmall->linesize) == height;

    // The half is made a strip at a time and handed to the scaler as slices, top to bottom: it is
    // never held whole, and each strip is still in the cache when the scaler reads it.
    const int lumaStride = FFALIGN(sourceWidth, 64);
    const int chromaStride = FFALIGN(AV_CEIL_RSHIFT(sourceWidth, 1), 64);
    const size_t stripBytes = static_cast<size_t>(lumaStride + chromaStride) * kStripRows;
    if (m_vecStrip.size() < stripBytes + 64)
        m_vecStrip.resize(stripBytes + 64);
    // The scaler's SIMD reads want aligned rows.
    uint8_t* base = m_vecStrip.data() + (64 - reinterpret_cast<uintptr_t>(m_vecStrip.data()) % 64) % 64;
    uint8_t* const strip[4] = {base, base + lumaStride * kStripRows,
                               base + lumaStride * kStripRows + chromaStride * (kStripRows / 2), nullptr};
    const int stripStrides[4] = {lumaStride, chromaStride, chromaStride, 0};
    const int step = down ? 2 : 1;
    int made = 0;
    for (int y = 0; y < sourceHeight; y += kStripRows) {
        const int rows = std::min(kStripRows, sourceHeight - y);
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const uint8_t* from =
                frame->data[plane] + static_cast<ptrdiff_t>((y >> shift) * step) * frame->linesize[plane];
            HalvePlane(from, frame->linesize[plane], AV_CEIL_RSHIFT(frame->width, shift),
                       AV_CEIL_RSHIFT(rows, shift) * step, strip[plane], stripStrides[plane], across, down);
        }
        made += sws_scale(m_pShrinker, strip, stripStrides, y, rows, m_pSmall->data, m_pSmall->linesize);
    }
    return made == height;
}

bool CBgrConverter::Run(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride, int outWidth,
                        int outHeight, int outFormat, int flags)
{
    if (!frame || !dst || frame->width <= 0 || frame->height <= 0 || outWidth <= 0 || outHeight <= 0)
        return false;
    const int w = frame->width;
    const int h = frame->height;
    // The scaler is given the range through the colour details, so a full-range picture goes in as
    // plain YUV420P (the J formats are deprecated there).
    const bool fullFormat = frame->format == AV_PIX_FMT_YUVJ420P;
    const int source = fullFormat ? AV_PIX_FMT_YUV420P : frame->format;
    const int fullRange = fullFormat || frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const bool newScaler = !m_pScaler || w != m_nWidth || h != m_nHeight || source != m_nFormat ||
                           outWidth != m_nOutWidth || outHeight != m_nOutHeight || outFormat != m_nOutFormat ||
                           flags != m_nFlags;
    if (newScaler) {
        sws_freeContext(m_pScaler);
        m_pScaler = sws_getContext(w, h, static_cast<AVPixelFormat>(source), outWidth, outHeight,
                                   static_cast<AVPixelFormat>(outFormat), flags, nullptr, nullptr, nullptr);
        m_nFormat = -1;
        if (!m_pScaler)
            return false;
        m_nWidth = w;
        m_nHeight = h;
        m_nFormat = source;
        m_nOutWidth = outWidth;
        m_nOutHeight = outHeight;
        m_nOutFormat = outFormat;
        m_nFlags = flags;
    }
    if (newScaler || fullRange != m_nFullRange || color.nBrightness != m_color.nBrightness ||
        color.nContrast != m_color.nContrast || color.nSaturation != m_color.nSaturation) {
        const int* table = sws_getCoefficients(SWS_CS_ITU601);
        const int brightness = ((color.nBrightness - 128) * (1 << 16)) / 256;
        const int contrast = (color.nContrast * (1 << 16)) / 128;
        const int saturation = (color.nSaturation * (1 << 16)) / 128;
        sws_setColorspaceDetails(m_pScaler, table, fullRange, table, 1, brightness, contrast, saturation);
        m_nFullRange = fullRange;
        m_color = color;
    }
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    return sws_scale(m_pScaler, frame->data, frame->linesize, 0, h, planes, strides) == outHeight;
}

CPictureRef::CPictureRef() : m_pFrame(av_frame_alloc()), m_bHave(false) {}

CPictureRef::~CPictureRef() { av_frame_free(&m_pFrame); }

void CPictureRef::Assign(const AVFrame* frame)
{
    if (!m_pFrame)
        return;
    av_frame_unref(m_pFrame);
    m_bHave = frame && av_frame_ref(m_pFrame, frame) == 0;
}

bool CPictureRef::IsEmpty() const { return !m_bHave || m_pFrame->width <= 0 || m_pFrame->height <= 0; }

int CPictureRef::GetWidth() const { return IsEmpty() ? 0 : m_pFrame->width; }
int CPictureRef::GetHeight() const { return IsEmpty() ? 0 : m_pFrame->height; }
