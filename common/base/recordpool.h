#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include "lock.h"
#include "timeutil.h"

// Fixed records handed between a network thread and a window: allocated `blockSize` at a time when
// none is free, given back one by one, and every five minutes the free ones beyond `maxFree` freed.
// Safe from any thread.
template <class T>
class CRecordPool {
public:
    static constexpr uint32_t kTrimIntervalMs = 300000;

    CRecordPool(int blockSize, int maxFree, int initial = 0)
        : m_nBlockSize(blockSize > 0 ? blockSize : 1), m_nMaxFree(maxFree), m_nLastTrim(0)
    {
        if (initial > 0)
            Grow(initial);
    }
    virtual ~CRecordPool()
    {
        for (auto& r : m_all)
            delete r.first;
    }
    CRecordPool(const CRecordPool&) = delete;
    CRecordPool& operator=(const CRecordPool&) = delete;

    T* Take()
    {
        CAutoLock guard(&m_lock);
        if (m_free.empty())
            Grow(m_nBlockSize);
        T* record = m_free.front();
        m_free.pop_front();
        m_all[record] = true;
        return record;
    }
    // A record that is not this pool's or is free already is ignored: given back twice, it would be
    // handed out to two owners.
    void GiveBack(T* record)
    {
        CAutoLock guard(&m_lock);
        auto it = m_all.find(record);
        if (it == m_all.end() || !it->second)
            return;
        it->second = false;
        m_free.push_back(record);
        if (HasTickElapsed(m_nLastTrim, kTrimIntervalMs)) {
            Trim(m_nMaxFree);
            m_nLastTrim = GetTickNow();
        }
    }
    void Trim(int maxFree)
    {
        CAutoLock guard(&m_lock);
        while (static_cast<int>(m_free.size()) > maxFree) {
            T* record = m_free.front();
            m_free.pop_front();
            m_all.erase(record);
            delete record;
        }
    }
    int GetFreeCount()
    {
        CAutoLock guard(&m_lock);
        return static_cast<int>(m_free.size());
    }
    int GetTotalCount()
    {
        CAutoLock guard(&m_lock);
        return static_cast<int>(m_all.size());
    }
    // For values a network thread hands to the window beside the records.
    CLock* GetLock() { return &m_lock; }

private:
    void Grow(int count)
    {
        for (int i = 0; i < count; ++i) {
            T* record = new T();
            m_all.emplace(record, false);
            m_free.push_back(record);
        }
    }

    CLock m_lock;
    std::unordered_map<T*, bool> m_all;  // record -> handed out
    std::deque<T*> m_free;
    int m_nBlockSize;
    int m_nMaxFree;
    uint32_t m_nLastTrim;
};
