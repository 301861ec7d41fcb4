// The fake platform's listen, talk and broadcast server, spoken to by hand over a socket: what it
// sends, how fast, what it refuses and what it makes of the client's sound.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "fakeg711.h"
#include "faketonemeter.h"
#include "fakevoiceserver.h"
#include "fakewire.h"
#include "tone.h"
#include "waitfor.h"

using namespace FakeWire;

namespace {
std::string U32(uint32_t v)
{
    std::string s;
    PutU32(s, v);
    return s;
}

// Three vehicles: "A1" (index 0) and "B2" (index 1) online, "C3" (index 2) offline.
bool FindVehicle(const std::string& idno, size_t& index, bool& online)
{
    // An offline vehicle is found with online false, an unknown one is not found at all; the
    // server logs the two differently although it refuses both with the same result.
    static const std::map<std::string, std::pair<size_t, bool>> fleet = {
        {"A1", {0, true}}, {"B2", {1, true}}, {"C3", {2, false}}};
    auto it = fleet.find(idno);
    if (it == fleet.end())
        return false;
    index = it->second.first;
    online = it->second.second;
    return true;
}

// A client of the media session: the request (type 3, command 3, the 48-byte body), then
// sub-packets both ways.
class CVoiceClient {
public:
    ~CVoiceClient()
    {
        if (m_sock != INVALID_SOCKET)
            closesocket(m_sock);
    }
    bool Open(uint16_t port, uint32_t kind, const std::string& device, uint32_t channel = 0)
    {
        m_sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (connect(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        // The body is 4 bytes of kind, 32 of device text and three numbers of 4 bytes, 48 in all.
        std::string body = U32(kind);
        PutText(body, device, 32);
        body += U32(channel) + U32(0) + U32(0);
        if (!Send(Head(3, 3, 0, 96, 1) + body))
            return false;
        std::string answer;
        if (!FakeIo::RecvExact(m_sock, 48, answer, 10000, nullptr))
            return false;
        const HeadFields head = ReadHead(answer);
        // True means only that the session was accepted. Whether the vehicle takes part comes
        // later, as a sub-packet of kind 5, so Open also succeeds for a busy or unknown vehicle.
        return head.cType == 3 && head.wCommand == 4 && head.cResult == 0;
    }
    bool Send(const std::string& bytes) { return FakeIo::SendAll(m_sock, bytes); }
    // The next sub-packet from the server; false on close or after 10 s.
    bool Next(int& kind, std::string& sub)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            bool got = false;
            // One receive may bring several sub-packets. The first is handed out, the rest wait in
            // m_queued, and an incomplete tail stays in m_pending for the next receive.
            TakeSubPackets(m_pending, [&](int k, const std::string& s) {
                if (got) {
                    m_queued.push_back({k, s});
                    return;
                }
                kind = k;
                sub = s;
                got = true;
            });
            // Order is kept because more is received only when the queue is empty: while something
            // is queued, m_pending holds no complete sub-packet that could overtake it.
            if (!got && !m_queued.empty()) {
                kind = m_queued.front().first;
                sub = m_queued.front().second;
                m_queued.erase(m_queued.begin());
                got = true;
            }
            if (got)
                return true;
            // The limit is checked before each receive, which may itself wait up to 10 s, so a
            // call can last longer than 10 s in total.
            if (GetTickCount() - start > 10000 || FakeIo::RecvSome(m_sock, m_pending, 10000, nullptr) <= 0)
                return false;
        }
    }
    // Ends the traffic both ways but keeps the socket, which the destructor closes; Next may still
    // be called afterwards.
    void Close() { shutdown(m_sock, SD_BOTH); }

private:
    SOCKET m_sock = INVALID_SOCKET;
    std::string m_pending;
    std::vector<std::pair<int, std::string>> m_queued;
};

// The 16 bytes that announce the sound. 160 samples at 8000 a second make the 20 ms of one frame.
// The listen test compares the server's head with this byte for byte, and talk and broadcast send
// it as the client's own.
std::string AudioHead(uint32_t codec)
{
    std::string h = "RFAH";
    PutU16(h, static_cast<uint16_t>(codec));
    PutU16(h, 1);
    PutU32(h, 8000);
    PutU16(h, 16);
    PutU16(h, 160);
    return h;
}

class FakeVoiceServer : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    }
    void TearDown() override
    {
        // Stopped while Winsock is still up and while `mutex` and `log`, which the server's log
        // callback uses, still exist.
        server.Stop();
        WSACleanup();
    }
    void Start(uint32_t codec)
    {
        // The callback takes the mutex because the server may log while a test is reading the
        // lines.
        ASSERT_TRUE(server.Start(codec, FindVehicle, [this](const std::string& line) {
            std::lock_guard<std::mutex> g(mutex);
            log.push_back(line);
        }));
    }
    bool Logged(const std::string& line)
    {
        std::lock_guard<std::mutex> g(mutex);
        for (const auto& l : log)
            if (l == line)
                return true;
        return false;
    }
    // Counts ended sessions, not open ones. A test that opens several clients in turn raises the
    // count by one each time, and can then take the newest session from the back of the list.
    bool Ended(size_t count)
    {
        const auto sessions = server.Sessions();
        size_t ended = 0;
        for (const auto& s : sessions)
            ended += s.ended ? 1 : 0;
        return ended >= count;
    }
    CFakeVoiceServer server;
    std::mutex mutex;
    std::vector<std::string> log;
};
}

