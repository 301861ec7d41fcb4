// The configuration panel's record search (tunedeck_5.dll in the remote configuration dialog) against
// the fake platform in-process and the real linkdesk:
// - a day's search of channel 1 as the fake device lists it: batches, rows, time;
// - a search of 600 recordings in 100 batches (goal: every row within 10 s, under 100 ms a batch). The
//   fake device lists a day's files (a few dozen), so each batch goes to it through the dialog's host
//   and linkdesk as a real search of that day, and its reply is then replaced by the batch of a list of
//   600 made here by hand from the device's entry table;
// each the median of the rounds, with the peak working set.
// Usage (under a display): bench_devsearch.exe [rounds] [recordings]   (5, 600)
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "benchdevconfig.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double PeakWorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PeakWorkingSetSize / 1048576.0;
}

// The panel's window that holds a control and is shown.
HWND ShownChildWith(HWND panel, int id)
{
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, id) && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            return child;
    }
    return nullptr;
}

// Shows the record search page: the tree's last item but one (the two searches close the tree), whatever
// labels the language file gives; its window.
HWND ShowRecordSearch(HWND panel)
{
    HWND tree = GetDlgItem(panel, 2000);
    HTREEITEM last = nullptr;
    for (HTREEITEM item = TreeView_GetChild(tree, TreeView_GetRoot(tree)); item;
         item = TreeView_GetNextSibling(tree, item))
        last = item;
    HTREEITEM record = last ? TreeView_GetPrevSibling(tree, last) : nullptr;
    if (!record)
        return nullptr;
    TreeView_SelectItem(tree, record);
    return ShownChildWith(panel, 1558);
}

// The 600-entry list: the device's entry table (path [128], start and end as u16 year and five bytes,
// a 32-bit size, a spare byte), written by hand.
std::vector<std::string> MadeList(int count, int year, int month, int day)
{
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
        std::string e(147, '\0');
        const int second = i * 86399 / count, hour = second / 3600, minute = second / 60 % 60;
        char path[128];
        snprintf(path, sizeof(path), "/mnt/sd1/record/%04d%02d%02d/CH01-%02d%02d%02d.mdv", year, month, day, hour,
                 minute, second % 60);
        memcpy(&e[0], path, strlen(path));
        const uint8_t times[14] = {uint8_t(year),        uint8_t(year >> 8),
                                   uint8_t(month),       uint8_t(day),
                                   uint8_t(hour),        uint8_t(minute),
                                   uint8_t(second % 60), uint8_t(year),
                                   uint8_t(year >> 8),   uint8_t(month),
                                   uint8_t(day),         uint8_t(hour),
                                   uint8_t(minute),      59};
        memcpy(&e[128], times, 14);
        const uint32_t size = 1048576u + uint32_t(i);
        memcpy(&e[142], &size, 4);
        list.push_back(e);
    }
    return list;
}

