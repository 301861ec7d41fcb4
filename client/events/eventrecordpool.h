#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <map>
#include "cstring.h"
#include "lock.h"

// One system event as the event list shows it. Lives in the pool; the list row that shows it owns it
// between Take and Release.
struct EventRecord {
    SYSTEMTIME stTime;
    int32_t nKind;  // 101 lost, 102 restored, 103 tree, 104 notices, 105 device, 106 SMS
    CString strText;
    int32_t nHighlight;
};

// Event records for every sender: handed out first in first out, grown a block at a time, and trimmed
// to the keep limit at most once per five minutes (checked on each release). Any thread may take;
// the event list releases on the main thread.
class CEventRecordPool {
public:
    static constexpr uint32_t kTrimIntervalMs = 300000;

    CEventRecordPool(uint32_t initialCount, uint32_t keepLimit);
    virtual ~CEventRecordPool();
    CEventRecordPool(const CEventRecordPool&) = delete;
    CEventRecordPool& operator=(const CEventRecordPool&) = delete;

    // The process-wide pool (1024, 1024).
    static CEventRecordPool& GetInstance();

    void Grow(uint32_t count);
    // Null only when memory ran out; the sender then adds no event.
    EventRecord* Take();
    // A record that is not this pool's, or is free already, is ignored.
    void Release(EventRecord* record);

    uint32_t GetFreeCount();
    size_t GetTotalCount();

private:
    void TrimIfDue();

    CLock m_lock;
    std::map<EventRecord*, bool> m_all;  // record -> handed out
    std::deque<EventRecord*> m_free;
    uint32_t m_nFreeCount;
    uint32_t m_nGrowStep;
    uint32_t m_nKeepLimit;
    uint32_t m_nLastTrim;
};