TEST(FakeVoiceTones, AreSteadyPerIndexAndFarApartBetweenNeighbours)
{
    std::vector<int> seen;
    // From 300 to 3000 Hz in steps of 50 there are 55 tones, so 53 indices can all differ.
    for (size_t i = 0; i < 53; ++i) {
        const int hz = CFakeVoiceServer::ToneHz(i);
        EXPECT_GE(hz, 300);
        EXPECT_LE(hz, 3000);
        EXPECT_EQ(0, hz % 50);
        EXPECT_EQ(hz, CFakeVoiceServer::ToneHz(i));
        for (int other : seen)
            EXPECT_NE(other, hz) << "index " << i;
        if (i > 0) {
            // Neighbouring vehicles must be at least 300 Hz apart, so that hearing the wrong one
            // shows clearly.
            EXPECT_GE(std::abs(hz - CFakeVoiceServer::ToneHz(i - 1)), 300) << "index " << i;
        }
        seen.push_back(hz);
    }
}

TEST_F(FakeVoiceServer, TheAddressAnswerNamesTheServerAndTheCodec)
{
    Start(FakeG711::kMulaw);
    struct Case {
        uint32_t requestKind, blockKind;
        bool ours;
    };
    // The server answers only for request kind 1 with block kinds 2, 3 and 4, the kinds that open
    // listen, talk and broadcast; the rest it must leave to others.
    const Case cases[] = {{1, 2, true},  {1, 3, true},  {1, 4, true}, {1, 1, false},
                          {1, 5, false}, {2, 2, false}, {2, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.requestKind) + "/" + std::to_string(c.blockKind));
        // Starts at a value other than 0, so that the 0 expected below must have been written by
        // the call.
        uint8_t result = 9;
        std::string body;
        ASSERT_EQ(c.ours, server.AnswerAddress(c.requestKind, c.blockKind, result, body));
        if (!c.ours)
            continue;
        EXPECT_EQ(0, result);
        ASSERT_EQ(208u, body.size());
        EXPECT_EQ(server.Port(), GetU16(body, 198)) << "the record's port";
        EXPECT_EQ("127.0.0.1", std::string(body.c_str() + 132));
        EXPECT_EQ(FakeG711::kMulaw, GetU32(body, 204)) << "the codec after the 204-byte record";
    }
}

