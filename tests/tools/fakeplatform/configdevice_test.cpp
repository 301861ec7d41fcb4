/*
 * Tests CFakeConfigDevice by talking to it as a configuration panel would. Request packs a command
 * and its payload into a frame inside a transparent block; Get sends it in mode 0 and Open unpacks
 * the reply, while Set sends writes in mode -1. The device keeps its blocks and clock between
 * exchanges, so tests write, read back and compare with a second device built from the same
 * vehicle and index, which starts with the same defaults. Numbers inside payloads are
 * little-endian; those in the frame's header and checksum are big-endian.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "fakeconfigdevice.h"
#include "fakefleet.h"
#include "fakewire.h"

using FakeWire::GetU16;
using FakeWire::GetU32;

namespace {
using Device = CFakeConfigDevice;

// Builds binary strings from numbers, because a string literal turned into std::string would end
// at its first zero byte.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// Reads a fixed-width text field up to its first NUL. Where the text fills the field there is no
// NUL, find gives npos and the whole width comes back. The offset must not lie beyond the string,
// or substr throws.
std::string Field(const std::string& s, size_t at, size_t width)
{
    std::string f = s.substr(at, width);
    return f.substr(0, f.find('\0'));
}

// The tests expect values derived from the number 10001: the serial "SN10001A" and a MAC that ends
// in 00:27:11, since 10001 is 0x2711.
CFakeFleet::Vehicle Bus(int channels = 6)
{
    CFakeFleet::Vehicle v;
    v.nId = 1001;
    v.idno = "10001";
    v.name = "Bus 101";
    v.nType = 1;
    v.nChannels = channels;
    for (int c = 0; c < channels; ++c)
        v.channelNames.push_back("Cam " + std::to_string(c + 1));
    v.nGroup = 1;
    v.bOnline = true;
    return v;
}

// A frame is 14 bytes of header, the payload and 2 bytes of checksum, hence the 16: a payload of 5
// bytes gives a length of 21.
std::string Request(uint32_t command, const std::string& payload)
{
    return Device::TransparentBlock(Device::Frame(command, payload), static_cast<uint32_t>(16 + payload.size()));
}

// The reply frame out of an answer body, checked as a panel would.
struct Reply {
    // Holds the length field even when it is out of range; the frame and the payload then stay
    // empty.
    uint32_t length = 0;
    std::string frame;
    std::string payload;
    // Stays false when the body could not be opened at all, so a test of it also covers a
    // malformed body.
    bool sumOk = false;
};
// An answer body is a 4-byte length and a block of 1024 bytes, hence 1028. Another body size, or a
// length that cannot be a frame in that block, returns early with an empty payload and sumOk
// false.
Reply Open(const Device::Answer& a)
{
    Reply r;
    if (a.body.size() != 1028)
        return r;
    r.length = GetU32(a.body, 0);
    if (r.length < 16 || r.length > 1024)
        return r;
    r.frame = a.body.substr(4, r.length);
    // The payload's size stands in header bytes 12 and 13, high byte first: 231 bytes give 0x00
    // 0xE7, and the checksum then starts at 14 + 231 = 245.
    const size_t n = static_cast<uint8_t>(r.frame[12]) << 8 | static_cast<uint8_t>(r.frame[13]);
    r.payload = r.frame.substr(14, n);
    const uint16_t sum = static_cast<uint16_t>(static_cast<uint8_t>(r.frame[14 + n]) << 8 |
                                               static_cast<uint8_t>(r.frame[15 + n]));
    // The sum covers the header and the payload but not its own two bytes.
    r.sumOk = sum == Device::Checksum(r.frame.substr(0, 14 + n));
    return r;
}

// Uses EXPECT and not ASSERT because GoogleTest's ASSERT macros need a function that returns void.
// After a refusal the test therefore goes on with whatever Open makes of the body.
Reply Get(Device& d, uint32_t command, const std::string& payload = std::string())
{
    Device::Answer a = d.Exchange(0, Request(command, payload));
    EXPECT_EQ(a.cResult, 0) << std::hex << command;
    return Open(a);
}

// Gives back the raw answer, so a test can look at the result and the change flag, or pass it to
// Open for the acknowledgement.
Device::Answer Set(Device& d, uint32_t command, const std::string& payload)
{
    return d.Exchange(0xFFFFFFFFu, Request(command, payload));
}

// 20 bytes of search criteria for a day of 2026-12.
std::string Criteria(uint8_t channel, uint8_t kind, int day, uint32_t from, uint32_t to, uint32_t first)
{
    // The layout is channel (from 0), kind, two times of 7 bytes and a 4-byte number of the first
    // entry wanted, which counts from 1: 2 + 14 + 4 = 20.
    std::string c;
    FakeWire::PutU8(c, channel);
    FakeWire::PutU8(c, kind);
    for (uint32_t t : {from, to}) {
        FakeWire::PutU16(c, 2026);
        // The times come as seconds of the day: 34200 gives hour 9, minute 570 % 60 = 30 and
        // second 0.
        c += Bytes({12, day, static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60), static_cast<int>(t % 60)});
    }
    FakeWire::PutU32(c, first);
    return c;
}
}

TEST(FakeConfigDevice, FramesAreWrittenAsTheWorkedExamples)
{
    // The four magic bytes add up to 0x242; with 1, 1, 0x20 and 1 the sum is 0x265, stored as 02
    // 65. In the second frame the command adds 0x17, the length 2 and the payload 1, which makes
    // 0x25F.
    EXPECT_EQ(Device::Frame(0x2000, ""), Bytes({0xAB, 0xBA, 0x3A, 0xA3, 1, 0, 1, 0, 0, 0x20, 0, 1, 0, 0, 0x02, 0x65}));
    EXPECT_EQ(Device::Frame(0x1700, Bytes({1, 0})),
              Bytes({0xAB, 0xBA, 0x3A, 0xA3, 1, 0, 1, 0, 0, 0x17, 0, 1, 0, 2, 1, 0, 0x02, 0x5F}));
    // The checksum keeps the low 16 bits of the sum.
    EXPECT_EQ(Device::Checksum(std::string(257, '\xFF') + Bytes({0x03})), 0x0002);
}

// Reads each block of a fresh device and checks the reply frame, the size and a few fields at
// their fixed offsets. A changed block layout must be followed here and in the tests further down
// that use the same offsets.
TEST(FakeConfigDevice, ReadsAnswerTheVehiclesBlocksInTrueReplyFrames)
{
    Device d(Bus(6), 3);
    Reply info = Get(d, 0x2000);
    ASSERT_TRUE(info.sumOk);
    EXPECT_EQ(info.length, 16u + 231u);
    ASSERT_EQ(info.payload.size(), 231u);
    EXPECT_EQ(Field(info.payload, 0, 56), "Bus 101");
    EXPECT_EQ(Field(info.payload, 56, 16), "SN10001A");
    EXPECT_EQ(static_cast<uint8_t>(info.payload[145]), 6) << "video inputs are the vehicle's channels";
    EXPECT_EQ(static_cast<uint8_t>(info.payload[149]), 4) << "four alarm inputs";
    EXPECT_EQ(Field(info.payload, 151, 76), "Authorized");
    // The command fills header bytes 7 to 10, high byte first: 0x00002000.
    EXPECT_EQ(info.frame.substr(7, 4), Bytes({0, 0, 0x20, 0})) << "the reply names its command";

    // Bytes no page reads carry 0xA5 plus their offset.
    Reply net = Get(d, 0x0500);
    ASSERT_EQ(net.payload.size(), 220u);
    // For offset 72 the filler is 0xED; for 214 the sum is 0x17B and the mask leaves 0x7B. As the
    // value follows the offset, a field that slipped by a byte shows up.
    EXPECT_EQ(static_cast<uint8_t>(net.payload[72]), (0xA5 + 72) & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(net.payload[214]), (0xA5 + 214) & 0xFF);
    EXPECT_EQ(GetU16(net.payload, 218), 80);

    // Some blocks are rows of equal records: 324 is 4 records of 81 bytes, 992 is 4 of 248 and 728
    // is 7 of 104. Writes to these name a single record.
    const struct {
        uint32_t command;
        size_t size;
    } sizes[] = {{0x0300, 7},  {0x0B00, 210}, {0x0F00, 84},  {0x1100, 324}, {0x1300, 456},
                 {0x1500, 9},  {0x1B00, 9},   {0x1D00, 836}, {0x2500, 992}, {0x3300, 728},
                 {0x5100, 38}, {0x5700, 91},  {0x5900, 99},  {0x6600, 5},   {0x6800, 136}};
    for (const auto& s : sizes)
        EXPECT_EQ(Get(d, s.command).payload.size(), s.size) << std::hex << s.command;
    // The two payload bytes are the channel counted from 0, so 5 asks for channel 6. The 608 bytes
    // are eight records of 76: four main streams, then four sub streams.
    EXPECT_EQ(Get(d, 0x1700, Bytes({5, 0})).payload.size(), 608u) << "per-channel read of channel 6";
}

// Breaks a good request in one place per case. Check must name the broken field as its first
// finding, and Exchange must refuse the same block with kBadRequest and put that name in its log.
TEST(FakeConfigDevice, EachBrokenFieldOfARequestIsFlaggedAndRefused)
{
    const std::string good = Request(0x2000, "");
    struct Case {
        const char* name;
        std::function<void(std::string&)> breakIt;
        uint32_t value;
        const char* flagged;
    };
    // Offsets count from the start of the frame; the 4 skips the length in front of it.
    auto at = [](size_t offset, int v) {
        return [offset, v](std::string& b) { b[4 + offset] = static_cast<char>(v); };
    };
    // Puts a matching checksum back after a header byte was changed, so that the changed byte is
    // the one thing wrong with the block.
    auto fixSum = [](std::string& b) {
        const uint32_t length = GetU32(b, 0);
        const uint16_t sum = Device::Checksum(b.substr(4, length - 2));
        b[4 + length - 2] = static_cast<char>(sum >> 8);
        b[4 + length - 1] = static_cast<char>(sum & 0xFF);
    };
    const Case cases[] =
        {
            {"magic",
             [&](std::string& b) {
        at(0, 0xAC)(b);
        fixSum(b);
             },
             0, "magic"},
            {"header byte 4",
             [&](std::string& b) {
        at(4, 2)(b);
        fixSum(b);
             },
             0, "header byte 4"},
               {"header word",
                [&](std::string& b) {
        // Swapping the 0 and the 1 leaves the sum of the bytes at 0x265, so the checksum cannot
        // show this fault and the device has to look at the word itself.
        at(5, 1)(b);
        at(6, 0)(b);
        fixSum(b);
                },
                0, "header word 5"},
        {"header byte 11",
         [&](std::string& b) {
        at(11, 0)(b);
        fixSum(b);
         },
         0, "header byte 11"},
        {"checksum", at(15, 0x66), 0, "checksum"},
        {"length field against in.length", [&](std::string& b) { at(13, 1)(b); }, 0, "payload length 1 for 16 bytes"},
        {"in.length above 1024",
         [](std::string& b) {
        // The length is little-endian, so the bytes 01 04 read as 1025, one more than the block
        // holds.
        b[1] = 0x04;
        b[0] = 1;
         },
         0, "length 1025"},
        {"in.length below 16", [](std::string& b) { b[0] = 15; }, 0, "length 15"},
        {"bytes after the frame", [](std::string& b) { b[600] = 1; }, 0, "bytes after the frame"},
        {"mode of a read", [](std::string&) {}, 0xFFFFFFFFu, "mode -1"},
        };
    // A device per case keeps one refusal from having an effect on the next.
    for (const Case& c : cases) {
        Device d(Bus(), 0);
        std::string block = good;
        c.breakIt(block);
        const std::vector<std::string> bad = d.Check(c.value, block);
        ASSERT_FALSE(bad.empty()) << c.name;
        EXPECT_EQ(bad.front(), c.flagged) << c.name;
        Device::Answer a = d.Exchange(c.value, block);
        EXPECT_EQ(a.cResult, Device::kBadRequest) << c.name;
        ASSERT_FALSE(a.log.empty()) << c.name;
        EXPECT_NE(a.log.front().find(c.flagged), std::string::npos) << c.name << ": " << a.log.front();
    }

    // Payloads that do not fit their command.
    const struct {
        // Indexes and channels count from 0 in the payload: alarm inputs end at 3 and data centres
        // at 6, so 4 and 7 are the first ones out of range. A channel is reported counted from 1,
        // so payload 6 on a vehicle with six channels reads "channel 7".
        const char* name;
        uint32_t value;
        uint32_t command;
        std::string payload;
        const char* flagged;
    } payloads[] = {
        {"write of the wrong size", 0xFFFFFFFFu, 0x2100, std::string(230, 'x'), "payload size 230"},
        {"write in read mode", 0, 0x5200, std::string(38, '\0'), "mode 0"},
        {"record beyond the block", 0xFFFFFFFFu, 0x2600, std::string(1, '\4') + std::string(247, '\0'),
         "record index 4"},
        {"data centre beyond seven", 0xFFFFFFFFu, 0x3200, std::string(1, '\7') + std::string(103, '\0'),
         "record index 7"},
        {"time of month 13", 0xFFFFFFFFu, 0x0400, Bytes({0xDD, 0x07, 13, 10, 7, 15, 59}), "time"},
        {"channel the device lacks", 0, 0x1700, Bytes({6, 0}), "channel 7"},
        {"read with a payload", 0, 0x5100, Bytes({0, 0, 0}), "payload size 3"},
        {"search of the wrong kind", 0, 0x2D00,
         std::string(1, '\0') + std::string(1, '\x1F') + std::string(14, '\0') + Bytes({1, 0, 0, 0}), "search kind 31"},
        {"search from entry 0", 0, 0x2E00, std::string(1, '\0') + std::string(1, '\x1F') + std::string(18, '\0'),
         "first entry 0"},
    };
    // The comparison is with the first finding, so the order in which the device checks a request
    // matters to these cases.
    for (const auto& p : payloads) {
        Device d(Bus(6), 0);
        const std::vector<std::string> bad = d.Check(p.value, Request(p.command, p.payload));
        ASSERT_FALSE(bad.empty()) << p.name;
        EXPECT_EQ(bad.front(), p.flagged) << p.name;
    }

    // The sound ones pass, and every request is in the transcript.
    Device d(Bus(), 0);
    // Check leaves no trace in the transcript: after two calls of Check and two of Exchange it
    // holds 2 entries.
    EXPECT_TRUE(d.Check(0, good).empty());
    EXPECT_TRUE(d.Check(0xFFFFFFFFu, Request(0x6500, std::string(5, '\1'))).empty());
    d.Exchange(0, good);
    d.Exchange(0xFFFFFFFFu, Request(0x6500, std::string(5, '\1')));
    ASSERT_EQ(d.Transcript().size(), 2u);
    // The mode of a write, 0xFFFFFFFF, is kept as a signed number and so reads as -1.
    EXPECT_EQ(d.Transcript()[1].nMode, -1);
    EXPECT_EQ(d.Transcript()[1].dwCommand, 0x6500u);
    EXPECT_EQ(d.Transcript()[1].payload, std::string(5, '\1'));
}

// Writes whole blocks and single records, then reads them back to see that the named part changed
// and its neighbours did not.
TEST(FakeConfigDevice, WritesMergeIntoTheBlockOrTheRecordTheyName)
{
    Device d(Bus(4), 1);
    std::string info = Get(d, 0x2000).payload;
    // 9 characters and 47 NULs fill the 56-byte field exactly. Any other length would shift the
    // fields behind it and change the payload's size from 231, which the device refuses.
    info.replace(0, 56, std::string("Night bus") + std::string(47, '\0'));
    Device::Answer a = Set(d, 0x2100, info);
    EXPECT_EQ(a.cResult, 0);
    EXPECT_TRUE(a.bChanged);
    Reply ack = Open(a);
    EXPECT_TRUE(ack.sumOk);
    EXPECT_EQ(ack.length, 16u) << "a write is acknowledged with an empty reply";
    EXPECT_EQ(Get(d, 0x2000).payload, info);

    std::string alarm(248, '\x11');
    // Byte 0 names the record, so this one lands at 2 * 248 = 496 in the block that 0x2500 reads.
    alarm[0] = 2;
    Set(d, 0x2600, alarm);
    const std::string alarms = Get(d, 0x2500).payload;
    EXPECT_EQ(alarms.substr(2 * 248, 248), alarm);
    EXPECT_EQ(static_cast<uint8_t>(alarms[248]), 1) << "the other inputs stay";

    std::string streams(152, '\x22');
    // One write carries two records, main and sub stream, and both name channel 2, counted from 0.
    streams[0] = 1;
    streams[76] = 1;
    Set(d, 0x1800, streams);
    const std::string block = Get(d, 0x1700, Bytes({1, 0})).payload;
    // In the block the four main records come first, so the sub stream of channel 2 is at 304 + 76
    // = 380, which is 5 * 76.
    EXPECT_EQ(block.substr(76, 76), streams.substr(0, 76)) << "main record of channel 2";
    EXPECT_EQ(block.substr(5 * 76, 76), streams.substr(76)) << "its sub-stream record";

    std::string centre(104, '\x33');
    // The index is part of the stored record, so the record reads back whole, its first byte
    // included.
    centre[0] = 4;
    Set(d, 0x3200, centre);
    EXPECT_EQ(Get(d, 0x3300).payload.substr(4 * 104, 104), centre);

    // The power block's write code is below its read code.
    Set(d, 0x6500, Bytes({1, 0, 1, 0, 1}));
    EXPECT_EQ(Get(d, 0x6600).payload, Bytes({1, 0, 1, 0, 1}));

    // A read-only block and an unknown command get the device's result.
    EXPECT_EQ(Set(d, 0x1600, std::string(9, '\0')).cResult, Device::kUnknownCommand);
    // The frame itself is sound here; it is the command code that is refused, which is why the
    // result is not kBadRequest.
    EXPECT_EQ(d.Exchange(0, Request(0x7700, "")).cResult, Device::kUnknownCommand);
}

// Covers the commands that act on the whole device: setting the clock, restoring the defaults,
// rebooting and scanning for networks.
TEST(FakeConfigDevice, ClockResetRebootScanAndSearches)
{
    Device d(Bus(2), 0);
    // The clock moves by what 0x0400 says.
    Set(d, 0x0400, Bytes({0xDD, 0x07, 10, 10, 7, 15, 59}));
    // The time written is 2013-10-10 07:15:59, one second before the minute turns, so the checks
    // stop at the hour.
    const std::string t = Get(d, 0x0300).payload;
    EXPECT_EQ(GetU16(t, 0), 2013);
    EXPECT_EQ(t.substr(2, 3), Bytes({10, 10, 7}));

    // 0x0200 restores the defaults, clock included.
    Device fresh(Bus(2), 0);
    std::string info = Get(d, 0x2000).payload;
    // One changed byte is enough to show below that the reset brought the block back.
    info[0] = 'X';
    Set(d, 0x2100, info);
    Device::Answer reset = d.Exchange(0, Request(0x0200, ""));
    EXPECT_TRUE(reset.bChanged);
    // The untouched device serves as the reference: the same vehicle and index give the same
    // defaults.
    EXPECT_EQ(Get(d, 0x2000).payload, fresh.Block(0x2000));
    EXPECT_EQ(d.ClockOffset(), fresh.ClockOffset());

    EXPECT_TRUE(d.Exchange(0, Request(0x2900, "")).bReboot);

    Reply scan = Get(d, 0x5600);
    // A point takes 36 bytes, with the name in the first 32, the security type at 32 and the level
    // at 33. The second point's name therefore starts at 36.
    ASSERT_EQ(scan.payload.size() % 36, 0u);
    const auto points = Device::AccessPoints(Bus(2), 0);
    ASSERT_EQ(scan.payload.size() / 36, points.size());
    EXPECT_EQ(Field(scan.payload, 36, 32), points[1].name);
}

// Turns on one fault at a time and checks that the answer is wrong in just the way the switch
// names. Text that is not a known switch with a usable number must be turned down.
TEST(FakeConfigDevice, FaultSwitchesBreakTheAnswersAsNamed)
{
    Device::FaultSwitch f;
    // "slow" lacks its number, "refuse 0" would name the result that means success, and "loud" is
    // no switch.
    EXPECT_FALSE(Device::ParseFault("slow", f));
    EXPECT_FALSE(Device::ParseFault("refuse 0", f));
    EXPECT_FALSE(Device::ParseFault("loud", f));
    ASSERT_TRUE(Device::ParseFault("slow 3000", f));
    EXPECT_EQ(Device::FaultName(f), "slow 3000");

    // Builds a new device for each call, so faults do not mix. The pointer returned lives until
    // the end of the full expression, long enough for the Exchange chained to it.
    auto with = [](const char* fault) {
        std::unique_ptr<Device> d(new Device(Bus(3), 2));
        Device::FaultSwitch s;
        EXPECT_TRUE(Device::ParseFault(fault, s)) << fault;
        d->SetFault(s);
        return d;
    };
    Device::Answer a = with("slow 3000")->Exchange(0, Request(0x2000, ""));
    EXPECT_EQ(a.dwDelayMs, 3000u);
    EXPECT_TRUE(Open(a).sumOk);
    EXPECT_TRUE(with("silent")->Exchange(0, Request(0x2000, "")).bSilent);
    EXPECT_EQ(with("refuse 36")->Exchange(0, Request(0x2000, "")).cResult, 36);
    EXPECT_FALSE(Open(with("badsum")->Exchange(0, Request(0x2000, ""))).sumOk);
    Reply shortReply = Open(with("short")->Exchange(0, Request(0x2000, "")));
    EXPECT_TRUE(shortReply.sumOk);
    // The checksum of this reply is right and just its payload is too small, so a reader has to
    // check the size as well as the sum.
    EXPECT_LT(shortReply.payload.size(), 231u);
    // The length is read straight from the body: 1100 is more than the 1024 bytes that follow it,
    // so Open would give no frame.
    EXPECT_EQ(GetU32(with("longlen")->Exchange(0, Request(0x2000, "")).body, 0), 1100u);

    auto over = with("overcount");
    Reply info = Open(over->Exchange(0, Request(0x2000, "")));
    // The count of video inputs is at 145 and that of alarm inputs at 149. With 255 in them, a
    // page that believed the block would go far past this vehicle's three cameras.
    for (size_t at = 145; at <= 150; ++at)
        EXPECT_EQ(static_cast<uint8_t>(info.payload[at]), 255) << at;
    EXPECT_EQ(info.payload.substr(0, 56).find('\0'), std::string::npos) << "a name without its NUL";
    const std::string scan = Open(over->Exchange(0, Request(0x5600, ""))).payload;
    EXPECT_NE(scan.size() % 36, 0u);
    // The division drops the incomplete point at the end of the payload, so the index arithmetic
    // below stays within whole points.
    const size_t whole = scan.size() / 36;
    ASSERT_EQ(whole, Device::AccessPoints(Bus(3), 2).size() + 2) << "every point, then a level 0 and a level 7 one";
    // The device's usual points have levels 1 to 5; 0 and 7 lie on either side of that range.
    EXPECT_EQ(static_cast<uint8_t>(scan[36 * (whole - 2) + 33]), 0);
    EXPECT_EQ(scan.substr(36 * (whole - 2), 32).find('\0'), std::string::npos) << "a name without its NUL";
    EXPECT_EQ(static_cast<uint8_t>(scan[36 * (whole - 1) + 33]), 7);
}

// Saves one device as text lines and loads them into a second, which must then hold the same
// changed block and the same clock.
TEST(FakeConfigDevice, StateLinesCarryEveryBlockAndTheClock)
{
    Device d(Bus(), 5);
    Set(d, 0x6500, Bytes({1, 1, 1, 1, 1}));
    Set(d, 0x0400, Bytes({0xDD, 0x07, 1, 2, 3, 4, 5}));
    Device copy(Bus(), 5);
    for (const std::string& line : d.SaveState())
        EXPECT_TRUE(copy.LoadLine(line)) << line;
    EXPECT_EQ(copy.Block(0x6600), Bytes({1, 1, 1, 1, 1}));
    // The clock is saved as an offset, so the two can be compared without regard to the time that
    // passes between saving and loading.
    EXPECT_EQ(copy.ClockOffset(), d.ClockOffset());
    // A damaged line changes nothing.
    EXPECT_FALSE(copy.LoadLine("block 0x6600 0101"));
    // The line above gives two bytes for a block of five; this one names a block the device does
    // not have.
    EXPECT_FALSE(copy.LoadLine("block 0x9900 00"));
    EXPECT_EQ(copy.Block(0x6600), Bytes({1, 1, 1, 1, 1}));
}

namespace {
bool IsPrivate(const std::string& address)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    // In the middle range 172.16 and 172.31 are in, while 172.32 is out.
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}
}

// Walks a fleet and checks that the defaults of each device are plausible and agree between
// blocks. The sets declared before the loop collect what the fleet shows as a whole, and the last
// checks demand full variety there.
TEST(FakeConfigDevice, TheNetworkSideLooksLikeARealDevice)
{
    Device bus(Bus(6), 3);
    // The last bytes are the vehicle's number in hexadecimal, 0x2711 for 10001. The wireless MAC
    // differs from the wired one in the third byte.
    EXPECT_EQ(Field(bus.Block(0x0500), 0, 24), "00:1A:2B:00:27:11") << "vehicle 10001";
    EXPECT_EQ(Field(bus.Block(0x5700), 0, 24), "00:1A:2C:00:27:11");

    const CFakeFleet fleet(60);
    std::set<std::string> macs;
    std::set<int> types, levels;
    std::set<size_t> counts;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        const CFakeFleet::Vehicle& v = fleet.Vehicles()[i];
        // The device is built from the vehicle and its index, so both have a part in the defaults
        // checked here.
        Device d(v, i);
        const std::string who = v.idno;
        const std::string net = Get(d, 0x0500).payload;
        macs.insert(Field(net, 0, 24));
        // These are three address fields of 16 characters; the mask has its own field at 40,
        // between the first two.
        for (size_t at : {24, 56, 182})
            EXPECT_TRUE(IsPrivate(Field(net, at, 16))) << who << " at " << at << ": " << Field(net, at, 16);
        EXPECT_EQ(Field(net, 40, 16), "255.255.255.0") << who;
        EXPECT_EQ(GetU16(net, 218), 80) << who;
        const std::string ntp = Get(d, 0x0F00).payload;
        EXPECT_EQ(ntp[0], 1) << who;
        EXPECT_EQ(Field(ntp, 3, 81), "pool.ntp.org") << who;
        EXPECT_FALSE(Field(Get(d, 0x1300).payload, 136, 32).empty()) << who << ": a mail password to keep secret";

        // Three to eight networks in range, the device linked to the first with its security and level.
        const std::string scan = Get(d, 0x5600).payload;
        ASSERT_EQ(scan.size() % 36, 0u) << who;
        const size_t n = scan.size() / 36;
        EXPECT_GE(n, 3u) << who;
        EXPECT_LE(n, 8u) << who;
        counts.insert(n);
        EXPECT_EQ(Get(d, 0x5600).payload, scan) << who << ": the same every time";
        // Kept per device, because the rule about variety below applies to a single list and not
        // just to the fleet.
        std::set<int> own, ownLevels;
        for (size_t k = 0; k < n; ++k) {
            const int type = static_cast<uint8_t>(scan[36 * k + 32]), level = static_cast<uint8_t>(scan[36 * k + 33]);
            EXPECT_LE(type, 3) << who;
            EXPECT_GE(level, 1) << who;
            EXPECT_LE(level, 5) << who;
            own.insert(type);
            ownLevels.insert(level);
        }
        // There are four types, 0 to 3, so a list of three cannot show them all. The same goes for
        // the five levels and a list of four.
        if (n >= 4) {
            EXPECT_EQ(own.size(), 4u) << who << ": every security type";
        }
        if (n >= 5) {
            EXPECT_EQ(ownLevels.size(), 5u) << who << ": every level";
        }
        types.insert(own.begin(), own.end());
        levels.insert(ownLevels.begin(), ownLevels.end());
        const std::string link = Get(d, 0x5900).payload;
        EXPECT_EQ(Field(link, 0, 32), Field(scan, 0, 32)) << who;
        EXPECT_FALSE(Field(link, 32, 64).empty()) << who;
        // The link block holds level and type the other way round from the scan: level at 97 and
        // type at 98, against type at 32 and level at 33.
        EXPECT_EQ(link[97], scan[33]) << who;
        EXPECT_EQ(link[98], scan[32]) << who;
        EXPECT_NE(link[98], 0) << who << ": a secured link, which a Set must keep";
        const std::string wifi = Get(d, 0x5700).payload;
        EXPECT_TRUE(IsPrivate(Field(wifi, 24, 16))) << who;
        EXPECT_EQ(wifi[89], 1) << who;

        // The cameras' protocols, the last one's not among the three the page lists.
        const std::string serial = Get(d, 0x0B00).payload;
        // The block has four entries of 42 bytes for camera buses and a fifth, at 168, for RS232.
        // A vehicle with fewer cameras uses as many of the four as it has.
        const size_t buses = static_cast<size_t>(std::min(v.nChannels, 4));
        for (size_t e = 0; e < buses; ++e) {
            const std::string name = Field(serial, 42 * e + 1, 32);
            const bool listed = name == "PELCO-P" || name == "PELCO-D" || name == "Sony EVI-D100/P";
            // With three buses the first two must carry listed names and the third must not; with
            // a single bus that one is the unlisted case.
            EXPECT_EQ(listed, e + 1 < buses) << who << " bus " << e << ": " << name;
            EXPECT_LE(GetU32(serial, 42 * e + 33), 10u) << who;
            EXPECT_EQ(static_cast<uint8_t>(serial[42 * e + 40]), e + 1) << who;
        }
        // The field holds a number that stands for the speed, not the speed itself: 6 is 9600.
        EXPECT_EQ(GetU32(serial, 168 + 33), 6u) << who << ": RS232 at 9600";

        // Two data centres in use.
        const std::string centres = Get(d, 0x3300).payload;
        int enabled = 0;
        for (size_t c = 0; c < 7; ++c) {
            // A centre's record has its index at byte 0, the switch at 1, the port at 3 and the
            // address at 5. A centre that is switched off is checked for its index alone.
            const size_t at = 104 * c;
            EXPECT_EQ(static_cast<uint8_t>(centres[at]), c) << who;
            if (!centres[at + 1])
                continue;
            ++enabled;
            EXPECT_TRUE(IsPrivate(Field(centres, at + 5, 20))) << who;
            EXPECT_NE(GetU16(centres, at + 3), 0) << who;
            EXPECT_FALSE(Field(centres, at + 25, 76).empty()) << who;
        }
        EXPECT_EQ(enabled, 2) << who;

        // Every bound port is its own, so the defaults pass the page's duplicate check.
        const std::string ports = Get(d, 0x6800).payload;
        // A port of 0 counts as not bound and is left out; otherwise the unused places would look
        // like duplicates.
        std::set<uint16_t> seen;
        size_t bound = 0;
        for (size_t at = 0; at < 136; at += 2)
            if (GetU16(ports, at)) {
                ++bound;
                seen.insert(GetU16(ports, at));
            }
        EXPECT_EQ(seen.size(), bound) << who;
        // A vehicle with six channels binds 4 + 18 + 16 = 38 of the block's 68 places.
        EXPECT_EQ(bound, 4u + 3 * static_cast<size_t>(v.nChannels) + 16) << who;
    }
    EXPECT_EQ(macs.size(), fleet.Vehicles().size()) << "every device its own MAC";
    // These hold for the fleet together, so a smaller fleet or other defaults can fail them
    // although each device is sound.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(levels, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(counts, (std::set<size_t>{3, 4, 5, 6, 7, 8})) << "every list length from three to eight";
}

// Compares the device's paged search replies with what the recordings object returns for the same
// vehicle, day and span. Both must give the same files in the same order.
TEST(FakeConfigDevice, SearchesPageThroughThePlatformsRecordingsOfTheDay)
{
    CFakeRecordings recordings;
    // A fixed day keeps the expected dates, and what the device still holds, independent of the
    // day the test runs.
    recordings.SetToday(2026, 12, 14);
    const CFakeFleet::Vehicle bus = Bus(3);
    Device d(bus, 0, &recordings);
    EXPECT_EQ(Criteria(1, 0x7F, 5, 8 * 3600, 9 * 3600 + 30 * 60, 1),
              Bytes({1, 0x7F, 0xEA, 0x07, 12, 5, 8, 0, 0, 0xEA, 0x07, 12, 5, 9, 30, 0, 1, 0, 0, 0}));

    const struct {
        const char* name;
        uint16_t command;
        int fileKind;
        // The most entries a reply may hold follows from the frame's 1024 bytes, less 16 for the
        // frame and 8 for the two counts: six of 147 take 882 and seven would take 1029, while
        // seven of 140 take 980 and eight would take 1120.
        size_t entry, most;
        uint32_t from, to;
    } cases[] = {{"recordings of the day", 0x2D00, 2, 147, 6, 0, 86399},
                 {"recordings of the morning", 0x2D00, 2, 147, 6, 6 * 3600, 12 * 3600},
                 {"pictures of the day", 0x2E00, 1, 140, 7, 0, 86399}};
    for (const auto& c : cases) {
        for (uint8_t channel = 0; channel < 3; ++channel) {
            const auto files = recordings.Search(bus, 2026, 12, 14, true, c.fileKind, channel, -1, c.from, c.to);
            // More files than fit in one reply, or the paging would not be tested.
            ASSERT_GT(files.size(), c.most) << c.name;
            const uint8_t kind = c.command == 0x2D00 ? 0x7F : 0x1F;
            std::vector<std::string> names;
            uint32_t total = 0;
            // Ask as a panel does, from the entry after the last one received, until the total is in.
            do {
                const std::string r = Get(d, c.command,
                                          Criteria(channel, kind, 14, c.from, c.to,
                                                   static_cast<uint32_t>(names.size() + 1)))
                                          .payload;
                total = GetU32(r, 0);
                const uint32_t n = GetU32(r, 4);
                // A reply starts with the total and the number of entries in this page, 4 bytes
                // each, and the entries follow without gaps.
                ASSERT_EQ(r.size(), 8 + n * c.entry) << c.name;
                ASSERT_LE(n, c.most) << c.name;
                // An empty page before the total is reached would keep this loop going for ever;
                // the assertion leaves the test instead.
                ASSERT_GT(n, 0u) << c.name;
                for (uint32_t k = 0; k < n; ++k)
                    names.push_back(Field(r, 8 + k * c.entry, 128));
                // True after the first page alone: later on the names gathered outnumber the
                // entries of the page.
                if (names.size() == n) {
                    // The first entry in full: path, times and size as the platform lists it.
                    const std::string e = r.substr(8, c.entry);
                    // The name fills the first 128 bytes. The start time follows, with the year at
                    // 128, the month and day at 130, and the hour, minute and second from 132.
                    EXPECT_EQ(GetU16(e, 128), 2026);
                    EXPECT_EQ(e.substr(130, 2), Bytes({12, 14})) << c.name;
                    EXPECT_EQ(static_cast<uint8_t>(e[132]), files[0].start / 3600) << c.name;
                    EXPECT_EQ(static_cast<uint8_t>(e[134]), files[0].start % 60) << c.name;
                    // A recording has its end time at 135, which puts the hour at 139 and the size
                    // at 142. A picture has no end time, so its size is at 135.
                    if (c.fileKind == 2) {
                        EXPECT_EQ(static_cast<uint8_t>(e[139]), files[0].end / 3600) << c.name;
                        EXPECT_EQ(GetU32(e, 142), files[0].size) << c.name;
                    } else {
                        EXPECT_EQ(GetU32(e, 135), files[0].size) << c.name;
                    }
                }
            } while (names.size() < total);
            ASSERT_EQ(names.size(), files.size()) << c.name;
            for (size_t k = 0; k < files.size(); ++k) {
                EXPECT_EQ(names[k], files[k].name) << c.name;
                EXPECT_EQ(names[k].compare(0, 9, "/mnt/sd1/"), 0) << names[k];
            }
        }
    }

    // A day holds alarm clips beside the normal files, and several pictures an hour.
    const auto all = recordings.Search(bus, 2026, 12, 14, true, 2, 0, -1, 0, 86399);
    size_t alarms = 0;
    // The comparison adds 1 for an alarm clip and 0 for another file.
    for (const auto& f : all)
        alarms += f.type == 1;
    EXPECT_GT(alarms, 0u);
    EXPECT_LT(alarms, all.size());
    const std::string r = Get(d, 0x2D00, Criteria(0, 0x7F, 14, 0, 86399, 1)).payload;
    // The loop covers the first page, where entry k of the reply is file k of the search; the type
    // is the last of the 147 bytes.
    for (uint32_t k = 0; k < GetU32(r, 4); ++k)
        EXPECT_EQ(static_cast<uint8_t>(r[8 + 147 * k + 146]), all[k].type);
    const auto pictures = recordings.Search(bus, 2026, 12, 14, true, 1, 1, -1, 0, 86399);
    std::vector<int> perHour(24);
    // The search ends at second 86399, so the hour is at most 23 and stays within the vector.
    for (const auto& f : pictures)
        ++perHour[f.start / 3600];
    for (int h = 0; h < 24; ++h)
        EXPECT_GE(perHour[h], 1) << h;
    EXPECT_GT(pictures.size(), 24u * 2) << "the device keeps more than the hourly uploads";
    // The flag after the date is all that differs from the search above; with false it must give
    // fewer pictures.
    EXPECT_LT(recordings.Search(bus, 2026, 12, 14, false, 1, 1, -1, 0, 86399).size(), pictures.size());

    // A day the device does not hold, a channel it lacks, and a page beyond the end.
    EXPECT_EQ(Get(d, 0x2D00, Criteria(0, 0x7F, 1, 0, 86399, 1)).payload, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    const std::string beyond = Get(d, 0x2E00, Criteria(0, 0x1F, 14, 0, 86399, 5000)).payload;
    // Past the end the reply is still well formed: the two counts and no entries.
    EXPECT_EQ(beyond.size(), 8u);
    EXPECT_EQ(GetU32(beyond, 4), 0u);
}

// Under this fault both counts lie: the total is far too high and a page claims five entries more
// than it carries. A reader that pages until the total is reached has to stop at an empty page.
TEST(FakeConfigDevice, OvercountSearchesOverstateTheirCountsAndStopGiving)
{
    CFakeRecordings recordings;
    recordings.SetToday(2026, 12, 14);
    Device d(Bus(2), 0, &recordings);
    Device::FaultSwitch over;
    ASSERT_TRUE(Device::ParseFault("overcount", over));
    d.SetFault(over);
    for (const auto& c : {std::make_pair(0x2D00, 0x7F), std::make_pair(0x2E00, 0x1F)}) {
        const size_t entry = c.first == 0x2D00 ? 147 : 140;
        const std::string first = Get(d, c.first, Criteria(0, c.second, 14, 0, 86399, 1)).payload;
        EXPECT_EQ(GetU32(first, 0), 4000000000u);
        // The number of entries really sent comes from the payload's size, since the count in the
        // reply cannot be used.
        const size_t carried = (first.size() - 8) / entry;
        EXPECT_EQ((first.size() - 8) % entry, 0u);
        EXPECT_GT(carried, 0u);
        EXPECT_EQ(GetU32(first, 4), carried + 5) << "n beyond what the payload holds";
        // Asks for the entry after the last one carried, as a panel that goes on paging would.
        const std::string next =
            Get(d, c.first, Criteria(0, c.second, 14, 0, 86399, static_cast<uint32_t>(carried + 1))).payload;
        EXPECT_EQ(next.size(), 8u);
        EXPECT_EQ(GetU32(next, 0), 4000000000u);
        EXPECT_EQ(GetU32(next, 4), 0u) << "no entry long before the total";
    }
}

// Checks the defaults of the recording schedule, streams, titles, alarm inputs and daily restart
// on one vehicle with six cameras, with a few looks at a vehicle that has one.
TEST(FakeConfigDevice, TheScheduleSideLooksLikeARealDevice)
{
    const CFakeFleet::Vehicle bus = Bus(6);
    Device d(bus, 1);
    // Channels 1 and 2 record on weekdays, 08:00 to 18:00 with preset 1; nothing else is set.
    const std::string schedule = Get(d, 0x1D00).payload;
    // A channel's record is 205 bytes: its index, then seven days of 29. A day is four periods of
    // 7 bytes (start, end and preset) and a switch at byte 28.
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<uint8_t>(schedule[205 * c]), c);
        for (size_t day = 0; day < 7; ++day) {
            const std::string week = schedule.substr(205 * c + 1 + 29 * day, 29);
            // Days count from 0, and 1 to 5 are the weekdays, so 0 and 6 stay without a recording
            // time.
            const bool records = c < 2 && day >= 1 && day <= 5;
            EXPECT_EQ(week.substr(0, 7), records ? Bytes({8, 0, 0, 18, 0, 0, 1}) : Bytes({0, 0, 0, 0, 0, 0, 1}))
                << c << " " << day;
            for (size_t k = 1; k < 4; ++k)
                EXPECT_EQ(week.substr(7 * k, 7), Bytes({0, 0, 0, 0, 0, 0, 1})) << c << " " << day;
            EXPECT_EQ(week[28], records ? 1 : 0) << c << " " << day;
        }
    }
    EXPECT_EQ(schedule.substr(832, 4), Bytes({1, 0, 0, 0}));
    // The offset is the second channel's record (205), past its index (1) and day 0 (29), to the
    // switch of day 1 (28): byte 263.
    EXPECT_EQ(static_cast<uint8_t>(Device(Bus(1), 1).Block(0x1D00)[205 + 1 + 29 + 28]), 0) << "a channel it lacks";

    // D1 main streams at 1024 kbit/s named after the cameras, CIF sub streams at 256; titles shown.
    const std::string streams = Get(d, 0x1700, Bytes({0, 0})).payload;
    const std::string osd = Get(d, 0x1100).payload;
    for (size_t c = 0; c < 4; ++c) {
        // Main records fill the first 304 bytes, four times 76; the sub streams follow in the same
        // order.
        const std::string main = streams.substr(76 * c, 76), sub = streams.substr(304 + 76 * c, 76);
        EXPECT_EQ(Field(main, 1, 65), bus.channelNames[c]);
        // Byte 66 is the code of the picture size: 4 for D1 here and 1 for CIF below.
        EXPECT_EQ(main[66], 4) << c;
        EXPECT_EQ(GetU16(main, 73), 1024) << c;
        EXPECT_EQ(sub[66], 1) << c;
        EXPECT_EQ(GetU16(sub, 73), 256) << c;
        for (const std::string& r : {main, sub}) {
            EXPECT_GE(r[68], 1);
            EXPECT_LE(r[68], 30);
            EXPECT_GE(GetU16(r, 69), 1);
            EXPECT_LE(GetU16(r, 69), 149);
        }
        const std::string o = osd.substr(81 * c, 81);
        EXPECT_EQ(o[9], 1) << c;
        EXPECT_EQ(Field(o, 17, 64), bus.channelNames[c]);
        EXPECT_EQ(GetU16(o, 15), 558) << "the title at the bottom of a D1 picture";
    }

    // Named alarm inputs, each with its linkage on the cameras the vehicle has.
    const std::string alarms = Get(d, 0x2500).payload;
    std::set<std::string> names;
    for (size_t a = 0; a < 4; ++a) {
        const std::string in = alarms.substr(248 * a, 248);
        EXPECT_EQ(static_cast<uint8_t>(in[0]), a);
        // Gathered in a set, so the check after the loop asks for four different names in any
        // order.
        names.insert(Field(in, 2, 18));
        EXPECT_NE(GetU32(in, 223), 0u) << a;
        EXPECT_NE(GetU32(in, 228), 0u) << a;
        EXPECT_NE(GetU32(in, 233), 0u) << a;
        // The word at 228 has one bit per camera: six cameras give the mask 0x3F, and no bit above
        // it may be set.
        EXPECT_EQ(GetU32(in, 228) & ~0x3Fu, 0u) << a;
        EXPECT_EQ(in[20 + 28], 1) << "a watched schedule";
    }
    EXPECT_EQ(names, (std::set<std::string>{"Front door", "Rear door", "Panic button", "Smoke detector"}));
    // 0x17 is binary 10111: outputs 1, 2, 3 and 5.
    EXPECT_EQ(GetU32(alarms, 2 * 248 + 223), 0x17u) << "an output beyond the four the page offers";
    EXPECT_EQ(GetU32(Device(Bus(1), 0).Block(0x2500), 2 * 248 + 228), 1u) << "only the camera a vehicle has";

    // A restart at 03:00 every day.
    EXPECT_EQ(Get(d, 0x1B00).payload, Bytes({1, 7, 0, 0, 0, 0x30, 0x2A, 0, 0}));
}

// Fills each writable block with rubbish, resets the device once and compares all of them with a
// device that was never written to.
TEST(FakeConfigDevice, AResetBringsEveryBlockBack)
{
    const Device fresh(Bus(4), 2);
    Device d(Bus(4), 2);
    const struct {
        // The write code is mostly the read code plus 0x100, but for 0x3300, 0x6600 and 0x6800 it
        // is 0x100 less. Sizes are those of a write, which for the blocks made of records is
        // smaller than what a read gives.
        uint16_t get, set;
        size_t size;
    } writes[] = {{0x0500, 0x0600, 220}, {0x0B00, 0x0C00, 210}, {0x0F00, 0x1000, 84},  {0x1100, 0x1200, 81},
                  {0x1300, 0x1400, 456}, {0x1700, 0x1800, 152}, {0x1B00, 0x1C00, 9},   {0x1D00, 0x1E00, 836},
                  {0x2000, 0x2100, 231}, {0x2500, 0x2600, 248}, {0x3300, 0x3200, 104}, {0x5100, 0x5200, 38},
                  {0x5700, 0x5800, 91},  {0x5900, 0x5A00, 99},  {0x6600, 0x6500, 5},   {0x6800, 0x6700, 136}};
    for (const auto& w : writes) {
        std::string garbage(w.size, '\x5C');
        // In a record write this byte is the index, and 0x5C would be far beyond the last record;
        // 1 names one that exists.
        garbage[0] = 1;
        EXPECT_EQ(Set(d, w.set, garbage).cResult, 0) << std::hex << w.set;
        // Shows that the write took effect; without it the comparison after the reset would prove
        // nothing.
        EXPECT_NE(d.Block(w.get), fresh.Block(w.get)) << std::hex << w.get;
    }
    EXPECT_TRUE(d.Exchange(0, Request(0x0200, "")).bChanged);
    for (const auto& w : writes)
        EXPECT_EQ(Get(d, w.get, w.get == 0x1700 ? Bytes({0, 0}) : std::string()).payload, fresh.Block(w.get))
            << std::hex << w.get;
}

// Exports a device's configuration as text and applies it to others. A file is taken whole or
// refused, and a refused one must leave the device as it was, even when good lines come before the
// bad one.
TEST(FakeConfigDevice, TheConfigurationFileComesBackWholeOrNotAtAll)
{
    CFakeFleet::Vehicle other = Bus(4);
    other.idno = "20002";
    Device a(Bus(3), 2), b(other, 3);
    const std::string conf = a.ConfFile();
    // A result of 0 from rfind with position 0 means that the text starts with this line.
    EXPECT_EQ(conf.rfind("device=" + Bus(3).idno + "\n", 0), 0u);
    EXPECT_NE(conf.find("\nclock=" + std::to_string(a.ClockOffset()) + "\n"), std::string::npos);

    // Its own file changes nothing; another device's number is refused, and so is any broken line.
    EXPECT_TRUE(a.ApplyConf(conf));
    EXPECT_EQ(a.ConfFile(), conf);
    EXPECT_FALSE(b.ApplyConf(conf));
    const std::string before = b.ConfFile();
    const struct {
        const char* name;
        std::string text;
        bool applied;
    } cases[] = {
        {"named fields only", "device=" + other.idno + "\nclock=42\n", true},
        {"CRLF lines", "device=" + other.idno + "\r\nclock=43\r\n", true},
        {"no device", "clock=44\n", false},
        {"an unknown field", "device=" + other.idno + "\nclock=45\ncolour=red\n", false},
        {"a block of the wrong size", "device=" + other.idno + "\nclock=46\nblock 2000 00\n", false},
        {"a block the device lacks", "device=" + other.idno + "\nblock 7F00 00\n", false},
        {"a line that is nothing", "device=" + other.idno + "\nclock=47\nrubbish\n", false},
    };
    // Each case starts from a new device with the defaults that `before` describes, so a case that
    // was applied cannot hide a change made by a later one.
    for (const auto& c : cases) {
        Device d(other, 3);
        EXPECT_EQ(d.ApplyConf(c.text), c.applied) << c.name;
        if (!c.applied) {
            // Several refused files set the clock before their bad line, so this fails if lines
            // take effect as they are read.
            EXPECT_EQ(d.ConfFile(), before) << c.name;
        }
    }
    Device d(other, 3);
    ASSERT_TRUE(d.ApplyConf("device=" + other.idno + "\nclock=42\n"));
    EXPECT_EQ(d.ClockOffset(), 42);

    // A file for several devices ("device=*") takes every block but the device's own information.
    Device e(other, 3);
    const std::string ownInfo = e.Block(0x2000);
    // Makes sure the two blocks differ to begin with; otherwise the check that the device kept its
    // own would pass for nothing.
    ASSERT_NE(ownInfo, a.Block(0x2000));
    std::string shared = conf;
    // Replaces the first line up to its line break, which stays in place.
    shared.replace(0, shared.find('\n'), "device=*");
    ASSERT_TRUE(e.ApplyConf(shared));
    EXPECT_EQ(e.Block(0x2000), ownInfo);
    EXPECT_EQ(e.ClockOffset(), a.ClockOffset());
    for (uint16_t get : {0x0500, 0x0B00, 0x1300, 0x5900})
        EXPECT_EQ(e.Block(get), a.Block(get)) << std::hex << get;
    EXPECT_FALSE(e.ApplyConf("device=*\nclock=49\nrubbish\n"));
    // The offset is still the one from the shared file: the 49 in front of the broken line was not
    // taken.
    EXPECT_EQ(e.ClockOffset(), a.ClockOffset());

    // The status record: 380 bytes, the information block's version first.
    const std::string status = a.StatusRecord();
    ASSERT_EQ(status.size(), 380u);
    const std::string info = a.Block(0x2000);
    // The version stands at offset 104 of the information block and ends at the first NUL after
    // it; the search starts at 104 because earlier fields have NULs of their own.
    EXPECT_EQ(status.substr(0, status.find('\0')), info.substr(104, info.find('\0', 104) - 104));
}
