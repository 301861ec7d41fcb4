#pragma once
#include "ioaudiochannel.h"

// Listening: the device's audio played locally.
class CIORealAudio : public CIOAudioChannel {
public:
    CIORealAudio();
    ~CIORealAudio() override;

    void OnStreamStart() override;
    void OnPacket(const SubPack& subpack, const uint8_t* data, int length) override;
    void OnPeriodic() override;

    // 1 when started already; else 0 (also without a sound device: nothing is played then).
    int StartListen();
    // 1 when not started.
    int StopListen();
};
