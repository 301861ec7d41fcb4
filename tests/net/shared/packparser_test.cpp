/*
 * Pins down the exact behaviour of CIPackParser and the header helpers, using input bytes
 * assembled by hand. Parser tests mostly go through Feed, which copies each sub-packet out before
 * the buffer is compacted; tests about positions or leftover bytes call Append and Next
 * themselves. The header tests fill the buffer with a known pattern where it matters which bytes a
 * helper leaves untouched.
 */
#include <gtest/gtest.h>
#include "ipackparser.h"
#include "packhead.h"
#include <string>
#include <vector>

namespace {
// Sub-packets written byte by byte from the wire table, not with the code under test.
std::string MakeSub(int kind, const std::string& body)
{
    std::string s = "@@@dc";
    // The low six bits hold the kind and 0x40 is a fixed bit above them, so kind 16 becomes 0x50.
    s += static_cast<char>(0x40 | (kind & 0x3F));
    uint16_t len = static_cast<uint16_t>(8 + body.size());
    s += static_cast<char>(len & 0xFF);
    s += static_cast<char>(len >> 8);
    return s + body;
}

// Writes the length exactly as given, even when it is below the eight header bytes, which MakeSub
// cannot produce.
std::string RawHead(uint16_t length, int kind = 16)
{
    std::string s = "@@@dc";
    s += static_cast<char>(0x40 | kind);
    s += static_cast<char>(length & 0xFF);
    s += static_cast<char>(length >> 8);
    return s;
}

// Owns a copy of the bytes, because the parser's pointer refers to its buffer, whose contents move
// on Compact.
struct Got {
    int kind;
    std::string bytes;
    uint32_t pos;
};

// The receivers' calling order: Append, drain with Next/Consume, Compact.
std::vector<Got> Feed(CIPackParser& p, const std::string& bytes)
{
    EXPECT_EQ(0, p.Append(bytes.data(), static_cast<uint32_t>(bytes.size())));
    std::vector<Got> out;
    while (const ::SubPack* s = p.Next()) {
        out.push_back({s->nKind, std::string(reinterpret_cast<const char*>(s->pData), s->nLength), s->nPos});
        p.Consume(s);
    }
    p.Compact();
    return out;
}
}

// The first feed ends in "@@@d", one byte short of a marker. It must survive as part of the kept
// tail, or the rest arriving later would look like garbage.
TEST(PackParser, MarkerSplitAfterFourthByteIsFoundAfterNextAppend)
{
    CIPackParser p(10240);
    const std::string sp = MakeSub(16, std::string(20, 'x'));
    EXPECT_TRUE(Feed(p, "garbage" + sp.substr(0, 4)).empty());
    auto got = Feed(p, sp.substr(4));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(sp, got[0].bytes);
    EXPECT_EQ(0u, p.GetFill());
}

TEST(PackParser, GarbageWithoutMarkerKeepsLastSevenBytes)
{
    CIPackParser p(10240);
    ASSERT_EQ(0, p.Append("0123456789", 10));
    // Next drops the garbage by itself; Compact is not called here. Seven bytes is the longest
    // tail that can still be the start of an incomplete eight-byte header.
    EXPECT_EQ(nullptr, p.Next());
    ASSERT_EQ(7u, p.GetFill());
    EXPECT_EQ("3456789", std::string(reinterpret_cast<const char*>(p.GetBuffer()), 7));
    EXPECT_EQ(0u, p.GetConsumed());
}

// The total is 3008 bytes, header included, arriving as 1000, 1000 and 1008. Next returns null
// until the last byte is there.
TEST(PackParser, SubPacketOverThreeReceivesComesWholeAtPositionZero)
{
    CIPackParser p(10240);
    const std::string sp = MakeSub(16, std::string(3000, 'd'));
    EXPECT_TRUE(Feed(p, sp.substr(0, 1000)).empty());
    EXPECT_TRUE(Feed(p, sp.substr(1000, 1000)).empty());
    ASSERT_EQ(0, p.Append(sp.data() + 2000, 1008));
    const ::SubPack* s = p.Next();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0u, s->nPos);
    EXPECT_EQ(3008u, s->nLength);
    EXPECT_EQ(16, s->nKind);
    EXPECT_EQ(sp, std::string(reinterpret_cast<const char*>(s->pData), s->nLength));
}

