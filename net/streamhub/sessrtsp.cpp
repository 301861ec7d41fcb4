/*
 * Plays a stream over RTSP with the media interleaved on the same TCP connection. SendRequest
 * clears the old state and sends OPTIONS; each answer then triggers the next request, through
 * DESCRIBE, SETUP for audio and SETUP for video to PLAY, with m_pending linking a CSeq to its
 * step. Once m_bPlaying is set, ProcessBytes also accepts '$' packets and HandleInterleaved sorts
 * them by channel. Video passes through m_depack into HandleVideoUnit, which joins parameter sets
 * and IDR slices into one key frame, and DeliverFrame hands frames to the owner under its lock.
 */
#include "sessrtsp.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "base64.h"
#include "imediamgr.h"
#include "iochannel.h"
#include "logwriter.h"
#include "processrun.h"
#include "textconv.h"

namespace {
const char kUserAgent[] = "Quorvelle (6.1.0.1 2012-06-14)";
// The starting size only; HandleVideoUnit enlarges the buffer when a key frame needs more.
constexpr uint32_t kKeyBytes = 102400;
// A key frame never grows beyond the decoder's stream buffer: past it the pending frame is dropped.
constexpr uint32_t kKeyLimit = 2097152;
constexpr int kFrameKey = 0x63643000;
constexpr int kFramePicture = 0x63643100;

// The top byte is made unsigned before the shift, as 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Header values are not terminated, so they are copied first. Empty values and those of 16
// characters or more are refused.
bool ParseUnsigned(const char* value, size_t length, unsigned& out)
{
    char buf[16];
    if (length == 0 || length >= sizeof(buf))
        return false;
    memcpy(buf, value, length);
    buf[length] = 0;
    return sscanf(buf, "%u", &out) == 1;
}
}

CSessRTSP::CSessRTSP()
    : m_nCSeq(0), m_bPlaying(0), m_pRecv(new (std::nothrow) uint8_t[kRecvBytes]), m_nRecvFill(0), m_depack(96),
      m_pKey(new (std::nothrow) uint8_t[kKeyBytes]), m_nKeyCapacity(kKeyBytes), m_nKeyFill(0), m_dwKeyStampLow(0),
      m_dwKeyStampHigh(0), m_dwLastVideoLow(0), m_dwLastVideoHigh(0), m_bWaitKeyFrame(true), m_bKeyHasIdr(false),
      m_bOverflowLogged(false)
{
    // With capacity 0 the first video unit takes the growing path in HandleVideoUnit and gets its
    // buffer there.
    if (!m_pKey)
        m_nKeyCapacity = 0;
    memset(m_szUrl, 0, sizeof(m_szUrl));
    memset(m_szSessionId, 0, sizeof(m_szSessionId));
    // Audio uses channels 0 and 1, video 2 and 3. SETUP announces these numbers and
    // HandleInterleaved sorts by them.
    ResetTrack(m_audio, 0);
    ResetTrack(m_video, 2);
}

CSessRTSP::~CSessRTSP()
{
    delete[] m_pRecv;
    delete[] m_pKey;
}

// Drops everything carried over between receives, so that half a packet or key frame of one
// connection is not joined to bytes of the next.
void CSessRTSP::ClearStreamState()
{
    m_nRecvFill = 0;
    m_depack.Reset();
    m_nKeyFill = 0;
    m_bKeyHasIdr = false;
    m_bWaitKeyFrame = true;
}

void CSessRTSP::BuildUrl()
{
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    char session[40];
    mgr->GetSession(session, sizeof(session));
    char path[200];
    int stream = 0;
    const char* devId = "";
    int channel = 0;
    {
        // The device id is a pointer obtained from the owner, so the path is formatted before the
        // lock is released.
        CAutoLock lock(&m_ownerLock);
        if (m_pOwner) {
            devId = m_pOwner->GetDeviceId();
            channel = m_pOwner->GetChannel();
            stream = m_pOwner->GetStream();
        }
        // Channel 2, stream 0 with a decoder present gives "session,3,id,2,0,1,0", which is then
        // encoded as the URL path.
        snprintf(path, sizeof(path), "%s,%d,%s,%d,%d,%d,0", session, 3, devId, channel, stream,
                 mgr->GetDecoder() ? 1 : 0);
    }
    // The encoded text is owned here and freed below; on null the URL simply ends after the slash.
    char* encoded = Base64Encode(path, static_cast<uint32_t>(strlen(path)));
    snprintf(m_szUrl, sizeof(m_szUrl), "rtsp://%s:%d/%s", m_szCurAddress, GetRecordPort(), encoded ? encoded : "");
    delete[] encoded;
}

