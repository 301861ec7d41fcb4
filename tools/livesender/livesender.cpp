// A paced live-video source for the live-channel benchmark, built natively (g++, Linux) so that its
// work is not done under Wine and not counted as the client's. It answers the address request on UDP
// with a server record naming its own RTSP port, walks the RTSP exchange as the platform's media server
// does and then sends an H.264 clip as RTP interleaved on channel 2 (single NAL units up to 1400 bytes,
// FU-A beyond, the marker bit on each picture's last packet, the platform's 64-bit microsecond stamp
// little-endian in bytes 4-11).
//
// Pacing: picture k of a connection is due at PLAY + k / fps. Every picture is padded (zero bytes at the
// end of its last slice) so that the interleaved bytes of a connection reach exactly k x rate / 8 / fps
// after picture k: the asked rate holds to the byte over any whole second. Stamps are wall-clock
// microseconds of the picture's due time, so a receiver on the same machine reads its delay from them.
// A live source does not queue: a picture due while more than one picture is still unsent is dropped
// whole (its sequence numbers are skipped too), and the receiver sees the gap.
//
// Usage: livesender CLIP [rate bits/s] [fps]. Prints "udp <port> tcp <port>" on stdout; runs until
// stdin is closed or SIGTERM, then prints its counts on stdout.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int64_t NowNs(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void PutU16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& s, const std::string& text, size_t width)
{
    std::string t = text.substr(0, width);
    t.resize(width, '\0');
    s += t;
}

// The address answer: the 48-byte control header (type 3, command 2, result 0, the request's sequence),
// the 204-byte server record naming 127.0.0.1 and our RTSP port, and the u32 audio codec.
std::string AddressAnswer(uint16_t sequence, uint16_t rtspPort)
{
    std::string record;
    PutText(record, "", 4);
    PutText(record, "", 128);
    PutText(record, "127.0.0.1", 32);
    PutText(record, "", 32);
    PutText(record, "", 2);
    PutU16(record, rtspPort);
    PutText(record, "", 4);
    std::string body = record;
    PutU32(body, 0);
    std::string h;
    h += '#';
    h += static_cast<char>(8);
    PutU16(h, sequence);
    h += static_cast<char>(0);  // result
    h += static_cast<char>(3);  // type
    PutU16(h, 2);               // command
    PutU32(h, static_cast<uint32_t>(48 + body.size()));
    PutText(h, "", 32);
    PutText(h, "", 4);
    return h + body;
}

std::vector<std::string> SplitAnnexB(const std::string& s)
{
    std::vector<std::string> nals;
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                if (end > start && s[end - 1] == 0)
                    --end;
                nals.push_back(s.substr(start, end - start));
            }
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    if (start != std::string::npos && start < s.size())
        nals.push_back(s.substr(start));
    return nals;
}

// Pictures of the clip: each the NAL units up to and including its slice.
std::vector<std::vector<std::string>> Pictures(const std::string& clip)
{
    std::vector<std::vector<std::string>> units;
    std::vector<std::string> pending;
    for (const std::string& nal : SplitAnnexB(clip)) {
        if (nal.empty())
            continue;
        pending.push_back(nal);
        int type = nal[0] & 0x1F;
        if (type == 1 || type == 5) {
            units.push_back(pending);
            pending.clear();
        }
    }
    return units;
}

void AppendPacket(std::string& out, bool marker, uint16_t seq, uint64_t stamp, const char* payload, size_t n,
                  const char* prefix = nullptr, size_t prefixLength = 0)
{
    size_t length = 12 + prefixLength + n;
    out += '$';
    out += static_cast<char>(2);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(0x80);
    out += static_cast<char>((marker ? 0x80 : 0) | 96);
    out += static_cast<char>(seq >> 8);
    out += static_cast<char>(seq & 0xFF);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((stamp >> (8 * i)) & 0xFF);
    if (prefixLength)
        out.append(prefix, prefixLength);
    out.append(payload, n);
}

