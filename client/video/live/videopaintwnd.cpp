#include "video/live/videopaintwnd.h"
#include <algorithm>
#include "uidraw.h"

namespace {
// A picture in memory the size of the client area, copied to the window in one BitBlt.
class MemoryPaint {
public:
    explicit MemoryPaint(HWND wnd) : m_hWnd(wnd)
    {
        m_hDc = BeginPaint(wnd, &m_ps);
        GetClientRect(wnd, &m_rect);
        m_hMem = CreateCompatibleDC(m_hDc);
        m_hBitmap = CreatePaintBitmap(m_rect.right, m_rect.bottom);
        m_hOld = SelectObject(m_hMem, m_hBitmap);
    }
    ~MemoryPaint()
    {
        BitBlt(m_hDc, 0, 0, m_rect.right, m_rect.bottom, m_hMem, 0, 0, SRCCOPY);
        SelectObject(m_hMem, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hMem);
        EndPaint(m_hWnd, &m_ps);
    }
    HDC Dc() const { return m_hMem; }
    const RECT& Rect() const { return m_rect; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;
    HDC m_hDc, m_hMem;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    RECT m_rect;
};
}

void CVideoPaintWnd::OnPaint()
{
    if (!PaintsThroughMemory()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(&client);
        DrawInto(dc, client);
        EndPaint(m_hWnd, &ps);
        return;
    }
    MemoryPaint paint(m_hWnd);
    DrawInto(paint.Dc(), paint.Rect());
}

BOOL CVideoPaintWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    return CWnd::PreTranslateMessage(pMsg);
}

namespace VideoWndPaint {
namespace {
void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    // FillRect of an inverted rectangle would fill its mirror.
    if (right <= left || bottom <= top)
        return;
    const RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
}

HBRUSH ColourBrush(HDC dc, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    return static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
}
}

void FillRound(HDC dc, const RECT& shape, COLORREF colour)
{
    const COLORREF old = GetDCBrushColor(dc);
    HBRUSH brush = ColourBrush(dc, colour);
    const RECT& s = shape;
    Fill(dc, s.left + 1, s.top, s.right - 1, s.top + 1, brush);
    Fill(dc, s.left, s.top + 1, s.right, s.bottom - 1, brush);
    Fill(dc, s.left + 1, s.bottom - 1, s.right - 1, s.bottom, brush);
    SetDCBrushColor(dc, old);
}

void FillAroundRound(HDC dc, const RECT& client, const RECT& shape, COLORREF colour)
{
    const COLORREF old = GetDCBrushColor(dc);
    HBRUSH brush = ColourBrush(dc, colour);
    const RECT &c = client, &s = shape;
    Fill(dc, c.left, c.top, c.right, s.top, brush);
    Fill(dc, c.left, s.bottom, c.right, c.bottom, brush);
    const int top = std::max(c.top, s.top), bottom = std::min(c.bottom, s.bottom);
    Fill(dc, c.left, top, s.left, bottom, brush);
    Fill(dc, s.right, top, c.right, bottom, brush);
    for (const POINT& p : {POINT{s.left, s.top}, POINT{s.right - 1, s.top}, POINT{s.left, s.bottom - 1},
                           POINT{s.right - 1, s.bottom - 1}})
        if (PtInRect(&c, p))
            Fill(dc, p.x, p.y, p.x + 1, p.y + 1, brush);
    SetDCBrushColor(dc, old);
}
}
