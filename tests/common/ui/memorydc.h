#pragma once
#include <windows.h>

// A 32-bit top-down DIB selected into a memory DC, filled with one colour, for reading pixels.
class MemoryDC {
public:
    MemoryDC(int width, int height, COLORREF fill);
    ~MemoryDC();
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC dc() const { return m_dc; }
    COLORREF Pixel(int x, int y) const;

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    const DWORD* m_bits;
    int m_width;
};

// A window's pixel as its own DC reads it: what the screen shows there, stale pixels included.
COLORREF WindowPixel(HWND wnd, int x, int y);
