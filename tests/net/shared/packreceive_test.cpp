#include <gtest/gtest.h>
#include "ipackparser.h"
#include <random>
#include <string>
#include <vector>

// The in-place path (Receive/Next/Consume/Finish) against the appending path, whose behaviour the
// parser tests pin: the same sub-packets in the same order, the same markers skipped, whatever the
// receive boundaries; whole sub-packets read where they lie, and only an unfinished one kept.
namespace {
std::string MakeSub(int kind, const std::string& body)
{
    std::string s = "@@@dc";
    s += static_cast<char>(0x40 | (kind & 0x3F));
    uint16_t len = static_cast<uint16_t>(8 + body.size());
    s += static_cast<char>(len & 0xFF);
    s += static_cast<char>(len >> 8);
    return s + body;
}

std::string RawHead(uint16_t length)
{
    std::string s = "@@@dc";
    s += static_cast<char>(0x50);
    s += static_cast<char>(length & 0xFF);
    s += static_cast<char>(length >> 8);
    return s;
}

struct Result {
    std::vector<std::string> subs;  // kind then bytes
    uint32_t skipped = 0;
    uint32_t oversize = 0;
};

std::string Entry(const SubPack* s)
{
    return std::to_string(s->nKind) + ":" + std::string(reinterpret_cast<const char*>(s->pData), s->nLength);
}

// The appending receivers' loop: append what fits, drain, compact.
Result ByAppend(const std::string& stream, uint32_t capacity)
{
    CIPackParser p(capacity);
    Result r;
    for (size_t off = 0; off < stream.size();) {
        uint32_t take = static_cast<uint32_t>(std::min<size_t>(stream.size() - off, p.GetFreeBytes()));
        EXPECT_GT(take, 0u);
        if (!take)
            break;
        p.Append(stream.data() + off, take);
        off += take;
        while (const SubPack* s = p.Next()) {
            r.subs.push_back(Entry(s));
            p.Consume(s);
        }
        p.Compact();
    }
    r.skipped = p.GetSkippedMarkers();
    r.oversize = p.GetOversizeMarkers();
    return r;
}

// Each receive in a buffer of its own that is overwritten after Finish, as a pool buffer is reused.
Result ByReceive(CIPackParser& p, const std::string& stream, const std::vector<size_t>& cuts)
{
    Result r;
    size_t from = 0;
    std::vector<char> buffer;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        size_t to = i < cuts.size() ? cuts[i] : stream.size();
        buffer.assign(stream.begin() + from, stream.begin() + to);
        buffer.push_back('#');  // a byte beyond the receive that must never be read as part of it
        p.Receive(buffer.data(), static_cast<uint32_t>(to - from));
        while (const SubPack* s = p.Next()) {
            r.subs.push_back(Entry(s));
            p.Consume(s);
        }
        p.Finish();
        std::fill(buffer.begin(), buffer.end(), 'X');
        from = to;
    }
    r.skipped = p.GetSkippedMarkers();
    r.oversize = p.GetOversizeMarkers();
    return r;
}

Result ByReceive(const std::string& stream, uint32_t capacity, const std::vector<size_t>& cuts)
{
    CIPackParser p(capacity);
    return ByReceive(p, stream, cuts);
}

void ExpectSame(const Result& want, const Result& got)
{
    EXPECT_EQ(want.subs, got.subs);
    EXPECT_EQ(want.skipped, got.skipped);
    EXPECT_EQ(want.oversize, got.oversize);
}
}

