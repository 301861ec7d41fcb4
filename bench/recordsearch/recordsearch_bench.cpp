// The record search page at scale against the fake platform in-process, with the real streamhub:
// - a storage search answered with 10,000 records (goal: Search to the last row listed and every bar
//   drawn < 3 s; one axis repaint < 30 ms), beside the same search of an ordinary day's files;
// - the seek latency of a playback at the fake's 8x (a key frame a second, as recorders make them), from
//   the slider's release to the picture at the new position presented (goal: inside the received part
//   < 300 ms, beyond it < 1 s, median of the rounds; a round that never shows it fails the row), beside
//   the first picture of a fresh start.
// - with "large": first a storage search whose answer never ends, which the page cuts at its limit of
//   1,000,000 rows with a notice: the process's working set with the million rows listed and drawn
//   (goal: < 300 MB), beside the working set before it; then a storage search answered with 100,000
//   records (the records argument) while the main thread is probed every few milliseconds (goal:
//   worst probe delay < 200 ms, the search after another of as many rows included), and a Stop
//   pressed while such a search is being listed (goal: answered, the search ended, < 200 ms).
// - with "sort": the file list filled with `records` rows (1,000,000: the page's bound) shaped as the
//   fake's made-up answer, then clicks on the file name, size and time headers with one row picked
//   and with every row picked, the main thread probed from a thread of its own: the worst probe delay
//   of a click (goal < 1 s), and the peak working set.
// Usage (under a display): bench_recordsearch.exe [records] [rounds] [search|large|sort]   (10000, 10;
// "search": the searches only; "large": the probed searches only)
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include "devices/devfactory.h"
#include "devices/devstore.h"
#include "fakeplatform.h"
#include "langtable.h"
#include "paths.h"
#include "video/records/playbackbar.h"
#include "video/records/playbackpane.h"
#include "video/records/playbacksession.h"
#include "video/records/recordconditionspanel.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordresultspanel.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchpage.h"
#include "video/records/recordtimeaxis.h"
#include "streamhub.h"
#include "video/core/videoservices.h"
#include "benchprobe.h"
#include "benchutil.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

class BenchServices : public CVideoServices {
public:
    bool HasRight(int) const override { return true; }
    bool CheckRight(int) const override { return true; }
};

// No modal boxes: a refusal or an end text is printed instead.
class BenchConditions : public CRecordConditionsPanel {
public:
    using CRecordConditionsPanel::CRecordConditionsPanel;

protected:
    int ShowMessage(int textId, int) override
    {
        // 27025 asks whether to stop the running search.
        if (textId == 27025)
            ++stopsAsked;
        else
            printf("  (message %d)\n", textId);
        return IDOK;
    }

public:
    int stopsAsked = 0;

protected:
    void ShowText(LPCWSTR text) override { printf("  (text %ls)\n", text); }
    bool ChooseVehicle(int&, int&) override { return false; }
};

class BenchPage : public CRecordSearchPage {
public:
    using CRecordSearchPage::CRecordSearchPage;

protected:
    CRecordConditionsPanel* MakeConditions() override { return new BenchConditions(this); }
};

void Report(const char* step, const std::vector<double>& times, const char* detail, BenchGoal goal = {},
            bool complete = true)
{
    PrintFigure("recordsearch", step, "ms", times, goal, complete);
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

double WorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.WorkingSetSize / 1048576.0;
}

// The platform's fleet in the device store, as a login leaves it.
void AddFleet(const CFakeFleet& fleet)
{
    DevObjectMap devices;
    GroupObjectMap groups;
    for (const auto& v : fleet.Vehicles()) {
        DevInfoRecord r;
        memset(&r, 0, sizeof(r));
        r.nID = v.nId;
        snprintf(r.szIDNO, sizeof(r.szIDNO), "%s", v.idno.c_str());
        snprintf(r.szName, sizeof(r.szName), "%s", v.name.c_str());
        r.nDevType = 1;
        r.nOnline = v.bOnline ? 1 : 0;
        r.cChnCount = static_cast<uint8_t>(v.nChannels);
        CDevBase* device = CDevFactory::CreateDevice(1);
        device->SetDeviceInfo(r);
        device->SetOnline(r.nOnline);
        devices[r.nID] = device;
    }
    CDevStore::GetInstance().MergeFrom(devices, groups);
    for (auto& entry : devices)
        delete entry.second;
}

