#pragma once
#include <functional>
#include "devtreefakes.h"
#include "waitfor.h"

// Pumps this thread's messages (the map's timers and posts) until the condition holds.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 30000)
{
    return WaitFor(
        [&] {
        DevTreeFake::Pump();
        return done();
        },
        ms);
}
