#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "lock.h"

// The frames of a remote playback kept in a temporary file with an index, so that the operator can
// seek within what has been received. Append runs on the connection pool's thread, Next/Ahead on the
// thread pool's, Holds/Seek on the host's. A frame passes without a lock: the one writer fills an
// index entry and its bytes, then publishes the count; the file is only ever appended to, so a reader
// that races a Clear or a Seek reads a stale but whole frame and then loses its claim on the position.
// Open and Delete are for a stopped playback and take the lock.
class CPlayCache {
public:
    struct IndexEntry {
        uint32_t dwStampLow;
        uint32_t dwStampHigh;
        uint32_t dwKind;    // as received
        uint32_t dwOffset;  // of the frame's bytes in the file
        uint32_t dwLength;
        uint32_t dwZero;
    };
    static_assert(sizeof(IndexEntry) == 24, "24-byte index entry");

    CPlayCache();
    virtual ~CPlayCache();
    CPlayCache(const CPlayCache&) = delete;
    CPlayCache& operator=(const CPlayCache&) = delete;

    // A new empty file in the temporary folder ("qevplay" prefix); false when one is open or none can be made.
    bool Open();
    // Closes and deletes the file, empties the index.
    void Delete();
    // Empties the index; what arrives from now on is all there is.
    void Clear();
    // True when all bytes were written (the entry is indexed in any case). False and not indexed when
    // no file is open, the index is full or the file would pass 4 GiB (offsets are 32 bits).
    bool Append(uint32_t kind, uint64_t stamp, const uint8_t* data, uint32_t length);
    // The next frame: its bytes (valid until the next call), its kind mapped for the decoder, its stamp.
    // One reader at a time.
    bool Next(const uint8_t*& data, int& kind, uint32_t& length, uint64_t& stamp);
    bool Holds(uint64_t target);
    // A frame waits at the read position and the last stamp lies at least `amountMs` after its stamp.
    bool Ahead(uint32_t amountMs);
    // Read position to the key frame at or before the target (see the .cpp).
    void Seek(uint64_t target);

    // What waits from the read position on: its frames, its bytes in the file, and the stamp of the
    // next frame (all 0 when nothing waits).
    struct Backlog {
        size_t frames;
        uint64_t bytes;
        uint64_t nextStamp;
    };
    Backlog GetBacklog();

    bool IsOpen();
    size_t GetCount();
    size_t GetReadPos();
    const wchar_t* GetPath() const { return m_szPath; }

    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunkEntries = size_t(1) << kChunkBits;
    static constexpr size_t kMaxChunks = 16384;  // 67 million frames: weeks of a stream

private:
    static uint64_t Stamp(const IndexEntry& e) { return (static_cast<uint64_t>(e.dwStampHigh) << 32) | e.dwStampLow; }
    const IndexEntry& EntryAt(size_t i) const { return m_chunks[i >> kChunkBits][i & (kChunkEntries - 1)]; }
    void Reset();

    wchar_t m_szPath[MAX_PATH];
    CLock m_lock;
    std::atomic<HANDLE> m_hFile;  // the writer's
    std::atomic<HANDLE> m_hRead;  // the reader's: each moves its own file position
    std::vector<std::unique_ptr<IndexEntry[]>> m_chunks;  // sized once; chunks made by the writer
    std::atomic<size_t> m_nCount;                       // entries published (absolute)
    std::atomic<size_t> m_nFloor;                       // first entry after the last Clear
    std::atomic<size_t> m_nReadPos;                     // absolute
    uint32_t m_dwFileEnd;                               // the writer's own
    std::vector<uint8_t> m_readBuffer;                  // the reader's own
};
