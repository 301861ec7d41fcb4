#include "playback.h"
#include <cstddef>
#include <cstring>
#include "itcpsession.h"
#include "mediarecords.h"
#include "packhead.h"
#include "processrun.h"
#include "textconv.h"
#include "timeutil.h"

namespace {
// A stamp's position in the file in milliseconds, when the stamp lies in the file's range (from its
// start to as far as a position can count); else -1. A stamp from the stream is not trusted.
int64_t PositionOf(uint64_t stamp, uint64_t start)
{
    if (!start || stamp < start)
        return -1;
    const uint64_t ms = (stamp - start) / 1000;
    return ms <= 0x7FFFFFFFu ? static_cast<int64_t>(ms) : -1;
}
}

CPlayback::CPlayback()
    : CIOChannel(2, 5, 5, 1), m_pPlay(nullptr), m_record{}, m_header{}, m_bWaiting(0), m_bPaused(0), m_nExtra(0),
      m_nStartMs(0), m_nServerValue(0), m_bKeyFramesOnly(0), m_qwLastStamp(0), m_bResume(0), m_bKeyFramesChanged(0),
      m_bSeekPending(0), m_bRestarted(0), m_bSeeking(0), m_bRequestCarriedSeek(0), m_bResetDecoder(0),
      m_qwDropBefore(0), m_bDropFed(false), m_bDropMode(false), m_bHeld(0), m_bHeldOpen(0), m_qwSkipThrough(0),
      m_bDry(false), m_dwDrySince(0), m_dwLastData(0), m_bSilentTold(0), m_bAskAgain(0)
{
}

CPlayback::~CPlayback()
{
    Stop();
    LeavePool();
    CloseView();
    m_cache.Delete();
}

uint64_t CPlayback::GetStartStamp()
{
    CAutoLock lock(&m_headerLock);
    uint64_t low = ReadU32(m_header + offsetof(RecordFileHead, dwStartLow));
    uint64_t high = ReadU32(m_header + offsetof(RecordFileHead, dwStartHigh));
    return low | (high << 32);
}

void CPlayback::FillAddressBlock(ChannelBlock* block) { FillMediaRequest(reinterpret_cast<uint8_t*>(block)); }

int CPlayback::FillMediaRequest(uint8_t* body)
{
    memset(body, 0, sizeof(ChannelBlock));
    WriteU32(body, 5);
    memcpy(body + offsetof(PlaybackBlock, szDevId), m_record.szDevId, BoundedLengthA(m_record.szDevId, 31));
    WriteU32(body + offsetof(PlaybackBlock, dwValue320), m_record.dwValue320);
    WriteU32(body + offsetof(PlaybackBlock, dwValue324), m_record.dwValue324);
    WriteU32(body + offsetof(PlaybackBlock, dwExtra), static_cast<uint32_t>(m_nExtra));
    uint32_t position = static_cast<uint32_t>(m_nStartMs);
    const uint64_t start = GetStartStamp();
    const uint64_t last = m_qwLastStamp;
    // After a lost connection the stream goes on from the last frame received.
    if (m_bResume && !m_bSeeking && last && PositionOf(last, start) >= 0)
        position = static_cast<uint32_t>(PositionOf(last, start));
    WriteU32(body + offsetof(PlaybackBlock, dwPositionMs), position);
    m_bRequestCarriedSeek = m_bSeeking;
    // This request answers the pending seek: a pass between now and the stream's start must not
    // restart the stream for it again.
    if (m_bRequestCarriedSeek)
        m_bSeekPending = 0;
    WriteU32(body + offsetof(PlaybackBlock, dwServerValue), static_cast<uint32_t>(m_nServerValue));
    WriteU32(body + offsetof(PlaybackBlock, dwKeyFramesOnly), m_bKeyFramesOnly ? 1 : 0);
    memcpy(body + offsetof(PlaybackBlock, szFileName), m_record.szFileName, BoundedLengthA(m_record.szFileName, 255));
    return static_cast<int>(sizeof(ChannelBlock));
}

