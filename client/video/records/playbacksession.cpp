/*
 * Wraps one streamhub playback handle and turns its milliseconds into slider units and back. Open
 * gets the handle and registers OnState; Start ends the former playback, keeps its own copy of the
 * record and plays it, and the position methods work from that copy and m_nScale. The owner has to
 * be set before states matter, since OnState drops them without one. Without a handle the int
 * methods that call the library return 1.
 */
#include "video/records/playbacksession.h"
#include <cstring>
#include "streamhub.h"
#include "uiformat.h"
#include "video/records/recordspan.h"

CPlaybackSession::CPlaybackSession()
    : m_hPlay(0), m_hOwner(nullptr), m_uMessage(0), m_hPicture(nullptr), m_record{}, m_bHasRecord(false),
      m_nChannel(0), m_nScale(100)
{
}

CPlaybackSession::~CPlaybackSession() { Close(); }

int CPlaybackSession::MapState(int state)
{
    switch (state) {
    case 0:
    case -4:
    case -5:
    case -7:
    case -11:
        return 0;
    case -16:
        return 1025;
    case -12:
        return 1027;
    case -17:
        return 1028;
    // A state not listed here counts as a failure, so one that should be ignored has to join the
    // first group.
    default:
        return 1026;
    }
}

void CALLBACK CPlaybackSession::OnState(int state, void* user)
{
    auto* self = static_cast<CPlaybackSession*>(user);
    // Read once, so that the test and the post use the same window. The state is posted because a
    // send would hold the library's thread until the main thread answers, and that thread may
    // itself be inside a library call.
    HWND owner = self->m_hOwner;
    const int mapped = MapState(state);
    if (owner && mapped)
        PostMessageW(owner, self->m_uMessage, static_cast<WPARAM>(mapped), 0);
}

void CPlaybackSession::Open()
{
    if (m_hPlay)
        return;
    STREAMHUB_HANDLE handle = 0;
    // On failure m_hPlay stays 0, so the next Start tries to open again.
    if (STREAMHUB_PBOpenPlayBack(&handle) != 0 || !handle)
        return;
    m_hPlay = handle;
    STREAMHUB_PBSetPlayMsgCallBack(handle, this, OnState);
}

int CPlaybackSession::Start(const RecordFileInfo* record, int channel, int startMs, int lengthMs, int keyFramesOnly,
                            HWND window)
{
    Open();
    // Stop comes before m_hPicture changes, so that the window of the former playback is the one
    // repainted.
    Stop();
    // For a replay the channel and window arguments are ignored, while the start, length and key
    // frame arguments still count.
    if (record) {
        m_record = *record;
        m_bHasRecord = true;
        m_nChannel = channel;
        m_hPicture = window;
    } else if (!m_hPicture || !m_bHasRecord) {
        return 1;
    }
    if (!m_hPlay)
        return 1;
    return STREAMHUB_PBStartPlayback(m_hPlay, &m_record, m_nChannel, startMs, lengthMs, keyFramesOnly, m_hPicture);
}

int CPlaybackSession::Stop()
{
    if (!m_hPlay)
        return 1;
    STREAMHUB_PBStopPlayback(m_hPlay);
    // The library calls nothing of the stopped playback any more; what it posted before ends nothing.
    if (m_hOwner) {
        MSG msg;
        // Both filter bounds are the owner's message, so other messages stay queued. This needs a
        // message number other than 0, because a 0 to 0 filter matches everything.
        while (PeekMessageW(&msg, m_hOwner, m_uMessage, m_uMessage, PM_REMOVE | PM_NOYIELD)) {
        }
    }
    if (m_hPicture)
        InvalidateRect(m_hPicture, nullptr, TRUE);
    return 0;
}

void CPlaybackSession::Close()
{
    if (!m_hPlay)
        return;
    STREAMHUB_PBClosePlayback(m_hPlay);
    m_hPlay = 0;
}

