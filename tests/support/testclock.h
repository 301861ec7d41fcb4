#pragma once
#include <cstdint>

// The clock every library module of a test process follows (through the exported tick source).
// Real ticks until Freeze; then time only moves when a test moves it.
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
    ~FrozenTestClock() { TestClock::Release(); }
    FrozenTestClock(const FrozenTestClock&) = delete;
    FrozenTestClock& operator=(const FrozenTestClock&) = delete;
};
