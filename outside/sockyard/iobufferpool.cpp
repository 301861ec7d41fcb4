/*
 * Hands out fixed-size blocks and tracks who holds each one by its state. The map, keyed by data
 * address, owns the blocks, and the free list holds those ready for reuse, last freed first. A
 * block goes to the caller by Attach and comes back by Release, or passes through TakeOver into a
 * send and ends in Recycle. One mutex guards the map, the list and the states.
 */
#include "iobufferpool.h"
#include <cstring>
#include <new>

namespace {
// 4096 buffers of 32 KiB: 128 MiB, far above 64 cells' needs; beyond it a runaway sender is refused.
constexpr size_t kMostBuffers = 4096;
constexpr uint32_t kMagic = 0x4F495953;  // "SYIO"

void Describe(NETIOBUFFER* buffer, CIoBlock* block)
{
    buffer->pData = block->data;
    buffer->wCapacity = static_cast<uint16_t>(SOCKYARD_IOBUFFER_BYTES);
    buffer->wLength = 0;
    std::memcpy(buffer->byPool, &kMagic, 4);
    std::memcpy(buffer->byPool + 4, &block->uSerial, 4);
}
}

CIoBufferPool& CIoBufferPool::Instance()
{
    static CIoBufferPool pool;
    return pool;
}

// Needs m_mutex held. The new block is in the map but not in the free list: Reserve puts it there,
// Attach gives it straight out.
CIoBlock* CIoBufferPool::MakeLocked()
{
    if (m_mapAll.size() >= kMostBuffers)
        return nullptr;
    auto* block = new (std::nothrow) CIoBlock;
    if (!block)
        return nullptr;
    block->uSerial = m_uNextSerial++;
    block->eState = CIoBlock::kFree;
    m_mapAll[block->data] = block;
    return block;
}

// Counts free blocks only: with 10 held and 5 free, Reserve(8) makes 3 more. Stops quietly when no
// more can be made.
void CIoBufferPool::Reserve(int count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    while (static_cast<int>(m_vecFree.size()) < count) {
        CIoBlock* block = MakeLocked();
        if (!block)
            return;
        m_vecFree.push_back(block);
    }
}

// Overwrites the descriptor unread, so a block it still describes must be released first.
int CIoBufferPool::Attach(NETIOBUFFER* buffer)
{
    if (!buffer)
        return 1;
    std::lock_guard<std::mutex> guard(m_mutex);
    CIoBlock* block = nullptr;
    if (!m_vecFree.empty()) {
        block = m_vecFree.back();
        m_vecFree.pop_back();
    } else {
        block = MakeLocked();
        if (!block)
            return 1;
    }
    block->eState = CIoBlock::kCaller;
    Describe(buffer, block);
    return 0;
}

CIoBlock* CIoBufferPool::FindLocked(const NETIOBUFFER* buffer)
{
    if (!buffer || !buffer->pData)
        return nullptr;
    // Only the exact start of a block matches; a pData moved forward inside it is refused.
    auto it = m_mapAll.find(buffer->pData);
    if (it == m_mapAll.end() || it->second->eState != CIoBlock::kCaller)
        return nullptr;
    return it->second;
}

int CIoBufferPool::Release(NETIOBUFFER* buffer)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CIoBlock* block = FindLocked(buffer);
    if (!block)
        return 1;
    block->eState = CIoBlock::kFree;
    m_vecFree.push_back(block);
    // Clearing pData makes a second Release of this descriptor fail at the null check.
    std::memset(buffer, 0, sizeof(*buffer));
    return 0;
}

CIoBlock* CIoBufferPool::TakeOver(const NETIOBUFFER* buffer)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CIoBlock* block = FindLocked(buffer);
    if (block)
        block->eState = CIoBlock::kPool;
    return block;
}

void CIoBufferPool::HandBack(CIoBlock* block)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // TakeOver left the caller's descriptor untouched, so restoring the state makes it valid
    // again.
    block->eState = CIoBlock::kCaller;
}

void CIoBufferPool::Recycle(CIoBlock* block)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // A block dropped by ReleaseAll while a send was queued is no longer ours.
    auto it = m_mapAll.find(block->data);
    if (it == m_mapAll.end() || it->second != block)
        return;
    block->eState = CIoBlock::kFree;
    m_vecFree.push_back(block);
}

void CIoBufferPool::ReleaseAll()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto& entry : m_mapAll)
        delete entry.second;
    m_mapAll.clear();
    m_vecFree.clear();
}