// One picture as interleaved RTP packets; `padding` zero bytes end its last NAL unit.
void Packetize(std::string& out, const std::vector<std::string>& unit, size_t padding, uint16_t& seq, uint64_t stamp)
{
    for (size_t n = 0; n < unit.size(); ++n) {
        bool last = n + 1 == unit.size();
        std::string nal = unit[n];
        if (last)
            nal.append(padding, '\0');
        int type = nal[0] & 0x1F;
        bool vcl = type == 1 || type == 5;
        if (nal.size() <= 1400) {
            AppendPacket(out, vcl && last, seq++, stamp, nal.data(), nal.size());
            continue;
        }
        size_t at = 1;
        while (at < nal.size()) {
            size_t take = nal.size() - at < 1400 ? nal.size() - at : 1400;
            bool end = at + take >= nal.size();
            char fu[2];
            fu[0] = static_cast<char>((nal[0] & 0xE0) | 28);
            fu[1] = static_cast<char>((nal[0] & 0x1F) | (at == 1 ? 0x80 : 0) | (end ? 0x40 : 0));
            AppendPacket(out, vcl && last && end, seq++, stamp, nal.data() + at, take, fu, 2);
            at += take;
        }
    }
}

std::string Header(const std::string& request, const char* name)
{
    size_t at = 0, n = strlen(name);
    while (at < request.size()) {
        size_t end = request.find("\r\n", at);
        if (end == std::string::npos)
            end = request.size();
        if (end - at > n && strncasecmp(request.c_str() + at, name, n) == 0 && request[at + n] == ':') {
            size_t v = at + n + 1;
            while (v < end && request[v] == ' ')
                ++v;
            return request.substr(v, end - v);
        }
        at = end + 2;
    }
    return "";
}

struct Conn {
    int fd = -1;
    std::string in;
    std::string out;
    size_t outAt = 0;
    bool playing = false;
    int64_t t0 = 0;        // monotonic ns of PLAY
    int64_t wall0 = 0;     // wall-clock us of PLAY
    int64_t next = 0;      // index of the next picture due
    uint16_t seq = 100;
    uint64_t bytes = 0;    // interleaved bytes offered (padding included)
    uint64_t sent = 0;     // pictures written to the socket
    uint64_t dropped = 0;  // pictures dropped because the receiver did not drain
    size_t lastPicture = 0;
};

struct Totals {
    uint64_t connections = 0, pictures = 0, dropped = 0, bytes = 0;
    double playingSeconds = 0;
    int64_t worstLateNs = 0;
};

class Sender {
public:
    Sender(std::vector<std::vector<std::string>> pictures, double rate, int fps)
        : m_pictures(std::move(pictures)), m_fps(fps), m_intervalNs(1000000000 / fps),
          m_bytesPerPicture(rate / 8.0 / fps)
    {
    }

    bool Start()
    {
        m_epoll = epoll_create1(0);
        m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 256) != 0)
            return false;
        m_udpPort = PortOf(m_udp);
        m_tcpPort = PortOf(m_listen);
        Watch(m_udp, EPOLLIN);
        Watch(m_listen, EPOLLIN);
        Watch(0, EPOLLIN);
        return true;
    }

    uint16_t UdpPort() const { return m_udpPort; }
    uint16_t TcpPort() const { return m_tcpPort; }

    void Run()
    {
        epoll_event events[64];
        while (!g_stop) {
            int64_t now = NowNs(CLOCK_MONOTONIC);
            int64_t due = SendDue(now);
            int timeoutMs = due == INT64_MAX ? 1000 : static_cast<int>((due - now + 999999) / 1000000);
            if (timeoutMs < 0)
                timeoutMs = 0;
            int n = epoll_wait(m_epoll, events, 64, timeoutMs);
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == 0) {
                    char b[64];
                    if (read(0, b, sizeof b) <= 0)
                        g_stop = 1;
                } else if (fd == m_udp) {
                    OnDatagrams();
                } else if (fd == m_listen) {
                    Accept();
                } else {
                    auto it = m_conns.find(fd);
                    if (it == m_conns.end())
                        continue;
                    if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !Read(*it->second))
                        Close(fd);
                    else if ((events[i].events & EPOLLOUT) && !Flush(*it->second))
                        Close(fd);
                }
            }
        }
        for (auto& c : m_conns)
            Account(*c.second);
    }

    const Totals& Counts() const { return m_totals; }

