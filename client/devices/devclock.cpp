/*
 * Hands out the local time from one process-wide source that can be swapped atomically, or from
 * the system clock.
 */
#include "devices/devclock.h"
#include <atomic>

namespace {
std::atomic<DevNowSource> g_source{nullptr};
}

void SetDevNowSource(DevNowSource source) { g_source.store(source); }

void GetDevNow(SYSTEMTIME& now)
{
    // Loaded once, so a reset to null cannot fall between test and call.
    DevNowSource source = g_source.load();
    if (source)
        source(now);
    else
        GetLocalTime(&now);
}