// Consume only advances the read position. The second sub-packet is therefore reported at offset
// 8, and its bytes do not move until Compact.
TEST(PackParser, TwoInOneReceiveComeInOrderBeforeCompact)
{
    CIPackParser p(10240);
    const std::string a = MakeSub(6, ""), b = MakeSub(15, std::string("\x1a\0\0\0", 4));
    const std::string both = a + b;
    ASSERT_EQ(0, p.Append(both.data(), static_cast<uint32_t>(both.size())));
    const ::SubPack* s = p.Next();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(6, s->nKind);
    EXPECT_EQ(0u, s->nPos);
    p.Consume(s);
    s = p.Next();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(15, s->nKind);
    EXPECT_EQ(8u, s->nPos);
    EXPECT_EQ(26u, ReadU32(s->pData + 8));
    p.Consume(s);
    EXPECT_EQ(nullptr, p.Next());
    p.Compact();
    EXPECT_EQ(0u, p.GetFill());
}

// Append takes all or nothing: 40 + 25 exceeds 64, so it returns 1 and the fill stays at 40.
TEST(PackParser, AppendOfExactlyTheFreeSpaceFitsOneMoreDoesNot)
{
    CIPackParser p(64);
    std::string bytes(40, 'a');
    ASSERT_EQ(0, p.Append(bytes.data(), 40));
    EXPECT_EQ(0, p.Append(bytes.data(), 24));
    EXPECT_EQ(64u, p.GetFill());
    p.Clear();
    ASSERT_EQ(0, p.Append(bytes.data(), 40));
    EXPECT_EQ(1, p.Append(bytes.data(), 25));
    EXPECT_EQ(40u, p.GetFill());
    // A sub-packet that fills the buffer to the last byte is delivered.
    CIPackParser q(64);
    // 56 body bytes and the 8-byte header make exactly 64.
    auto got = Feed(q, MakeSub(16, std::string(56, 'z')));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(64u, got[0].bytes.size());
}

TEST(PackParser, KindIsSignedSixBits)
{
    CIPackParser p(256);
    std::string s = RawHead(8);
    // All six kind bits set would be 63 unsigned; read as a signed value they give -1.
    s[5] = static_cast<char>(0x40 | 0x3F);  // -1
    auto got = Feed(p, s);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(-1, got[0].kind);
}

