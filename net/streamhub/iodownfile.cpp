#include "iodownfile.h"
#include <cstddef>
#include <cstring>
#include <iterator>
#include "imediamgr.h"
#include "mediarecords.h"
#include "packhead.h"
#include "processrun.h"
#include "textconv.h"

namespace {
constexpr uint32_t kZeroChunk = 65536;
}

CIODownFile::CIODownFile()
    : m_wOwnPort(0),
      m_pFile(nullptr),
      m_nFileMode(1),
      m_dwAnnounced(0),
      m_wSvrPort(0),
      m_qwReceived(0),
      m_qwSize(0),
      m_qwPosition(0)
{
    memset(m_szOwnHost, 0, sizeof(m_szOwnHost));
    memset(m_szOwnSession, 0, sizeof(m_szOwnSession));
    memset(m_szSvrHost, 0, sizeof(m_szSvrHost));
    memset(m_szSession, 0, sizeof(m_szSession));
}

CIODownFile::~CIODownFile() { StopDown(); }

void CIODownFile::SetOwnServer(const char* host, uint16_t port)
{
    CopyTextA(m_szOwnHost, sizeof(m_szOwnHost), host ? host : "");
    m_wOwnPort = port;
    m_szOwnSession[0] = 0;
}

int64_t CIODownFile::FileSize() { return m_pFile ? static_cast<int64_t>(m_qwSize) : 0; }

int CIODownFile::StartDown(const FileRecord& record, const char* path)
{
    if (!path || !path[0])
        return 1;
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 1)
        return 1;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n) != n)
        return 1;
    return StartDown(record, wide.c_str());
}

