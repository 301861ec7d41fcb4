/*
 * Stores received frames one after another in a temporary file and describes each by an index
 * entry, from which the reader fetches them again in order. Append writes entry and bytes and only
 * then raises the count; Next reads the entry at the read position and claims it by moving that
 * position on. Clear and Seek touch no frame, they only move the floor and the read position.
 * Positions are absolute and grow until Delete, and a position below the floor is treated as the
 * floor. Open has to come first, and Delete needs reader and writer stopped because it frees the
 * index.
 */
#include "playcache.h"
#include <algorithm>
#include <cstring>
#include "framecodec.h"

namespace {
constexpr uint32_t kKeyFrame = 0x63643000;

// Seek and write are two calls on one handle, which works because the writer has that handle to
// itself. A short write counts as a failure.
bool WriteAt(HANDLE file, uint32_t offset, const uint8_t* data, uint32_t length)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, data, length, &written, nullptr) &&
           written == length;
}

// Returns the bytes really read, which may be fewer than asked for near the end of the file, and 0
// on failure.
uint32_t ReadAt(HANDLE file, uint32_t offset, uint8_t* data, uint32_t length)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD read = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, data, length, &read, nullptr))
        return 0;
    return read;
}
}

// The chunk table gets its full size here and is never resized, so a reader can index it while the
// writer adds a chunk. An unused slot costs one null pointer.
CPlayCache::CPlayCache()
    : m_hFile(INVALID_HANDLE_VALUE), m_hRead(INVALID_HANDLE_VALUE), m_chunks(kMaxChunks), m_nCount(0), m_nFloor(0), m_nReadPos(0), m_dwFileEnd(0)
{
    memset(m_szPath, 0, sizeof(m_szPath));
}

CPlayCache::~CPlayCache() { Delete(); }

// Takes no lock itself; Open and Delete call it while holding m_lock.
void CPlayCache::Reset()
{
    m_nCount.store(0);
    m_nFloor.store(0);
    m_nReadPos.store(0);
    m_dwFileEnd = 0;
}

bool CPlayCache::Open()
{
    CAutoLock lock(&m_lock);
    if (m_hFile.load() != INVALID_HANDLE_VALUE)
        return false;
    // Wide names: the temporary folder lies in the user's profile, whose name may be outside the
    // ANSI code page.
    wchar_t folder[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, folder);
    // On a buffer too small, GetTempPathW returns the size it needs, hence the upper test.
    if (n == 0 || n >= MAX_PATH)
        return false;
    wchar_t path[MAX_PATH];
    // With 0 as the number, Windows picks a free name and creates the file at once. That is why
    // the open below uses CREATE_ALWAYS and why a failure has to delete the file.
    if (GetTempFileNameW(folder, L"qevplay", 0, path) == 0)
        return false;
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    // The reader must share writing, since the writer's handle is already open for it; without
    // that flag this open would fail.
    HANDLE reader = file == INVALID_HANDLE_VALUE
                        ? INVALID_HANDLE_VALUE
                        : CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (reader == INVALID_HANDLE_VALUE) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileW(path);
        return false;
    }
    wcsncpy(m_szPath, path, MAX_PATH - 1);
    m_szPath[MAX_PATH - 1] = 0;
    // Counters are reset before the handles are published: Next and Append give up while their
    // handle is invalid, so neither starts on old counts.
    Reset();
    m_hRead.store(reader);
    m_hFile.store(file);
    return true;
}