// The panel's exchanges go to the dialog's own host (linkdesk and the fake device); a search reply is
// then replaced by the batch of the made list the criteria ask for.
struct Relay {
    void* host = nullptr;
    const std::vector<std::string>* list = nullptr;
    int batches = 0;
    std::vector<double> batchMs;
    static int __stdcall Exchange(int mode, TransparentData* in, TransparentData* out, void* user)
    {
        Relay& r = *static_cast<Relay*>(user);
        const Clock::time_point start = Clock::now();
        const int result = CDlgDevConfig::TransparentExchange(mode, in, out, r.host);
        const uint32_t command = uint32_t(in->data[9]) << 8 | in->data[10];
        if (command != 0x2D00 || !r.list || result == 0 || in->nLength != 36)
            return result;
        uint32_t first = 0;
        memcpy(&first, &in->data[14 + 16], 4);
        std::string payload(8, '\0');
        uint32_t n = 0;
        for (size_t k = first ? first - 1 : 0; k < r.list->size() && n < 6; ++k, ++n)
            payload += (*r.list)[k];
        const uint32_t total = uint32_t(r.list->size());
        memcpy(&payload[0], &total, 4);
        memcpy(&payload[4], &n, 4);
        const uint8_t head[14] = {
            0xAB, 0xBA, 0x3A, 0xA3, 1, 0, 1, 0, 0, 0x2D, 0, 1, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
        std::string frame(reinterpret_cast<const char*>(head), 14);
        frame += payload;
        unsigned sum = 0;
        for (unsigned char c : frame)
            sum += c;
        frame += char(sum >> 8);
        frame += char(sum);
        memset(out->data, 0, sizeof(out->data));
        memcpy(out->data, frame.data(), frame.size());
        out->nLength = uint32_t(frame.size());
        ++r.batches;
        r.batchMs.push_back(Ms(start, Clock::now()));
        return result;
    }
};

struct Search {
    double ms = 0;
    int rows = 0;
    size_t requests = 0;
};

// One search from the panel's Refresh button ("查询"), the day and channel 1 as the page shows them.
Search RunSearch(HWND panel, HWND page, CFakePlatform& platform, const std::string& idno)
{
    Search s;
    const size_t before = platform.DeviceTranscript(idno).size();
    const Clock::time_point start = Clock::now();
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, 1004)));
    s.ms = Ms(start, Clock::now());
    s.rows = int(SendDlgItemMessageW(page, 1558, LVM_GETITEMCOUNT, 0, 0));
    s.requests = platform.DeviceTranscript(idno).size() - before;
    return s;
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int recordings = argc > 2 ? std::max(1, atoi(argv[2])) : 600;
    CFakePlatform platform;
    if (!BenchStartAndLogIn(platform))
        return 1;
    const CFakeFleet fleet = platform.Fleet();
    const CFakeFleet::Vehicle* vehicle = BenchConfigVehicle(fleet);
    if (!vehicle)
        return 1;
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    const std::vector<std::string> list = MadeList(recordings, today.wYear, today.wMonth, today.wDay);

    std::vector<double> dayMs, bigMs, perBatch, slowestBatch;
    Search day, big;
    for (int round = 0; round < rounds; ++round) {
        CBenchDevConfig dlg;
        dlg.SetDeviceId(vehicle->nId);
        if (!dlg.Create(CDlgDevConfig::IDD, nullptr)) {
            printf("the dialog was not made\n");
            return 1;
        }
        HWND panel = nullptr;
        if (!PumpUntil([&] { return (panel = dlg.GetPanelWnd()) != nullptr; }, 20000)) {
            printf("no panel\n");
            return 1;
        }
        HWND page = ShowRecordSearch(panel);
        HMODULE module = GetModuleHandleW(L"tunedeck_5.dll");
        auto setConfig = module ? reinterpret_cast<int(__stdcall*)(ConfigExchangeCallback, ConfigFileCallback, void*)>(
                                      reinterpret_cast<void*>(GetProcAddress(module, "MDVR_SetConfigFunction")))
                                : nullptr;
        if (!page || !setConfig) {
            printf("no record search page in the panel\n");
            return 1;
        }
        day = RunSearch(panel, page, platform, vehicle->idno);
        dayMs.push_back(day.ms);

        Relay relay;
        relay.host = &dlg;
        relay.list = &list;
        setConfig(&Relay::Exchange, nullptr, &relay);
        big = RunSearch(panel, page, platform, vehicle->idno);
        bigMs.push_back(big.ms);
        if (!relay.batchMs.empty()) {
            perBatch.push_back(Median(relay.batchMs));
            slowestBatch.push_back(*std::max_element(relay.batchMs.begin(), relay.batchMs.end()));
        }
        dlg.DestroyWindow();
    }
    printf(
        "record search of %s's channel 1 through the panel, its host, linkdesk and the fake device, %d rounds "
        "(medians)\n",
        vehicle->idno.c_str(), rounds);
    printf("  the day as the device lists it: %3d rows in %3zu batches %9.1f ms\n", day.rows, day.requests,
           Median(dayMs));
    printf("  %d recordings: %d rows in %zu batches (last round)\n", recordings, big.rows, big.requests);
    PrintFigure("devsearch", "all recordings listed", "ms", bigMs, BenchGoal::Under(10000), big.rows == recordings);
    PrintFigure("devsearch", "one batch, the round trip", "ms", perBatch, BenchGoal::Under(100));
    PrintFigure("devsearch", "slowest batch", "ms", slowestBatch);
    printf("  peak working set:               %9.1f MB\n", PeakWorkingSetMb());
    BenchLogOutAndStop(platform);
    return 0;
}