int CPlaybackSession::Pause(int on) { return m_hPlay ? STREAMHUB_PBPause(m_hPlay, on) : 1; }
int CPlaybackSession::PlaySound(int on) { return m_hPlay ? STREAMHUB_PBPlaySound(m_hPlay, on) : 1; }
int CPlaybackSession::SetVolume(int volume) { return m_hPlay ? STREAMHUB_PBSetVolume(m_hPlay, volume) : 1; }
int CPlaybackSession::SetKeyFramesOnly(int on) { return m_hPlay ? STREAMHUB_PBSetPlayIFrame(m_hPlay, on) : 1; }
int CPlaybackSession::GetFlowRate(int& rate) { return m_hPlay ? STREAMHUB_PBGetFlowRate(m_hPlay, &rate) : 1; }
int CPlaybackSession::AdjustWindow() { return m_hPlay ? STREAMHUB_PBAdjustedWndRect(m_hPlay) : 1; }

int64_t CPlaybackSession::LengthMs() const { return LengthMsOf(m_record); }

int64_t CPlaybackSession::LengthMsOf(const RecordFileInfo& record)
{
    return static_cast<int64_t>(RecordSpanSeconds(record.dwStart, record.dwEnd)) * 1000;
}

CString CPlaybackSession::PlayTimeText(const RecordFileInfo& record, int64_t t)
{
    // A record starting at 86000 s, 500000 ms in: 86500 % 86400 = 100, shown as 00:01:40.
    return FormatDuration(static_cast<int>((static_cast<int64_t>(record.dwStart) + t / 1000) % 86400));
}

bool CPlaybackSession::PositionOf(int64_t t, int64_t lengthMs, int scale, int& position)
{
    // In 64 bits: t x scale passes 32 bits for files of about six hours.
    if (lengthMs <= 0 || t <= 0 || t >= lengthMs)
        return false;
    // Rounded down: 90000 ms of 3600000 at scale 100 is 2.5 and gives 2.
    position = static_cast<int>(t * scale / lengthMs);
    return true;
}

int64_t CPlaybackSession::SeekMs(int position, int64_t spanSeconds, int scale)
{
    if (scale == 0)
        return 0;
    // The division comes before the factor 1000, so a seek lands on a whole second: position 33 of
    // 100 over 3601 s gives 1188 s, that is 1188000 ms.
    return static_cast<int64_t>(position) * spanSeconds / scale * 1000;
}

bool CPlaybackSession::GetPlayPosition(int& position, CString& text)
{
    int t = 0;
    // At the very start or end PositionOf refuses, and then neither position nor text is touched.
    if (!m_hPlay || STREAMHUB_PBGetPlayTime(m_hPlay, &t) != 0 || !PositionOf(t, LengthMs(), m_nScale, position))
        return false;
    text = PlayTimeText(m_record, t);
    return true;
}

bool CPlaybackSession::GetReceivedPosition(int& position)
{
    int t = 0;
    return m_hPlay && STREAMHUB_PBGetDownTime(m_hPlay, &t) == 0 && PositionOf(t, LengthMs(), m_nScale, position);
}

int CPlaybackSession::Seek(int position)
{
    const int64_t span = RecordSpanSeconds(m_record.dwStart, m_record.dwEnd);
    if (!m_hPlay)
        return 1;
    // The caller keeps the position between 0 and m_nScale; here the result is merely cut to what
    // an int holds.
    const int64_t ms = SeekMs(position, span, m_nScale);
    return STREAMHUB_PBSetPlayTime(m_hPlay, static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
}

int CPlaybackSession::Capture(LPCWSTR path)
{
    if (!m_hPlay || !path)
        return 1;
    char narrow[MAX_PATH * 2] = {0};
    WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    return STREAMHUB_PBCaptureBMP(m_hPlay, narrow);
}

CString CPlaybackSession::GetDeviceIdno() const
{
    // Before the first Start the record is all zero and the result is an empty string.
    char narrow[33] = {0};
    memcpy(narrow, m_record.szDevIdno, sizeof(m_record.szDevIdno));
    wchar_t wide[65] = {0};
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 64);
    return CString(wide);
}
