// Throughput of the stream parser: sub-packets of realistic sizes re-assembled from receives of the
// data connection's size (5840 bytes), beside a plain memcpy of the same bytes in the same run.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "ipackparser.h"
#include "packhead.h"

namespace {
std::vector<uint8_t> MakeStream(size_t bytes)
{
    std::mt19937 rng(1);
    std::vector<uint8_t> s;
    s.reserve(bytes + 65536);
    while (s.size() < bytes) {
        // Media sub-packets: mostly a few KB, some small control ones.
        uint16_t body = (rng() % 8 == 0) ? static_cast<uint16_t>(rng() % 64)
                                         : static_cast<uint16_t>(1000 + rng() % 7000);
        uint8_t head[8];
        FillSubPackHead(head, 16, static_cast<uint16_t>(body + 8));
        s.insert(s.end(), head, head + 8);
        for (uint16_t i = 0; i < body; ++i)
            s.push_back(static_cast<uint8_t>(i));
    }
    return s;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}
}

int main()
{
    const size_t total = 256u * 1024u * 1024u;
    const uint32_t receive = 5840;
    std::vector<uint8_t> stream = MakeStream(64u * 1024u * 1024u);
    const int rounds = static_cast<int>(total / stream.size());

    CIPackParser parser(10240);
    uint64_t delivered = 0, packets = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        parser.Clear();
        for (size_t off = 0; off < stream.size();) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(receive, stream.size() - off));
            if (n > parser.GetFreeBytes())
                n = parser.GetFreeBytes();
            parser.Append(stream.data() + off, n);
            off += n;
            while (const SubPack* s = parser.Next()) {
                delivered += s->nLength;
                ++packets;
                parser.Consume(s);
            }
            parser.Compact();
        }
    }
    auto t1 = std::chrono::steady_clock::now();

    std::vector<uint8_t> sink(10240);
    uint64_t copied = 0;
    for (int r = 0; r < rounds; ++r) {
        for (size_t off = 0; off < stream.size(); off += receive) {
            size_t n = std::min<size_t>(receive, stream.size() - off);
            memcpy(sink.data(), stream.data() + off, n);
            copied += n + sink[n / 2];
        }
    }
    auto t2 = std::chrono::steady_clock::now();

    const double mb = static_cast<double>(stream.size()) * rounds / (1024.0 * 1024.0);
    const double parse = mb / Seconds(t0, t1), copy = mb / Seconds(t1, t2);
    printf("parser: %.0f MB/s (%llu sub-packets, %llu bytes)\n", parse, static_cast<unsigned long long>(packets),
           static_cast<unsigned long long>(delivered));
    printf("memcpy: %.0f MB/s (%llu)\n", copy, static_cast<unsigned long long>(copied));
    printf("parser / memcpy: %.2f\n", parse / copy);
    return 0;
}
