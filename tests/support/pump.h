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

// Pumps until `done` holds, within the bound of WaitFor.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000)
{
    return WaitFor(
        [&] {
        Pump();
        return done();
        },
        ms);
}
