/*
 * Builds and parses packet headers byte by byte, so neither the buffer's alignment nor the host's
 * byte order matters. Control header positions come from offsetof on the packed NetPackHead, while
 * the sub-packet code also uses the fixed positions 5 and 6. The fillers write numbers through
 * WriteU16 and WriteU32, and the getters read them back with ReadU16 and ReadU32. The getters
 * check nothing, so their values mean something only once a check has passed.
 */
#include "packhead.h"
#include "netrecords.h"
#include <cstddef>
#include <cstring>

namespace {
const char kSubMark[5] = {'@', '@', '@', 'd', 'c'};
}

uint16_t ReadU16(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // The low byte comes first: 34 12 on the wire gives 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ReadU32(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void WriteU16(void* p, uint16_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

void WriteU32(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}

void FillPackHead(void* head, uint8_t type, uint16_t command, uint32_t total, const char* session, uint16_t sequence)
{
    uint8_t* h = static_cast<uint8_t*>(head);
    h[offsetof(NetPackHead, cMark)] = NETPACK_MARK;
    h[offsetof(NetPackHead, cVersion)] = NETPACK_VERSION;
    WriteU16(h + offsetof(NetPackHead, wSequence), sequence);
    h[offsetof(NetPackHead, cResult)] = 0;
    h[offsetof(NetPackHead, cType)] = type;
    WriteU16(h + offsetof(NetPackHead, wCommand), command);
    WriteU32(h + offsetof(NetPackHead, dwTotal), total);
    if (session) {
        const size_t at = offsetof(NetPackHead, szSession), width = sizeof(NetPackHead::szSession);
        // A session of 32 characters fills the field and is ended by byte 44; a shorter one, say
        // 5, gets its 0 at byte 17.
        size_t n = strnlen(session, width);
        memcpy(h + at, session, n);
        if (n < width)
            h[at + n] = 0;
        h[offsetof(NetPackHead, cSessionEnd)] = 0;
    } else {
        h[offsetof(NetPackHead, szSession)] = 0;
    }
}

bool IsPackHead(const void* buffer)
{
    const uint8_t* h = static_cast<const uint8_t*>(buffer);
    return h && h[0] == NETPACK_MARK && h[1] == NETPACK_VERSION;
}

bool CheckPackHead(const void* head, uint8_t type, uint16_t command)
{
    const uint8_t* h = static_cast<const uint8_t*>(head);
    // IsPackHead goes first, so a null head yields false before the type or command is read.
    return IsPackHead(h) && h[offsetof(NetPackHead, cType)] == type && GetPackCommand(h) == command;
}

bool CheckDatagramHead(const void* head, size_t received)
{
    // A datagram shorter than a header cannot carry one: its total field would lie outside it.
    if (received < sizeof(NetPackHead))
        return false;
    const uint8_t* h = static_cast<const uint8_t*>(head);
    return IsPackHead(h) && GetPackTotal(h) == received;
}

uint8_t GetPackResult(const void* head) { return static_cast<const uint8_t*>(head)[offsetof(NetPackHead, cResult)]; }

uint16_t GetPackSequence(const void* head)
{
    return ReadU16(static_cast<const uint8_t*>(head) + offsetof(NetPackHead, wSequence));
}

uint16_t GetPackCommand(const void* head)
{
    return ReadU16(static_cast<const uint8_t*>(head) + offsetof(NetPackHead, wCommand));
}

uint32_t GetPackTotal(const void* head)
{
    return ReadU32(static_cast<const uint8_t*>(head) + offsetof(NetPackHead, dwTotal));
}

uint16_t FillSubPackHead(void* head, int kind, uint16_t length)
{
    uint8_t* h = static_cast<uint8_t*>(head);
    memcpy(h, kSubMark, 5);
    // Kind 21 (0x15) is stored as 0x55; the mask keeps a negative kind from spilling into the
    // upper two bits.
    h[5] = static_cast<uint8_t>(0x40 | (kind & 0x3F));
    WriteU16(h + offsetof(SubPackHead, wLength), length);
    return length;
}

bool IsSubPackMark(const void* bytes) { return memcmp(bytes, kSubMark, 5) == 0; }

int GetSubPackKind(const void* head)
{
    int k = static_cast<const uint8_t*>(head)[5] & 0x3F;
    // Bit 0x20 is the sign: a stored 0x3F reads as 63 - 64 = -1, while kinds 0 to 31 come back
    // unchanged.
    return (k & 0x20) ? k - 64 : k;
}

uint16_t GetSubPackLength(const void* head) { return ReadU16(static_cast<const uint8_t*>(head) + 6); }
