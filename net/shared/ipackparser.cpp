#include "ipackparser.h"
#include "packhead.h"
#include <cstring>
#include <new>

namespace {
const uint32_t kHeadLength = 8;
const uint32_t kMarkLength = 5;
const char kMark[kMarkLength] = {'@', '@', '@', 'd', 'c'};

// IsSubPackMark without the call: it runs once per sub-packet.
inline bool MarkAt(const uint8_t* b) { return b[0] == '@' && b[1] == '@' && b[2] == '@' && b[3] == 'd' && b[4] == 'c'; }

// The first marker whose whole header lies in [from, end), or end. In step, the marker is where the
// last sub-packet ended; out of step, memchr does the skipping.
uint32_t FindMark(const uint8_t* bytes, uint32_t from, uint32_t end)
{
    if (end - from < kHeadLength)
        return end;
    if (MarkAt(bytes + from))
        return from;
    const uint32_t last = end - kHeadLength;  // the last position whose header fits
    for (uint32_t p = from + 1; p <= last;) {
        const void* at = memchr(bytes + p, '@', last + 1 - p);
        if (!at)
            return end;
        p = static_cast<uint32_t>(static_cast<const uint8_t*>(at) - bytes);
        if (MarkAt(bytes + p))
            return p;
        ++p;
    }
    return end;
}
}

CIPackParser::CIPackParser(uint32_t capacity)
    : m_pBuffer(nullptr), m_nCapacity(0), m_nFill(0), m_nConsumed(0), m_last{}, m_nSkipped(0), m_nOversize(0),
      m_nMoved(0), m_pIn(nullptr), m_nIn(0), m_nInPos(0)
{
    if (capacity)
        SetCapacity(capacity);
}

CIPackParser::~CIPackParser() { delete[] m_pBuffer; }

int CIPackParser::SetCapacity(uint32_t n)
{
    CAutoLock guard(&m_lock);
    delete[] m_pBuffer;
    m_pBuffer = n ? new (std::nothrow) uint8_t[n] : nullptr;
    m_nCapacity = m_pBuffer ? n : 0;
    // A smaller buffer cannot keep what the old one held beyond its size.
    if (m_nFill > m_nCapacity)
        m_nFill = m_nCapacity;
    if (m_nConsumed > m_nFill)
        m_nConsumed = m_nFill;
    m_last = SubPack{};
    return (n && !m_pBuffer) ? 1 : 0;
}

void CIPackParser::Clear()
{
    m_nFill = 0;
    m_nConsumed = 0;
    m_last = SubPack{};
    m_pIn = nullptr;
    m_nIn = 0;
    m_nInPos = 0;
}

int CIPackParser::Append(const void* bytes, uint32_t n)
{
    CAutoLock guard(&m_lock);
    if (n > m_nCapacity - m_nFill)
        return 1;
    if (n)
        memcpy(m_pBuffer + m_nFill, bytes, n);
    m_nMoved += n;
    m_nFill += n;
    return 0;
}

const SubPack* CIPackParser::Next()
{
    if (!m_pIn)
        return NextStored();
    // Complete what earlier receives left with as few of the new bytes as that takes; the copies
    // leave the buffer as soon as nothing from before is left in it.
    while (!DropStoredCopies()) {
        if (const SubPack* stored = NextStored())
            return stored;
        if (DropStoredCopies())
            break;
        if (m_nInPos == m_nIn)
            return nullptr;
        Compact();
        const uint32_t held = m_nFill;
        // An unfinished sub-packet waits at the front for exactly its rest, and the start of a marker
        // for the rest of its header; anything else needs bytes enough to test each held position.
        uint32_t want = kHeadLength;
        if (held >= kHeadLength) {
            if (MarkAt(m_pBuffer) && GetSubPackLength(m_pBuffer) > held)
                want = GetSubPackLength(m_pBuffer) - held;
        } else if (memcmp(m_pBuffer, kMark, held < kMarkLength ? held : kMarkLength) == 0) {
            want = kHeadLength - held;
        }
        uint32_t take = m_nIn - m_nInPos;
        if (take > want)
            take = want;
        if (take > m_nCapacity - m_nFill)
            take = m_nCapacity - m_nFill;
        if (take == 0) {
            // Only a buffer smaller than a header gets here: what it holds can never complete.
            m_nFill = m_nConsumed = 0;
            break;
        }
        memcpy(m_pBuffer + m_nFill, m_pIn + m_nInPos, take);
        m_nMoved += take;
        m_nFill += take;
        m_nInPos += take;
    }
    return NextReceived();
}

bool CIPackParser::DropStoredCopies()
{
    // What is held is a suffix of the earlier bytes followed by the m_nInPos new ones copied so far.
    const uint32_t held = m_nFill - m_nConsumed;
    if (held > m_nInPos)
        return false;
    m_nInPos -= held;
    m_nFill = 0;
    m_nConsumed = 0;
    return true;
}

