#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>
#include "lock.h"

// 16-bit mono PCM out through the default wave device (WinMM). Blocks go to the device as they come,
// so a live stream plays with the least delay (a short silence goes first whenever the device ran
// dry); a block that would put more than the bound ahead of the device is dropped, so a sender
// faster than the device cannot grow the delay. No thread and no
// device callback: finished blocks are collected on the next call. Every member takes the one lock
// and may be called from any thread.
class CWavePlayer {
public:
    CWavePlayer();
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // False when no device opens at this rate (also when there is no device at all).
    bool Open(int sampleRate);
    // Drops what is queued and closes the device; nothing when closed.
    void Close();
    bool IsOpen();

    // Queues the samples with the volume applied; false when dropped (closed, or over the bound).
    bool Write(const int16_t* samples, int count);
    // Drops what is queued; the device stays open.
    void Reset();
    void SetMostAhead(int milliseconds);
    // 0..100, applied to the samples as they are queued.
    void SetVolume(int volume);
    // Milliseconds queued on the device and not yet played.
    int GetQueuedMs();

private:
    struct Block {
        WAVEHDR header;
        std::vector<int16_t> samples;
    };

    // Lock held.
    bool Queue(std::vector<int16_t> samples);
    void CollectDone();
    void DropAll();

    CLock m_lock;
    HWAVEOUT m_hWaveOut;
    int m_nSampleRate;
    int m_nMostAheadMs;
    int m_nVolume;
    int m_nQueuedSamples;
    // Unique pointers: the device holds the headers' addresses until they are done.
    std::list<std::unique_ptr<Block>> m_blocks;
};
