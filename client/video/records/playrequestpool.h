#pragma once
#include <list>
#include <map>
#include <cstdint>
#include "lock.h"

struct RecordSearchRow;

// The block a playback request travels in to the page.
struct PlayRequest {
    RecordSearchRow* pRecord;
    int32_t nChannel;
    int32_t nStartMs;
};

// Blocks for playback requests: grown by 1024 when none is free, trimmed back to 1024 free ones at
// most every five minutes on the library tick. Used on the main thread; guarded all the same.
class CPlayRequestPool {
public:
    enum : uint32_t { kGrowCount = 1024, kKeepCount = 1024, kTrimMs = 300000 };

    CPlayRequestPool();
    ~CPlayRequestPool();
    CPlayRequestPool(const CPlayRequestPool&) = delete;
    CPlayRequestPool& operator=(const CPlayRequestPool&) = delete;

    // A free block (null only when no memory is left).
    PlayRequest* Take();
    // The block is free again; trims when the period is over.
    void Give(PlayRequest* block);

    size_t FreeCount();
    size_t TotalCount();

private:
    // Under the lock.
    void Grow();
    void Trim();

    CLock m_lock;
    std::map<PlayRequest*, bool> m_blocks;
    std::list<PlayRequest*> m_free;
    uint32_t m_dwTrimStamp;
};
