/*
 * Runs vexra.exe against a fake platform inside the benchmark's own process and times its login
 * from outside. Start hooks the platform's log first, then starts the platform, writes the login
 * settings that need its port, and creates the client. The log hook stamps times under m_mutex,
 * and the getters read them under the same lock. FindWindows and FindDeviceTree pick the client's
 * windows by process id, window class and contents. Finish ends the client before it puts
 * config.ini back, so the client cannot write over the restored file.
 */
#include "benchclientrun.h"
#include <commctrl.h>
#include <psapi.h>
#include <shlobj.h>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include "paths.h"
#include "protectedtext.h"

namespace {
// Widens byte by byte without a code page, so the text has to be ASCII to come through unchanged.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Only a failed open gives false. An empty file gives true with nothing appended, which lets
// PrepareLogin tell an empty config.ini from an absent one.
bool ReadAll(const std::wstring& path, std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile still succeeds but reads 0 bytes, so `got` is what ends the
    // loop.
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got)
        bytes.append(buffer, got);
    CloseHandle(f);
    return true;
}

void WriteAll(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS cuts an existing file to nothing first, so no tail of a longer file stays
    // behind shorter bytes.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);
}

struct WindowSearch {
    DWORD process;
    CBenchClientRun::Windows found;
};

long long Area(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // The cast comes before the multiplication, so the product is formed in 64 bits.
    return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

// Sorts the process's top-level dialogs by whether they hold control 1003. A hidden dialog becomes
// `main` only while none has been found; a visible one then replaces it whatever its size, and
// among visible ones the larger wins. TRUE is returned throughout, because a better match may
// still follow.
BOOL CALLBACK FindDialogs(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    // #32770 is the window class of the system's dialogs.
    if (pid != search->process || wcscmp(cls, L"#32770") != 0)
        return TRUE;
    if (!GetDlgItem(hwnd, 1003)) {
        // The main window is the largest shown dialog of the process: the client keeps other
        // top-level dialogs too (made on first use, hidden, or a small picture window).
        if (!search->found.main || (IsWindowVisible(hwnd) && Area(hwnd) > Area(search->found.main)) ||
            (IsWindowVisible(hwnd) && !IsWindowVisible(search->found.main)))
            search->found.main = hwnd;
    } else if (IsWindowVisible(hwnd)) {
        search->found.login = hwnd;
    }
    return TRUE;
}

struct TreeSearch {
    HWND tree;
    LRESULT count;
};

// Keeps the tree control with the most items. The count starts at 0 and must be exceeded, so an
// empty tree is not chosen and the first of two equals stays: counts of 0, 12 and 12 give the
// second tree.
BOOL CALLBACK FindTree(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<TreeSearch*>(param);
    wchar_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    if (lstrcmpiW(name, WC_TREEVIEWW) == 0) {
        DWORD_PTR count = 0;
        // The window belongs to another process, which may be busy. The timeout bounds the wait to
        // about a second per tree, and a tree that does not answer is passed over.
        if (SendMessageTimeoutW(hwnd, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, 1000, &count) &&
            static_cast<LRESULT>(count) > search->count) {
            search->tree = hwnd;
            search->count = static_cast<LRESULT>(count);
        }
    }
    return TRUE;
}

void SetProfile(LPCWSTR section, const std::wstring& value)
{
    std::wstring key = std::wstring(L"Software\\vexra\\vexra\\") + section;
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != 0)
        return;
    RegSetValueExW(h, L"#1", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}
}  // namespace

