// vexra.exe with a saved login and auto login against the fake platform serving 10,000 vehicles to a
// user with display flag 5 (the monitored vehicles' boxes): the time from the start to the login
// answer, to the merged device list (the platform then gets the alarm-shield request), to the main
// window shown, to the device tree filled and to its online vehicles ticked; the worst delay of the
// main window's answer to a probe sent every 20 ms from its showing until 3 s after the ticks (goal:
// 200 ms); and vexra's peak working set. Printed, not judged. Uses the prefix's own data folder and
// profile; config.ini is put back at the end.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include "fakeplatform.h"
#include "paths.h"
#include "protectedtext.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool ReadAll(const std::wstring& path, std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got)
        bytes.append(buffer, got);
    CloseHandle(f);
    return true;
}

void WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);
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

struct MainSearch {
    DWORD process;
    bool found;
    HWND window;
};

struct TreeSearch {
    HWND tree;
    LRESULT count;
};

// The main window's biggest tree control: the device tree.
BOOL CALLBACK FindTree(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<TreeSearch*>(param);
    wchar_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    if (lstrcmpiW(name, WC_TREEVIEWW) == 0) {
        LRESULT count = SendMessageW(hwnd, TVM_GETCOUNT, 0, 0);
        if (count > search->count) {
            search->tree = hwnd;
            search->count = count;
        }
    }
    return TRUE;
}

