/*
 * Feeds a stream's encoded frames through the codec to the wave device. A head sets the codec's
 * format and whether frames are readable; InputData then decodes each frame and writes it on, or
 * drops it and still returns 0. The lock keeps the format, the flags and the device's rate in step
 * between calls.
 */
#include "audioplayer.h"
#include <vector>

CAudioPlayer::CAudioPlayer() : m_bReadable(true), m_bSoundOn(true), m_bWantOpen(false) {}

int CAudioPlayer::Open()
{
    CAutoLock guard(&m_lock);
    if (!m_wave.Open(m_codec.GetSampleRate()))
        return REELFORGE_ERR_DEVICE;
    m_bWantOpen = true;
    return 0;
}

void CAudioPlayer::Close()
{
    CAutoLock guard(&m_lock);
    m_bWantOpen = false;
    m_wave.Close();
}

int CAudioPlayer::InputHead(const uint8_t* head, int length)
{
    if (!head || length <= 0)
        return REELFORGE_ERR_FAILED;
    CAutoLock guard(&m_lock);
    // Taken before ReadHead overwrites it, to tell whether the device must change rate.
    const int rate = m_codec.GetSampleRate();
    m_bReadable = m_codec.ReadHead(head, length);
    if (!m_bReadable)
        return REELFORGE_ERR_UNSUPPORTED;
    // Tests the wish to be open, not the device's state, so after a failed reopening the next
    // change of rate tries again.
    if (m_bWantOpen && m_codec.GetSampleRate() != rate) {
        // The device plays one rate: open it again at the stream's. Frames are dropped if it refuses.
        m_wave.Close();
        m_wave.Open(m_codec.GetSampleRate());
    }
    return 0;
}

int CAudioPlayer::InputData(const uint8_t* data, int length)
{
    if (!data || length <= 0)
        return REELFORGE_ERR_FAILED;
    CAutoLock guard(&m_lock);
    if (!m_bReadable || !m_bSoundOn || !m_wave.IsOpen())
        return 0;
    std::vector<int16_t> samples;
    // An upper bound: G.711 gives one sample a byte, PCM one for two.
    samples.reserve(static_cast<size_t>(length));
    m_codec.Decode(data, length, samples);
    if (!samples.empty())
        m_wave.Write(samples.data(), static_cast<int>(samples.size()));
    return 0;
}

int CAudioPlayer::SetVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return REELFORGE_ERR_FAILED;
    m_wave.SetVolume(volume);
    return 0;
}

int CAudioPlayer::SetMode(int mode, int value)
{
    if ((mode != REELFORGE_AUDIO_MODE_TALK && mode != REELFORGE_AUDIO_MODE_LISTEN) || value <= 0)
        return REELFORGE_ERR_FAILED;
    m_wave.SetMostAhead(value);
    return 0;
}

int CAudioPlayer::SetSoundOn(bool on)
{
    // Flag and reset share one lock, so no frame slips in between them.
    CAutoLock guard(&m_lock);
    m_bSoundOn = on;
    if (!on)
        m_wave.Reset();
    return 0;
}

int CAudioPlayer::Reset()
{
    m_wave.Reset();
    return 0;
}
