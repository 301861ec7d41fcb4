#include "testclock.h"
#include <windows.h>
#include <atomic>

namespace {
std::atomic<bool> g_frozen{false};
std::atomic<uint32_t> g_tick{0};
// Added to the real tick once a frozen clock was released ahead of it, so time never runs backwards:
// a stamp taken while frozen must not look years old (wrapped) to the libraries afterwards.
std::atomic<uint32_t> g_offset{0};
uint32_t RealNow() { return static_cast<uint32_t>(GetTickCount()) + g_offset.load(); }
}

namespace TestClock {
void Freeze(uint32_t start)
{
    g_tick.store(start);
    g_frozen.store(true);
}
void Advance(uint32_t milliseconds) { g_tick.fetch_add(milliseconds); }
void Set(uint32_t tick) { g_tick.store(tick); }
void Release()
{
    const uint32_t ahead = g_tick.load() - RealNow();
    if (static_cast<int32_t>(ahead) > 0)
        g_offset.fetch_add(ahead);
    g_frozen.store(false);
}
uint32_t Now() { return g_frozen.load() ? g_tick.load() : RealNow(); }
}

// Found by name in the program file by the libraries' tick helper.
extern "C" __declspec(dllexport) uint32_t VxTestTickSource() { return TestClock::Now(); }
