// The device model at fleet scale: 10,000 devices of 4 to 8 channels in 500 nested groups. Times and
// peak memory are printed, not judged.
#include <windows.h>
#include <psapi.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "ccombobox.h"
#include "devfactory.h"
#include "devlistenerregistry.h"
#include "dlgdevtree.h"
#include "devstore.h"
#include "gpshelpers.h"
#include "vehirunchannel.h"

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

int main()
{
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

        // Status batches of the whole fleet as linkdesk's status callback delivers them: all online,
        // then all offline. Each record's steps run in order; re-sorts and counts once per batch.
        std::vector<GPSVehiStatus> records(kDevices);
        std::vector<uint8_t> flags(kDevices);
        for (int round = 0; round < 2; ++round) {
            GetLocalTime(&now);
            now.wSecond = static_cast<WORD>(round * 10);
            for (int i = 0; i < kDevices; ++i) {
                memset(&records[i], 0, sizeof(GPSVehiStatus));
                std::string idno = Idno(i + 1);
                memcpy(records[i].szDevIDNO, idno.c_str(), idno.size());
                records[i].gps.nValue0 = PackDateTime(now);
                flags[i] = round == 0 ? 1 : 0;
            }
            t0 = Clock::now();
            CDlgDevTree::OnStatusRecords(records.data(), flags.data(), kDevices, &panel);
            MSG msg;
            while (PeekMessageW(&msg, panel.GetSafeHwnd(), WM_DEVTREE_STATUS_BATCH, WM_DEVTREE_STATUS_BATCH, PM_REMOVE))
                DispatchMessageW(&msg);
            t1 = Clock::now();
            snprintf(detail, sizeof(detail), "%d records, %d online after", kDevices, store.CountOnline());
            Report(round == 0 ? "status batch, all online" : "status batch, all offline", t0, t1, detail);
        }

        CComboBox& box = panel.GetSearchBox();
        t0 = Clock::now();
        box.SetWindowText(L"BUS0099");
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(1052, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
        t1 = Clock::now();
        snprintf(detail, sizeof(detail), "%d entries", box.GetCount());
        Report("a search typed into the box", t0, t1, detail);
        box.ShowDropDown(FALSE);
        panel.DestroyWindow();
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
    return 0;
}
