/*
 * Paints a themed band with rounded outer corners and, in top mode, the parent's caption and a
 * close button. The mode must be set before creation, because OnCreate decides from it whether the
 * button exists. Presses on the bar and the close command are forwarded to the parent as messages,
 * so the parent does the moving and closing. OnPaint buffers what PaintTo draws, while
 * OnPrintClient calls PaintTo directly.
 */
#include "skintitlebar.h"
#include "cpaintdc.h"
#include "uifonts.h"
#include "uitheme.h"

CSkinTitleBar::CSkinTitleBar() : m_bBottom(FALSE) {}

int CSkinTitleBar::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    if (m_bBottom)
        return 0;
    if (!m_btnClose.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 0, 0), this,
                           kCloseCommand))
        return -1;
    CString skin = GetSkinPath();
    CString normal = skin + L"top_tag_btn_exit.jpg";
    CString pressed = skin + L"top_tag_btn_exit_over.jpg";
    m_btnClose.SetImages(normal, pressed, nullptr, nullptr);
    return 0;
}

void CSkinTitleBar::OnSize(UINT type, int cx, int cy)
{
    RECT rc;
    GetClientRect(&rc);
    // There is no button window in bottom mode. Where there is one, only its place changes and its
    // current size is kept.
    if (m_btnClose.m_hWnd) {
        RECT button;
        m_btnClose.GetWindowRect(&button);
        m_btnClose.MoveWindow(rc.right - 25, rc.top + 4, button.right - button.left, button.bottom - button.top, TRUE);
    }
    // The region reaches 6 pixels past the inner edge, so only the outer corners are rounded. For
    // a top bar 30 high it ends at 36, which puts the lower rounding outside the window.
    HRGN region = m_bBottom ? ::CreateRoundRectRgn(rc.left, rc.top - 6, rc.right + 1, rc.bottom + 1, 6, 6)
                            : ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 6, 6, 6);
    // After a successful call the system owns the region; it is deleted here only on failure.
    if (region && !SetWindowRgn(region, TRUE))
        ::DeleteObject(region);
    CWnd::OnSize(type, cx, cy);
}

void CSkinTitleBar::PaintTo(HDC hdc)
{
    RECT rc;
    GetClientRect(&rc);
    CUiTheme::GetInstance().PaintTitleBand(hdc, rc, m_bBottom ? 1 : 0);
    if (m_bBottom)
        return;
    HWND hParent = ::GetParent(m_hWnd);
    int length = hParent ? ::GetWindowTextLengthW(hParent) : 0;
    if (length <= 0)
        return;
    // The buffer holds length characters, and the count passed adds one for the terminating null.
    CString caption;
    ::GetWindowTextW(hParent, caption.GetBufferSetLength(length), length + 1);
    caption.ReleaseBuffer();
    if (caption.IsEmpty())
        return;
    HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, RGB(60, 60, 60));
    RECT text = {rc.left + 10, rc.top + 4, rc.right - 100, rc.top + 26};
    ::DrawTextW(hdc, caption, caption.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    ::SelectObject(hdc, oldFont);
}

void CSkinTitleBar::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc.m_hDC, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    PaintTo(mem);
    ::BitBlt(dc.m_hDC, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

void CSkinTitleBar::OnDestroy()
{
    CWnd::OnDestroy();
    if (!m_bBottom && m_btnClose.m_hWnd)
        m_btnClose.DestroyWindow();
}

// The move starts from a real press: a move loop started from the hit test would follow a mouse
// that merely passes over the bar, with no button held.
void CSkinTitleBar::OnLButtonDown(UINT flags, CPoint point)
{
    HWND hParent = ::GetParent(m_hWnd);
    if (m_bBottom || !hParent) {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    // WM_NCLBUTTONDOWN carries screen coordinates. With HTCAPTION the parent's default handling
    // takes it as a press on its own caption and starts the move.
    POINT screen = {point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    ::SendMessageW(hParent, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

BOOL CSkinTitleBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kCloseCommand || m_bBottom)
        return CWnd::OnCommand(wParam, lParam);
    ::SendMessageW(::GetParent(m_hWnd), WM_CLOSE, 0, 0);
    return TRUE;
}

void CSkinTitleBar::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }
