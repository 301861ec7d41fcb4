/*
 * Plays the server side of an RTSP session over TCP and sends a clip as H.264 in interleaved RTP,
 * with the delays and faults its script asks for. Start cuts the clip into units; Serve then reads
 * requests one by one and HandleRequest checks and answers them. PLAY runs SendClip inside
 * HandleRequest, and SendClip takes further requests between units through PollRequests, so one
 * thread does all the sending on a connection. A wrong request is mostly just recorded and still
 * answered; the records are kept under m_mutex for the test to read.
 */
#include "fakertspserver.h"
#include <cstdio>
#include <cstring>

namespace {
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Collects 6 bits per character and gives out a byte whenever 8 are there. "TQ==" is 19 and 16,
// together 1232 in 12 bits; shifted right by 4 that is 77, 'M', and the 4 bits left over are
// dropped. Padding ends the text but is not required, and empty text decodes to an empty string.
bool DecodeBase64(const std::string& text, std::string& out)
{
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        int v = Base64Value(c);
        if (v < 0)
            return false;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return true;
}

// Gives the first header of that name in any case, without its leading spaces. A missing header
// and an empty one both give "". The colon has to follow the name directly, so "Session" does not
// find "Session-Id:".
std::string Header(const std::string& request, const std::string& name)
{
    size_t at = 0;
    while (at < request.size()) {
        size_t end = request.find("\r\n", at);
        if (end == std::string::npos)
            end = request.size();
        std::string line = request.substr(at, end - at);
        if (line.size() > name.size() && _strnicmp(line.c_str(), name.c_str(), name.size()) == 0 &&
            line[name.size()] == ':') {
            size_t v = name.size() + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
        at = end + 2;
    }
    return "";
}

// RTP header with the platform's stamp: V=2, payload type, marker, sequence (big-endian), then the
// 64-bit time stamp little-endian where the standard keeps its timestamp and SSRC.
std::string RtpHead(uint8_t payloadType, bool marker, uint16_t seq, uint64_t stamp)
{
    // The head is 12 bytes, 4 and the 8 of the stamp, as long as a standard one without extras, so
    // the payload starts where a reader expects it.
    std::string h;
    h.push_back(static_cast<char>(0x80));
    h.push_back(static_cast<char>((marker ? 0x80 : 0) | payloadType));
    h.push_back(static_cast<char>(seq >> 8));
    h.push_back(static_cast<char>(seq & 0xFF));
    for (int i = 0; i < 8; ++i)
        h.push_back(static_cast<char>((stamp >> (8 * i)) & 0xFF));
    return h;
}

// Puts the 4-byte RTSP frame head before a packet: '$', the channel and the length, high byte
// first. The length has 16 bits, so a packet must stay below 65536 bytes; a full fragment from
// SendClip is 12 + 2 + 1400 = 1414 bytes, sent as 05 86.
std::string Interleaved(uint8_t channel, const std::string& packet)
{
    std::string f;
    f.push_back('$');
    f.push_back(static_cast<char>(channel));
    f.push_back(static_cast<char>(packet.size() >> 8));
    f.push_back(static_cast<char>(packet.size() & 0xFF));
    return f + packet;
}
}

// Cuts a byte stream at its 00 00 01 start codes and gives the NAL units without them. 00 00 00 01
// 67 00 00 00 01 68 gives {67} and {68}. Bytes before the first start code are dropped, and two
// start codes in a row give an empty entry, which Start skips.
std::vector<std::string> SplitAnnexB(const std::string& s)
{
    std::vector<std::string> nals;
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= s.size()) {
        bool sc3 = s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1;
        if (sc3) {
            if (start != std::string::npos) {
                size_t end = i;
                if (end > start && s[end - 1] == 0)
                    --end;  // the zero of a 4-byte start code
                nals.push_back(s.substr(start, end - start));
            }
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    // The last unit has no start code after it and runs to the end of the data.
    if (start != std::string::npos && start < s.size())
        nals.push_back(s.substr(start));
    return nals;
}

bool CFakeRtspServer::Start(const std::string& clip, const FakeRtspScript& script)
{
    m_script = script;
    m_units.clear();
    std::vector<std::string> pending;
    for (const std::string& nal : SplitAnnexB(clip)) {
        if (nal.empty())
            continue;
        pending.push_back(nal);
        int type = nal[0] & 0x1F;
        // A slice (type 1 or 5) closes a unit, and what came before it, such as parameter sets,
        // goes out with it. Each slice makes a unit of its own, and whatever follows the last
        // slice is not sent.
        if (type == 1 || type == 5) {
            m_units.push_back(pending);
            pending.clear();
        }
    }
    // Comes last, since Serve reads the script and the units without a lock and may run as soon as
    // the server listens.
    return m_tcp.Start([this](SOCKET sock, int index) { Serve(sock, index); });
}

// Takes m_mutex, which is not recursive: callers must have released it, which is why HandleRequest
// locks in small blocks of its own.
void CFakeRtspServer::Error(const std::string& text)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_errors.push_back(text);
}

std::vector<std::string> CFakeRtspServer::Errors()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_errors;
}

