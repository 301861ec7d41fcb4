/*
 * Reads and writes the settings file through the Windows private-profile calls, with its path in a
 * process-wide string behind a lock. Each access copies the path first, so the lock is not held
 * during file work. Numbers travel as text: ReadInt goes through ReadNumber to ReadText, and
 * WriteInt through WriteText.
 */
#include "diskconfig.h"
#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <vector>
#include "lock.h"
#include "paths.h"

namespace {
CLock& PathLock()
{
    static CLock lock;
    return lock;
}
std::wstring& PathText()
{
    static std::wstring path;
    return path;
}
}  // namespace

void CDiskConfig::SetPath(const std::wstring& path)
{
    CAutoLock guard(&PathLock());
    PathText() = path;
}

std::wstring CDiskConfig::GetPath()
{
    CAutoLock guard(&PathLock());
    return PathText();
}

std::wstring CDiskConfig::BuildPath(const wchar_t* appFolder)
{
    wchar_t base[MAX_PATH] = {};
    if (!GetAppDataFolder(base))
        return std::wstring();
    std::wstring folder = base;
    // Trailing backslashes go because the text added next brings its own leading one: "C:\Data\"
    // and "\acme\" give "C:\Data\acme\vaultkeep\". No separator is added around appFolder.
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    if (appFolder && *appFolder) {
        folder += appFolder;
        folder += L"vaultkeep\\";
    } else {
        folder += L"\\tarnwick\\vaultkeep\\";
    }
    CreateFolderChain(folder.c_str());
    return folder + L"vaultkeep.ini";
}

std::wstring CDiskConfig::LetterKey(const wchar_t* prefix, wchar_t letter)
{
    return std::wstring(prefix) + static_cast<wchar_t>(::towupper(letter));
}

bool CDiskConfig::HasKey(const std::wstring& key)
{
    std::wstring path = GetPath();
    if (path.empty())
        return false;
    // A default no value can hold: a key written empty reads as empty.
    wchar_t text[4] = {};
    ::GetPrivateProfileStringW(kSection, key.c_str(), L"\n", text, 4, path.c_str());
    return wcscmp(text, L"\n") != 0;
}

int CDiskConfig::ReadInt(const std::wstring& key, int fallback) { return static_cast<int>(ReadNumber(key, fallback)); }

int64_t CDiskConfig::ReadNumber(const std::wstring& key, int64_t fallback)
{
    // 31 characters are ample, as a 64-bit number needs at most 20 with its sign.
    std::wstring text = ReadText(key, 31);
    if (text.empty())
        return fallback;
    wchar_t* end = nullptr;
    long long value = ::wcstoll(text.c_str(), &end, 10);
    // The end pointer stays at the start when no digits were found, so "abc" gives the fallback
    // while "12abc" gives 12.
    if (end == text.c_str())
        return fallback;
    return value;
}

std::wstring CDiskConfig::ReadText(const std::wstring& key, size_t limit)
{
    std::wstring path = GetPath();
    if (path.empty())
        return std::wstring();
    // Room for one character beyond the limit and the terminating null; a longer value is cut to
    // the limit, not refused.
    std::vector<wchar_t> buffer(limit + 2, 0);
    ::GetPrivateProfileStringW(kSection, key.c_str(), L"", buffer.data(), static_cast<DWORD>(buffer.size()),
                               path.c_str());
    std::wstring text = buffer.data();
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

bool CDiskConfig::WriteText(const std::wstring& key, const std::wstring& value)
{
    std::wstring path = GetPath();
    if (path.empty())
        return false;
    return ::WritePrivateProfileStringW(kSection, key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

bool CDiskConfig::WriteInt(const std::wstring& key, int value)
{
    wchar_t text[16];
    _snwprintf(text, 15, L"%d", value);
    // _snwprintf writes no terminator when the output fills the count. The longest int,
    // "-2147483648", takes 11 characters.
    text[15] = 0;
    return WriteText(key, text);
}
