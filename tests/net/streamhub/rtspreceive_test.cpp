#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "iorealplay.h"
#include "sessrtsp.h"

// The live session cuts responses and interleaved RTP packets out of its receives where they lie and
// keeps only an unfinished last one: whatever the receive boundaries, the same frames must come out.
namespace {
// The session driven by hand: its requests go nowhere (no connection), the answers are fed in.
class HandSession : public CSessRTSP {
public:
    void Begin()
    {
        SendRequest();  // OPTIONS, CSeq 1
        SetWaiting(1);  // as after a connect: the PLAY answer is awaited
    }
};

struct FrameLog {
    std::vector<std::string> frames;  // frame type, stamp and bytes
    static void CALLBACK OnData(const char* data, int length, int type, uint32_t lo, uint32_t hi, void* user)
    {
        static_cast<FrameLog*>(user)->frames.push_back(std::to_string(type) + "@" + std::to_string(lo) + ":" +
                                                       std::string(data, length));
    }
};

std::string Answer(unsigned cseq, const std::string& fields = "")
{
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) + "\r\n" + fields + "\r\n";
}

// An interleaved RTP packet with the platform's 64-bit stamp in bytes 4-11.
std::string Rtp(int channel, int payloadType, uint16_t seq, bool marker, uint32_t stamp, const std::string& payload)
{
    std::string p;
    p += static_cast<char>(0x80);
    p += static_cast<char>(payloadType | (marker ? 0x80 : 0));
    p += static_cast<char>(seq >> 8);
    p += static_cast<char>(seq & 0xFF);
    for (int i = 0; i < 8; ++i)
        p += static_cast<char>(i < 4 ? (stamp >> (8 * i)) & 0xFF : 0);
    p += payload;
    std::string framed = "$";
    framed += static_cast<char>(channel);
    framed += static_cast<char>(p.size() >> 8);
    framed += static_cast<char>(p.size() & 0xFF);
    return framed + p;
}

// The handshake's answers, then two key frames (parameter sets, an IDR in FU-A fragments) each followed
// by a picture, an audio packet, and a burst of garbage between them.
std::string Stream()
{
    std::string s = Answer(1) + Answer(2) + Answer(3, "Session: 77\r\n") + Answer(4, "Session: 77\r\n") + Answer(5);
    uint16_t seq = 10;
    for (uint32_t key = 0; key < 2; ++key) {
        const uint32_t stamp = 1000 + key * 80;
        s += Rtp(2, 96, seq++, false, stamp, "\x67" + std::string(9, 'S'));
        s += Rtp(2, 96, seq++, false, stamp, "\x68" + std::string(3, 'P'));
        const std::string idr(700, static_cast<char>('a' + key));
        s += Rtp(2, 96, seq++, false, stamp, "\x7C\x85" + idr.substr(0, 300));
        s += Rtp(2, 96, seq++, false, stamp, "\x7C\x05" + idr.substr(300, 300));
        s += Rtp(2, 96, seq++, true, stamp, "\x7C\x45" + idr.substr(600));
        s += Rtp(2, 96, seq++, true, stamp + 40, "\x41" + std::string(200, static_cast<char>('p' + key)));
        s += Rtp(0, 97, 1, true, stamp + 40, std::string(60, 'u'));
        if (key == 0)
            s += "garbage!";
    }
    s += Rtp(2, 96, seq++, false, 2000, "\x67" + std::string(9, 'S'));  // ends the second key frame
    return s;
}

class RtspReceiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        play.SetDataCallback(&log, FrameLog::OnData);
    }
    // The stream in receives ending at the given offsets; each receive in a buffer of its own that is
    // overwritten once the session has returned, as a pool buffer is reused.
    std::vector<std::string> Feed(const std::string& stream, const std::vector<size_t>& cuts)
    {
        log.frames.clear();
        auto* session = new HandSession();
        session->SetOwner(&play);
        session->Begin();
        size_t from = 0;
        std::vector<char> buffer;
        for (size_t i = 0; i <= cuts.size(); ++i) {
            size_t to = i < cuts.size() ? cuts[i] : stream.size();
            buffer.assign(stream.begin() + from, stream.begin() + to);
            buffer.push_back('$');  // never read as part of the receive
            if (to > from)
                session->OnRecvData(buffer.data(), static_cast<int>(to - from), 0);
            std::fill(buffer.begin(), buffer.end(), '$');
            from = to;
        }
        EXPECT_TRUE(session->IsPlaying());
        session->SetOwner(nullptr);
        delete session;
        return log.frames;
    }
    CIORealPlay play;
    FrameLog log;
};
}

TEST_F(RtspReceiveTest, EveryBoundaryGivesTheFramesOfOneReceive)
{
    const std::string stream = Stream();
    const std::vector<std::string> whole = Feed(stream, {});
    ASSERT_EQ(6u, whole.size());  // per key frame: the key frame, the picture, the audio
    EXPECT_EQ(0x63643000, std::stoi(whole[0].substr(0, whole[0].find('@'))));
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(whole, Feed(stream, {cut}));
    }
}

// Receives shorter than a packet: the unfinished one is kept and completed across several of them.
TEST_F(RtspReceiveTest, PacketsLongerThanAReceiveComeWhole)
{
    const std::string stream = Stream();
    const std::vector<std::string> whole = Feed(stream, {});
    for (size_t receive : {1u, 3u, 5u, 64u, 333u}) {
        SCOPED_TRACE(receive);
        std::vector<size_t> cuts;
        for (size_t at = receive; at < stream.size(); at += receive)
            cuts.push_back(at);
        EXPECT_EQ(whole, Feed(stream, cuts));
    }
}