void CSessRTSP::SendRequest()
{
    DebugTrace("CSessRTSP::OnConnSuc");
    m_szSessionId[0] = 0;
    // The first request thus carries CSeq 1; HandleResponse treats 0 as unusable.
    InterlockedExchange(&m_nCSeq, 0);
    {
        CAutoLock lock(&m_pendingLock);
        // Numbers start over with each connection, so an old entry could otherwise be taken for a
        // new request of the same number.
        m_pending.clear();
    }
    m_bPlaying = 0;
    m_bOverflowLogged = false;
    ClearStreamState();
    ResetRate();
    // Must come before the first SendRtsp, as the request lines are built from m_szUrl.
    BuildUrl();
    SendRtsp(kOptions, 0, nullptr);
}

void CSessRTSP::SetParameter(const char* name, const char* value)
{
    char line[200];
    snprintf(line, sizeof(line), "%s: %s\r\n", name, value);
    SendRtsp(kSetParameter, 0, line);
}

void CSessRTSP::SendRtsp(RequestType type, int track, const char* extra)
{
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    if (SOCKYARD_GetNetIOBuffer(&buffer) != 0)
        return;
    // The interlocked increment gives requests sent from different threads different numbers.
    uint32_t cseq = static_cast<uint32_t>(InterlockedIncrement(&m_nCSeq));
    char session[300];
    // Left empty until a SETUP answer has brought an id, so the first SETUP goes out without a
    // Session line and the second can carry one.
    session[0] = 0;
    if (m_szSessionId[0])
        snprintf(session, sizeof(session), "Session: %s\r\n", m_szSessionId);
    const char* method = "OPTIONS";
    char tail[400];
    tail[0] = 0;
    switch (type) {
    case kOptions:
        break;
    case kDescribe:
        method = "DESCRIBE";
        break;
    case kSetup: {
        method = "SETUP";
        const RtspTrack& t = track ? m_video : m_audio;
        // Gives "interleaved=0-1" for audio and "interleaved=2-3" for video.
        snprintf(tail, sizeof(tail), "%sTransport: RTP/AVP/TCP;unicast;interleaved=%u-%u\r\n", session, t.dwRtpChannel,
                 t.dwRtcpChannel);
        break;
    }
    case kPlay:
        method = "PLAY";
        snprintf(tail, sizeof(tail), "%sRange: npt=0.000-\r\n", session);
        break;
    case kSetParameter:
        method = "SET_PARAMETER";
        // The extra text must bring its own CR LF, because the format below adds only the empty
        // line that ends the head.
        snprintf(tail, sizeof(tail), "%s%s", session, extra ? extra : "");
        break;
    case kTeardown:
        method = "TEARDOWN";
        snprintf(tail, sizeof(tail), "%s", session);
        break;
    }
    const RtspTrack& t = track ? m_video : m_audio;
    int n;
    // The control name is empty, so both SETUPs use the same URL with a slash at its end and
    // differ in their Transport channels.
    if (type == kSetup)
        n = snprintf(buffer.pData, buffer.wCapacity, "SETUP %s/%s RTSP/1.0\r\nCSeq: %u\r\nUser-Agent: %s\r\n%s\r\n",
                     m_szUrl, t.szControl, cseq, kUserAgent, tail);
    else
        n = snprintf(buffer.pData, buffer.wCapacity, "%s %s RTSP/1.0\r\nCSeq: %u\r\nUser-Agent: %s\r\n%s\r\n", method,
                     m_szUrl, cseq, kUserAgent, tail);
    // snprintf returns the length the whole text would need, which can exceed the capacity, or a
    // negative number on error; neither may reach wLength.
    if (n < 0)
        n = 0;
    if (n >= buffer.wCapacity)
        n = buffer.wCapacity - 1;  // cut at the buffer's capacity
    buffer.wLength = static_cast<uint16_t>(n);
    {
        // Entered before Send, since the answer may be handled on the receiving thread before Send
        // returns.
        CAutoLock lock(&m_pendingLock);
        m_pending[cseq] = Pending{type, track};
    }
    Send(&buffer);
}

