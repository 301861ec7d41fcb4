/*
 * Keeps one process-wide hold: a nesting count, the thread that took it and a manual-reset event.
 * The outermost constructor resets the event and the outermost destructor sets it, which lets all
 * waiting threads go at once.
 */
#include "video/live/drawinghold.h"

namespace {
struct HoldState {
    HoldState() : released(CreateEventW(nullptr, TRUE, TRUE, nullptr)) { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    HANDLE released;  // manual reset: set while nothing is held
    volatile LONG count = 0;
    volatile DWORD holder = 0;
};

HoldState& State()
{
    // Never destroyed: a player's thread may still ask while the program ends.
    static HoldState* state = new HoldState;
    return *state;
}
}

CDrawingHold::CDrawingHold()
{
    HoldState& s = State();
    EnterCriticalSection(&s.lock);
    if (s.count++ == 0) {
        s.holder = GetCurrentThreadId();
        ResetEvent(s.released);
    }
    LeaveCriticalSection(&s.lock);
}

CDrawingHold::~CDrawingHold()
{
    HoldState& s = State();
    EnterCriticalSection(&s.lock);
    if (--s.count == 0) {
        s.holder = 0;
        SetEvent(s.released);
    }
    LeaveCriticalSection(&s.lock);
}

bool CDrawingHold::IsHeld() { return State().count > 0; }

bool CDrawingHold::WaitWhileHeld(DWORD waitMs)
{
    HoldState& s = State();
    // The holding thread must not wait: it alone can end the hold, so it would sleep through the
    // whole deadline.
    if (s.count == 0 || s.holder == GetCurrentThreadId())
        return true;
    return WaitForSingleObject(s.released, waitMs) == WAIT_OBJECT_0;
}