std::vector<std::string> CFakeRtspServer::Methods()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_methods;
}

std::vector<std::string> CFakeRtspServer::Requests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

std::string CFakeRtspServer::RtcpReply()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_rtcpReply;
}

// Takes complete frames off the front of pending. Afterwards pending is empty, begins with a
// request, or begins with a frame that has not fully arrived.
void CFakeRtspServer::ConsumeInterleaved(std::string& pending)
{
    // Interleaved frames from the client (RTCP replies) may come between requests.
    while (pending.size() >= 4 && pending[0] == '$') {
        size_t n = (static_cast<uint8_t>(pending[2]) << 8) | static_cast<uint8_t>(pending[3]);
        if (pending.size() < 4 + n)
            break;
        // Channel 3 is where SendClip puts its sender report. The first frame the client sends
        // there is kept whole, with its 4-byte head; later ones are dropped.
        if (pending[1] == 3) {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_rtcpReply.empty())
                m_rtcpReply = pending.substr(0, 4 + n);
        }
        pending.erase(0, 4 + n);
    }
}

bool CFakeRtspServer::ReadRequest(SOCKET sock, std::string& pending, std::string& request, HANDLE stop)
{
    for (;;) {
        ConsumeInterleaved(pending);
        size_t end = pending.find("\r\n\r\n");
        // A '$' still in front is an unfinished frame, and a blank line found behind it may be
        // part of its payload, so more bytes are needed first.
        if (!pending.empty() && pending[0] != '$' && end != std::string::npos) {
            request = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            return true;
        }
        std::string bytes;
        int n = FakeIo::RecvSome(sock, bytes, 30000, stop);
        // An unfinished request stays in pending, where Serve looks through it after the loop.
        if (n <= 0)
            return false;
        pending += bytes;
    }
}

void CFakeRtspServer::Serve(SOCKET sock, int index)
{
    HANDLE stop = m_tcp.StopEvent();
    Conn conn;
    conn.sock = sock;
    std::string request;
    while (ReadRequest(sock, conn.pending, request, stop)) {
        if (!HandleRequest(conn, request, stop))
            break;
    }
    // An RTSP session is ended by TEARDOWN alone: no "@@@dc" sub-packet belongs on this connection.
    if (conn.pending.find("@@@dc") != std::string::npos)
        Error("sub-packet on the RTSP connection");
    // Counted after the last check, so the errors of this connection are complete once the number
    // has risen.
    ++m_nEnded;
}

// Takes what the client has sent so far without waiting for more: the zero timeout makes select
// return at once. False tells SendClip to stop, because the client closed or an answer ended the
// connection.
bool CFakeRtspServer::PollRequests(Conn& conn, HANDLE stop)
{
    bool open = true;
    for (;;) {
        fd_set rs;
        FD_ZERO(&rs);
        FD_SET(conn.sock, &rs);
        timeval tv{0, 0};
        if (select(0, &rs, nullptr, nullptr, &tv) <= 0)
            break;
        char buf[4096];
        int n = recv(conn.sock, buf, sizeof(buf), 0);
        if (n <= 0) {
            open = false;  // what came before the close is still read
            break;
        }
        conn.pending.append(buf, n);
    }
    ConsumeInterleaved(conn.pending);
    std::string request;
    // ReadRequest waits when no request is complete, which would hold up the clip; so it is called
    // only once the end of one is in sight.
    while (conn.pending.find("\r\n\r\n") != std::string::npos && ReadRequest(conn.sock, conn.pending, request, stop)) {
        if (!HandleRequest(conn, request, stop))
            return false;
    }
    return open;
}

