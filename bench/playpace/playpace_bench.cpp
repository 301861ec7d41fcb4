// Remote playback of a two-minute recording that the server sends at line speed (as fast as the
// connection takes it, from the position each request asks for), through the library, framecodec and
// the real player into a window on the main thread. Figures, each over the rounds (windows of wall
// time one after another in one playback, after its first second):
// - the recording's time shown (the play position's advance) over the wall time (goal 0.98 to 1.02,
//   given as at least 0.98 and, beyond 1, under 0.02);
// - the longest a message posted to the main thread waited meanwhile (goal < 50 ms).
// Usage (under a display): bench_playpace.exe [rounds] [seconds a round]   (5, 10)
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchprobe.h"
#include "benchutil.h"
#include "fakedirserver.h"
#include "fakemediaserver.h"
#include "fakeplayframes.h"
#include "fakerecordings.h"
#include "fakeservercore.h"
#include "fakewire.h"
#include "filerecord.h"
#include "streamhub.h"

namespace {
constexpr uint64_t kStart = 1700000000000000ull;
constexpr uint32_t kFileMs = 120000;

std::string ReadFileBytes(const char* path)
{
    std::string bytes;
    FILE* f = fopen(path, "rb");
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

int Position(STREAMHUB_HANDLE handle)
{
    int ms = -1;
    STREAMHUB_PBGetPlayTime(handle, &ms);
    return ms;
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 10;
    const char* what = "recording time shown over wall time";
    const char* beyond = "recording time shown over wall time, beyond 1";
    const char* probeWhat = "longest wait of a posted probe, main thread";
    CFakeRecordings recordings;
    recordings.SetClip(ReadFileBytes(VX_CLIP));
    recordings.SetKeyFrameMs(1000);
    CFakeDirServer dir;
    CFakeMediaServer media;
    if (STREAMHUB_Initialize(nullptr) != 0 || !dir.Start() ||
        !media.Start({[&](CFakeMediaConn& c) {
            size_t next = recordings.KeyFrameAtOrBefore(FakeWire::GetU32(c.body, 52));
            std::string bytes = c.AnswerHead(0) + FakeWire::PlayHeader(kStart);
            for (const size_t frames = kFileMs / 40; next < frames; ++next) {
                const CFakeRecordings::Frame f = recordings.FrameAt(kStart, next);
                bytes += FakeWire::PlayFrame(f.key ? 0x63643000u : 0x63643100u, f.stamp, *f.bytes);
                if (bytes.size() >= 262144) {
                    if (!c.Send(bytes))
                        return;
                    bytes.clear();
                }
            }
            c.Send(bytes + FakeWire::SubPacket(14));
            c.Hold(600000);
        }})) {
        PrintFigure("playpace", what, "ratio", {});
        return 1;
    }
    std::string address = FakeWire::ServerRecord("", "127.0.0.1", "", media.Port());
    FakeWire::PutU32(address, 0);
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, address));
    STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
    STREAMHUB_SetSession("BENCH");

    HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    BenchProbe probe;
    if (!window || !probe.Make()) {
        PrintFigure("playpace", what, "ratio", {});
        return 1;
    }
    FileRecord record;
    memset(&record, 0, sizeof(record));
    strcpy(record.szFileName, "/storage/bench/pace.grec");
    strcpy(record.szDevId, "bench");
    record.dwValue320 = 2;
    STREAMHUB_HANDLE handle = 0;
    // From 2500 ms: the first picture (the key frame at 2000 ms) is told apart from the position
    // reported before any picture.
    const bool started = STREAMHUB_PBOpenPlayBack(&handle) == 0 &&
                         STREAMHUB_PBStartPlayback(handle, &record, 0, 2500, static_cast<int>(kFileMs), 0, window) == 0 &&
                         PumpUntil([&] { return Position(handle) == 2000; }, 30000);
    std::vector<double> ratios, over, waits;
    const bool complete = started;
    if (complete) {
        PumpUntil([] { return false; }, 1000);
        for (int r = 0; r < rounds; ++r) {
            const DWORD began = GetTickCount();
            const int from = Position(handle);
            probe.Start();
            RunProbed(probe, [&] { return GetTickCount() - began >= static_cast<DWORD>(seconds) * 1000; },
                      seconds * 1000.0 + 5000);
            probe.Stop();
            const int to = Position(handle);
            const double wall = GetTickCount() - began;
            const double ratio = (to - from) / wall;
            printf("round %d: %d ms to %d ms of the recording in %.0f ms, probe %.1f ms\n", r + 1, from, to, wall,
                   probe.longest);
            ratios.push_back(ratio);
            over.push_back(ratio - 1);
            waits.push_back(probe.longest);
        }
    }
    PrintFigure("playpace", what, "ratio", ratios, BenchGoal::Least(0.98), complete);
    PrintFigure("playpace", beyond, "ratio", over, BenchGoal::Under(0.02), complete);
    PrintFigure("playpace", probeWhat, "ms", waits, BenchGoal::Under(50), complete);
    STREAMHUB_PBStopPlayback(handle);
    STREAMHUB_PBClosePlayback(handle);
    DestroyWindow(window);
    media.Stop();
    dir.Stop();
    STREAMHUB_UnInitialize();
    return 0;
}