// Listen: result 0, the head of the codec, then 20 ms frames of the vehicle's tone, no faster than
// real time.
TEST_F(FakeVoiceServer, ListenSendsTheVehiclesToneInRealTime)
{
    for (uint32_t codec : {FakeG711::kAlaw, FakeG711::kMulaw, FakeG711::kPcm16}) {
        SCOPED_TRACE(FakeG711::CodecName(codec));
        // The first pass stops a server that was never started, which must do no harm; later
        // passes stop the one with the previous codec.
        server.Stop();
        Start(codec);
        CVoiceClient client;
        // Taken before the request goes out, so the time measured here is never shorter than the
        // server's own and a punctual frame cannot look early.
        const DWORD asked = GetTickCount();
        ASSERT_TRUE(client.Open(server.Port(), 2, "B2", 1));
        int kind = 0;
        std::string sub;
        ASSERT_TRUE(client.Next(kind, sub));
        EXPECT_EQ(5, kind);
        // A sub-packet is handed over with its 8-byte head, so its content starts at 8; for kind 5
        // that is the result.
        EXPECT_EQ(0u, GetU32(sub, 8));
        ASSERT_TRUE(client.Next(kind, sub));
        EXPECT_EQ(12, kind);
        EXPECT_EQ(AudioHead(codec), sub.substr(8));
        std::vector<int16_t> heard;
        int early = 0;
        // Frame 50, the last of the 51, is due after 1000 ms and counts as early if it comes
        // before 980. It also takes the sound sent past the 1.0 s checked at the end.
        for (int frame = 0; frame < 51; ++frame) {
            ASSERT_TRUE(client.Next(kind, sub));
            ASSERT_EQ(4, kind);
            // Frame n is due n x 20 ms after the request came: never earlier (a loaded machine may
            // only make it later). A tick's granularity is allowed for.
            if (GetTickCount() - asked + 20 < frame * 20u)
                ++early;
            // After the 8-byte head come four numbers: at 12 the length of the sound, at 16 its
            // time stamp. The sound itself starts at 24.
            ASSERT_EQ(sub.size() - 24, GetU32(sub, 12));
            EXPECT_EQ(frame * 20000u, GetU32(sub, 16)) << "the time stamp in microseconds";
            const std::vector<int16_t> pcm = FakeG711::Decode(codec, sub.substr(24));
            // Every codec must give 160 samples, however many bytes it packs them into.
            ASSERT_EQ(160u, pcm.size());
            heard.insert(heard.end(), pcm.begin(), pcm.end());
        }
        EXPECT_EQ(0, early) << "frames ahead of their time";
        // "B2" has index 1 in the fleet, so its tone and not that of "A1" must be the loudest.
        EXPECT_EQ(CFakeVoiceServer::ToneHz(1), CFakeToneMeter::LoudestHz(heard.data(), heard.size()));
        client.Close();
        ASSERT_TRUE(WaitFor([&] { return Ended(1); }));
        const auto s = server.Sessions().at(0);
        EXPECT_EQ("listen", s.kind);
        EXPECT_EQ(std::vector<std::string>{"B2"}, s.devices);
        EXPECT_EQ(1, s.channel);
        EXPECT_EQ(0u, s.refused);
        EXPECT_EQ(CFakeVoiceServer::ToneHz(1), s.toneHz);
        EXPECT_GE(s.secondsSent, 1.0);
    }
}

