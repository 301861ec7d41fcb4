/*
 * Builds alarm records directly from a fake fleet and then drives a running fake platform through
 * its text commands, checking both from the outside. The record tests read integers and text at
 * fixed byte offsets, so they pin the binary layout a client depends on. The console tests share a
 * fixture that starts a platform for each test, sends command lines and looks for the outcome in
 * the returned answer and the log. The last test also sends UDP requests over loopback, to show
 * that a command changes what a network client receives.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "fakeplatform.h"
#include "fakewire.h"
#include "waitfor.h"

using FakeWire::GetU16;
using FakeWire::GetU32;

namespace {
int16_t I16(const std::string& r, size_t at) { return static_cast<int16_t>(GetU16(r, at)); }
int32_t I32(const std::string& r, size_t at) { return static_cast<int32_t>(GetU32(r, at)); }
// Reads a fixed-width text field up to its first NUL. When the text fills the field there is no
// NUL, find gives npos and the whole width is returned.
std::string Text(const std::string& r, size_t at, size_t width)
{
    std::string t = r.substr(at, width);
    return t.substr(0, t.find('\0'));
}

// The first vehicle of the fleet without a fix.
size_t NoFixVehicle(const CFakeFleet& fleet)
{
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        if (!(fleet.Motion(i, 0).nStatus & CFakeRoutes::kFix))
            return i;
    }
    // The fleet size means that none was found, so callers must compare the result with the size
    // before using it as an index.
    return fleet.Vehicles().size();
}
}  // namespace

// Each alarm record carries what the client's texts of its type read.
TEST(FakeAlarms, RecordsCarryWhatTheirTypesUse)
{
    CFakeFleet fleet(40);
    const uint32_t packed = CFakeFleet::PackTime(2026, 12, 15, 9, 30, 0);
    // The value is the argument given to AlarmRecord, the at fields are what the record must hold
    // at those offsets. With -1 the record falls back to a default of its type: type 4 gives 0x5
    // at 146, while an explicit 0x9 gives 9 there.
    struct Case {
        int16_t type;
        int32_t value;
        int16_t at146;
        int32_t at148, at152, at156;
    } cases[] = {
        {4, -1, 0x5, 0, 0, 0},          {4, 0x9, 0x9, 0, 0, 0},        {54, -1, 0x5, 0, 0, 0},
        {5, 0x2, 0x2, 0, 0, 0},         {15, -1, 0x5, 0, 0, 0},        {65, 0xF, 0xF, 0, 0, 0},
        {11, -1, 0, 10520, 8000, 7210}, {61, 1, 1, 10520, 8000, 7210}, {9, -1, 1, 150, -250, 1000},
        {9, 2, 2, 150, -250, 1000},     {14, -1, 3725, 1260, 0, 0},    {2, -1, 30, 1, 0, 0},
        {12, -1, 0, 7, 0, 0},           {49, 3, 3, 0, 0, 0},           {46, -1, 3000, 4250, 0, 0},
        {87, -1, 3000, 4250, 0, 0},     {1, -1, 0, 0, 0, 0},           {1, 77, 77, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string r = fleet.AlarmRecord(0, 0, c.type, packed, "what happened", c.value);
        // Stops the test on a wrong size, since the reads below reach up to byte 428.
        ASSERT_EQ(748u, r.size());
        EXPECT_EQ(c.type, I16(r, 144));
        EXPECT_EQ(c.at146, I16(r, 146)) << c.type << " " << c.value;
        EXPECT_EQ(c.at148, I32(r, 148)) << c.type;
        EXPECT_EQ(c.at152, I32(r, 152)) << c.type;
        EXPECT_EQ(c.at156, I32(r, 156)) << c.type;
        EXPECT_EQ("what happened", Text(r, 164, 256));
        EXPECT_EQ(packed, GetU32(r, 424));
    }
    // The description stays within its 256 bytes: the value at 420 and the time at 424 are its neighbours.
    const std::string longText = fleet.AlarmRecord(0, 0, 1, packed, std::string(400, 'd'));
    // The 400 characters are cut to 256, which fill bytes 164 to 419 with no terminating NUL. A
    // reader has to limit itself by the width.
    EXPECT_EQ(std::string(256, 'd'), longText.substr(164, 256));
    EXPECT_EQ(0, I32(longText, 420));
    EXPECT_EQ(packed, GetU32(longText, 424));
}

TEST(FakeAlarms, PositionAlarmsHaveAValidFixAlsoFromAVehicleWithoutOne)
{
    CFakeFleet fleet(40);
    const size_t blind = NoFixVehicle(fleet);
    ASSERT_LT(blind, fleet.Vehicles().size()) << "the fleet has a vehicle without a fix";
    for (int16_t type : {35, 36, 38}) {
        const std::string r = fleet.AlarmRecord(blind, 0, type, 1, "");
        // The vehicle's state begins at 68 within the record, so its status word is at 84, and bit
        // 0 must be set although the vehicle itself has no fix.
        EXPECT_EQ(1u, GetU32(r, 68 + 16) & 1) << type;
        EXPECT_NE(0, I32(r, 68 + 40)) << type;
        EXPECT_NE(0, I32(r, 68 + 44)) << type;
    }
    EXPECT_EQ(0u, GetU32(fleet.AlarmRecord(blind, 0, 4, 1, ""), 68 + 16) & 1) << "other types keep the vehicle's state";
}

namespace {
class FakeAlarmConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFakePlatform::Options o;
        o.port = 0;
        o.tickMs = 0;
        // A fatal failure here skips the test body, but TearDown still runs, so Stop is also
        // called after a failed Start.
        ASSERT_TRUE(m_platform.Start(o)) << m_platform.Error();
    }
    void TearDown() override { m_platform.Stop(); }
    // Command returns true for refused lines too. Success shows as an empty answer, a refusal as a
    // message or the usage text.
    std::string Run(const std::string& line)
    {
        std::string answer;
        EXPECT_TRUE(m_platform.Command(line, answer));
        return answer;
    }
    bool Logged(const std::string& line)
    {
        // The local copy keeps begin and end on the same container. A line matches only as a
        // whole, not as a part of a longer one.
        auto log = m_platform.Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    CFakePlatform m_platform;
};
}  // namespace

TEST_F(FakeAlarmConsole, AlarmTakesANumberATypeAndAValue)
{
    const std::string idno = m_platform.Fleet().Vehicles()[3].idno;
    EXPECT_EQ("", Run("alarm " + idno + " 4 0x5"));
    // The value is accepted in hexadecimal but logged in decimal.
    EXPECT_TRUE(Logged("alarm " + idno + " type 4 value 5"));
    EXPECT_EQ("", Run("alarm " + idno + " 11 1"));
    EXPECT_TRUE(Logged("alarm " + idno + " type 11 value 1"));
    EXPECT_EQ("", Run("alarm " + idno + " 35"));
    EXPECT_TRUE(Logged("alarm " + idno + " type 35"));
    // Refused are a hex prefix without digits, negative numbers, words, and a type of 40000, which
    // is beyond the 32767 of a 16-bit signed type.
    for (const char* bad : {" 4 0x", " 4 -3", " 4 five", " -2", " 40000"})
        EXPECT_NE(std::string::npos, Run("alarm " + idno + bad).find("alarm [number] [type] [value]")) << bad;
    EXPECT_EQ("no vehicle NOBODY", Run("alarm NOBODY 4"));
}

TEST_F(FakeAlarmConsole, BurstRaisesStartEndPairsAtItsRateThenStops)
{
    EXPECT_EQ("", Run("burst 400 1"));
    EXPECT_EQ("a burst is running", Run("burst 400 1"));
    // The burst runs on after its command has returned, so the count and the closing log line are
    // checked only once it has ended.
    ASSERT_TRUE(WaitFor([&] { return !m_platform.IsBurstRunning(); }, 20000));
    EXPECT_EQ(400u, m_platform.BurstAlarmCount());
    EXPECT_TRUE(Logged("burst 400 a second for 1 s"));
    EXPECT_TRUE(Logged("burst done: 400 alarms"));
    for (const char* bad : {"burst", "burst 0 5", "burst 10", "burst 10 0", "burst x 2"})
        EXPECT_NE(std::string::npos, Run(bad).find("burst RATE SECONDS")) << bad;
}

TEST_F(FakeAlarmConsole, McSetsTheAnswerOfAKindOrSilencesIt)
{
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(INVALID_SOCKET, sock);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_platform.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Raised before each request, so the first one carries 501. A late answer to an earlier
    // request then can't pass for the current one.
    uint16_t sequence = 500;
    // The result byte of the answer, or -1 when none came: an answer is waited for generously, the
    // silence of a silenced kind for a while.
    auto ask = [&](uint8_t type, uint16_t command, DWORD wait = 10000) {
        // Set on every call because the wait differs. It limits each recv, not the whole loop.
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
        const std::string request = FakeWire::Packet(type, command, 0, std::string(200, '\0'), ++sequence);
        sendto(sock, request.data(), static_cast<int>(request.size()), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
        char answer[1500];
        for (;;) {
            const int got = recv(sock, answer, sizeof answer, 0);
            // Covers the -1 of a timeout as well as a datagram too short for ReadHead.
            if (got < 48)
                return -1;
            const FakeWire::HeadFields head = FakeWire::ReadHead(std::string(answer, static_cast<size_t>(got)));
            // An answer carries the request's command plus one, so 6/1 is answered with command 2.
            // Other datagrams are dropped and the loop reads on.
            if (head.wSequence == sequence && head.wCommand == command + 1)
                return static_cast<int>(head.cResult);
        }
    };
    EXPECT_EQ(0, ask(6, 1));
    EXPECT_EQ("", Run("mc 6/1 5"));
    EXPECT_TRUE(Logged("message centre 6/1 answers 5"));
    EXPECT_EQ(5, ask(6, 1));
    EXPECT_EQ(0, ask(6, 2)) << "other kinds as before";
    EXPECT_EQ("", Run("mc 6/1 silent"));
    // Silence always costs the full wait, hence 1500 ms instead of the default 10000.
    EXPECT_EQ(-1, ask(6, 1, 1500));
    EXPECT_EQ("", Run("mc 6/1 normal"));
    EXPECT_EQ(0, ask(6, 1));
    // A kind the platform computes its answer for is overridden too.
    EXPECT_EQ("", Run("mc 6/34 7"));
    EXPECT_EQ(7, ask(6, 34));
    // The result is a single byte, so 256 is refused. Types 0 and 1 are refused even when the line
    // is otherwise well formed.
    for (const char* bad :
         {"mc", "mc 6/1", "mc 6-1 0", "mc 6/1 256", "mc 6/1 loud", "mc 1/1 0", "mc 1/5 silent", "mc 0/3 0"})
        EXPECT_NE(std::string::npos, Run(bad).find("mc TYPE/COMMAND")) << bad;
    closesocket(sock);
}
