#include "testclock.h"
#include <windows.h>
#include <atomic>

namespace {
std::atomic<bool> g_frozen{false};
std::atomic<uint32_t> g_tick{0};
}

namespace TestClock {
void Freeze(uint32_t start)
{
    g_tick.store(start);
    g_frozen.store(true);
}
void Advance(uint32_t milliseconds) { g_tick.fetch_add(milliseconds); }
void Set(uint32_t tick) { g_tick.store(tick); }
void Release() { g_frozen.store(false); }
uint32_t Now() { return g_frozen.load() ? g_tick.load() : static_cast<uint32_t>(GetTickCount()); }
}

// Found by name in the program file by the libraries' tick helper.
extern "C" __declspec(dllexport) uint32_t VxTestTickSource() { return TestClock::Now(); }
