// Record downloads on loopback against the fake platform in-process, with the real streamhub:
// - one recording of N MB (100 by default, the fake's bench size) downloaded through the download
//   list's queue and a file download posting to a window of the main thread: the rate (goal
//   >= 20 MB/s), beside a plain copy of the finished file on the same disk;
// - the main thread's delay on a probe posted every 10 ms from another thread while the progress
//   statuses arrive (goal: < 100 ms at the worst), beside the same probe with no download running.
// Each figure is the median of the rounds. Usage (under a display): bench_downloads.exe [MB] [rounds]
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
#include "video/records/downloadqueue.h"
#include "fakedownloads.h"
#include "fakeplatform.h"
#include "video/core/filedownload.h"
#include "video/records/recordmessages.h"
#include "streamhub.h"
#include "benchutil.h"

namespace {
using Clock = std::chrono::steady_clock;
// Private to this bench. It shares the window procedure with the download's status message, so the
// two numbers must differ.
const UINT kProbe = WM_APP + 1;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The queue's answers: the statuses come to the bench window; nothing is shown.
class BenchHost : public CDownloadQueue::Host {
public:
    HWND wnd = nullptr;
    CDownloadTask* MakeDownload(int fileType) override
    {
        auto* d = new CFileDownload(fileType);
        // The download reports to this window, so its statuses wait in the same queue of the main
        // thread as the probes, and Proc hands them to the queue's OnStatus.
        d->SetOwner(wnd, WM_RECORD_DOWNLOAD_STATUS);
        return d;
    }
    void OnItemAdded(int) override {}
    void OnItemChanged(int) override { ++changes; }
    void OnItemRemoved(int) override {}
    void SetSpeedTimer(bool) override {}
    void ShowNotice(const CString&, const CString&) override {}
    // Keeps the last text, which main prints if a round does not end as finished.
    void AddSystemEvent(int, const CString& text) override { failure = text; }
    void ShowPicture(const CString&, const RecordFileInfo&) override {}
    CString GetVehicleName(const RecordFileInfo&) override { return CString(); }
    long changes = 0;
    CString failure;
};

// Switches for Proc as well as pointers: null means there is no queue to inform or no list to
// fill. They point at locals of main, so each must be cleared before its target goes out of scope.
// Proc runs on the main thread, which also sets them, so they need no lock.
CDownloadQueue* g_queue = nullptr;
std::vector<double>* g_delays = nullptr;
std::vector<double>* g_when = nullptr;
Clock::time_point g_begin;

LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RECORD_DOWNLOAD_STATUS && g_queue) {
        g_queue->OnStatus(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == kProbe && g_delays) {
        // The probe carries its own posting time as the raw tick count of the steady clock. Both
        // ends are in one process, so the time point can be rebuilt from it.
        const auto sent = Clock::time_point(Clock::duration(static_cast<Clock::rep>(lParam)));
        g_delays->push_back(Ms(sent, Clock::now()));
        if (g_when)
            g_when->push_back(Ms(g_begin, sent));
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

// Posts a probe every 10 ms until stopped.
struct Prober {
    explicit Prober(HWND wnd)
        : thread([this, wnd] {
              while (!stop) {
                  PostMessageW(wnd, kProbe, 0, static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
                  // The pause comes after the post, so the interval is 10 ms plus the time the
                  // post itself takes.
                  Sleep(10);
              }
          })
    {
    }
    // Joining here means that nothing is posted once the enclosing block has ended. Probes already
    // in the window's queue stay there.
    ~Prober()
    {
        stop = true;
        thread.join();
    }
    // Must stay declared before the thread: members are built in this order, and the lambda reads
    // the flag as soon as the thread starts.
    std::atomic<bool> stop{false};
    std::thread thread;
};

}

int main(int argc, char** argv)
{
    const int mb = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CFakePlatform platform;
    CFakePlatform::Options o;
    o.port = 0;
    o.tickMs = 0;
    o.fleet = 4;
    o.records.searchRecords = 1;
    // Megabytes of 2^20 bytes: 100 gives 104,857,600. The field has 32 bits, so the argument has
    // to stay below 4096.
    o.records.downloads.benchBytes = static_cast<uint32_t>(mb) << 20;
    if (!platform.Start(o)) {
        fprintf(stderr, "fake platform: %s\n", platform.Error().c_str());
        return 1;
    }
    STREAMHUB_Initialize(nullptr);
    STREAMHUB_SetDirSvr("127.0.0.1", platform.Port());
    STREAMHUB_SetSession("BENCH");
    const std::string idno = platform.Fleet().Vehicles().front().idno;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BenchDownloads";
    RegisterClassW(&wc);
    // A message-only window: it never appears on screen, but posted messages reach it through the
    // queue of the thread that created it, here the main thread.
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"bench-download.grec";
    const std::wstring copy = std::wstring(temp) + L"bench-download-copy.grec";

    RecordRow row;
    memset(&row, 0, sizeof(row));
    snprintf(row.info.szFileName, sizeof(row.info.szFileName), "/bench/%s/%06u.grec", idno.c_str(), 0u);
    strncpy(row.info.szDevIdno, idno.c_str(), sizeof(row.info.szDevIdno) - 1);
    // The day and the size of this row are repeated in the RecordingBytes call below, so change
    // them together or the printed making time belongs to another file.
    row.info.dwYear = 2026;
    row.info.dwMonth = 1;
    row.info.dwDay = 1;
    row.info.dwEnd = 60;
    row.info.dwSize = static_cast<uint32_t>(mb) << 20;
    row.info.dwLocation = 2;
    row.dwFileType = 2;
    row.dwLocation = 2;

    // What the fake spends making the file it serves, once per transfer.
    {
        CFakeRecordings::File f{"x", 0, 1, 0, 60, 0, 2, static_cast<uint32_t>(mb) << 20};
        const auto begin = Clock::now();
        const std::string bytes = CFakeDownloads::RecordingBytes(platform.Recordings(),
                                                                 platform.Fleet().Vehicles().front(), f, 2026, 1, 1);
        printf("the fake makes the %zu bytes it serves in %.0f ms\n", bytes.size(), Ms(begin, Clock::now()));
    }
    // The probe alone first.
    std::vector<double> idle;
    {
        g_delays = &idle;
        Prober prober(wnd);
        const auto until = Clock::now() + std::chrono::milliseconds(1000);
        while (Clock::now() < until) {
            Pump();
            // Waits for a new message, but no longer than 5 ms, so that the loop neither spins nor
            // misses its end time.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        g_delays = nullptr;
        Pump();
    }

    std::vector<double> rates, copyRates, worst, medians;
    for (int r = 0; r < rounds; ++r) {
        DeleteFileW(path.c_str());
        BenchHost host;
        // Has to be set before Add, because MakeDownload passes it to the download as the receiver
        // of its statuses.
        host.wnd = wnd;
        CDownloadQueue queue(host);
        g_queue = &queue;
        std::vector<double> delays, when;
        // Room for about 1,000 s of probes at one per 10 ms, so that the lists do not reallocate
        // inside Proc while delays are being measured.
        delays.reserve(100000);
        when.reserve(100000);
        const auto begin = Clock::now();
        g_begin = begin;
        // Set before g_delays and cleared after it, so that Proc fills both lists together and one
        // index names the same probe in each.
        g_when = &when;
        {
            g_delays = &delays;
            Prober prober(wnd);
            queue.Add(row, path.c_str(), false, false);
            // The loop must pump: statuses reach the queue's OnStatus only through Proc, which
            // runs on this thread.
            while (queue.GetItem(0)->nState == DOWNLOAD_RUNNING) {
                Pump();
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            }
            // Cleared before the prober is joined, so probes handled from here on are not
            // recorded.
            g_delays = nullptr;
        }
        // Taken after the block, so the time includes joining the prober, about one of its sleeps
        // at most.
        const auto end = Clock::now();
        Pump();
        // The Pump before this line delivers the statuses still waiting. After it a late one must
        // not reach the queue, which is destroyed at the end of the round.
        g_queue = nullptr;
        if (queue.GetItem(0)->nState != DOWNLOAD_FINISHED) {
            fprintf(stderr, "round %d: the download failed: %ls\n", r + 1, host.failure.GetString());
            return 1;
        }
        const double seconds = Ms(begin, end) / 1000.0;
        // For example, 100 MB in 4,000 ms gives 25 MB/s.
        rates.push_back(mb / seconds);
        const auto copyBegin = Clock::now();
        CopyFileW(path.c_str(), copy.c_str(), FALSE);
        copyRates.push_back(mb / (Ms(copyBegin, Clock::now()) / 1000.0));
        DeleteFileW(copy.c_str());
        g_when = nullptr;
        worst.push_back(delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()));
        // The position of the worst delay, used to look up in the other list when that probe was
        // posted.
        const size_t at = delays.empty()
                              ? 0
                              : static_cast<size_t>(std::max_element(delays.begin(), delays.end()) - delays.begin());
        if (!when.empty())
            printf("  the worst probe was posted %.0f ms after the start of %.0f ms\n", when[at], Ms(begin, end));
        medians.push_back(Median(delays));
        printf("round %d: %.1f MB/s, %ld row updates, probe worst %.1f ms median %.2f ms (%zu probes)\n", r + 1,
               rates.back(), host.changes, worst.back(), medians.back(), delays.size());
    }
    DeleteFileW(path.c_str());
    printf("download of %d MB, %d rounds\n", mb, rounds);
    PrintFigure("downloads", "download rate", "MB/s", rates, BenchGoal::Least(20));
    PrintFigure("downloads", "reference: a plain copy of the file", "MB/s", copyRates);
    PrintFigure("downloads", "probe delay while progress arrives, worst", "ms", worst, BenchGoal::Under(100));
    PrintFigure("downloads", "  median probe delay of the rounds", "ms", medians);
    PrintFigure("downloads", "reference: probe delay with no download", "ms", idle);
    DestroyWindow(wnd);
    platform.Stop();
    // The goals do not affect the exit code: 1 stands only for a platform that did not start or a
    // download that failed.
    return 0;
}
