// vexra.exe with a saved login and auto login against the fake platform serving 10,000 vehicles to a
// user with display flag 5 (the monitored vehicles' boxes): the time from the start to the login
// answer, to the merged device list (the platform then gets the alarm-shield request), to the main
// window shown, to the device tree filled and to its online vehicles ticked; the worst delay of the
// main window's answer to a probe sent every 20 ms from its showing until 3 s after the ticks (goal:
// 200 ms); and vexra's peak working set. The login answer to the filled tree is held to 2 s (the
// answer follows the automatic press of the login button by one loopback trip). Uses the prefix's own data folder and
// profile; each run starts from the same config.ini, put back at the end.
// Usage: bench_login.exe [monitored|plain]: "plain" logs in as a user without display flag 5 (no
// boxes, no monitored vehicles); its figures are rows of their own.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include "benchclientrun.h"
#include "benchutil.h"

namespace {
using Clock = CBenchClientRun::Clock;

double Ms(Clock::time_point a, Clock::time_point b) { return CBenchClientRun::Ms(a, b); }
}  // namespace

int main(int argc, char** argv)
{
    const bool monitored = argc < 2 || std::string(argv[1]) != "plain";
    const std::string row = monitored ? ", monitored vehicles" : ", no monitored vehicles";
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = 10000;
    options.tickMs = 0;
    options.displayFlags[5] = monitored ? 1 : 0;
    CBenchClientRun run;
    if (!run.Start(options))
        return 1;
    const CFakeFleet fleet = run.Platform().Fleet();
    const PROCESS_INFORMATION& pi = run.Process();
    const Clock::time_point start = run.Started();
    Clock::time_point shown, filled, ticked;
    bool found = false;
    HWND mainWindow = nullptr;
    while (Ms(start, Clock::now()) < 120000 && WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) {
        // The main window shows at the work area's size.
        HWND main = run.FindWindows().main;
        RECT r;
        if (main && IsWindowVisible(main) && GetWindowRect(main, &r) && r.right - r.left > 600) {
            shown = Clock::now();
            found = true;
            mainWindow = main;
            break;
        }
    }
    // From the showing on: a probe every 20 ms, each answered (or not) before the next goes out.
    std::atomic<bool> probing{found};
    std::atomic<double> worst{0}, worstAt{0};
    std::atomic<int> probes{0}, unanswered{0};
    std::thread prober([&] {
        while (probing.load()) {
            DWORD_PTR result = 0;
            const Clock::time_point sent = Clock::now();
            if (!SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result))
                ++unanswered;
            const double delay = Ms(sent, Clock::now());
            if (delay > worst.load()) {
                worst = delay;
                worstAt = Ms(start, sent);
            }
            ++probes;
            Sleep(20);
        }
    });
    // The device tree: its items in (root, groups and vehicles at least), then its root's box showing
    // the online vehicles' ticks.
    const LRESULT least = 1 + static_cast<LRESULT>(fleet.Groups().size() + fleet.Vehicles().size());
    while (found && Ms(start, Clock::now()) < 600000 && WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
        LRESULT count = 0;
        HWND tree = CBenchClientRun::FindDeviceTree(mainWindow, count);
        if (count >= least && filled == Clock::time_point())
            filled = Clock::now();
        if (filled != Clock::time_point() && !monitored)
            break;
        if (filled != Clock::time_point()) {
            LPARAM root = static_cast<LPARAM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            LRESULT state = SendMessageW(tree, TVM_GETITEMSTATE, static_cast<WPARAM>(root), TVIS_STATEIMAGEMASK);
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

    auto print = [&](const char* step, Clock::time_point at) {
        if (at == Clock::time_point())
            printf("%-26s not reached\n", step);
        else
            printf("%-26s %10.1f ms\n", step, Ms(start, at));
    };
    const Clock::time_point loginAnswer = run.LoginAnswer(), merged = run.Merged();
    print("login answer", loginAnswer);
    print("device list merged", merged);
    print("main window shown", found ? shown : Clock::time_point());
    print("first status poll", run.FirstStatusPoll());
    print("device tree filled", filled);
    print("online vehicles ticked", ticked);
    if (loginAnswer != Clock::time_point() && merged != Clock::time_point())
        printf("%-26s %10.1f ms\n", "  of which after login", Ms(loginAnswer, merged));
    const std::string toTree = "login answer to the tree filled" + row;
    if (loginAnswer != Clock::time_point() && filled != Clock::time_point())
        PrintFigure("login", toTree.c_str(), "ms", {Ms(loginAnswer, filled)}, BenchGoal::Under(2000));
    else
        PrintFigure("login", toTree.c_str(), "ms", {}, BenchGoal::Under(2000));
    // With the boxes: the online vehicles' ticks (one batch once the tree is filled) count as work.
    if (monitored && loginAnswer != Clock::time_point() && ticked != Clock::time_point())
        PrintFigure("login", "login answer to the online vehicles ticked", "ms", {Ms(loginAnswer, ticked)});
    else if (monitored)
        PrintFigure("login", "login answer to the online vehicles ticked", "ms", {});
    if (found) {
        printf("worst probe sent at %.1f ms; %d probes, %d unanswered in 60 s\n", worstAt.load(), probes.load(),
               unanswered.load());
        PrintFigure("login", ("worst probe delay" + row).c_str(), "ms", {worst.load()}, BenchGoal::Under(200),
                    unanswered.load() == 0 && filled != Clock::time_point());
    }
    if (double peak = run.PeakWorkingSetMb())
        printf("%-26s %10.1f MB\n", "vexra peak working set", peak);
    else
        printf("%-26s unknown\n", "vexra peak working set");
    run.Finish();
    WSACleanup();
    return 0;
}
