#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include "linkdeskrecords.h"
#include "lock.h"

// Status record copies for the running-state channel, the device tree panel and the event panel:
// made a block at a time, handed out first in first out, and trimmed to the maximum free count at
// most once per five minutes. A record posted on belongs to its receiver, which gives it back.
class CStatusRecordPool {
public:
    CStatusRecordPool(int blockSize, int maxFree);
    virtual ~CStatusRecordPool();
    CStatusRecordPool(const CStatusRecordPool&) = delete;
    CStatusRecordPool& operator=(const CStatusRecordPool&) = delete;

    // The process-wide pool (1024, 1024), made on first use.
    static CStatusRecordPool& GetInstance();

    GPSVehiStatus* Take();
    // A record that is not this pool's or is free already is ignored.
    void GiveBack(GPSVehiStatus* record);
    void Trim(int maxFree);

    int GetFreeCount();
    int GetTotalCount();

private:
    CLock m_lock;
    std::unordered_map<GPSVehiStatus*, bool> m_all;  // record -> handed out
    std::deque<GPSVehiStatus*> m_free;
    int m_nBlockSize;
    int m_nMaxFree;
    uint32_t m_nLastTrim;
};