void CPlayback::OpenView(HWND window, int keyFramesOnly)
{
    if (!window)
        return;
    CAutoLock lock(&m_playLock);
    if (m_pPlay) {
        FRAMECODEC_ClosePlayHandle(m_pPlay);
        m_pPlay = nullptr;
    }
    DecoderHandle* play = nullptr;
    if (FRAMECODEC_OpenPlayHandle(nullptr, &play) != 0 || !play)
        return;
    m_pPlay = play;
    FRAMECODEC_OpenStream(play, nullptr, 0, 2097152);
    FRAMECODEC_SetStreamMode(play, 1);
    FRAMECODEC_SetPlayWnd(play, window);
    FRAMECODEC_SetPlayIFrame(play, keyFramesOnly);
}

void CPlayback::CloseView()
{
    CAutoLock lock(&m_playLock);
    if (m_pPlay)
        FRAMECODEC_ClosePlayHandle(m_pPlay);
    m_pPlay = nullptr;
}

int CPlayback::StartPlayback(const FileRecord& record, int extra, int startMs, int serverValue, int keyFramesOnly,
                             HWND window)
{
    if (IsStarted())
        return 1;
    m_record = record;
    m_record.szFileName[sizeof(m_record.szFileName) - 1] = 0;
    m_record.szDevId[sizeof(m_record.szDevId) - 1] = 0;
    SetDevice(m_record.szDevId, 0, 0, 0);
    m_nExtra = extra;
    m_nStartMs = startMs;
    m_nServerValue = serverValue;
    m_bKeyFramesOnly = keyFramesOnly ? 1 : 0;
    {
        CAutoLock lock(&m_headerLock);
        memset(m_header, 0, sizeof(m_header));
    }
    m_qwLastStamp = 0;
    m_bFinished = 0;
    m_bKeyFramesChanged = 0;
    m_bSeekPending = 0;
    m_bSeeking = 0;
    m_bResume = 0;
    m_bWaiting = 0;
    m_bPaused = 0;
    m_bRestarted = 1;
    m_qwDropBefore = 0;
    m_bDropFed = false;
    m_bDropMode = false;
    m_bHeld = 0;
    m_bHeldOpen = 0;
    m_qwSkipThrough = 0;
    m_bDry = false;
    m_dwLastData = static_cast<LONG>(GetTickNow());
    m_bSilentTold = 0;
    m_bAskAgain = 0;
    OpenView(window, keyFramesOnly);
    m_cache.Delete();
    if (!m_cache.Open()) {
        CloseView();
        return 1;
    }
    return Start(307200);
}

int CPlayback::StopPlayback()
{
    // A playback that ended by itself (-16) is stopped already: its view and cache still go.
    const int result = Stop();
    CloseView();
    m_cache.Delete();
    return result == 0 ? 0 : 1;
}

int CPlayback::Pause(int on)
{
    CAutoLock lock(&m_playLock);
    m_bPaused = on ? 1 : 0;
    if (m_pPlay)
        FRAMECODEC_Pause(m_pPlay, on);
    // Playing on after the server fell silent asks it again, from the last frame received.
    if (!on && InterlockedExchange(&m_bSilentTold, 0))
        m_bAskAgain = 1;
    return 0;
}

int CPlayback::SetPlayIFrame(int on)
{
    CAutoLock lock(&m_playLock);
    m_bKeyFramesOnly = on ? 1 : 0;
    if (m_pPlay)
        FRAMECODEC_SetPlayIFrame(m_pPlay, on);
    m_bKeyFramesChanged = 1;
    return 0;
}

int CPlayback::SetPlayTime(int ms)
{
    CAutoLock lock(&m_playLock);
    const uint64_t start = GetStartStamp();
    if (start == 0)
        return 1;
    const uint64_t target = static_cast<uint64_t>(static_cast<uint32_t>(ms)) * 1000 + start;
    // The picture at the position is what the user waits for: the frames before it are decoded and
    // dropped as they come, with no wait for a buffer ahead.
    m_qwDropBefore = target;
    m_bDropFed = false;
    m_bWaiting = 0;
    if (m_cache.Holds(target)) {
        m_cache.Seek(target);
        DecoderReset();
    } else {
        m_bRestarted = 0;
        m_nStartMs = ms;
        m_bSeekPending = 1;
        m_bSeeking = 1;
    }
    return 0;
}

