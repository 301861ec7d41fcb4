// A vehicle's history of 100,000 points (about 12 days at one point every 10 s) asked of the fake
// platform through the real linkdesk and the client's track query:
//  - every point received on the window thread and kept (the positions with a fix), from the start
//    of the query to its end message;
//  - fast mode's playback of the kept track through the client's player on the real map component:
//    start, end and parked markers, the points pushed in batches of 1000 a slice at a time (the
//    slices run back to back here), the line drawn once at the end, and the next frame of the map.
//  - the track page as the operator uses it (its own map, the playback panel and the detail panel): from
//    the search click to the whole line drawn and the detail list filled with every kept point, in
//    normal and in fast mode, with the main thread probed all along (worst wait, goal < 200 ms).
// Prints min / median / max over the rounds beside the goals, the point pool's size and the process's
// peak working set. The reference, measured in the same run: 100,000 messages posted from another
// thread to the same window and taken off its queue, the floor of a query that posts every point.
// Usage: bench_track [rounds]
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "benchfleet.h"
#include "benchprobe.h"
#include "benchutil.h"
#include "cdialog.h"
#include "devices/devfactory.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "map/dlgmapview.h"
#include "map/dlgtrackdetail.h"
#include "map/dlgtrackhost.h"
#include "map/dlgtrackplayback.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "geoboard.h"
#include "map/geoboardcalls.h"
#include "map/gpsdatafiles.h"
#include "langtable.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "paths.h"
#include "map/trackplaybackrules.h"
#include "map/trackplayer.h"
#include "map/trackpoints.h"
#include "map/trackquery.h"
#include "uiformat.h"

namespace {
const int kWidth = 1280;
const int kHeight = 800;
const int kPoints = 100000;
const int kBatch = 1000;
const double kReceiveGoalMs = 3000;
const double kDrawGoalMs = 1000;
const UINT kReferenceMessage = WM_APP + 1;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency.QuadPart * 1000.0;
}

// The window's side of the query: the points that reached it, kept or given back, and the end.
struct Receiver {
    CTrackPointPool* pool = nullptr;
    CTrackQuery* query = nullptr;
    std::vector<TrackPointRecord*> kept;
    int received = 0;
    int posted = 0;
    int ended = 0;
    LPARAM endCode = 0;
};

LRESULT CALLBACK ReceiverProc(HWND wnd, UINT message, WPARAM w, LPARAM l)
{
    auto* r = reinterpret_cast<Receiver*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (r && message == CTrackQuery::kPointMessage) {
        std::vector<TrackPointRecord*> points;
        r->query->TakePoints(w, points);
        for (TrackPointRecord* point : points) {
            ++r->received;
            if (HasTrackPosition(*point))
                r->kept.push_back(point);
            else
                r->pool->GiveBack(point);
        }
        return 0;
    }
    if (r && message == kReferenceMessage) {
        ++r->posted;
        return 0;
    }
    if (r && message == CTrackQuery::kQueryMessage) {
        r->ended = static_cast<int>(w);
        r->endCode = l;
        return 0;
    }
    return DefWindowProcW(wnd, message, w, l);
}

