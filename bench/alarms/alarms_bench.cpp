// The program's main window under Xvfb, logged in through linkdesk to the fake platform in this process
// with a large fleet, takes two alarm bursts from the platform's console ("burst RATE SECONDS"): the
// alarms it handles (listed, linked, stored) and how long after the burst's end the last one is in, the
// main thread's delay on a probe another thread posts every 100 ms (as bench/livecells), and the
// process's working set after each burst (the fake platform's share included). One run; the script
// (bench/alarms.sh) runs it several times and prints the medians beside the goals.
// The last line is "result handled1 sent1 catchup1-ms handled2 sent2 catchup2-ms probe-median probe-max
// ws1-MB ws2-MB".
// Usage: bench_alarms.exe [fleet] [rate] [seconds]
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "core/apppaths.h"
#include "benchutil.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "devices/devstore.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "linkdesk.h"
#include "mainprobe.h"
#include "platformsession.h"
#include "programresources.h"
#include "shell/shellservices.h"
#include "tempfolder.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "alarms/vehialarmchannel.h"

namespace {
const UINT kProbeMessage = WM_APP + 7;
using Clock = std::chrono::steady_clock;

std::mutex g_lock;
std::vector<double> g_delays;
std::vector<Clock::time_point> g_posted;

LRESULT CALLBACK ProbeProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbeMessage) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> g(g_lock);
        g_delays.push_back(std::chrono::duration<double, std::milli>(now - g_posted.at(wParam)).count());
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

double WorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    return memory.WorkingSetSize / 1048576.0;
}

// Counts the alarms the window has handled, after its own handling.
// Counts the alarms the window has handled, after its own handling, with the time of the latest and
// the time its handling took.
class AlarmCountingWindow : public MainProbe {
public:
    uint64_t handled = 0;
    Clock::time_point lastHandled;
    double handlingMs = 0;
    double slowestMs = 0;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const bool alarm = message == kAlarmMessage && wParam == kAlarmCodeAlarm;
        const Clock::time_point start = Clock::now();
        const BOOL result = MainProbe::OnAppMessage(message, wParam, lParam, pResult);
        if (alarm) {
            ++handled;
            lastHandled = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(lastHandled - start).count();
            handlingMs += ms;
            slowestMs = std::max(slowestMs, ms);
        }
        return result;
    }
};

struct Burst {
    uint64_t handled = 0;
    uint64_t sent = 0;
    double catchUpMs = -1;  // from the burst's end until the last alarm was handled; -1 never
    double workingSetMb = 0;
};
}  // namespace

