#pragma once
#include <string>
#include "lock.h"

// The library's process-wide texts: the caller's application folder, the settings file, the language
// folder and the caption of its message boxes. Made when the library loads; any thread.
class CIVaultkeepApp {
public:
    CIVaultkeepApp() = default;
    ~CIVaultkeepApp();
    CIVaultkeepApp(const CIVaultkeepApp&) = delete;
    CIVaultkeepApp& operator=(const CIVaultkeepApp&) = delete;

    static CIVaultkeepApp& Get();

    // Takes the texts (null keeps the old one), settles the settings file and the language folder,
    // reads the settings and starts the disk table.
    void Initialize(const wchar_t* appFolder, const wchar_t* settingsPath, int mapNetDisks);
    void UnInitialize();
    // The settings file values read at start: the reserve (checked by the table once it knows its
    // drives) and the auto-delete switch.
    static void ReadSettings();

    // Connects every letter whose four DISKNET keys are set and safe; the rest are skipped. The
    // connector: the system's unless a test set its own (not owned; null: the system's).
    static void MapNetDisk();
    static void SetConnector(class CNetConnector* connector);

    void SetLanguage(const wchar_t* fileName);
    void SetAppTitle(const wchar_t* title);
    std::wstring GetAppTitle();
    std::wstring GetLanguageFolder();

private:
    CLock m_lock;
    std::wstring m_strAppFolder;
    std::wstring m_strSettingsPath;
    std::wstring m_strLanguageFolder;
    std::wstring m_strAppTitle;
};
