#pragma once
#include <windows.h>
#include <initializer_list>
#include "cwnd.h"

// Small paint and layout helpers of the skinned windows. Each frees every brush and pen it makes
// and keeps no state. Lines and frames are one pixel wide.

void FillRectColor(HDC hdc, const RECT& rect, COLORREF color);
// A paint's memory picture: a 32-bit top-down DIB section, zeroed, at least 1 x 1. Unlike a bitmap
// compatible with a window's DC it asks nothing of the display: under Wine each of those costs six
// wineserver round trips (the display settings are checked twice), a grid of 64 windows repaints
// hundreds of them at a split change, and every round trip waits behind the video's socket calls.
HBITMAP CreatePaintBitmap(int width, int height);
// The window's client rectangle, in the DC's coordinates; nothing for a null window.
void FillClientRect(HDC hdc, HWND hWnd, COLORREF color);
// From the top colour at the top edge to the bottom colour at the bottom edge; nothing for a
// null DC or an empty rectangle.
void FillGradientV(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom);
void FrameClientRect(HWND hWnd, HDC hdc, COLORREF color);
// The end pixel is not drawn; the DC's pen is restored.
void DrawLine(HDC hdc, POINT start, POINT end, COLORREF color);
// Client rectangle widened by one to the right and bottom, 6 x 6 corner ellipses; the window
// owns the region afterwards.
void SetRoundedWindowRegion(HWND hWnd);
// Top-left corner to (x, y) in the parent's client coordinates; size kept; repainted.
void MoveWindowKeepSize(int x, int y, HWND hWnd);

// Side by side, centred, bottoms 12 pixels above the parent's client bottom; gaps of 15 pixels
// for three controls, 30 for two, 5 otherwise. Nothing moves when they do not fit.
void CenterControlsInRowList(HWND hParent, const HWND* children, int count);

inline HWND ToWindowHandle(HWND hWnd) { return hWnd; }
inline HWND ToWindowHandle(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }
inline HWND ToWindowHandle(const CWnd& wnd) { return wnd.m_hWnd; }

// CenterControlsInRow(parent, n, child1, ..., childn): children as HWND or CWnd (pointer or object).
template <typename... Children>
void CenterControlsInRow(HWND hParent, int count, const Children&... children)
{
    HWND list[] = {ToWindowHandle(children)..., nullptr};
    int given = static_cast<int>(sizeof...(Children));
    CenterControlsInRowList(hParent, list, count < given ? count : given);
}
