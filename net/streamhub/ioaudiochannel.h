#pragma once
#include "audioport.h"
#include "iochannel.h"

// What listen and talkback share: the audio player that plays the device's audio (kind-12 header and
// kind-4 frames) and the port its calls go through. The player is opened and closed on the host's
// thread while the channel is stopped; sub-packets reach it on the connection pool's thread.
class CIOAudioChannel : public CIOChannel {
public:
    CIOAudioChannel(uint32_t blockKind);
    ~CIOAudioChannel() override;

    // Before the first start (tests); null restores the forwarding port.
    void SetAudioPort(CAudioPort* port) { m_pAudio = port ? port : CAudioPort::GetDefault(); }
    int PlaySound(int on);
    int SetVolume(int volume);

protected:
    // Kind 4 (u32 0, u32 length, time low at 16, time high at 20, data at 24) and kind 12 (header from 8);
    // false for other kinds.
    bool PlayDeviceAudio(const SubPack& subpack);
    void OpenPlayer(int mode, int value);
    void ClosePlayer();

    CAudioPort* m_pAudio;
    DecoderHandle* m_pPlayer;
};
