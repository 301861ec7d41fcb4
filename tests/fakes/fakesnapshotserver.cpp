/*
 * Serves one still picture per channel: Start cuts a key frame out of each clip, AnswerAddress
 * sends the client to this object's own media port, and Serve answers the request that then
 * arrives there. AlarmFileName, AlarmFile and PictureNotice cover the other route, where a picture
 * is announced by path and fetched by name. Both routes take their bytes from KeyFrame, so a
 * channel shows the same picture either way.
 */
#include "fakesnapshotserver.h"
#include <cstdio>
#include "fakertspserver.h"

using namespace FakeWire;

namespace {
// The first access unit with an IDR slice, with the parameter sets before it.
std::string FirstKeyFrame(const std::string& clip)
{
    std::string unit;
    for (const std::string& nal : SplitAnnexB(clip)) {
        if (nal.empty())
            continue;
        // The low five bits of the first byte are the H.264 NAL type: 5 is an IDR slice, 1 a slice
        // of an ordinary picture.
        const int type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // The explicit length is needed because the start code begins with zero bytes, which would
        // otherwise end the string at once.
        unit += std::string("\0\0\0\1", 4) + nal;
        if (type == 5)
            return unit;
        // An ordinary slice drops all that was gathered, so only units after the last such picture
        // can precede the IDR slice.
        if (type == 1)
            unit.clear();
    }
    return std::string();
}

// Text of a fixed-width field up to its first NUL, or the full width when there is none; empty
// when the field runs past the end.
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}
}

bool CFakeSnapshotServer::Start(const std::vector<std::string>& clips, FindVehicle find, Log log)
{
    m_keyFrames.clear();
    for (const std::string& clip : clips)
        m_keyFrames.push_back(FirstKeyFrame(clip));
    m_find = std::move(find);
    m_log = std::move(log);
    // Started last, because Serve uses the frames, m_find and m_log set above.
    return m_media.Start({[this](CFakeMediaConn& c) { Serve(c); }});
}

const std::string& CFakeSnapshotServer::KeyFrame(int channel) const
{
    static const std::string kNone;
    if (m_keyFrames.empty() || channel < 0)
        return kNone;
    // Channels wrap round the clips: with three clips, channel 4 gets clip 1.
    return m_keyFrames[static_cast<size_t>(channel) % m_keyFrames.size()];
}

std::string CFakeSnapshotServer::AlarmFileName(const std::string& idno, int channel, uint32_t second)
{
    char name[96];
    // The second of the day becomes hhmmss digits: 3725 is 1:02:05, so 10000 + 200 + 5, printed as
    // 010205.
    snprintf(name, sizeof name, "/snapshots/%s/%d-%06u.264", idno.c_str(), channel,
             (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60);
    return name;
}

bool CFakeSnapshotServer::AlarmFile(const std::string& name, std::string& bytes) const
{
    char idno[40] = {};
    int channel = -1;
    unsigned when = 0;
    if (name.size() > 80 || sscanf(name.c_str(), "/snapshots/%39[^/]/%d-%u.264", idno, &channel, &when) != 3 ||
        channel < 0 || KeyFrame(channel).empty())
        return false;
    bytes = KeyFrame(channel);
    return true;
}

std::string CFakeSnapshotServer::PictureNotice(std::string base, int channel, uint32_t size, uint32_t available,
                                               uint32_t location, const std::string& path)
{
    // Sizing first makes every offset below exist, since replace throws when its position lies
    // beyond the end.
    base.resize(748, '\0');
    std::string values;
    PutU32(values, static_cast<uint32_t>(channel));
    PutU32(values, size);
    PutU32(values, available);
    PutU32(values, location);
    base.replace(148, values.size(), values);
    base.replace(146, 2, std::string(2, '\0'));
    base.replace(420, 4, std::string(4, '\0'));
    std::string text;
    PutText(text, path, 256);
    base.replace(428, 256, text);
    return base;
}

bool CFakeSnapshotServer::AnswerAddress(uint32_t requestKind, uint32_t blockKind, const std::string& idno,
                                        uint8_t& result, std::string& body)
{
    if (requestKind != 2 || blockKind != 1)
        return false;
    CFakeFleet::Vehicle vehicle;
    if (!m_find(idno, vehicle) || !vehicle.bOnline) {
        m_log("snapshot of " + idno + ": refused, the vehicle is offline (2)");
        result = 2;
        body.clear();
        return true;
    }
    result = 0;
    body = ServerRecord("", "127.0.0.1", "", m_media.Port());
    PutU32(body, 0);
    return true;
}

// Block: 1, device id [32], u32 channel, then zeros to 364 bytes.
void CFakeSnapshotServer::Serve(CFakeMediaConn& conn)
{
    const std::string& b = conn.body;
    const std::string idno = Field(b, 4, 32);
    // A short block gives channel -1, for which KeyFrame returns an empty string, so it ends in
    // the refusal below.
    const int channel = b.size() >= 40 ? static_cast<int>(GetU32(b, 36)) : -1;
    CFakeFleet::Vehicle vehicle;
    const std::string& frame = KeyFrame(channel);
    // The order matters: m_find has to fill the vehicle before its channel count is compared.
    if (conn.head.wCommand != 5 || b.size() < 40 || !m_find(idno, vehicle) || channel >= vehicle.nChannels ||
        frame.empty()) {
        m_log("snapshot of " + idno + " channel " + std::to_string(channel) + ": no such channel (3)");
        conn.Send(conn.AnswerHead(3));
        return;
    }
    std::vector<std::string> pieces;
    // Each piece carries its own byte offset, so the picture can be rebuilt in any order; 1300
    // bytes give pieces at 0, 512 and 1024, the last of 276 bytes.
    for (size_t at = 0; at < frame.size(); at += kPieceBytes)
        pieces.push_back(DataSubPacket(static_cast<uint32_t>(at), 3, frame.substr(at, kPieceBytes)));
    // Read once, so that the order sent and the order logged agree even if SetReversed is called
    // meanwhile.
    const bool reversed = m_bReversed;
    std::string all;
    if (reversed)
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            all += *it;
    else
        for (const std::string& p : pieces)
            all += p;
    m_log("snapshot of " + idno + " channel " + std::to_string(channel) + ": " + std::to_string(frame.size()) +
          " bytes in " + std::to_string(pieces.size()) + " pieces" + (reversed ? ", last first" : "") + " (3/5)");
    if (!conn.Send(conn.AnswerHead(0)) || !conn.Send(all + SubPacket(14)))
        return;
    conn.Hold(30000);
}
