#pragma once
// The message loop of a test that drives windows on its own thread.
#include <windows.h>
#include <functional>
#include "waitfor.h"

// Every message queued for this thread, dispatched.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The messages queued for this thread, dispatched until the queue is empty or `sliceMs` have passed.
// Windows that repaint as pictures arrive keep a paint or a timer pending all the time; on a starved
// machine, where each takes long, the queue never empties and a wait draining it would never look at
// its condition or its deadline again.
inline void PumpFor(DWORD sliceMs)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (GetTickCount() - start >= sliceMs)
            break;
    }
}

// Pumps until `done` holds, within the bound of WaitFor.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000)
{
    return WaitFor(
        [&] {
        PumpFor(100);
        return done();
        },
        ms);
}
