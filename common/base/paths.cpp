#include "paths.h"
#include <shlobj.h>
#include <algorithm>
#include <cstdio>

namespace {
TCHAR g_programFolder[MAX_PATH];
TCHAR g_programName[MAX_PATH];

void ProgramLongPath(TCHAR* out)
{
    TCHAR raw[MAX_PATH] = {};
    GetModuleFileName(nullptr, raw, MAX_PATH);
    if (GetLongPathName(raw, out, MAX_PATH) == 0)
        lstrcpyn(out, raw, MAX_PATH);
}

bool Newer(const FileAgeEntry& a, const FileAgeEntry& b)
{
    return a.dosDate > b.dosDate || (a.dosDate == b.dosDate && a.dosTime > b.dosTime);
}
}

LPCTSTR GetProgramFolder()
{
    if (!g_programFolder[0]) {
        TCHAR path[MAX_PATH];
        ProgramLongPath(path);
        TCHAR* slash = _tcsrchr(path, _T('\\'));
        if (slash)
            slash[1] = 0;
        lstrcpyn(g_programFolder, path, MAX_PATH);
    }
    return g_programFolder;
}

LPCTSTR GetProgramName()
{
    if (!g_programName[0]) {
        TCHAR path[MAX_PATH];
        ProgramLongPath(path);
        TCHAR* slash = _tcsrchr(path, _T('\\'));
        TCHAR* name = slash ? slash + 1 : path;
        TCHAR* dot = _tcsrchr(name, _T('.'));
        if (dot)
            *dot = 0;
        lstrcpyn(g_programName, name, MAX_PATH);
    }
    return g_programName;
}

void GetModuleFolder(HMODULE module, LPTSTR destination)
{
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(module, path, MAX_PATH);
    TCHAR* slash = _tcsrchr(path, _T('\\'));
    if (slash)
        slash[1] = 0;
    lstrcpyn(destination, path, MAX_PATH);
}

bool GetAppDataFolder(LPTSTR destination)
{
    return SHGetSpecialFolderPath(nullptr, destination, CSIDL_APPDATA, FALSE) != FALSE;
}

bool CreateFolderChain(LPCTSTR path)
{
    if (FileExists(path))
        return true;
    const TCHAR* last = _tcsrchr(path, _T('\\'));
    if (!last)
        return false;
    TCHAR parent[MAX_PATH];
    size_t n = static_cast<size_t>(last - path);
    if (n >= MAX_PATH)
        return false;
    lstrcpyn(parent, path, static_cast<int>(n) + 1);
    if (parent[0])
        CreateFolderChain(parent);
    CreateDirectory(path, nullptr);
    return false;
}

bool FileExists(LPCTSTR path) { return path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

void ListFilesByAge(LPCTSTR folder, std::vector<FileAgeEntry>& list, uint64_t& total)
{
    total = 0;
    TCHAR pattern[MAX_PATH];
    _sntprintf(pattern, MAX_PATH, _T("%s*.*"), folder);
    pattern[MAX_PATH - 1] = 0;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        FileAgeEntry e{};
        _sntprintf(e.path, MAX_PATH, _T("%s%s"), folder, fd.cFileName);
        e.path[MAX_PATH - 1] = 0;
        FILETIME local;
        FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
        FileTimeToDosDateTime(&local, &e.dosDate, &e.dosTime);
        HANDLE f = CreateFile(e.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER sz{};
            GetFileSizeEx(f, &sz);
            e.size = static_cast<uint32_t>(sz.QuadPart);
            CloseHandle(f);
        }
        auto pos = list.begin();
        while (pos != list.end() && !Newer(*pos, e))
            ++pos;
        list.insert(pos, e);
        total += e.size;
    } while (FindNextFile(h, &fd));
    FindClose(h);
}

void DeleteOldestFiles(LPCTSTR folder, int quotaMegabytes)
{
    uint64_t limit = static_cast<uint64_t>(quotaMegabytes) * 1048576ull;
    std::vector<FileAgeEntry> list;
    uint64_t total = 0;
    ListFilesByAge(folder, list, total);
    if (total < limit)
        return;
    for (const FileAgeEntry& e : list) {
        if (!DeleteFile(e.path))
            continue;
        total -= e.size;
        if (total < limit)
            return;
    }
}

bool WriteFileReplacing(LPCTSTR path, const void* data, size_t size)
{
    if (!path || !*path || (size && !data))
        return false;
    TCHAR fresh[MAX_PATH + 8];
    if (_sntprintf(fresh, MAX_PATH + 8, _T("%s.new"), path) < 0 || _tcslen(fresh) >= MAX_PATH)
        return false;
    HANDLE file = CreateFile(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 24));
        DWORD written = 0;
        ok = WriteFile(file, bytes + done, piece, &written, nullptr) && written == piece;
        done += written;
    }
    // On the disk before it takes the old file's place: a crash then leaves one whole file or the other.
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileEx(fresh, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFile(fresh);
    return ok;
}
