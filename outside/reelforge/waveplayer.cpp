/*
 * Plays samples by handing them to the wave device in separate heap blocks and counting how many
 * samples are still out. Write first collects finished blocks, so that count is current, then
 * tests the delay bound and queues a scaled copy. The count and the block list change together
 * under the lock, and an empty list is what tells Write that the device has run dry.
 */
#include "waveplayer.h"
#include <algorithm>

namespace {
constexpr int kDefaultMostAheadMs = 1000;
constexpr int kCushionMs = 60;
}

CWavePlayer::CWavePlayer()
    : m_hWaveOut(nullptr), m_nSampleRate(0), m_nMostAheadMs(kDefaultMostAheadMs), m_nVolume(100), m_nQueuedSamples(0)
{
}

CWavePlayer::~CWavePlayer() { Close(); }

bool CWavePlayer::Open(int sampleRate)
{
    CAutoLock guard(&m_lock);
    // Opening again at the same rate changes nothing and succeeds; another rate is refused until
    // Close.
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
    // The device refuses to close while blocks are queued. Volume and bound are kept for the next
    // Open.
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
    // A device that ran dry (or starts) plays a short silence first: the next block that comes late
    // then has that much slack before the sound breaks again.
    const int cushion = m_blocks.empty() ? m_nSampleRate * std::min(kCushionMs, m_nMostAheadMs / 4) / 1000 : 0;
    // Counts the silence and the new block too: 480 + 160 samples at 8000 Hz make 80 ms. The
    // 64-bit type keeps the product from overflowing.
    const int64_t aheadMs = (static_cast<int64_t>(m_nQueuedSamples) + cushion + count) * 1000 / m_nSampleRate;
    if (aheadMs > m_nMostAheadMs)
        return false;
    if (cushion > 0)
        Queue(std::vector<int16_t>(static_cast<size_t>(cushion), 0));
    std::vector<int16_t> scaled(static_cast<size_t>(count));
    // The product is an int, so it cannot overflow a sample: 20000 at volume 50 becomes 10000.
    for (int i = 0; i < count; ++i)
        scaled[i] = static_cast<int16_t>(samples[i] * m_nVolume / 100);
    return Queue(std::move(scaled));
}

bool CWavePlayer::Queue(std::vector<int16_t> samples)
{
    auto block = std::make_unique<Block>();
    block->samples = std::move(samples);
    WAVEHDR& header = block->header;
    header = WAVEHDR();
    // Taken after the move, so it points at the memory the block keeps. Moving the unique pointer
    // into the list later shifts neither header nor samples.
    header.lpData = reinterpret_cast<LPSTR>(block->samples.data());
    header.dwBufferLength = static_cast<DWORD>(block->samples.size() * sizeof(int16_t));
    if (waveOutPrepareHeader(m_hWaveOut, &header, sizeof(header)) != MMSYSERR_NOERROR)
        return false;
    if (waveOutWrite(m_hWaveOut, &header, sizeof(header)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(header));
        return false;
    }
    // Counted only once the device has accepted the block; a refused one is freed on return.
    m_nQueuedSamples += static_cast<int>(block->samples.size());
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
    // A block counts in full until it is done, including the one now playing.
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
        // Must come before pop_front, which frees the block and its header.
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
    // With the list empty, the next Write starts with the short silence again.
    m_nQueuedSamples = 0;
}