int CPlayback::GetPlayTime(int& ms)
{
    CAutoLock lock(&m_playLock);
    const uint64_t stamp = m_bSeeking ? 0 : DecoderStamp();
    const int64_t position = stamp ? PositionOf(stamp, GetStartStamp()) : -1;
    ms = position >= 0 ? static_cast<int>(position) : m_nStartMs;
    return 0;
}

int CPlayback::GetDownTime(int& ms)
{
    if (m_bSeeking) {
        ms = m_nStartMs;
        return 0;
    }
    const uint64_t last = m_qwLastStamp;
    const int64_t position = last ? PositionOf(last, GetStartStamp()) : -1;
    ms = position >= 0 ? static_cast<int>(position) : 0;
    return 0;
}

void CPlayback::OnStreamStart()
{
    // A seek asked for while the session was connecting: when the request already carried its
    // position the stream starts there and the cache starts over; otherwise the seek stays pending
    // and the next pass restarts the stream.
    if (m_bRequestCarriedSeek) {
        m_cache.Clear();
        m_bResetDecoder = 1;
        m_qwSkipThrough = 0;
    }
    m_bRestarted = 1;
    m_bResume = 0;
    m_bKeyFramesChanged = 0;
    m_dwLastData = static_cast<LONG>(GetTickNow());
    if (!m_bSeeking)
        m_bSeekPending = 0;
}

void CPlayback::OnDisconnect() { m_bResume = 1; }

void CPlayback::OnPacket(const SubPack& subpack, const uint8_t* data, int length)
{
    // The rest of a stream being closed for a full window: a later one brings it again, its end too.
    if (m_bHeld)
        return;
    const uint8_t* p = subpack.pData;
    switch (subpack.nKind) {
    case SUBPACK_DATA: {
        if (subpack.nLength < sizeof(MediaFrameHead))
            break;  // too short for a frame's fixed part
        const uint32_t kind = ReadU32(p + offsetof(MediaFrameHead, dwFrameKind));
        const uint64_t stamp = ReadU32(p + offsetof(MediaFrameHead, dwStampLow)) |
                               (static_cast<uint64_t>(ReadU32(p + offsetof(MediaFrameHead, dwStampHigh))) << 32);
        const uint8_t* bytes = p + sizeof(MediaFrameHead);
        const uint32_t count = subpack.nLength - static_cast<uint32_t>(sizeof(MediaFrameHead));
        if (kind == 2) {
            // A shorter header is taken as far as it goes, the rest zero.
            CAutoLock lock(&m_headerLock);
            memset(m_header, 0, sizeof(m_header));
            memcpy(m_header, bytes, count < kHeaderBytes ? count : kHeaderBytes);
            break;
        }
        // Frames still coming from the stream a seek is leaving belong to the old position.
        if (m_bSeeking && !m_bRestarted)
            break;
        // A stream taken up again starts at the key frame before the last frame received: the cache
        // has those frames already.
        if (const uint64_t skip = m_qwSkipThrough) {
            if (stamp <= skip)
                break;
            m_qwSkipThrough = 0;
        }
        m_dwLastData = static_cast<LONG>(GetTickNow());
        m_bSilentTold = 0;
        // A stamp outside the file's range (once its start is known) is no position.
        if (stamp && (!GetStartStamp() || PositionOf(stamp, GetStartStamp()) >= 0))
            m_qwLastStamp = stamp;
        m_cache.Append(kind, stamp, bytes, count);
        if (m_bSeeking && m_bRestarted)
            m_bSeeking = 0;
        if (IsWindowFull()) {
            m_bHeldOpen = 1;
            m_bHeld = 1;
        }
        break;
    }
    case SUBPACK_COMPLETE:
        if (!IsStopping())
            ReportStatus(STREAMHUB_STATUS_COMPLETE);
        m_bFinished = 1;
        break;
    case SUBPACK_ERROR:
        ReportStatus(STREAMHUB_STATUS_SERVER_ERROR);
        RestartOrStop();
        break;
    case SUBPACK_KEEPALIVE:
        SendKeepAliveIfDue();
        break;
    default:
        DebugTrace("CPlayback, unkown pack[%d]", subpack.nKind);
        break;
    }
}

int CPlayback::DecoderFrames()
{
    int frames = 0;
    if (m_pPlay && FRAMECODEC_GetVideoFrameNum(m_pPlay, &frames) != 0)
        frames = 0;
    return frames;
}

