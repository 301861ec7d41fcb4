// The event panel with all 10,000 vehicles of the store monitored (display flag D, the monitored tab
// shown, automatic sort on) while another thread posts rounds of 32 running-status records every
// 100 ms, as the running-state channel does for a fleet reporting every 30 s. A probe posted to a
// window of the panel's thread every 20 ms measures how long the thread keeps its queue waiting.
// Three phases of 10 s: without a map; with a map whose vehicle operations cost nothing, so that its
// extra handling time is the panel's share of the map updates; and with the real map view shown
// beside the panel, the map component drawing the fleet as it moves. Goal: the worst probe delay of
// each phase under 200 ms.
// Usage: bench_eventpanel.exe [vehicles] [seconds per phase]
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "benchutil.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/devtreehost.h"
#include "map/dlgmapview.h"
#include "alarms/dlgeventlist.h"
#include "alarms/eventpanelres.h"
#include "geoboard.h"
#include "map/geoboardcalls.h"
#include "langtable.h"
#include "map/mapservices.h"
#include "map/mapvehicleops.h"
#include "paths.h"
#include "devices/statusrecordpool.h"

namespace {
using Clock = std::chrono::steady_clock;
const UINT kProbeMessage = WM_APP + 9;
// 32 records every 100 ms are 320 a second, close to the 333 a second of 10,000 vehicles that each
// report every 30 s.
const int kPerRound = 32;
const DWORD kRoundMs = 100;
const DWORD kProbeMs = 20;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

class BenchHost : public CDevTreeHost {
public:
    bool GetDisplayFlag(int index) const override { return index == 5; }
};

// The map's side of the updates without a map behind it.
class IdleMap : public CMapVehicleOps {
public:
    void CreateMapVehicle(MapVehicleRecord*& record, CDevBase* device, int menuFlag) override
    {
        record = new MapVehicleRecord{device->GetId(), nullptr, menuFlag};
        // The record's own address serves as its key, which is unique for as long as the record
        // lives. DeleteMapVehicle frees what is allocated here.
        record->pKey = record;
    }
    void PlaceVehicle(MapVehicleRecord*) override {}
    void UpdateVehicle(MapVehicleRecord*, const CString&, const CString&, const CString&, const CString&, int,
                       const CString&, int) override
    {
        ++updates;
    }
    void SelectVehicle(void*) override {}
    void DeleteMapVehicle(MapVehicleRecord* record) override { delete record; }
    int InsertMarkerVehicle(MapVehicleRecord*& record, const CString&, int, BOOL) override
    {
        // No marker exists without a map, so the caller gets a null record and 0.
        record = nullptr;
        return 0;
    }
    int UpdateAlarmMarker(void*, const CString&, const CString&, const CString&, const CString&) override { return 0; }
    long long updates = 0;
};
// The source is installed as a plain function, which cannot capture anything, so the current map
// has to be reachable through a global. Main sets these for one phase and clears them afterwards.
IdleMap* g_map = nullptr;
CMapVehicleOps* MapSource() { return g_map; }
CMapVehicleOps* g_shownMap = nullptr;
CMapVehicleOps* ShownMapSource() { return g_shownMap; }

// The map may start: the user's information has come; it opens where the fleet drives.
class BenchServices : public CMapServices {
public:
    bool IsUserInfoReceived() const override { return true; }
    void GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const override
    {
        // The middle of the area from which RunPhase draws its positions. Keep the two together,
        // or the third phase would show a map without the moving fleet.
        longitude = 113500000;
        latitude = 22500000;
        zoom = 9;
    }
};

// The panel, its status handling timed.
class TimedPanel : public CDlgEventList {
public:
    // Grows over all phases and is written only on the panel's thread. RunPhase takes the
    // difference before and after.
    double handlingMs = 0;
    long long records = 0;

protected:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Other messages go straight to the base class, so the sum holds nothing but the handling
        // of status records.
        if (message != kRunStatusMessage)
            return CDlgEventList::OnAppMessage(message, wParam, lParam, pResult);
        const Clock::time_point a = Clock::now();
        const BOOL done = CDlgEventList::OnAppMessage(message, wParam, lParam, pResult);
        handlingMs += Ms(a, Clock::now());
        return done;
    }
};

// Guards both lists below. The prober's thread appends to g_posted, which may move its memory,
// while the panel's thread reads it in ProbeProc.
std::mutex g_lock;
std::vector<Clock::time_point> g_posted;
std::vector<double> g_delays;

