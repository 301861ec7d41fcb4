/*
 * Gives tests pixels to compare, read straight from a bitmap's memory or copied one at a time from
 * a window.
 */
#include "memorydc.h"

MemoryDC::MemoryDC(int width, int height, COLORREF fill) : m_width(width)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so Pixel can index by y * width + x; rows of
    // 32-bit pixels need no padding.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<const DWORD*>(bits);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT rc = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(m_dc, &rc, brush);
    DeleteObject(brush);
    GdiFlush();
}

MemoryDC::~MemoryDC()
{
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

COLORREF MemoryDC::Pixel(int x, int y) const
{
    // GDI may batch drawing calls; without the flush the memory could lag behind them.
    GdiFlush();
    DWORD v = m_bits[y * m_width + x];
    // The bitmap holds red in the high byte and COLORREF in the low one: 0x00FF0000 becomes
    // RGB(255, 0, 0).
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

COLORREF WindowPixel(HWND wnd, int x, int y)
{
    HDC dc = GetDC(wnd);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP one = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = SelectObject(memory, one);
    BitBlt(memory, 0, 0, 1, 1, dc, x, y, SRCCOPY);
    const COLORREF c = GetPixel(memory, 0, 0);
    SelectObject(memory, old);
    DeleteObject(one);
    DeleteDC(memory);
    ReleaseDC(wnd, dc);
    return c;
}
