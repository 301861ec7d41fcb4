#pragma once
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "sockyard.h"

// One I/O buffer and who holds it.
struct CIoBlock {
    enum State { kFree, kCaller, kPool };
    uint32_t uSerial;
    State eState;
    char data[SOCKYARD_IOBUFFER_BYTES];
};

// The process-wide set of I/O buffers. Descriptors are checked against the set, so a forged, stale or
// twice-freed descriptor is refused instead of corrupting the heap.
class CIoBufferPool {
public:
    static CIoBufferPool& Instance();

    void Reserve(int count);
    int Attach(NETIOBUFFER* buffer);
    int Release(NETIOBUFFER* buffer);
    // Caller to pool, for a send; null when the descriptor is not a buffer the caller holds.
    CIoBlock* TakeOver(const NETIOBUFFER* buffer);
    // Pool back to caller, when a send is refused after TakeOver.
    void HandBack(CIoBlock* block);
    // Pool to free list, after a send or when queued data is dropped.
    void Recycle(CIoBlock* block);
    // Deletes every buffer; descriptors still held become stale (and are refused).
    void ReleaseAll();

private:
    CIoBufferPool() = default;
    CIoBlock* FindLocked(const NETIOBUFFER* buffer);
    CIoBlock* MakeLocked();

    std::mutex m_mutex;
    std::unordered_map<const char*, CIoBlock*> m_mapAll;
    std::vector<CIoBlock*> m_vecFree;
    uint32_t m_uNextSerial = 1;
};
