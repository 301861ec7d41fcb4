// Live channels against the native paced sender (tools/livesender, started by bench/streamhub_live.sh):
// N channels through the pools and the RTSP session, measured over a fixed window. Loss is read from the
// pictures themselves: the sender stamps picture k of a connection with its due time, PLAY + k x 40 ms,
// so a missing picture shows as a stamp step larger than 40 ms (the depacketizer drops what follows a
// sequence gap up to the next key picture, which shows the same way). The delay of a picture is its
// arrival on the wall clock minus its stamp (same machine). CPU is read by the script from /proc.
//   bench_streamhub_live.exe <channels> <seconds> <sender udp port>
// Prints "window start" and "window end" (the script samples CPU at these lines), then one result line.
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "enginefixture.h"
#include "imediamgr.h"
#include "iochannel.h"
#include "iorealplay.h"
#include "sockyard.h"
#include "taskcrew.h"

namespace {
constexpr uint64_t kPictureUs = 40000;

struct Channel {
    uint64_t lastStamp = 0;
    long long pictures = 0;  // in the window
    long long gaps = 0;      // stamp steps other than one picture
    long long missing = 0;   // pictures the steps skipped
    std::vector<uint32_t> delaysUs;
    std::atomic<bool> seen{false};
};

std::vector<Channel>* g_channels;
std::atomic<int> g_measuring{0};  // 0 before, 1 in, 2 after the window

uint64_t WallMicroseconds()
{
    FILETIME f;
    GetSystemTimePreciseAsFileTime(&f);
    uint64_t t = (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    return (t - 116444736000000000ull) / 10;
}

// One channel's callbacks come on one pool thread at a time, so its record needs no lock.
void CALLBACK OnData(const char*, int, int type, uint32_t low, uint32_t high, void* user)
{
    if (type != 0x63643000 && type != 0x63643100)
        return;
    Channel& c = *static_cast<Channel*>(user);
    uint64_t stamp = (static_cast<uint64_t>(high) << 32) | low;
    bool in = g_measuring.load(std::memory_order_relaxed) == 1;
    if (in) {
        ++c.pictures;
        if (c.lastStamp != 0 && stamp != c.lastStamp + kPictureUs) {
            ++c.gaps;
            if (stamp > c.lastStamp)
                c.missing += static_cast<long long>((stamp - c.lastStamp) / kPictureUs) - 1;
        }
        // Key pictures wait for the next unit before they are delivered: their delay says nothing.
        if (type == 0x63643100) {
            uint64_t now = WallMicroseconds();
            c.delaysUs.push_back(now > stamp ? static_cast<uint32_t>(now - stamp) : 0);
        }
    }
    c.lastStamp = stamp;
    c.seen.store(true, std::memory_order_relaxed);
}

double Percentile(std::vector<uint32_t>& v, double p)
{
    if (v.empty())
        return 0;
    size_t at = static_cast<size_t>(p * (v.size() - 1));
    std::nth_element(v.begin(), v.begin() + at, v.end());
    return v[at] / 1000.0;
}
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        printf("usage: bench_streamhub_live.exe <channels> <seconds> <sender udp port>\n");
        return 2;
    }
    const int channels = atoi(argv[1]);
    const int seconds = atoi(argv[2]);
    const int port = atoi(argv[3]);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    StartEnginePools();
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", port);
    CIMediaMgr::GetInstance()->SetSession("BENCH");
    std::vector<Channel> records(channels);
    g_channels = &records;
    for (auto& r : records)
        r.delaysUs.reserve(static_cast<size_t>(seconds) * 30);
    std::vector<CIORealPlay*> plays;
    for (int i = 0; i < channels; ++i) {
        auto* play = new CIORealPlay();
        play->SetDevice("BENCH", i, 0, 0);
        play->SetDataCallback(&records[i], OnData);
        play->StartPlay(nullptr);
        plays.push_back(play);
    }
    // Every channel streaming, then a short settling time before the window.
    DWORD start = GetTickCount();
    for (;;) {
        int seen = 0;
        for (auto& r : records)
            seen += r.seen.load() ? 1 : 0;
        if (seen == channels)
            break;
        if (GetTickCount() - start > 30000) {
            printf("only %d of %d channels streaming after 30 s\n", seen, channels);
            return 1;
        }
        Sleep(100);
    }
    Sleep(2000);
    printf("window start\n");
    fflush(stdout);
    g_measuring = 1;
    Sleep(static_cast<DWORD>(seconds) * 1000);
    g_measuring = 2;
    printf("window end\n");
    fflush(stdout);
    Sleep(200);  // callbacks under way finish before the records are read
    long long pictures = 0, gaps = 0, missing = 0;
    std::vector<uint32_t> delays;
    for (auto& r : records) {
        pictures += r.pictures;
        gaps += r.gaps;
        missing += r.missing;
        delays.insert(delays.end(), r.delaysUs.begin(), r.delaysUs.end());
    }
    double p50 = Percentile(delays, 0.5), p99 = Percentile(delays, 0.99), worst = Percentile(delays, 1.0);
    printf("result channels %d seconds %d expected %lld delivered %lld gaps %lld missing %lld "
           "delay_ms_p50 %.1f p99 %.1f max %.1f\n",
           channels, seconds, static_cast<long long>(channels) * seconds * 25, pictures, gaps, missing, p50, p99,
           worst);
    fflush(stdout);
    for (auto* play : plays) {
        play->StopPlay();
        delete play;
    }
    // The pools end before the process does, as the client's shutdown ends them: an I/O thread killed
    // by the process exit inside its socket wait leaves that wait behind in the wineserver.
    SOCKYARD_StopSockyard();
    SOCKYARD_UnInitialize();
    TASKCREW_HANDLE pool = GetStreamhubPool();
    TASKCREW_DelTPThread(pool, CIMediaMgr::GetInstance());
    TASKCREW_StopTaskcrew(pool);
    TASKCREW_UnInitialize();
    return 0;
}
