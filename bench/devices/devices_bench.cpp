// The device model at fleet scale: 10,000 devices of 4 to 8 channels in 500 nested groups. Times and
// peak memory are printed, not judged (the monitored-vehicle ticks and the running-state subscription
// against their goal of 300 ms, median of the rounds). Usage: bench_devices.exe [rounds] [monitored]
// (5 rounds; "monitored": after the merges only the monitored vehicles and the subscription).
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "benchutil.h"
#include "ccombobox.h"
#include "devices/devfactory.h"
#include "devices/devlistenerregistry.h"
#include "devices/dlgdevtree.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/gpshelpers.h"
#include "linkdesk.h"
#include "devices/vehirunchannel.h"

namespace {
const int kDevices = 10000;
const int kGroups = 500;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Report(const char* step, Clock::time_point a, Clock::time_point b, const char* detail = "")
{
    printf("%-34s %10.2f ms  %s\n", step, Ms(a, b), detail);
}

std::string Idno(int id)
{
    char text[32];
    snprintf(text, sizeof(text), "BUS%06d", id);
    return text;
}

// One download's objects: groups nested up to five deep, devices spread over them.
void MakeDownload(int generation, DevObjectMap& devices, GroupObjectMap& groups)
{
    std::mt19937 rng(static_cast<unsigned>(generation + 1));
    for (int g = 1; g <= kGroups; ++g) {
        GPSGroupInfo r = {};
        r.nGroupID = g;
        r.nParentID = g <= 10 ? 0 : 1 + static_cast<int>(rng() % static_cast<unsigned>(g - 1));
        snprintf(r.szName, sizeof(r.szName), "Group %d", g);
        CDevGroup* group = new CDevGroup;
        group->SetRecord(r);
        groups[g] = group;
    }
    for (int id = 1; id <= kDevices; ++id) {
        DevInfoRecord r;
        memset(&r, 0, sizeof(r));
        r.nID = id;
        std::string idno = Idno(id);
        memcpy(r.szIDNO, idno.c_str(), idno.size());
        snprintf(r.szName, sizeof(r.szName), "Vehicle %d.%d", id, generation);
        r.nDevType = 1 + static_cast<int>(rng() % 3);
        r.nParentID = 1 + static_cast<int>(rng() % kGroups);
        r.nOnline = static_cast<int>(rng() % 2);
        r.cChnCount = static_cast<uint8_t>(4 + rng() % 5);
        CDevBase* device = CDevFactory::CreateDevice(r.nDevType);
        device->SetDeviceInfo(r);
        device->SetOnline(r.nOnline);
        devices[id] = device;
    }
}

void Free(DevObjectMap& devices, GroupObjectMap& groups)
{
    for (auto& d : devices)
        delete d.second;
    for (auto& g : groups)
        delete g.second;
    devices.clear();
    groups.clear();
}
}

// The program's event panel as far as the feeds reach it: calls counted, nothing kept.
class CountingEvents : public CEventPanelOps {
public:
    void ShowVehicleOnMap(int) override {}
    void AddMonitoredVehicle(CDevBase*, int) override { ++adds; }
    void RemoveMonitoredVehicle(CDevBase*) override { ++removes; }
    void AddAllVehicles() override {}
    void RemoveAllVehicles() override {}
    void AddGroupVehicles(int) override {}
    void RemoveGroupVehicles(int) override {}
    void UpdateVehicleStatus(const GPSVehiStatus&) override { ++statuses; }
    void AddAlarm(const GPSAlarmInfo&) override { ++alarms; }
    long adds = 0, removes = 0, statuses = 0, alarms = 0;
};

// Display flag 5 on or off (the tree's check boxes and the monitored vehicles) and the panel above.
class BenchHost : public CDevTreeHost {
public:
    bool GetDisplayFlag(int index) const override { return index == 5 && flag5; }
    CEventPanelOps* GetEventPanel() const override { return events; }
    bool flag5 = false;
    CEventPanelOps* events = nullptr;
};

