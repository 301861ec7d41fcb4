/*
 * Gives a test a drive letter it can pull and put back, and builds the folders, files and links
 * the test needs. The constructor, destructor, Unplug and Plug all go through Define, which sends
 * one request to Wine's mount manager; UnixPath supplies the host path such a request needs. The
 * testtree functions work on plain Windows paths, and the two that deal with links fall back on
 * host programs, whose effect they then poll for. Failures to make files or folders are not
 * reported, so a test has to check for what it relies on.
 */
#include "testdrive.h"
#include <algorithm>
#include <winioctl.h>
#include <cstring>
#include <vector>
#include "waitfor.h"

namespace {
// Wine's request to link a drive letter to a host folder (an empty folder removes the letter).
struct UnixDriveRequest {
    // Covers the whole buffer, with the texts that follow the structure. The offsets count bytes
    // from the start of the buffer, and 0 stands for a text that is not given.
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
// The code asks for read and write access, so Define must open the mount manager with both.
const DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// A host path (UTF-8) as one quoted argument of a wide command line; Windows names hold no quote.
std::wstring Quoted(const std::string& utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough, and the extra
    // unit keeps the buffer non-empty. A failed conversion returns 0 and gives an empty pair of
    // quotes.
    std::wstring text(utf8.size() + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(0, ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                                      static_cast<int>(utf8.size()), &text[0],
                                                                      static_cast<int>(text.size())))));
    return L"\"" + text + L"\"";
}

// Runs a host program (named as \\?\unix\...: no drive of the prefix reaches the host's folders) and
// waits for it (at most 30 s); false when it cannot start.
bool RunHostProgram(const wchar_t* program, const std::wstring& command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets a terminated copy of its own.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::WaitForSingleObject(process.hProcess, 30000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Says no more than that the program started: neither the wait's result nor the exit code is
    // read, so callers look for the effect themselves.
    return true;
}
}  // namespace

CTestDrive::CTestDrive() : m_cLetter(0)
{
    DWORD used = ::GetLogicalDrives();
    std::string folder = UnixPath(m_folder.Path());
    if (folder.empty())
        return;
    for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
        // GetLogicalDrives has one bit per letter from A on: 'P' is bit 15, 0x8000.
        if (used & (1u << (letter - L'A')))
            continue;
        // A letter counts once its root can be reached; otherwise the link is taken back and the
        // next letter tried. If none works, m_cLetter stays 0 and IsReady is false.
        if (Define(letter, folder) &&
            ::GetFileAttributesW((std::wstring(1, letter) + L":\\").c_str()) != INVALID_FILE_ATTRIBUTES) {
            m_cLetter = letter;
            return;
        }
        Define(letter, "");
    }
}

// Runs before m_folder is destroyed, so the letter is withdrawn while its folder still exists.
CTestDrive::~CTestDrive()
{
    if (m_cLetter)
        Define(m_cLetter, "");
}

