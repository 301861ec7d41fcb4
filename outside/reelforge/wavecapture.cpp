/*
 * Records through WinMM with a ring of buffers that the device and a worker thread pass back and
 * forth. Open sets up the event, the device, the buffers and the thread in that order and starts
 * recording last. Run then wakes on the event, hands finished blocks to the callback and queues
 * each buffer again. The thread must end before the device is torn down, because Run uses the same
 * headers and handles that CloseDevice releases.
 */
#include "wavecapture.h"

CWaveCapture::CWaveCapture()
    : m_hFilled(nullptr), m_hWaveIn(nullptr), m_pUser(nullptr), m_pfnCallback(nullptr), m_headers(), m_nPrepared(0),
      m_nNext(0)
{
}

CWaveCapture::~CWaveCapture() { Close(); }

bool CWaveCapture::Open(void* user, REELFORGE_AUDIOCAPTURECB callback)
{
    if (!callback || m_hWaveIn || waveInGetNumDevs() == 0)
        return false;
    // Auto-reset: one wait uses up the signal however many buffers were filled by then, so Run
    // looks on until it meets an unfinished one.
    m_hFilled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hFilled)
        return false;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = REELFORGE_AUDIO_RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The device signals the event for every filled buffer (and at open and close).
    if (waveInOpen(&m_hWaveIn, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(m_hFilled), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        // With no device handle, CloseDevice has just the event to release.
        m_hWaveIn = nullptr;
        CloseDevice();
        return false;
    }
    // Set before the thread starts, as Run reads these members without a lock.
    m_pUser = user;
    m_pfnCallback = callback;
    m_nNext = 0;
    for (m_nPrepared = 0; m_nPrepared < kBuffers; ++m_nPrepared) {
        m_buffers[m_nPrepared].assign(REELFORGE_AUDIO_BLOCK_BYTES, 0);
        WAVEHDR& header = m_headers[m_nPrepared];
        header = WAVEHDR();
        header.lpData = reinterpret_cast<LPSTR>(m_buffers[m_nPrepared].data());
        header.dwBufferLength = REELFORGE_AUDIO_BLOCK_BYTES;
        if (waveInPrepareHeader(m_hWaveIn, &header, sizeof(header)) != MMSYSERR_NOERROR)
            break;
        if (waveInAddBuffer(m_hWaveIn, &header, sizeof(header)) != MMSYSERR_NOERROR) {
            // This buffer is not counted in m_nPrepared, so CloseDevice would pass it over.
            waveInUnprepareHeader(m_hWaveIn, &header, sizeof(header));
            break;
        }
    }
    // The tests run left to right: the thread starts only with all ten buffers queued, and the
    // device only with the thread there to empty them.
    if (m_nPrepared < kBuffers || m_thread.Start(&CWaveCapture::ThreadRoutine, this) != 1 ||
        waveInStart(m_hWaveIn) != MMSYSERR_NOERROR) {
        m_thread.Stop(5000);
        CloseDevice();
        return false;
    }
    return true;
}

void CWaveCapture::Close()
{
    if (!m_hWaveIn && !m_hFilled)
        return;
    // The thread first: once it has ended no callback can run, and the device may keep the buffers.
    m_thread.Stop(5000);
    CloseDevice();
}

void CWaveCapture::CloseDevice()
{
    if (m_hWaveIn) {
        // The reset hands every buffer back as done.
        waveInReset(m_hWaveIn);
        // Unpreparing a buffer that is still queued fails, so the reset has to come first.
        for (int i = 0; i < m_nPrepared; ++i)
            waveInUnprepareHeader(m_hWaveIn, &m_headers[i], sizeof(m_headers[i]));
        waveInClose(m_hWaveIn);
        m_hWaveIn = nullptr;
    }
    m_nPrepared = 0;
    // Closed after the device, which signals it even while closing.
    if (m_hFilled)
        CloseHandle(m_hFilled);
    m_hFilled = nullptr;
}

uint32_t CWaveCapture::ThreadRoutine(void* self)
{
    static_cast<CWaveCapture*>(self)->Run();
    return 0;
}

void CWaveCapture::Run()
{
    HANDLE waits[2] = {m_thread.GetStopEvent(), m_hFilled};
    for (;;) {
        // If both are signalled the lower index is returned, so a stop wins over waiting blocks.
        const DWORD rc = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (rc != WAIT_OBJECT_0 + 1)
            break;
        // The device fills the buffers in the order they were added.
        while (!m_thread.IsStopping()) {
            WAVEHDR& header = m_headers[m_nNext];
            if (!(*static_cast<volatile DWORD*>(&header.dwFlags) & WHDR_DONE))
                break;
            if (header.dwBytesRecorded > 0)
                m_pfnCallback(reinterpret_cast<const uint8_t*>(header.lpData), static_cast<int>(header.dwBytesRecorded),
                              m_pUser);
            header.dwBytesRecorded = 0;
            // A done mark left standing would pass for a new block when the index comes round
            // again.
            header.dwFlags &= ~WHDR_DONE;
            if (waveInAddBuffer(m_hWaveIn, &header, sizeof(header)) != MMSYSERR_NOERROR)
                return;  // the device went away: nothing more will be recorded
            // After buffer 9 comes buffer 0.
            m_nNext = (m_nNext + 1) % kBuffers;
        }
    }
}