const CFakeFleet::Vehicle* OnlineVehicle(const CFakeFleet& fleet)
{
    for (const auto& v : fleet.Vehicles())
        if (v.nType == 1 && v.bOnline && v.nChannels >= 2)
            return &v;
    return nullptr;
}

void SetDay(HWND conditions, const SYSTEMTIME& day)
{
    SYSTEMTIME t = day;
    ::SendMessageW(::GetDlgItem(conditions, IDC_RECCOND_DATE), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&t));
    t.wHour = t.wMinute = t.wSecond = 0;
    ::SendMessageW(::GetDlgItem(conditions, IDC_RECCOND_START), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&t));
    t.wHour = 23;
    t.wMinute = t.wSecond = 59;
    ::SendMessageW(::GetDlgItem(conditions, IDC_RECCOND_END), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&t));
}

// One storage search of the vehicle: Search pressed to the last row listed, then to every bar
// drawn (the results panel and its axis painted). -1 when it did not end.
double TimedSearch(BenchPage& page, int deviceId, int& rows)
{
    CRecordConditionsPanel* c = page.GetConditions();
    page.SetVehicle(deviceId, -1);
    ::SendMessageW(::GetDlgItem(c->GetSafeHwnd(), IDC_RECCOND_STORAGE), BM_CLICK, 0, 0);
    Pump();
    const auto t0 = Clock::now();
    c->OnSearchButton();
    if (!PumpUntil([&] { return !c->IsSearching(); }, 60000) ||
        !PumpUntil([&] { return !page.GetResults()->IsListPaintHeld(); }, 5000))
        return -1;
    Pump();
    page.GetResults()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    const auto t1 = Clock::now();
    rows = page.GetResults()->GetRowCount();
    return Ms(t0, t1);
}

std::vector<double> AxisRepaints(CRecordTimeAxis* axis, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        axis->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        times.push_back(Ms(t0, Clock::now()));
    }
    return times;
}

int BarCount(CRecordTimeAxis* axis)
{
    size_t n = 0;
    for (int row = 0; row < CRecordTimeAxis::kBarChannels; ++row)
        n += axis->GetBars(row).size();
    return static_cast<int>(n);
}

// Storage searches of `records` rows with the main thread probed: the worst delay of each search
// (Search to every row listed and painted), then a Stop pressed while one is being listed: from the
// press to the search ended.
void RunLarge(BenchPage& page, int deviceId, int records, int rounds)
{
    BenchProbe probe;
    if (!probe.Make()) {
        printf("no probe window\n");
        return;
    }
    CRecordConditionsPanel* c = page.GetConditions();
    CRecordResultsPanel* results = page.GetResults();
    page.SetVehicle(deviceId, -1);
    ::SendMessageW(::GetDlgItem(c->GetSafeHwnd(), IDC_RECCOND_STORAGE), BM_CLICK, 0, 0);
    Pump();
    std::vector<double> worst, stops;
    bool complete = true;
    int listed = 0;
    // Each search after the first clears as many rows first.
    for (int round = 0; round < rounds + 1; ++round) {
        probe.longest = 0;
        c->OnSearchButton();
        const bool ended = RunProbed(probe, [&] { return !c->IsSearching() && !results->IsListPaintHeld(); }, 120000);
        results->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        listed = results->GetRowCount();
        complete = complete && ended && listed == records;
        worst.push_back(probe.longest);
        printf("  search %d: %d rows, worst probe delay %.1f ms\n", round, listed, probe.longest);
    }
    char detail[160];
    snprintf(detail, sizeof(detail), "%d rows listed", listed);
    Report("worst probe delay, 100,000 records listed", worst, detail, BenchGoal::Under(200), complete);

    // Stop pressed once the first rows are listed, the answer pouring in.
    auto* bench = static_cast<BenchConditions*>(c);
    bool stopped = true;
    for (int round = 0; round < rounds; ++round) {
        c->OnSearchButton();
        if (!RunProbed(
                probe, [&] { return !c->IsSearching() || results->GetRowCount() > 0; }, 60000, true) ||
            !c->IsSearching()) {
            printf("  stop round %d: the search ended before the press\n", round);
            stopped = false;
            RunProbed(probe, [&] { return !results->IsListPaintHeld(); }, 5000);
            continue;
        }
        const int asked = bench->stopsAsked;
        const auto t0 = Clock::now();
        ::PostMessageW(c->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_RECCOND_SEARCH, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(c->GetSafeHwnd(), IDC_RECCOND_SEARCH)));
        if (!RunProbed(probe, [&] { return !c->IsSearching(); }, 10000)) {
            stopped = false;
            continue;
        }
        if (bench->stopsAsked == asked) {
            printf("  stop round %d: the search ended before the press\n", round);
            stopped = false;
            continue;
        }
        stops.push_back(Ms(t0, Clock::now()));
        printf("  stop round %d: %d rows when it ended\n", round, results->GetRowCount());
        RunProbed(probe, [&] { return !results->IsListPaintHeld(); }, 5000);
    }
    Report("Stop answered while 100,000 records list", stops, "", BenchGoal::Under(200), stopped);
}