void CPlayCache::Delete()
{
    CAutoLock lock(&m_lock);
    // Both handles go before the file is deleted, as neither was opened with delete sharing. The
    // exchange leaves an invalid handle behind, so a second Delete, such as the destructor's,
    // closes nothing twice.
    for (std::atomic<HANDLE>* handle : {&m_hFile, &m_hRead}) {
        HANDLE file = handle->exchange(INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    if (m_szPath[0])
        DeleteFileW(m_szPath);
    m_szPath[0] = 0;
    Reset();
    for (auto& chunk : m_chunks)
        chunk.reset();
}

void CPlayCache::Clear()
{
    // The file keeps its bytes: a reader may be inside a frame the clear leaves behind.
    const size_t count = m_nCount.load(std::memory_order_acquire);
    // With 500 entries published, floor and read position become 500 and the next frame gets index
    // 500. The floor goes first; a reader that sees the old position meanwhile is lifted by Next.
    // Index slots and file space are not regained.
    m_nFloor.store(count, std::memory_order_release);
    m_nReadPos.store(count, std::memory_order_release);
}

bool CPlayCache::Append(uint32_t kind, uint64_t stamp, const uint8_t* data, uint32_t length)
{
    HANDLE file = m_hFile.load(std::memory_order_acquire);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const size_t index = m_nCount.load(std::memory_order_relaxed);
    // Written as a subtraction because a sum could wrap: at file end 0xFFFFFF00, 0xFF bytes are
    // left and a length of 0x100 is refused.
    if (index >= kMaxChunks * kChunkEntries || length > 0xFFFFFFFFu - m_dwFileEnd)
        return false;
    // The index splits into chunk and slot: 5000 is chunk 1, slot 904.
    std::unique_ptr<IndexEntry[]>& chunk = m_chunks[index >> kChunkBits];
    if (!chunk)
        chunk.reset(new IndexEntry[kChunkEntries]);
    IndexEntry& entry = chunk[index & (kChunkEntries - 1)];
    entry.dwStampLow = static_cast<uint32_t>(stamp);
    entry.dwStampHigh = static_cast<uint32_t>(stamp >> 32);
    entry.dwKind = kind;
    entry.dwOffset = m_dwFileEnd;
    entry.dwLength = length;
    entry.dwZero = 0;
    const bool whole = length == 0 || WriteAt(file, m_dwFileEnd, data, length);
    // The end moves by the full length even after a failed write, so offsets stay contiguous,
    // which GetBacklog relies on.
    m_dwFileEnd += length;
    // The release store comes last: a reader that sees the new count also sees the finished entry
    // and chunk.
    m_nCount.store(index + 1, std::memory_order_release);
    return whole;
}

bool CPlayCache::Next(const uint8_t*& data, int& kind, uint32_t& length, uint64_t& stamp)
{
    HANDLE file = m_hRead.load(std::memory_order_acquire);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    for (;;) {
        size_t pos = m_nReadPos.load(std::memory_order_acquire);
        const size_t floor = m_nFloor.load(std::memory_order_acquire);
        if (pos < floor) {
            // Succeeds only if the position is unchanged, so a Seek in between is not overwritten;
            // either way the loop reads it afresh.
            m_nReadPos.compare_exchange_strong(pos, floor);
            continue;
        }
        if (pos >= m_nCount.load(std::memory_order_acquire))
            return false;
        const IndexEntry entry = EntryAt(pos);
        // The buffer only grows and keeps at least 256 bytes beyond the frame. They may hold
        // remains of a longer frame, so length marks the end.
        if (m_readBuffer.size() < static_cast<size_t>(entry.dwLength) + 256)
            m_readBuffer.assign(static_cast<size_t>(entry.dwLength) + 256, 0);
        const uint32_t got = entry.dwLength ? ReadAt(file, entry.dwOffset, m_readBuffer.data(), entry.dwLength) : 0;
        // A frame whose write did not complete is read back as far as it went, the rest zero.
        if (got < entry.dwLength)
            memset(m_readBuffer.data() + got, 0, entry.dwLength - got);
        // A Seek or Clear meanwhile moved the position: this frame is no longer the next one.
        if (!m_nReadPos.compare_exchange_strong(pos, pos + 1))
            continue;
        data = m_readBuffer.data();
        length = entry.dwLength;
        stamp = Stamp(entry);
        kind = static_cast<int>(entry.dwKind);
        // Only the returned kind is mapped; the index keeps the received one, which Seek compares
        // with kKeyFrame.
        FRAMECODEC_GetFrmType(nullptr, kind, &kind);
        return true;
    }
}

bool CPlayCache::Holds(uint64_t target)
{
    const size_t floor = m_nFloor.load(std::memory_order_acquire);
    const size_t count = m_nCount.load(std::memory_order_acquire);
    // The first test keeps count - 1 from wrapping on an empty cache. Only the outer stamps are
    // compared, so a gap between them counts as held.
    return floor < count && Stamp(EntryAt(floor)) <= target && target <= Stamp(EntryAt(count - 1));
}

bool CPlayCache::Ahead(uint32_t amountMs)
{
    const size_t floor = m_nFloor.load(std::memory_order_acquire);
    const size_t pos = std::max(m_nReadPos.load(std::memory_order_acquire), floor);
    const size_t count = m_nCount.load(std::memory_order_acquire);
    if (pos >= count)
        return false;
    const uint64_t next = Stamp(EntryAt(pos));
    const uint64_t last = Stamp(EntryAt(count - 1));
    // Stamps are in microseconds: 2000000 to 12000500 gives 10000 ms. The first test avoids a
    // wrapped difference when stamps run backwards.
    return last >= next && (last - next) / 1000 >= amountMs;
}

CPlayCache::Backlog CPlayCache::GetBacklog()
{
    const size_t floor = m_nFloor.load(std::memory_order_acquire);
    const size_t pos = std::max(m_nReadPos.load(std::memory_order_acquire), floor);
    const size_t count = m_nCount.load(std::memory_order_acquire);
    Backlog backlog = {0, 0, 0};
    if (pos >= count)
        return backlog;
    const IndexEntry& next = EntryAt(pos);
    const IndexEntry& last = EntryAt(count - 1);
    backlog.frames = count - pos;
    // Entries lie in the file in index order, each after the one before.
    backlog.bytes = static_cast<uint64_t>(last.dwOffset) + last.dwLength - next.dwOffset;
    backlog.nextStamp = Stamp(next);
    return backlog;
}

void CPlayCache::Seek(uint64_t target)
{
    const size_t floor = m_nFloor.load(std::memory_order_acquire);
    const size_t count = m_nCount.load(std::memory_order_acquire);
    if (floor >= count) {
        m_nReadPos.store(floor, std::memory_order_release);
        return;
    }
    // A binary search that stops within two entries of the target...
    size_t low = floor;
    size_t high = count;
    // With stamps 0, 40, 80, 120, 160 and target 100, low goes to 2, then high to 3, and the
    // search ends at 80. It needs stamps in rising order.
    while (low < high && high - low > 2) {
        size_t middle = low + (high - low) / 2;
        uint64_t stamp = Stamp(EntryAt(middle));
        if (target < stamp) {
            high = middle;
        } else if (target > stamp) {
            low = middle;
        } else {
            low = middle;
            break;
        }
    }
    // ...then the key frame at or before it, else the nearest one after it, else the entry itself.
    size_t chosen = low;
    bool found = false;
    // Counts from low down to the floor inclusive; testing before the decrement keeps the unsigned
    // index from wrapping at 0.
    for (size_t i = low + 1; i-- > floor;) {
        if (EntryAt(i).dwKind == kKeyFrame) {
            chosen = i;
            found = true;
            break;
        }
    }
    for (size_t i = low; !found && i < count; ++i) {
        if (EntryAt(i).dwKind == kKeyFrame) {
            chosen = i;
            found = true;
        }
    }
    // A Clear may have raised the floor meanwhile; Next then lifts this position to it.
    m_nReadPos.store(chosen, std::memory_order_release);
}

bool CPlayCache::IsOpen() { return m_hFile.load() != INVALID_HANDLE_VALUE; }

size_t CPlayCache::GetCount()
{
    const size_t floor = m_nFloor.load();  // first: the count never falls below a floor read before it
    return m_nCount.load() - floor;
}

size_t CPlayCache::GetReadPos()
{
    const size_t floor = m_nFloor.load();
    const size_t pos = m_nReadPos.load();
    // Between the two stores of Clear the position can lie below the floor; that reads as 0.
    return pos > floor ? pos - floor : 0;
}