// The player's map calls as the playback panel makes them, on the real map component; the rest of
// the panel (timer, sliders, host) is not part of fast mode's cost.
class CBenchPlayerSink : public ITrackPlayerSink, public ITrackMapSink {
public:
    explicit CBenchPlayerSink(GB_HMAP map) : m_hMap(map), m_hTrack(nullptr) {}
    void PostToHost(UINT, WPARAM, LPARAM) override {}
    void StartStepTimer(UINT) override {}
    void StopStepTimer() override {}
    bool IsQueryRunning() override { return false; }
    void UpdateControls() override {}
    void SetPositionRange(int) override {}
    void SetPosition(int) override {}
    void ShowMileage(double) override {}
    bool HasAlarmText(const TrackPointRecord&) override { return false; }
    void InsertTrack() override
    {
        MAP_TKInsertTrack(m_hMap, &m_hTrack);
        MAP_TKInsertMarker(m_hTrack, CTrackPlayer::kMovingMarker, 0);
    }
    void DeleteTrack() override
    {
        if (m_hTrack)
            MAP_TKDeleteTrack(m_hTrack);
        m_hTrack = nullptr;
    }
    void PushPoint(const TrackPointRecord& point) override
    {
        MAP_TKPushPoint(m_hTrack, FormatGpsLongitude(point.gps).GetString(), FormatGpsLatitude(point.gps).GetString());
    }
    void DrawPoints() override { MAP_TKDrawPoint(m_hTrack); }
    void InsertMarker(int id) override { MAP_TKInsertMarker(m_hTrack, id, 0); }
    void UpdateMarker(int id, const TrackPointRecord& point, int kind) override
    {
        MAP_TKUpdateMarker(m_hTrack, id, L"", FormatGpsLongitude(point.gps).GetString(),
                           FormatGpsLatitude(point.gps).GetString(),
                           GetCompassSector(static_cast<int>(GetTrackHeading(point))), kind, L"", L"", 1,
                           FormatGpsSpeedAndDirection(point.gps).GetString(),
                           FormatSystemTime(UnpackDateTime(point.gps.nValue0)).GetString());
    }
    void SelectMarker(int id) override { MAP_TKSelectMarker(m_hTrack, id); }
    void HoldMapDrawing(bool) override {}
    void ShowPoint(const TrackPointRecord& point, bool keepInSight) override
    {
        MAP_SetCenter(m_hMap, FormatGpsLongitude(point.gps).GetString(), FormatGpsLatitude(point.gps).GetString(),
                      GB_CENTER_KEEP_ZOOM, keepInSight ? GB_CENTER_IF_OUTSIDE : 0);
    }

private:
    GB_HMAP m_hMap;
    GB_HTRACK m_hTrack;
};

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
const double kProbeGoalMs = 200;

// The maps may start: the user's information has come and the map page is shown.
class CBenchServices : public CMapServices {
public:
    bool IsUserInfoReceived() const override { return true; }
};
class CBenchTreeHost : public CDevTreeHost {
public:
    bool GetDisplayFlag(int index) const override { return index == 5; }
};