void CSessRTSP::CloseSession()
{
    // TEARDOWN needs the open connection, so it goes out before the base class closes it, and only
    // when PLAY had succeeded.
    if (m_bPlaying) {
        SendRtsp(kTeardown, 0, nullptr);
        m_bPlaying = 0;
    }
    CITcpSession::CloseSession();
}

void CSessRTSP::SendCloseNotice()
{
    // TEARDOWN is this session's close: no "@@@dc" sub-packet belongs on an RTSP connection.
}

void CSessRTSP::OnRecvData(const char* data, int length, uintptr_t extra)
{
    if (!m_pRecv || length <= 0)
        return;
    AddRateBytes(static_cast<uint32_t>(length));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(data);
    uint32_t n = static_cast<uint32_t>(length);
    // What earlier receives left unfinished is completed in the buffer with as few of the new bytes as
    // that takes; the rest is read where the pool received it, and only its unfinished end is kept.
    uint32_t copied = 0;
    while (m_nRecvFill > 0) {
        if (n == 0)
            return;
        uint32_t room = kRecvBytes - m_nRecvFill;
        if (room == 0) {
            DropOverflow();
            return;
        }
        uint32_t take = n < room ? n : room;
        // With 3 bytes held of a packet of 100, the first round takes 2 to reach the length field,
        // the second takes 99 to make 104. The packet is then handled, and the remaining input is
        // read in place.
        uint32_t want = BytesToComplete();
        if (take > want)
            take = want;
        memcpy(m_pRecv + m_nRecvFill, in, take);
        m_nRecvFill += take;
        in += take;
        n -= take;
        copied += take;
        size_t used = ProcessBytes(m_pRecv, m_nRecvFill);
        uint32_t left = used < m_nRecvFill ? m_nRecvFill - static_cast<uint32_t>(used) : 0;
        if (left <= copied && n > 0) {
            // Nothing from before is left: the copies are read where they came from, with what follows.
            // (With nothing following they stay: an answer that failed the session is not read twice.)
            in -= left;
            n += left;
            m_nRecvFill = 0;
            break;
        }
        if (used > 0)
            memmove(m_pRecv, m_pRecv + used, left);
        m_nRecvFill = left;
    }
    size_t used = ProcessBytes(in, n);
    uint32_t rest = n - static_cast<uint32_t>(used);
    // A rest of exactly kRecvBytes is still kept, but the next receive then finds no room and
    // drops it.
    if (rest > kRecvBytes) {
        DropOverflow();
        return;
    }
    if (rest)
        memcpy(m_pRecv, in + used, rest);
    m_nRecvFill = rest;
}

// Bytes are lost here, so the key frame being gathered has a hole and goes too, and pictures are
// held back until a new one. The log line is written once per connection.
void CSessRTSP::DropOverflow()
{
    if (!m_bOverflowLogged)
        CLogWriter::GetInstance()->Write(1, "CSessRTSP[%08X]::ProcRecvData nLeaveLen <= 0", (unsigned)(uintptr_t)this);
    m_bOverflowLogged = true;
    m_nRecvFill = 0;
    m_nKeyFill = 0;
    m_bWaitKeyFrame = true;
}

uint32_t CSessRTSP::BytesToComplete() const
{
    // An interleaved packet needs its rest (5 bytes before its length is read); a response or
    // anything else is given all there is, as it cannot say how long it is.
    if (!m_bPlaying || m_pRecv[0] != '$')
        return kRecvBytes;
    if (m_nRecvFill < 5)
        return 5 - m_nRecvFill;
    // Four bytes of framing come before the payload: 05 DC is 1500, so the packet takes 1504
    // bytes, and with 504 held 1000 are wanted. The 1 as fallback keeps the caller's loop moving.
    uint32_t whole = 4 + ((m_pRecv[2] << 8) | m_pRecv[3]);
    return whole > m_nRecvFill ? whole - m_nRecvFill : 1;
}