int CIODownFile::StartDown(const FileRecord& record, const wchar_t* path)
{
    if (IsRunning() || !path || !path[0])
        return 1;
    CloseFile();
    // Read and write at offsets, never in append mode: a resumed piece must land where it belongs.
    FILE* file = _wfopen(path, L"r+b");
    if (!file)
        file = _wfopen(path, L"w+b");
    if (!file)
        return 1;
    m_pFile = file;
    // From here on the size and the write position are kept here: asking the C library for them
    // on every piece costs a seek each.
    m_qwSize = 0;
    if (_fseeki64(file, 0, SEEK_END) == 0) {
        const int64_t size = _ftelli64(file);
        m_qwSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    m_qwPosition = m_qwSize;
    m_strPath = path;
    m_dwAnnounced = record.dwValue312;
    // A file resumed holds its bytes already.
    m_written.clear();
    m_qwReceived = 0;
    MarkWritten(0, static_cast<uint64_t>(FileSize()));

    ChannelBlock& block = GetBlock();
    memset(&block, 0, sizeof(block));
    auto* bytes = reinterpret_cast<uint8_t*>(&block);
    WriteU32(bytes, 3);
    char devId[32] = {};
    memcpy(devId, record.szDevId, BoundedLengthA(record.szDevId, sizeof(record.szDevId) - 1));
    CopyTextA(block.szDevId, sizeof(block.szDevId), devId);
    memcpy(bytes + offsetof(DownloadBlock, szFileName), record.szFileName,
           BoundedLengthA(record.szFileName, sizeof(record.szFileName) - 1));
    WriteU32(bytes + offsetof(DownloadBlock, dwBegin), record.dwBegin);
    WriteU32(bytes + offsetof(DownloadBlock, dwEnd), record.dwEnd);
    memcpy(bytes + offsetof(DownloadBlock, szFileDevId), devId, strlen(devId));
    WriteU32(bytes + offsetof(DownloadBlock, dwValue308), record.dwValue308);
    WriteU32(bytes + offsetof(DownloadBlock, dwValue312), record.dwValue312);
    WriteU32(bytes + offsetof(DownloadBlock, dwValue316), record.dwValue316);
    WriteU32(bytes + offsetof(DownloadBlock, dwValue320), record.dwValue320);
    WriteU32(bytes + offsetof(DownloadBlock, dwValue324), record.dwValue324);
    WriteU32(bytes + offsetof(DownloadBlock, dwOffsetHigh), 0);
    WriteU32(bytes + offsetof(DownloadBlock, dwOffset), static_cast<uint32_t>(FileSize()));
    WriteU32(bytes + offsetof(DownloadBlock, dwReserved), 0);

    if (m_szOwnHost[0]) {
        CopyTextA(m_szSvrHost, sizeof(m_szSvrHost), m_szOwnHost);
        m_wSvrPort = m_wOwnPort;
        CopyTextA(m_szSession, sizeof(m_szSession), m_szOwnSession);
    } else {
        CIMediaMgr* mgr = CIMediaMgr::GetInstance();
        mgr->GetDirHost(m_szSvrHost, sizeof(m_szSvrHost));
        m_wSvrPort = mgr->GetDirPort();
        mgr->GetSession(m_szSession, sizeof(m_szSession));
    }
    Start();
    return 0;
}

void CIODownFile::CloseFile()
{
    if (!m_pFile)
        return;
    const bool empty = FileSize() == 0;
    fclose(m_pFile);
    m_pFile = nullptr;
    if (empty && !m_strPath.empty())
        DeleteFileW(m_strPath.c_str());
    m_strPath.clear();
}

int CIODownFile::StopDown()
{
    Stop();
    CloseFile();
    return 0;
}

void CIODownFile::OnBeforeConnect()
{
    auto* bytes = reinterpret_cast<uint8_t*>(&GetBlock());
    if (ReadU32(bytes + offsetof(DownloadBlock, dwOffsetHigh)) == 0)
        WriteU32(bytes + offsetof(DownloadBlock, dwOffset), static_cast<uint32_t>(FileSize()));
}

bool CIODownFile::WriteAt(uint64_t offset, const uint8_t* data, uint32_t length)
{
    if (m_qwSize < offset) {
        // The gap up to the piece is zeroed, from the file's end.
        if (m_qwPosition != m_qwSize && _fseeki64(m_pFile, static_cast<int64_t>(m_qwSize), SEEK_SET) != 0)
            return false;
        m_qwPosition = m_qwSize;
        static const uint8_t zeros[kZeroChunk] = {};
        while (m_qwPosition < offset) {
            const uint64_t gap = offset - m_qwPosition;
            size_t n = gap < kZeroChunk ? static_cast<size_t>(gap) : kZeroChunk;
            if (fwrite(zeros, 1, n, m_pFile) != n)
                return false;
            m_qwPosition += n;
        }
        m_qwSize = m_qwPosition;
    } else if (m_qwPosition != offset) {
        if (_fseeki64(m_pFile, static_cast<int64_t>(offset), SEEK_SET) != 0)
            return false;
        m_qwPosition = offset;
    }
    if (length && fwrite(data, 1, length, m_pFile) != length)
        return false;
    m_qwPosition += length;
    if (m_qwPosition > m_qwSize)
        m_qwSize = m_qwPosition;
    return true;
}

void CIODownFile::MarkWritten(uint64_t begin, uint64_t end)
{
    if (end <= begin)
        return;
    // Merge with every range that touches [begin, end).
    auto it = m_written.upper_bound(begin);
    if (it != m_written.begin()) {
        auto before = std::prev(it);
        if (before->second >= begin) {
            begin = before->first;
            if (before->second > end)
                end = before->second;
            it = m_written.erase(before);
        }
    }
    while (it != m_written.end() && it->first <= end) {
        if (it->second > end)
            end = it->second;
        it = m_written.erase(it);
    }
    m_written[begin] = end;
}

void CIODownFile::Fail(int code)
{
    m_bEnd = 1;
    m_status.Report(NETMSG_FAILED, code);
}

void CIODownFile::OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length)
{
    if (m_bEnd || !m_pFile || ReadU32(valueHead + offsetof(DataValueHead, dwKind)) != 2)
        return;
    const uint64_t offset = ReadU32(valueHead);
    uint64_t end = offset + length;
    if (m_dwAnnounced) {
        // Nothing past the size the record announced: neither the piece nor a gap before it.
        if (offset >= m_dwAnnounced) {
            DebugTrace("CIODownFile piece at %u past the size %u", static_cast<uint32_t>(offset), m_dwAnnounced);
            return;
        }
        if (end > m_dwAnnounced)
            end = m_dwAnnounced;
    } else {
        // No size to hold the gap to: a piece far beyond what came is no piece of this file.
        const int64_t size = FileSize();
        if (offset > static_cast<uint64_t>(size) && offset - size > m_qwReceived + kGapSlack) {
            DebugTrace("CIODownFile piece at %u far past the file's end", static_cast<uint32_t>(offset));
            Fail(kWriteFailed);
            return;
        }
    }
    if (!WriteAt(offset, payload, static_cast<uint32_t>(end - offset))) {
        Fail(kWriteFailed);
        return;
    }
    m_qwReceived += end - offset;
    MarkWritten(offset, end);
    if (!m_bEnd)
        m_status.Report(NETMSG_PROGRESS, static_cast<int>(static_cast<uint32_t>(end)));
}

int CIODownFile::OnComplete()
{
    // The file is whole on disk before anyone hears that it is: the host may open it at once.
    if (m_pFile && fflush(m_pFile) != 0)
        return kWriteFailed;
    const uint64_t size = static_cast<uint64_t>(FileSize());
    const uint64_t expected = m_dwAnnounced ? m_dwAnnounced : size;
    // One range from 0 to the end: no byte missing, no zero-filled hole.
    const bool whole = expected > 0 && size >= expected && m_written.size() == 1 && m_written.begin()->first == 0 &&
                       m_written.begin()->second >= expected;
    if (whole)
        return 0;
    DebugTrace("CIODownFile incomplete at its end: %u of %u bytes", static_cast<uint32_t>(m_qwReceived),
               static_cast<uint32_t>(expected));
    return kWriteFailed;
}
