#pragma once
// What every benchmark program needs around its measurement: the median of its rounds, the figure
// line bench/run-all.sh gathers, and a message pump for the windows it drives.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The middle value of the rounds (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// What a figure is held to: a median below a bound, at least a bound, or nothing (a figure measured
// beside its reference, or printed for the record).
struct BenchGoal {
    enum Kind { None, Below, AtLeast };
    Kind kind = None;
    double bound = 0;
    static BenchGoal Under(double bound) { return {Below, bound}; }
    static BenchGoal Least(double bound) { return {AtLeast, bound}; }
};

// One figure of the run, on one line a reader and bench/run-all.sh both take:
//   figure: <bench> | <what> | <unit> | <goal> | <min> | <median> | <max> | <verdict>
// `complete` false says the work came out short (pictures not drawn, records not applied): the row
// misses whatever its time, so a benchmark never passes by doing less. Returns whether it passed.
inline bool PrintFigure(const char* bench, const char* what, const char* unit, const std::vector<double>& values,
                        BenchGoal goal = {}, bool complete = true)
{
    if (values.empty()) {
        printf("figure: %s | %s | %s | - | - | - | - | not measured\n", bench, what, unit);
        return false;
    }
    const auto range = std::minmax_element(values.begin(), values.end());
    const double median = Median(values);
    char bound[48] = "-";
    bool met = true;
    if (goal.kind == BenchGoal::Below) {
        snprintf(bound, sizeof(bound), "< %g", goal.bound);
        met = median < goal.bound;
    } else if (goal.kind == BenchGoal::AtLeast) {
        snprintf(bound, sizeof(bound), ">= %g", goal.bound);
        met = median >= goal.bound;
    }
    const char* verdict = !complete ? "miss (work short)" : goal.kind == BenchGoal::None ? "-" : met ? "pass" : "miss";
    printf("figure: %s | %s | %s | %s | %.2f | %.2f | %.2f | %s\n", bench, what, unit, bound, *range.first, median,
           *range.second, verdict);
    fflush(stdout);
    return complete && met;
}

// Every message queued for this thread, dispatched.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps until `done` holds (true) or `ms` pass (false), waking on every message.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        Pump();
    }
    return true;
}