// The main window: a visible top-level window of the client that is not the login dialog.
BOOL CALLBACK FindMain(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<MainSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    RECT r;
    if (pid == search->process && IsWindowVisible(hwnd) && !GetDlgItem(hwnd, 1003) && GetWindowRect(hwnd, &r) &&
        r.right - r.left > 600) {
        search->found = true;
        search->window = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

int main()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::mutex mutex;
    Clock::time_point loginAnswer, merged;
    CFakePlatform platform;
    platform.SetEcho([&](const std::string& line) {
        std::lock_guard<std::mutex> g(mutex);
        if (getenv("VX_BENCH_VERBOSE"))
            fprintf(stderr, "%8.1f %s\n", static_cast<double>(GetTickCount64() % 1000000), line.c_str());
        if (line.find("login ") == 0 && line.find(" accepted") != std::string::npos)
            loginAnswer = Clock::now();
        else if (line.find("download alarmshield") == 0)
            merged = Clock::now();
    });
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = 10000;
    options.tickMs = 0;
    options.displayFlags[5] = 1;
    // The server announces the installed client's own version: no upgrade road.
    options.serverVersion = GetPrivateProfileIntW(L"PRODUCT", L"VERSION", 0,
                                                  (std::wstring(GetProgramFolder()) + L"upgrade.ini").c_str());
    if (!platform.Start(options)) {
        fprintf(stderr, "fake platform: %s\n", platform.Error().c_str());
        return 1;
    }
    const CFakeFleet fleet = platform.Fleet();
    printf("fake platform on port %u: %zu vehicles in %zu groups\n", platform.Port(), fleet.Vehicles().size(),
           fleet.Groups().size());

    // The client's data folder and profile as a former login with remember and auto login left them.
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE);
    const std::wstring data = std::wstring(appData) + L"\\vexra";
    const std::wstring config = data + L"\\config.ini";
    CreateDirectoryW(data.c_str(), nullptr);
    std::string oldConfig;
    const bool hadConfig = ReadAll(config, oldConfig);
    if (!hadConfig)
        CopyFileW((std::wstring(GetProgramFolder()) + L"config.ini.bak").c_str(), config.c_str(), FALSE);
    WritePrivateProfileStringW(L"CONFIG", L"DirPort", std::to_wstring(platform.Port()).c_str(), config.c_str());
    WritePrivateProfileStringW(L"LOGIN", L"AUTO_LOGIN", L"1", config.c_str());
    std::wstring hex;
    if (!ProtectTextToHex(Wide(platform.Password()), hex)) {
        fprintf(stderr, "the password could not be protected\n");
        return 1;
    }
    SetProfile(L"Ostrel-Pallux-IP", L"127.0.0.1");
    SetProfile(L"Ostrel-Pallux-User", Wide(platform.User()));
    SetProfile(L"user-psw-ip", Wide(platform.User()) + L"," + hex + L",127.0.0.1");

    std::wstring program = std::wstring(GetProgramFolder()) + L"vexra.exe";
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, GetProgramFolder(), &si, &pi)) {
        fprintf(stderr, "vexra.exe did not start\n");
        return 1;
    }
    Clock::time_point shown, filled, ticked;
    bool found = false;
    HWND mainWindow = nullptr;
    while (Ms(start, Clock::now()) < 120000 && WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) {
        MainSearch search = {pi.dwProcessId, false, nullptr};
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            shown = Clock::now();
            found = true;
            mainWindow = search.window;
            break;
        }
    }
    // From the showing on: a probe every 20 ms, each answered (or not) before the next goes out.
    std::atomic<bool> probing{found};
    std::atomic<double> worst{0};
    std::atomic<int> probes{0}, unanswered{0};
    std::thread prober([&] {
        while (probing.load()) {
            DWORD_PTR result = 0;
            const Clock::time_point sent = Clock::now();
            if (!SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result))
                ++unanswered;
            const double delay = Ms(sent, Clock::now());
            if (delay > worst.load())
                worst = delay;
            ++probes;
            Sleep(20);
        }
    });
    // The device tree: its items in (root, groups and vehicles at least), then its root's box showing
    // the online vehicles' ticks.
    const LRESULT least = 1 + static_cast<LRESULT>(fleet.Groups().size() + fleet.Vehicles().size());
    while (found && Ms(start, Clock::now()) < 600000 && WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
        TreeSearch search = {nullptr, 0};
        EnumChildWindows(mainWindow, FindTree, reinterpret_cast<LPARAM>(&search));
        if (search.count >= least && filled == Clock::time_point())
            filled = Clock::now();
        if (filled != Clock::time_point()) {
            LPARAM root = static_cast<LPARAM>(SendMessageW(search.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            LRESULT state = SendMessageW(search.tree, TVM_GETITEMSTATE, static_cast<WPARAM>(root), TVIS_STATEIMAGEMASK);
            if ((state >> 12) == 2 || (state >> 12) == 3) {
                ticked = Clock::now();
                break;
            }
        }
    }
    if (found)
        Sleep(3000);
    probing = false;
    prober.join();
    Sleep(1000);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    const bool haveMemory = GetProcessMemoryInfo(pi.hProcess, &memory, sizeof memory) != 0;

    {
        std::lock_guard<std::mutex> g(mutex);
        auto print = [&](const char* step, Clock::time_point at) {
            if (at == Clock::time_point())
                printf("%-26s not reached\n", step);
            else
                printf("%-26s %10.1f ms\n", step, Ms(start, at));
        };
        print("login answer", loginAnswer);
        print("device list merged", merged);
        print("main window shown", found ? shown : Clock::time_point());
        print("device tree filled", filled);
        print("online vehicles ticked", ticked);
        if (loginAnswer != Clock::time_point() && merged != Clock::time_point())
            printf("%-26s %10.1f ms\n", "  of which after login", Ms(loginAnswer, merged));
    }
    if (found)
        printf("%-26s %10.1f ms  (%d probes, %d unanswered in 60 s; goal 200 ms)\n", "worst probe delay", worst.load(),
               probes.load(), unanswered.load());
    if (haveMemory && memory.PeakWorkingSetSize)
        printf("%-26s %10.1f MB\n", "vexra peak working set", memory.PeakWorkingSetSize / 1048576.0);
    else
        printf("%-26s unknown\n", "vexra peak working set");

    // The benchmark's own client ends here: nothing of it is kept.
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    platform.Stop();
    if (hadConfig)
        WriteAll(config, oldConfig);
    else
        WritePrivateProfileStringW(L"LOGIN", L"AUTO_LOGIN", L"0", config.c_str());
    WSACleanup();
    return 0;
}