// False ends the connection. A failed check does not: it is recorded and the client still gets its
// answer.
bool CFakeRtspServer::HandleRequest(Conn& conn, const std::string& request, HANDLE stop)
{
    SOCKET sock = conn.sock;
    uint32_t& expectedCSeq = conn.expectedCSeq;
    bool& optionsAnsweredBadly = conn.optionsAnsweredBadly;
    // The checks below compare the whole value, so the client has to send back the timeout part
    // too.
    const std::string session = "5A17C0DE;timeout=60";
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_requests.push_back(request);
        }
        // Every line ends with CR LF: no bare LF, no bare CR.
        for (size_t i = 0; i < request.size(); ++i) {
            if (request[i] == '\n' && (i == 0 || request[i - 1] != '\r'))
                Error("bare LF");
            if (request[i] == '\r' && (i + 1 >= request.size() || request[i + 1] != '\n'))
                Error("bare CR");
        }
        size_t sp = request.find(' ');
        std::string method = request.substr(0, sp);
        size_t sp2 = request.find(' ', sp + 1);
        std::string url = request.substr(sp + 1, sp2 - sp - 1);
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_methods.push_back(method);
        }
        if (request.compare(sp2, 11, " RTSP/1.0\r\n") != 0)
            Error("request line of " + method);
        std::string cseqText = Header(request, "CSeq");
        unsigned cseq = 0;
        if (sscanf(cseqText.c_str(), "%u", &cseq) != 1 || cseq != expectedCSeq)
            Error("CSeq of " + method + ": " + cseqText);
        // Counts on from the number received, so one jump is recorded once: 7 in place of 3 is an
        // error, and then 8 is expected.
        expectedCSeq = cseq + 1;
        if (Header(request, "User-Agent") != "Quorvelle (6.1.0.1 2012-06-14)")
            Error("User-Agent of " + method);
        // rtsp://host:port/<Base64 path>[/control]
        size_t pathAt = url.find('/', 7);
        std::string encoded = pathAt == std::string::npos ? "" : url.substr(pathAt + 1);
        // The slash before an empty control part has to go before decoding, because '/' is also a
        // Base64 digit and would add 6 bits.
        if (method == "SETUP" && !encoded.empty() && encoded.back() == '/')
            encoded.pop_back();
        std::string path;
        if (!DecodeBase64(encoded, path))
            Error("URL not Base64: " + url);
        else if (!m_script.expectedPath.empty() && path != m_script.expectedPath)
            Error("path " + path);
        // Comes after the logging and the checks, so a refused request is recorded like the
        // others. The connection stays open for the client's next step.
        if (method == m_script.refuse)
            return FakeIo::SendAll(sock,
                                   "RTSP/1.0 454 Session Not Found\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n");
        std::string answer = "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) + "\r\n";
        std::string body;
        if (method == "OPTIONS") {
            // Once per connection an answer without CSeq goes out first, with the proper one right
            // behind it: the client has to pass over the first and take the second.
            if (m_script.omitCSeqOnOptions && !optionsAnsweredBadly) {
                optionsAnsweredBadly = true;
                FakeIo::SendAll(sock, "RTSP/1.0 200 OK\r\nPublic: DESCRIBE\r\n\r\n");
            }
            answer += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, SET_PARAMETER\r\n";
        } else if (method == "DESCRIBE") {
            body = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Live\r\nt=0 0\r\n";
            // The lines run to thousands of characters while Content-Length still fits the body,
            // so the client receives it whole and meets the long fields in its parser.
            if (m_script.overlongSdp) {
                body += "m=" + std::string(3000, 'v') + " 0 RTP/AVP 96\r\n";
                body += "m=video 0 RTP/AVP 96\r\na=rtpmap:96 " + std::string(5000, 'H') + "/90000\r\n";
                body += "a=x-dimensions:" + std::string(4000, '9') + "," + std::string(10, '1') + "\r\n";
            } else {
                body +=
                    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=x-dimensions:352,288\r\n"
                    "a=framerate:25.0\r\na=range: npt = 0 - 12.5\r\n";
            }
            body += "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 G726/8000/1\r\n";
            answer += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        } else if (method == "SETUP") {
            std::string transport = Header(request, "Transport");
            // The channel pairs are fixed: the first SETUP takes 0-1 and has no session yet, the
            // second takes 2-3 and must name it. SendClip relies on this and sends sound on 0 and
            // pictures on 2.
            if (transport != "RTP/AVP/TCP;unicast;interleaved=0-1" &&
                transport != "RTP/AVP/TCP;unicast;interleaved=2-3")
                Error("Transport " + transport);
            if (transport.find("2-3") != std::string::npos && Header(request, "Session") != session)
                Error("Session missing on the second SETUP");
            if (transport.find("0-1") != std::string::npos && !Header(request, "Session").empty())
                Error("Session on the first SETUP");
            answer += "Session: " + session + "\r\nTransport: " + transport + "\r\n";
        } else if (method == "PLAY") {
            if (Header(request, "Session") != session)
                Error("Session of PLAY");
            if (Header(request, "Range") != "npt=0.000-")
                Error("Range of PLAY");
            // The client gets no answer and no stream, but the connection stays open, so its own
            // timeout has to end the wait.
            if (!m_script.answerPlay)
                return true;
            // Waiting on the stop event lets a stopping server cut the delay short.
            if (m_script.playDelayMs && WaitForSingleObject(stop, m_script.playDelayMs) == WAIT_OBJECT_0)
                return false;
            answer += "Session: " + session + "\r\nRange: npt=0.000-\r\n";
        } else if (method == "SET_PARAMETER" || method == "TEARDOWN") {
            if (Header(request, "Session") != session)
                Error("Session of " + method);
        } else {
            Error("method " + method);
        }
        answer += "\r\n" + body;
        if (!FakeIo::SendAll(sock, answer))
            return false;
        // The answer is out before the first frame. The flag is set before SendClip, which can
        // come back here through PollRequests: a second PLAY is then answered but starts no second
        // clip inside the first.
        if (method == "PLAY" && !conn.playing) {
            conn.playing = true;
            return SendClip(conn, stop);
        }
    }
    return true;
}

