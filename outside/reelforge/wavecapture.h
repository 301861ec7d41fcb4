#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include <vector>
#include "reelforge.h"
#include "workerthread.h"

// The default wave input device (WinMM) recording 8 kHz mono 16-bit PCM in 20 ms blocks. Its own
// thread hands each filled block to the callback in recording order and gives the buffer back to
// the device. Open and Close come from the owner's thread.
class CWaveCapture {
public:
    CWaveCapture();
    ~CWaveCapture();
    CWaveCapture(const CWaveCapture&) = delete;
    CWaveCapture& operator=(const CWaveCapture&) = delete;

    // False when no device opens (also when there is none); nothing is left running then.
    bool Open(void* user, REELFORGE_AUDIOCAPTURECB callback);
    // No callback runs after it returns. Not from inside the callback.
    void Close();

private:
    static constexpr int kBuffers = 10;

    static uint32_t ThreadRoutine(void* self);
    void Run();
    void CloseDevice();

    CWorkerThread m_thread;
    HANDLE m_hFilled;
    HWAVEIN m_hWaveIn;
    void* m_pUser;
    REELFORGE_AUDIOCAPTURECB m_pfnCallback;
    WAVEHDR m_headers[kBuffers];
    std::vector<uint8_t> m_buffers[kBuffers];
    int m_nPrepared;
    // Thread-owned: the buffer the device fills next.
    int m_nNext;
};
