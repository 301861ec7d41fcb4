// The client against answers that have no end of their own, each run in a process of its own with the
// fake platform in it (its share of the memory is the streaming of one answer) and the client's window
// over the real linkdesk:
//  - track: a vehicle's day of 2,000,000 well-formed points (10 m apart on a circle of 5 km, 23 a
//    second), asked through the track playback panel; the query is ended at its bound of points;
//  - fence: a track-in-fence answer whose visits never end, asked through the fence dialog; the query
//    is ended at its bound of rows.
// Once the query has ended, the process's peak working set is read (goal < 450 MB); then its window is
// sent WM_CLOSE and the time until the process has ended is taken (goal < 10 s).
// Usage (under a display): bench_trackbound.exe track|fence
//   (run by itself as: bench_trackbound.exe client track|fence EVENT, the measured process)
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "benchfleet.h"
#include "benchlogin.h"
#include "benchutil.h"
#include "cdialog.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "devices/dlgvehiclepicker.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "langtable.h"
#include "linkdesk.h"
#include "map/dlgfencetrackquery.h"
#include "map/dlgtrackplayback.h"
#include "map/geoqueryres.h"
#include "map/gpsdatafiles.h"
#include "map/mappanelsres.h"
#include "map/trackquery.h"
#include "paths.h"

namespace {
using Clock = std::chrono::steady_clock;
const wchar_t kHostTitle[] = L"vexra bound bench";
const uint64_t kTrackPoints = 2000000;
const double kWorkingSetGoalMb = 450;
const double kCloseGoalMs = 10000;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The top-level window the panel or dialog lives in: its close ends the program, as the main window's does,
// once its children are gone too (a child's destroy drains its own queued messages, and a quit already
// posted would go with them).
class CHost : public CDialog {
public:
    CHost() : CDialog(IDD_FIXED_GPS) {}

protected:
    void PostNcDestroy() override
    {
        CDialog::PostNcDestroy();
        PostQuitMessage(0);
    }
};

class CBoundPanel : public CDlgTrackPlayback {
public:
    std::vector<std::wstring> told;

protected:
    int ShowMessage(int textId, int) override
    {
        told.push_back(L"message " + std::to_wstring(textId));
        return IDOK;
    }
    void ShowText(LPCWSTR text) override { told.push_back(text); }
    bool ChooseVehicle(int&) override { return false; }
};

class CBoundFence : public CDlgFenceTrackQuery {
public:
    std::vector<std::wstring> told;

protected:
    void ShowMessage(int textId) override { told.push_back(L"message " + std::to_wstring(textId)); }
    void ShowText(const CString& text) override { told.push_back(text.GetString()); }
};

void SetRange(HWND dialog, const int ids[4], const SYSTEMTIME& start, const SYSTEMTIME& end)
{
    for (int i = 0; i < 4; ++i)
        ::SendDlgItemMessageW(dialog, ids[i], DTM_SETSYSTEMTIME, GDT_VALID,
                              reinterpret_cast<LPARAM>(i < 2 ? &start : &end));
}

// Messages until `done` holds (true) or the loop was told to quit (false).
bool PumpWhile(const std::function<bool()>& done)
{
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void PumpToQuit()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The measured process: the query asked, the state at its end printed, `ready` set, then the window's
// messages until it is closed.
int RunClient(const std::string& mode, const char* eventName)
{
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    if (!ready) {
        printf("no event %s\n", eventName);
        return 1;
    }
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.fleet = 8;
    if (!BenchStartAndLogIn(platform, o))
        return 1;
    CLangTable::GetInstance()->SetLanguageFile(CString(GetProgramFolder()) + L"Language\\english");
    BenchStoreFleetWithGroups(platform.Fleet());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vexra-trackbound-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    CGpsDataFiles::GetInstance().PrepareFolder(folder.c_str(), L"127.0.0.1", L"bench");

    CHost host;
    if (!host.Create(IDD_FIXED_GPS, nullptr)) {
        printf("no host window\n");
        return 1;
    }
    host.SetWindowText(kHostTitle);
    host.ShowWindow(SW_SHOW);
    const Clock::time_point start = Clock::now();
    int result = 1;
    if (mode == "track") {
        const int64_t day = CFakeTracks::Seconds(BenchDay(0));
        platform.SetTrackScript(kTrackPoints, [day](const std::string& idno, uint64_t i) {
            const double angle = static_cast<double>(i % 3142) * 2 * 3.14159265358979 / 3142;
            return CFakeTracks::PointRow(idno, day + static_cast<int64_t>(i / 23),
                                         113900000 + static_cast<int32_t>(std::lround(std::cos(angle) * 48600)),
                                         22500000 + static_cast<int32_t>(std::lround(std::sin(angle) * 44900)));
        });
        auto* panel = new CBoundPanel;  // destroyed with the host, and not freed: the process ends
        if (!panel->Create(IDD_TRACK_PLAYBACK, &host)) {
            printf("no panel\n");
            return 1;
        }
        panel->ShowWindow(SW_SHOW);
        panel->SetVehicle(platform.Fleet().Vehicles()[0].nId);
        const int ids[4] = {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_START_TIME, IDC_TRKPLAY_END_DATE,
                            IDC_TRKPLAY_END_TIME};
        SetRange(panel->m_hWnd, ids, BenchDay(0), BenchDay(23, 59, 59));
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_SEARCH, BN_CLICKED), 0);
        const bool ended = PumpWhile([&] { return !panel->GetQuery().IsRunning(); });
        const size_t files = CGpsDataFiles::GetInstance().FindFiles().size();
        printf("track query ended after %.0f ms: %zu points kept, %zu GPS files stored, told:", Ms(start, Clock::now()),
               panel->GetKeptPoints().size(), files);
        for (const std::wstring& t : panel->told)
            printf(" \"%ls\"", t.c_str());
        printf("\n");
        result = ended && panel->told.size() == 1 && files == 0 &&
                         panel->GetKeptPoints().size() <= CTrackQuery::kMaxPoints
                     ? 0
                     : 2;
    } else {
        platform.SetFenceVisits(CFakePlatform::kEndlessRows);
        auto* dialog = new CBoundFence;
        if (!dialog->Create(CDlgFenceTrackQuery::IDD, &host)) {
            printf("no dialog\n");
            return 1;
        }
        MapMarkerRecord fence = {};
        fence.nType = 4;
        strcpy(fence.szLongitude, "113.890000,113.910000,113.910000,113.890000");
        strcpy(fence.szLatitude, "22.490000,22.490000,22.510000,22.510000");
        dialog->SetFence(fence);
        dialog->ShowWindow(SW_SHOW);
        const int ids[4] = {IDC_FENCE_START_DATE, IDC_FENCE_START_TIME, IDC_FENCE_END_DATE, IDC_FENCE_END_TIME};
        SetRange(dialog->m_hWnd, ids, BenchDay(0), BenchDay(23, 59, 59));
        PumpWhile([] { return true; });
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        const bool ended = PumpWhile([&] { return !dialog->IsQueryRunning(); });
        const int rows = dialog->GetResultList().GetItemCount();
        printf("fence query ended after %.0f ms: %d rows listed, told:", Ms(start, Clock::now()), rows);
        for (const std::wstring& t : dialog->told)
            printf(" \"%ls\"", t.c_str());
        printf("\n");
        result = ended && dialog->told.size() == 1 && rows == static_cast<int>(CFenceTrackQuery::kMaxRows) ? 0 : 2;
    }
    fflush(stdout);
    SetEvent(ready);
    PumpToQuit();
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    return result;
}

