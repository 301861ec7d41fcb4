/*
 * Finds recordings by scanning files on a worker thread. Start turns the day and seconds into a
 * window and gives the thread its own copies; Run gathers the paths, scans each file, drops those
 * that do not match and passes on the rest. m_lock guards the callback pairs and is held during
 * each call, so a setter on another thread waits for a running callback. Stop raises m_bStop,
 * which Run tests before each file and again under the lock.
 */
#include "tapesearch.h"
#include <cstring>
#include <vector>
#include "tapefile.h"

namespace {
// Seconds since 1601 of a local time; 0 for an impossible one.
int64_t SecondsOf(const SYSTEMTIME& t)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&t, &ft))
        return 0;
    // FILETIME counts steps of 100 ns, so 10,000,000 make a second. No time zone is applied, as
    // both sides of each comparison are local times.
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000ull);
}

SYSTEMTIME TimeOf(int64_t seconds)
{
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME t{};
    FileTimeToSystemTime(&ft, &t);
    t.wMilliseconds = 0;
    return t;
}
}

CTapeSearch::CTapeSearch() : m_pMsgUser(nullptr), m_pMsg(nullptr), m_pDataUser(nullptr), m_pData(nullptr), m_bStop(false)
{
}

CTapeSearch::~CTapeSearch() { Stop(); }

void CTapeSearch::SetMsgCallback(void* user, TapedeckSearchMsgCB callback)
{
    CAutoLock guard(&m_lock);
    m_pMsgUser = user;
    m_pMsg = callback;
}

void CTapeSearch::SetDataCallback(void* user, TapedeckSearchDataCB callback)
{
    CAutoLock guard(&m_lock);
    m_pDataUser = user;
    m_pData = callback;
}

bool CTapeSearch::Start(const std::vector<std::wstring>& folders, int channel, int recordType, int year, int month,
                        int day, int startSecond, int endSecond)
{
    // A thread that has finished is still joinable, so Stop must be called before a second search
    // even when the first one has ended.
    if (m_thread.joinable())
        return false;
    SYSTEMTIME from{}, to{};
    from.wYear = to.wYear = static_cast<WORD>(year);
    from.wMonth = to.wMonth = static_cast<WORD>(month);
    from.wDay = to.wDay = static_cast<WORD>(day);
    // 45296 gives 12:34:56: 45296 / 3600 is 12, the remaining 2096 / 60 is 34, and 56 are left.
    from.wHour = static_cast<WORD>(startSecond / 3600);
    from.wMinute = static_cast<WORD>(startSecond % 3600 / 60);
    from.wSecond = static_cast<WORD>(startSecond % 60);
    to.wHour = static_cast<WORD>(endSecond / 3600);
    to.wMinute = static_cast<WORD>(endSecond % 3600 / 60);
    to.wSecond = static_cast<WORD>(endSecond % 60);
    m_bStop = false;
    m_thread = std::thread([=] { Run(folders, channel, recordType, from, to); });
    return true;
}

void CTapeSearch::Stop()
{
    m_bStop = true;
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // From inside a callback: the thread ends by itself after it.
        m_thread.detach();
        return;
    }
    m_thread.join();
}

void CTapeSearch::Run(std::vector<std::wstring> folders, int channel, int recordType, SYSTEMTIME from, SYSTEMTIME to)
{
    const int64_t windowStart = SecondsOf(from);
    const int64_t windowEnd = SecondsOf(to);
    std::vector<std::wstring> paths;
    for (const std::wstring& folder : folders) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((folder + L"*.tdrec").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                paths.push_back(folder + found.cFileName);
        while (FindNextFileW(h, &found));
        FindClose(h);
    }
    for (const std::wstring& path : paths) {
        if (m_bStop)
            break;
        // A longer path would be cut by the copy below, which takes at most 259 characters, and
        // the result would name another file or none.
        if (path.size() >= 260)
            continue;
        TapeFileHead head;
        uint64_t first = 0, last = 0, size = 0;
        if (!ScanTapeFile(path, head, first, last, size))
            continue;
        if ((channel != -1 && head.nChannel != channel) || (recordType != -1 && head.nRecordKind != recordType))
            continue;
        const int64_t start = SecondsOf(head.stStart);
        // Stamps run at 1,000,000 to the second: 5,000,000 to 65,400,000 adds 60 s, the fraction
        // dropped. A file without two rising stamps counts as a single instant, and one that only
        // touches an end of the window still matches.
        const int64_t end = start + static_cast<int64_t>(last > first ? (last - first) / 1000000ull : 0);
        if (!start || end < windowStart || start > windowEnd)
            continue;
        TapedeckFileRecord record;
        memset(&record, 0, sizeof(record));
        memcpy(record.szDevIdno, head.szDevIdno, sizeof(record.szDevIdno));
        wcsncpy(record.szPath, path.c_str(), 259);
        record.stStart = TimeOf(start);
        record.stEnd = TimeOf(end);
        record.dwChannel = static_cast<uint32_t>(head.nChannel);
        record.dwRecordType = static_cast<uint32_t>(head.nRecordKind);
        record.dwSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
        CAutoLock guard(&m_lock);
        if (m_bStop)
            break;
        if (m_pData)
            m_pData(&record, m_pDataUser);
    }
    CAutoLock guard(&m_lock);
    // Sent even when nothing was found, but not after a stop.
    if (!m_bStop && m_pMsg)
        m_pMsg(0, 0, m_pMsgUser);
}
