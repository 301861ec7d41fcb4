#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>

// The body of an answer the exchanges hand to their caller, who frees it with ReleaseNetAnswer.
// A body that arrives in pieces is written once, straight from the socket, and never moved: its
// announced size is reserved as address space and memory is committed only as bytes arrive (at most
// twice what came), so a header announcing more than comes costs no memory. Growing by copying
// wrote every byte twice and touched twice the memory; fresh pages are the dear part of a large
// answer (a fault each).
class CNetAnswer {
public:
    CNetAnswer() : m_pBase(nullptr), m_nSize(0), m_nCommitted(0), m_bReserved(false) {}
    ~CNetAnswer();
    CNetAnswer(const CNetAnswer&) = delete;
    CNetAnswer& operator=(const CNetAnswer&) = delete;

    // Room for a body of `size` bytes, none of it usable yet; false when it cannot be had.
    bool Reserve(uint32_t size);
    // Makes the body usable up to `end` (no further than the reserved size); committed memory
    // grows in steps no larger than what is already in use. False when memory cannot be had.
    bool Commit(uint32_t end);
    uint8_t* Data() const;
    // Bytes usable from Data().
    uint32_t Committed() const { return m_nCommitted; }
    // The body, now the caller's (free with ReleaseNetAnswer); the object is empty afterwards.
    uint8_t* Detach();

    // A whole body of `size` bytes on the heap (null when there is no memory); free with ReleaseNetAnswer.
    static uint8_t* Allocate(uint32_t size);

private:
    uint8_t* m_pBase;
    uint32_t m_nSize;
    uint32_t m_nCommitted;
    bool m_bReserved;  // reserved address space rather than one heap block
};

// Frees a body handed out by an exchange (null is ignored).
void ReleaseNetAnswer(uint8_t* answer);