bool CTestDrive::Unplug()
{
    // m_cLetter is kept, so that Plug can link the same letter again.
    return m_cLetter && Define(m_cLetter, "") && ::GetFileAttributesW(Root().c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool CTestDrive::Plug()
{
    const std::string folder = UnixPath(m_folder.Path());
    // The check for an empty folder matters: Define would take it as a request to remove the
    // letter.
    return m_cLetter && !folder.empty() && Define(m_cLetter, folder) &&
           ::GetFileAttributesW(Root().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string CTestDrive::UnixPath(const std::wstring& path)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    // Wine's kernel32 exports this function and Windows' own does not, so a null pointer means
    // there is no host path to give.
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return std::string();
    char* name = unixName(path.c_str());
    if (!name)
        return std::string();
    // Copied first, because the name lies on the process heap and is freed here.
    std::string text = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool CTestDrive::Define(wchar_t letter, const std::string& unixFolder)
{
    HANDLE manager = ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        return false;
    // Zero-filled, so fields not set below read as absent and the path is terminated. The
    // structure takes 32 bytes: for "/tmp/a" the buffer has 32 + 6 + 1 = 39, with the path at
    // offset 32.
    std::vector<char> buffer(sizeof(UnixDriveRequest) + unixFolder.size() + 1, 0);
    auto* request = reinterpret_cast<UnixDriveRequest*>(buffer.data());
    request->size = static_cast<ULONG>(buffer.size());
    request->letter = static_cast<WCHAR>(::towlower(letter));
    if (unixFolder.empty()) {
        request->type = DRIVE_NO_ROOT_DIR;
    } else {
        request->type = DRIVE_FIXED;
        request->mountPointOffset = sizeof(UnixDriveRequest);
        std::memcpy(buffer.data() + sizeof(UnixDriveRequest), unixFolder.c_str(), unixFolder.size() + 1);
    }
    DWORD got = 0;
    BOOL done = ::DeviceIoControl(manager, kDefineUnixDrive, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                                  0, &got, nullptr);
    ::CloseHandle(manager);
    return done != FALSE;
}

namespace testtree {

void MakeFolders(const std::wstring& path)
{
    // Starting at index 3 skips the root: "P:\a\b" makes "P:\a" here and the full path after the
    // loop. Folders that already exist just make the call fail, which is ignored.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
}

void MakeFile(const std::wstring& path, uint64_t bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size;
    // The end is moved without writing any data, so even a huge size costs no writing time.
    size.QuadPart = static_cast<LONGLONG>(bytes);
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);
}

void MakeRecording(const std::wstring& path, uint64_t bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(file, "TDREC01", 8, &written, nullptr);
    LARGE_INTEGER size;
    // The head is seven letters and the terminating zero, 8 bytes; a smaller size is raised to 8
    // so the head is not cut off.
    size.QuadPart = static_cast<LONGLONG>(bytes < 8 ? 8 : bytes);
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);
}

// Call it after the folder is filled, since adding an entry later moves the last-write time. The
// values are taken as UTC. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
void SetFolderTime(const std::wstring& path, int year, int month, int day, int hour)
{
    HANDLE folder = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME at = {};
    at.wYear = static_cast<WORD>(year);
    at.wMonth = static_cast<WORD>(month);
    at.wDay = static_cast<WORD>(day);
    at.wHour = static_cast<WORD>(hour);
    FILETIME time = {};
    ::SystemTimeToFileTime(&at, &time);
    ::SetFileTime(folder, &time, nullptr, &time);
    ::CloseHandle(folder);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    // Success is judged by the reparse point at the path, not by what the calls return; a link
    // that was already there counts too, whatever its target.
    auto isLink = [&] {
        DWORD attributes = ::GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (isLink())
        return true;
    // Wine's CreateSymbolicLinkW makes nothing; its drives and links are the host's.
    std::string from = CTestDrive::UnixPath(target);
    std::wstring parent = link.substr(0, link.rfind(L'\\'));
    // For "P:\x" the cut leaves "P:", which would mean the current folder on that drive rather
    // than its root.
    if (parent.size() == 2 && parent[1] == L':')
        parent += L'\\';  // a drive's root
    std::string into = CTestDrive::UnixPath(parent);
    if (from.empty() || into.empty())
        return false;
    // The host's names may hold blanks: each argument is quoted whole.
    const std::wstring name = link.substr(link.rfind(L'\\') + 1);
    std::string nameUtf8(name.size() * 4 + 1, '\0');
    nameUtf8.resize(static_cast<size_t>(std::max(0, ::WideCharToMultiByte(CP_UTF8, 0, name.data(),
                                                                          static_cast<int>(name.size()), &nameUtf8[0],
                                                                          static_cast<int>(nameUtf8.size()), nullptr,
                                                                          nullptr))));
    if (!RunHostProgram(L"\\\\?\\unix\\bin\\ln", L"ln -s " + Quoted(from) + L" " + Quoted(into + "/" + nameUtf8)))
        return false;
    // Wine signals a host program's handle before the program is done.
    return WaitFor(isLink);
}

bool RemoveTreeWithLinks(const std::wstring& path)
{
    // A path that is already gone is a success and needs no host program; an existing one cannot
    // be removed here outside Wine.
    if (!Exists(path))
        return true;
    std::string unixPath = CTestDrive::UnixPath(path);
    if (unixPath.empty())
        return false;
    if (!RunHostProgram(L"\\\\?\\unix\\bin\\rm", L"rm -rf -- " + Quoted(unixPath)))
        return false;
    return WaitFor([&] { return !Exists(path); });
}

}  // namespace testtree
