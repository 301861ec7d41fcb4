#include "h264decoder.h"
#include <algorithm>
#include <cmath>
#include <cstring>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}
#include "zeropages.h"

namespace {
// How far into a codec's private context its options reach: the context is at least that long. Its
// size is not published.
size_t PrivateContextFloor(void* context)
{
    size_t floor = 0;
    for (const AVOption* option = av_opt_next(context, nullptr); option; option = av_opt_next(context, option)) {
        if (option->type != AV_OPT_TYPE_CONST && option->offset >= 0)
            floor = std::max(floor, static_cast<size_t>(option->offset) + 1);
    }
    return floor;
}

// Full-range pictures (YUVJ420P) have the same planes as limited-range ones; only the range differs.
bool IsPlanar420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }
}

CH264Decoder::CH264Decoder()
    : m_pContext(nullptr), m_pFrame(nullptr), m_pSpare(nullptr), m_pPacket(nullptr), m_bHavePicture(false),
      m_bHueTurned(false)
{
}

CH264Decoder::~CH264Decoder()
{
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pSpare);
    av_frame_free(&m_pFrame);
    avcodec_free_context(&m_pContext);
}

bool CH264Decoder::Open()
{
    // Broken input is reported through results; libav's own console lines only get in the way.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return false;
    m_pContext = avcodec_alloc_context3(codec);
    m_pFrame = av_frame_alloc();
    m_pSpare = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pContext || !m_pFrame || !m_pSpare || !m_pPacket)
        return false;
    // One thread per decoder: many cells decode side by side, and frame threads would delay pictures.
    m_pContext->thread_count = 1;
    m_pContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_pContext, codec, nullptr) != 0)
        return false;
    // The H.264 context carries a film-grain table of about 700 KB that is zeroed when the context is
    // made and written only for streams with film grain: without this, 64 cells kept 44 MB of zeros.
    // The options are read through the context's class, which its first field names.
    if (m_pContext->priv_data && codec->priv_class)
        ReleaseZeroPages(m_pContext->priv_data, PrivateContextFloor(m_pContext->priv_data));
    return true;
}

int CH264Decoder::Receive(bool& gotPicture)
{
    gotPicture = false;
    for (;;) {
        // Received into a spare frame: a call that finds nothing clears the frame it is given.
        int rc = avcodec_receive_frame(m_pContext, m_pSpare);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        av_frame_unref(m_pFrame);
        av_frame_move_ref(m_pFrame, m_pSpare);
        gotPicture = true;
        m_bHavePicture = true;
        m_bHueTurned = false;
        // With low delay and no B-frames one unit gives one picture; keep the newest if more come.
    }
}

int CH264Decoder::Decode(const uint8_t* data, int length, bool& gotPicture)
{
    gotPicture = false;
    if (!m_pContext || !data || length <= 0)
        return AVERROR(EINVAL);
    // The parser reads a little past the end; the copy carries the padding it needs.
    m_padded.assign(data, data + length);
    m_padded.resize(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return DecodePadded(m_padded.data(), length, gotPicture);
}

static_assert(CH264Decoder::kInputPadding >= AV_INPUT_BUFFER_PADDING_SIZE, "the decoder reads past a unit's end");

int CH264Decoder::DecodePadded(const uint8_t* data, int length, bool& gotPicture)
{
    gotPicture = false;
    if (!m_pContext || !data || length <= 0)
        return AVERROR(EINVAL);
    // Not owned by the packet: the decoder copies what it keeps of the unit.
    m_pPacket->data = const_cast<uint8_t*>(data);
    m_pPacket->size = length;
    int rc = avcodec_send_packet(m_pContext, m_pPacket);
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    if (rc < 0 && rc != AVERROR(EAGAIN))
        return rc;
    return Receive(gotPicture);
}

int CH264Decoder::Drain(bool& gotPicture)
{
    gotPicture = false;
    if (!m_pContext)
        return AVERROR(EINVAL);
    avcodec_send_packet(m_pContext, nullptr);
    int rc = Receive(gotPicture);
    avcodec_flush_buffers(m_pContext);
    return rc;
}

void CH264Decoder::Reset()
{
    if (m_pContext)
        avcodec_flush_buffers(m_pContext);
}

int CH264Decoder::GetWidth() const { return m_bHavePicture ? m_pFrame->width : 0; }
int CH264Decoder::GetHeight() const { return m_bHavePicture ? m_pFrame->height : 0; }

const AVFrame* CH264Decoder::LastPicture(int hue)
{
    if (!m_bHavePicture || m_pFrame->width <= 0 || m_pFrame->height <= 0)
        return nullptr;
    if (hue != 0 && !m_bHueTurned) {
        RotateHue(hue);
        m_bHueTurned = true;
    }
    return m_pFrame;
}

bool CH264Decoder::ToBgr(BgrPicture& out, const ColorParams& color)
{
    const AVFrame* picture = LastPicture(color.nHue);
    if (!picture)
        return false;
    out.nWidth = picture->width;
    out.nHeight = picture->height;
    out.nStride = BgrStride(picture->width);
    out.bits.resize(static_cast<size_t>(out.nStride) * picture->height);
    return m_converter.Convert(picture, color, out.bits.data(), out.nStride);
}

void CH264Decoder::RotateHue(int degrees)
{
    // The decoder still refers to the picture: make_writable gives this frame its own copy first.
    if (!IsPlanar420(m_pFrame->format) || av_frame_make_writable(m_pFrame) < 0)
        return;
    const double radians = degrees * 3.14159265358979 / 180.0;
    const int c = static_cast<int>(std::lround(std::cos(radians) * 256));
    const int sn = static_cast<int>(std::lround(std::sin(radians) * 256));
    const int cw = (m_pFrame->width + 1) / 2;
    const int ch = (m_pFrame->height + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        uint8_t* u = m_pFrame->data[1] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[1];
        uint8_t* v = m_pFrame->data[2] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[2];
        for (int x = 0; x < cw; ++x) {
            const int du = u[x] - 128;
            const int dv = v[x] - 128;
            u[x] = static_cast<uint8_t>(std::clamp(128 + (du * c - dv * sn) / 256, 0, 255));
            v[x] = static_cast<uint8_t>(std::clamp(128 + (du * sn + dv * c) / 256, 0, 255));
        }
    }
}

bool CH264Decoder::ToPackedYuv(std::vector<uint8_t>& out)
{
    if (!m_bHavePicture || !IsPlanar420(m_pFrame->format))
        return false;
    const int w = m_pFrame->width;
    const int h = m_pFrame->height;
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    out.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch);
    uint8_t* p = out.data();
    for (int y = 0; y < h; ++y, p += w)
        memcpy(p, m_pFrame->data[0] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[0], w);
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < ch; ++y, p += cw)
            memcpy(p, m_pFrame->data[plane] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[plane], cw);
    }
    return true;
}
