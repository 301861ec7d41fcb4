// vexra.exe with a remembered login and auto login against the fake platform serving a large fleet
// (100,000 vehicles in 1,000 groups unless told otherwise), its main thread probed from the moment the
// login hands over: a message sent to the main window every 50 ms, the time until it is answered. Prints
// the worst delay and when it came (over the whole run, while the tree filled and once the window
// showed), the times to the main window shown and to the filled tree, and
// vexra's peak working set; then the main window is sent WM_CLOSE and the time until vexra.exe has
// ended is held to 10 s. With the shape "deep" the groups are one chain, `groups` deep. Uses the
// prefix's own data folder and profile; config.ini is put back at the end.
// Usage: bench_bigfleet.exe [vehicles [groups [seconds after the window shows [shape]]]]
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "benchclientrun.h"
#include "benchutil.h"

namespace {
using Clock = CBenchClientRun::Clock;
double Ms(Clock::time_point a, Clock::time_point b) { return CBenchClientRun::Ms(a, b); }

}  // namespace

int main(int argc, char** argv)
{
    const int vehicles = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int groups = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    const int after = argc > 3 ? std::max(1, atoi(argv[3])) : 120;
    CFakeFleet::Shape shape = CFakeFleet::Shape::Normal;
    if (argc > 4 && !CFakeFleet::ShapeFromName(argv[4], shape)) {
        fprintf(stderr, "unknown shape %s\n", argv[4]);
        return 1;
    }
    const bool deep = shape == CFakeFleet::Shape::Deep;
    // The figures of a deep chain are rows of their own.
    const std::string row = deep ? " (" + std::to_string(groups) + " groups deep)" : std::string();
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = vehicles;
    options.groups = groups;
    options.shape = shape;
    options.tickMs = 0;
    CBenchClientRun run;
    if (!run.Start(options))
        return 1;
    const CFakeFleet fleet = run.Platform().Fleet();
    const PROCESS_INFORMATION& pi = run.Process();
    const Clock::time_point start = run.Started();

    // The login's hand-over: the login dialog seen, then gone.
    CBenchClientRun::Windows windows = {nullptr, nullptr};
    bool sawLogin = false;
    Clock::time_point handedOver;
    while (Ms(start, Clock::now()) < 600000 && WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
        const CBenchClientRun::Windows now = run.FindWindows();
        if (now.login)
            sawLogin = true;
        if (now.main)
            windows.main = now.main;
        if (sawLogin && !now.login && windows.main) {
            handedOver = Clock::now();
            break;
        }
    }
    if (handedOver == Clock::time_point()) {
        fprintf(stderr, "the login never handed over\n");
        return 1;
    }

    // From the hand-over on: a probe every 50 ms, each answered before the next goes.
    double worst = 0, worstAt = 0, worstShown = 0, worstShownAt = 0, worstFilling = 0, worstFillingAt = 0;
    int over = 0;
    Clock::time_point shown, filled;
    const int expectedItems = static_cast<int>(fleet.Vehicles().size() + fleet.Groups().size()) + 1;
    int lastCount = 0;
    std::vector<double> delays;
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        // The dialog taken at the hand-over may be another hidden one of the client's: until a main
        // window shows, the largest shown dialog is looked for again.
        if (shown == Clock::time_point()) {
            const CBenchClientRun::Windows now = run.FindWindows();
            if (now.main && IsWindowVisible(now.main))
                windows.main = now.main;
            if (Ms(handedOver, Clock::now()) > 600000) {
                printf("no main window shown 600 s after the hand-over\n");
                break;
            }
        }
        const Clock::time_point sent = Clock::now();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(windows.main, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result)) {
            printf("a probe failed after %.1f s (error %lu)\n", Ms(handedOver, Clock::now()) / 1000.0, GetLastError());
            break;
        }
        const Clock::time_point answered = Clock::now();
        const double delay = Ms(sent, answered);
        delays.push_back(delay);
        if (delay > worst) {
            worst = delay;
            worstAt = Ms(handedOver, sent);
        }
        // Until the tree holds every item: the window must answer while the tree fills.
        if (filled == Clock::time_point() && delay > worstFilling) {
            worstFilling = delay;
            worstFillingAt = Ms(handedOver, sent);
        }
        if (shown != Clock::time_point() && delay > worstShown) {
            worstShown = delay;
            worstShownAt = Ms(shown, sent);
        }
        over += delay > 1000.0 ? 1 : 0;
        if (shown == Clock::time_point() && IsWindowVisible(windows.main))
            shown = answered;
        if (filled == Clock::time_point()) {
            LRESULT count = 0;
            CBenchClientRun::FindDeviceTree(windows.main, count);
            lastCount = static_cast<int>(count);
            if (lastCount >= expectedItems)
                filled = Clock::now();
        }
        if (shown != Clock::time_point() && Ms(shown, answered) > after * 1000.0)
            break;
        Sleep(50);
    }
    DWORD exitCode = STILL_ACTIVE;
    if (GetExitCodeProcess(pi.hProcess, &exitCode) && exitCode != STILL_ACTIVE)
        printf("vexra.exe ended with %lu after %.1f s\n", exitCode, Ms(handedOver, Clock::now()) / 1000.0);
    // Closed as the operator closes it (the exit prompt answered): the time until the process is gone.
    std::vector<double> toExit;
    bool closed = false;
    if (exitCode == STILL_ACTIVE && windows.main) {
        const Clock::time_point sent = Clock::now();
        closed = PostMessageW(windows.main, WM_CLOSE, 0, 0) != FALSE;
        if (closed && WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
            toExit.push_back(Ms(sent, Clock::now()));
        else
            printf("vexra.exe had not ended 60 s after WM_CLOSE\n");
    }
    std::sort(delays.begin(), delays.end());
    {
        auto print = [&](const char* step, Clock::time_point at) {
            if (at == Clock::time_point())
                printf("%-30s not reached\n", step);
            else
                printf("%-30s %10.1f ms\n", step, Ms(start, at));
        };
        print("login answer", run.LoginAnswer());
        print("device list merged", run.Merged());
        print("login handed over", handedOver);
        print("main window shown", shown);
        print("tree filled", filled);
        if (filled == Clock::time_point())
            printf("%-30s %10d of %d\n", "  tree items at the end", lastCount, expectedItems);
        printf("%-30s %10.1f ms  (%.1f s after the hand-over)\n", "worst probe delay", worst, worstAt / 1000.0);
        printf("%-30s %10.1f ms  (%.1f s after it showed)\n", "  with the window shown", worstShown,
               worstShownAt / 1000.0);
        printf("%-30s %10.1f ms  (%.1f s after the hand-over)\n", "  while the tree filled", worstFilling,
               worstFillingAt / 1000.0);
        printf("%-30s %10d\n", "  probes over 1 s", over);
        if (!delays.empty())
            printf("%-30s %10.1f ms  (of %zu probes)\n", "median probe delay", delays[delays.size() / 2],
                   delays.size());
        // Beside the 10,000-vehicle goals of bench/login: the same road at ten times the fleet.
        std::vector<double> toTree;
        if (filled != Clock::time_point() && run.LoginAnswer() != Clock::time_point())
            toTree.push_back(Ms(run.LoginAnswer(), filled));
        PrintFigure("bigfleet", ("login answer to the tree filled" + row).c_str(), "ms", toTree, {},
                    filled != Clock::time_point());
        // The rows' work: every device and group in the tree (and, for the exit, the process ended).
        const bool complete = filled != Clock::time_point();
        PrintFigure("bigfleet", ("worst probe delay while the tree filled" + row).c_str(), "ms", {worstFilling},
                    BenchGoal::Under(1000), complete);
        PrintFigure("bigfleet", ("worst probe delay with the window shown" + row).c_str(), "ms", {worstShown},
                    BenchGoal::Under(1000), complete);
        PrintFigure("bigfleet", ("WM_CLOSE to the process ended" + row).c_str(), "ms", toExit,
                    BenchGoal::Under(10000), closed && complete);
    }
    if (double peak = run.PeakWorkingSetMb())
        printf("%-30s %10.1f MB\n", "vexra peak working set", peak);
    run.Finish();
    WSACleanup();
    return 0;
}
