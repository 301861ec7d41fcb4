#pragma once
#include "framering.h"
#include "ioaudiochannel.h"

// Talkback: the operator's voice, captured and encoded through framecodec, goes to one device as
// kind-4 sub-packets behind a kind-12 encoder header; the device's audio is played. The PCM callback
// runs on the capture's thread and only encodes (encoder lock) and queues (the ring's own lock); the
// thread pool's periodic pass pops and sends.
class CIOTalkback : public CIOAudioChannel {
public:
    explicit CIOTalkback(uint32_t blockKind = 3);
    ~CIOTalkback() override;

    void OnStreamStart() override;
    void OnPacket(const SubPack& subpack, const uint8_t* data, int length) override;
    void OnPeriodic() override;

    // 1 when started already or no microphone could be opened; else the channel's start (0).
    int StartTalk();
    // 1 when not started; else 0 with capture, encoder and player closed.
    int StopTalk();

    // The capture's callback (user = the channel).
    static void __stdcall PcmCallback(const uint8_t* pcm, int length, void* user);
    void EncodePcm(const uint8_t* pcm, int length);
    uint32_t QueuedFrames() { return m_ring.Count(); }

    static const uint32_t kRingFrames = 150;
    static const uint32_t kRingBytes = 24000;
    static const int kFrameBytes = 2048;
    static const int kFramesPerSend = 5;

protected:
    void CloseAudio();

    // Held for every send of this channel's own sub-packets, so a sub-packet sent in pieces (the
    // broadcast list) never has another one wedged between its pieces by the other pool's thread.
    CLock m_sendLock;

    DecoderHandle* m_pCapture;
    CLock m_encoderLock;
    DecoderHandle* m_pEncoder;
    uint8_t m_frame[kFrameBytes];
    uint8_t m_header[kFrameBytes];
    int m_nHeaderLength;
    CFrameRing m_ring;
    volatile LONG m_bHeaderSent;
};
