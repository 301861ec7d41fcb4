#pragma once
#include <cstdint>

// The clock every library module of a test process follows (through the exported tick source).
// Real ticks until Freeze; then time only moves when a test moves it. After Release it runs on from
// where it stood if that is ahead of the real tick, so it never runs backwards.
namespace TestClock {
void Freeze(uint32_t start);
void Advance(uint32_t milliseconds);
void Set(uint32_t tick);
void Release();
uint32_t Now();
}

// The test clock frozen for a scope, released however the scope ends (a failed assertion included), so
// the cases after it run on real time again.
class FrozenTestClock {
public:
    explicit FrozenTestClock(uint32_t start) { TestClock::Freeze(start); }
    // Frozen where it stands: stamps the running libraries took a moment ago stay in the past.
    FrozenTestClock() { TestClock::Freeze(TestClock::Now()); }
    ~FrozenTestClock() { TestClock::Release(); }
    FrozenTestClock(const FrozenTestClock&) = delete;
    FrozenTestClock& operator=(const FrozenTestClock&) = delete;
};
