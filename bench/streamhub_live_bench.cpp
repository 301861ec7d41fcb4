// 64 live channels from the fake RTSP server at about 2 Mbit/s each for a fixed time: pictures delivered
// against pictures sent, CPU seconds per Mbit received, peak memory. Printed, not asserted. The fake
// server runs in the same process, so the CPU figure includes its sending threads.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "enginefixture.h"
#include "fakedirserver.h"
#include "fakertspserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "iorealplay.h"

namespace {
std::atomic<long long> g_pictures{0};
std::atomic<long long> g_bytes{0};

void CALLBACK OnData(const char*, int length, int type, uint32_t, uint32_t, void*)
{
    if (type == 0x63643000 || type == 0x63643100)
        ++g_pictures;
    g_bytes += length;
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& f) {
        return ((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
}

int main(int argc, char** argv)
{
    const int channels = argc > 1 ? atoi(argv[1]) : 64;
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::string clip;
    if (FILE* f = fopen(VX_CLIP_D1, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            clip.append(buf, n);
        fclose(f);
    }
    if (clip.empty()) {
        printf("clip not found: %s\n", VX_CLIP_D1);
        return 1;
    }
    StartEnginePools();
    CFakeDirServer dir;
    CFakeRtspServer rtsp;
    FakeRtspScript script;
    script.loops = 1000000;
    // The clip is 50 pictures over 2 s; pace it to about 2 Mbit/s.
    double clipBits = clip.size() * 8.0;
    script.frameIntervalMs = static_cast<uint32_t>(clipBits / 2e6 * 1000 / 50);
    if (!dir.Start() || !rtsp.Start(clip, script))
        return 1;
    std::string codec;
    FakeWire::PutU32(codec, 0);
    dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("", "127.0.0.1", "", rtsp.Port()) + codec));
    CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
    CIMediaMgr::GetInstance()->SetSession("BENCH");
    std::vector<CIORealPlay*> plays;
    for (int i = 0; i < channels; ++i) {
        auto* play = new CIORealPlay();
        play->SetDevice("BENCH", i, 0, 0);
        play->SetDataCallback(nullptr, OnData);
        play->StartPlay(nullptr);
        plays.push_back(play);
    }
    Sleep(2000);  // connect and settle
    long long sent0 = rtsp.AccessUnitsSent(), got0 = g_pictures, bytes0 = g_bytes;
    double cpu0 = CpuSeconds();
    Sleep(seconds * 1000);
    long long sent = rtsp.AccessUnitsSent() - sent0, got = g_pictures - got0, bytes = g_bytes - bytes0;
    double cpu = CpuSeconds() - cpu0;
    for (auto* play : plays) {
        play->StopPlay();
        delete play;
    }
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    double mbit = bytes * 8.0 / 1e6;
    printf("channels %d, %d s at %.2f Mbit/s each (picture interval %u ms)\n", channels, seconds,
           clipBits / 2.0 / 1e6 * 40.0 / script.frameIntervalMs, script.frameIntervalMs);
    printf("pictures sent %lld, delivered %lld (%.1f %%)\n", sent, got, sent ? 100.0 * got / sent : 0.0);
    printf("received %.1f Mbit (%.2f Mbit/s per channel)\n", mbit, mbit / seconds / channels);
    printf("CPU %.2f s, %.4f CPU s per Mbit (server threads included)\n", cpu, mbit > 0 ? cpu / mbit : 0.0);
    printf("peak working set %.1f MB, peak commit %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0,
           pmc.PeakPagefileUsage / 1048576.0);
    rtsp.Stop();
    dir.Stop();
    return 0;
}