int main(int argc, char** argv)
{
    const int fleet = argc > 1 ? atoi(argv[1]) : 1000;
    const int rate = argc > 2 ? atoi(argv[2]) : 1000;
    const int seconds = argc > 3 ? atoi(argv[3]) : 10;
    ProgramResources resources;
    if (!resources.module) {
        fprintf(stderr, "vexra.exe is not beside the benchmark\n");
        return 1;
    }
    TempFolder data;
    const std::wstring folder = std::wstring(data.Path()).substr(0, data.Path().size() - 1);
    CAppPaths::GetInstance().SetFolders(folder.c_str(), GetProgramFolder());
    GetAppSettings().Init(folder.c_str(), GetProgramFolder());
    CUiColorStore::GetInstance().LoadColors();
    CClientOptions::GetInstance().SetLayoutMode(0);
    SetDisplayFlags({});
    const uint32_t allRights[2] = {0, 0};
    CRightList::GetInstance().SetFromServer(allRights, sizeof allRights);

    CFakePlatform platform;
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = fleet;
    options.tickMs = 0;
    if (!platform.Start(options)) {
        fprintf(stderr, "the fake platform did not start: %s\n", platform.Error().c_str());
        return 1;
    }
    LINKDESK_Initialize();
    LINKDESK_MCStartWork();
    if (LoginToPlatform(platform) != GPS_LOGIN_SUCCESS) {
        fprintf(stderr, "the login failed\n");
        return 1;
    }
    MergeFleet(platform.Fleet());
    size_t online = 0;
    for (const auto& v : platform.Fleet().Vehicles())
        online += v.bOnline ? 1 : 0;

    CClientApp app;
    app.SetLoggedIn(L"127.0.0.1", L"operator");
    AlarmCountingWindow window;
    app.m_pMainWnd = &window;
    InstallProgramServices();
    Burst bursts[2];
    std::vector<double> delays;
    window.body = [&](MainProbe&) {
        WNDCLASSW probeClass = {};
        probeClass.lpfnWndProc = ProbeProc;
        probeClass.hInstance = GetModuleHandleW(nullptr);
        probeClass.lpszClassName = L"BenchAlarmProbe";
        RegisterClassW(&probeClass);
        HWND probe = CreateWindowExW(0, probeClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     probeClass.hInstance, nullptr);
        // The window settles (subscriptions, first paints) before anything is measured.
        PumpUntil([] { return false; }, 3000);
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop) {
                Sleep(100);
                size_t index;
                {
                    std::lock_guard<std::mutex> g(g_lock);
                    index = g_posted.size();
                    g_posted.push_back(Clock::now());
                }
                PostMessageW(probe, kProbeMessage, index, 0);
            }
        });
        for (Burst& burst : bursts) {
            const uint64_t sentBefore = platform.BurstAlarmCount();
            const uint64_t handledBefore = window.handled;
            std::string answer;
            platform.Command("burst " + std::to_string(rate) + " " + std::to_string(seconds), answer);
            if (!answer.empty())
                fprintf(stderr, "console: %s\n", answer.c_str());
            // The burst's end as its own thread sees it, whatever the main thread is doing meanwhile.
            std::atomic<bool> over{false};
            Clock::time_point ended;
            std::thread watcher([&] {
                while (platform.IsBurstRunning())
                    Sleep(1);
                ended = Clock::now();
                over = true;
            });
            PumpUntil([&] { return over.load(); }, static_cast<DWORD>(seconds) * 1000 + 60000);
            watcher.join();
            burst.sent = platform.BurstAlarmCount() - sentBefore;
            Clock::time_point changed = Clock::now();
            uint64_t seen = window.handled;
            // In when every alarm sent is handled; else the count has stood still for 5 s.
            PumpUntil(
                [&] {
                if (window.handled != seen) {
                    seen = window.handled;
                    changed = Clock::now();
                }
                return window.handled - handledBefore >= burst.sent || Clock::now() - changed > std::chrono::seconds(5);
                },
                120000);
            burst.handled = window.handled - handledBefore;
            if (burst.handled >= burst.sent)
                burst.catchUpMs =
                    std::max(0.0, std::chrono::duration<double, std::milli>(window.lastHandled - ended).count());
            PumpUntil([] { return false; }, 1000);
            burst.workingSetMb = WorkingSetMb();
        }
        stop = true;
        poster.join();
        Pump();
        {
            std::lock_guard<std::mutex> g(g_lock);
            delays = g_delays;
        }
        DestroyWindow(probe);
    };
    window.SignalLogin(1);
    window.DoModal();
    RemoveProgramServices();
    app.m_pMainWnd = nullptr;
    LINKDESK_LogoutDirSvr();
    LINKDESK_MCStopWork();
    LINKDESK_UnInitialize();
    platform.Stop();

    const double probeMax = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    printf("fleet %d (%zu online), bursts of %d alarms a second for %d s\n", fleet, online, rate, seconds);
    for (int i = 0; i < 2; ++i)
        printf("burst %d: %llu of %llu alarms handled, the last %s, working set %.1f MB\n", i + 1,
               static_cast<unsigned long long>(bursts[i].handled), static_cast<unsigned long long>(bursts[i].sent),
               bursts[i].catchUpMs < 0 ? "never"
                                       : (std::to_string(static_cast<int>(bursts[i].catchUpMs)) +
                                          " ms after the burst's end")
                                             .c_str(),
               bursts[i].workingSetMb);
    printf("alarm handling on the main thread: %.2f ms each on average, slowest %.1f ms\n",
           window.handled ? window.handlingMs / window.handled : 0.0, window.slowestMs);
    printf("main thread's delay on a posted probe (%zu probes): median %.1f ms, max %.1f ms\n", delays.size(),
           Median(delays), probeMax);
    printf("result %llu %llu %.1f %llu %llu %.1f %.2f %.2f %.2f %.2f\n",
           static_cast<unsigned long long>(bursts[0].handled), static_cast<unsigned long long>(bursts[0].sent),
           bursts[0].catchUpMs, static_cast<unsigned long long>(bursts[1].handled),
           static_cast<unsigned long long>(bursts[1].sent), bursts[1].catchUpMs, Median(delays), probeMax,
           bursts[0].workingSetMb, bursts[1].workingSetMb);
    fflush(stdout);
    CDevStore::GetInstance().DeleteAll();
    return 0;
}
