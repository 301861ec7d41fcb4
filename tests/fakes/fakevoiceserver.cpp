/*
 * Runs voice sessions over a media server, which Start gives Serve as its script. Serve checks a
 * request, records a session through Begin, then alternates between sending the tone frames that
 * are due and reading the client's sub-packets, until the client ends or closes, a send of frames
 * fails or the server stops. Progress goes into the session list by index through Update, and End
 * marks the entry finished and logs it. The mutex guards that list and the busy set, so tests can
 * use both while sessions run.
 */
#include "fakevoiceserver.h"
#include <cmath>
#include <sstream>
#include "fakeg711.h"
#include "faketonemeter.h"
#include "fakewire.h"

using namespace FakeWire;

namespace {
// The range tests in AnswerAddress and Serve need these consecutive, with kListen lowest and
// kBroadcast highest.
const uint32_t kListen = 2, kTalk = 3, kBroadcast = 4;
const uint32_t kFrameMs = 20;
const size_t kFrameSamples = 160;
// A sender more than this many frames late skips them rather than bursting them out.
const uint64_t kMostLateFrames = 50;
const uint32_t kHeadMagic = 0x48414652;  // "RFAH"

std::string U32(uint32_t v)
{
    std::string s;
    PutU32(s, v);
    return s;
}

std::string Text(const std::string& bytes, size_t offset, size_t width)
{
    // A field the bytes do not fully cover reads as empty; one without a zero byte is taken at
    // full width.
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

// The 16-byte audio stream head: magic, codec, one channel, 8000 Hz, 16 bits decoded, 160 samples a frame.
std::string AudioHead(uint32_t codec)
{
    std::string h = U32(kHeadMagic);
    PutU16(h, static_cast<uint16_t>(codec));
    PutU16(h, 1);
    PutU32(h, 8000);
    PutU16(h, 16);
    PutU16(h, static_cast<uint16_t>(kFrameSamples));
    return h;
}

// Frame `frame` of a steady tone, as a kind-4 sub-packet stamped in microseconds; the phase runs on
// from frame to frame.
std::string ToneFrame(uint32_t codec, int hz, uint64_t frame)
{
    const double step = 2 * 3.14159265358979323846 * hz / CFakeToneMeter::kRate;
    int16_t pcm[kFrameSamples];
    for (size_t i = 0; i < kFrameSamples; ++i)
        pcm[i] = static_cast<int16_t>(CFakeVoiceServer::kToneAmplitude *
                                      std::sin(step * static_cast<double>(frame * kFrameSamples + i)));
    const std::string data = FakeG711::Encode(codec, pcm, kFrameSamples);
    // Frame 3 is stamped 60000. The low word alone would wrap after about 71 minutes, so the stamp
    // goes out as two words, low first.
    const uint64_t stamp = frame * kFrameMs * 1000;
    return SubPacket(4, U32(0) + U32(static_cast<uint32_t>(data.size())) + U32(static_cast<uint32_t>(stamp)) +
                            U32(static_cast<uint32_t>(stamp >> 32)) + data);
}

// The codec a client's head names; 0 when the sub-packet holds no head.
uint32_t HeadCodec(const std::string& sub)
{
    return sub.size() >= 8 + 16 && GetU32(sub, 8) == kHeadMagic ? GetU16(sub, 12) : 0;
}

// Bytes (> 0), 0 when the peer closed, -1 when nothing came within the time, -2 on stop or error.
int ReceiveFor(SOCKET s, std::string& out, uint32_t ms, HANDLE stop)
{
    // The stop event is looked at only on entry and does not wake select, so a stop is noticed up
    // to `ms` late; Serve keeps its waits to 50 ms or less.
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
        return -2;
    fd_set rs;
    FD_ZERO(&rs);
    FD_SET(s, &rs);
    timeval tv{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
    const int ready = select(0, &rs, nullptr, nullptr, &tv);
    if (ready < 0)
        return -2;
    if (ready == 0)
        return -1;
    char buffer[8192];
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n > 0)
        out.append(buffer, static_cast<size_t>(n));
    return n < 0 ? -2 : n;
}

std::string Seconds(double s)
{
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(1);
    o << s << " s";
    return o.str();
}
}

CFakeVoiceServer::CFakeVoiceServer() : m_codec(FakeG711::kAlaw) {}

bool CFakeVoiceServer::Start(uint32_t codec, Find find, std::function<void(const std::string&)> log)
{
    // These must be in place before the media server starts, as Serve can run for a client that
    // connects at once.
    m_codec = codec;
    m_find = std::move(find);
    m_log = std::move(log);
    return m_media.Start({[this](CFakeMediaConn& conn) { Serve(conn); }});
}

void CFakeVoiceServer::Stop() { m_media.Stop(); }

bool CFakeVoiceServer::AnswerAddress(uint32_t requestKind, uint32_t blockKind, uint8_t& result, std::string& body) const
{
    if (requestKind != 1 || blockKind < kListen || blockKind > kBroadcast)
        return false;
    result = 0;
    body = ServerRecord("", "127.0.0.1", "", m_media.Port()) + U32(m_codec);
    return true;
}

// Index 0 gives 350 Hz, 1 gives 2200 (37 steps of 50) and 2 gives 1400 (74 % 53 = 21 steps). 53 is
// prime, so no two of 53 neighbouring indices share a tone.
int CFakeVoiceServer::ToneHz(size_t index) { return 350 + static_cast<int>(index * 37 % 53) * 50; }

// Refusal looks at the set when a session or broadcast entry is asked for, so a change here does
// not end a session already running.
void CFakeVoiceServer::SetBusy(const std::string& idno, bool busy)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (busy)
        m_busy.insert(idno);
    else
        m_busy.erase(idno);
}

