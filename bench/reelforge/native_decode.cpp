// The decode bench's native reference, built for Linux by bench/decode-throughput.sh against the same
// FFmpeg source as reelforge (bench/reelforge/native-ffmpeg.sh): the work a play handle does per
// picture, with nothing else. Decoder opened as reelforge opens it (one thread, low delay), each
// access unit sent from a padded buffer, each picture converted to top-down 32-bit BGRX (a play
// handle's drawing surface when no window shows it at another size) by the scaler reelforge uses, with the same flags and colour details. The decoder, the
// scaler and the picture buffer are made before the timed window.
// Usage: native_decode <clip> <repeats> <runs>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include "accessunits.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

namespace {
struct Picture {
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> bits;
    int stride = 0;
    int width = 0;
    int height = 0;
};

bool Convert(const AVFrame* frame, Picture& out)
{
    const bool full = frame->format == AV_PIX_FMT_YUVJ420P;
    const AVPixelFormat source = full ? AV_PIX_FMT_YUV420P : static_cast<AVPixelFormat>(frame->format);
    if (!out.scaler || out.width != frame->width || out.height != frame->height) {
        sws_freeContext(out.scaler);
        out.scaler = sws_getContext(frame->width, frame->height, source, frame->width, frame->height, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!out.scaler)
            return false;
        const int* table = sws_getCoefficients(SWS_CS_ITU601);
        const int range = full || frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(out.scaler, table, range, table, 1, 0, 1 << 16, 1 << 16);
        out.width = frame->width;
        out.height = frame->height;
        out.stride = frame->width * 4;
        out.bits.assign(static_cast<size_t>(out.stride) * frame->height, 0);
    }
    uint8_t* dst[4] = {out.bits.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {out.stride, 0, 0, 0};
    return sws_scale(out.scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == frame->height;
}
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: native_decode <clip> <repeats> <runs>\n");
        return 2;
    }
    const int repeats = atoi(argv[2]);
    const int runs = atoi(argv[3]);
    std::string data;
    if (!ReadWholeFile(argv[1], data)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<AccessUnit> units = SplitAccessUnits(data);
    std::vector<std::vector<uint8_t>> padded;
    for (const AccessUnit& unit : units) {
        padded.emplace_back(unit.data.begin(), unit.data.end());
        padded.back().resize(unit.data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context, codec, nullptr) != 0) {
        fprintf(stderr, "no decoder\n");
        return 1;
    }
    printf("native: threads %d, cpu flags 0x%x (asm %s)\n", context->thread_count, av_get_cpu_flags(),
           av_get_cpu_flags() ? "on" : "off");
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    Picture picture;

    auto decodeAll = [&](int& pictures) {
        for (int r = 0; r < repeats; ++r) {
            for (std::vector<uint8_t>& unit : padded) {
                packet->data = unit.data();
                packet->size = static_cast<int>(unit.size() - AV_INPUT_BUFFER_PADDING_SIZE);
                if (avcodec_send_packet(context, packet) < 0)
                    continue;
                while (avcodec_receive_frame(context, frame) == 0) {
                    if (Convert(frame, picture))
                        ++pictures;
                    av_frame_unref(frame);
                }
            }
        }
    };
    // One pass first: the scaler and the picture buffer are made there, outside the timed runs.
    int warm = 0;
    decodeAll(warm);
    std::vector<double> fps;
    int pictures = 0;
    for (int run = 0; run < runs; ++run) {
        pictures = 0;
        const auto begin = std::chrono::steady_clock::now();
        decodeAll(pictures);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        fps.push_back(pictures / seconds);
    }
    PrintRuns("native", pictures, fps);
    sws_freeContext(picture.scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return 0;
}
