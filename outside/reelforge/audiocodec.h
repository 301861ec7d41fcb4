#pragma once
#include <cstdint>
#include <vector>
#include "reelforge.h"

// One audio format of the platform: a codec number (REELFORGE_AUDIO_*) at a sample rate, mono. It
// turns 16-bit PCM into encoded frames and back, and writes and reads the audio stream head.
// A value object without locks or state beyond its format.
class CAudioCodec {
public:
    // G.711 A-law at 8 kHz, what a stream without a head carries.
    CAudioCodec();

    static bool IsKnownCodec(int codec);
    // False (and nothing changed) for an unknown codec.
    bool SetCodec(int codec);
    int GetCodec() const { return m_nCodec; }
    int GetSampleRate() const { return m_nSampleRate; }

    void MakeHead(ReelAudioHead& head) const;
    // Takes the format of a head; false (and nothing changed) when it is not a head this codec
    // reads: too short, another magic, an unknown codec, not mono, a rate outside 4-48 kHz.
    bool ReadHead(const uint8_t* data, int length);
    static bool IsHead(const uint8_t* data, int length);

    // Bytes that `samples` samples take once encoded.
    int EncodedBytes(int samples) const;
    // Encodes whole little-endian 16-bit samples; false when the room is too small (nothing written).
    bool Encode(const uint8_t* pcm, int samples, uint8_t* out, int room, int& written) const;
    // Decodes a frame into samples (appended); an odd trailing byte of 16-bit PCM is dropped.
    void Decode(const uint8_t* data, int length, std::vector<int16_t>& samples) const;

private:
    int m_nCodec;
    int m_nSampleRate;
};
