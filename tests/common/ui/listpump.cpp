/*
 * Empties the thread's message queue, either once or in rounds 5 ms apart until the time is up; a
 * time of 0 still gives one round.
 */
#include "listpump.h"
#include "cwnd.h"

namespace {
void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
}  // namespace

void PumpFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    do {
        Drain();
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

void PumpPending() { Drain(); }
