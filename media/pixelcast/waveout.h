#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cstdint>
#include "pixelcast.h"
#include "workerthread.h"

// Wave output through the default device with two buffers kept queued. The device's callback only
// signals; the object's own refill thread asks the write-wave callback for samples and queues the
// buffer again (waveOut calls from inside the device callback can deadlock).
// Play, Stop, Pause, SetVolume and the setters come from the owner's thread.
class CWaveOut {
public:
    static constexpr int kDefaultBufferSize = 1280;

    CWaveOut();
    ~CWaveOut();
    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    // Starts the refill thread; false when it cannot run.
    bool Start();
    void SetWaveFormat(const WAVEFORMATEX* format, int bufferSize);
    void SetWriteWaveCB(PIXELCAST_WRITEWAVECB callback, void* user);
    void Play();
    void Stop();
    void Pause(int pause) { m_nPause = pause; }
    void SetVolume(int volume);

    // For tests: the open device (null while closed) and the output state.
    HWAVEOUT GetDevice() const { return m_hWaveOut; }
    uint8_t GetState() const { return m_byState; }

private:
    enum : uint8_t { kPlaying = 0, kClosing = 1, kClosed = 2 };

    static void CALLBACK WaveProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);
    static uint32_t RefillThread(void* self);
    void Refill(int index);
    void CloseDevice(bool prepared[2]);
    void FreeBuffers();
    uint8_t SilenceByte() const;

    WAVEHDR m_hdr[2];
    std::atomic<uint8_t> m_byState;
    HWAVEOUT m_hWaveOut;
    int m_nShortFills;
    uint8_t* m_pBuffer[2];
    int m_nBufferSize;
    std::atomic<int> m_nPause;
    std::atomic<int> m_nBusy;
    std::atomic<int> m_nStopping;
    WAVEFORMATEX m_format;
    PIXELCAST_WRITEWAVECB m_pfnWrite;
    void* m_pUser;
    CWorkerThread m_refill;
    HANDLE m_hDone[2];  // auto-reset: that buffer came back from the device
    HANDLE m_hClosed;   // manual-reset: the device's close notice
};
