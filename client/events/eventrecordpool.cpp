/*
 * Lends event records to senders and takes them back for reuse. A map notes for each record
 * whether it is handed out, and a queue holds the free ones: Take removes from the front, Release
 * appends at the back and then trims if the interval has passed. One lock guards both, and it must
 * be re-entrant because Take calls Grow while holding it.
 */
#include "events/eventrecordpool.h"
#include <new>
#include "timeutil.h"

CEventRecordPool& CEventRecordPool::GetInstance()
{
    static CEventRecordPool pool(1024, 1024);
    return pool;
}

CEventRecordPool::CEventRecordPool(uint32_t initialCount, uint32_t keepLimit)
    : m_nFreeCount(0), m_nGrowStep(initialCount), m_nKeepLimit(keepLimit), m_nLastTrim(GetTickNow())
{
    Grow(initialCount);
}

CEventRecordPool::~CEventRecordPool()
{
    CAutoLock guard(&m_lock);
    // Deletes records still handed out as well, so no holder may use one after the pool is gone.
    for (auto& entry : m_all)
        delete entry.first;
    m_all.clear();
    m_free.clear();
    m_nFreeCount = 0;
}

void CEventRecordPool::Grow(uint32_t count)
{
    CAutoLock guard(&m_lock);
    for (uint32_t i = 0; i < count; ++i) {
        EventRecord* record = new (std::nothrow) EventRecord();
        if (record)
            m_all.emplace(record, false);
        // A failed allocation is handed out as null, and its sender adds no event.
        m_free.push_back(record);
        ++m_nFreeCount;
    }
}

EventRecord* CEventRecordPool::Take()
{
    CAutoLock guard(&m_lock);
    if (m_nFreeCount == 0)
        Grow(m_nGrowStep);
    // Still empty only with a grow step of 0, since failed allocations also queue an entry.
    if (m_free.empty())
        return nullptr;
    EventRecord* record = m_free.front();
    m_free.pop_front();
    --m_nFreeCount;
    if (record)
        m_all[record] = true;
    return record;
}

void CEventRecordPool::Release(EventRecord* record)
{
    {
        CAutoLock guard(&m_lock);
        auto it = record ? m_all.find(record) : m_all.end();
        // Released twice, it would be handed out to two senders.
        if (it == m_all.end() || !it->second)
            return;
        it->second = false;
        m_free.push_back(record);
        ++m_nFreeCount;
    }
    TrimIfDue();
}

void CEventRecordPool::TrimIfDue()
{
    CAutoLock guard(&m_lock);
    if (!HasTickElapsed(m_nLastTrim, kTrimIntervalMs))
        return;
    // The longest-free records go first: with a limit of 1024 and 1500 free, 476 are deleted.
    // Handed-out records are not in the queue and stay untouched.
    while (m_nFreeCount > m_nKeepLimit && !m_free.empty()) {
        EventRecord* record = m_free.front();
        m_free.pop_front();
        --m_nFreeCount;
        m_all.erase(record);
        delete record;
    }
    // Restarts the interval even when nothing was surplus.
    m_nLastTrim = GetTickNow();
}

uint32_t CEventRecordPool::GetFreeCount()
{
    CAutoLock guard(&m_lock);
    return m_nFreeCount;
}

size_t CEventRecordPool::GetTotalCount()
{
    CAutoLock guard(&m_lock);
    return m_all.size();
}
