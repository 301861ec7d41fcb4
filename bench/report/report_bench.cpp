// The report page against the fake platform in-process and the real linkdesk: the alarm log's first
// page asked of three terminals and answered with 100,000 rows (the day's rows again and again), then
// with 5,000, then as asked (the reference), each from the search to the page's 21 rows shown and the
// rest of the answer dealt with (dropped once it ended, or cut at its bound). Figures, each the median
// of the rounds:
// - the longest a message posted to the main thread waited meanwhile (goal < 200 ms): what the
//   operator feels, since input and paint wait behind posted messages;
// - the time from the search to the answer dealt with (printed for the record).
// Usage (under a display): bench_report.exe [rounds] [rows]   (5, 100000)
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchprobe.h"
#include "benchlogin.h"
#include "benchutil.h"
#include "ctallybookapp.h"
#include "dlgreport.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "paths.h"
#include "reporttext.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const uint32_t rows = argc > 2 ? static_cast<uint32_t>(std::max(22, atoi(argv[2]))) : 100000;
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.fleet = 6;
    o.logYear = 2026;
    o.logMonth = 12;
    o.logDay = 14;
    if (!BenchStartAndLogIn(platform, o))
        return 1;
    // The English client's texts, as the build installs them beside the program.
    SetReportLanguageFile((std::wstring(GetProgramFolder()) + L"plugin\\Report\\english").c_str());

    const CFakeFleet fleet = platform.Fleet();
    std::vector<GPSDevInfo> devices;
    std::vector<CSearchEntry> entries;
    for (const auto& vehicle : fleet.Vehicles()) {
        GPSDevInfo device = {};
        strncpy(device.szIDNO, vehicle.idno.c_str(), sizeof(device.szIDNO) - 1);
        strncpy(device.szName, vehicle.name.c_str(), sizeof(device.szName) - 1);
        devices.push_back(device);
        if (entries.size() < 3)
            entries.push_back({0, vehicle.idno});
    }
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1200, 700,
                                    nullptr, nullptr, nullptr, nullptr);
    CtallybookApp app;
    CDlgReport* report = parent ? app.OpenReport(parent) : nullptr;
    BenchProbe probe;
    if (!report || !probe.Make()) {
        printf("the report window was not made\n");
        return 1;
    }
    report->SetDevList(devices.data(), static_cast<int>(devices.size()));
    report->LayoutWindow();
    report->SetSearchEntries(entries);
    Pump();

    // One case: the page answered with `answer` rows (0: as asked), `rounds` times.
    auto measure = [&](uint32_t answer, const char* name, BenchGoal goal) {
        platform.SetLogPageRows(answer);
        std::vector<double> waits, times;
        bool whole = true;
        for (int round = 0; round < rounds; ++round) {
            probe.Start();
            const Clock::time_point start = Clock::now();
            report->QueryAlarmLog(BenchDay(0), BenchDay(23, 59, 59), 0, 21, 0);
            // Dealt with: the answer ended (every row beyond the page dropped), or cut at its bound.
            const bool done = RunProbed(
                probe,
                [&] {
                return report->IsAnswerCut() || (!report->GetQueries().IsAnswering(CReportQueries::FamilyAlarm) &&
                                                 report->GetDroppedRows() == (answer ? answer - 21 : 0));
                },
                120000);
            times.push_back(Ms(start, Clock::now()));
            // A few more turns of the loop: what the answer left in the queue is handled too.
            RunProbed(
                probe, [] { return false; }, 300);
            probe.Stop();
            waits.push_back(probe.longest);
            const int shown = report->GetList(CDlgReport::KindAlarmLog).GetItemCount();
            printf("  %s, round %d: %d rows shown, %u dropped%s after %.0f ms; longest posted wait %.1f ms\n", name,
                   round + 1, shown, report->GetDroppedRows(), report->IsAnswerCut() ? ", the answer cut" : "",
                   times.back(), waits.back());
            whole = whole && done && shown == 21;
        }
        char what[96];
        snprintf(what, sizeof what, "%s: longest posted-probe wait", name);
        PrintFigure("report", what, "ms", waits, goal, whole);
        snprintf(what, sizeof what, "%s: shown and dealt with", name);
        PrintFigure("report", what, "ms", times, {}, whole);
    };
    char name[64];
    snprintf(name, sizeof name, "page answered with %u rows", rows);
    measure(rows, name, BenchGoal::Under(200));
    measure(5000, "page answered with 5,000 rows", BenchGoal::Under(200));
    // The reference: the same page answered as asked.
    measure(0, "page answered as asked (reference)", {});

    app.CloseAll();
    ::DestroyWindow(parent);
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    WSACleanup();
    return 0;
}
