#pragma once
#include <windows.h>
#include <string>
#include "lock.h"

// The module's diagnostic log: LOG.INI and the Log folder beside the running program, one file set
// per module name. The thread that logs writes the line itself under the writer's lock.
// TCHAR build: UTF-16 lines in the program, one byte per character in the libraries.
// Never pass passwords, digests or session texts to Write.
class CLogWriter {
public:
    static constexpr int kBufferChars = 10240;
    static constexpr DWORD kRolloverBytes = 1048576;

    static CLogWriter* GetInstance();
    static void ReleaseInstance();
    // For a DLL's DllMain: at attach its lines go to files of its own module name; at FreeLibrary the
    // writer goes with it. At process exit (reserved set) the other threads are gone already, perhaps
    // inside the writer's lock, so nothing is touched.
    static void OnDllMain(DWORD reason, LPVOID reserved, LPCTSTR moduleName);

    // A writer over another program folder (its LOG.INI and Log folder); GetInstance uses the
    // running program's folder.
    explicit CLogWriter(LPCTSTR programFolder);
    // The folder whole: its files are opened through the wide calls, at any length and in any letters.
    explicit CLogWriter(const std::wstring& programFolder);
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    void SetModuleName(LPCTSTR name);
    void Write(int level, LPCTSTR format, ...);

    int GetLevel() const { return m_nLevel; }
    int GetQuotaMegabytes() const { return m_nQuota; }
    // Whole in the UTF-16 build; in the narrow build at most MAX_PATH characters of the ANSI code page
    // (the wide ones are whole in both).
#ifdef UNICODE
    LPCTSTR GetLogFolder() const { return m_logFolder.c_str(); }
    LPCTSTR GetFilePath() const { return m_filePath.c_str(); }
#else
    LPCTSTR GetLogFolder() const { return m_szLogFolder; }
    LPCTSTR GetFilePath() const { return m_szFilePath; }
#endif
    const std::wstring& GetLogFolderW() const { return m_logFolder; }
    const std::wstring& GetFilePathW() const { return m_filePath; }

private:
    bool OpenFile();
    void CloseFile();

    std::wstring m_settingsPath;
    std::wstring m_logFolder;
    std::wstring m_filePath;
    int m_nQuota;
    int m_nLevel;
    TCHAR m_szLogFolder[MAX_PATH];
    TCHAR m_szFilePath[MAX_PATH];
    SYSTEMTIME m_stOpen;
    SYSTEMTIME m_stName;
    HANDLE m_hFile;
    CLock m_lock;
    TCHAR m_szModuleName[MAX_PATH];
    TCHAR m_szLine[kBufferChars];
    TCHAR m_szMessage[kBufferChars];
};
