#include "video/live/videopaintwnd.h"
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
void SetRoundRegion(HWND wnd, int left, int top, int right, int bottom)
{
    HRGN region = CreateRoundRectRgn(left, top, right, bottom, 5, 5);
    if (region && !SetWindowRgn(wnd, region, TRUE))
        DeleteObject(region);
}
}
