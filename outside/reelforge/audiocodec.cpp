/*
 * Turns 16-bit mono PCM into G.711 or plain PCM frames and back, and writes and checks the head
 * that names a stream's format. The codec number and sample rate are the only state: SetCodec or
 * ReadHead changes them, and EncodedBytes, Encode and Decode then follow the codec number. Both
 * setters accept known codecs only, so the switches below can treat their default branch as 16-bit
 * PCM.
 */
#include "audiocodec.h"
#include <cstring>
#include "g711.h"

namespace {
constexpr int kFrameSamples = REELFORGE_AUDIO_BLOCK_BYTES / 2;

// Low byte first, whatever the alignment of p: bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives
// -1.
int16_t ReadSample(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }
}

CAudioCodec::CAudioCodec() : m_nCodec(REELFORGE_AUDIO_G711A), m_nSampleRate(REELFORGE_AUDIO_RATE) {}

bool CAudioCodec::IsKnownCodec(int codec)
{
    return codec == REELFORGE_AUDIO_G711A || codec == REELFORGE_AUDIO_G711U || codec == REELFORGE_AUDIO_PCM16;
}

bool CAudioCodec::SetCodec(int codec)
{
    if (!IsKnownCodec(codec))
        return false;
    m_nCodec = codec;
    return true;
}

void CAudioCodec::MakeHead(ReelAudioHead& head) const
{
    memset(&head, 0, sizeof(head));
    head.dwMagic = REELFORGE_AUDIO_HEAD_MAGIC;
    head.wCodec = static_cast<uint16_t>(m_nCodec);
    head.wChannels = 1;
    head.dwSampleRate = static_cast<uint32_t>(m_nSampleRate);
    head.wBitsPerSample = 16;
    head.wFrameSamples = kFrameSamples;
}

bool CAudioCodec::IsHead(const uint8_t* data, int length)
{
    uint32_t magic = 0;
    if (!data || length < static_cast<int>(sizeof(ReelAudioHead)))
        return false;
    memcpy(&magic, data, sizeof(magic));
    return magic == REELFORGE_AUDIO_HEAD_MAGIC;
}

bool CAudioCodec::ReadHead(const uint8_t* data, int length)
{
    if (!IsHead(data, length))
        return false;
    // Copied out rather than cast, since the bytes may lie at any alignment. The members are set
    // only after every check has passed, so a refused head leaves the old format in force.
    ReelAudioHead head;
    memcpy(&head, data, sizeof(head));
    if (!IsKnownCodec(head.wCodec) || head.wChannels != 1 || head.dwSampleRate < 4000 || head.dwSampleRate > 48000)
        return false;
    m_nCodec = head.wCodec;
    m_nSampleRate = static_cast<int>(head.dwSampleRate);
    return true;
}

int CAudioCodec::EncodedBytes(int samples) const { return m_nCodec == REELFORGE_AUDIO_PCM16 ? samples * 2 : samples; }

bool CAudioCodec::Encode(const uint8_t* pcm, int samples, uint8_t* out, int room, int& written) const
{
    written = 0;
    // The room is checked before the first byte is written: 160 samples need 160 bytes as G.711
    // but 320 as PCM.
    if (samples < 0 || EncodedBytes(samples) > room)
        return false;
    switch (m_nCodec) {
    case REELFORGE_AUDIO_G711A:
        for (int i = 0; i < samples; ++i)
            out[i] = LinearToAlaw(ReadSample(pcm + 2 * i));
        break;
    case REELFORGE_AUDIO_G711U:
        for (int i = 0; i < samples; ++i)
            out[i] = LinearToUlaw(ReadSample(pcm + 2 * i));
        break;
    default:
        memcpy(out, pcm, static_cast<size_t>(samples) * 2);
        break;
    }
    written = EncodedBytes(samples);
    return true;
}

void CAudioCodec::Decode(const uint8_t* data, int length, std::vector<int16_t>& samples) const
{
    if (!data || length <= 0)
        return;
    switch (m_nCodec) {
    case REELFORGE_AUDIO_G711A:
        for (int i = 0; i < length; ++i)
            samples.push_back(AlawToLinear(data[i]));
        break;
    case REELFORGE_AUDIO_G711U:
        for (int i = 0; i < length; ++i)
            samples.push_back(UlawToLinear(data[i]));
        break;
    default:
        // Stopping at i + 1 keeps the read of two bytes inside the frame: 5 bytes give 2 samples.
        for (int i = 0; i + 1 < length; i += 2)
            samples.push_back(ReadSample(data + i));
        break;
    }
}
