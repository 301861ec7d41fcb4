#include "statusrecordpool.h"
#include "timeutil.h"

namespace {
const uint32_t kTrimIntervalMs = 300000;
}

CStatusRecordPool::CStatusRecordPool(int blockSize, int maxFree)
    : m_nBlockSize(blockSize > 0 ? blockSize : 1), m_nMaxFree(maxFree), m_nLastTrim(0)
{
}

CStatusRecordPool::~CStatusRecordPool()
{
    for (auto& r : m_all)
        delete r.first;
}

CStatusRecordPool& CStatusRecordPool::GetInstance()
{
    static CStatusRecordPool pool(1024, 1024);
    return pool;
}

GPSVehiStatus* CStatusRecordPool::Take()
{
    CAutoLock guard(&m_lock);
    if (m_free.empty()) {
        for (int i = 0; i < m_nBlockSize; ++i) {
            GPSVehiStatus* record = new GPSVehiStatus();
            m_all.emplace(record, false);
            m_free.push_back(record);
        }
    }
    GPSVehiStatus* record = m_free.front();
    m_free.pop_front();
    m_all[record] = true;
    return record;
}

void CStatusRecordPool::GiveBack(GPSVehiStatus* record)
{
    CAutoLock guard(&m_lock);
    auto it = m_all.find(record);
    // Given back twice, it would be handed out to two owners.
    if (it == m_all.end() || !it->second)
        return;
    it->second = false;
    m_free.push_back(record);
    if (HasTickElapsed(m_nLastTrim, kTrimIntervalMs)) {
        Trim(m_nMaxFree);
        m_nLastTrim = GetTickNow();
    }
}

void CStatusRecordPool::Trim(int maxFree)
{
    CAutoLock guard(&m_lock);
    while (static_cast<int>(m_free.size()) > maxFree) {
        GPSVehiStatus* record = m_free.front();
        m_free.pop_front();
        m_all.erase(record);
        delete record;
    }
}

int CStatusRecordPool::GetFreeCount()
{
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_free.size());
}

int CStatusRecordPool::GetTotalCount()
{
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_all.size());
}
