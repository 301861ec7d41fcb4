#include "bgrconverter.h"
extern "C" {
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
    if (!m_pShrinker || !m_pSmall || frame->width != m_nShrinkSourceWidth || frame->height != m_nShrinkSourceHeight ||
        width != m_nShrinkWidth || height != m_nShrinkHeight) {
        sws_freeContext(m_pShrinker);
        av_frame_free(&m_pSmall);
        m_nShrinkWidth = m_nShrinkHeight = 0;
        // YUV420P on both sides: the values pass through as they are, whatever the range.
        m_pShrinker = sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P,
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
        m_nShrinkSourceWidth = frame->width;
        m_nShrinkSourceHeight = frame->height;
        m_nShrinkWidth = width;
        m_nShrinkHeight = height;
    }
    // The colour pass reads the range from the small picture as from the decoder's.
    m_pSmall->color_range = frame->format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : frame->color_range;
    return sws_scale(m_pShrinker, frame->data, frame->linesize, 0, frame->height, m_pSmall->data,
                     m_pSmall->linesize) == height;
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