bool CFakeVoiceServer::IsBusy(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_busy.count(idno) != 0;
}

std::vector<CFakeVoiceServer::Session> CFakeVoiceServer::Sessions()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_sessions;
}

// Tests in turn for unknown, offline and busy, and logs the first that applies. `index` means
// something only when 0 is returned. IsBusy takes the mutex, so this must not be called from
// inside Update.
uint32_t CFakeVoiceServer::Refusal(const std::string& idno, uint32_t refusal, size_t& index)
{
    bool online = false;
    index = 0;
    if (!m_find || !m_find(idno, index, online)) {
        m_log("voice: no vehicle " + idno + ", refused (" + std::to_string(refusal) + ")");
        return refusal;
    }
    if (!online) {
        m_log("voice: " + idno + " is offline, refused (" + std::to_string(refusal) + ")");
        return refusal;
    }
    if (IsBusy(idno)) {
        m_log("voice: " + idno + " is busy, refused (" + std::to_string(refusal) + ")");
        return refusal;
    }
    return 0;
}

// Returns the place in the list, not a reference: another session's push_back may move the
// elements, while entries are never removed, so the index stays good.
size_t CFakeVoiceServer::Begin(const Session& session)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_sessions.push_back(session);
    return m_sessions.size() - 1;
}

void CFakeVoiceServer::End(size_t at)
{
    Session s;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_sessions[at].ended = true;
        // The copy lets the line be built and logged outside the lock, so a log callback may call
        // Sessions without deadlock.
        s = m_sessions[at];
    }
    std::ostringstream line;
    line << s.kind << " ";
    for (size_t i = 0; i < s.devices.size(); ++i)
        line << (i ? "," : "") << s.devices[i];
    line << " ended: ";
    if (s.refused) {
        line << "refused (" << s.refused << ")";
    } else {
        line << "heard " << Seconds(s.seconds);
        if (s.codec)
            line << " of " << FakeG711::CodecName(s.codec);
        line << ", loudest " << s.loudestHz << " Hz";
        if (s.toneHz)
            line << "; sent " << Seconds(s.secondsSent) << " of " << s.toneHz << " Hz";
    }
    m_log(line.str());
}

