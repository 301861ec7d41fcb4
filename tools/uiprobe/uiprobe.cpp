// uiprobe.exe PROGRAM SECONDS: how quickly a running program's main thread answers. Every 100 ms a
// WM_NULL is sent (SendMessageTimeout, up to 5 s) to the largest visible top-level window of the
// process named PROGRAM; the main thread handles a sent message the next time it looks at its
// queue, so the round trip is its delay. Prints the count, median, 99th percentile and maximum.
#include <windows.h>
#include <tlhelp32.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
struct Search {
    DWORD pid;
    HWND best;
    long long area;
};

BOOL CALLBACK Consider(HWND wnd, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid != search->pid || !IsWindowVisible(wnd))
        return TRUE;
    RECT r;
    GetWindowRect(wnd, &r);
    const long long area = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    if (area > search->area) {
        search->area = area;
        search->best = wnd;
    }
    return TRUE;
}

DWORD FindProcess(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(values.size() * share));
    return values[at];
}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        printf("usage: uiprobe.exe PROGRAM SECONDS\n");
        return 2;
    }
    const int seconds = _wtoi(argv[2]);
    Search search = {FindProcess(argv[1]), nullptr, 0};
    if (!search.pid) {
        printf("uiprobe: no process %ls\n", argv[1]);
        return 1;
    }
    EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
    if (!search.best) {
        printf("uiprobe: %ls shows no window\n", argv[1]);
        return 1;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> delays;
    int unanswered = 0;
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(search.best, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
        QueryPerformanceCounter(&after);
        const double ms = (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
        delays.push_back(ms);  // an unanswered probe counts with the 5 s it waited
        if (!answered)
            ++unanswered;
        Sleep(100);
    }
    if (delays.empty())
        return 1;
    printf("main-thread probe of %ls: %zu probes (%d unanswered in 5 s), median %.1f ms, 99th percentile %.1f ms, "
           "max %.1f ms\n",
           argv[1], delays.size(), unanswered, Percentile(delays, 0.5), Percentile(delays, 0.99),
           *std::max_element(delays.begin(), delays.end()));
    return 0;
}