// A storage search whose answer never ends: the page lists rows up to its limit, ends the search
// and says so. The working set once the rows are listed and the list and the axis drawn, beside the
// one before the search.
void RunMillion(BenchPage& page, CFakePlatform& platform, int deviceId)
{
    CRecordConditionsPanel* c = page.GetConditions();
    CRecordResultsPanel* results = page.GetResults();
    page.SetVehicle(deviceId, -1);
    ::SendMessageW(::GetDlgItem(c->GetSafeHwnd(), IDC_RECCOND_STORAGE), BM_CLICK, 0, 0);
    Pump();
    const double before = WorkingSetMb();
    platform.SetEndlessSearches(true);
    const auto t0 = Clock::now();
    c->OnSearchButton();
    const bool ended = PumpUntil([&] { return !c->IsSearching() && !results->IsListPaintHeld(); }, 900000);
    const double listMs = Ms(t0, Clock::now());
    platform.SetEndlessSearches(false);
    for (int view : {CRecordResultsPanel::kViewFiles, CRecordResultsPanel::kViewAxis}) {
        results->ShowTab(view);
        results->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    Pump();
    const int rows = results->GetRowCount();
    const double after = WorkingSetMb();
    CRecordTimeAxis* axis = results->GetAxis();
    if (axis)
        printf("  the axis of %d bars drawn in %.0f ms (median of 3)\n", BarCount(axis), Median(AxisRepaints(axis, 3)));
    printf("  endless answer: %d rows listed in %.1f s, then the search %s; working set %.1f MB before, %.1f MB "
           "after (%.0f bytes a row), peak %.1f MB\n",
           rows, listMs / 1000, c->IsSearching() ? "still ran" : "ended", before, after,
           rows ? (after - before) * 1048576.0 / rows : 0.0, PeakWorkingSetMb());
    char detail[160];
    snprintf(detail, sizeof(detail), "%d rows; %.1f MB before the search", rows, before);
    PrintFigure("recordsearch", "working set at 1,000,000 rows", "MB", {after}, BenchGoal::Under(300),
                ended && rows == static_cast<int>(kMaxRecordRows));
    printf("    (%s)\n", detail);
}

// The file list filled with `records` rows as the fake's made-up answer names them, then header
// clicks with one row and with every row picked, each click's longest probe delay.
void RunSort(BenchPage& page, const CFakeFleet::Vehicle& vehicle, int records, int rounds)
{
    BenchProbe probe;
    if (!probe.Make()) {
        printf("no probe window\n");
        return;
    }
    CRecordResultsPanel* results = page.GetResults();
    results->ShowTab(CRecordResultsPanel::kViewFiles);
    const auto f0 = Clock::now();
    results->SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
    for (int i = 0; i < records; ++i) {
        auto* row = new RecordRow();
        snprintf(row->info.szFileName, sizeof(row->info.szFileName), "/bench/%s/%06d.grec", vehicle.idno.c_str(), i);
        snprintf(row->info.szDevIdno, sizeof(row->info.szDevIdno), "%s", vehicle.idno.c_str());
        row->info.dwYear = 2026;
        row->info.dwMonth = 12;
        row->info.dwDay = 14;
        row->info.dwStart = static_cast<uint32_t>(static_cast<uint64_t>(i) * 86000 / static_cast<uint64_t>(records));
        row->info.dwEnd = row->info.dwStart + 60;
        row->info.dwChannel = static_cast<uint32_t>(i % std::max(1, vehicle.nChannels));
        row->info.dwSize = 299893 + static_cast<uint32_t>(i % 3) * 1048576;
        row->info.dwRecordType = i % 7 == 0 ? 1 : 0;
        row->info.dwLocation = 2;
        row->dwFileType = RECORD_FILE_VIDEO;
        row->dwLocation = 2;
        results->SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(row), 0);
        if (i % 4096 == 4095)
            Pump();
    }
    PumpUntil([&] { return !results->IsListPaintHeld(); }, 60000);
    Pump();
    HWND list = results->GetFileList().GetSafeHwnd();
    const int listed = ListView_GetItemCount(list);
    printf("  %d rows listed in %.1f s; working set %.1f MB\n", listed, Ms(f0, Clock::now()) / 1000, WorkingSetMb());
    struct Pick {
        const char* name;
        bool all;
    };
    const int columns[] = {6, 5, 0};
    const char* const columnNames[] = {"file name", "size", "time"};
    for (const Pick& pick : {Pick{"one row picked", false}, Pick{"every row picked", true}}) {
        ListView_SetItemState(list, -1, pick.all ? LVIS_SELECTED : 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (!pick.all)
            ListView_SetItemState(list, listed / 2, LVIS_SELECTED, LVIS_SELECTED);
        ListView_SetItemState(list, listed / 2, LVIS_FOCUSED, LVIS_FOCUSED);
        const int picked = static_cast<int>(ListView_GetSelectedCount(list));
        std::vector<double> worst;
        bool kept = true;
        for (int round = 0; round < rounds; ++round) {
            for (size_t c = 0; c < sizeof(columns) / sizeof(columns[0]); ++c) {
                NMLISTVIEW click = {};
                click.hdr.hwndFrom = list;
                click.hdr.idFrom = IDC_RECRES_FILES;
                click.hdr.code = LVN_COLUMNCLICK;
                click.iItem = -1;
                click.iSubItem = columns[c];
                probe.Start();
                RunProbed(probe, [] { return false; }, 50);
                probe.longest = 0;
                const auto t0 = Clock::now();
                results->SendMessage(WM_NOTIFY, IDC_RECRES_FILES, reinterpret_cast<LPARAM>(&click));
                const double handler = Ms(t0, Clock::now());
                // The probes that waited meanwhile are answered now.
                RunProbed(probe, [] { return false; }, 100);
                probe.Stop();
                worst.push_back(probe.longest);
                kept = kept && static_cast<int>(ListView_GetSelectedCount(list)) == picked;
                printf("  %s, %s header: %.0f ms in the click, worst probe delay %.0f ms, %d picked after it\n",
                       pick.name, columnNames[c], handler, probe.longest,
                       static_cast<int>(ListView_GetSelectedCount(list)));
            }
        }
        char what[96];
        snprintf(what, sizeof(what), "header click at %d rows, %s: worst probe delay", listed, pick.name);
        PrintFigure("recordsearch", what, "ms", worst, BenchGoal::Under(1000), kept && listed == records);
        printf("    (clicks on the file name, size and time headers; peak working set %.1f MB)\n", PeakWorkingSetMb());
    }
}

int ReceivedMs(CPlaybackSession* session);

// The picture at `targetMs` presented: the first one at or after the position, not one of the pictures
// before it that the seek decodes from the key frame on. While a stream starts over streamhub answers
// the asked position itself for both the picture and the received part, so the position alone counts
// only once something has been received past it.
bool AtPosition(CPlaybackSession* session, int targetMs)
{
    int t = 0;
    if (STREAMHUB_PBGetPlayTime(session->GetHandle(), &t) != 0)
        return false;
    return t >= targetMs && t <= targetMs + 1500 && (t != targetMs || ReceivedMs(session) > targetMs);
}

int ReceivedMs(CPlaybackSession* session)
{
    int t = 0;
    STREAMHUB_PBGetDownTime(session->GetHandle(), &t);
    return t;
}

int PlayMs(CPlaybackSession* session)
{
    int t = 0;
    STREAMHUB_PBGetPlayTime(session->GetHandle(), &t);
    return t;
}

// Seeks of a playback from its start: `inside` to a position already received, otherwise beyond it.
void RunSeeks(BenchPage& page, const RecordRow* row, int rounds, bool inside, std::vector<double>& seeks,
              std::vector<double>& starts)
{
    CPlaybackBar* bar = page.GetPlayback()->GetBar();
    const int64_t span = static_cast<int64_t>(row->info.dwEnd) - row->info.dwStart;
    for (int round = 0; round < rounds; ++round) {
        const auto s0 = Clock::now();
        page.GetResults()->OpenRecord(row);
        CPlaybackSession* session = bar->GetSession();
        if (!PumpUntil([&] { return PlayMs(session) > 0; }, 20000)) {
            printf("  round %d: no picture after the start\n", round);
            continue;
        }
        starts.push_back(Ms(s0, Clock::now()));
        int position = inside ? 0 : 60 + round * 3;
        if (inside) {
            // Two slider steps ahead of the picture, and received already.
            auto received = [&] {
                const int step = static_cast<int>(PlayMs(session) * 100 / (span * 1000)) + 2;
                if (CPlaybackSession::SeekMs(step, span, 100) + 2000 >= ReceivedMs(session))
                    return false;
                position = step;
                return true;
            };
            PumpUntil(received, 20000);
            if (!position) {
                printf("  round %d: too little received\n", round);
                bar->StopPlayback();
                continue;
            }
        }
        const int target = static_cast<int>(CPlaybackSession::SeekMs(position, span, 100));
        bar->GetSlider().SetPos(position);
        const auto t0 = Clock::now();
        bar->SeekToSlider();
        if (PumpUntil([&] { return AtPosition(session, target); }, 20000))
            seeks.push_back(Ms(t0, Clock::now()));
        else
            printf("  round %d: no picture at %d ms (now %d, received %d)\n", round, target, PlayMs(session),
                   ReceivedMs(session));
        bar->StopPlayback();
        Pump();
    }
}
}

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const bool searchOnly = argc > 3 && strcmp(argv[3], "search") == 0;
    const bool large = argc > 3 && strcmp(argv[3], "large") == 0;
    const bool sort = argc > 3 && strcmp(argv[3], "sort") == 0;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    static BenchServices services;
    CVideoServices::Install(&services);
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    if (STREAMHUB_Initialize(nullptr) != 0) {
        printf("streamhub did not start\n");
        return 1;
    }
    SYSTEMTIME day = {};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 14;
    // Two platforms: one answering every search with `records` made-up files, one with its ordinary day.
    CFakePlatform big, ordinary;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    o.clips = {VX_CLIP};
    o.records.year = day.wYear;
    o.records.month = day.wMonth;
    o.records.day = day.wDay;
    if (!ordinary.Start(o)) {
        printf("platform: %s\n", ordinary.Error().c_str());
        return 1;
    }
    o.records.searchRecords = records;
    if (!big.Start(o)) {
        printf("platform: %s\n", big.Error().c_str());
        return 1;
    }
    const CFakeFleet fleet = ordinary.Fleet();
    const CFakeFleet::Vehicle* vehicle = OnlineVehicle(fleet);
    if (!vehicle) {
        printf("no online vehicle of two channels\n");
        return 1;
    }
    AddFleet(fleet);
    STREAMHUB_SetSession("BENCH");

    HWND host = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 800,
                                nullptr, nullptr, nullptr, nullptr);
    BenchPage page(CWnd::FromHandle(host));
    if (!host || !page.Create(page.m_nIDTemplate, CWnd::FromHandle(host))) {
        printf("no display: the page could not be made\n");
        return 1;
    }
    page.ShowWindow(SW_SHOW);
    ::SetWindowPos(page.GetSafeHwnd(), nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    SetDay(page.GetConditions()->GetSafeHwnd(), day);
    Pump();
    printf("vehicle %s, %d channels; working set at the start %.1f MB\n", vehicle->idno.c_str(), vehicle->nChannels,
           PeakWorkingSetMb());
    char detail[160];
    CRecordTimeAxis* axis = page.GetResults()->GetAxis();

    if (sort) {
        RunSort(page, *vehicle, records, rounds);
        page.DestroyWindow();
        DestroyWindow(host);
        big.Stop();
        ordinary.Stop();
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 0);
        return 0;
    }

    if (large) {
        STREAMHUB_SetDirSvr("127.0.0.1", big.Port());
        RunMillion(page, big, vehicle->nId);
        RunLarge(page, vehicle->nId, records, rounds);
        page.DestroyWindow();
        DestroyWindow(host);
        big.Stop();
        ordinary.Stop();
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 0);
        return 0;
    }

    // Reference first: the ordinary day's files, then the big answer.
    std::vector<double> ordinarySearch, bigSearch, ordinaryAxis, bigAxis;
    int ordinaryRows = 0, bigRows = 0, ordinaryBars = 0, bigBars = 0;
    for (int round = 0; round < 3; ++round) {
        STREAMHUB_SetDirSvr("127.0.0.1", ordinary.Port());
        ordinarySearch.push_back(TimedSearch(page, vehicle->nId, ordinaryRows));
        ordinaryBars = BarCount(axis);
        const auto a = AxisRepaints(axis, rounds);
        ordinaryAxis.insert(ordinaryAxis.end(), a.begin(), a.end());
        STREAMHUB_SetDirSvr("127.0.0.1", big.Port());
        bigSearch.push_back(TimedSearch(page, vehicle->nId, bigRows));
        bigBars = BarCount(axis);
        const auto b = AxisRepaints(axis, rounds);
        bigAxis.insert(bigAxis.end(), b.begin(), b.end());
    }
    snprintf(detail, sizeof(detail), "%d rows, %d bars", bigRows, bigBars);
    Report("search to every row and bar", bigSearch, detail, BenchGoal::Under(3000), bigRows == records);
    snprintf(detail, sizeof(detail), "%d rows, %d bars", ordinaryRows, ordinaryBars);
    Report("  reference: an ordinary day", ordinarySearch, detail);
    snprintf(detail, sizeof(detail), "%d bars", bigBars);
    Report("axis repaint", bigAxis, detail, BenchGoal::Under(30));
    snprintf(detail, sizeof(detail), "%d bars", ordinaryBars);
    Report("  reference: an ordinary day's axis", ordinaryAxis, detail);
    printf("%-40s %9.1f MB\n", "peak working set after the searches", PeakWorkingSetMb());

    // Playback of the shortest normal file of at least ten minutes of the ordinary day.
    STREAMHUB_SetDirSvr("127.0.0.1", ordinary.Port());
    int rows = 0;
    TimedSearch(page, vehicle->nId, rows);
    std::optional<RecordRow> chosen;
    for (int i = 0; i < page.GetResults()->GetRowCount(); ++i) {
        const std::optional<RecordRow> row = page.GetResults()->GetRow(i);
        const uint32_t length = row->info.dwEnd - row->info.dwStart;
        if (row->info.dwRecordType == 0 && length >= 600 &&
            (!chosen || length < chosen->info.dwEnd - chosen->info.dwStart))
            chosen = row;
    }
    if (!chosen && !searchOnly) {
        printf("no file of ten minutes to play\n");
    } else if (chosen && !searchOnly) {
        std::vector<double> inside, beyond, starts;
        RunSeeks(page, &*chosen, rounds, true, inside, starts);
        RunSeeks(page, &*chosen, rounds, false, beyond, starts);
        snprintf(detail, sizeof(detail), "file of %u s at 8x", chosen->info.dwEnd - chosen->info.dwStart);
        Report("seek inside the received part", inside, detail, BenchGoal::Under(300),
               inside.size() == static_cast<size_t>(rounds));
        Report("seek beyond the received part", beyond, "", BenchGoal::Under(1000),
               beyond.size() == static_cast<size_t>(rounds));
        Report("  reference: first picture of a start", starts, "from the row opened");
    }
    printf("%-40s %9.1f MB\n", "peak working set", PeakWorkingSetMb());

    page.DestroyWindow();
    DestroyWindow(host);
    big.Stop();
    ordinary.Stop();
    fflush(stdout);
    // As the test programs do: end here rather than wait on the libraries' teardown.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
