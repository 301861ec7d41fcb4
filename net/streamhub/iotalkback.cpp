#include "iotalkback.h"
#include <cstddef>
#include <cstring>
#include "itcpsession.h"
#include "mediarecords.h"
#include "packhead.h"
#include "timeutil.h"

CIOTalkback::CIOTalkback(uint32_t blockKind)
    : CIOAudioChannel(blockKind), m_pCapture(nullptr), m_pEncoder(nullptr), m_nHeaderLength(0), m_bHeaderSent(0)
{
    m_ring.Allocate(kRingFrames, kRingBytes);
}

CIOTalkback::~CIOTalkback()
{
    StopTalk();
    LeavePool();
    CloseAudio();
}

void CIOTalkback::CloseAudio()
{
    // The capture first: after its close no PCM callback runs.
    if (m_pCapture)
        m_pAudio->CloseCapture(m_pCapture);
    m_pCapture = nullptr;
    {
        CAutoLock lock(&m_encoderLock);
        if (m_pEncoder)
            m_pAudio->CloseEncoder(m_pEncoder);
        m_pEncoder = nullptr;
    }
    ClosePlayer();
}

int CIOTalkback::StartTalk()
{
    if (IsStarted())
        return 1;
    CloseAudio();
    DecoderHandle* capture = nullptr;
    if (m_pAudio->OpenCapture(&capture, this, &CIOTalkback::PcmCallback) != 0 || !capture)
        return 1;  // no microphone
    m_pCapture = capture;
    OpenPlayer(0, 800);
    // Nothing goes out before the stream's start has opened the encoder (the session reports
    // streaming just before it calls OnStreamStart).
    m_bHeaderSent = 1;
    m_ring.Reset();
    return Start(10240);
}

int CIOTalkback::StopTalk()
{
    if (!IsStarted())
        return 1;
    Stop();
    CloseAudio();
    return 0;
}

void CIOTalkback::OnStreamStart()
{
    if (m_pPlayer)
        m_pAudio->ResetPlayer(m_pPlayer);
    CAutoLock lock(&m_encoderLock);
    // Nothing goes out while the encoder opens (it may take longer than a periodic pass): the
    // header is marked unsent only once the real one is held.
    m_bHeaderSent = 1;
    m_ring.Reset();
    if (m_pEncoder) {
        m_pAudio->CloseEncoder(m_pEncoder);
        m_pEncoder = nullptr;
    }
    const int codec = GetAudioCodec() ? static_cast<int>(GetAudioCodec()) : 1;
    DecoderHandle* encoder = nullptr;
    m_nHeaderLength = 0;
    if (m_pAudio->OpenEncoder(&encoder, codec) == 0 && encoder) {
        m_pEncoder = encoder;
        int length = kFrameBytes;
        if (m_pAudio->EncoderHead(encoder, m_header, &length) == 0 && length > 0 && length <= kFrameBytes)
            m_nHeaderLength = length;
    }
    m_ring.Reset();
    if (m_nHeaderLength > 0)
        m_bHeaderSent = 0;
}

void __stdcall CIOTalkback::PcmCallback(const uint8_t* pcm, int length, void* user)
{
    if (user)
        static_cast<CIOTalkback*>(user)->EncodePcm(pcm, length);
}

void CIOTalkback::EncodePcm(const uint8_t* pcm, int length)
{
    int encoded = kFrameBytes;
    {
        CAutoLock lock(&m_encoderLock);
        if (!m_pEncoder || m_pAudio->EncodeFrame(m_pEncoder, pcm, length, m_frame, &encoded) != 0)
            return;
        if (encoded <= 0 || encoded > kFrameBytes)
            return;
    }
    // The frame buffer is only written under the encoder lock, by this one capture thread.
    FrameDesc frame;
    memset(&frame, 0, sizeof(frame));
    frame.dwLength = static_cast<uint32_t>(encoded);
    frame.dwTimeLow = GetTickNow() * 1000u;
    if (!m_ring.Push(frame, m_frame)) {
        // Sending fell behind: drop everything queued and start again from this frame.
        m_ring.Reset();
        m_ring.Push(frame, m_frame);
    }
}

void CIOTalkback::OnPeriodic()
{
    CITcpSession* session = AcquireSession();
    if (!session)
        return;
    CAutoLock sending(&m_sendLock);
    NETIOBUFFER buffer;
    if (!m_bHeaderSent) {
        // The header is read under the encoder's lock: a restart may be replacing it.
        CAutoLock encoder(&m_encoderLock);
        memset(&buffer, 0, sizeof(buffer));
        if (!m_bHeaderSent && SOCKYARD_GetNetIOBuffer(&buffer) == 0) {
            if (buffer.wCapacity >= m_nHeaderLength + 8) {
                memcpy(buffer.pData + 8, m_header, m_nHeaderLength);
                buffer.wLength = FillSubPackHead(buffer.pData, SUBPACK_AUDIO_HEADER,
                                                 static_cast<uint16_t>(m_nHeaderLength + 8));
                session->Send(&buffer);
                m_bHeaderSent = 1;
            } else {
                SOCKYARD_FreeNetIOBuffer(&buffer);
            }
        }
    } else if (m_ring.Count() >= 4) {
        memset(&buffer, 0, sizeof(buffer));
        if (SOCKYARD_GetNetIOBuffer(&buffer) == 0) {
            uint32_t used = 0;
            for (int i = 0; i < kFramesPerSend && used + sizeof(AudioFrameHead) + kFrameBytes <= buffer.wCapacity;
                 ++i) {
                FrameDesc frame;
                uint8_t* out = reinterpret_cast<uint8_t*>(buffer.pData) + used;
                if (!m_ring.Pop(frame, out + sizeof(AudioFrameHead)))
                    break;
                FillSubPackHead(out, SUBPACK_AUDIO, static_cast<uint16_t>(frame.dwLength + sizeof(AudioFrameHead)));
                WriteU32(out + offsetof(AudioFrameHead, dwZero), 0);
                WriteU32(out + offsetof(AudioFrameHead, dwLength), frame.dwLength);
                WriteU32(out + offsetof(AudioFrameHead, dwStampLow), frame.dwTimeLow);
                WriteU32(out + offsetof(AudioFrameHead, dwStampHigh), frame.dwTimeHigh);
                used += frame.dwLength + sizeof(AudioFrameHead);
            }
            if (used) {
                buffer.wLength = static_cast<uint16_t>(used);
                session->Send(&buffer);
            } else {
                SOCKYARD_FreeNetIOBuffer(&buffer);
            }
        }
    }
    session->Release();
}

void CIOTalkback::OnPacket(const SubPack& subpack, const uint8_t* data, int length) { PlayDeviceAudio(subpack); }
