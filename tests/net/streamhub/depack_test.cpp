/*
 * Checks CRtpH264Depack by building RTP packets in memory, feeding them one by one and comparing
 * the H.264 units that come out with the NAL bytes behind a four-byte start code. A NAL, whole or
 * cut into FU-A fragments, is wrapped in an RTP header and passed to a Feeder. The Feeder keeps
 * one depacketizer plus the units and stamps it delivered, so sequence and parameter-set state
 * carry over between the packets of a test. Pictures come out only once parameter sets and a key
 * picture have gone before.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "rtph264depack.h"

namespace {
// A platform RTP packet: V=2, payload type, marker, sequence, the 64-bit stamp little-endian in 4-11.
std::string Rtp(uint16_t seq, bool marker, const std::string& payload, uint64_t stamp = 0x1122334455667788ull,
                uint8_t pt = 96, uint8_t version = 2)
{
    std::string p;
    p.push_back(static_cast<char>(version << 6));
    p.push_back(static_cast<char>((marker ? 0x80 : 0) | pt));
    p.push_back(static_cast<char>(seq >> 8));
    p.push_back(static_cast<char>(seq & 0xFF));
    for (int i = 0; i < 8; ++i)
        p.push_back(static_cast<char>(stamp >> (8 * i)));
    return p + payload;
}
std::string Nal(uint8_t header, size_t n, char fill)
{
    return std::string(1, static_cast<char>(header)) + std::string(n, fill);
}
// The low five bits of the header byte give the NAL type: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x65
// is 5 (IDR) and 0x41 is 1 (other picture).
const std::string kSps = Nal(0x67, 10, 's'), kPps = Nal(0x68, 4, 'p'), kIdr = Nal(0x65, 300, 'i'),
                  kP = Nal(0x41, 50, 'q');
// The explicit length 4 is needed because the literal starts with a zero byte and would otherwise
// yield an empty string.
std::string Sc(const std::string& nal) { return std::string("\0\0\0\1", 4) + nal; }
// FU-A fragments of a NAL, `parts` pieces.
std::vector<std::string> Fua(const std::string& nal, int parts)
{
    std::vector<std::string> out;
    // The header byte is not part of the body, and the step rounds up: kIdr has 300 body bytes, so
    // 4 parts carry 75 each.
    size_t body = nal.size() - 1, step = (body + parts - 1) / parts;
    for (int i = 0; i < parts; ++i) {
        std::string f;
        // The indicator keeps the top three bits of the NAL header and puts type 28 (FU-A) below
        // them: 0x65 becomes 0x7C.
        f.push_back(static_cast<char>((nal[0] & 0xE0) | 28));
        // The real type travels here, with 0x80 marking the first fragment and 0x40 the last.
        // Three parts of 0x65 get 0x85, 0x05 and 0x45.
        uint8_t h = nal[0] & 0x1F;
        if (i == 0)
            h |= 0x80;
        if (i == parts - 1)
            h |= 0x40;
        f.push_back(static_cast<char>(h));
        f += nal.substr(1 + i * step, std::min(step, body - i * step));
        out.push_back(f);
    }
    return out;
}

struct Feeder {
    CRtpH264Depack depack;
    std::vector<std::string> units;
    std::vector<uint64_t> stamps;
    void Feed(std::string packet)
    {
        const uint8_t* unit = nullptr;
        uint32_t n = 0, lo = 0, hi = 0;
        if (depack.Input(reinterpret_cast<uint8_t*>(&packet[0]), static_cast<uint32_t>(packet.size()), unit, n, lo,
                         hi)) {
            // The bytes are copied out at once, so a later Input call cannot change what was
            // recorded.
            units.emplace_back(reinterpret_cast<const char*>(unit), n);
            stamps.push_back((static_cast<uint64_t>(hi) << 32) | lo);
        }
    }
};
}

TEST(RtpH264Depack, ParameterSetsThenAWholeIdrThenAPictureAreDeliveredWithStartCodes)
{
    Feeder f;
    f.Feed(Rtp(10, false, kSps, 5));
    f.Feed(Rtp(11, false, kPps, 6));
    f.Feed(Rtp(12, true, kIdr, 7));  // the whole key picture in one packet: delivered, not ignored
    f.Feed(Rtp(13, true, kP, 8));
    ASSERT_EQ(4u, f.units.size());
    EXPECT_EQ(Sc(kSps), f.units[0]);
    EXPECT_EQ(Sc(kPps), f.units[1]);
    EXPECT_EQ(Sc(kIdr), f.units[2]);
    EXPECT_EQ(Sc(kP), f.units[3]);
    EXPECT_EQ((std::vector<uint64_t>{5, 6, 7, 8}), f.stamps);
}

TEST(RtpH264Depack, FuaFragmentsAreJoinedUnderTheRebuiltHeader)
{
    Feeder f;
    f.Feed(Rtp(1, false, kSps));
    f.Feed(Rtp(2, false, kPps));
    uint16_t seq = 3;
    auto parts = Fua(kIdr, 4);
    for (size_t i = 0; i < parts.size(); ++i)
        f.Feed(Rtp(seq++, i + 1 == parts.size(), parts[i], 1000 + i));
    // The end bit of the FU header doubles as the RTP marker, so only the last fragment is marked.
    for (auto& part : Fua(kP, 2))
        f.Feed(Rtp(seq++, part[1] & 0x40, part, 2000));
    ASSERT_EQ(4u, f.units.size());
    EXPECT_EQ(Sc(kIdr), f.units[2]);
    EXPECT_EQ(1003u, f.stamps[2]);  // the stamp of the packet that completed the unit
    EXPECT_EQ(Sc(kP), f.units[3]);
}

TEST(RtpH264Depack, BrokenInputIsDroppedUntilTheNextSpsAndIdr)
{
    struct Case {
        const char* name;
        std::vector<std::string> packets;
        size_t expected;
    };
    auto idr = Fua(kIdr, 3);
    // The expected count is taken before recovery: 2 means just the SPS and PPS came out. In the
    // last case even the key picture is dropped, because another picture came first after the
    // parameter sets.
    std::vector<Case> cases = {
        {"pictures before the first SPS", {Rtp(1, true, kP), Rtp(2, true, kIdr), Rtp(3, true, kP)}, 0},
        {"a gap inside an FU-A",
         {Rtp(1, false, kSps), Rtp(2, false, kPps), Rtp(3, false, idr[0]), Rtp(5, true, idr[2]), Rtp(6, true, kP)},
         2},
        {"a continuation fragment with no start",
         {Rtp(1, false, kSps), Rtp(2, false, kPps), Rtp(3, true, idr[1]), Rtp(4, true, kP)},
         2},
        {"wrong version, wrong payload type, too short, FU-A without its header",
         {Rtp(1, false, kSps, 0, 96, 1), Rtp(1, false, kSps, 0, 97), Rtp(1, false, ""), Rtp(1, false, "\x7c")},
         0},
        {"a picture instead of the key picture after the parameter sets",
         {Rtp(1, false, kSps), Rtp(2, false, kPps), Rtp(3, true, kP), Rtp(4, true, kIdr)},
         2},
    };
    for (const Case& c : cases) {
        Feeder f;
        for (const auto& p : c.packets)
            f.Feed(p);
        EXPECT_EQ(c.expected, f.units.size()) << c.name;
        // The depacketizer recovers at the next SPS and key picture.
        uint16_t seq = 200;
        // Number 200 is itself a jump from the case's last packet, so an SPS has to be accepted
        // across a gap.
        f.Feed(Rtp(seq++, false, kSps));
        f.Feed(Rtp(seq++, false, kPps));
        f.Feed(Rtp(seq++, true, kIdr));
        ASSERT_GE(f.units.size(), 3u) << c.name;
        EXPECT_EQ(Sc(kIdr), f.units.back()) << c.name;
    }
}

TEST(RtpH264Depack, AUnitThatWouldOverrunItsBufferIsDropped)
{
    Feeder f;
    uint16_t seq = 1;
    f.Feed(Rtp(seq++, false, kSps));
    f.Feed(Rtp(seq++, false, kPps));
    std::string big = Nal(0x65, 600000, 'x');
    // Sixty fragments of 10000 bytes arrive without a gap and with a proper end, so size alone is
    // the reason that no third unit appears, not even a shortened one.
    auto parts = Fua(big, 60);
    for (size_t i = 0; i < parts.size(); ++i)
        f.Feed(Rtp(seq++, i + 1 == parts.size(), parts[i]));
    EXPECT_EQ(2u, f.units.size());
}
