// Throughput of the stream parser on receives as they really come: each receive buffer is filled from
// a long stream of media sub-packets just before it is parsed, so it is hot in cache as after a recv,
// and only the work on it is timed. The reference, timed the same way in the same run on the same
// freshly filled buffer, is one memcpy of it into a buffer of its own size (the least a copying
// receiver does); its result is not read back. Phases alternate within a run so that noise from the
// other work on the machine falls on all of them alike.
// Usage: bench_packparser.exe [runs] [seconds per phase] [receive bytes ...]
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include "ipackparser.h"
#include "packhead.h"
#include "benchutil.h"

namespace {
const uint32_t kCapacity = 10240;  // the data connection's parser, the smallest in use
const size_t kStreamBytes = 64u * 1024u * 1024u;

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

int64_t Ticks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double TickSeconds()
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
}

// Keeps the compiler from dropping a copy whose result nobody reads, without reading it.
inline void Escape(void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct Totals {
    uint64_t packets = 0;
    uint64_t bytes = 0;
};

// The three ways to handle one receive. Each returns nothing; the parsers count what they hand out.
struct CopyWork {
    std::vector<uint8_t> sink;
    explicit CopyWork(uint32_t receive) : sink(receive) {}
    void operator()(const uint8_t* data, uint32_t n, Totals&)
    {
        memcpy(sink.data(), data, n);
        Escape(sink.data());
    }
};

struct InPlaceWork {
    CIPackParser parser{kCapacity};
    void operator()(const uint8_t* data, uint32_t n, Totals& t)
    {
        parser.Receive(data, n);
        while (const SubPack* s = parser.Next()) {
            t.bytes += s->nLength;
            ++t.packets;
            parser.Consume(s);
        }
        parser.Finish();
    }
};

// The receivers' older way: append what fits, drain, compact, until the receive is in.
struct AppendWork {
    CIPackParser parser{kCapacity};
    void operator()(const uint8_t* data, uint32_t n, Totals& t)
    {
        for (uint32_t off = 0; off < n;) {
            uint32_t take = std::min(n - off, parser.GetFreeBytes());
            parser.Append(data + off, take);
            off += take;
            while (const SubPack* s = parser.Next()) {
                t.bytes += s->nLength;
                ++t.packets;
                parser.Consume(s);
            }
            parser.Compact();
        }
    }
};

struct Phase {
    double seconds = 0;  // timed work only
    uint64_t bytes = 0;  // bytes received
    Totals got;
    double Rate() const { return bytes / seconds / (1024.0 * 1024.0); }
};

// Receives of `receive` bytes taken in order from the stream (wrapping at its end, which is a
// sub-packet boundary) until `wall` seconds have passed; the fill of each receive is not timed.
template <class Work>
Phase RunPhase(Work& work, const std::vector<uint8_t>& stream, size_t& at, std::vector<uint8_t>& buffer,
               uint32_t receive, double wall, double tick)
{
    Phase ph;
    int64_t spent = 0;
    const int64_t start = Ticks(), limit = static_cast<int64_t>(wall / tick);
    do {
        for (int i = 0; i < 64; ++i) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(receive, stream.size() - at));
            memcpy(buffer.data(), stream.data() + at, n);  // the receive itself
            at = (at + n) % stream.size();
            const int64_t t0 = Ticks();
            work(buffer.data(), n, ph.got);
            spent += Ticks() - t0;
            ph.bytes += n;
        }
    } while (Ticks() - start < limit);
    ph.seconds = spent * tick;
    return ph;
}

// The parser is measured beside memcpy of the same receives, not held to a bound; output that differs
// between the two paths makes the row a miss.
void PrintSpread(const char* name, uint32_t receive, const char* unit, const std::vector<double>& v, bool same)
{
    char what[96];
    snprintf(what, sizeof(what), "%s, receives of %u bytes", name, receive);
    PrintFigure("packparser", what, unit, v, {}, same);
}

// One pass over the whole stream both ways: the same sub-packets must come out, in the same order.
bool SameOutput(const std::vector<uint8_t>& stream, uint32_t receive, uint64_t& packets)
{
    CIPackParser a(kCapacity), b(kCapacity);
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> buffer(receive);
    for (size_t at = 0; at < stream.size(); at += receive) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(receive, stream.size() - at));
        for (uint32_t off = 0; off < n;) {
            uint32_t take = std::min(n - off, a.GetFreeBytes());
            a.Append(stream.data() + at + off, take);
            off += take;
            while (const SubPack* s = a.Next()) {
                lengths.push_back(s->nLength);
                a.Consume(s);
            }
            a.Compact();
        }
    }
    size_t i = 0;
    for (size_t at = 0; at < stream.size(); at += receive) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(receive, stream.size() - at));
        memcpy(buffer.data(), stream.data() + at, n);
        b.Receive(buffer.data(), n);
        while (const SubPack* s = b.Next()) {
            if (i >= lengths.size() || lengths[i] != s->nLength || !IsSubPackMark(s->pData))
                return false;
            ++i;
            b.Consume(s);
        }
        b.Finish();
    }
    packets = i;
    return i == lengths.size();
}

