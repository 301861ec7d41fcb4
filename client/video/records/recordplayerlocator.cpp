/*
 * Locates an installed record player and builds the command line that starts it. The install
 * folder is read from the registry and probed for the known program names; the caller's folder is
 * probed only when that yields nothing. A separate check on the file extension decides which paths
 * count as pictures.
 */
#include "video/records/recordplayerlocator.h"
#include <cwchar>

const wchar_t kRecordPlayerUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6E1B42D7-3A9C-4F08-B5E2-7C41D0A9F3B6}_is1";
// Order is priority: FindIn returns the first name that exists.
const wchar_t* const kRecordPlayerNames[] = {L"recplayer.exe", L"recplayer\\recplayer.exe"};
const int kRecordPlayerNameCount = sizeof(kRecordPlayerNames) / sizeof(kRecordPlayerNames[0]);

namespace {
bool FileExists(const CString& path)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString FindIn(const CString& folder)
{
    // A bare program name would be looked up in the current directory, so an empty folder finds
    // nothing.
    if (folder.IsEmpty())
        return CString();
    for (int i = 0; i < kRecordPlayerNameCount; ++i) {
        const CString path = folder + kRecordPlayerNames[i];
        if (FileExists(path))
            return path;
    }
    return CString();
}
}

CString ReadRecordPlayerFolder()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return CString();
    // At most 260 bytes with the terminator; a value stored without one is cut and terminated here.
    char value[261] = {0};
    DWORD type = 0, size = 260;
    const LONG result = ::RegQueryValueExA(key, "Inno Setup: App Path", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                           &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    // A stored size of 12 puts the zero at value[12]; a full 260 puts it at value[260], the last
    // element.
    value[size < 260 ? size : 260] = 0;
    wchar_t wide[261] = {0};
    if (!::MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 260))
        return CString();
    wide[260] = 0;
    return CString(wide);
}

CString FindRecordPlayer(LPCWSTR programFolder)
{
    CString folder = ReadRecordPlayerFolder();
    if (!folder.IsEmpty()) {
        // FindIn joins folder and name directly, so the backslash is added here.
        CString found = FindIn(folder + L"\\");
        if (!found.IsEmpty())
            return found;
    }
    return FindIn(CString(programFolder ? programFolder : L""));
}

CString MakePlayerCommandLine(LPCWSTR player, LPCWSTR file)
{
    return CString(L"\"") + (player ? player : L"") + L"\" \"" + (file ? file : L"") + L"\"";
}

bool IsOpenablePicture(LPCWSTR path)
{
    if (!path)
        return false;
    const wchar_t* dot = wcsrchr(path, L'.');
    // In C:\a.jpg\file the last dot belongs to a folder, so the path has no extension and is
    // refused.
    if (!dot || wcschr(dot, L'\\') || wcschr(dot, L'/'))
        return false;
    for (const wchar_t* ext : {L".jpg", L".jpeg", L".bmp", L".png", L".gif"})
        if (_wcsicmp(dot, ext) == 0)
            return true;
    return false;
}
