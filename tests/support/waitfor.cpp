/*
 * Polls a condition every 2 ms, testing it at least once before giving up.
 */
#include "waitfor.h"

bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(2);
    }
    return true;
}