// Lengths that could never be handed out: the marker is skipped and the next sub-packet still comes.
TEST(PackParser, ImpossibleLengthsAreSkippedAndParsingGoesOn)
{
    struct Case {
        const char* name;
        uint16_t length;
    } cases[] = {{"zero", 0}, {"one", 1}, {"seven", 7}, {"over capacity", 1025}, {"max", 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIPackParser p(1024);
        const std::string good = MakeSub(14, "");
        auto got = Feed(p, RawHead(c.length) + "junk" + good);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(14, got[0].kind);
        EXPECT_EQ(1u, p.GetSkippedMarkers());
    }
}

TEST(PackParser, IncompleteSubPacketAfterGarbageMovesToFront)
{
    CIPackParser p(10240);
    const std::string sp = MakeSub(16, std::string(100, 'q'));
    EXPECT_TRUE(Feed(p, "xxxxxxxxxxxx" + sp.substr(0, 50)).empty());
    // The 12 garbage bytes are gone, and the 50 received bytes of the 108-byte sub-packet now
    // start at the front, leaving the most room for the rest.
    EXPECT_EQ(50u, p.GetFill());
    EXPECT_EQ(0, memcmp(p.GetBuffer(), "@@@dc", 5));
    auto got = Feed(p, sp.substr(50));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(sp, got[0].bytes);
}

TEST(PackHead, FillWritesTheTableBytes)
{
    uint8_t h[48];
    // The pattern shows which bytes FillPackHead writes and which it leaves alone.
    memset(h, 0xEE, sizeof h);
    FillPackHead(h, 3, 5, 412, "abc", 0x1234);
    EXPECT_EQ('#', h[0]);
    EXPECT_EQ(8, h[1]);
    EXPECT_EQ(0x34, h[2]);
    EXPECT_EQ(0x12, h[3]);
    EXPECT_EQ(0, h[4]);
    EXPECT_EQ(3, h[5]);
    EXPECT_EQ(5, h[6]);
    EXPECT_EQ(0, h[7]);
    EXPECT_EQ(412 & 0xFF, h[8]);
    EXPECT_EQ(412 >> 8, h[9]);
    EXPECT_EQ(0, h[10]);
    EXPECT_EQ(0, h[11]);
    // Compares four bytes, so the terminating zero after "abc" is checked too.
    EXPECT_EQ(0, memcmp(h + 12, "abc", 4));
    EXPECT_EQ(0, h[44]);
    EXPECT_EQ(0xEE, h[45]);  // left for the caller, who zeroes packets first
}

TEST(PackHead, LongSessionIsCutAtThirtyTwo)
{
    uint8_t h[48] = {};
    std::string s40(40, 'S');
    // Marks the cut: 'E' is the last character kept, at header byte 43, and 'X' would land on byte
    // 44, which must be zero.
    s40[31] = 'E';
    s40[32] = 'X';
    FillPackHead(h, 4, 16, 136, s40.c_str(), 0);
    EXPECT_EQ(0, memcmp(h + 12, s40.data(), 32));
    EXPECT_EQ(0, h[44]);
    EXPECT_EQ(0, h[45]);
}

// The remaining session bytes keep their old contents, so a caller has to zero the packet
// beforehand.
TEST(PackHead, NoSessionZeroesOnlyTheFirstByte)
{
    uint8_t h[48];
    memset(h, 0x55, sizeof h);
    FillPackHead(h, 3, 1, 416, nullptr, 0);
    EXPECT_EQ(0, h[12]);
    EXPECT_EQ(0x55, h[13]);
}

TEST(PackHead, Checks)
{
    uint8_t h[60] = {};
    h[0] = '#';
    h[1] = 8;
    h[5] = 3;
    h[6] = 2;
    // The low byte of the total is enough, since the other three are already zero.
    h[8] = 60;
    EXPECT_TRUE(IsPackHead(h));
    EXPECT_TRUE(CheckPackHead(h, 3, 2));
    EXPECT_FALSE(CheckPackHead(h, 3, 1));
    EXPECT_FALSE(CheckPackHead(h, 4, 2));
    EXPECT_TRUE(CheckDatagramHead(h, 60));
    EXPECT_FALSE(CheckDatagramHead(h, 56));  // says 60, 56 arrived
    // The stated and received sizes agree at 40, so only the 48-byte minimum can reject it.
    h[8] = 40;
    EXPECT_FALSE(CheckDatagramHead(h, 40));  // shorter than a header
    // Restores a valid total, leaving the version as the only reason for the failures below.
    h[8] = 60;
    h[1] = 7;  // version 7 fails all three
    EXPECT_FALSE(IsPackHead(h));
    EXPECT_FALSE(CheckPackHead(h, 3, 2));
    EXPECT_FALSE(CheckDatagramHead(h, 60));
}

// The length passed in is stored unchanged and returned: 300 becomes 0x2C, 0x01. All eight bytes
// are written, so the array needs no initial value.
TEST(PackHead, SubPackHeadBytes)
{
    uint8_t h[8];
    EXPECT_EQ(300, FillSubPackHead(h, 16, 300));
    EXPECT_EQ(0, memcmp(h, "@@@dc", 5));
    EXPECT_EQ(0x50, h[5]);
    EXPECT_EQ(300 & 0xFF, h[6]);
    EXPECT_EQ(300 >> 8, h[7]);
    EXPECT_EQ(16, GetSubPackKind(h));
}
