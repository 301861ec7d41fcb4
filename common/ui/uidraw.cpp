/*
 * Wraps the GDI calls used for painting and moves child windows into place. The fill, frame and
 * line functions make a brush or pen for the call and delete it before returning, and a null DC or
 * window makes them do nothing. CreatePaintBitmap differs in that its result passes to the caller,
 * who has to delete it.
 */
#include "uidraw.h"
#include <vector>

void FillRectColor(HDC hdc, const RECT& rect, COLORREF color)
{
    if (!hdc)
        return;
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(hdc, &rect, brush);
    ::DeleteObject(brush);
}

void FillClientRect(HDC hdc, HWND hWnd, COLORREF color)
{
    if (!hWnd)
        return;
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    FillRectColor(hdc, rc, color);
}

void FillGradientV(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    if (!hdc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    TRIVERTEX v[2] = {};
    v[0].x = rect.left;
    v[0].y = rect.top;
    // TRIVERTEX channels have 16 bits, so the 8-bit value goes into the high byte: 242 becomes
    // 61952.
    v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    v[1].x = rect.right;
    v[1].y = rect.bottom;
    v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    // Names the two vertices by index: v[0] is the upper left corner and v[1] the lower right.
    GRADIENT_RECT r = {0, 1};
    ::GdiGradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
}

void FrameClientRect(HWND hWnd, HDC hdc, COLORREF color)
{
    if (!hWnd || !hdc)
        return;
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FrameRect(hdc, &rc, brush);
    ::DeleteObject(brush);
}

void DrawLine(HDC hdc, POINT start, POINT end, COLORREF color)
{
    if (!hdc)
        return;
    HPEN pen = ::CreatePen(PS_SOLID, 1, color);
    // The old pen is kept because a pen must be deselected before it can be deleted.
    HGDIOBJ old = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, start.x, start.y, nullptr);
    ::LineTo(hdc, end.x, end.y);
    ::SelectObject(hdc, old);
    ::DeleteObject(pen);
}

void SetRoundedWindowRegion(HWND hWnd)
{
    if (!hWnd)
        return;
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    HRGN rgn = ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, 6, 6);
    // After success the system owns the region and it must not be deleted here; only a failed call
    // leaves it to this function.
    if (rgn && !::SetWindowRgn(hWnd, rgn, TRUE))
        ::DeleteObject(rgn);
}

void MoveWindowKeepSize(int x, int y, HWND hWnd)
{
    if (!hWnd)
        return;
    // These are screen coordinates, so only their differences, the width and height, are used.
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    ::MoveWindow(hWnd, x, y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void CenterControlsInRowList(HWND hParent, const HWND* children, int count)
{
    if (!hParent || !children || count <= 0)
        return;
    int gap = count == 3 ? 15 : count == 2 ? 30 : 5;
    RECT parent;
    ::GetClientRect(hParent, &parent);
    std::vector<SIZE> sizes(static_cast<size_t>(count));
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        RECT rc = {};
        if (children[i])
            ::GetClientRect(children[i], &rc);
        // A null child counts as 0 x 0 but still takes up a gap.
        sizes[static_cast<size_t>(i)] = SIZE{rc.right - rc.left, rc.bottom - rc.top};
        sum += sizes[static_cast<size_t>(i)].cx + gap;
    }
    // The sum has a gap after the last control too, so one is added back. Two controls of 80 in a
    // parent of 300 give (300 + 30 - 220) / 2 = 55, leaving 55 free on either side.
    int offset = (parent.right - parent.left + gap - sum) / 2;
    if (offset <= 0)
        return;
    int x = parent.left + offset;
    for (int i = 0; i < count; ++i) {
        const SIZE& s = sizes[static_cast<size_t>(i)];
        if (children[i])
            ::MoveWindow(children[i], x, parent.bottom - 12 - s.cy, s.cx, s.cy, TRUE);
        // Advances for null children as well, in keeping with the sum above.
        x += s.cx + gap;
    }
}

HBITMAP CreatePaintBitmap(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width > 0 ? width : 1;
    // A negative height makes row 0 the top row.
    info.bmiHeader.biHeight = -(height > 0 ? height : 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}