// Sends the units in order, as often as the script's loops say. False ends the connection; true
// lets Serve go on reading requests after the clip.
bool CFakeRtspServer::SendClip(Conn& conn, HANDLE stop)
{
    SOCKET sock = conn.sock;
    if (m_script.senderReport) {
        // An RTCP sender report: version 2, type 200, and a length of 6, which counts 32-bit words
        // less one. 7 words are 28 bytes, the 4 here and the 24 of filler below.
        std::string sr;
        sr.push_back(static_cast<char>(0x80));
        sr.push_back(static_cast<char>(200));
        sr.push_back(0);
        sr.push_back(6);
        for (int i = 0; i < 24; ++i)
            sr.push_back(static_cast<char>(0x10 + i));
        if (!FakeIo::SendAll(sock, Interleaved(3, sr)))
            return false;
    }
    uint16_t seq = 100;
    // Runs on across the loops, so the script's frame numbers count from the very first unit and a
    // fault tied to one happens once, not in each loop.
    int unitIndex = 0;
    // The clock's pace: the next unit's time, and how many units since that time was set.
    DWORD paceBase = GetTickCount();
    uint32_t paced = 0;
    for (int loop = 0; loop < m_script.loops; ++loop) {
        for (const auto& unit : m_units) {
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
                return false;
            // Tested before sending, so exactly that many units have gone out; 0 closes before the
            // first.
            if (unitIndex == m_script.closeAfterFrames)
                return false;
            std::string out;
            if (unitIndex == 0 && !m_script.streamHeader.empty())
                out += Interleaved(0, RtpHead(99, true, 6, 0) + m_script.streamHeader);
            // These bytes stand outside any frame and hold no '$', so the client has to skip them
            // to find the next frame.
            if (unitIndex == m_script.garbageBeforeFrame) {
                out += std::string("\x01\x02garbage\xff\x00\x7f", 13);
                out += std::string(m_script.garbageBurst, 'x');
            }
            if (unitIndex == m_script.badLengthAtFrame) {
                std::string bad = "$";
                // Announces 0xFFF0, 65520 bytes, on the picture channel, of which only the 12 of
                // the RTP head follow.
                bad.push_back(2);
                bad.push_back(static_cast<char>(0xFF));
                bad.push_back(static_cast<char>(0xF0));
                out += bad + RtpHead(96, true, seq, 0);  // the rest never comes: the stream is cut short
                FakeIo::SendAll(sock, out);
                return false;
            }
            uint64_t stamp = StampOf(unitIndex);
            for (size_t n = 0; n < unit.size(); ++n) {
                const std::string& nal = unit[n];
                int type = nal[0] & 0x1F;
                bool vcl = type == 1 || type == 5;
                bool last = n + 1 == unit.size();
                if (nal.size() <= 1400) {
                    // The marker goes on the packet that ends the unit's slice and tells the
                    // client the picture is complete; parameter sets go without it.
                    out += Interleaved(2, RtpHead(96, vcl && last, seq++, stamp) + nal);
                    continue;
                }
                // The NAL's first byte is not sent as it is: the two bytes before each fragment
                // carry its parts. For 0x65 they are 7C 85 on the first fragment, 7C 05 in the
                // middle and 7C 45 on the last. A NAL of 3000 bytes goes out as 1400, 1400 and
                // 199.
                size_t at = 1;
                int fragment = 0;
                while (at < nal.size()) {
                    size_t take = nal.size() - at < 1400 ? nal.size() - at : 1400;
                    std::string fu;
                    fu.push_back(static_cast<char>((nal[0] & 0xE0) | 28));
                    uint8_t header = static_cast<uint8_t>(nal[0] & 0x1F);
                    if (at == 1)
                        header |= 0x80;
                    if (at + take >= nal.size())
                        header |= 0x40;
                    fu.push_back(static_cast<char>(header));
                    fu += nal.substr(at, take);
                    bool end = at + take >= nal.size();
                    std::string packet = Interleaved(2, RtpHead(96, vcl && last && end, seq++, stamp) + fu);
                    // The packet was built first and has used up its sequence number, so leaving
                    // it out shows the client a hole in the numbering.
                    if (!(unitIndex == m_script.gapInFuaOfFrame && fragment == 1))
                        out += packet;
                    at += take;
                    ++fragment;
                }
            }
            if (m_script.audioAfterFrame && unitIndex == 1) {
                // Later than the picture's stamp: the client gives it the picture's.
                out += Interleaved(0, RtpHead(97, true, 7, stamp + 5000) + std::string(40, '\x55'));
            }
            const bool clocked = m_script.frameIntervalMs && m_script.paceByClock;
            // With the clock, requests are looked for about once a second: at 40 ms on every 26th
            // unit. An interval of 0 makes clocked false, so the division is not reached.
            const bool poll = !clocked || (unitIndex + 1) % (1000 / m_script.frameIntervalMs + 1) == 0;
            // The unit goes out as whole frames before requests are answered, so an answer cannot
            // land in the middle of a frame.
            if (!FakeIo::SendAll(sock, out) || (poll && !PollRequests(conn, stop)))
                return false;
            ++unitIndex;
            ++m_nUnitsSent;
            if (clocked) {
                ++paced;
                // Reckoned from the base and not from the last sleep, so late wake-ups do not add
                // up: at 40 ms the 25th unit is followed by a wait until 1000 ms after the base.
                const DWORD due = paceBase + paced * m_script.frameIntervalMs;
                // The signed difference stays right when the tick count wraps round to 0.
                const int early = static_cast<int>(due - GetTickCount());
                if (early > 0) {
                    // A sleep stays in this process; a wait on the stop event is a wineserver round trip.
                    // The stop is seen at the next unit.
                    Sleep(static_cast<DWORD>(early));
                } else if (early < -1000) {
                    // More than a second behind, the pace starts afresh from now; otherwise the
                    // units that are overdue would go out in one burst.
                    paceBase = GetTickCount();
                    paced = 0;
                }
            } else if (m_script.frameIntervalMs) {
                // Waits the full interval after each unit, so the time spent sending comes on top.
                // A stop ends the wait early and is seen at the next unit.
                WaitForSingleObject(stop, m_script.frameIntervalMs);
            }
        }
    }
    return m_script.holdAfterClip;
}
