/*
 * Shows a small popup that fades in, stays, fades out and closes without becoming the active
 * window. Launch measures the text, creates the layered window, stacks it above the thread's other
 * toasts and starts a timer; each tick runs Advance, which derives the opacity from the elapsed
 * time. The end of the fade and the close button both lead to DestroyWindow, after which OnDestroy
 * takes the toast off t_shown and PostNcDestroy deletes it, so a pointer from Show must not
 * outlive the window. Painting reuses the layout made in Launch.
 */
#include "ctoastwnd.h"
#include <algorithm>
#include <vector>
#include "timeutil.h"

namespace {
// Toasts of this thread that still show, oldest first: a new one goes above them.
thread_local std::vector<CToastWnd*> t_shown;

const UINT kBodyFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
const COLORREF kBodyColor = RGB(0, 0, 0);
const COLORREF kCloseColor = RGB(80, 80, 80);
const COLORREF kPlainBack = RGB(245, 245, 245);
const COLORREF kPlainFrame = RGB(128, 128, 128);

RECT WorkAreaOf(HWND hWnd)
{
    RECT work = {};
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // Without an owner window this yields the primary monitor.
    HMONITOR monitor = ::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && ::GetMonitorInfoW(monitor, &info))
        work = info.rcWork;
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The plain look's bold caption font, made once from the GUI font and kept for the process.
HFONT PlainBoldFont()
{
    static HFONT font = [] {
        LOGFONTW lf = {};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        lf.lfWeight = FW_BOLD;
        return ::CreateFontIndirectW(&lf);
    }();
    return font;
}

void Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF color)
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, x0, y0, nullptr);
    ::LineTo(hdc, x1, y1);
    ::SelectObject(hdc, old);
    ::DeleteObject(pen);
}
}  // namespace

CString CToastWnd::PadBodyForCaption(const CString& body, const CString& caption)
{
    CString padded = body;
    int difference = caption.GetLength() - body.GetLength();
    // Counts a tab as four characters and rounds up: a body of 2 and a caption of 9 differ by 7,
    // which gives (7 + 3) / 4 = 2 tabs. They widen the measured body, and the caption gets its
    // width from that.
    for (int tabs = (difference + 3) / 4; difference > 0 && tabs > 0; --tabs)
        padded += L'\t';
    return padded;
}

CToastWnd::Layout CToastWnd::ComputeLayout(HDC hdc, HFONT hBodyFont, const CString& body, const CString& caption)
{
    Layout layout;
    layout.body = PadBodyForCaption(body, caption);
    // Lines wrap at 500 - 8 = 492 pixels. DT_CALCRECT draws nothing and sets right and bottom to
    // what the text needs, so 130 does not limit the height.
    CRect text(8, 20, 500, 130);
    HGDIOBJ old = ::SelectObject(hdc, hBodyFont ? hBodyFont : ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextW(hdc, layout.body, layout.body.GetLength(), &text, kBodyFormat | DT_CALCRECT);
    ::SelectObject(hdc, old);
    int w = text.Width();
    int h = text.Height();
    layout.text = CRect(8, 20, 8 + w, 20 + h);
    layout.caption = CRect(0, 2, w, 16);
    layout.close = CRect(w + 2, 6, w + 18, 22);
    // A text of 100 by 26 gives a window of 120 by 56 with the close box from x = 102 to 118.
    layout.window = CSize(w + 20, h + 30);
    return layout;
}

CToastWnd::CToastWnd(LPCWSTR body, LPCWSTR caption, const Timing& timing)
    : m_strBody(body ? body : L""), m_strCaption(caption ? caption : L""), m_timing(timing), m_dwStart(0), m_nAlpha(0),
      m_bCloseHot(false), m_bClosePressed(false), m_bOwnsSelf(false)
{
}

CToastWnd* CToastWnd::Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption, const Timing& timing)
{
    CToastWnd* pToast = new CToastWnd(body, caption, timing);
    return pToast->Launch(pOwner) ? pToast : nullptr;
}

