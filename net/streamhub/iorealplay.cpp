#include "iorealplay.h"
#include <cstdio>
#include "callbackslot.h"
#include "itcpsession.h"
#include "sessrtsp.h"

namespace {
constexpr int kFrameKey = 0x63643000;
constexpr int kFramePicture = 0x63643100;
constexpr size_t kPtzQueue = 5;
}

CIORealPlay::CIORealPlay()
    : CIOChannel(1, 1, 0, 1), m_pDecPair{nullptr, nullptr}, m_pDisplayPair{nullptr, nullptr}, m_pUsrDataPair{nullptr,
                                                                                                             nullptr},
      m_bWaitKeyFrame(true), m_pPlay(nullptr), m_bSound(0), m_bAudioRequested(0)
{
}

CIORealPlay::~CIORealPlay()
{
    StopPlay();
    Stop();
    LeavePool();
    StopView();
}

CITcpSession* CIORealPlay::CreateSession() { return new (std::nothrow) CSessRTSP(); }

int CIORealPlay::StartPlay(HWND window)
{
    if (IsStarted())
        return 1;
    StartView(window);
    Start(307200);
    return 0;
}

int CIORealPlay::StopPlay()
{
    if (Stop() != 0)
        return 1;
    StopView();
    return 0;
}

int CIORealPlay::StartView(HWND window)
{
    if (!window)
        return 0;
    CAutoLock lock(&m_viewLock);
    if (m_pPlay) {
        FRAMECODEC_ClosePlayHandle(m_pPlay);
        m_pPlay = nullptr;
    }
    DecoderHandle* play = nullptr;
    if (FRAMECODEC_OpenPlayHandle(nullptr, &play) != 0 || !play)
        return 0;
    m_pPlay = play;
    m_bWaitKeyFrame = true;
    FRAMECODEC_OpenStream(play, nullptr, 0, 2097152);
    FRAMECODEC_SetPlayWnd(play, window);
    FRAMECODEC_SetDisplayCallBack(play, m_pDisplayPair[0], reinterpret_cast<REELFORGE_DISPLAYCB>(m_pDisplayPair[1]));
    FRAMECODEC_SetDecCallBack(play, m_pDecPair[0], reinterpret_cast<REELFORGE_DECODECB>(m_pDecPair[1]));
    FRAMECODEC_SetUsrDataBack(play, m_pUsrDataPair[0], reinterpret_cast<REELFORGE_USRDATACB>(m_pUsrDataPair[1]));
    return 0;
}

int CIORealPlay::StopView()
{
    CAutoLock lock(&m_viewLock);
    if (m_pPlay) {
        FRAMECODEC_ClosePlayHandle(m_pPlay);
        m_pPlay = nullptr;
    }
    return 0;
}

void CIORealPlay::SetDecCallback(void* user, void* callback)
{
    SetCallbackSlot(&m_viewLock, m_pDecPair[0], m_pDecPair[1], user, callback);
}

void CIORealPlay::SetDisplayCallback(void* user, void* callback)
{
    SetCallbackSlot(&m_viewLock, m_pDisplayPair[0], m_pDisplayPair[1], user, callback);
    if (m_pPlay)
        FRAMECODEC_SetDisplayCallBack(m_pPlay, user, reinterpret_cast<REELFORGE_DISPLAYCB>(callback));
}

void CIORealPlay::SetUsrDataCallback(void* user, void* callback)
{
    SetCallbackSlot(&m_viewLock, m_pUsrDataPair[0], m_pUsrDataPair[1], user, callback);
    if (m_pPlay)
        FRAMECODEC_SetUsrDataBack(m_pPlay, user, reinterpret_cast<REELFORGE_USRDATACB>(callback));
}

int CIORealPlay::PlaySound(int on)
{
    CAutoLock lock(&m_viewLock);
    if (on) {
        m_bAudioRequested = 0;
        m_bSound = 1;
        if (m_pPlay)
            FRAMECODEC_PlaySound(m_pPlay);
    } else {
        if (m_pPlay)
            FRAMECODEC_StopSound(m_pPlay);
        m_bSound = 0;
    }
    return 0;
}

int CIORealPlay::PtzCtrl(int ptzValue1, int ptzValue2, int ptzValue3)
{
    CITcpSession* session = AcquireSession();
    bool streaming = session && session->IsStreaming();
    if (session)
        session->Release();
    if (!streaming)
        return 1;
    CAutoLock lock(&m_ptzLock);
    while (m_ptz.size() >= kPtzQueue)
        m_ptz.pop_front();
    m_ptz.push_back(PtzCommand{{ptzValue1, ptzValue2, ptzValue3}});
    return 0;
}

void CIORealPlay::OnStreamStart()
{
    m_bAudioRequested = 0;
    {
        CAutoLock lock(&m_viewLock);
        m_bWaitKeyFrame = true;
    }
    CAutoLock lock(&m_ptzLock);
    m_ptz.clear();
}

void CIORealPlay::OnPeriodic()
{
    auto* session = static_cast<CSessRTSP*>(AcquireSession());
    if (!session)
        return;
    if (m_bSound && !m_bAudioRequested) {
        session->SetParameter("OpenAudio", "1");
        m_bAudioRequested = 1;
    }
    PtzCommand command;
    bool have = false;
    {
        CAutoLock lock(&m_ptzLock);
        if (!m_ptz.empty()) {
            command = m_ptz.front();
            m_ptz.pop_front();
            have = true;
        }
    }
    if (have) {
        char value[48];
        snprintf(value, sizeof(value), "%d,%d,%d", command.values[0], command.values[1], command.values[2]);
        session->SetParameter("PtzCtrl", value);
    }
    session->Release();
}

void CIORealPlay::OnFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh)
{
    {
        CAutoLock lock(&m_viewLock);
        if (m_pPlay) {
            bool pass = true;
            if (m_bWaitKeyFrame) {
                if (frameType == kFramePicture)
                    pass = false;
                else if (frameType == kFrameKey)
                    m_bWaitKeyFrame = false;
            }
            if (pass) {
                int mapped = 0;
                FRAMECODEC_GetFrmType(nullptr, frameType, &mapped);
                if (FRAMECODEC_InputFrameData(m_pPlay, reinterpret_cast<const uint8_t*>(data), length, mapped, timeLow,
                                              timeHigh) == REELFORGE_ERR_RESTART) {
                    FRAMECODEC_ResetStream(m_pPlay);
                    m_bWaitKeyFrame = true;
                }
            }
        }
    }
    ReportFrame(data, length, frameType, timeLow, timeHigh);
}
