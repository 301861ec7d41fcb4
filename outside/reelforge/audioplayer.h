#pragma once
#include <cstdint>
#include "audiocodec.h"
#include "lock.h"
#include "waveplayer.h"

// A stream of encoded audio frames played on the default wave device: an audio player handle, and
// the sound of a play handle. The format comes from the stream's head (G.711 A-law at 8 kHz until
// one arrives). Frames are dropped while the device is closed, while the sound is off and while the
// head was one it cannot read. Every member may be called from any thread.
class CAudioPlayer {
public:
    CAudioPlayer();
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    // 0, or REELFORGE_ERR_DEVICE when no device opens; 0 when already open.
    int Open();
    void Close();

    // 0, or REELFORGE_ERR_UNSUPPORTED for a head it cannot read (frames are then dropped until a
    // readable head comes); REELFORGE_ERR_FAILED without data (nothing changes).
    int InputHead(const uint8_t* head, int length);
    // 0 when taken (played or dropped as above); REELFORGE_ERR_FAILED without data.
    int InputData(const uint8_t* data, int length);
    // 0..100; REELFORGE_ERR_FAILED outside.
    int SetVolume(int volume);
    // REELFORGE_AUDIO_MODE_* and the most milliseconds held ahead (> 0); REELFORGE_ERR_FAILED else.
    int SetMode(int mode, int value);
    int SetSoundOn(bool on);
    int Reset();

private:
    CLock m_lock;
    CAudioCodec m_codec;
    bool m_bReadable;
    bool m_bSoundOn;
    bool m_bWantOpen;
    CWavePlayer m_wave;
};