// The track page over the 100,000 points in `mode`: each round one search, alternately ending 5 s
// apart so that the panel asks again instead of playing what it holds.
void RunPage(CFakePlatform& platform, int rounds, int mode, const SYSTEMTIME& begin, const SYSTEMTIME& end)
{
    CDialog parent(IDD_FIXED_GPS);
    if (!parent.Create(IDD_FIXED_GPS, nullptr))
        return;
    parent.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    CDlgTrackHost host(&parent);
    CDlgMapView mainView(&parent);
    mainView.SetMode(1);
    BenchProbe probe;
    if (!host.Create(IDD_TRACK_HOST, &parent) || !mainView.Create(IDD_MAP_VIEW, &parent) || !probe.Make())
        return;
    host.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
    host.ShowWindow(SW_SHOW);
    PumpUntil([&] { return mainView.IsMapLoaded() != FALSE; }, 60000);
    CDlgMapView* view = host.GetMapView();
    PumpUntil([&] { return view->IsMapLoaded() != FALSE; }, 60000);
    CDlgTrackPlayback& panel = *host.GetPlaybackPanel();
    auto* detail = static_cast<CDlgTrackDetail*>(host.GetDetailPanel());
    panel.SetVehicle(platform.Fleet().Vehicles()[0].nId);
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(mode == kTrackModeFast ? IDC_TRKPLAY_FAST : IDC_TRKPLAY_NORMAL, BN_CLICKED),
                      0);
    std::vector<double> whole, waits;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        SYSTEMTIME last = end;
        last.wSecond = static_cast<WORD>(last.wSecond + (round % 2) * 5);
        for (int id : {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_START_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&begin));
        for (int id : {IDC_TRKPLAY_END_DATE, IDC_TRKPLAY_END_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&last));
        panel.GetPlayer().Stop();
        Pump();
        const Clock::time_point start = Clock::now();
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_SEARCH, BN_CLICKED), 0);
        // Fast mode draws the whole line a slice per timer tick; normal mode plays a point a tick with the line pushed a
        // batch ahead, and the list shows what is on the map.
        probe.Start();
        const bool done = RunProbed(
            probe,
            [&] {
                const size_t kept = panel.GetKeptPoints().size(), pushed = panel.GetPlayer().GetPushedCount();
                return panel.IsLastQueryComplete() && panel.GetPlayer().HasTrack() && kept > 0 &&
                       (mode == kTrackModeFast ? pushed >= kept : pushed > 0) &&
                       detail->GetList().GetItemCount() == static_cast<int>(std::min(pushed, kept));
            },
            300000);
        whole.push_back(Ms(start, Clock::now()));
        probe.Stop();
        waits.push_back(probe.longest);
        printf("  page round %d (%s): %zu kept, %d listed, %.0f ms, worst probe wait %.0f ms%s\n", round + 1,
               mode == kTrackModeFast ? "fast" : "normal", panel.GetKeptPoints().size(),
               detail->GetList().GetItemCount(), whole.back(), waits.back(), done ? "" : " (not done)");
        complete = complete && done;
    }
    const bool fast = mode == kTrackModeFast;
    PrintFigure("track", fast ? "page, fast mode: search to the line drawn and the list filled"
                              : "page, normal mode: search to playing with the list filled",
                "ms", whole, {}, complete);
    PrintFigure("track", fast ? "page, fast mode: worst probe delay meanwhile" : "page, normal mode: worst probe delay meanwhile",
                "ms", waits, BenchGoal::Under(kProbeGoalMs), complete);
    panel.GetPlayer().Stop();
    Pump();
    host.DestroyWindow();
    mainView.DestroyWindow();
    parent.DestroyWindow();
    Pump();
}

