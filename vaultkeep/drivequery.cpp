/*
 * Asks Windows for drive letters, types and space with critical-error boxes off. The public
 * methods set the error mode through a scope object and then call the protected virtual ones, so a
 * derived class can replace the answers and still run inside that mode.
 */
#include "drivequery.h"

CNoCriticalErrorBoxes::CNoCriticalErrorBoxes() : m_dwOldMode(0), m_bSet(false)
{
    m_bSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_dwOldMode) != FALSE;
}

CNoCriticalErrorBoxes::~CNoCriticalErrorBoxes()
{
    // Restored only if the change succeeded; otherwise m_dwOldMode is just the initial 0 and would
    // overwrite the thread's real mode.
    if (m_bSet)
        ::SetThreadErrorMode(m_dwOldMode, nullptr);
}

CDriveQuery* CDriveQuery::System()
{
    static CDriveQuery system;
    return &system;
}

DWORD CDriveQuery::LogicalDrives()
{
    CNoCriticalErrorBoxes quiet;
    return QueryLogicalDrives();
}

UINT CDriveQuery::DriveType(wchar_t letter)
{
    CNoCriticalErrorBoxes quiet;
    return QueryDriveType(letter);
}

bool CDriveQuery::Space(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error)
{
    CNoCriticalErrorBoxes quiet;
    return QuerySpace(letter, totalBytes, availableBytes, error);
}

DWORD CDriveQuery::QueryLogicalDrives() { return ::GetLogicalDrives(); }

UINT CDriveQuery::QueryDriveType(wchar_t letter)
{
    const wchar_t root[] = {letter, L':', L'\\', 0};
    return ::GetDriveTypeW(root);
}

bool CDriveQuery::QuerySpace(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error)
{
    const wchar_t root[] = {letter, L':', L'\\', 0};
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!::GetDiskFreeSpaceExW(root, &available, &total, &free)) {
        // The error code is read at once, before another system call can replace it.
        error = ::GetLastError();
        totalBytes = availableBytes = 0;
        return false;
    }
    totalBytes = total.QuadPart;
    // This figure respects user quotas, so it can be lower than the free space of the whole
    // volume.
    availableBytes = available.QuadPart;
    error = 0;
    return true;
}
