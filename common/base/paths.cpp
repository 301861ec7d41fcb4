/*
 * Finds where the program and its modules live, and does folder and file work for its callers.
 * CreateFolderChain, ListFilesByAge and DeleteOldestFiles convert their text with TextToWide and
 * leave the work to wide functions. Deletion relies on ListFilesByAgeW, which hands back the files
 * oldest first with their total size. The program's folder and name are worked out on first use
 * and then kept. WriteFileReplacing stands apart and swaps in a finished file from beside the old
 * one.
 */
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

// The program's file whole: the buffer grows until the name fits.
std::wstring ProgramLongPathW()
{
    std::wstring raw(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &raw[0], static_cast<DWORD>(raw.size()));
        if (n == 0)
            return std::wstring();
        // A result equal to the buffer size means the name was cut, so the size doubles, from 260
        // to 520 and so on.
        if (n < raw.size()) {
            raw.resize(n);
            break;
        }
        raw.resize(raw.size() * 2);
    }
    const DWORD need = GetLongPathNameW(raw.c_str(), nullptr, 0);
    if (need == 0)
        return raw;
    std::wstring full(need, L'\0');
    // The first call counts the terminator and this one does not, so a result of need or more
    // means the path changed in between.
    const DWORD n = GetLongPathNameW(raw.c_str(), &full[0], need);
    if (n == 0 || n >= need)
        return raw;
    full.resize(n);
    return full;
}

struct WideAgeEntry {
    std::wstring path;
    uint32_t size;
    WORD dosDate;
    WORD dosTime;
};

bool Newer(const WideAgeEntry& a, const WideAgeEntry& b)
{
    // DOS dates and times carry their largest unit in the highest bits, so comparing the numbers
    // compares the moments.
    return a.dosDate > b.dosDate || (a.dosDate == b.dosDate && a.dosTime > b.dosTime);
}

// Files of the folder (text ends with a backslash), oldest first.
void ListFilesByAgeW(const std::wstring& folder, std::vector<WideAgeEntry>& list, uint64_t& total)
{
    total = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        WideAgeEntry e{folder + fd.cFileName, 0, 0, 0};
        FILETIME local;
        FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
        FileTimeToDosDateTime(&local, &e.dosDate, &e.dosTime);
        // The size is read through a handle because the directory entry can lag behind for a file
        // still being written. A file that cannot be opened counts as 0 bytes but stays in the
        // list.
        HANDLE f = CreateFileW(e.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER sz{};
            GetFileSizeEx(f, &sz);
            e.size = static_cast<uint32_t>(sz.QuadPart);
            CloseHandle(f);
        }
        auto pos = list.begin();
        // Passes over entries of the same stamp, so files written within one two-second step keep
        // the order in which they were found.
        while (pos != list.end() && !Newer(*pos, e))
            ++pos;
        total += e.size;
        list.insert(pos, std::move(e));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

void WideToText(const std::wstring& wide, TCHAR* out, int size)
{
#ifdef UNICODE
    lstrcpynW(out, wide.c_str(), size);
#else
    if (WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out, size, nullptr, nullptr) == 0)
        out[size - 1] = 0;
#endif
}
}

std::wstring TextToWide(LPCTSTR text)
{
    if (!text)
        return std::wstring();
#ifdef UNICODE
    return text;
#else
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
    // n counts the terminator, which the string must not hold: "Log" gives 4 and is cut to 3.
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
#endif
}

const std::wstring& GetProgramFolderW()
{
    static const std::wstring folder = [] {
        std::wstring path = ProgramLongPathW();
        // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the folder is empty.
        return path.substr(0, path.find_last_of(L'\\') + 1);
    }();
    return folder;
}

const std::wstring& GetProgramNameW()
{
    static const std::wstring name = [] {
        std::wstring path = ProgramLongPathW();
        std::wstring file = path.substr(path.find_last_of(L'\\') + 1);
        // Only the last extension goes: "a.b.exe" gives "a.b".
        const size_t dot = file.find_last_of(L'.');
        return dot == std::wstring::npos ? file : file.substr(0, dot);
    }();
    return name;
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

bool CreateFolderChain(LPCTSTR path) { return path && CreateFolderChainW(TextToWide(path)); }

bool CreateFolderChainW(const std::wstring& path)
{
    if (path.empty())
        return false;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos)
        return false;
    // Parents first, since CreateDirectoryW makes one level only. For "C:\A\Log\" the cut takes
    // off just the trailing backslash, the inner call creates Log, and the outer CreateDirectoryW
    // then fails without effect.
    if (last > 0)
        CreateFolderChainW(path.substr(0, last));
    CreateDirectoryW(path.c_str(), nullptr);
    return false;
}

bool FileExists(LPCTSTR path) { return path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

void ListFilesByAge(LPCTSTR folder, std::vector<FileAgeEntry>& list, uint64_t& total)
{
    std::vector<WideAgeEntry> wide;
    ListFilesByAgeW(TextToWide(folder), wide, total);
    for (const WideAgeEntry& w : wide) {
        FileAgeEntry e{};
        WideToText(w.path, e.path, MAX_PATH);
        e.size = w.size;
        e.dosDate = w.dosDate;
        e.dosTime = w.dosTime;
        list.push_back(e);
    }
}

void DeleteOldestFiles(LPCTSTR folder, int quotaMegabytes) { DeleteOldestFilesW(TextToWide(folder), quotaMegabytes); }

void DeleteOldestFilesW(const std::wstring& folder, int quotaMegabytes)
{
    uint64_t limit = static_cast<uint64_t>(quotaMegabytes) * 1048576ull;
    std::vector<WideAgeEntry> list;
    uint64_t total = 0;
    ListFilesByAgeW(folder, list, total);
    if (total < limit)
        return;
    // With quota 5 the limit is 5242880 bytes. Six files of 1048576 bytes make 6291456; one
    // deletion leaves exactly 5242880, which is not below the limit, so a second follows.
    for (const WideAgeEntry& e : list) {
        // The bytes of a file that stays remain in total, so a newer one goes in its place.
        if (!DeleteFileW(e.path.c_str()))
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
    // ".new" adds 4 characters, so the path itself may have at most 255.
    if (_sntprintf(fresh, MAX_PATH + 8, _T("%s.new"), path) < 0 || _tcslen(fresh) >= MAX_PATH)
        return false;
    HANDLE file = CreateFile(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        // WriteFile takes a DWORD count, so larger data goes in pieces of 16777216 bytes: 40000000
        // bytes need two full pieces and one of 6445568.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 24));
        DWORD written = 0;
        ok = WriteFile(file, bytes + done, piece, &written, nullptr) && written == piece;
        done += written;
    }
    // On the disk before it takes the old file's place: a crash then leaves one whole file or the other.
    ok = ok && FlushFileBuffers(file);
    // CloseHandle stands first so that it runs after a failed step too; the file was opened
    // without sharing and must be closed before it can be moved or deleted.
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileEx(fresh, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFile(fresh);
    return ok;
}