bool CToastWnd::Launch(CWnd* pOwner)
{
    // The window's size is needed before the window exists, so a memory DC serves for measuring.
    HDC hdc = ::CreateCompatibleDC(nullptr);
    m_layout = ComputeLayout(hdc, GetBodyFont(), m_strBody, m_strCaption);
    ::DeleteDC(hdc);
    const CSize& size = m_layout.window;
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, nullptr, L"", WS_POPUP, 0, 0,
                  size.cx, size.cy, pOwner ? pOwner->m_hWnd : nullptr, nullptr)) {
        // m_bOwnsSelf is false during creation, so PostNcDestroy has not deleted the object yet.
        // If a window is left, destroying it now does that; otherwise it is deleted directly.
        if (m_hWnd) {
            m_bOwnsSelf = true;
            DestroyWindow();
        } else {
            delete this;
        }
        return false;
    }
    m_bOwnsSelf = true;
    // Place makes the window visible, so it has to be fully transparent by then or it would flash
    // before the fade.
    SetAlpha(0);
    Place();
    t_shown.push_back(this);
    m_dwStart = GetTickNow();
    SetTimer(kTimerId, kTimerPeriodMs);
    Advance();
    return true;
}

void CToastWnd::Place()
{
    RECT work = WorkAreaOf(::GetWindow(m_hWnd, GW_OWNER));
    const CSize& size = m_layout.window;
    LONG bottom = work.bottom;
    // Finds the highest top edge among the toasts: with tops at 984 and 928, a new one 56 high
    // goes from 872 to 928.
    for (CToastWnd* pOther : t_shown) {
        if (pOther == this || !pOther->m_hWnd)
            continue;
        RECT rc;
        ::GetWindowRect(pOther->m_hWnd, &rc);
        bottom = std::min(bottom, rc.top);
    }
    // No room left above the others: start again at the bottom.
    if (bottom - size.cy < work.top)
        bottom = work.bottom;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, work.right - size.cx, bottom - size.cy, size.cx, size.cy,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CToastWnd::SetAlpha(BYTE alpha)
{
    m_nAlpha = alpha;
    ::SetLayeredWindowAttributes(m_hWnd, 0, alpha, LWA_ALPHA);
}

void CToastWnd::Advance()
{
    DWORD elapsed = GetTickNow() - m_dwStart;
    DWORD fade = m_timing.animationMs;
    DWORD shown = fade + m_timing.displayMs;
    if (elapsed >= shown + fade) {
        // This ends in the object's deletion, so no member may be touched afterwards.
        DestroyWindow();
        return;
    }
    // With a fade of 200 ms, a display time of 3000 ms and alpha 240, 50 ms gives 240 * 50 / 200 =
    // 60, the middle gives 240, and 3300 ms gives 240 * 100 / 200 = 120. A fade of 0 never reaches
    // either division: no elapsed time is below 0, and from shown on the toast is already closed.
    DWORD full = m_timing.alpha;
    DWORD alpha = full;
    if (elapsed < fade)
        alpha = full * elapsed / fade;
    else if (elapsed >= shown)
        alpha = full * (shown + fade - elapsed) / fade;
    if (alpha != m_nAlpha)
        SetAlpha(static_cast<BYTE>(alpha));
}

// Launch measures with this font and Paint draws with it; the two must agree or the text no longer
// fits its layout.
HFONT CToastWnd::GetBodyFont() const { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

HFONT CToastWnd::GetCaptionFont() const { return PlainBoldFont(); }

void CToastWnd::PaintBackground(HDC hdc, const CRect& client) const
{
    HBRUSH back = ::CreateSolidBrush(kPlainBack);
    ::FillRect(hdc, &client, back);
    ::DeleteObject(back);
    HBRUSH frame = ::CreateSolidBrush(kPlainFrame);
    ::FrameRect(hdc, &client, frame);
    ::DeleteObject(frame);
}

void CToastWnd::PaintCloseButton(HDC hdc, const CRect& box, bool hot) const { PaintCloseCross(hdc, box, hot); }

void CToastWnd::PaintCloseCross(HDC hdc, const CRect& box, bool hot)
{
    COLORREF color = hot ? kCaptionColor : kCloseColor;
    if (hot) {
        HBRUSH brush = ::CreateSolidBrush(color);
        ::FrameRect(hdc, &box, brush);
        ::DeleteObject(brush);
    }
    // Two passes one pixel apart make each diagonal two pixels thick.
    for (int i = 0; i < 2; ++i) {
        Line(hdc, box.left + 4 + i, box.top + 4, box.right - 4 + i, box.bottom - 4, color);
        Line(hdc, box.right - 5 + i, box.top + 4, box.left + 3 + i, box.bottom - 4, color);
    }
}

// Serves both OnPaint and WM_PRINTCLIENT, so it draws only through the given DC and puts the text
// color, font and background mode back.
void CToastWnd::Paint(HDC hdc) const
{
    CRect client(0, 0, m_layout.window.cx, m_layout.window.cy);
    PaintBackground(hdc, client);

    int mode = ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(hdc, GetCaptionFont());
    COLORREF oldColor = ::SetTextColor(hdc, kCaptionColor);
    // DrawTextW takes a writable rectangle and this method is const, hence the copy.
    CRect caption = m_layout.caption;
    ::DrawTextW(hdc, m_strCaption, m_strCaption.GetLength(), &caption, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(hdc, GetBodyFont());
    ::SetTextColor(hdc, kBodyColor);
    CRect text = m_layout.text;
    ::DrawTextW(hdc, m_layout.body, m_layout.body.GetLength(), &text, kBodyFormat);
    ::SetTextColor(hdc, oldColor);
    ::SelectObject(hdc, oldFont);
    ::SetBkMode(hdc, mode);

    PaintCloseButton(hdc, m_layout.close, m_bCloseHot);
}

LRESULT CToastWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The click does not activate the toast but still arrives as a button message, so the close
    // box works.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CToastWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    int w = m_layout.window.cx, h = m_layout.window.cy;
    HDC memory = ::CreateCompatibleDC(hdc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(hdc, w, h);
    // The old bitmap is selected back before the cleanup, because GDI does not delete a bitmap
    // still selected into a DC.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    Paint(memory);
    ::BitBlt(hdc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
}

// OnPaint copies a finished picture over the whole window, so erasing first would only cause
// flicker.
BOOL CToastWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CToastWnd::OnTimer(UINT_PTR id)
{
    if (id == kTimerId)
        Advance();
    else
        CWnd::OnTimer(id);
}

void CToastWnd::OnMouseMove(UINT, CPoint point)
{
    bool hot = m_layout.close.PtInRect(point) != FALSE;
    if (hot == m_bCloseHot)
        return;
    m_bCloseHot = hot;
    // One request brings one WM_MOUSELEAVE, so it is made again at each change.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    InvalidateRect(&m_layout.close, FALSE);
}

void CToastWnd::OnMouseLeave()
{
    // Leaving the window cancels a press, so a later release on the box does not close the toast.
    m_bClosePressed = false;
    if (!m_bCloseHot)
        return;
    m_bCloseHot = false;
    InvalidateRect(&m_layout.close, FALSE);
}

void CToastWnd::OnLButtonDown(UINT, CPoint point) { m_bClosePressed = m_layout.close.PtInRect(point) != FALSE; }

void CToastWnd::OnLButtonUp(UINT, CPoint point)
{
    // Press and release must both fall on the box. The flag is cleared before DestroyWindow, which
    // deletes the object.
    bool close = m_bClosePressed && m_layout.close.PtInRect(point);
    m_bClosePressed = false;
    if (close)
        DestroyWindow();
}

void CToastWnd::OnDestroy()
{
    KillTimer(kTimerId);
    t_shown.erase(std::remove(t_shown.begin(), t_shown.end(), this), t_shown.end());
    CWnd::OnDestroy();
}

void CToastWnd::PostNcDestroy()
{
    // Finds nothing if OnDestroy has already removed the toast; no pointer to it may stay in the
    // list once it is deleted.
    t_shown.erase(std::remove(t_shown.begin(), t_shown.end(), this), t_shown.end());
    if (m_bOwnsSelf)
        delete this;
}