int CPlayback::DecoderInput(const uint8_t* data, uint32_t length, int kind, uint64_t stamp)
{
    if (!m_pPlay)
        return 1;
    return FRAMECODEC_InputFrameData(m_pPlay, data, static_cast<int>(length), kind, static_cast<uint32_t>(stamp),
                                     static_cast<uint32_t>(stamp >> 32));
}

void CPlayback::DecoderReset()
{
    if (m_pPlay)
        FRAMECODEC_ResetStream(m_pPlay);
}

void CPlayback::DecoderDropMode(bool on)
{
    if (!m_pPlay)
        return;
    if (on) {
        // Live mode with no delay allowed: no pacing, and a picture with a later frame queued behind it
        // is decoded (the pictures after it need it) but not shown.
        FRAMECODEC_SetDelayTime(m_pPlay, 0, 0);
        FRAMECODEC_SetStreamMode(m_pPlay, 2);
    } else {
        FRAMECODEC_SetStreamMode(m_pPlay, 1);
    }
}

uint64_t CPlayback::DecoderStamp()
{
    uint32_t stamp[2] = {0, 0};
    if (!m_pPlay || FRAMECODEC_GetPlayStamp(m_pPlay, stamp) != 0)
        return 0;
    return stamp[0] | (static_cast<uint64_t>(stamp[1]) << 32);
}

bool CPlayback::FeedDecoder()
{
    CAutoLock lock(&m_playLock);
    if (InterlockedExchange(&m_bResetDecoder, 0))
        DecoderReset();
    if (m_bPaused)
        return false;
    if (FeedToPosition())
        return false;
    if (m_bWaiting) {
        // A full window is all there will be for now, whatever time its stamps span.
        if (m_bFinished || m_bHeld)
            m_bWaiting = 0;
        else if (!m_cache.Ahead(kAheadMs))
            return false;
        else
            m_bWaiting = 0;
    }
    const int queued = DecoderFrames();
    if (queued > kDecoderFull)
        return false;
    int given = 0;
    for (; given < kFeedFrames; ++given) {
        const uint8_t* data = nullptr;
        int kind = 0;
        uint32_t length = 0;
        uint64_t stamp = 0;
        if (!m_cache.Next(data, kind, length, stamp))
            break;
        DecoderInput(data, length, kind, stamp);
    }
    if (given == 0 && queued == 0) {
        if (m_bFinished)
            return true;
        // Run dry: wait for a buffer ahead once it has lasted, so that a server sending at real time
        // plays on as it sends.
        const uint32_t now = GetTickNow();
        if (!m_bDry) {
            m_bDry = true;
            m_dwDrySince = now;
        } else if (now - m_dwDrySince >= kDryMs) {
            m_bWaiting = 1;
            m_bDry = false;
        }
    } else {
        m_bDry = false;
    }
    return false;
}

bool CPlayback::FeedToPosition()
{
    if (!m_qwDropBefore)
        return false;
    // A stream that starts over at the position: its frames have not come yet.
    if (m_bSeeking)
        return true;
    if (m_bDropFed) {
        // Done once the decoder has taken them all; the picture at the position was the last.
        if (DecoderFrames() > 0)
            return true;
        DecoderDropMode(false);
        m_bDropMode = false;
        m_qwDropBefore = 0;
        return false;
    }
    // Up to the picture at the position, once it has come (or the file has ended before it).
    if (m_qwLastStamp < m_qwDropBefore && !m_bFinished)
        return true;
    if (!m_bDropMode) {
        DecoderDropMode(true);
        m_bDropMode = true;
    }
    while (DecoderFrames() < kDropQueue) {
        const uint8_t* data = nullptr;
        int kind = 0;
        uint32_t length = 0;
        uint64_t stamp = 0;
        if (!m_cache.Next(data, kind, length, stamp)) {
            m_bDropFed = m_bFinished != 0;
            break;
        }
        DecoderInput(data, length, kind, stamp);
        if (stamp >= m_qwDropBefore) {
            m_bDropFed = true;
            break;
        }
    }
    return true;
}

