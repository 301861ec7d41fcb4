#include "waveout.h"
#include <cstring>
#include <initializer_list>
#include <new>
#include "logwriter.h"

CWaveOut::CWaveOut()
    : m_hdr(), m_byState(kClosed), m_hWaveOut(nullptr), m_nShortFills(0), m_pBuffer(),
      m_nBufferSize(kDefaultBufferSize), m_nPause(0), m_nBusy(0), m_nStopping(0), m_format(), m_pfnWrite(nullptr),
      m_pUser(nullptr)
{
    m_hDone[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hDone[1] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CWaveOut::~CWaveOut()
{
    Stop();
    m_refill.Stop(5000);
    for (HANDLE h : {m_hDone[0], m_hDone[1], m_hClosed}) {
        if (h)
            CloseHandle(h);
    }
}

bool CWaveOut::Start()
{
    if (!m_hDone[0] || !m_hDone[1] || !m_hClosed)
        return false;
    return m_refill.Start(&CWaveOut::RefillThread, this) == 1;
}

void CWaveOut::SetWaveFormat(const WAVEFORMATEX* format, int bufferSize)
{
    if (format)
        memcpy(&m_format, format, sizeof(m_format));
    // A buffer of no bytes would keep the device spinning on empty buffers.
    if (bufferSize > 0)
        m_nBufferSize = bufferSize;
}

void CWaveOut::SetWriteWaveCB(PIXELCAST_WRITEWAVECB callback, void* user)
{
    m_pUser = user;
    m_pfnWrite = callback;
}

uint8_t CWaveOut::SilenceByte() const
{
    // Unsigned 8-bit samples are silent at 0x80, signed 16-bit ones at 0.
    return m_format.wBitsPerSample == 8 ? 0x80 : 0;
}

void CWaveOut::FreeBuffers()
{
    delete[] m_pBuffer[0];
    delete[] m_pBuffer[1];
    m_pBuffer[0] = m_pBuffer[1] = nullptr;
}

void CWaveOut::Play()
{
    if (m_byState == kPlaying)
        return;
    const int size = m_nBufferSize;
    for (uint8_t*& buffer : m_pBuffer) {
        delete[] buffer;
        buffer = new (std::nothrow) uint8_t[size];
    }
    if (!m_pBuffer[0] || !m_pBuffer[1]) {
        FreeBuffers();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        memset(m_pBuffer[i], SilenceByte(), size);
        m_hdr[i] = WAVEHDR{};
        m_hdr[i].lpData = reinterpret_cast<LPSTR>(m_pBuffer[i]);
        m_hdr[i].dwBufferLength = static_cast<DWORD>(size);
        m_hdr[i].dwLoops = 1;
    }
    ResetEvent(m_hDone[0]);
    ResetEvent(m_hDone[1]);
    ResetEvent(m_hClosed);
    m_nShortFills = 0;

    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(&CWaveOut::WaveProc),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        FreeBuffers();
        return;
    }
    m_hWaveOut = device;
    bool prepared[2] = {false, false};
    bool failed = false;
    for (int i = 0; i < 2 && !failed; ++i) {
        MMRESULT r = waveOutPrepareHeader(device, &m_hdr[i], sizeof(WAVEHDR));
        if (r == MMSYSERR_NOERROR)
            prepared[i] = true;
        else if (r != MMSYSERR_INVALHANDLE)
            failed = true;
    }
    // Playing before the buffers go out: a buffer may come back before the second is queued.
    m_nPause = 0;
    m_nStopping = 0;
    m_byState = kPlaying;
    for (int i = 0; i < 2 && !failed; ++i) {
        if (prepared[i] && waveOutWrite(device, &m_hdr[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            failed = true;
    }
    if (failed) {
        m_nStopping = 1;
        while (m_nBusy != 0)
            Sleep(10);
        m_byState = kClosing;
        CloseDevice(prepared);
    }
}

void CWaveOut::Stop()
{
    if (m_byState != kPlaying)
        return;
    m_nStopping = 1;
    while (m_nBusy != 0)
        Sleep(10);
    m_byState = kClosing;
    bool prepared[2] = {true, true};
    CloseDevice(prepared);
}

void CWaveOut::CloseDevice(bool prepared[2])
{
    HWAVEOUT device = m_hWaveOut;
    waveOutReset(device);
    // The buffers are back after the reset; unprepared here, not in the close notice.
    for (int i = 0; i < 2; ++i) {
        if (prepared[i])
            waveOutUnprepareHeader(device, &m_hdr[i], sizeof(WAVEHDR));
    }
    if (waveOutClose(device) == MMSYSERR_NOERROR) {
        for (int i = 0; i < 20 && WaitForSingleObject(m_hClosed, 100) != WAIT_OBJECT_0; ++i) {
        }
        FreeBuffers();
    } else {
        // The device may still own the buffers: leave them rather than free memory it writes.
        CLogWriter::GetInstance()->Write(2, "CWaveOut::Stop waveOutClose failed");
        m_pBuffer[0] = m_pBuffer[1] = nullptr;
    }
    m_hWaveOut = nullptr;
    m_byState = kClosed;
}

void CWaveOut::SetVolume(int volume)
{
    int v = volume & 0xFFFF;
    if (v > 100)
        v = 100;
    DWORD level = static_cast<DWORD>(v) * 0xFFFF / 100;
    if (m_hWaveOut)
        waveOutSetVolume(m_hWaveOut, level | (level << 16));
}

void CALLBACK CWaveOut::WaveProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2)
{
    auto* self = reinterpret_cast<CWaveOut*>(instance);
    if (message == WOM_CLOSE) {
        self->m_byState = kClosed;
        SetEvent(self->m_hClosed);
    } else if (message == WOM_DONE && self->m_byState == kPlaying) {
        auto* header = reinterpret_cast<WAVEHDR*>(param1);
        SetEvent(self->m_hDone[header == &self->m_hdr[0] ? 0 : 1]);
    }
}

uint32_t CWaveOut::RefillThread(void* argument)
{
    auto* self = static_cast<CWaveOut*>(argument);
    HANDLE waits[3] = {self->m_refill.GetStopEvent(), self->m_hDone[0], self->m_hDone[1]};
    for (;;) {
        DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 + 1 || r == WAIT_OBJECT_0 + 2)
            self->Refill(static_cast<int>(r - WAIT_OBJECT_0 - 1));
        else
            return 0;
    }
}

void CWaveOut::Refill(int index)
{
    // Raised before the stopping flag is read, so Stop either sees this refill or it sees Stop.
    ++m_nBusy;
    WAVEHDR& header = m_hdr[index];
    // A buffer still queued belongs to the device (a late signal from an earlier play).
    if (!m_nStopping && m_byState == kPlaying && !(header.dwFlags & WHDR_INQUEUE) && header.lpData) {
        HWAVEOUT device = m_hWaveOut;
        waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
        auto* data = reinterpret_cast<uint8_t*>(header.lpData);
        const int size = static_cast<int>(header.dwBufferLength);
        if (m_nPause || !m_pfnWrite) {
            memset(data, SilenceByte(), size);
        } else {
            int written = m_pfnWrite(data, size, m_pUser);
            if (written < 0)
                written = 0;
            if (written < size) {
                // Short fills keep the tail at first (a late source catches up); from the fifth in a
                // row the rest is silenced.
                if (m_nShortFills > 3)
                    memset(data + written, SilenceByte(), size - written);
                ++m_nShortFills;
            } else {
                m_nShortFills = 0;
            }
        }
        waveOutWrite(device, &header, sizeof(WAVEHDR));
    }
    --m_nBusy;
}
