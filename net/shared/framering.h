#pragma once
#include <cstdint>
#include "lock.h"

// One timed frame's description; the link is the ring's own.
struct FrameDesc {
    uint32_t dwFlags;   // always 0
    uint32_t dwLength;  // data bytes
    uint32_t dwTimeLow;
    uint32_t dwTimeHigh;
    FrameDesc* pNext;
};

// A queue of timed frames over one circular byte store. Every operation takes the ring's lock, so
// one thread may push while another pops.
class CFrameRing {
public:
    CFrameRing();
    virtual ~CFrameRing();
    CFrameRing(const CFrameRing&) = delete;
    CFrameRing& operator=(const CFrameRing&) = delete;

    // A store of `bytes` and room for `frames` frames; 1 (0 only when no memory).
    int Allocate(uint32_t frames, uint32_t bytes);
    void Reset();
    // 1 when stored, 0 when the ring is full (frames or bytes).
    int Push(const FrameDesc& descriptor, const void* data);
    // The oldest frame's descriptor and, when `destination` is given, its bytes; 1, or 0 when empty.
    int Pop(FrameDesc& descriptor, void* destination);
    uint32_t Count();

private:
    void FreeStore();

    uint8_t* m_pData;
    uint32_t m_nCapacity;
    uint32_t m_nReadOffset;
    uint32_t m_nWriteOffset;
    uint32_t m_nFreeBytes;
    uint32_t m_dwLastTimeLow;
    uint32_t m_dwLastTimeHigh;
    uint32_t m_nDescCount;
    FrameDesc* m_pDescs;
    uint32_t m_nQueued;
    FrameDesc* m_pReadDesc;
    FrameDesc* m_pWriteDesc;
    CLock m_lock;
};