void CPlayback::SendKeyFramesControl()
{
    CITcpSession* session = AcquireSession();
    if (!session)
        return;
    NETIOBUFFER buffer;
    memset(&buffer, 0, sizeof(buffer));
    if (SOCKYARD_GetNetIOBuffer(&buffer) == 0) {
        FillSubPackHead(buffer.pData, SUBPACK_PLAY_CONTROL, sizeof(PlayControlPack));
        WriteU32(buffer.pData + offsetof(PlayControlPack, dwCommand), 1);
        WriteU32(buffer.pData + offsetof(PlayControlPack, dwKeyFramesOnly), m_bKeyFramesOnly ? 1 : 0);
        buffer.wLength = sizeof(PlayControlPack);
        session->Send(&buffer);
    }
    session->Release();
}

void CPlayback::OnPeriodic()
{
    if (FeedDecoder()) {
        // Outside the play lock: the stop releases the connections, which waits for their callbacks.
        ReportStatus(STREAMHUB_STATUS_PLAYBACK_END);
        Stop();
        return;
    }
    if (IsStopping())
        return;
    if (InterlockedExchange(&m_bAskAgain, 0))
        AskAgain();
    // Everything played, the file not at its end, and the server sends nothing: the user is told once.
    if (m_bWaiting && !m_bPaused && !m_bFinished && !m_bHeld && !m_bSilentTold &&
        HasTickElapsed(static_cast<uint32_t>(m_dwLastData), kSilentMs)) {
        m_bSilentTold = 1;
        ReportStatus(STREAMHUB_STATUS_PLAYBACK_SILENT);
    }
    if (m_bHeld)
        HoldReception();
    // A held stream's next request carries the choice.
    if (m_bKeyFramesChanged && !m_bHeld) {
        SendKeyFramesControl();
        m_bKeyFramesChanged = 0;
    }
    if (m_bSeekPending) {
        CITcpSession* session = AcquireSession();
        if (session) {
            session->CloseSession();
            // Let the connection go, so the session connects again and asks for the new position.
            session->Reset();
            session->Release();
        }
        m_bFinished = 0;
        m_qwSkipThrough = 0;
        m_cache.Clear();
        {
            CAutoLock lock(&m_playLock);
            DecoderReset();
        }
        m_bSeekPending = 0;
    }
}

void CPlayback::AskAgain()
{
    // As after a lost connection: the next request asks for the last frame received, and what comes
    // again up to it is skipped.
    m_qwSkipThrough = static_cast<uint64_t>(m_qwLastStamp);
    m_bResume = 1;
    m_dwLastData = static_cast<LONG>(GetTickNow());
    if (CITcpSession* session = AcquireSession()) {
        session->CloseSession();
        session->Reset();
        session->Release();
    }
}

CPlayback::Ahead CPlayback::GetAhead()
{
    const CPlayCache::Backlog backlog = m_cache.GetBacklog();
    Ahead ahead = {backlog.frames, backlog.bytes, 0};
    // Stream time from positions only: a stamp outside the file's range spans nothing.
    const uint64_t start = GetStartStamp();
    const int64_t next = backlog.frames ? PositionOf(backlog.nextStamp, start) : -1;
    const int64_t last = next >= 0 ? PositionOf(m_qwLastStamp, start) : -1;
    if (last > next)
        ahead.ms = static_cast<uint64_t>(last - next);
    return ahead;
}

bool CPlayback::IsWindowFull()
{
    const Ahead ahead = GetAhead();
    return ahead.ms >= kWindowMs || ahead.frames >= kWindowFrames || ahead.bytes >= kWindowBytes;
}

void CPlayback::HoldReception()
{
    if (InterlockedExchange(&m_bHeldOpen, 0)) {
        // The next request asks for the stream from the last frame received, as after a lost connection.
        m_bResume = 1;
        if (CITcpSession* session = AcquireSession()) {
            session->CloseSession();
            session->Reset();
            session->Release();
        }
    }
    const Ahead ahead = GetAhead();
    const bool halfUsed = ahead.ms < kWindowMs / 2 && ahead.frames < kWindowFrames / 2 &&
                          ahead.bytes < kWindowBytes / 2;
    if (!halfUsed && !m_bSeekPending)
        return;
    m_qwSkipThrough = m_bSeekPending ? 0 : static_cast<uint64_t>(m_qwLastStamp);
    m_bHeld = 0;
}
