/*
 * Recycles heap blocks: m_blocks holds each block the pool owns, m_free those not handed out.
 * Blocks still out when the pool is destroyed are deleted with the rest, so callers must be done
 * with them by then.
 */
#include "video/records/playrequestpool.h"
#include <new>
#include "timeutil.h"

CPlayRequestPool::CPlayRequestPool() : m_dwTrimStamp(GetTickNow())
{
    CAutoLock lock(&m_lock);
    Grow();
}

void CPlayRequestPool::Grow()
{
    for (uint32_t i = 0; i < kGrowCount; ++i) {
        auto* block = new (std::nothrow) PlayRequest{};
        // When memory runs out, the blocks made so far stay usable.
        if (!block)
            break;
        m_blocks[block] = true;
        m_free.push_back(block);
    }
}

CPlayRequestPool::~CPlayRequestPool()
{
    for (auto& entry : m_blocks)
        delete entry.first;
}

PlayRequest* CPlayRequestPool::Take()
{
    CAutoLock lock(&m_lock);
    if (m_free.empty())
        Grow();
    if (m_free.empty())
        return nullptr;
    // A reused block still has its former contents, so the taker sets all its fields.
    PlayRequest* block = m_free.front();
    m_free.pop_front();
    return block;
}

void CPlayRequestPool::Give(PlayRequest* block)
{
    if (!block)
        return;
    {
        // The lock ends with this scope, because Trim takes it itself.
        CAutoLock lock(&m_lock);
        m_free.push_back(block);
    }
    if (HasTickElapsed(m_dwTrimStamp, kTrimMs))
        Trim();
}

void CPlayRequestPool::Trim()
{
    CAutoLock lock(&m_lock);
    while (m_free.size() > kKeepCount) {
        PlayRequest* block = m_free.front();
        m_free.pop_front();
        m_blocks.erase(block);
        delete block;
    }
    m_dwTrimStamp = GetTickNow();
}

size_t CPlayRequestPool::FreeCount()
{
    CAutoLock lock(&m_lock);
    return m_free.size();
}

size_t CPlayRequestPool::TotalCount()
{
    CAutoLock lock(&m_lock);
    return m_blocks.size();
}
