// The device administration windows against the fake platform in-process and the real linkdesk:
// - the fuel page with 10,000 records: from its creation to every record downloaded and stored
//   (goal < 2 s);
// - traffic statistics of 1,000 devices: from the dialog's creation to its last row (goal < 3 s), and
//   the longest wait of a message posted to the main thread meanwhile (goal < 100 ms);
// - the fee, storage and lost lists over 10,000 devices, the fleet's vehicles that need attention
//   among them: each tab chosen and its list refilled (goal < 300 ms a tab);
// each the median of the rounds.
// Usage (under a display): bench_admin.exe [rounds]   (5)
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>
#include "benchdevconfig.h"
#include "benchprobe.h"
#include "benchlogin.h"
#include "benchutil.h"
#include "devices/devstore.h"
#include "admin/dlgdevextinfo.h"
#include "admin/dlgnetflowstat.h"
#include "admin/dlgoilpage.h"
#include "fakeplatform.h"
#include "langtable.h"
#include "linkdesk.h"
#include "paths.h"
#include "alarms/vehiclestatustext.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }


// The fleet's vehicles that need attention, as the device store holds them after a login and a status
// poll: ended and ending service periods, disk alarms in the last status, long silences. Every
// device's record, for the lists.
void StoreAttention(const CFakeFleet& fleet, std::map<int, DevInfoRecord>& records)
{
    CFakeFleet attention = fleet;
    attention.SeedAttention(static_cast<int64_t>(time(nullptr)));
    BenchConfigVehicle(attention);
    SYSTEMTIME t;
    GetLocalTime(&t);
    const uint32_t now = CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    for (size_t i = 0; i < attention.Vehicles().size(); ++i) {
        CDevBase* device = CDevStore::GetInstance().FindById(attention.Vehicles()[i].nId);
        if (!device)
            continue;
        const std::string bytes = attention.StatusRecord(i, 0, now);
        GPSVehiStatus status;
        memset(&status, 0, sizeof status);
        memcpy(&status, bytes.data(), std::min(bytes.size(), sizeof status));
        device->UpdateRunStatus(status, false);
        records[device->GetId()] = *device->GetDeviceInfo();
    }
}

// The first `wanted` online devices that are no DVS, as the device store holds them.
void PickAsked(const CFakeFleet& fleet, std::map<int, DevInfoRecord>& records, size_t wanted)
{
    for (const auto& v : fleet.Vehicles()) {
        CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
        if (records.size() < wanted && device && device->GetOnline() && !device->IsDvs())
            records[v.nId] = *device->GetDeviceInfo();
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.fleet = 10000;
    if (!BenchStartAndLogIn(platform, o))
        return 1;
    LINKDESK_MCStartWork();
    const CFakeFleet fleet = platform.Fleet();
    std::map<int, DevInfoRecord> asked;
    BenchConfigVehicle(fleet);
    PickAsked(fleet, asked, 1000);
    BenchProbe probe;
    if (!probe.Make())
        return 1;

    std::vector<double> fuel;
    bool fuelWhole = true;
    for (int round = 0; round < rounds; ++round) {
        CDlgOilPage page;
        const Clock::time_point start = Clock::now();
        if (!page.Create(CDlgOilPage::IDD, nullptr)) {
            fuelWhole = false;
            break;
        }
        const double made = Ms(start, Clock::now());
        page.ShowWindow(SW_SHOW);
        CDlgOilStat* stat = page.GetStatPanel();
        const bool done = RunProbed(
            probe, [&] { return !stat->IsDownloading(); }, 60000);
        fuel.push_back(Ms(start, Clock::now()));
        printf("  round %d: page made in %.0f ms, records stored after %.0f ms\n", round + 1, made, fuel.back());
        fuelWhole = fuelWhole && done && stat->GetRecords().GetCount() == fleet.Vehicles().size();
        page.DestroyWindow();
        Pump();
    }
    PrintFigure("admin", "fuel page, 10,000 records downloaded and stored", "ms", fuel, BenchGoal::Under(2000),
                fuelWhole);

    std::vector<double> statistics, waits;
    bool statisticsWhole = asked.size() == 1000;
    for (int round = 0; round < rounds; ++round) {
        CDlgNetFlowStat dialog;
        dialog.SetDevices(asked);
        probe.longest = 0;
        const Clock::time_point start = Clock::now();
        if (!dialog.Create(CDlgNetFlowStat::IDD, nullptr)) {
            statisticsWhole = false;
            break;
        }
        dialog.ShowWindow(SW_SHOW);
        const bool done = RunProbed(
            probe, [&] { return dialog.GetPendingCount() == 0; }, 60000);
        statistics.push_back(Ms(start, Clock::now()));
        waits.push_back(probe.longest);
        statisticsWhole = statisticsWhole && done;
        dialog.DestroyWindow();
        Pump();
    }
    PrintFigure("admin", "traffic statistics of 1,000 devices, every row", "ms", statistics, BenchGoal::Under(3000),
                statisticsWhole);
    PrintFigure("admin", "longest wait of a posted probe meanwhile", "ms", waits, BenchGoal::Under(100),
                statisticsWhole);

    // The lists over the whole fleet: the dialog opens on the fee tab, then each tab is chosen in turn
    // (the first back again), each refilling the list from the device objects.
    // The lists' reasons and the disk alarm's description come from the language texts.
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    InstallAlarmTexts();
    std::map<int, DevInfoRecord> everyDevice;
    StoreAttention(fleet, everyDevice);
    std::vector<double> tabs[3];
    int rows[3] = {};
    bool listsWhole = everyDevice.size() == fleet.Vehicles().size();
    for (int round = 0; round < rounds && listsWhole; ++round) {
        CDlgDevExtInfo lists;
        lists.SetDevices(everyDevice);
        if (!lists.Create(CDlgDevExtInfo::IDD, nullptr)) {
            listsWhole = false;
            break;
        }
        lists.ShowWindow(SW_SHOW);
        Pump();
        for (int tab : {1, 2, 0}) {
            const int before = lists.GetRefillCount();
            const Clock::time_point start = Clock::now();
            lists.SendMessage(WM_COMMAND, MAKEWPARAM(1004 + tab, BN_CLICKED), 0);
            tabs[tab].push_back(Ms(start, Clock::now()));
            rows[tab] = lists.GetList().GetItemCount();
            listsWhole = listsWhole && lists.GetRefillCount() == before + 1 && rows[tab] > 0;
        }
        printf("  round %d: fee %.1f ms (%d rows), storage %.1f ms (%d rows), lost %.1f ms (%d rows)\n", round + 1,
               tabs[0].back(), rows[0], tabs[1].back(), rows[1], tabs[2].back(), rows[2]);
        lists.DestroyWindow();
        Pump();
    }
    const char* const tabNames[3] = {"fee", "storage", "lost"};
    for (int tab = 0; tab < 3; ++tab) {
        char what[96];
        snprintf(what, sizeof what, "%s list of 10,000 devices refilled", tabNames[tab]);
        PrintFigure("admin", what, "ms", tabs[tab], BenchGoal::Under(300), listsWhole);
    }

    CDevStore::GetInstance().DeleteAll();
    LINKDESK_MCStopWork();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    WSACleanup();
    return 0;
}