void ReportSpread(const char* step, const std::vector<double>& times, const char* detail = "", BenchGoal goal = {},
                  bool complete = true)
{
    PrintFigure("devices", step, "ms", times, goal, complete);
    if (*detail)
        printf("    (%s)\n", detail);
}

double PeakWorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PeakWorkingSetSize / 1048576.0;
}

// The fleet's status records with one online flag and a fix time of this round (each newer than
// the last, so that every record is applied).
void MakeStatusBatch(int round, bool online, std::vector<GPSVehiStatus>& records, std::vector<uint8_t>& flags)
{
    records.assign(kDevices, GPSVehiStatus());
    flags.assign(kDevices, online ? 1 : 0);
    SYSTEMTIME fix = {};
    fix.wYear = 2026;
    fix.wMonth = 12;
    fix.wDay = 14;
    fix.wHour = static_cast<WORD>(round / 60);
    fix.wMinute = static_cast<WORD>(round % 60);
    for (int i = 0; i < kDevices; ++i) {
        std::string idno = Idno(i + 1);
        memcpy(records[i].szDevIDNO, idno.c_str(), idno.size());
        records[i].gps.nValue0 = PackDateTime(fix);
    }
}

// Status batches of the whole fleet through message 5378 as linkdesk's status callback delivers
// them, all online, then all offline, `rounds` times: the handler's time, then the tree's paint.
// References: the same records applied to the device store alone (the steps of a record that touch
// no window) and a repaint of the tree with no batch before it.
void RunStatusBatches(CWnd& host, BenchHost& benchHost, CountingEvents& events, bool checkBoxes, int rounds)
{
    CDevStore& store = CDevStore::GetInstance();
    benchHost.flag5 = checkBoxes;
    char detail[160];
    CDlgDevTree panel(&host);
    auto t0 = Clock::now();
    panel.Create(CDlgDevTree::IDD, &host);
    panel.MoveWindow(0, 0, 320, 900);
    panel.ShowWindow(SW_SHOW);
    panel.Start();
    panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    auto t1 = Clock::now();
    const char* mode = checkBoxes ? "with check boxes" : "without check boxes";
    snprintf(detail, sizeof(detail), "%d items, %s", panel.GetTree().GetCount(), mode);
    Report("tree panel for the batches", t0, t1, detail);

    std::vector<GPSVehiStatus> records;
    std::vector<uint8_t> flags;
    std::vector<double> onlineTimes, offlineTimes, referenceTimes, paintTimes, repaintTimes;
    int step = checkBoxes ? 1000 : 0;
    for (int round = 0; round < rounds; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            bool online = pass == 0;
            MakeStatusBatch(step++, online, records, flags);
            long adds = events.adds, removes = events.removes;
            t0 = Clock::now();
            CDlgDevTree::OnStatusRecords(records.data(), flags.data(), kDevices, &panel);
            MSG msg;
            while (PeekMessageW(&msg, panel.GetSafeHwnd(), WM_DEVTREE_STATUS_BATCH, WM_DEVTREE_STATUS_BATCH, PM_REMOVE))
                DispatchMessageW(&msg);
            auto handled = Clock::now();
            // What the operator sees next: the tree painted once.
            panel.GetTree().UpdateWindow();
            t1 = Clock::now();
            (online ? onlineTimes : offlineTimes).push_back(Ms(t0, handled));
            paintTimes.push_back(Ms(handled, t1));
            // Reference: the same paint without a batch before it.
            auto r0 = Clock::now();
            panel.GetTree().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            repaintTimes.push_back(Ms(r0, Clock::now()));
            if (round == 0) {
                snprintf(detail, sizeof(detail), "%d online after, %ld adds, %ld removes", store.CountOnline(),
                         events.adds - adds, events.removes - removes);
                Report(online ? "  first batch, all online" : "  first batch, all offline", t0, handled, detail);
            }

            // The reference: the store's part of each record.
            MakeStatusBatch(step++, online, records, flags);
            t0 = Clock::now();
            for (int i = 0; i < kDevices; ++i) {
                CDevBase* device = store.FindByIdno(CString(records[i].szDevIDNO));
                if (device && device->UpdateRunStatus(records[i], true))
                    device->SetOnline(flags[i]);
            }
            t1 = Clock::now();
            referenceTimes.push_back(Ms(t0, t1));
            // Back to the state the panel's tree shows.
            for (int i = 0; i < kDevices; ++i)
                if (CDevBase* device = store.FindByIdno(CString(records[i].szDevIDNO)))
                    device->SetOnline(online ? 1 : 0);
        }
    }
    // With the boxes every record is a change of box and a call to the event panel: the fleet-scale goal.
    const BenchGoal batchGoal = checkBoxes ? BenchGoal::Under(100) : BenchGoal{};
    ReportSpread(checkBoxes ? "status batch, all online, boxes" : "status batch, all online", onlineTimes, "",
                 batchGoal);
    ReportSpread(checkBoxes ? "status batch, all offline, boxes" : "status batch, all offline", offlineTimes, "",
                 batchGoal);
    ReportSpread("  reference: the store alone", referenceTimes, "same records, no window");
    ReportSpread("  tree painted after a batch", paintTimes);
    ReportSpread("  reference: a repaint, no batch", repaintTimes);
    printf("%-34s %10.1f x / %.1f x  (online / offline median over the reference)\n", "  ratio",
           Median(onlineTimes) / Median(referenceTimes), Median(offlineTimes) / Median(referenceTimes));
    printf("%-34s %10.1f MB\n", "  peak working set so far", PeakWorkingSetMb());
    panel.DestroyWindow();
}
// After a login or a device-list reload with display flag 5 on: every online vehicle's box ticked on
// the shown tree of the whole fleet (the tree freshly built, boxes clear), then the running-state
// subscription of every device, as SyncMonitoredVehicles runs them; each round from a rebuilt tree.
// Reference: the rebuild alone. Then the subscription alone through the real linkdesk channel.
void RunMonitoredVehicles(CWnd& host, BenchHost& benchHost, CountingEvents& events, int rounds)
{
    CDevStore& store = CDevStore::GetInstance();
    benchHost.flag5 = true;
    char detail[160];
    // Half the fleet online (the batches before left it all offline): 5,000 boxes to tick.
    for (int id = 1; id <= kDevices; ++id)
        if (CDevBase* device = store.FindById(id))
            device->SetOnline(id % 2);
    CDlgDevTree panel(&host);
    panel.Create(CDlgDevTree::IDD, &host);
    panel.MoveWindow(0, 0, 320, 900);
    panel.ShowWindow(SW_SHOW);
    panel.Start();
    panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    int online = store.CountOnline();
    std::vector<double> syncTimes, paintTimes, rebuildTimes, subscribeTimes;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = Clock::now();
        panel.Refresh();
        panel.GetTree().UpdateWindow();
        auto t1 = Clock::now();
        rebuildTimes.push_back(Ms(t0, t1));
        long adds = events.adds;
        t0 = Clock::now();
        panel.SyncMonitoredVehicles();
        t1 = Clock::now();
        syncTimes.push_back(Ms(t0, t1));
        // What the operator sees next: the tree painted once.
        auto p0 = Clock::now();
        panel.GetTree().UpdateWindow();
        paintTimes.push_back(Ms(p0, Clock::now()));
        if (round == 0) {
            snprintf(detail, sizeof(detail), "%d online, %ld boxes told to the event panel", online,
                     events.adds - adds);
            Report("  first round", t0, t1, detail);
        }
    }
    snprintf(detail, sizeof(detail), "%d items, %d online", panel.GetTree().GetCount(), online);
    ReportSpread("monitored vehicles ticked (flag 5)", syncTimes, detail, BenchGoal::Under(300));
    ReportSpread("  tree painted after the ticks", paintTimes);
    ReportSpread("  reference: the tree rebuilt", rebuildTimes);
    panel.DestroyWindow();

    DevRecordMap running;
    store.CollectDevices(running, 0x11, DEV_MASK_ALL, 0x11);
    CVehiRunChannel channel;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = Clock::now();
        channel.RemoveAll();
        channel.AddDevices(running);
        auto t1 = Clock::now();
        subscribeTimes.push_back(Ms(t0, t1));
    }
    snprintf(detail, sizeof(detail), "%zu devices through linkdesk", running.size());
    ReportSpread("running-state subscription", subscribeTimes, detail, BenchGoal::Under(300), !running.empty());
    channel.RemoveAll();
    channel.Stop();
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const bool monitoredOnly = argc > 2 && strcmp(argv[2], "monitored") == 0;
    // The running-state channel subscribes through linkdesk and its feedwatch (nobody logged in).
    LINKDESK_Initialize();
    CDevStore& store = CDevStore::GetInstance();
    char detail[128];

    for (int generation = 0; generation < 2; ++generation) {
        DevObjectMap devices;
        GroupObjectMap groups;
        auto t0 = Clock::now();
        MakeDownload(generation, devices, groups);
        auto t1 = Clock::now();
        store.MergeFrom(devices, groups);
        auto t2 = Clock::now();
        Free(devices, groups);
        Report(generation ? "second merge (all staying)" : "first merge (all new)", t1, t2);
        Report("  (making the download's objects)", t0, t1);
    }

    auto t0 = Clock::now();
    DevRecordMap all, online, notExpired;
    store.CollectDevices(all, 0x11, 0x111, 0x111);
    store.CollectDevices(online, 0x1, 0x111, 0x111);
    store.CollectDevices(notExpired, 0x11, 0x111, 0x11);
    auto t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%zu / %zu / %zu devices", all.size(), online.size(), notExpired.size());
    Report("three filtered collections", t0, t1, detail);

    t0 = Clock::now();
    size_t inFamilies = 0;
    for (int g = 1; g <= 10; ++g) {
        GPSGroupInfo record;
        GroupRecordMap ancestors, descendants;
        DevRecordMap members;
        store.GetGroupFamily(g, record, ancestors, descendants);
        store.CollectDevicesInGroups(g, descendants, members, 0x11, 0x111, 0x111);
        inFamilies += members.size();
    }
    t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%zu devices below the 10 top groups", inFamilies);
    Report("group families and their devices", t0, t1, detail);

    t0 = Clock::now();
    DevRecordMap found;
    store.SearchDevices(L"99", found);
    t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%zu found", found.size());
    Report("search", t0, t1, detail);

    std::vector<CString> numbers;
    numbers.reserve(kDevices);
    for (int id = 1; id <= kDevices; ++id)
        numbers.push_back(CString(Idno(id).c_str()));
    t0 = Clock::now();
    int hits = 0;
    for (const CString& n : numbers)
        hits += store.FindByIdno(n) != nullptr;
    t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%d found", hits);
    Report("FindByIdno of every number", t0, t1, detail);

    // Reference: the walk in id order that the index answers for, over one number in ten.
    t0 = Clock::now();
    DevObjectMap objects;
    store.CollectDeviceObjects(objects, 0x11, 0x111, 0x111);
    int walked = 0;
    for (size_t i = 0; i < numbers.size(); i += 10) {
        for (const auto& d : objects) {
            if (d.second->GetIdno() == numbers[i]) {
                ++walked;
                break;
            }
        }
    }
    t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%d found (one number in ten)", walked);
    Report("  reference: walk in id order", t0, t1, detail);

    // A status record per device through the running-state callback, posted to a message-only window.
    HWND sink = CreateWindowExW(0, L"STATIC", L"sink", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CVehiRunChannel channel;
    channel.Attach(sink, WM_VEHICLE_RUNNING_STATUS);
    SYSTEMTIME now;
    GetLocalTime(&now);
    t0 = Clock::now();
    int posted = 0;
    for (int id = 1; id <= kDevices; ++id) {
        GPSVehiStatus s = {};
        std::string idno = Idno(id);
        memcpy(s.szDevIDNO, idno.c_str(), idno.size());
        s.gps.nValue0 = PackDateTime(now);
        s.gps.nLongitude = 121000000 + id;
        CVehiRunChannel::OnRunning(&s, &channel);
        MSG msg;
        while (PeekMessageW(&msg, sink, WM_VEHICLE_RUNNING_STATUS, WM_VEHICLE_RUNNING_STATUS, PM_REMOVE)) {
            CStatusRecordPool::GetInstance().GiveBack(reinterpret_cast<GPSVehiStatus*>(msg.wParam));
            ++posted;
        }
    }
    t1 = Clock::now();
    snprintf(detail, sizeof(detail), "%d posted and given back", posted);
    Report("a status record per device", t0, t1, detail);

    // Reference: the post and the peek alone, as many times.
    t0 = Clock::now();
    for (int i = 0; i < kDevices; ++i) {
        PostMessageW(sink, WM_USER, 0, 0);
        MSG msg;
        while (PeekMessageW(&msg, sink, WM_USER, WM_USER, PM_REMOVE)) {
        }
    }
    t1 = Clock::now();
    Report("  reference: post and peek only", t0, t1);
    DestroyWindow(sink);

    // The tree panel over the whole fleet (needs a display): built, painted, counted and searched.
    CWnd host;
    if (host.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 320, 900, nullptr, nullptr)) {
        if (!monitoredOnly) {
            CDlgDevTree panel(&host);
            t0 = Clock::now();
            panel.Create(CDlgDevTree::IDD, &host);
            panel.MoveWindow(0, 0, 320, 900);
            panel.ShowWindow(SW_SHOW);
            panel.Start();
            auto t2 = Clock::now();
            panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            t1 = Clock::now();
            snprintf(detail, sizeof(detail), "%d items", panel.GetTree().GetCount());
            Report("tree panel built and shown", t0, t1, detail);
            Report("  (of which painting)", t2, t1);

            t0 = Clock::now();
            CDevListenerRegistry::GetInstance().RebuildAll();
            panel.UpdateCounts();
            t1 = Clock::now();
            Report("tree rebuilt again and counted", t0, t1);

            t0 = Clock::now();
            panel.UpdateCounts();
            t1 = Clock::now();
            Report("online/total counts", t0, t1);
            t0 = Clock::now();
            int changed = 0;
            for (int id = 1; id <= kDevices; id += 500) {
                CDevBase* device = store.FindById(id);
                device->SetOnline(!device->GetOnline());
                panel.NotifyDeviceChanged(device, 0, 0);
                ++changed;
            }
            t1 = Clock::now();
            // Each one: the device's icon, its siblings re-sorted, the counts of its groups (a changed item
            // text costs the tree control tens of milliseconds under Wine).
            snprintf(detail, sizeof(detail), "%d devices (item, re-sort, counts)", changed);
            Report("online changes told to the tree", t0, t1, detail);

            CComboBox& box = panel.GetSearchBox();
            t0 = Clock::now();
            box.SetWindowText(L"BUS0099");
            panel.SendMessage(WM_COMMAND, MAKEWPARAM(1052, CBN_EDITCHANGE),
                              reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
            t1 = Clock::now();
            snprintf(detail, sizeof(detail), "%d entries", box.GetCount());
            Report("a search typed into the box", t0, t1, detail);
            box.ShowDropDown(FALSE);
            panel.DestroyWindow();
        }

        BenchHost benchHost;
        CountingEvents events;
        benchHost.events = &events;
        CDevTreeHost::Install(&benchHost);
        if (!monitoredOnly) {
            RunStatusBatches(host, benchHost, events, false, rounds);
            RunStatusBatches(host, benchHost, events, true, rounds);
        }
        RunMonitoredVehicles(host, benchHost, events, rounds);
        CDevTreeHost::Install(nullptr);
        host.DestroyWindow();
    } else {
        printf("no display: the tree panel steps are skipped\n");
    }

    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    printf("peak working set %.1f MB, peak private bytes %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0,
           pmc.PeakPagefileUsage / 1048576.0);
    store.DeleteAll();
    LINKDESK_UnInitialize();
    return 0;
}
