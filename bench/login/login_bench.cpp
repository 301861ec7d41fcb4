// vexra.exe with a saved login and auto login against the fake platform serving 10,000 vehicles:
// the time from the start to the login answer, to the merged device list (the platform then gets
// the alarm-shield request) and to the main window shown, and vexra's peak working set. Printed,
// not judged. Uses the prefix's own data folder and profile; config.ini is put back at the end.
#include <winsock2.h>
#include <windows.h>
#include <cstdio>
#include "benchclientrun.h"

namespace {
using Clock = CBenchClientRun::Clock;
}

int main()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = 10000;
    options.tickMs = 0;
    CBenchClientRun run;
    if (!run.Start(options))
        return 1;
    const PROCESS_INFORMATION& pi = run.Process();
    const Clock::time_point start = run.Started();
    Clock::time_point shown;
    bool found = false;
    while (CBenchClientRun::Ms(start, Clock::now()) < 120000 && WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) {
        // The main window shows at the work area's size.
        HWND main = run.FindWindows().main;
        RECT r;
        if (main && IsWindowVisible(main) && GetWindowRect(main, &r) && r.right - r.left > 600) {
            shown = Clock::now();
            found = true;
            break;
        }
    }
    Sleep(1000);

    auto print = [&](const char* step, Clock::time_point at) {
        if (at == Clock::time_point())
            printf("%-26s not reached\n", step);
        else
            printf("%-26s %10.1f ms\n", step, CBenchClientRun::Ms(start, at));
    };
    const Clock::time_point loginAnswer = run.LoginAnswer(), merged = run.Merged();
    print("login answer", loginAnswer);
    print("device list merged", merged);
    print("main window shown", found ? shown : Clock::time_point());
    if (loginAnswer != Clock::time_point() && merged != Clock::time_point())
        printf("%-26s %10.1f ms\n", "  of which after login", CBenchClientRun::Ms(loginAnswer, merged));
    if (double peak = run.PeakWorkingSetMb())
        printf("%-26s %10.1f MB\n", "vexra peak working set", peak);
    else
        printf("%-26s unknown\n", "vexra peak working set");
    run.Finish();
    WSACleanup();
    return 0;
}
