#pragma once
#include <windows.h>
#include <cstdint>

// The system's answers about drives: which letters exist, their kind and their space. The disk table
// asks only through this, so tests can script drives; folders and files are always the real ones.
// Every answer is asked with the calling thread's critical-error boxes off, so a drive without media
// (an empty card reader) answers with an error instead of a system dialog. Any thread.
class CDriveQuery {
public:
    CDriveQuery() = default;
    virtual ~CDriveQuery() = default;

    // The process-wide object that asks the system.
    static CDriveQuery* System();

    // Bit 0 is A:, as GetLogicalDrives.
    DWORD LogicalDrives();
    // A DRIVE_* value of GetDriveTypeW for the drive root.
    UINT DriveType(wchar_t letter);
    // Capacity and the bytes available to the process; false with the system error code.
    bool Space(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error);

protected:
    // The answers themselves, asked by the three above inside the error mode.
    virtual DWORD QueryLogicalDrives();
    virtual UINT QueryDriveType(wchar_t letter);
    virtual bool QuerySpace(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error);
};

// Keeps the calling thread from raising critical-error boxes (a drive without media) for a scope.
class CNoCriticalErrorBoxes {
public:
    CNoCriticalErrorBoxes();
    ~CNoCriticalErrorBoxes();
    CNoCriticalErrorBoxes(const CNoCriticalErrorBoxes&) = delete;
    CNoCriticalErrorBoxes& operator=(const CNoCriticalErrorBoxes&) = delete;

private:
    DWORD m_dwOldMode;
    bool m_bSet;
};