void Bench(const std::vector<uint8_t>& stream, uint32_t receive, int runs, double wall, double tick)
{
    uint64_t checked = 0;
    const bool same = SameOutput(stream, receive, checked);
    printf("\nreceive %u bytes: both parser paths hand out %llu sub-packets over the stream: %s\n", receive,
           static_cast<unsigned long long>(checked), same ? "identical" : "DIFFERENT");

    std::vector<uint8_t> buffer(receive);
    CopyWork copy(receive);
    InPlaceWork inPlace;
    AppendWork append;
    size_t atCopy = 0, atInPlace = 0, atAppend = 0;
    uint64_t inPlaceBytes = 0, appendBytes = 0;
    std::vector<double> copyRate, inPlaceRate, appendRate, inPlaceRatio, appendRatio;
    printf("  run   memcpy MB/s   in place MB/s (x memcpy)   append MB/s (x memcpy)\n");
    for (int r = 0; r < runs; ++r) {
        Phase c = RunPhase(copy, stream, atCopy, buffer, receive, wall, tick);
        Phase p = RunPhase(inPlace, stream, atInPlace, buffer, receive, wall, tick);
        Phase a = RunPhase(append, stream, atAppend, buffer, receive, wall, tick);
        inPlaceBytes += p.bytes;
        appendBytes += a.bytes;
        copyRate.push_back(c.Rate());
        inPlaceRate.push_back(p.Rate());
        appendRate.push_back(a.Rate());
        inPlaceRatio.push_back(p.Rate() / c.Rate());
        appendRatio.push_back(a.Rate() / c.Rate());
        printf("  %3d  %12.0f  %14.0f (%5.2f)          %11.0f (%5.2f)\n", r + 1, c.Rate(), p.Rate(),
               p.Rate() / c.Rate(), a.Rate(), a.Rate() / c.Rate());
    }
    printf("  bytes moved inside the parser per byte received: in place %.3f, append %.3f\n",
           static_cast<double>(inPlace.parser.GetMovedBytes()) / static_cast<double>(inPlaceBytes),
           static_cast<double>(append.parser.GetMovedBytes()) / static_cast<double>(appendBytes));
    PrintSpread("reference: memcpy", receive, "MB/s", copyRate, true);
    PrintSpread("in place", receive, "MB/s", inPlaceRate, same);
    PrintSpread("append", receive, "MB/s", appendRate, same);
    PrintSpread("in place / memcpy", receive, "x", inPlaceRatio, same);
    PrintSpread("append / memcpy", receive, "x", appendRatio, same);
}
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const double wall = argc > 2 ? std::max(0.1, atof(argv[2])) : 1.0;
    std::vector<uint32_t> receives;
    for (int i = 3; i < argc; ++i)
        if (atoi(argv[i]) > 0)
            receives.push_back(static_cast<uint32_t>(atoi(argv[i])));
    if (receives.empty())
        receives = {65536, 32768, 16384};

    const double tick = TickSeconds();
    std::vector<uint8_t> stream = MakeStream(kStreamBytes);
    int64_t overhead = Ticks();
    for (int i = 0; i < 1000; ++i)
        Ticks();
    overhead = Ticks() - overhead;
    printf(
        "setup: stream of %.1f MB in sub-packets of 8-71 bytes (1 in 8) or 1008-8007 bytes, parser capacity %u;\n"
        "       each receive filled just before it is handled (hot in cache), only the handling timed\n"
        "       (timer read %.0f ns); %d runs, each a memcpy, an in-place and an append phase of >= %.1f s.\n"
        "       memcpy: the receive copied once into a buffer of its size, not read back. in place:\n"
        "       Receive/Next/Consume/Finish. append: Append what fits/Next/Consume/Compact.\n",
        stream.size() / (1024.0 * 1024.0), kCapacity, overhead * tick * 1e9 / 1000, runs, wall);
    for (uint32_t receive : receives)
        Bench(stream, receive, runs, wall, tick);
    return 0;
}
