// The track-in-fence query over a fleet of 10,000 vehicles: every vehicle ticked in the dialog's tree,
// an area in the middle of the fleet's city over an hour of a day, asked of the fake platform
// in-process through the real linkdesk. From OK to the last row listed, the main thread is probed with
// a posted message whenever the last one was answered; the worst wait is the figure (goal < 200 ms),
// and every visit the fake answered must be in the list.
// Usage (under a display): bench_fence.exe [rounds]   (3)
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "benchfleet.h"
#include "benchprobe.h"
#include "benchlogin.h"
#include "benchutil.h"
#include "cdialog.h"
#include "devices/devfactory.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "map/dlgfencetrackquery.h"
#include "devices/dlgvehiclepicker.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "map/geoqueryres.h"
#include "langtable.h"
#include "linkdesk.h"
#include "paths.h"
#include "map/mappanelsres.h"

namespace {
using Clock = std::chrono::steady_clock;
const int kFleet = 10000;
const double kProbeGoalMs = 200;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }


// The dialog without message boxes: a failure it would show is printed.
class CBenchFence : public CDlgFenceTrackQuery {
protected:
    void ShowMessage(int textId) override { printf("  (message %d)\n", textId); }
    void ShowText(const CString& text) override { printf("  (message %ls)\n", text.GetString()); }
};

// The visits the fake counted for its last fence query; -1 when it logged none.
long LastVisits(CFakePlatform& platform)
{
    long visits = -1;
    for (const std::string& line : platform.Log()) {
        if (line.rfind("fence query of ", 0) != 0)
            continue;
        const size_t colon = line.rfind(": ");
        if (colon != std::string::npos)
            visits = strtol(line.c_str() + colon + 2, nullptr, 10);
    }
    return visits;
}

std::string List(const std::vector<double>& values)
{
    std::string list;
    for (double v : values) {
        char text[32];
        snprintf(text, sizeof text, "%f", v);
        list += (list.empty() ? "" : ",") + std::string(text);
    }
    return list;
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.fleet = kFleet;
    if (!BenchStartAndLogIn(platform, o))
        return 1;
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    const CFakeFleet fleet = platform.Fleet();
    BenchStoreFleetWithGroups(fleet);

    // An area of about 4 km around where the first vehicle is at 08:30: the city's middle.
    const SYSTEMTIME begin = BenchDay(8), end = BenchDay(9);
    const CFakeRoutes::State middle = fleet.Routes().At(
        fleet.Vehicles()[0].nRoute, static_cast<uint32_t>(CFakeTracks::Seconds(begin) + 1800));
    const double lon = middle.nLongitude / 1e6, lat = middle.nLatitude / 1e6, half = 0.02;
    MapMarkerRecord fence = {};
    fence.nType = 4;
    strcpy(fence.szLongitude, List({lon - half, lon + half, lon + half, lon - half}).c_str());
    strcpy(fence.szLatitude, List({lat - half, lat - half, lat + half, lat + half}).c_str());

    BenchProbe probe;
    if (!probe.Make())
        return 1;
    CDialog parent(IDD_FIXED_GPS);
    CBenchFence dialog;
    const Clock::time_point made = Clock::now();
    if (!parent.Create(IDD_FIXED_GPS, nullptr) || !dialog.Create(CDlgFenceTrackQuery::IDD, &parent)) {
        printf("no dialog\n");
        return 1;
    }
    dialog.ShowWindow(SW_SHOW);
    dialog.SetFence(fence);
    for (int id : {IDC_FENCE_START_DATE, IDC_FENCE_START_TIME})
        ::SendDlgItemMessageW(dialog.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&begin));
    for (int id : {IDC_FENCE_END_DATE, IDC_FENCE_END_TIME})
        ::SendDlgItemMessageW(dialog.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
    std::vector<int> ticked;
    if (dialog.GetVehicleTree())
        dialog.GetVehicleTree()->WalkTree(ticked);
    Pump();
    printf("dialog made in %.0f ms, %zu vehicles ticked\n", Ms(made, Clock::now()), ticked.size());

    std::vector<double> listed, waits;
    bool whole = ticked.size() == fleet.Vehicles().size();
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        probe.Start();
        const bool done = RunProbed(probe, [&] { return !dialog.IsQueryRunning(); }, 300000);
        probe.Stop();
        listed.push_back(Ms(start, Clock::now()));
        waits.push_back(probe.longest);
        const long visits = LastVisits(platform);
        const int rows = dialog.GetResultList().GetItemCount();
        printf("  round %d: %d rows listed of %ld visits after %.0f ms, worst probe wait %.0f ms\n", round + 1, rows,
               visits, listed.back(), waits.back());
        whole = whole && done && visits > 0 && rows == visits;
        if (visits < 0)
            for (const std::string& line : platform.Log())
                if (line.find("fence") != std::string::npos || line.find("4/18") != std::string::npos)
                    printf("  fake: %s\n", line.c_str());
    }
    PrintFigure("fence", "10,000 vehicles: OK to every row listed", "ms", listed);
    PrintFigure("fence", "10,000 vehicles: worst probe delay meanwhile", "ms", waits, BenchGoal::Under(kProbeGoalMs),
                whole);
    dialog.DestroyWindow();
    parent.DestroyWindow();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    WSACleanup();
    return whole ? 0 : 1;
}
