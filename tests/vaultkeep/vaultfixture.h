/*
 * Runs each test against scripted drives, a temporary settings file and a captured log. The disk
 * table's drive query, the settings path and the log observer are shared by the whole process, so
 * SetUp points them at the fixture's members and TearDown takes them back. Tests describe drives
 * and settings first, then start the library or call Scan, and read the outcome through TableText,
 * ReadSetting and Logged.
 */
#pragma once
// A fresh disk table over scripted drives and a settings file of the test's own, and the log lines
// the library writes meanwhile.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cidiskctrl.h"
#include "diskconfig.h"
#include "scripteddrives.h"
#include "tempfolder.h"
#include "vaultlog.h"

class VaultTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A table left from before would still hold the drives it was built from, so it goes
        // before the query is replaced.
        CIDiskCtrl::Release();
        CIDiskCtrl::SetDriveQuery(&m_drives);
        CDiskConfig::SetPath(SettingsFile());
        SetVaultLogObserver([this](const std::wstring& line) {
            CAutoLock guard(&m_logLock);
            m_log.push_back(line);
        });
    }
    void TearDown() override
    {
        // The table goes first, while m_drives can still answer it. The observer holds this
        // fixture's pointer and must be removed before the object dies.
        CIDiskCtrl::Release();
        SetVaultLogObserver(nullptr);
        CIDiskCtrl::SetDriveQuery(nullptr);
        CDiskConfig::SetPath(L"");
    }
    std::wstring SettingsFile() const { return m_folder.File(L"vaultkeep.ini"); }
    // "key=value" lines into the settings file's section.
    void WriteSettings(const std::vector<std::wstring>& lines)
    {
        for (const std::wstring& line : lines) {
            // Split at the first '=', so a value may hold more of them; a line without one would
            // become both key and value.
            size_t eq = line.find(L'=');
            ::WritePrivateProfileStringW(L"DISKCONFIG", line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(),
                                         SettingsFile().c_str());
        }
    }
    std::wstring ReadSetting(const wchar_t* key)
    {
        std::vector<wchar_t> text(8192, 0);
        ::GetPrivateProfileStringW(L"DISKCONFIG", key, L"(none)", text.data(), 8192, SettingsFile().c_str());
        return text.data();
    }
    // The drives and a fresh scan of them.
    CIDiskCtrl* Scan(const std::vector<ScriptedDrive>& drives)
    {
        m_drives.Set(drives);
        CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
        ctrl->ScanDrives();
        return ctrl;
    }
    // "C0D2": letter and enabled byte of every table entry.
    static std::string TableText(CIDiskCtrl* ctrl)
    {
        DISKINFO records[VAULTKEEP_MAX_DISKS] = {};
        // Goes in as the room in records and is then used as the number of entries filled.
        int count = VAULTKEEP_MAX_DISKS;
        ctrl->GetAllDiskInfo(records, &count);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>(records[i].cDisk) + std::to_string(records[i].nEnable);
        return text;
    }
    std::vector<std::wstring> Log()
    {
        // Hands out a copy, so LogText and Logged walk the lines without holding the lock against
        // the observer.
        CAutoLock guard(&m_logLock);
        return m_log;
    }
    // The lines so far, for a failure's message.
    std::string LogText()
    {
        std::string text;
        for (const std::wstring& line : Log()) {
            for (wchar_t c : line)
                text += c < 128 ? static_cast<char>(c) : '?';
            text += '\n';
        }
        return text;
    }
    bool Logged(const std::wstring& part)
    {
        for (const std::wstring& line : Log())
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    CScriptedDrives m_drives;
    TempFolder m_folder;
    CLock m_logLock;
    std::vector<std::wstring> m_log;
};

// Free space comes before the total here, the reverse of ScriptedDrive's order, so that a test can
// leave the total out.
inline ScriptedDrive Fixed(wchar_t letter, uint32_t freeMB, uint32_t totalMB = 500000)
{
    return {letter, DRIVE_FIXED, totalMB, freeMB, 0};
}
inline ScriptedDrive Remote(wchar_t letter, uint32_t freeMB, uint32_t totalMB = 500000)
{
    return {letter, DRIVE_REMOTE, totalMB, freeMB, 0};
}
