#pragma once
#include <windows.h>
#include <tchar.h>
#include <cstdint>
#include <string>
#include <vector>

// One entry of a folder listing; the stamp is the last write in local time, DOS resolution.
struct FileAgeEntry {
    TCHAR path[MAX_PATH];
    uint32_t size;
    WORD dosDate;
    WORD dosTime;
};

// Folder of the running program with a trailing backslash, long-path form; cached.
LPCTSTR GetProgramFolder();
// The same folder and name whole, at any length and in any letters (the narrow forms above hold at most
// MAX_PATH characters of the ANSI code page): what files beside the program are opened through.
const std::wstring& GetProgramFolderW();
const std::wstring& GetProgramNameW();
// File name of the running program without folder and without its last extension; cached.
LPCTSTR GetProgramName();
// Folder of a module (the program for none) with a trailing backslash, into MAX_PATH characters.
void GetModuleFolder(HMODULE module, LPTSTR destination);
// The roaming application-data folder, not created; false when the shell has none.
bool GetAppDataFolder(LPTSTR destination);
// True only when the folder existed before; otherwise creates the chain and returns false.
bool CreateFolderChain(LPCTSTR path);
bool CreateFolderChainW(const std::wstring& path);
bool FileExists(LPCTSTR path);
// Files of the folder (text ends with a backslash), oldest first; total bytes in `total`.
void ListFilesByAge(LPCTSTR folder, std::vector<FileAgeEntry>& list, uint64_t& total);
// Deletes the oldest files until the folder holds less than quota megabytes; skips undeletable ones.
void DeleteOldestFiles(LPCTSTR folder, int quotaMegabytes);
void DeleteOldestFilesW(const std::wstring& folder, int quotaMegabytes);
// A text of the build's characters in UTF-16 (the narrow build's are in the ANSI code page).
std::wstring TextToWide(LPCTSTR text);
// Writes a whole file so that a failure never leaves it half written: the bytes go to a fresh file
// beside it ("<path>.new"), reach the disk, then take the old file's place. False when any step
// fails; the old file is then untouched and no fresh file is left.
bool WriteFileReplacing(LPCTSTR path, const void* data, size_t size);
