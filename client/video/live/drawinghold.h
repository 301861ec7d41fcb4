#pragma once
#include <windows.h>

// Holds the players' pictures off the screen while a grid lays its windows out. Under Wine a picture
// put into a window that is being moved contends with the move (the window surface, the visible
// regions, the server's queue), so each window set costs many times its bare price; the pictures
// held are drawn right after, at the windows' new sizes. Scoped on the main thread; nested holds
// count as one; the players' threads wait at most a deadline.
class CDrawingHold {
public:
    static constexpr DWORD kMostWaitMs = 1000;

    CDrawingHold();
    ~CDrawingHold();
    CDrawingHold(const CDrawingHold&) = delete;
    CDrawingHold& operator=(const CDrawingHold&) = delete;

    static bool IsHeld();
    // On a player's thread, before a picture goes on screen: returns at once when nothing is held
    // or on the holding thread itself, else when the hold ends or after waitMs; false on the deadline.
    static bool WaitWhileHeld(DWORD waitMs = kMostWaitMs);
};
