/*
 * Feeds randomly damaged input to the stream parser and the datagram header check, testing
 * properties instead of exact results. The first test builds valid sub-packets, mutates them, and
 * pushes them through the parser in random pieces using the receivers' cycle of Append, Next with
 * Consume, then Compact. The second hands short random buffers to CheckDatagramHead. Fixed seeds
 * make a failing iteration repeatable within the same build.
 */
#include <gtest/gtest.h>
#include "ipackparser.h"
#include "packhead.h"
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Mutated streams: the parser must always make progress and hand out only sub-packets that lie
// inside what was received; the header checks must never look past a short datagram.
namespace {
// Joins 1 to 12 valid sub-packets with bodies of 0 to 599 bytes. The length field includes the
// eight header bytes, low byte first: a body of 300 gives 308, stored as 0x34, 0x01.
std::string MakeStream(std::mt19937& rng)
{
    std::string s;
    int n = 1 + rng() % 12;
    for (int i = 0; i < n; ++i) {
        uint16_t body = static_cast<uint16_t>(rng() % 600);
        std::string sp = "@@@dc";
        sp += static_cast<char>(0x40 | (4 + rng() % 20));
        sp += static_cast<char>((body + 8) & 0xFF);
        sp += static_cast<char>((body + 8) >> 8);
        for (uint16_t k = 0; k < body; ++k)
            sp += static_cast<char>(rng());
        s += sp;
    }
    return s;
}

void Mutate(std::string& s, std::mt19937& rng)
{
    int edits = 1 + rng() % 8;
    // An erase can empty the string, and the modulo below needs a size above zero.
    for (int i = 0; i < edits && !s.empty(); ++i) {
        size_t at = rng() % s.size();
        switch (rng() % 5) {
        case 0:
            s[at] = static_cast<char>(rng());
            break;
        case 1:
            s.erase(at, 1 + rng() % 16);
            break;
        case 2:
            s.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng())));
            break;
        case 3:
            // Plants a false marker, so whatever bytes follow it are read as a kind and a length.
            s.insert(at, "@@@dc");
            break;
        case 4:
            // If the chosen position starts a sub-packet, bytes 6 and 7 are its length field, now
            // random. The bound keeps both writes inside the string.
            if (at + 8 <= s.size()) {
                s[at + 6] = static_cast<char>(rng());
                s[at + 7] = static_cast<char>(rng());
            }
            break;
        }
    }
}
}

TEST(PackFuzz, ParserAlwaysProgressesAndStaysInsideItsBuffer)
{
    std::mt19937 rng(20261214);
    for (int iter = 0; iter < 3000; ++iter) {
        // The small capacity makes many generated sub-packets too large ever to fit, which forces
        // the parser to skip them instead of waiting for the rest.
        const uint32_t capacity = (iter % 3 == 0) ? 256 : 2048;
        CIPackParser p(capacity);
        std::string stream = MakeStream(rng);
        Mutate(stream, rng);
        size_t off = 0;
        while (off < stream.size()) {
            uint32_t piece = static_cast<uint32_t>(1 + rng() % 700);
            if (piece > stream.size() - off)
                piece = static_cast<uint32_t>(stream.size() - off);
            // Receivers append what fits, drain, and go on (so a full buffer must always drain).
            uint32_t free = p.GetFreeBytes();
            if (piece > free)
                piece = free;
            // At least one stream byte remains here, so a zero piece can only mean that the last
            // drain left no free space.
            ASSERT_GT(piece, 0u) << "parser stuck with a full buffer at iteration " << iter;
            ASSERT_EQ(0, p.Append(stream.data() + off, piece));
            off += piece;
            int guard = 0;
            while (const SubPack* s = p.Next()) {
                ASSERT_LT(++guard, 10000) << "Next returned the same data forever";
                ASSERT_GE(s->nLength, 8u);
                ASSERT_LE(s->nPos + s->nLength, p.GetFill());
                ASSERT_EQ(p.GetBuffer() + s->nPos, s->pData);
                ASSERT_EQ(0, memcmp(s->pData, "@@@dc", 5));
                // Each Consume must move the position forward, otherwise the drain loop would meet
                // the same sub-packet again.
                uint32_t before = p.GetConsumed();
                p.Consume(s);
                ASSERT_GT(p.GetConsumed(), before);
            }
            // Gives the consumed space back before the next Append.
            p.Compact();
            ASSERT_LE(p.GetConsumed(), p.GetFill());
            ASSERT_LE(p.GetFill(), p.GetCapacity());
        }
    }
}

TEST(PackFuzz, DatagramCheckNeverReadsPastWhatArrived)
{
    std::mt19937 rng(7);
    for (int iter = 0; iter < 5000; ++iter) {
        size_t n = rng() % 80;
        // Exactly n bytes on the heap, so a read beyond would touch foreign memory.
        std::vector<uint8_t> d(n ? n : 1);
        for (auto& b : d)
            b = static_cast<uint8_t>(rng());
        // Purely random bytes would rarely pass the first two checks, so about half of the buffers
        // with room for the length field, bytes 8 to 11, get a valid start. A third of those state
        // exactly n bytes, the others a random total from 0 to 99.
        if (n >= 12 && rng() % 2) {
            d[0] = '#';
            d[1] = 8;
            uint32_t total = (rng() % 3 == 0) ? static_cast<uint32_t>(n) : static_cast<uint32_t>(rng() % 100);
            memcpy(&d[8], &total, 4);
        }
        bool ok = CheckDatagramHead(d.data(), n);
        // Only acceptance is tested: it requires a full 48-byte header and a stated total equal to
        // the bytes that arrived.
        if (ok) {
            ASSERT_GE(n, 48u);
            ASSERT_EQ(n, GetPackTotal(d.data()));
        }
    }
}
