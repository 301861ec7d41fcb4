#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>

namespace {
// The host folder a Windows program sees as \\?\unix\... (Wine's way to reach a path outside every drive).
std::wstring HostPath(std::wstring unixPath)
{
    for (wchar_t& c : unixPath)
        if (c == L'/')
            c = L'\\';
    return L"\\\\?\\unix" + unixPath;
}

// A variable of the host's environment, whose names the build's path may give any letters.
std::wstring Variable(const wchar_t* name)
{
    std::wstring value(32768, L'\0');
    DWORD n = GetEnvironmentVariableW(name, &value[0], static_cast<DWORD>(value.size()));
    value.resize(n < value.size() ? n : 0);
    return value;
}

std::wstring Parent(std::wstring path)
{
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path.substr(0, path.find_last_of(L'/'));
}

// A folder's identity as the host file system has it: its inode and the names it holds. The volume
// serial Wine reports belongs to the drive letter, not to the host's file system, so it cannot tell.
struct Folder {
    bool found = false;
    unsigned long long inode = 0;
    std::set<std::wstring> names;
    bool operator==(const Folder& other) const
    {
        return found && other.found && inode == other.inode && names == other.names;
    }
};

Folder Identify(const std::wstring& path)
{
    Folder folder;
    std::wstring root = path;
    if (root.back() != L'\\')
        root += L'\\';
    HANDLE h = CreateFileW(root.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return folder;
    BY_HANDLE_FILE_INFORMATION info = {};
    folder.found = GetFileInformationByHandle(h, &info) != FALSE;
    CloseHandle(h);
    folder.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((root + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        // A drive's root lists no "." and "..", the same folder reached as \\?\unix\... does.
        do
            if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
                folder.names.insert(entry.cFileName);
        while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return folder;
}

std::wstring DriveRoot(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }
}  // namespace

// The prefix maps no drive to the host's root: a program that writes to "<drive>:\GPS_DOWNLOAD" or
// walks every drive stays off the host.
TEST(WinePrefix, NoDriveIsTheHostsRoot)
{
    const Folder hostRoot = Identify(HostPath(L"/"));
    ASSERT_TRUE(hostRoot.found) << "the host's root cannot be reached through \\\\?\\unix";
    ASSERT_TRUE(hostRoot.names.count(L"etc"));
    const DWORD drives = GetLogicalDrives();
    int seen = 0;
    for (int bit = 0; bit < 26; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + bit);
        ++seen;
        EXPECT_FALSE(Identify(DriveRoot(letter)) == hostRoot) << char(letter) << ": is the host's root";
    }
    EXPECT_GE(seen, 2) << "C: and the build folder's drive";
}

// Programs run from a drive whose root is the build folder, the one that holds this prefix: the
// client's folders at the root of its program drive lie inside the build.
TEST(WinePrefix, ProgramsRunFromTheBuildFoldersDrive)
{
    const std::wstring prefix = Variable(L"WINEPREFIX");
    ASSERT_FALSE(prefix.empty());
    wchar_t module[MAX_PATH * 4] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH * 4), 3u);
    ASSERT_EQ(L':', module[1]) << "the program runs from a path outside every drive";
    const Folder programDrive = Identify(DriveRoot(module[0]));
    const Folder build = Identify(HostPath(Parent(prefix)));
    ASSERT_TRUE(build.found);
    EXPECT_TRUE(programDrive == build) << "the program's drive " << char(module[0]) << ": is not the build folder";
    EXPECT_NE(L'C', module[0]);
}

// What the libraries a program loads keep between runs (Mesa's shader cache, fontconfig's cache) goes
// below the build folder, never to the account's home.
TEST(WinePrefix, CachesLieInsideTheBuildFolder)
{
    const std::wstring build = Parent(Variable(L"WINEPREFIX")) + L"/";
    ASSERT_GT(build.size(), 1u);
    for (const wchar_t* name : {L"XDG_CACHE_HOME", L"XDG_CONFIG_HOME", L"XDG_DATA_HOME", L"MESA_SHADER_CACHE_DIR"}) {
        const std::wstring value = Variable(name);
        EXPECT_EQ(0u, value.rfind(build, 0)) << name << " lies outside the build folder";
    }
}
