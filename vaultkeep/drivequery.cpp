#include "drivequery.h"

CNoCriticalErrorBoxes::CNoCriticalErrorBoxes() : m_dwOldMode(0)
{
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_dwOldMode);
}

CNoCriticalErrorBoxes::~CNoCriticalErrorBoxes() { ::SetThreadErrorMode(m_dwOldMode, nullptr); }

CDriveQuery* CDriveQuery::System()
{
    static CDriveQuery system;
    return &system;
}

DWORD CDriveQuery::QueryLogicalDrives() { return ::GetLogicalDrives(); }

UINT CDriveQuery::QueryDriveType(wchar_t letter)
{
    const wchar_t root[] = {letter, L':', L'\\', 0};
    CNoCriticalErrorBoxes quiet;
    return ::GetDriveTypeW(root);
}

bool CDriveQuery::QuerySpace(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error)
{
    const wchar_t root[] = {letter, L':', L'\\', 0};
    CNoCriticalErrorBoxes quiet;
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!::GetDiskFreeSpaceExW(root, &available, &total, &free)) {
        error = ::GetLastError();
        totalBytes = availableBytes = 0;
        return false;
    }
    totalBytes = total.QuadPart;
    availableBytes = available.QuadPart;
    error = 0;
    return true;
}