HWND MakeWindow(LPCWSTR className, WNDPROC proc, DWORD style, HWND parent, int width, int height)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"bench", style, 0, 0, width, height, parent, nullptr, wc.hInstance, nullptr);
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    CFakePlatform platform;
    std::string error;
    if (!FakeLoggedIn::Start(platform, 8, error)) {
        printf("no platform: %s\n", error.c_str());
        return 1;
    }
    const std::string idno = platform.Fleet().Vehicles()[0].idno;
    const std::wstring number(idno.begin(), idno.end());
    // 100,000 points from the first second: 999,990 s later is the last.
    const SYSTEMTIME begin = FakeLoggedIn::Time(2026, 12, 1, 0, 0, 0);
    const SYSTEMTIME end = FakeLoggedIn::Time(2026, 12, 12, 13, 46, 30);

    MAP_Initialize();
    HWND host = MakeWindow(L"VxTrackBenchHost", DefWindowProcW, WS_POPUP | WS_VISIBLE, nullptr, kWidth, kHeight);
    GB_HMAP map = nullptr;
    if (MAP_InitMap(0, host, 11, L"0", L"0", 0, L"default", &map) != 0) {
        printf("no map\n");
        return 1;
    }
    while (MAP_IsLoadComplete(map) != 0)
        Sleep(1);
    HWND mapWindow = FindWindowExW(host, nullptr, L"VxGeoboardMap", nullptr);
    HDC screen = GetDC(nullptr);
    HDC frame = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    SelectObject(frame, bitmap);
    ReleaseDC(nullptr, screen);

    CTrackPointPool pool;
    Receiver receiver;
    receiver.pool = &pool;
    HWND window = MakeWindow(L"VxTrackBenchReceiver", ReceiverProc, 0, HWND_MESSAGE, 0, 0);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));
    CTrackQuery query(window, &pool);
    receiver.query = &query;

    std::vector<double> reference, receive, draw;
    int largestPool = 0;
    for (int round = 0; round < rounds; ++round) {
        receiver.posted = 0;
        double a = Now();
        std::thread poster([window] {
            for (int i = 0; i < kPoints; ++i)
                while (!PostMessageW(window, kReferenceMessage, static_cast<WPARAM>(i), 0))
                    Sleep(1);
        });
        PumpUntil([&] { return receiver.posted == kPoints; }, 120000);
        poster.join();
        reference.push_back(Now() - a);

        receiver.received = 0;
        receiver.ended = 0;
        query.SetQuery(number.c_str(), begin, end, 0, 180, 1);
        a = Now();
        if (query.Start() != 0) {
            printf("the query did not start\n");
            return 1;
        }
        if (!PumpUntil([&] { return receiver.ended != 0; }, 120000)) {
            printf("no end within 120 s (%d points)\n", receiver.received);
            return 1;
        }
        receive.push_back(Now() - a);
        TrackCountRecord count = {};
        query.GetCount(count);
        query.Stop();
        if (receiver.ended != CTrackQuery::kComplete || receiver.received != kPoints ||
            count.nTotal != static_cast<uint32_t>(kPoints)) {
            printf("round %d: end %d (%ld), %d points received of %u announced\n", round, receiver.ended,
                   static_cast<long>(receiver.endCode), receiver.received, count.nTotal);
            return 1;
        }
        largestPool = std::max(largestPool, pool.GetTotalCount());

        // Fast mode: the player runs through every kept point at once; then the map's next frame.
        CBenchPlayerSink sink(map);
        CTrackPlayer player(&sink, &sink, &receiver.kept);
        player.SetMode(kTrackModeFast);
        player.SetTotal(static_cast<uint32_t>(receiver.kept.size()));
        player.FindLastValid();
        a = Now();
        if (!player.StartPlayback()) {
            printf("the track did not play\n");
            return 1;
        }
        while (player.GetPlayState() == kTrackStatePlaying)
            player.OnTick();
        SendMessageW(mapWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(frame), PRF_CLIENT);
        draw.push_back(Now() - a);
        player.DeleteMapTrack();
        printf("round %d: %d received, %zu kept\n", round + 1, receiver.received, receiver.kept.size());
        for (TrackPointRecord* point : receiver.kept)
            pool.GiveBack(point);
        receiver.kept.clear();
    }
    printf("%d rounds of %d points; min / median / max\n", rounds, kPoints);
    PrintFigure("track", "100,000 posts taken (reference)", "ms", reference);
    PrintFigure("track", "query: every point received and kept", "ms", receive, BenchGoal::Under(kReceiveGoalMs));
    PrintFigure("track", "fast mode: the whole line played", "ms", draw, BenchGoal::Under(kDrawGoalMs));
    printf("point pool: %d buffers at most (%.1f MB), %d after the rounds\n", largestPool,
           largestPool * sizeof(TrackPointRecord) / 1048576.0, pool.GetTotalCount());
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    printf("peak working set: %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);
    PrintFigure("track", "point pool at its largest", "buffers", {static_cast<double>(largestPool)});
    PrintFigure("track", "peak working set", "MB", {memory.PeakWorkingSetSize / 1048576.0});
    query.Close();

    // The page as the operator uses it.
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    UseGeoboardExports();
    BenchStoreFleet(platform.Fleet());
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring gpsFolder = std::wstring(temp) + L"vx_bench_track\\";
    CreateDirectoryW(gpsFolder.c_str(), nullptr);
    CGpsDataFiles::GetInstance().PrepareFolder(gpsFolder.c_str(), L"127.0.0.1", L"tracker");
    CBenchServices services;
    CMapServices::Install(&services);
    CBenchTreeHost treeHost;
    CDevTreeHost::Install(&treeHost);
    const int pageRounds = std::min(rounds, 3);
    RunPage(platform, pageRounds, kTrackModeFast, begin, end);
    RunPage(platform, pageRounds, kTrackModeNormal, begin, end);
    CDevTreeHost::Install(nullptr);
    CMapServices::Install(nullptr);
    DestroyWindow(window);
    MAP_FreeMap(map);
    MAP_UnInitialize();
    FakeLoggedIn::Stop(platform);
    return 0;
}
