#pragma once
#include <map>
#include "itcpsession.h"
#include "rtph264depack.h"
#include "rtsptext.h"

// The media session of live video: RTSP with RTP interleaved on the session's TCP connection.
// OPTIONS, DESCRIBE, SETUP audio, SETUP video, PLAY; then RTP packets are cut from the stream, H.264 units
// re-assembled, parameter sets and key pictures grouped into key frames, and every frame handed to the
// channel (CIOChannel::OnFrame) under the owner lock. Receiving runs on the connection pool's thread;
// requests are also sent from the thread pool's thread (SetParameter), sharing the CSeq counter.
class CSessRTSP : public CITcpSession {
public:
    static constexpr uint32_t kRecvBytes = 102400;
    CSessRTSP();
    ~CSessRTSP() override;

    void SendRequest() override;  // connected: starts with OPTIONS
    void OnRecvData(const char* data, int length, uintptr_t extra) override;
    void CloseSession() override;
    void SendCloseNotice() override;

    void SetParameter(const char* name, const char* value);
    bool IsPlaying() const { return m_bPlaying != 0; }
    // Tests: the URL and tracks of this connection.
    const char* GetUrl() const { return m_szUrl; }
    const RtspTrack& GetVideoTrack() const { return m_video; }
    const RtspTrack& GetAudioTrack() const { return m_audio; }

private:
    enum RequestType { kOptions = 1, kDescribe, kSetup, kPlay, kSetParameter, kTeardown };
    struct Pending {
        int nType;
        int nTrack;  // 0 audio, 1 video
    };
    void BuildUrl();
    void SendRtsp(RequestType type, int track, const char* extra);
    // Handles what is whole at the start of the bytes; returns how many were used.
    size_t ProcessBytes(const uint8_t* bytes, size_t fill);
    // How many more bytes the unfinished start of the buffer needs at most.
    uint32_t BytesToComplete() const;
    void DropOverflow();
    // A response at the start of the bytes: its length (header and body), 0 to wait for more.
    size_t HandleResponse(const char* text, size_t length);
    void OnResponse(const Pending& pending, const char* head, size_t headLength, const char* body, size_t bodyLength);
    void HandleInterleaved(uint8_t channel, const uint8_t* packet, uint32_t length);
    void HandleVideoUnit(const uint8_t* unit, uint32_t length, uint32_t stampLow, uint32_t stampHigh);
    void DeliverKeyFrame();
    void DeliverFrame(const uint8_t* data, uint32_t length, int frameType, uint32_t stampLow, uint32_t stampHigh);
    void SendRtcpReply(const uint8_t* packet, uint32_t length);
    void ClearStreamState();

    char m_szUrl[260];
    volatile LONG m_nCSeq;
    char m_szSessionId[260];
    CLock m_pendingLock;
    std::map<uint32_t, Pending> m_pending;
    volatile LONG m_bPlaying;
    // Only what a receive left unfinished (an RTP packet, a response) waits here for the next one.
    uint8_t* m_pRecv;
    uint32_t m_nRecvFill;
    RtspTrack m_audio;
    RtspTrack m_video;
    CRtpH264Depack m_depack;
    uint8_t* m_pKey;
    uint32_t m_nKeyCapacity;
    uint32_t m_nKeyFill;
    uint32_t m_dwKeyStampLow;
    uint32_t m_dwKeyStampHigh;
    uint32_t m_dwLastVideoLow;
    uint32_t m_dwLastVideoHigh;
    bool m_bWaitKeyFrame;
    bool m_bKeyHasIdr;
    // One line per connection for an overflowing receive buffer.
    bool m_bOverflowLogged;
};
