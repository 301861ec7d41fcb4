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

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    std::wstring wide(text.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    return wide;
}

// A whole file, read until it ends.
std::string ReadAll(const std::wstring& path)
{
    std::string text;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(h);
    return text;
}

// An entry of the build folder's CMakeCache.txt ("NAME:TYPE=value").
std::wstring CacheEntry(const std::wstring& build, const std::string& name)
{
    const std::string cache = ReadAll(HostPath(build + L"/CMakeCache.txt"));
    size_t at = 0;
    while (at < cache.size()) {
        size_t end = cache.find('\n', at);
        if (end == std::string::npos)
            end = cache.size();
        const std::string line = cache.substr(at, end - at);
        const size_t equals = line.find('=');
        if (line.compare(0, name.size() + 1, name + ":") == 0 && equals != std::string::npos) {
            std::string value = line.substr(equals + 1);
            while (!value.empty() && value.back() == '\r')
                value.pop_back();
            return FromUtf8(value);
        }
        at = end + 1;
    }
    return std::wstring();
}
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

// The prefix has exactly three drives: C: (its own drive_c), the build folder's, which programs run
// from, and the checkout's, which the tests read their data from. Any other letter would reach the
// host beyond them.
TEST(WinePrefix, TheDrivesAreCTheBuildFolderAndTheCheckout)
{
    const std::wstring prefix = Variable(L"WINEPREFIX");
    ASSERT_FALSE(prefix.empty());
    const std::wstring build = Parent(prefix);
    // The checkout the build folder was configured from.
    const std::wstring checkout = CacheEntry(build, "CMAKE_HOME_DIRECTORY");
    ASSERT_FALSE(checkout.empty()) << "no CMAKE_HOME_DIRECTORY in the build folder's CMakeCache.txt";
    const struct {
        wchar_t letter;
        std::wstring host;
        const char* what;
    } drives[] = {
        {L'C', prefix + L"/drive_c", "the prefix's drive_c"},
        {VX_BUILD_DRIVE_ROOT[0], build, "the build folder"},
        {VX_SOURCE_DRIVE_ROOT[0], checkout, "the checkout"},
    };
    DWORD expected = 0;
    for (const auto& drive : drives) {
        expected |= 1u << (drive.letter - L'A');
        const Folder host = Identify(HostPath(drive.host));
        ASSERT_TRUE(host.found) << drive.what << " cannot be reached through \\\\?\\unix";
        EXPECT_TRUE(Identify(DriveRoot(drive.letter)) == host) << char(drive.letter) << ": is not " << drive.what;
    }
    const DWORD drivesSeen = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit)
        EXPECT_EQ((expected >> bit) & 1u, (drivesSeen >> bit) & 1u)
            << char('A' + bit) << ((drivesSeen >> bit) & 1u ? ": is a drive too" : ": is missing");
}

// What the libraries a program loads keep between runs (Mesa's shader cache, fontconfig's cache) goes
// below the build folder, never to the account's home.
TEST(WinePrefix, CachesLieInsideTheBuildFolder)
{
    const std::wstring build = Parent(Variable(L"WINEPREFIX")) + L"/";
    ASSERT_GT(build.size(), 1u);
    for (const wchar_t* name :
         {L"XDG_CACHE_HOME", L"XDG_CONFIG_HOME", L"XDG_DATA_HOME", L"XDG_STATE_HOME", L"MESA_SHADER_CACHE_DIR"}) {
        const std::wstring value = Variable(name);
        EXPECT_EQ(0u, value.rfind(build, 0)) << name << " lies outside the build folder";
    }
}

// The home Wine and the libraries a program loads keep their files in is the build folder's own. Wine
// hands HOME to Windows programs only as WINEHOMEDIR, an NT path: on the build folder's drive when
// the home lies inside it, \??\unix\... when it lies outside every drive.
TEST(WinePrefix, TheHomeLiesInsideTheBuildFolder)
{
    const std::wstring home = Variable(L"WINEHOMEDIR");
    ASSERT_FALSE(home.empty()) << "Wine names no home (WINEHOMEDIR)";
    const std::wstring onBuildDrive = std::wstring(L"\\??\\") + VX_BUILD_DRIVE_ROOT + L"\\";
    EXPECT_EQ(0, _wcsnicmp(home.c_str(), onBuildDrive.c_str(), onBuildDrive.size()))
        << "HOME lies outside the build folder: " << std::string(home.begin(), home.end());
}
