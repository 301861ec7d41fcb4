/*
 * Provides answer bodies in two forms, small ones as a heap block and large ones as reserved pages
 * committed on demand. Reserve picks the form, Commit makes bytes usable, and Detach hands the
 * body over. The tag in front of the body lets ReleaseNetAnswer free either form from the pointer
 * alone.
 */
#include "netanswer.h"
#include <new>

namespace {
// Every body carries a prefix that tells ReleaseNetAnswer how it was made. Its size keeps the body
// as aligned as the heap's blocks.
const uint32_t kPrefixBytes = 16;
const uint32_t kHeapBody = 0x48454150;     // "HEAP"
const uint32_t kVirtualBody = 0x5649525A;  // "VIRZ"
// Below this a body lives on the heap, committed whole.
const uint32_t kSmallestReserve = 65536;
const uint32_t kPageBytes = 4096;

uint32_t& Tag(uint8_t* base) { return *reinterpret_cast<uint32_t*>(base); }

// 65552 becomes 69632, which is 17 pages; a multiple of the page size stays as it is.
uint64_t RoundToPage(uint64_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }
}

CNetAnswer::~CNetAnswer() { ReleaseNetAnswer(Detach()); }

bool CNetAnswer::Reserve(uint32_t size)
{
    ReleaseNetAnswer(Detach());
    if (size < kSmallestReserve) {
        m_pBase = new (std::nothrow) uint8_t[kPrefixBytes + size];
        if (!m_pBase)
            return false;
        Tag(m_pBase) = kHeapBody;
        // A heap body is usable at once, so later Commit calls within its size just return true.
        m_nSize = m_nCommitted = size;
        m_bReserved = false;
        return true;
    }
    // Added in 64 bits, as a size close to 4 GB plus the prefix would wrap in 32.
    const uint64_t span = RoundToPage(static_cast<uint64_t>(kPrefixBytes) + size);
    if (span > static_cast<SIZE_T>(-1))
        return false;
    m_pBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, static_cast<SIZE_T>(span), MEM_RESERVE, PAGE_NOACCESS));
    if (!m_pBase)
        return false;
    m_nSize = size;
    // No page is committed yet, so the tag cannot be written before the first Commit.
    m_nCommitted = 0;
    m_bReserved = true;
    return true;
}

bool CNetAnswer::Commit(uint32_t end)
{
    if (!m_pBase || end > m_nSize)
        return false;
    if (end <= m_nCommitted)
        return true;
    // Double what is usable (at least the first step), never beyond the reserved size.
    uint64_t want = static_cast<uint64_t>(m_nCommitted) * 2;
    if (want < kSmallestReserve)
        want = kSmallestReserve;
    if (want < end)
        want = end;
    if (want > m_nSize)
        want = m_nSize;
    // Rounding up makes `from` the end of the pages already committed. With 300000 reserved,
    // Commit(1000) makes 65536 usable and commits 69632 bytes; Commit(70000) then makes 131072
    // usable and commits from 69632 to 135168.
    const uint64_t from = RoundToPage(kPrefixBytes + static_cast<uint64_t>(m_nCommitted));
    const uint64_t to = RoundToPage(kPrefixBytes + want);
    if (m_nCommitted == 0) {
        // The prefix's page too.
        if (!VirtualAlloc(m_pBase, static_cast<SIZE_T>(to), MEM_COMMIT, PAGE_READWRITE))
            return false;
        Tag(m_pBase) = kVirtualBody;
    } else if (to > from && !VirtualAlloc(m_pBase + from, static_cast<SIZE_T>(to - from), MEM_COMMIT, PAGE_READWRITE)) {
        // m_nCommitted is unchanged here, so what was usable before still is.
        return false;
    }
    m_nCommitted = static_cast<uint32_t>(want);
    return true;
}

uint8_t* CNetAnswer::Data() const { return m_pBase ? m_pBase + kPrefixBytes : nullptr; }

// Gives null when nothing was reserved, or when a page reservation never had a byte committed;
// that reservation is released here.
uint8_t* CNetAnswer::Detach()
{
    uint8_t* body = nullptr;
    if (m_pBase) {
        if (m_bReserved && m_nCommitted == 0)
            VirtualFree(m_pBase, 0, MEM_RELEASE);  // no prefix written yet: nothing to hand out
        else
            body = m_pBase + kPrefixBytes;
    }
    m_pBase = nullptr;
    m_nSize = m_nCommitted = 0;
    m_bReserved = false;
    return body;
}

uint8_t* CNetAnswer::Allocate(uint32_t size)
{
    // Can be true only where size_t has 32 bits; there the sum below would wrap to a tiny block.
    if (size > static_cast<size_t>(-1) - kPrefixBytes)
        return nullptr;
    uint8_t* base = new (std::nothrow) uint8_t[kPrefixBytes + static_cast<size_t>(size)];
    if (!base)
        return nullptr;
    Tag(base) = kHeapBody;
    return base + kPrefixBytes;
}

void ReleaseNetAnswer(uint8_t* answer)
{
    if (!answer)
        return;
    // Valid only for pointers from Detach or Allocate, which have the prefix in front. MEM_RELEASE
    // needs the exact base of the reservation and size 0.
    uint8_t* base = answer - kPrefixBytes;
    if (Tag(base) == kVirtualBody)
        VirtualFree(base, 0, MEM_RELEASE);
    else
        delete[] base;
}