// A busy, offline or unknown vehicle refuses with kind 5: talk 6, listen 7; no sound follows.
TEST_F(FakeVoiceServer, BusyOfflineAndUnknownVehiclesRefuseTalkAndListen)
{
    Start(FakeG711::kAlaw);
    server.SetBusy("A1", true);
    struct Case {
        uint32_t kind;
        const char* device;
        uint32_t result;
    };
    const Case cases[] = {{3, "A1", 6}, {2, "A1", 7}, {3, "C3", 6}, {2, "C3", 7}, {3, "ZZ", 6}, {2, "ZZ", 7}};
    // Sessions pile up on the one server, so the wait is for as many ended as there were clients
    // so far.
    size_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " kind " + std::to_string(c.kind));
        CVoiceClient client;
        // The session itself opens even for a vehicle that refuses; the refusal is the first
        // sub-packet.
        ASSERT_TRUE(client.Open(server.Port(), c.kind, c.device));
        int kind = 0;
        std::string sub;
        ASSERT_TRUE(client.Next(kind, sub));
        EXPECT_EQ(5, kind);
        EXPECT_EQ(c.result, GetU32(sub, 8));
        client.Close();
        ++done;
        ASSERT_TRUE(WaitFor([&] { return Ended(done); }));
        // Next hands out what is already queued before it receives, so sound that had come along
        // with the refusal would be found here.
        EXPECT_FALSE(client.Next(kind, sub)) << "nothing after the refusal: " << kind;
        const auto s = server.Sessions().back();
        EXPECT_EQ(c.result, s.refused);
        // No tone belongs to a refused session, not even for "A1", which would have one if it were
        // free.
        EXPECT_EQ(0, s.toneHz);
    }
    EXPECT_TRUE(Logged("voice: A1 is busy, refused (6)"));
    EXPECT_TRUE(Logged("voice: C3 is offline, refused (7)"));
    EXPECT_TRUE(Logged("voice: no vehicle ZZ, refused (6)"));
    EXPECT_TRUE(Logged("talk A1 ended: refused (6)"));

    // Free again: talk runs.
    server.SetBusy("A1", false);
    CVoiceClient client;
    ASSERT_TRUE(client.Open(server.Port(), 3, "A1"));
    int kind = 0;
    std::string sub;
    ASSERT_TRUE(client.Next(kind, sub));
    EXPECT_EQ(0u, GetU32(sub, 8));
}

// Talk: the vehicle speaks as in listen, and the client's head and frames are decoded by the codec
// the head names, measured and logged when the client closes.
TEST_F(FakeVoiceServer, TalkMeasuresWhatTheClientSaysInTheCodecItsHeadNames)
{
    // The server's own codec stays A-law throughout, while the cases send all three, so a session
    // that used the server's codec for the client's sound would fail two of them.
    Start(FakeG711::kAlaw);
    struct Case {
        uint32_t codec;
        int hz;
        int frames;
        const char* line;
    };
    const Case cases[] = {
        {FakeG711::kAlaw, 1000, 100, "talk A1 ended: heard 2.0 s of G.711 A-law, loudest 1000 Hz"},
        {FakeG711::kMulaw, 620, 50, "talk A1 ended: heard 1.0 s of G.711 mu-law, loudest 620 Hz"},
        {FakeG711::kPcm16, 2400, 75, "talk A1 ended: heard 1.5 s of PCM16, loudest 2400 Hz"},
    };
    size_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CVoiceClient client;
        ASSERT_TRUE(client.Open(server.Port(), 3, "A1"));
        // The head goes first, since it names the codec by which the frames after it are decoded.
        std::string out = SubPacket(12, AudioHead(c.codec));
        // 20 ms for each frame: 100 frames give 2000 ms or 16000 samples, cut below into pieces of
        // 160.
        const std::vector<int16_t> tone = MakeTone(c.hz, c.frames * 20, 12000);
        for (int f = 0; f < c.frames; ++f) {
            const std::string data = FakeG711::Encode(c.codec, tone.data() + f * 160, 160);
            // The length is taken from the encoded data because it depends on the codec: 160
            // samples are 160 bytes in G.711 and 320 in PCM16.
            out += SubPacket(4, U32(0) + U32(static_cast<uint32_t>(data.size())) + U32(f * 20000) + U32(0) + data);
        }
        // Keepalives between are passed over.
        out += SubPacket(6) + SubPacket(8);
        // The client does not close its socket here; the session is expected to end on the kind 8
        // sub-packet at the end of the stream, as in the broadcast test.
        ASSERT_TRUE(client.Send(out));
        ++done;
        ASSERT_TRUE(WaitFor([&] { return Ended(done); }));
        const auto s = server.Sessions().back();
        EXPECT_EQ("talk", s.kind);
        EXPECT_EQ(c.codec, s.codec);
        // 50 frames make a second, so 75 frames are 1.5 s.
        EXPECT_DOUBLE_EQ(c.frames / 50.0, s.seconds);
        EXPECT_EQ(c.hz, s.loudestHz);
        EXPECT_EQ(CFakeVoiceServer::ToneHz(0), s.toneHz);
        // The session is marked ended before its line is written: the line is awaited.
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(mutex);
            // Only the start of the line is compared, so it may go on after the frequency.
            for (const auto& l : log)
                if (l.compare(0, strlen(c.line), c.line) == 0)
                    return true;
            return false;
        }));
    }
}