private:
    static uint16_t PortOf(int fd)
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }

    void Watch(int fd, uint32_t events, int op = EPOLL_CTL_ADD)
    {
        epoll_event e{};
        e.events = events;
        e.data.fd = fd;
        epoll_ctl(m_epoll, op, fd, &e);
    }

    void OnDatagrams()
    {
        for (;;) {
            char b[2048];
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(m_udp, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0)
                return;
            // The address request: type 3, command 1.
            if (got < 48 || b[0] != '#' || b[5] != 3 || (static_cast<uint8_t>(b[6]) | (b[7] << 8)) != 1)
                continue;
            uint16_t sequence = static_cast<uint16_t>(static_cast<uint8_t>(b[2]) | (static_cast<uint8_t>(b[3]) << 8));
            std::string answer = AddressAnswer(sequence, m_tcpPort);
            sendto(m_udp, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), n);
        }
    }

    void Accept()
    {
        for (;;) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd < 0)
                return;
            // A small send buffer: a receiver that falls behind shows as dropped pictures soon, as it
            // would behind a live camera, instead of seconds of queue.
            int sndbuf = 128 * 1024, one = 1;
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            m_conns[fd] = std::move(c);
            ++m_totals.connections;
            Watch(fd, EPOLLIN);
        }
    }

    void Close(int fd)
    {
        auto it = m_conns.find(fd);
        if (it == m_conns.end())
            return;
        Account(*it->second);
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        m_conns.erase(it);
    }

    void Account(const Conn& c)
    {
        m_totals.pictures += c.sent;
        m_totals.dropped += c.dropped;
        m_totals.bytes += c.bytes;
        if (c.playing)
            m_totals.playingSeconds += (NowNs(CLOCK_MONOTONIC) - c.t0) / 1e9;
    }

    bool Read(Conn& c)
    {
        char b[16384];
        for (;;) {
            ssize_t n = recv(c.fd, b, sizeof b, 0);
            if (n == 0)
                return false;
            if (n < 0)
                break;
            c.in.append(b, static_cast<size_t>(n));
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        for (;;) {
            // Interleaved frames from the client (RTCP answers) are skipped.
            if (!c.in.empty() && c.in[0] == '$') {
                if (c.in.size() < 4)
                    break;
                size_t n = 4 + ((static_cast<uint8_t>(c.in[2]) << 8) | static_cast<uint8_t>(c.in[3]));
                if (c.in.size() < n)
                    break;
                c.in.erase(0, n);
                continue;
            }
            size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos)
                break;
            std::string request = c.in.substr(0, end + 4);
            c.in.erase(0, end + 4);
            Answer(c, request);
        }
        return Flush(c);
    }

    void Answer(Conn& c, const std::string& request)
    {
        std::string method = request.substr(0, request.find(' '));
        std::string answer = "RTSP/1.0 200 OK\r\nCSeq: " + Header(request, "CSeq") + "\r\n";
        std::string body;
        const char* session = "5A17C0DE;timeout=60";
        if (method == "OPTIONS") {
            answer += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, SET_PARAMETER\r\n";
        } else if (method == "DESCRIBE") {
            body =
                "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Live\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
                "a=rtpmap:96 H264/90000\r\na=x-dimensions:720,576\r\na=framerate:" +
                std::to_string(m_fps) + "\r\nm=audio 0 RTP/AVP 97\r\na=rtpmap:97 G726/8000/1\r\n";
            answer += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        } else if (method == "SETUP") {
            answer += std::string("Session: ") + session + "\r\nTransport: " + Header(request, "Transport") + "\r\n";
        } else if (method == "PLAY") {
            answer += std::string("Session: ") + session + "\r\nRange: npt=0.000-\r\n";
        }
        answer += "\r\n" + body;
        c.out += answer;
        if (method == "PLAY" && !c.playing) {
            c.playing = true;
            c.t0 = NowNs(CLOCK_MONOTONIC);
            c.wall0 = NowNs(CLOCK_REALTIME) / 1000;
            c.next = 0;
        }
    }

    bool Flush(Conn& c)
    {
        while (c.outAt < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return false;
                break;
            }
            c.outAt += static_cast<size_t>(n);
        }
        if (c.outAt == c.out.size()) {
            c.out.clear();
            c.outAt = 0;
        }
        bool waiting = c.outAt < c.out.size();
        Watch(c.fd, waiting ? EPOLLIN | EPOLLOUT : static_cast<uint32_t>(EPOLLIN), EPOLL_CTL_MOD);
        return true;
    }

    // Sends every picture that is due; returns the next due time.
    int64_t SendDue(int64_t now)
    {
        int64_t nextDue = INT64_MAX;
        std::vector<int> broken;
        for (auto& entry : m_conns) {
            Conn& c = *entry.second;
            if (!c.playing)
                continue;
            bool wrote = false;
            for (;;) {
                int64_t due = c.t0 + c.next * m_intervalNs;
                if (due > now) {
                    if (due < nextDue)
                        nextDue = due;
                    break;
                }
                if (now - due > m_totals.worstLateNs)
                    m_totals.worstLateNs = now - due;
                MakePicture(c);
                wrote = true;
            }
            if (wrote && !Flush(c))
                broken.push_back(c.fd);
        }
        for (int fd : broken)
            Close(fd);
        return nextDue;
    }

    void MakePicture(Conn& c)
    {
        const auto& unit = m_pictures[c.lastPicture];
        c.lastPicture = (c.lastPicture + 1) % m_pictures.size();
        uint64_t stamp = static_cast<uint64_t>(c.wall0 + c.next * (1000000 / m_fps));
        ++c.next;
        uint64_t target = static_cast<uint64_t>(c.next * m_bytesPerPicture + 0.5);
        uint64_t need = target > c.bytes ? target - c.bytes : 0;
        // Padding that brings the picture to its share; a fragment header more or less is made up by the
        // next picture.
        std::string scratch;
        uint16_t seq = c.seq;
        Packetize(scratch, unit, 0, seq, stamp);
        size_t padding = need > scratch.size() ? need - scratch.size() : 0;
        for (int i = 0; i < 3 && padding > 0; ++i) {
            scratch.clear();
            seq = c.seq;
            Packetize(scratch, unit, padding, seq, stamp);
            if (scratch.size() <= need)
                break;
            size_t over = scratch.size() - need;
            padding = over < padding ? padding - over : 0;
        }
        scratch.clear();
        seq = c.seq;
        Packetize(scratch, unit, padding, seq, stamp);
        c.bytes += scratch.size();
        c.seq = seq;
        // More than one picture still unsent: the receiver is not draining; a live source drops.
        if (c.out.size() - c.outAt > m_bytesPerPicture) {
            ++c.dropped;
            return;
        }
        c.out += scratch;
        ++c.sent;
    }

    std::vector<std::vector<std::string>> m_pictures;
    int m_fps;
    int64_t m_intervalNs;
    double m_bytesPerPicture;
    int m_epoll = -1, m_udp = -1, m_listen = -1;
    uint16_t m_udpPort = 0, m_tcpPort = 0;
    std::map<int, std::unique_ptr<Conn>> m_conns;
    Totals m_totals;
};
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: livesender CLIP [rate bits/s] [fps]\n");
        return 2;
    }
    std::string clip;
    if (FILE* f = fopen(argv[1], "rb")) {
        char b[65536];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0)
            clip.append(b, n);
        fclose(f);
    }
    auto pictures = Pictures(clip);
    if (pictures.empty()) {
        fprintf(stderr, "livesender: no pictures in %s\n", argv[1]);
        return 1;
    }
    double rate = argc > 2 ? atof(argv[2]) : 2e6;
    int fps = argc > 3 ? atoi(argv[3]) : 25;
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    Sender sender(std::move(pictures), rate, fps);
    if (!sender.Start()) {
        fprintf(stderr, "livesender: cannot bind\n");
        return 1;
    }
    printf("udp %u tcp %u\n", sender.UdpPort(), sender.TcpPort());
    fflush(stdout);
    sender.Run();
    const Totals& t = sender.Counts();
    printf("connections %llu pictures %llu dropped %llu mbit_per_s_per_conn %.4f worst_late_ms %.2f\n",
           static_cast<unsigned long long>(t.connections), static_cast<unsigned long long>(t.pictures),
           static_cast<unsigned long long>(t.dropped),
           t.playingSeconds > 0 ? t.bytes * 8.0 / 1e6 / t.playingSeconds : 0.0, t.worstLateNs / 1e6);
    return 0;
}