// Returns how many bytes were used up. The caller must keep the rest and offer it again with more
// data behind it.
size_t CSessRTSP::ProcessBytes(const uint8_t* bytes, size_t fill)
{
    size_t pos = 0;
    bool lost = false;  // one trace per run of skipped bytes, not one per byte
    const char* text = reinterpret_cast<const char*>(bytes);
    while (pos < fill) {
        size_t remain = fill - pos;
        // Tested afresh on each round: the PLAY answer sets m_bPlaying inside HandleResponse, so
        // media packets right behind it in the same receive are already read as packets.
        bool response = !m_bPlaying || (remain >= 4 && _strnicmp(text + pos, "RTSP", 4) == 0);
        if (!response) {
            if (remain < 5)
                break;
            if (bytes[pos] == '$') {
                uint32_t n = (bytes[pos + 2] << 8) | bytes[pos + 3];
                if (remain < 4 + n)
                    break;
                HandleInterleaved(bytes[pos + 1], bytes + pos + 4, n);
                lost = false;
                pos += 4 + n;
                continue;
            }
            if (!lost)
                DebugTrace("CSessRTSP::HandleRTPPacket LostPacket");
            lost = true;
            // Out of step, the search moves on one byte at a time until a '$' or "RTSP" turns up.
            ++pos;
            continue;
        }
        size_t used = HandleResponse(text + pos, remain);
        if (!used)
            break;
        pos += used;
    }
    return pos;
}

// Returns the bytes used, or 0 when the answer is incomplete or the session has failed; in both
// cases ProcessBytes stops.
size_t CSessRTSP::HandleResponse(const char* text, size_t length)
{
    size_t headLength = FindHeaderBlockEnd(text, length);
    if (!headLength)
        return 0;
    // The copy gives sscanf a terminator, which the received bytes lack.
    std::string head(text, headLength);
    unsigned status = 0;
    // For "RTSP/1.0 200 OK" the skipped word is "1.0" and status becomes 200.
    if (sscanf(head.c_str(), "RTSP/%*s%u", &status) != 1)
        return headLength;  // not a response: skipped
    const char* value = nullptr;
    size_t valueLength = 0;
    unsigned cseq = 0;
    if (!FindHeaderField(head.c_str(), headLength, "CSeq:", 5, value, valueLength) ||
        !ParseUnsigned(value, valueLength, cseq) || cseq == 0)
        return headLength;
    size_t bodyLength = 0;
    unsigned contentLength = 0;
    if (FindHeaderField(head.c_str(), headLength, "Content-Length:", 15, value, valueLength) &&
        ParseUnsigned(value, valueLength, contentLength)) {
        // Returns before m_pending is touched, so the request is still found when the answer is
        // read again with its body. The subtraction cannot wrap, as the head lies within length.
        if (contentLength > length - headLength)
            return 0;  // wait for the body (a body larger than the buffer ends in its overflow)
        bodyLength = contentLength;
    }
    Pending pending{0, 0};
    {
        CAutoLock lock(&m_pendingLock);
        auto it = m_pending.find(cseq);
        if (it != m_pending.end()) {
            pending = it->second;
            // Removed on the first match, so a repeated answer finds nothing, leaves nType at 0
            // and is consumed without starting a step twice.
            m_pending.erase(it);
        }
    }
    if ((pending.nType == kSetup || pending.nType == kPlay) && status >= 400) {
        // A refused SETUP or PLAY never leads to a stream: fail now and start over. The rest of the
        // buffer belongs to this connection and is dropped with it.
        Fail(STREAMHUB_STATUS_CONNECT_FAILED);
        return 0;
    }
    if (pending.nType)
        OnResponse(pending, head.c_str(), headLength, text + headLength, bodyLength);
    return headLength + bodyLength;
}