bool CBenchClientRun::Start(CFakePlatform::Options options)
{
    // Set before the platform starts, so its first lines are seen too. The login and download
    // times move on with each matching line, while the status poll keeps its first time: a default
    // time_point means not seen yet.
    m_platform.SetEcho([this](const std::string& line) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (getenv("VX_BENCH_VERBOSE"))
            fprintf(stderr, "%8.1f %s\n", static_cast<double>(GetTickCount64() % 1000000), line.c_str());
        if (line.find("login ") == 0 && line.find(" accepted") != std::string::npos)
            m_loginAnswer = Clock::now();
        else if (line.find("download alarmshield") == 0)
            m_merged = Clock::now();
        else if (line.find("status poll") == 0 && m_polled == Clock::time_point())
            m_polled = Clock::now();
    });
    // Replaces whatever version the caller put in the options; 0 when upgrade.ini or its entry is
    // absent.
    options.serverVersion = GetPrivateProfileIntW(L"PRODUCT", L"VERSION", 0,
                                                  (std::wstring(GetProgramFolder()) + L"upgrade.ini").c_str());
    if (!m_platform.Start(options)) {
        fprintf(stderr, "fake platform: %s\n", m_platform.Error().c_str());
        return false;
    }
    const CFakeFleet fleet = m_platform.Fleet();
    printf("fake platform on port %u: %zu vehicles in %zu groups\n", m_platform.Port(), fleet.Vehicles().size(),
           fleet.Groups().size());
    // Has to follow the platform's start, since the port it listens on goes into config.ini.
    if (!PrepareLogin())
        return false;
    std::wstring program = std::wstring(GetProgramFolder()) + L"vexra.exe";
    // The quotes keep a path with spaces as one argument. The string is a local, writable one
    // because CreateProcessW may change its command line buffer.
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // Taken before the call, so the creation of the process counts in the times measured from
    // here.
    m_started = Clock::now();
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, GetProgramFolder(), &si,
                        &m_process)) {
        fprintf(stderr, "vexra.exe did not start\n");
        return false;
    }
    return true;
}

bool CBenchClientRun::PrepareLogin()
{
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE);
    const std::wstring data = std::wstring(appData) + L"\\vexra";
    m_config = data + L"\\config.ini";
    CreateDirectoryW(data.c_str(), nullptr);
    // The old bytes stay in memory until Finish writes them back.
    m_bHadConfig = ReadAll(m_config, m_oldConfig);
    if (!m_bHadConfig)
        CopyFileW((std::wstring(GetProgramFolder()) + L"config.ini.bak").c_str(), m_config.c_str(), FALSE);
    // Set before the first change to the settings, so Finish undoes them even when a later step
    // here fails.
    m_bPrepared = true;
    WritePrivateProfileStringW(L"CONFIG", L"DirPort", std::to_wstring(m_platform.Port()).c_str(), m_config.c_str());
    WritePrivateProfileStringW(L"LOGIN", L"AUTO_LOGIN", L"1", m_config.c_str());
    std::wstring hex;
    if (!ProtectTextToHex(Wide(m_platform.Password()), hex)) {
        fprintf(stderr, "the password could not be protected\n");
        return false;
    }
    SetProfile(L"Ostrel-Pallux-IP", L"127.0.0.1");
    SetProfile(L"Ostrel-Pallux-User", Wide(m_platform.User()));
    // One value holds user, protected password and address, parted by commas.
    SetProfile(L"user-psw-ip", Wide(m_platform.User()) + L"," + hex + L",127.0.0.1");
    return true;
}

// Can be called again, as the destructor does: the cleared process handles and m_bPrepared make
// the client and config.ini parts run once.
void CBenchClientRun::Finish()
{
    if (m_process.hProcess) {
        // The benchmark's own client ends here: nothing of it is kept.
        TerminateProcess(m_process.hProcess, 0);
        // TerminateProcess only asks for the end, so this waits up to 5 s for the process to be
        // gone.
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
        m_process = PROCESS_INFORMATION{};
    }
    m_platform.Stop();
    if (!m_bPrepared)
        return;
    m_bPrepared = false;
    if (m_bHadConfig)
        WriteAll(m_config, m_oldConfig);
    else
        WritePrivateProfileStringW(L"LOGIN", L"AUTO_LOGIN", L"0", m_config.c_str());
}

// A default time_point until the log line has come; the same holds for the two getters below.
CBenchClientRun::Clock::time_point CBenchClientRun::LoginAnswer()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_loginAnswer;
}

CBenchClientRun::Clock::time_point CBenchClientRun::Merged()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_merged;
}

CBenchClientRun::Clock::time_point CBenchClientRun::FirstStatusPoll()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_polled;
}

CBenchClientRun::Windows CBenchClientRun::FindWindows() const
{
    WindowSearch search = {m_process.dwProcessId, {nullptr, nullptr}};
    EnumWindows(FindDialogs, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND CBenchClientRun::FindDeviceTree(HWND main, LRESULT& count)
{
    TreeSearch search = {nullptr, 0};
    EnumChildWindows(main, FindTree, reinterpret_cast<LPARAM>(&search));
    count = search.count;
    return search.tree;
}

double CBenchClientRun::PeakWorkingSetMb() const
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // There is no handle before Start or after Finish, so the peak must be read while the run
    // still holds the process.
    if (!m_process.hProcess || !GetProcessMemoryInfo(m_process.hProcess, &memory, sizeof memory))
        return 0;
    return memory.PeakWorkingSetSize / 1048576.0;
}
