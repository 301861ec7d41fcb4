/*
 * Gives a test a folder of its own and writes, reads, lists and deletes files there. The
 * constructor creates the folder and the destructor passes its path to RemoveTree, so whatever the
 * test left below it goes at the end of the scope. Listing and RemoveTree build child paths by
 * appending a name straight to the folder's string, so the folder they are given must end in a
 * backslash.
 */
#include "tempfolder.h"
#include <windows.h>
#include <atomic>
#include <cstdio>

TempFolder::TempFolder()
{
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t name[MAX_PATH];
    // Two folders made by one process within the same tick still differ by the counter.
    _snwprintf(name, MAX_PATH, L"%svxt-%lu-%lu-%u\\", base, GetCurrentProcessId(), GetTickCount(),
               counter.fetch_add(1));
    // _snwprintf leaves out the terminator when the text fills the buffer.
    name[MAX_PATH - 1] = 0;
    m_path = name;
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(m_path); }

std::string TempFolder::PathA() const
{
    char out[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, m_path.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

void TempFolder::WriteFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
}

std::string TempFolder::ReadFile(const std::wstring& path)
{
    std::string out;
    // Sharing for writing lets a file be read while another handle still has it open for writing.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return out;
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(f);
    return out;
}

namespace {
// A narrow path in UTF-8 (the build's own paths, compiled into the tests, are) or, where it is not
// valid UTF-8, in the ANSI code page (what the programs' narrow calls give).
std::wstring WidePath(const char* path)
{
    for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        // The strict flag makes invalid UTF-8 give size 0, which moves the loop on to the ANSI
        // code page.
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int size = MultiByteToWideChar(codePage, flags, path, -1, nullptr, 0);
        if (size <= 0)
            continue;
        std::wstring wide(static_cast<size_t>(size), L'\0');
        MultiByteToWideChar(codePage, flags, path, -1, &wide[0], size);
        // The size counts the terminator: "a.txt" gives 6 and is cut to 5.
        wide.resize(static_cast<size_t>(size - 1));
        return wide;
    }
    return std::wstring();
}
}  // namespace

std::string TempFolder::ReadFile(const char* path) { return ReadFile(WidePath(path)); }

std::string TempFolder::Listing(const std::wstring& folder)
{
    std::string out;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out += std::string(name.begin(), name.end()) + " ";
        // A file a.txt beside a folder sub that holds b.txt gives "a.txt sub [b.txt ] ".
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            out += "[" + Listing(folder + name + L"\\") + "] ";
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return out;
}

void TempFolder::RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following ".." would climb out and delete the parent's content.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full + L"\\");
            else {
                // A read-only file cannot be deleted until that attribute is cleared.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // This works only on an empty folder, so it comes after the walk, with the search handle
    // closed.
    RemoveDirectoryW(folder.c_str());
}