void CSessRTSP::OnResponse(const Pending& pending, const char* head, size_t headLength, const char* body,
                           size_t bodyLength)
{
    switch (pending.nType) {
    case kOptions:
        SendRtsp(kDescribe, 0, nullptr);
        break;
    case kDescribe:
        // Without a body the tracks keep their values. SETUP does not depend on it, as ParseSdp
        // leaves the channel numbers alone.
        if (bodyLength)
            ParseSdp(body, bodyLength, m_audio, m_video);
        SendRtsp(kSetup, 0, nullptr);
        break;
    case kSetup: {
        const char* value = nullptr;
        size_t valueLength = 0;
        if (FindHeaderField(head, headLength, "Session:", 8, value, valueLength)) {
            // Cut to leave room for the terminator. If the answer has no Session header, the id
            // from before stays in use.
            if (valueLength >= sizeof(m_szSessionId))
                valueLength = sizeof(m_szSessionId) - 1;
            memcpy(m_szSessionId, value, valueLength);
            m_szSessionId[valueLength] = 0;
        }
        // The tracks are set up one after the other, not together, so that the id from the audio
        // answer can go into the video request.
        if (pending.nTrack == 0)
            SendRtsp(kSetup, 1, nullptr);
        else
            SendRtsp(kPlay, 0, nullptr);
        break;
    }
    case kPlay: {
        // A later PLAY answer must not report or start the stream a second time.
        if (m_bPlaying)
            break;
        {
            CAutoLock lock(&m_ownerLock);
            // Answered at the deadline: the time-out that took the lock first has failed the session.
            if (!IsWaiting())
                break;
            // Cleared under the lock that the time-out takes as well, so only one of the two can
            // settle the session.
            SetWaiting(0);
            DebugTrace("CSessRTSP::HandlePlayResponse");
            m_bPlaying = 1;
            if (m_pOwner)
                m_pOwner->ReportStatus(STREAMHUB_STATUS_STREAMING);
        }
        StartStream();
        break;
    }
    default:
        break;
    }
}

void CSessRTSP::HandleInterleaved(uint8_t channel, const uint8_t* packet, uint32_t length)
{
    if (channel == m_video.dwRtpChannel) {
        const uint8_t* unit = nullptr;
        uint32_t unitLength = 0, low = 0, high = 0;
        // Input can reset itself and still just return false, so comparing the count before and
        // after is how a broken unit is noticed.
        uint32_t resets = m_depack.GetResetCount();
        bool complete = m_depack.Input(packet, length, unit, unitLength, low, high);
        if (resets != m_depack.GetResetCount()) {
            m_nKeyFill = 0;  // the key frame being gathered lost its picture
            m_bKeyHasIdr = false;
        }
        if (complete)
            HandleVideoUnit(unit, unitLength, low, high);
    } else if (channel == m_video.dwRtcpChannel) {
        // Type 200 is a sender report. The reply copies 24 bytes from offset 4, hence the minimum
        // of 28.
        if (length >= 28 && packet[1] == 200)
            SendRtcpReply(packet, length);
    } else if (channel == m_audio.dwRtpChannel) {
        if (length < 12)
            return;
        int frameType;
        // The mask removes the marker bit. A payload type without a frame type here is dropped.
        switch (packet[1] & 0x7F) {
        case 97:
            frameType = 0x63643230;
            break;
        case 98:
            frameType = 0x63643939;
            break;
        case 99:
            frameType = 1;
            break;
        default:
            return;
        }
        uint32_t low = ReadLe32(packet + 4), high = ReadLe32(packet + 8);
        uint64_t stamp = (static_cast<uint64_t>(high) << 32) | low;
        uint64_t video = (static_cast<uint64_t>(m_dwLastVideoHigh) << 32) | m_dwLastVideoLow;
        // Audio is not stamped later than the last video: with video at 5000, audio at 5040 goes
        // out as 5000 while 4980 stays. On a new session the video stamp is 0, so audio gets 0
        // until video comes.
        if (stamp > video) {
            low = m_dwLastVideoLow;
            high = m_dwLastVideoHigh;
        }
        if (length > 12)
            DeliverFrame(packet + 12, length - 12, frameType, low, high);
    }
}

void CSessRTSP::SendRtcpReply(const uint8_t* packet, uint32_t length)
{
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    if (SOCKYARD_GetNetIOBuffer(&buffer) != 0)
        return;
    auto* out = reinterpret_cast<uint8_t*>(buffer.pData);
    out[0] = '$';
    // The RTCP channel that the constructor gave to the video track.
    out[1] = 3;
    out[2] = 0;
    out[3] = 28;
    out[4] = 0x81;
    out[5] = 200;
    out[6] = 0;
    out[7] = 24;
    memcpy(out + 8, packet + 4, 24);
    // Four bytes of framing, four of header and the 24 copied ones make 32; the framing length of
    // 28 leaves out its own four.
    buffer.wLength = 32;
    Send(&buffer);
}

