#include "video/live/videopaintwnd.h"
#include <algorithm>
#include "uidraw.h"

namespace {
// One memory picture for every tile part's paint, kept at the largest size asked so far: a grid
// repaints dozens of parts at once, and a bitmap made and freed for each maps and unmaps its memory.
// Main thread.
class SharedPicture {
public:
    // A DC holding a picture of at least width x height.
    HDC Get(int width, int height)
    {
        if (m_hDc && width <= m_nWidth && height <= m_nHeight)
            return m_hDc;
        Free();
        m_nWidth = std::max(width, m_nWidth);
        m_nHeight = std::max(height, m_nHeight);
        m_hDc = CreateCompatibleDC(nullptr);
        m_hBitmap = CreatePaintBitmap(m_nWidth, m_nHeight);
        if (!m_hDc || !m_hBitmap) {
            Free();
            return nullptr;
        }
        m_hOld = SelectObject(m_hDc, m_hBitmap);
        return m_hDc;
    }

private:
    void Free()
    {
        if (m_hDc && m_hOld)
            SelectObject(m_hDc, m_hOld);
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
        if (m_hDc)
            DeleteDC(m_hDc);
        m_hDc = nullptr;
        m_hBitmap = nullptr;
        m_hOld = nullptr;
    }

    HDC m_hDc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
};

// Never freed: the process's end takes it.
SharedPicture& Shared()
{
    static SharedPicture* picture = new SharedPicture;
    return *picture;
}

// The client area drawn in memory, copied to the window in one BitBlt.
class MemoryPaint {
public:
    explicit MemoryPaint(HWND wnd) : m_hWnd(wnd)
    {
        m_hDc = BeginPaint(wnd, &m_ps);
        GetClientRect(wnd, &m_rect);
        m_hMem = Shared().Get(m_rect.right, m_rect.bottom);
        // Each paint starts from the DC's defaults, whatever the last one left selected.
        m_nSaved = m_hMem ? SaveDC(m_hMem) : 0;
    }
    ~MemoryPaint()
    {
        if (m_hMem) {
            RestoreDC(m_hMem, m_nSaved);
            BitBlt(m_hDc, 0, 0, m_rect.right, m_rect.bottom, m_hMem, 0, 0, SRCCOPY);
        }
        EndPaint(m_hWnd, &m_ps);
    }
    // Null when no picture could be made: the window is drawn straight.
    HDC Dc() const { return m_hMem; }
    HDC WindowDc() const { return m_hDc; }
    const RECT& Rect() const { return m_rect; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;
    HDC m_hDc, m_hMem;
    int m_nSaved;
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
    DrawInto(paint.Dc() ? paint.Dc() : paint.WindowDc(), paint.Rect());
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