struct FoundWindow {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindHost(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<FoundWindow*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {0};
    GetWindowTextW(window, title, 64);
    if (process == found->process && wcscmp(title, kHostTitle) == 0) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

int Measure(const std::string& mode)
{
    const char* what = mode == "track" ? "2,000,000-point track answer" : "endless track-in-fence answer";
    char eventName[64];
    snprintf(eventName, sizeof eventName, "Local\\vexra-trackbound-%lu", GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" client " + mode + " " + eventName;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    fflush(stdout);
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        printf("the client process did not start (%lu)\n", GetLastError());
        return 1;
    }
    const Clock::time_point started = Clock::now();
    HANDLE both[2] = {ready, pi.hProcess};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 600000);
    std::vector<double> peak, toExit;
    bool reached = woke == WAIT_OBJECT_0;
    if (!reached) {
        printf("the query did not end (%s)\n", woke == WAIT_OBJECT_0 + 1 ? "the client ended first" : "10 minutes");
        TerminateProcess(pi.hProcess, 3);
    } else {
        printf("%-40s %9.0f ms\n", "start to the query ended", Ms(started, Clock::now()));
        PROCESS_MEMORY_COUNTERS pmc = {};
        pmc.cb = sizeof pmc;
        if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) {
            peak.push_back(pmc.PeakWorkingSetSize / 1048576.0);
            printf("%-40s %9.1f MB (now %.1f MB)\n", "peak working set", peak.back(), pmc.WorkingSetSize / 1048576.0);
        }
        FoundWindow found = {pi.dwProcessId, nullptr};
        EnumWindows(FindHost, reinterpret_cast<LPARAM>(&found));
        if (!found.window) {
            printf("no window to close\n");
            TerminateProcess(pi.hProcess, 3);
        } else {
            const Clock::time_point sent = Clock::now();
            PostMessageW(found.window, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) {
                toExit.push_back(Ms(sent, Clock::now()));
                printf("%-40s %9.0f ms\n", "WM_CLOSE to the process ended", toExit.back());
            } else {
                printf("the process had not ended 60 s after WM_CLOSE\n");
                TerminateProcess(pi.hProcess, 3);
            }
        }
    }
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    const bool bounded = reached && code == 0;
    if (reached && code != 0)
        printf("the client ended with %lu: the bound or its notice was not as expected\n", code);
    const std::string bench = mode == "track" ? "tracklarge" : "fencelarge";
    PrintFigure(bench.c_str(), (std::string(what) + ": peak working set").c_str(), "MB", peak,
                BenchGoal::Under(kWorkingSetGoalMb), bounded);
    PrintFigure(bench.c_str(), (std::string(what) + ": WM_CLOSE to the process ended").c_str(), "ms", toExit,
                BenchGoal::Under(kCloseGoalMs), bounded);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    return bounded ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "client") == 0)
        return RunClient(argv[2], argv[3]);
    const std::string mode = argc > 1 ? argv[1] : "track";
    if (mode != "track" && mode != "fence") {
        fprintf(stderr, "usage: bench_trackbound.exe track|fence\n");
        return 2;
    }
    return Measure(mode);
}
