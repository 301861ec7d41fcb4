// Where a live channel's memory goes, in parts: the working set of this process after starting idle
// threads (each costs what the platform gives a thread, whatever its stack), then after opening
// decoders as reelforge opens them (one thread, low delay) and feeding each the clip's first pictures
// (the decoder's picture pool grows to what the stream's references need and stays there).
// Usage: bench_decoder_memory <clip> <decoders> [threads] [pictures]
#include <windows.h>
#include <psapi.h>
#include <cstdlib>
#include <vector>
#include "accessunits.h"
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
// Returns what is resident in physical memory at this moment, in units of 1048576 bytes. It is a
// snapshot, so each caller must have the memory it wants counted already touched and still held.
double WorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize / 1048576.0;
}

// Keeps the idle threads parked while the readings are taken. It must exist before the first
// thread starts, since each one waits on it at once.
HANDLE g_release = nullptr;

DWORD WINAPI IdleThread(void*)
{
    WaitForSingleObject(g_release, INFINITE);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: bench_decoder_memory <clip> <decoders> [threads] [pictures]\n");
        return 2;
    }
    const int decoders = atoi(argv[2]);
    const int threads = argc > 3 ? atoi(argv[3]) : 0;
    const int pictures = argc > 4 ? atoi(argv[4]) : 50;
    std::string data;
    if (!ReadWholeFile(argv[1], data)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<AccessUnit> units = SplitAccessUnits(data);
    // The decoder may read a little past the end of a packet, so each unit gets zero bytes there.
    // Doing it before the first reading puts the clip and its padding in the baseline, not in the
    // decoders' share.
    for (AccessUnit& unit : units)
        unit.data.append(AV_INPUT_BUFFER_PADDING_SIZE, '\0');
    const double start = WorkingSetMb();
    printf("working set at the start: %.1f MB\n", start);

    // Manual reset, so one SetEvent lets every thread go; an auto-reset event would wake a single
    // waiter.
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> started;
    for (int i = 0; i < threads; ++i)
        started.push_back(CreateThread(nullptr, 0, IdleThread, nullptr, 0, nullptr));
    // Gives the new threads time to run and reach their wait, so that their start-up memory is in
    // the next reading.
    Sleep(200);
    const double afterThreads = WorkingSetMb();
    if (threads > 0)
        printf("%d idle threads: %.1f MB, %.2f MB a thread\n", threads, afterThreads, (afterThreads - start) / threads);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::vector<AVCodecContext*> contexts;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    for (int i = 0; i < decoders; ++i) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(context, codec, nullptr) != 0) {
            fprintf(stderr, "no decoder\n");
            return 1;
        }
        contexts.push_back(context);
        // Starts again for each decoder, so the figure printed at the end is the last decoder's
        // count.
        decoded = 0;
        for (size_t u = 0; u < units.size() && decoded < pictures; ++u) {
            packet->data = reinterpret_cast<uint8_t*>(&units[u].data[0]);
            // The size leaves out the padding appended above: a unit of 1000 bytes is still sent
            // as 1000.
            packet->size = static_cast<int>(units[u].data.size()) - AV_INPUT_BUFFER_PADDING_SIZE;
            if (avcodec_send_packet(context, packet) < 0)
                continue;
            while (avcodec_receive_frame(context, frame) == 0) {
                ++decoded;
                // Hands the picture back to the decoder's pool for reuse; holding it would make
                // the pool grow.
                av_frame_unref(frame);
            }
        }
    }
    // Read while all decoders are open and the idle threads still wait, so subtracting
    // afterThreads leaves the decoders' part.
    const double afterDecoders = WorkingSetMb();
    if (decoders > 0)
        printf("%d decoders, %d pictures each (%dx%d, %d references): %.1f MB, %.2f MB a decoder\n", decoders, decoded,
               contexts[0]->width, contexts[0]->height, contexts[0]->refs, afterDecoders,
               (afterDecoders - afterThreads) / decoders);

    SetEvent(g_release);
    for (HANDLE thread : started) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // Taken by reference because the call also clears the pointer it is given.
    for (AVCodecContext*& context : contexts)
        avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    CloseHandle(g_release);
    return 0;
}
