/*
 * Shows a text in a popup that trails the cursor. ShowAt measures the text, places the window and
 * starts a timer; each tick then polls the cursor and either moves the tip or hides it. Polling is
 * needed because the window lets mouse hits pass through. The measured size in m_size is shared by
 * placement and painting, so it has to be refreshed before either runs.
 */
#include "uitipwnd.h"
#include <algorithm>
#include "uidraw.h"
#include "uifonts.h"
#include "uitheme.h"

namespace {
const UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
}

CUiTipWnd::CUiTipWnd() : m_pOwner(nullptr), m_size(0, 0), m_ptLast{0, 0} {}

BOOL CUiTipWnd::Create(CWnd* pOwner)
{
    if (!pOwner || !pOwner->m_hWnd)
        return FALSE;
    m_pOwner = pOwner;
    // For a popup, the parent argument sets the owner: the tip stays above that window and is
    // destroyed with it. The size stays zero until ShowAt measures a text.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, nullptr, L"", WS_POPUP, 0, 0, 0, 0,
                    pOwner->m_hWnd, nullptr);
}

void CUiTipWnd::SetTipText(LPCWSTR text)
{
    m_strText = text ? text : L"";
    // A hidden tip only stores the text, since ShowAt measures again anyway.
    if (IsShown()) {
        m_size = MeasureText();
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_size.cx, m_size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A new text of the same size would not cause a repaint through SetWindowPos alone.
        Invalidate(FALSE);
    }
}

CSize CUiTipWnd::MeasureText() const
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    // DT_CALCRECT draws nothing; it shrinks the width to fit shorter text and extends the height
    // for wrapped lines. Text measuring 120 by 16 gives a window of 128 by 24 with the padding of
    // 4 on each side.
    CRect text(0, 0, kMaxTextWidth, 0);
    ::DrawTextW(hdc, m_strText, m_strText.GetLength(), &text, kTextFormat | DT_CALCRECT);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    return CSize(text.Width() + 2 * kPadding, text.Height() + 2 * kPadding);
}

void CUiTipWnd::ShowAt(POINT clientPoint)
{
    if (!m_hWnd)
        return;
    if (m_strText.IsEmpty()) {
        Hide();
        return;
    }
    POINT screen = clientPoint;
    if (m_pOwner && m_pOwner->m_hWnd)
        ::ClientToScreen(m_pOwner->m_hWnd, &screen);
    // Must come before MoveToScreenPoint, which fits the window to the work area by m_size.
    m_size = MeasureText();
    MoveToScreenPoint(screen);
    Invalidate(FALSE);
    // Setting a timer with an id already in use replaces it, so repeated calls still leave one
    // timer.
    SetTimer(kFollowTimerId, kFollowPeriodMs);
}

void CUiTipWnd::MoveToScreenPoint(POINT screenPoint)
{
    // Keeps the requested point, not the adjusted window position, because OnTimer compares it
    // with the cursor.
    m_ptLast = screenPoint;
    RECT work = {};
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(::MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST), &info))
        work = info.rcWork;
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x = screenPoint.x + kOffsetX;
    // With a work area ending at 1040, a cursor at 1030 and a height of 24, y starts at 1050 and
    // would end at 1074, so the tip goes to 1006 instead.
    int y = screenPoint.y + kOffsetY;
    // The left limit is applied last, so a tip wider than the work area keeps the start of its
    // text visible.
    x = std::max<int>(work.left, std::min<int>(x, work.right - m_size.cx));
    // No room below the cursor: above it instead.
    if (y + m_size.cy > work.bottom)
        y = std::max<int>(work.top, screenPoint.y - m_size.cy);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, m_size.cx, m_size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CUiTipWnd::Hide()
{
    if (!m_hWnd)
        return;
    KillTimer(kFollowTimerId);
    ::ShowWindow(m_hWnd, SW_HIDE);
}

void CUiTipWnd::Paint(HDC hdc) const
{
    CRect client(0, 0, m_size.cx, m_size.cy);
    const CUiTheme& theme = CUiTheme::GetInstance();
    theme.PaintTitleBand(hdc, client, 1);
    HBRUSH frame = ::CreateSolidBrush(theme.GetBaseColor());
    ::FrameRect(hdc, &client, frame);
    ::DeleteObject(frame);
    int mode = ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    COLORREF oldColor = ::SetTextColor(hdc, RGB(0, 0, 0));
    CRect text = client;
    // Takes off the padding MeasureText added, so the lines wrap at the width they were measured
    // with.
    text.DeflateRect(kPadding, kPadding);
    ::DrawTextW(hdc, m_strText, m_strText.GetLength(), &text, kTextFormat);
    ::SetTextColor(hdc, oldColor);
    ::SelectObject(hdc, oldFont);
    ::SetBkMode(hdc, mode);
}

LRESULT CUiTipWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        // Hands the hit to the window below in the same thread, so the owner keeps getting mouse
        // messages under the tip.
        return HTTRANSPARENT;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CUiTipWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    HDC memory = ::CreateCompatibleDC(hdc);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(hdc, m_size.cx, m_size.cy);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    Paint(memory);
    ::BitBlt(hdc, 0, 0, m_size.cx, m_size.cy, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
}

// Paint covers the whole client area, so erasing first would only add flicker.
BOOL CUiTipWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CUiTipWnd::OnTimer(UINT_PTR id)
{
    if (id != kFollowTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    POINT cursor;
    if (!::GetCursorPos(&cursor))
        return;
    // Stays empty when the owner window is gone; no point lies in an empty rectangle, so the tip
    // then hides.
    RECT owner = {};
    if (m_pOwner && m_pOwner->m_hWnd)
        ::GetWindowRect(m_pOwner->m_hWnd, &owner);
    if (!::PtInRect(&owner, cursor) || (m_pOwner && !m_pOwner->IsWindowVisible())) {
        Hide();
        return;
    }
    // A resting cursor causes no window move. A tip shown away from the cursor jumps to it on the
    // first tick.
    if (cursor.x != m_ptLast.x || cursor.y != m_ptLast.y)
        MoveToScreenPoint(cursor);
}