void CFakeVoiceServer::Serve(CFakeMediaConn& conn)
{
    const std::string& body = conn.body;
    // The block holds the kind at 0, the device at 4 and the channel at 36, so 40 bytes are
    // needed. A shorter one gives kind 0, which the range test below refuses.
    const uint32_t kind = body.size() >= 40 ? GetU32(body, 0) : 0;
    if (conn.head.wCommand != 3 || kind < kListen || kind > kBroadcast) {
        m_log("voice: media request " + std::to_string(conn.head.wCommand) + " of kind " + std::to_string(kind) +
              ": refused (3)");
        conn.Send(conn.AnswerHead(3));
        return;
    }
    Session session;
    session.kind = kind == kListen ? "listen" : kind == kTalk ? "talk" : "broadcast";
    session.channel = static_cast<int>(GetU32(body, 36));
    const std::string device = Text(body, 4, 32);
    if (!conn.Send(conn.AnswerHead(0)))
        return;

    const bool sending = kind != kBroadcast;
    size_t at = 0;
    if (sending) {
        size_t index = 0;
        session.refused = Refusal(device, kind == kTalk ? kRefuseTalk : kRefuseListen, index);
        session.devices.push_back(device);
        if (!session.refused)
            session.toneHz = ToneHz(index);
        // Recorded only after the refusal and tone are known, so Sessions never shows a talk or
        // listen without them.
        at = Begin(session);
        conn.Send(SubPacket(5, U32(session.refused)));
        if (session.refused) {
            FakeIo::HoldUntil(conn.Socket(), nullptr, conn.StopEvent(), [](const std::string&) {});
            End(at);
            return;
        }
        m_log(session.kind + " " + device + " channel " + std::to_string(session.channel) + ": " +
              std::to_string(session.toneHz) + " Hz in " + FakeG711::CodecName(m_codec));
        conn.Send(SubPacket(12, AudioHead(m_codec)));
    } else {
        at = Begin(session);
        m_log("broadcast started for " + device);
    }

    CFakeToneMeter meter;
    uint32_t codec = 0;
    std::string pending;
    bool open = true;
    const ULONGLONG start = GetTickCount64();
    uint64_t sent = 0;  // frames
    while (open) {
        uint32_t waitMs = 50;
        if (sending) {
            // Every frame whose time has come: the clock paces the stream, so it never drifts.
            const uint64_t due = (GetTickCount64() - start) / kFrameMs + 1;
            // With 100 frames sent and 200 due, `sent` jumps to 199 and one frame goes out, the
            // current one.
            if (due > sent + kMostLateFrames)
                sent = due - 1;
            std::string out;
            for (uint64_t frame = sent; frame < due; ++frame)
                out += ToneFrame(m_codec, session.toneHz, frame);
            if (!out.empty() && !conn.Send(out))
                break;
            if (due > sent)
                sent = due;
            // At 45 ms frames 0 to 2 are out and frame 3 is due at 60 ms, so the read below waits
            // at most 15 ms.
            const ULONGLONG next = start + sent * kFrameMs, now = GetTickCount64();
            waitMs = next > now ? static_cast<uint32_t>(next - now) : 0;
        }
        const int got = ReceiveFor(conn.Socket(), pending, waitMs, conn.StopEvent());
        if (got == 0 || got == -2)
            break;
        std::vector<std::pair<std::string, uint32_t>> answers;
        TakeSubPackets(pending, [&](int k, const std::string& sub) {
            if (k == 8) {
                // Ends the loop after this round: sub-packets behind it are still handled, and
                // answers still sent and stored.
                open = false;
            } else if (k == 12) {
                codec = HeadCodec(sub);
            } else if (k == 4 && sub.size() >= 24) {
                // Without a head the frames are taken as A-law, as a player without one does.
                const size_t length = std::min<size_t>(GetU32(sub, 12), sub.size() - 24);
                // Same layout as ToneFrame writes: length at 12, data from 24. A length of 200
                // with 160 bytes present is cut to 160.
                const std::vector<int16_t> pcm = FakeG711::Decode(codec ? codec : FakeG711::kAlaw,
                                                                  sub.substr(24, length));
                meter.Feed(pcm.data(), pcm.size());
            } else if (k == 22 && kind == kBroadcast && sub.size() >= 12) {
                // Entries of 44 bytes start at 12, so a 100-byte sub-packet holds two, whatever
                // larger count it names.
                const size_t count = std::min<size_t>(GetU32(sub, 8), (sub.size() - 12) / 44);
                for (size_t i = 0; i < count; ++i) {
                    const std::string id = Text(sub, 12 + 44 * i, 40);
                    size_t index = 0;
                    answers.push_back({id, Refusal(id, kRefuseTalk, index)});
                }
            }
        });
        // A peer that sends no sub-packet at all is not let fill the memory.
        if (pending.size() > (1u << 20))
            pending.clear();
        for (const auto& a : answers) {
            std::string status;
            PutText(status, a.first, 36);
            conn.Send(SubPacket(23, status + U32(a.second)));
            m_log("broadcast to " + a.first + ": answered " + std::to_string(a.second));
        }
        Update(at, [&](Session& s) {
            for (const auto& a : answers) {
                size_t i = 0;
                while (i < s.devices.size() && s.devices[i] != a.first)
                    ++i;
                // Devices and answers stay parallel, as broadcast devices are added only here,
                // each with its answer. A device listed again keeps its place and takes the newer
                // answer.
                if (i == s.devices.size()) {
                    s.devices.push_back(a.first);
                    s.answers.push_back(a.second);
                } else {
                    s.answers[i] = a.second;
                }
            }
            s.secondsSent = static_cast<double>(sent * kFrameMs) / 1000;
            s.codec = codec;
            s.seconds = meter.Seconds();
            s.loudestHz = meter.LoudestHz();
        });
    }
    // The frames sent since the last round: a peer that closes right after them heard them.
    Update(at, [&](Session& s) { s.secondsSent = static_cast<double>(sent * kFrameMs) / 1000; });
    End(at);
}
