/*
 * Adds constructors, comparison and arithmetic to the Win32 POINT without adding fields, so it can
 * be passed wherever a POINT is expected. The sums and differences return new points; only Offset
 * changes the object itself.
 */
#pragma once
#include <windows.h>

class CPoint : public POINT {
public:
    CPoint()
    {
        x = 0;
        y = 0;
    }
    CPoint(int px, int py)
    {
        x = px;
        y = py;
    }
    CPoint(POINT p)
    {
        x = p.x;
        y = p.y;
    }
    // From the packed coordinates of a mouse message (signed 16-bit halves).
    explicit CPoint(LPARAM packed)
    {
        // The cast to short keeps the sign: a low half of 0xFFFB becomes -5, not 65531. Negative
        // values occur when the mouse is captured and moves left of or above the client area.
        x = static_cast<short>(LOWORD(packed));
        y = static_cast<short>(HIWORD(packed));
    }
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
};