// Every stream cut into two receives at every offset, and one sub-packet cut into three pieces at
// every pair of offsets: the boundary may fall in the marker, the length, the body or between two.
TEST(PackReceive, EveryBoundaryGivesWhatAppendingGives)
{
    const std::string a = MakeSub(16, std::string(40, 'a')), b = MakeSub(6, ""), c = MakeSub(12, "xyz");
    struct Case {
        const char* name;
        std::string stream;
        size_t expected;
    } cases[] = {
        {"three sub-packets", a + b + c, 3},
        {"garbage around them", "junk@@" + a + "@@@d" + b + "tail@", 2},
        {"a length below the header", RawHead(3) + "zz" + c, 1},
        {"a length over capacity", RawHead(300) + std::string(20, 'o') + a, 1},
        {"a false marker inside a body", MakeSub(16, "..@@@dc..") + c, 2},
        {"garbage only", std::string(50, '@'), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Result want = ByAppend(k.stream, 256);
        ASSERT_EQ(k.expected, want.subs.size());
        for (size_t cut = 0; cut <= k.stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            ExpectSame(want, ByReceive(k.stream, 256, {cut}));
        }
    }
    const std::string whole = b + a + c;
    const Result want = ByAppend(whole, 256);
    for (size_t i = b.size(); i <= b.size() + a.size(); ++i)
        for (size_t j = i; j <= b.size() + a.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            ExpectSame(want, ByReceive(whole, 256, {i, j}));
        }
}

// A sub-packet longer than a receive: kept and completed in the parser's buffer, copied once, never
// shifted; it comes whole after its last receive and nothing is left held.
TEST(PackReceive, SubPacketLongerThanAReceiveIsCopiedOnceAndComesWhole)
{
    const std::string big = MakeSub(16, std::string(3000, 'd')), small = MakeSub(14, "");
    for (size_t receive : {1u, 7u, 100u, 1000u, 3007u}) {
        SCOPED_TRACE(receive);
        const std::string stream = small + big + small;
        std::vector<size_t> cuts;
        for (size_t at = receive; at < stream.size(); at += receive)
            cuts.push_back(at);
        CIPackParser p(4096);
        Result got = ByReceive(p, stream, cuts);
        ASSERT_EQ(3u, got.subs.size());
        EXPECT_EQ("16:" + big, got.subs[1]);
        EXPECT_EQ(0u, p.GetFill());
        // The big one once; small ones only where a boundary cut them.
        EXPECT_LE(p.GetMovedBytes(), big.size() + 2 * small.size());
    }
}

TEST(PackReceive, WholeSubPacketsAreReadWhereTheyLieAndAnUnfinishedOneIsKept)
{
    const std::string a = MakeSub(16, std::string(100, 'a')), b = MakeSub(16, std::string(50, 'b'));
    const std::string bytes = a + b.substr(0, 20);
    CIPackParser p(1024);
    p.Receive(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const SubPack* s = p.Next();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(bytes.data()), s->pData);
    EXPECT_EQ(0u, s->nPos);
    p.Consume(s);
    EXPECT_EQ(nullptr, p.Next());
    p.Finish();
    EXPECT_EQ(0u + 20u, p.GetFill());
    EXPECT_EQ(0, memcmp(p.GetBuffer(), b.data(), 20));
    EXPECT_EQ(20u, p.GetMovedBytes());
    // The appending path takes over where the in-place one left off.
    ASSERT_EQ(0, p.Append(b.data() + 20, static_cast<uint32_t>(b.size() - 20)));
    s = p.Next();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(b, std::string(reinterpret_cast<const char*>(s->pData), s->nLength));
}

// Mutated streams in receives of random sizes: the same output as appending, always progress.
TEST(PackReceive, MutatedStreamsGiveWhatAppendingGives)
{
    std::mt19937 rng(28);
    for (int iter = 0; iter < 1500; ++iter) {
        std::string s;
        for (int n = 1 + rng() % 10; n > 0; --n) {
            std::string body(rng() % 500, 'b');
            for (char& ch : body)
                ch = static_cast<char>(rng());
            s += MakeSub(4 + rng() % 20, body);
        }
        for (int edits = 1 + rng() % 8; edits > 0 && !s.empty(); --edits) {
            size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0:
                s[at] = static_cast<char>(rng());
                break;
            case 1:
                s.erase(at, 1 + rng() % 16);
                break;
            case 2:
                s.insert(at, "@@@dc");
                break;
            case 3:
                if (at + 8 <= s.size())
                    s[at + 7] = static_cast<char>(rng());
                break;
            }
        }
        const uint32_t capacity = iter % 3 == 0 ? 256 : 2048;
        std::vector<size_t> cuts;
        for (size_t at = 1 + rng() % 600; at < s.size(); at += 1 + rng() % 600)
            cuts.push_back(at);
        SCOPED_TRACE(iter);
        ExpectSame(ByAppend(s, capacity), ByReceive(s, capacity, cuts));
        if (HasFailure())
            return;
    }
}
