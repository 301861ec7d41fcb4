/*
 * Queues frames of varying length in two circular structures kept in step: a linked ring of
 * descriptors and a byte store for their data. Push writes at the write position of both, and Pop
 * reads at the read position and gives the space back, so frames leave in the order they came.
 * Until Allocate has succeeded, both return 0.
 */
#include "framering.h"
#include <cstring>
#include <new>

CFrameRing::CFrameRing()
    : m_pData(nullptr), m_nCapacity(0), m_nReadOffset(0), m_nWriteOffset(0), m_nFreeBytes(0), m_dwLastTimeLow(0),
      m_dwLastTimeHigh(0), m_nDescCount(0), m_pDescs(nullptr), m_nQueued(0), m_pReadDesc(nullptr), m_pWriteDesc(nullptr)
{
}

CFrameRing::~CFrameRing() { FreeStore(); }

void CFrameRing::FreeStore()
{
    delete[] m_pData;
    delete[] m_pDescs;
    m_pData = nullptr;
    m_pDescs = nullptr;
    m_nCapacity = 0;
    m_nDescCount = 0;
}

// Frames still queued are lost, because the old store is freed before the new one is made.
int CFrameRing::Allocate(uint32_t frames, uint32_t bytes)
{
    CAutoLock guard(&m_lock);
    FreeStore();
    m_pData = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    // One descriptor more than the frames asked for, so a full ring never has its write position
    // on its read position; equal positions mean empty.
    m_pDescs = new (std::nothrow) FrameDesc[frames + 1];
    if (!m_pData || !m_pDescs) {
        FreeStore();
        Reset();
        return 0;
    }
    m_nCapacity = bytes;
    m_nDescCount = frames + 1;
    // Closes the circle: 3 frames give 4 descriptors linked 0, 1, 2, 3 and back to 0.
    for (uint32_t i = 0; i < m_nDescCount; ++i) {
        m_pDescs[i] = FrameDesc{};
        m_pDescs[i].pNext = &m_pDescs[(i + 1) % m_nDescCount];
    }
    // Takes the lock a second time on this thread, so the lock must allow re-entry.
    Reset();
    return 1;
}

void CFrameRing::Reset()
{
    CAutoLock guard(&m_lock);
    m_nFreeBytes = m_nCapacity;
    m_nReadOffset = 0;
    m_nWriteOffset = 0;
    m_dwLastTimeLow = 0;
    m_dwLastTimeHigh = 0;
    m_nQueued = 0;
    m_pReadDesc = m_pDescs;
    m_pWriteDesc = m_pDescs;
}

int CFrameRing::Push(const FrameDesc& descriptor, const void* data)
{
    CAutoLock guard(&m_lock);
    const uint32_t length = descriptor.dwLength;
    if (!m_pDescs || m_nQueued >= m_nDescCount - 1 || length > m_nFreeBytes || (length && !data))
        return 0;
    m_dwLastTimeLow = descriptor.dwTimeLow;
    m_dwLastTimeHigh = descriptor.dwTimeHigh;
    // Saved because the copy below overwrites the link with the caller's, which would break the
    // circle.
    FrameDesc* next = m_pWriteDesc->pNext;
    *m_pWriteDesc = descriptor;
    m_pWriteDesc->pNext = next;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const uint32_t toEnd = m_nCapacity - m_nWriteOffset;
    // A frame ending exactly at the end leaves the offset equal to the capacity; the next one then
    // has toEnd 0 and goes wholly to the front.
    if (toEnd >= length) {
        if (length)
            memcpy(m_pData + m_nWriteOffset, src, length);
        m_nWriteOffset += length;
    } else {
        // Split in two: with capacity 10, offset 8 and length 5, 2 bytes go to the end, 3 to the
        // front, and the offset becomes 3.
        memcpy(m_pData + m_nWriteOffset, src, toEnd);
        memcpy(m_pData, src + toEnd, length - toEnd);
        m_nWriteOffset = length - toEnd;
    }
    m_nFreeBytes -= length;
    m_pWriteDesc = next;
    ++m_nQueued;
    return 1;
}

int CFrameRing::Pop(FrameDesc& descriptor, void* destination)
{
    CAutoLock guard(&m_lock);
    if (m_nQueued == 0 || m_pReadDesc == m_pWriteDesc)
        return 0;
    descriptor = *m_pReadDesc;
    descriptor.pNext = nullptr;
    const uint32_t length = m_pReadDesc->dwLength;
    if (m_nCapacity - m_nFreeBytes >= length) {
        // The space is given back even without a destination, so a null destination drops the
        // frame.
        m_nFreeBytes += length;
        if (destination && length) {
            uint8_t* dst = static_cast<uint8_t*>(destination);
            uint32_t start = m_nReadOffset % m_nCapacity;
            uint32_t toEnd = m_nCapacity - start;
            if (toEnd >= length) {
                memcpy(dst, m_pData + start, length);
            } else {
                memcpy(dst, m_pData + start, toEnd);
                memcpy(dst + toEnd, m_pData, length - toEnd);
            }
        }
        // Guards the remainder against a store of 0 bytes, which can still hold empty frames.
        if (m_nCapacity)
            m_nReadOffset = (m_nReadOffset + length) % m_nCapacity;
    }
    m_pReadDesc = m_pReadDesc->pNext;
    --m_nQueued;
    return 1;
}

uint32_t CFrameRing::Count()
{
    CAutoLock guard(&m_lock);
    return m_nQueued;
}
