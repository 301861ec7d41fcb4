#pragma once
// Drives a test describes: kind and space per letter; folders and files stay the real ones.
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "drivequery.h"
#include "lock.h"

struct ScriptedDrive {
    wchar_t letter;
    UINT type;  // DRIVE_FIXED, DRIVE_REMOTE ...
    uint32_t totalMB;
    uint32_t freeMB;
    DWORD error;  // non-zero: the space query fails with it
};

class CScriptedDrives : public CDriveQuery {
public:
    void Set(const std::vector<ScriptedDrive>& drives)
    {
        CAutoLock guard(&m_lock);
        m_drives.clear();
        for (const ScriptedDrive& drive : drives)
            m_drives[drive.letter] = drive;
    }
    void SetFree(wchar_t letter, uint32_t freeMB)
    {
        CAutoLock guard(&m_lock);
        m_drives[letter].freeMB = freeMB;
    }
    // Non-zero: the drive's space query fails with the error from now on; 0 answers again.
    void SetError(wchar_t letter, DWORD error)
    {
        CAutoLock guard(&m_lock);
        m_drives[letter].error = error;
    }
    // The letter is gone: no root directory, no space.
    void Remove(wchar_t letter)
    {
        CAutoLock guard(&m_lock);
        m_drives.erase(letter);
    }
    // The calling threads' error modes at each answer so far.
    std::vector<UINT> ErrorModes()
    {
        CAutoLock guard(&m_lock);
        return m_modes;
    }
    DWORD QueryLogicalDrives() override
    {
        CAutoLock guard(&m_lock);
        m_modes.push_back(::GetThreadErrorMode());
        DWORD mask = 0;
        for (auto& item : m_drives)
            mask |= 1u << (item.first - L'A');
        return mask;
    }
    UINT QueryDriveType(wchar_t letter) override
    {
        CAutoLock guard(&m_lock);
        m_modes.push_back(::GetThreadErrorMode());
        auto found = m_drives.find(letter);
        return found == m_drives.end() ? DRIVE_NO_ROOT_DIR : found->second.type;
    }
    bool QuerySpace(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error) override
    {
        CAutoLock guard(&m_lock);
        m_modes.push_back(::GetThreadErrorMode());
        auto found = m_drives.find(letter);
        totalBytes = availableBytes = 0;
        if (found == m_drives.end() || found->second.error) {
            error = found == m_drives.end() ? ERROR_PATH_NOT_FOUND : found->second.error;
            return false;
        }
        totalBytes = static_cast<uint64_t>(found->second.totalMB) << 20;
        availableBytes = (static_cast<uint64_t>(found->second.freeMB) << 20) + 4095;
        error = 0;
        return true;
    }

private:
    CLock m_lock;
    std::map<wchar_t, ScriptedDrive> m_drives;
    std::vector<UINT> m_modes;
};
