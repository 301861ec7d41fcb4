#include "playcache.h"
#include <windows.h>
#include <cstring>
#include "framecodec.h"

namespace {
constexpr uint32_t kKeyFrame = 0x63643000;
}

CPlayCache::CPlayCache() : m_pFile(nullptr), m_nReadPos(0), m_dwFileEnd(0) { memset(m_szPath, 0, sizeof(m_szPath)); }

CPlayCache::~CPlayCache() { Delete(); }

bool CPlayCache::Open()
{
    CAutoLock lock(&m_lock);
    if (m_pFile)
        return false;
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(folder), folder);
    if (n == 0 || n >= sizeof(folder))
        return false;
    char path[MAX_PATH];
    if (GetTempFileNameA(folder, "qevplay", 0, path) == 0)
        return false;
    m_pFile = fopen(path, "wb+");
    if (!m_pFile) {
        DeleteFileA(path);
        return false;
    }
    memcpy(m_szPath, path, sizeof(m_szPath) - 1);
    m_szPath[sizeof(m_szPath) - 1] = 0;
    m_index.clear();
    m_nReadPos = 0;
    m_dwFileEnd = 0;
    return true;
}

void CPlayCache::Delete()
{
    CAutoLock lock(&m_lock);
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (m_szPath[0])
        DeleteFileA(m_szPath);
    m_szPath[0] = 0;
    m_index.clear();
    m_nReadPos = 0;
    m_dwFileEnd = 0;
}

void CPlayCache::Clear()
{
    CAutoLock lock(&m_lock);
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = m_szPath[0] ? fopen(m_szPath, "wb+") : nullptr;
    m_index.clear();
    m_nReadPos = 0;
    m_dwFileEnd = 0;
}

bool CPlayCache::Append(uint32_t kind, uint64_t stamp, const uint8_t* data, uint32_t length)
{
    CAutoLock lock(&m_lock);
    if (!m_pFile)
        return false;
    IndexEntry entry;
    entry.dwStampLow = static_cast<uint32_t>(stamp);
    entry.dwStampHigh = static_cast<uint32_t>(stamp >> 32);
    entry.dwKind = kind;
    entry.dwOffset = m_dwFileEnd;
    entry.dwLength = length;
    entry.dwZero = 0;
    bool whole = _fseeki64(m_pFile, m_dwFileEnd, SEEK_SET) == 0 && fwrite(data, 1, length, m_pFile) == length;
    m_dwFileEnd += length;
    m_index.push_back(entry);
    return whole;
}

bool CPlayCache::Next(const uint8_t*& data, int& kind, uint32_t& length, uint64_t& stamp)
{
    CAutoLock lock(&m_lock);
    if (!m_pFile || m_nReadPos >= m_index.size())
        return false;
    const IndexEntry& entry = m_index[m_nReadPos];
    if (m_readBuffer.size() < static_cast<size_t>(entry.dwLength) + 256)
        m_readBuffer.assign(static_cast<size_t>(entry.dwLength) + 256, 0);
    size_t got = 0;
    if (_fseeki64(m_pFile, entry.dwOffset, SEEK_SET) == 0)
        got = fread(m_readBuffer.data(), 1, entry.dwLength, m_pFile);
    // A frame whose write did not complete is read back as far as it went, the rest zero.
    if (got < entry.dwLength)
        memset(m_readBuffer.data() + got, 0, entry.dwLength - got);
    ++m_nReadPos;
    data = m_readBuffer.data();
    length = entry.dwLength;
    stamp = Stamp(entry);
    kind = static_cast<int>(entry.dwKind);
    FRAMECODEC_GetFrmType(nullptr, kind, &kind);
    return true;
}

bool CPlayCache::Holds(uint64_t target)
{
    CAutoLock lock(&m_lock);
    return !m_index.empty() && Stamp(m_index.front()) <= target && target <= Stamp(m_index.back());
}

bool CPlayCache::Ahead(uint32_t amountMs)
{
    CAutoLock lock(&m_lock);
    if (m_index.empty() || m_nReadPos >= m_index.size())
        return false;
    const uint64_t next = Stamp(m_index[m_nReadPos]);
    const uint64_t last = Stamp(m_index.back());
    return last >= next && (last - next) / 1000 >= amountMs;
}

void CPlayCache::Seek(uint64_t target)
{
    CAutoLock lock(&m_lock);
    // A binary search that stops within two entries of the target...
    size_t low = 0;
    size_t high = m_index.size();
    while (low < high && high - low > 2) {
        size_t middle = low + (high - low) / 2;
        uint64_t stamp = Stamp(m_index[middle]);
        if (target < stamp) {
            high = middle;
        } else if (target > stamp) {
            low = middle;
        } else {
            low = middle;
            break;
        }
    }
    if (m_index.empty()) {
        m_nReadPos = 0;
        return;
    }
    if (low >= m_index.size())
        low = m_index.size() - 1;
    // ...then the key frame at or before it, else the nearest one after it, else the entry itself.
    for (size_t i = low + 1; i-- > 0;) {
        if (m_index[i].dwKind == kKeyFrame) {
            m_nReadPos = i;
            return;
        }
    }
    for (size_t i = low; i < m_index.size(); ++i) {
        if (m_index[i].dwKind == kKeyFrame) {
            m_nReadPos = i;
            return;
        }
    }
    m_nReadPos = low;
}

bool CPlayCache::IsOpen()
{
    CAutoLock lock(&m_lock);
    return m_pFile != nullptr;
}

size_t CPlayCache::GetCount()
{
    CAutoLock lock(&m_lock);
    return m_index.size();
}

size_t CPlayCache::GetReadPos()
{
    CAutoLock lock(&m_lock);
    return m_nReadPos;
}