const SubPack* CIPackParser::NextReceived()
{
    uint32_t start = m_nInPos;
    for (;;) {
        if (m_nIn - start < kHeadLength)
            return nullptr;
        const uint32_t p = FindMark(m_pIn, start, m_nIn);
        if (p == m_nIn) {
            // The last 7 positions could not be tested: Finish keeps them for the next receive.
            m_nInPos = m_nIn - (kHeadLength - 1);
            return nullptr;
        }
        const uint32_t length = GetSubPackLength(m_pIn + p);
        if (length < kHeadLength || length > m_nCapacity) {
            ++m_nSkipped;
            if (length > m_nCapacity)
                ++m_nOversize;
            start = p + kMarkLength;
            m_nInPos = start;
            continue;
        }
        if (length <= m_nIn - p) {
            m_last.pData = m_pIn + p;
            m_last.nLength = length;
            m_last.nKind = GetSubPackKind(m_pIn + p);
            m_last.nPos = p;
            return &m_last;
        }
        // Unfinished: it fits the buffer (its length does), so Finish can always keep it.
        m_nInPos = p;
        return nullptr;
    }
}

const SubPack* CIPackParser::NextStored()
{
    uint32_t start = m_nConsumed;
    for (;;) {
        if (m_nFill - start < kHeadLength)
            return nullptr;
        const uint32_t p = FindMark(m_pBuffer, start, m_nFill);
        if (p == m_nFill) {
            // Keep the 7 positions the search could not test: a marker may straddle the next receive.
            uint32_t keep = kHeadLength - 1;
            memmove(m_pBuffer, m_pBuffer + m_nFill - keep, keep);
            m_nMoved += keep;
            m_nFill = keep;
            m_nConsumed = 0;
            return nullptr;
        }
        uint32_t length = GetSubPackLength(m_pBuffer + p);
        if (length < kHeadLength || length > m_nCapacity) {
            // Could never be handed out (it would not move Consume on, or never fit): treat the
            // marker as garbage. "@@@dc" cannot overlap itself, so the next one starts after it.
            ++m_nSkipped;
            if (length > m_nCapacity)
                ++m_nOversize;
            start = p + kMarkLength;
            m_nConsumed = start;
            continue;
        }
        if (length <= m_nFill - p) {
            m_last.pData = m_pBuffer + p;
            m_last.nLength = length;
            m_last.nKind = GetSubPackKind(m_pBuffer + p);
            m_last.nPos = p;
            return &m_last;
        }
        if (p > 0) {
            memmove(m_pBuffer, m_pBuffer + p, m_nFill - p);
            m_nMoved += m_nFill - p;
            m_nFill -= p;
            m_nConsumed = 0;
        } else {
            m_nConsumed = 0;
        }
        return nullptr;
    }
}

void CIPackParser::Consume(const SubPack* subpack)
{
    if (!subpack)
        return;
    uint32_t end = subpack->nPos + subpack->nLength;
    // Only a sub-packet this parser handed out can move the position, and never past the end of
    // the bytes it lies in.
    if (m_pIn && subpack->pData == m_pIn + subpack->nPos) {
        if (end <= m_nIn && end > m_nInPos)
            m_nInPos = end;
    } else if (end <= m_nFill && end > m_nConsumed) {
        m_nConsumed = end;
    }
    m_last = SubPack{};
}

void CIPackParser::Compact()
{
    if (m_nConsumed > 0 && m_nFill > 0) {
        m_nFill -= m_nConsumed;
        if (m_nFill > 0)
            memmove(m_pBuffer, m_pBuffer + m_nConsumed, m_nFill);
        m_nMoved += m_nFill;
        m_nConsumed = 0;
    }
}

void CIPackParser::Receive(const void* bytes, uint32_t n)
{
    if (m_pIn)
        Finish();
    m_pIn = static_cast<const uint8_t*>(bytes);
    m_nIn = m_pIn ? n : 0;
    m_nInPos = 0;
    m_last = SubPack{};
}

void CIPackParser::Finish()
{
    if (!m_pIn)
        return;
    CAutoLock guard(&m_lock);
    Compact();
    uint32_t rest = m_nIn - m_nInPos;
    if (rest) {
        if (rest > m_nCapacity - m_nFill)
            rest = m_nCapacity - m_nFill;
        if (rest)
            memcpy(m_pBuffer + m_nFill, m_pIn + m_nInPos, rest);
        m_nMoved += rest;
        m_nFill += rest;
    }
    m_pIn = nullptr;
    m_nIn = 0;
    m_nInPos = 0;
    m_last = SubPack{};
}
