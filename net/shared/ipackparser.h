#pragma once
#include <cstdint>
#include "lock.h"

// One complete sub-packet, in the parser's buffer or (Receive) in the received bytes. The pointer
// stays valid until the next Append, Compact or Finish of its parser.
struct SubPack {
    const uint8_t* pData;  // the sub-packet's first byte ("@@@dc")
    uint32_t nLength;      // whole sub-packet, its 8-byte header included
    int nKind;
    uint32_t nPos;  // offset of pData in the buffer it lies in
};

// Re-assembles "@@@dc" sub-packets from a TCP byte stream in one buffer allocated per connection.
// Receivers: Append, then Next/handle/Consume until Next gives nothing, then Compact.
// Receivers whose received bytes stay put until they are done with them read them in place instead:
// Receive, then Next/handle/Consume until Next gives nothing, then Finish. Sub-packets that lie whole
// in the received bytes are handed out where they lie (nPos is then their offset there); only a
// sub-packet begun in an earlier receive is completed in the parser's buffer, and Finish keeps just
// the unfinished last one (or the 7 bytes a marker may straddle). Both ways find, skip and refuse
// exactly the same sub-packets, and a stream may switch between them after a Compact or Finish.
// Append and Finish take the parser's lock; the other calls belong to the one thread that owns the
// connection.
//
// A header whose length is below 8 or above the capacity can never be a sub-packet this parser
// delivers: its marker is skipped and the search goes on, so the parser always makes progress and
// a full buffer always yields either a sub-packet or free space.
class CIPackParser {
public:
    explicit CIPackParser(uint32_t capacity = 0);
    virtual ~CIPackParser();
    CIPackParser(const CIPackParser&) = delete;
    CIPackParser& operator=(const CIPackParser&) = delete;

    // Frees the old buffer and allocates n bytes; 0 on success, 1 when no memory (capacity 0 then).
    // Fill and consumed are left alone: call Clear afterwards.
    int SetCapacity(uint32_t n);
    void Clear();
    // 0 when stored, 1 when the bytes do not fit (nothing stored).
    int Append(const void* bytes, uint32_t n);
    // The next complete sub-packet, or null.
    const SubPack* Next();
    void Consume(const SubPack* subpack);
    void Compact();
    // The in-place path: the n bytes must stay valid and unchanged until Finish.
    void Receive(const void* bytes, uint32_t n);
    // Call once Next has given nothing: stores what is left of the received bytes (an unfinished
    // sub-packet, which always fits, or the last 7 bytes) and lets go of them. A receiver that stops
    // draining early loses what does not fit, as with Append.
    void Finish();

    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetFill() const { return m_nFill; }
    uint32_t GetConsumed() const { return m_nConsumed; }
    uint32_t GetFreeBytes() const { return m_nCapacity - m_nFill; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }
    // Markers skipped because their length could not be a sub-packet (for diagnostics).
    uint32_t GetSkippedMarkers() const { return m_nSkipped; }
    // Of those, the markers whose length was above the capacity: a sub-packet that may have been
    // real and was lost (a file written from this stream would have a hole).
    uint32_t GetOversizeMarkers() const { return m_nOversize; }
    // Bytes copied or moved inside the parser's buffer so far (for the benchmark's cost per byte).
    uint64_t GetMovedBytes() const { return m_nMoved; }

private:
    const SubPack* NextStored();
    const SubPack* NextReceived();
    // The stored bytes that remain are all from the bytes being received: read them there instead.
    bool DropStoredCopies();

    uint8_t* m_pBuffer;
    uint32_t m_nCapacity;
    uint32_t m_nFill;
    uint32_t m_nConsumed;
    SubPack m_last;
    uint32_t m_nSkipped;
    uint32_t m_nOversize;
    uint64_t m_nMoved;
    // The bytes of the current Receive and how far they have been read (or copied behind the stored
    // bytes of earlier receives to complete them).
    const uint8_t* m_pIn;
    uint32_t m_nIn;
    uint32_t m_nInPos;
    uint32_t m_nInCopied;
    CLock m_lock;
};