LRESULT CALLBACK ProbeProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbeMessage) {
        // Read before the lock is taken, so that waiting for the prober's thread does not count as
        // delay.
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(g_lock);
        // The probe carries an index into the list of posting times. One the list does not hold,
        // as after a new phase has cleared it, is dropped instead of read past the end.
        if (wParam < g_posted.size())
            g_delays.push_back(Ms(g_posted[wParam], now));
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

const uint32_t kCalm = 1u | (1u << 7) | (1u << 10) | (1u << 31);
// Differs from kCalm in bits 1 and 13 only. The feeder sends it for about one record in four.
const uint32_t kParked = kCalm | (1u << 1) | (1u << 13);

struct Phase {
    double worstMs = 0;
    double medianMs = 0;
    double handlingMs = 0;
    long long posted = 0;
    // Equal to posted if every record came back to the pool, otherwise -1, so callers test for >=
    // 0.
    long long handled = 0;
};

// Rounds of records and probes for `seconds`; the panel's thread pumps meanwhile.
Phase RunPhase(TimedPanel& panel, HWND probe, int vehicles, int seconds, unsigned seed)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_posted.clear();
        g_delays.clear();
    }
    const double handlingBefore = panel.handlingMs;
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    // One record goes out and back first, so the free count is read from a pool that has already
    // been used.
    pool.GiveBack(pool.Take());
    // The mark for "all handled": each record leaves the pool in the feeder and returns after the
    // panel has dealt with it, so the same count again means none is still under way.
    const int freeBefore = pool.GetFreeCount();
    std::atomic<bool> running{true};
    std::atomic<long long> posted{0};
    // Fetched on the panel's own thread, so the feeder works with a plain window handle and never
    // touches the panel object.
    const HWND target = panel.GetSafeHwnd();
    std::thread feeder([&] {
        // A fixed seed per phase makes the sequence of draws the same in every run of the program.
        std::mt19937 rng(seed);
        const Clock::time_point start = Clock::now();
        for (int round = 0; running; ++round) {
            for (int i = 0; i < kPerRound; ++i) {
                GPSVehiStatus* record = pool.Take();
                // With the pool empty the rest of this round is skipped and the next round tries
                // again, so posted can be lower than 32 times the rounds.
                if (!record)
                    break;
                // Pool records are reused, so without this the fields not set below could carry
                // values from an earlier message.
                memset(record, 0, sizeof(*record));
                // Gives 1 to vehicles, written as V00001 to V10000 by default: the same form main
                // uses for the store, so each record finds its vehicle.
                const int id = 1 + static_cast<int>(rng() % static_cast<unsigned>(vehicles));
                snprintf(record->szDevIDNO, sizeof(record->szDevIDNO), "V%05d", id);
                // Ten rounds make a second and 600 a minute, so the reported time moves with the
                // real one: round 615 gives minute 1, second 1.
                record->gps.nValue0 = DevTest::Packed(2026, 5, 6, 7, round / 600 % 60, round / 10 % 60);
                record->gps.nStatus = rng() % 4 ? kCalm : kParked;
                const int32_t parked = static_cast<int32_t>(rng() % 400);
                memcpy(record->gps.cValues48 + 4, &parked, sizeof(parked));
                record->gps.nHeading = rng() % 360;
                record->gps.nLongitude = 113000000 + static_cast<int32_t>(rng() % 1000000);
                record->gps.nLatitude = 22000000 + static_cast<int32_t>(rng() % 1000000);
                record->gps.nSpeed = static_cast<uint32_t>(rng() % 1200);
                // A successful post passes the record to the panel. After a failed one it is still
                // the feeder's and has to go back here, or the free count would never return to
                // its mark.
                if (!PostMessageW(target, CDlgEventList::kRunStatusMessage, reinterpret_cast<WPARAM>(record), 0))
                    pool.GiveBack(record);
                else
                    ++posted;
            }
            // Counts from the fixed start, not from the end of the round. A late round is followed
            // at once by the next ones, which keeps the average at 320 records a second.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kRoundMs * (round + 1)));
        }
    });
    std::thread prober([&] {
        const Clock::time_point start = Clock::now();
        for (size_t n = 0; running; ++n) {
            {
                std::lock_guard<std::mutex> guard(g_lock);
                // Stored before the post, so the entry exists when the probe arrives. Only this
                // thread appends, and the list was cleared at the start, so entry n belongs to
                // probe n.
                g_posted.push_back(Clock::now());
            }
            PostMessageW(probe, kProbeMessage, n, 0);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kProbeMs * (n + 1)));
        }
    });
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end)
        PumpUntil([] { return false; }, 50);
    // Both threads must have ended before the wait below: between two rounds the free count can
    // reach its mark although more records are still to come.
    running = false;
    feeder.join();
    prober.join();
    // Everything posted is handled before the figures are taken.
    PumpUntil([&] { return pool.GetFreeCount() == freeBefore; }, 60000);
    // Lets the last probes in, so that their delays count too.
    Pump();
    Phase phase;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        phase.worstMs = g_delays.empty() ? 0 : *std::max_element(g_delays.begin(), g_delays.end());
        phase.medianMs = Median(g_delays);
    }
    phase.handlingMs = panel.handlingMs - handlingBefore;
    phase.posted = posted;
    // The count is tested again because the wait above also ends after 60 s with records still
    // out.
    phase.handled = pool.GetFreeCount() == freeBefore ? posted.load() : -1;
    return phase;
}
}  // namespace

