/*
 * Measures how long a message posted to the main thread waits before it is handled. Send stamps
 * the time and posts to a message-only window, and Proc takes the difference when the message is
 * dispatched. The `waiting` flag allows one probe at a time, so a stamp belongs to a single
 * message. RunProbed pumps the loop that answers the probes; Make must come before any of them is
 * sent.
 */
#include "benchprobe.h"
#include <chrono>
#include "benchutil.h"

namespace {
using Clock = std::chrono::steady_clock;
const UINT kProbe = WM_APP + 7;

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }
}

LRESULT CALLBACK BenchProbe::Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbe) {
        auto* self = reinterpret_cast<BenchProbe*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        // Nanoseconds to milliseconds: a difference of 250,000,000 gives 250.
        const double waited = (NowNs() - self->postedNs.load()) / 1e6;
        if (waited > self->longest)
            self->longest = waited;
        // Cleared last, since from here on the poster may overwrite postedNs.
        self->waiting = false;
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

bool BenchProbe::Make()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vx_bench_probe_window";
    RegisterClassW(&wc);
    hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (hWnd)
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return hWnd != nullptr;
}

void BenchProbe::Send()
{
    // The exchange keeps the loop and the thread from both posting one probe's turn.
    if (waiting.exchange(true))
        return;
    // Stamped before the post, because the main thread may handle the message at once.
    postedNs = NowNs();
    if (!PostMessageW(hWnd, kProbe, 0, 0))
        waiting = false;
}

void BenchProbe::Start()
{
    // Joins an earlier poster first: assigning to a std::thread that is still joinable ends the
    // program.
    Stop();
    longest = 0;
    waiting = false;
    running = true;
    poster = std::thread([this] {
        while (running) {
            Send();
            Sleep(5);
        }
    });
}

void BenchProbe::Stop()
{
    running = false;
    if (poster.joinable())
        poster.join();
}

bool RunProbed(BenchProbe& probe, const std::function<bool()>& done, double boundMs, bool everyMessage)
{
    const Clock::time_point start = Clock::now();
    MSG msg;
    while (!done()) {
        // Checked between turns only, so one long handler can carry the run past the bound.
        if (std::chrono::duration<double, std::milli>(Clock::now() - start).count() > boundMs)
            return false;
        if (!probe.Posting())
            probe.Send();
        if (!everyMessage) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            Pump();
        } else if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } else {
            // Waits only once the queue is empty, at most 5 ms, so `done` is asked again even when
            // no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}