void CSessRTSP::HandleVideoUnit(const uint8_t* unit, uint32_t length, uint32_t stampLow, uint32_t stampHigh)
{
    // Four start code bytes and the unit header are needed before the type can be read.
    if (length < 5)
        return;
    uint8_t type = unit[4] & 0x1F;
    if (type == 7) {
        // An SPS opens a new key frame, so the one gathered so far is complete and goes out first.
        DeliverKeyFrame();
        m_bKeyHasIdr = false;
    } else if (type != 5 && type != 6 && type != 8) {
        // A key frame has no end mark of its own. With SPS, PPS, IDR and then a picture, the first
        // three are joined and delivered here, ahead of the picture.
        DeliverKeyFrame();
        m_dwLastVideoLow = stampLow;
        m_dwLastVideoHigh = stampHigh;
        DeliverFrame(unit, length, kFramePicture, stampLow, stampHigh);
        return;
    }
    uint32_t needed = m_nKeyFill + length;
    if (needed > kKeyLimit) {
        m_nKeyFill = 0;
        m_bWaitKeyFrame = true;
        return;
    }
    if (needed > m_nKeyCapacity) {
        // Rounding down loses at most 3 bytes and 1024 are added, so it always suffices: 150003
        // gives 150000 + 1024 = 151024.
        uint32_t capacity = (needed / 4) * 4 + 1024;
        auto* grown = new (std::nothrow) uint8_t[capacity];
        if (!grown) {
            // Only the gathered bytes are given up; the old buffer and its capacity remain valid
            // for the next key frame.
            m_nKeyFill = 0;
            m_bWaitKeyFrame = true;
            return;
        }
        if (m_nKeyFill)
            memcpy(grown, m_pKey, m_nKeyFill);
        delete[] m_pKey;
        m_pKey = grown;
        m_nKeyCapacity = capacity;
    }
    memcpy(m_pKey + m_nKeyFill, unit, length);
    m_nKeyFill += length;
    if (type == 5)
        m_bKeyHasIdr = true;
    // Overwritten by each unit, so the key frame carries the stamp of the last one joined to it.
    m_dwKeyStampLow = stampLow;
    m_dwKeyStampHigh = stampHigh;
}

void CSessRTSP::DeliverKeyFrame()
{
    if (!m_nKeyFill)
        return;
    uint32_t n = m_nKeyFill;
    // Emptied before the IDR test, so parameter sets without a picture are discarded rather than
    // put in front of the next key frame.
    m_nKeyFill = 0;
    // Parameter sets whose key picture was lost are no key frame: nothing to decode from.
    if (!m_bKeyHasIdr)
        return;
    m_bKeyHasIdr = false;
    // Audio stamps are limited by these, so they have to follow key frames as well as ordinary
    // pictures.
    m_dwLastVideoLow = m_dwKeyStampLow;
    m_dwLastVideoHigh = m_dwKeyStampHigh;
    DeliverFrame(m_pKey, n, kFrameKey, m_dwKeyStampLow, m_dwKeyStampHigh);
}

void CSessRTSP::DeliverFrame(const uint8_t* data, uint32_t length, int frameType, uint32_t stampLow, uint32_t stampHigh)
{
    // While waiting, pictures are dropped, a key frame ends the wait, and audio passes without
    // changing it.
    if (m_bWaitKeyFrame) {
        if (frameType == kFramePicture)
            return;
        if (frameType == kFrameKey)
            m_bWaitKeyFrame = false;
    }
    // The owner is looked up under the lock for every frame. The bytes lie in buffers that are
    // reused after the call, so the owner must have used or copied them when OnFrame returns.
    CAutoLock lock(&m_ownerLock);
    if (m_pOwner)
        m_pOwner->OnFrame(reinterpret_cast<const char*>(data), static_cast<int>(length), frameType, stampLow,
                          stampHigh);
}