int main(int argc, char** argv)
{
    const int vehicles = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 10;
    OleInitialize(nullptr);
    BenchHost host;
    CDevTreeHost::Install(&host);
    std::vector<DevInfoRecord> records;
    for (int id = 1; id <= vehicles; ++id) {
        char idno[16];
        snprintf(idno, sizeof(idno), "V%05d", id);
        records.push_back(DevTest::MakeRecord(id, idno, "Vehicle " + std::to_string(id), 1, 4, id % 5 != 0));
    }
    DevTest::MergeRecords(CDevStore::GetInstance(), records);

    WNDCLASSW probeClass = {};
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.hInstance = GetModuleHandleW(nullptr);
    probeClass.lpszClassName = L"EventPanelBenchProbe";
    RegisterClassW(&probeClass);
    // Created on the same thread as the panel, so a probe waits in the queue for as long as the
    // panel or the map view keeps that thread busy.
    HWND probe = CreateWindowW(L"EventPanelBenchProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    CWnd parent;
    if (!probe || !parent.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1200, 500,
                                   nullptr, nullptr)) {
        printf("no window (no display?)\n");
        return 1;
    }
    TimedPanel panel;
    if (!panel.Create(CDlgEventList::IDD, &parent)) {
        printf("no panel\n");
        return 1;
    }
    panel.SetWindowPos(nullptr, 0, 100, 1180, 380, SWP_NOZORDER | SWP_SHOWWINDOW);
    ::CheckDlgButton(panel.GetSafeHwnd(), IDC_EVENT_AUTOSORT, BST_CHECKED);
    Pump();

    // The map view shown beside the panel, for the third phase.
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    MAP_Initialize();
    UseGeoboardExports();
    BenchServices services;
    // Installed before the view is created, so that its questions about the user and the start
    // position are answered. The object has to outlive the view and is taken out again only after
    // the view is destroyed.
    CMapServices::Install(&services);
    CWnd mapParent;
    CDlgMapView view(&mapParent);
    view.SetMode(1);
    if (!mapParent.CreateEx(0, nullptr, L"map", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 500, 1200, 500, nullptr,
                            nullptr) ||
        !view.Create(CDlgMapView::IDD, &mapParent)) {
        printf("no map view\n");
        return 1;
    }
    view.SetWindowPos(nullptr, 0, 0, 1200, 500, SWP_NOZORDER | SWP_SHOWWINDOW);
    // A map that does not load within 60 s does not stop the run. The third phase is still
    // measured, but its figure is marked as incomplete.
    const bool mapLoaded = PumpUntil([&] { return view.IsMapLoaded() != FALSE; }, 60000);
    printf("map view %s\n", mapLoaded ? "loaded" : "NOT loaded");

    std::vector<Phase> phases;
    for (int withMap = 0; withMap < 3; ++withMap) {
        // A new one for each phase, so its update count starts at 0. It is in use only when
        // withMap is 1, so the other two phases print 0 map updates.
        IdleMap map;
        g_map = withMap == 1 ? &map : nullptr;
        g_shownMap = withMap == 2 ? &view : nullptr;
        // Must come before the vehicles are added, so that the panel already has this phase's map
        // source when it takes them in.
        CMapVehicleOps::InstallMainSource(withMap == 1 ? &MapSource : withMap == 2 ? &ShownMapSource : nullptr);
        const char* name = withMap == 0 ? "no map" : withMap == 1 ? "with the map" : "with the map shown";
        const Clock::time_point a = Clock::now();
        panel.BeginUpdates();
        for (int id = 1; id <= vehicles; ++id)
            panel.AddMonitoredVehicle(CDevStore::GetInstance().FindById(id), 0);
        panel.EndUpdates();
        Pump();
        const Clock::time_point b = Clock::now();
        const int rows = panel.GetList(CDlgEventList::kListMonitor).GetItemCount();
        printf("%s: %d vehicles monitored in %.0f ms\n", name, rows, Ms(a, b));
        // The list counts its sorts from its creation, so the phase's own number is a difference.
        const int sortsBefore = panel.GetList(CDlgEventList::kListMonitor).GetSortCount();
        // The seeds are 7, 8 and 9: each phase gets its own records, but the same ones in every
        // run.
        Phase phase = RunPhase(panel, probe, vehicles, seconds, 7u + withMap);
        const int sorts = panel.GetList(CDlgEventList::kListMonitor).GetSortCount() - sortsBefore;
        printf("%s: %lld records in %d s, handled %s, %d sorts, panel handling %.0f ms (%.3f ms a record), "
               "map updates %lld, probe median %.1f ms, worst %.1f ms\n",
               name, phase.posted, seconds, phase.handled >= 0 ? "all" : "NOT all",
               sorts, phase.handlingMs, phase.posted ? phase.handlingMs / phase.posted : 0.0, map.updates,
               phase.medianMs, phase.worstMs);
        phases.push_back(phase);
        panel.BeginUpdates();
        // The vehicles go while the phase's map source is still installed, so that map records
        // made by IdleMap can be given back through its DeleteMapVehicle.
        for (int id = 1; id <= vehicles; ++id)
            panel.RemoveMonitoredVehicle(CDevStore::GetInstance().FindById(id));
        panel.EndUpdates();
        Pump();
        // The source and both pointers are cleared before the loop body ends, because the map they
        // may lead to is destroyed there.
        CMapVehicleOps::InstallMainSource(nullptr);
        g_map = nullptr;
        g_shownMap = nullptr;
    }
    // A phase in which nothing was posted would otherwise pass as handled, since 0 of 0 records
    // came back.
    const bool complete0 = phases[0].handled >= 0 && phases[0].posted > 0;
    const bool complete1 = phases[1].handled >= 0 && phases[1].posted > 0;
    const bool complete2 = mapLoaded && phases[2].handled >= 0 && phases[2].posted > 0;
    PrintFigure("eventpanel", "worst probe delay, 10,000 monitored, 320 records/s", "ms", {phases[0].worstMs},
                BenchGoal::Under(200), complete0);
    PrintFigure("eventpanel", "worst probe delay, the same with map updates", "ms", {phases[1].worstMs},
                BenchGoal::Under(200), complete1);
    PrintFigure("eventpanel", "worst probe delay, the same with the map shown", "ms", {phases[2].worstMs},
                BenchGoal::Under(200), complete2);
    // For example, 640 ms of handling for 3,200 records is 0.2 ms a record. With nothing posted it
    // stays 0 instead of dividing by zero.
    const double perRecord0 = phases[0].posted ? phases[0].handlingMs / phases[0].posted : 0;
    const double perRecord1 = phases[1].posted ? phases[1].handlingMs / phases[1].posted : 0;
    PrintFigure("eventpanel", "panel handling a status record, no map", "ms", {perRecord0}, {}, complete0);
    // The extra time with IdleMap installed: 0.25 ms against 0.20 ms gives a share of 0.05 ms. The
    // two phases are measured separately, so a small share can also come out negative.
    PrintFigure("eventpanel", "the map updates' share of a status record", "ms", {perRecord1 - perRecord0}, {},
                complete1);
    // Windows go first, each child before its parent, and the services and the host they rely on
    // are taken out afterwards.
    panel.DestroyWindow();
    parent.DestroyWindow();
    view.DestroyWindow();
    mapParent.DestroyWindow();
    CMapServices::Install(nullptr);
    MAP_UnInitialize();
    CDevTreeHost::Install(nullptr);
    return 0;
}
