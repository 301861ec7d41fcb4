#include "ipackparser.h"
#include "packhead.h"
#include <cstring>
#include <new>

namespace {
const uint32_t kHeadLength = 8;
const uint32_t kMarkLength = 5;
}

CIPackParser::CIPackParser(uint32_t capacity)
    : m_pBuffer(nullptr), m_nCapacity(0), m_nFill(0), m_nConsumed(0), m_last{}, m_nSkipped(0), m_nOversize(0)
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
}

int CIPackParser::Append(const void* bytes, uint32_t n)
{
    CAutoLock guard(&m_lock);
    if (n > m_nCapacity - m_nFill)
        return 1;
    if (n)
        memcpy(m_pBuffer + m_nFill, bytes, n);
    m_nFill += n;
    return 0;
}

const SubPack* CIPackParser::Next()
{
    uint32_t start = m_nConsumed;
    for (;;) {
        if (m_nFill - start < kHeadLength)
            return nullptr;
        uint32_t p = start;
        bool found = false;
        for (; p + kHeadLength <= m_nFill; ++p) {
            if (IsSubPackMark(m_pBuffer + p)) {
                found = true;
                break;
            }
        }
        if (!found) {
            // Keep the 7 positions the search could not test: a marker may straddle the next receive.
            uint32_t keep = kHeadLength - 1;
            memmove(m_pBuffer, m_pBuffer + m_nFill - keep, keep);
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
    // Only a sub-packet this parser handed out can move the position, and never past the fill.
    if (end <= m_nFill && end > m_nConsumed)
        m_nConsumed = end;
    m_last = SubPack{};
}

void CIPackParser::Compact()
{
    if (m_nConsumed > 0 && m_nFill > 0) {
        m_nFill -= m_nConsumed;
        if (m_nFill > 0)
            memmove(m_pBuffer, m_pBuffer + m_nConsumed, m_nFill);
        m_nConsumed = 0;
    }
}
