#pragma once
// How long the main thread's queue keeps a posted message waiting, for the benchmarks that drive
// windows while work comes in.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A message-only window whose probes tell how long the main thread's queue kept them waiting; a new
// probe goes only once the last one was answered. Either a thread of its own posts them every few
// milliseconds (Start/Stop), so that a probe is queued while a long handler runs too, not only between
// the loop's turns; or the loop posts them itself (Send, as RunProbed does when no thread posts).
class BenchProbe {
public:
    ~BenchProbe() { Stop(); }
    // The window; false when it could not be made.
    bool Make();
    void Start();
    void Stop();
    // One probe, unless one is still waiting.
    void Send();
    bool Posting() const { return running; }

    // The longest wait in ms since it was last cleared (Start clears it).
    double longest = 0;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hWnd = nullptr;
    std::atomic<int64_t> postedNs{0};
    std::atomic<bool> waiting{false};
    std::atomic<bool> running{false};
    std::thread poster;
};

// Runs the message loop until `done` holds (true) or `boundMs` pass (false), waking every few ms or on
// any message, and probing it from the loop when the probe's own thread is not posting. everyMessage:
// `done` is asked after each message, not after each drain of the queue (work that posts its next
// step to itself can run to its end within one drain, past the moment `done` waits for).
bool RunProbed(BenchProbe& probe, const std::function<bool()>& done, double boundMs, bool everyMessage = false);
