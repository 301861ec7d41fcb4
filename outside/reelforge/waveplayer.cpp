#include "waveplayer.h"

namespace {
constexpr int kDefaultMostAheadMs = 1000;
}

CWavePlayer::CWavePlayer()
    : m_hWaveOut(nullptr), m_nSampleRate(0), m_nMostAheadMs(kDefaultMostAheadMs), m_nVolume(100), m_nQueuedSamples(0)
{
}

CWavePlayer::~CWavePlayer()
{
    Close();
}

bool CWavePlayer::Open(int sampleRate)
{
    CAutoLock guard(&m_lock);
    if (m_hWaveOut)
        return m_nSampleRate == sampleRate;
    if (sampleRate <= 0 || waveOutGetNumDevs() == 0)
        return false;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    m_hWaveOut = device;
    m_nSampleRate = sampleRate;
    return true;
}

void CWavePlayer::Close()
{
    CAutoLock guard(&m_lock);
    if (!m_hWaveOut)
        return;
    DropAll();
    waveOutClose(m_hWaveOut);
    m_hWaveOut = nullptr;
    m_nSampleRate = 0;
}

bool CWavePlayer::IsOpen()
{
    CAutoLock guard(&m_lock);
    return m_hWaveOut != nullptr;
}

bool CWavePlayer::Write(const int16_t* samples, int count)
{
    if (!samples || count <= 0)
        return false;
    CAutoLock guard(&m_lock);
    if (!m_hWaveOut)
        return false;
    CollectDone();
    const int64_t aheadMs = (static_cast<int64_t>(m_nQueuedSamples) + count) * 1000 / m_nSampleRate;
    if (aheadMs > m_nMostAheadMs)
        return false;
    auto block = std::make_unique<Block>();
    block->samples.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        block->samples[i] = static_cast<int16_t>(samples[i] * m_nVolume / 100);
    WAVEHDR& header = block->header;
    header = WAVEHDR();
    header.lpData = reinterpret_cast<LPSTR>(block->samples.data());
    header.dwBufferLength = static_cast<DWORD>(count * sizeof(int16_t));
    if (waveOutPrepareHeader(m_hWaveOut, &header, sizeof(header)) != MMSYSERR_NOERROR)
        return false;
    if (waveOutWrite(m_hWaveOut, &header, sizeof(header)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(header));
        return false;
    }
    m_nQueuedSamples += count;
    m_blocks.push_back(std::move(block));
    return true;
}

void CWavePlayer::Reset()
{
    CAutoLock guard(&m_lock);
    if (m_hWaveOut)
        DropAll();
}

void CWavePlayer::SetMostAhead(int milliseconds)
{
    CAutoLock guard(&m_lock);
    m_nMostAheadMs = milliseconds;
}

void CWavePlayer::SetVolume(int volume)
{
    CAutoLock guard(&m_lock);
    m_nVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

int CWavePlayer::GetQueuedMs()
{
    CAutoLock guard(&m_lock);
    if (!m_hWaveOut)
        return 0;
    CollectDone();
    return static_cast<int>(static_cast<int64_t>(m_nQueuedSamples) * 1000 / m_nSampleRate);
}

void CWavePlayer::CollectDone()
{
    // The device finishes blocks in the order they were written.
    while (!m_blocks.empty()) {
        WAVEHDR& header = m_blocks.front()->header;
        // Set by the device's own thread.
        if (!(*static_cast<volatile DWORD*>(&header.dwFlags) & WHDR_DONE))
            break;
        waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(header));
        m_nQueuedSamples -= static_cast<int>(m_blocks.front()->samples.size());
        m_blocks.pop_front();
    }
}

void CWavePlayer::DropAll()
{
    // The reset hands every queued block back as done.
    waveOutReset(m_hWaveOut);
    for (auto& block : m_blocks)
        waveOutUnprepareHeader(m_hWaveOut, &block->header, sizeof(block->header));
    m_blocks.clear();
    m_nQueuedSamples = 0;
}
