#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>
#include "lock.h"

// The frames of a remote playback kept in a temporary file with an index, so that the operator can
// seek within what has been received. Append runs on the connection pool's thread, Next/Ahead on the
// thread pool's, Holds/Seek on the host's: every operation takes the cache lock.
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
    // Starts the file again empty.
    void Clear();
    // True when all bytes were written (the entry is indexed in any case).
    bool Append(uint32_t kind, uint64_t stamp, const uint8_t* data, uint32_t length);
    // The next frame: its bytes (valid until the next call), its kind mapped for the decoder, its stamp.
    bool Next(const uint8_t*& data, int& kind, uint32_t& length, uint64_t& stamp);
    bool Holds(uint64_t target);
    // A frame waits at the read position and the last stamp lies at least `amountMs` after its stamp.
    bool Ahead(uint32_t amountMs);
    // Read position to the key frame at or before the target (see the .cpp).
    void Seek(uint64_t target);

    bool IsOpen();
    size_t GetCount();
    size_t GetReadPos();
    const char* GetPath() const { return m_szPath; }

private:
    static uint64_t Stamp(const IndexEntry& e) { return (static_cast<uint64_t>(e.dwStampHigh) << 32) | e.dwStampLow; }

    char m_szPath[260];
    CLock m_lock;
    FILE* m_pFile;
    std::vector<IndexEntry> m_index;
    size_t m_nReadPos;
    std::vector<uint8_t> m_readBuffer;
    uint32_t m_dwFileEnd;
};