// Broadcast: each entry of the client's list is answered with kind 23 (0, or 6 for a vehicle that
// cannot hear it), the voice measured as in talk, and nothing is sent to the client besides.
TEST_F(FakeVoiceServer, BroadcastAnswersEachListedDeviceAndMeasuresTheVoice)
{
    Start(FakeG711::kAlaw);
    server.SetBusy("B2", true);
    CVoiceClient client;
    ASSERT_TRUE(client.Open(server.Port(), 4, "A1"));
    // A count, then for each vehicle 40 bytes of text and a number of 4: 4 + 3 x 44 = 136 bytes.
    std::string list = U32(3);
    for (const char* id : {"A1", "B2", "C3"}) {
        PutText(list, id, 40);
        list += U32(0);
    }
    std::string out = SubPacket(22, list) + SubPacket(12, AudioHead(FakeG711::kAlaw));
    const std::vector<int16_t> tone = MakeTone(1500, 1000, 12000);
    for (int f = 0; f < 50; ++f) {
        const std::string data = FakeG711::Encode(FakeG711::kAlaw, tone.data() + f * 160, 160);
        out += SubPacket(4, U32(0) + U32(160) + U32(0) + U32(0) + data);
    }
    // The list in two pieces, as a client sends a long one.
    ASSERT_TRUE(client.Send(out.substr(0, 30)));
    // Gives the first 30 bytes time to arrive alone. They end inside the first entry, so the
    // server has to keep them until the rest of the list comes.
    Sleep(50);
    ASSERT_TRUE(client.Send(out.substr(30)));
    std::vector<std::pair<std::string, uint32_t>> answers;
    // One answer for each entry, in the order of the list. The device starts at 8 and the result
    // is in the last 4 of the 48 bytes.
    for (int i = 0; i < 3; ++i) {
        int kind = 0;
        std::string sub;
        ASSERT_TRUE(client.Next(kind, sub));
        ASSERT_EQ(23, kind);
        ASSERT_EQ(48u, sub.size());
        answers.push_back({std::string(sub.c_str() + 8), GetU32(sub, 44)});
    }
    EXPECT_EQ((std::vector<std::pair<std::string, uint32_t>>{{"A1", 0}, {"B2", 6}, {"C3", 6}}), answers);
    // This ends the broadcast, without the client closing its socket.
    ASSERT_TRUE(client.Send(SubPacket(8)));
    ASSERT_TRUE(WaitFor([&] { return Ended(1); }));
    const auto s = server.Sessions().at(0);
    EXPECT_EQ("broadcast", s.kind);
    EXPECT_EQ((std::vector<std::string>{"A1", "B2", "C3"}), s.devices);
    // The refused vehicles do not end the session: the voice is still taken and measured for the
    // one that answered 0.
    EXPECT_EQ((std::vector<uint32_t>{0, 6, 6}), s.answers);
    EXPECT_EQ(FakeG711::kAlaw, s.codec);
    EXPECT_DOUBLE_EQ(1.0, s.seconds);
    EXPECT_EQ(1500, s.loudestHz);
    // In a broadcast no vehicle speaks back, so there is no tone.
    EXPECT_EQ(0, s.toneHz);
    EXPECT_TRUE(Logged("broadcast to B2: answered 6"));
}
