/*
 * Keeps the parent's pixels behind a control in a memory bitmap and merges the control's drawing
 * with them through a one-bit mask. By default the pixels are copied from the parent's DC at the
 * first composite and kept; after TakeFromParentPaint the parent paints them again for every
 * composite. The control must have drawn into the DC before Composite is called, since the mask is
 * made from what that DC holds.
 */
#include "parentsnapshot.h"
#include "cwnd.h"

CParentSnapshot::CParentSnapshot()
    : m_bFromPaint(false), m_crFill(0), m_nWidth(0), m_nHeight(0), m_hDC(nullptr), m_hBitmap(nullptr),
      m_hOldBitmap(nullptr)
{
}

void CParentSnapshot::TakeFromParentPaint(COLORREF fill)
{
    m_bFromPaint = true;
    m_crFill = fill;
}

void CParentSnapshot::PaintParent(CWnd* pControl, int w, int h)
{
    HWND parent = ::GetParent(pControl->m_hWnd);
    // The bitmap is reused while the size stays the same. A copy taken from the parent's DC leaves
    // the stored sizes at 0, so it is replaced here too.
    if (m_hDC && (w != m_nWidth || h != m_nHeight)) {
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
        DeleteObject(m_hBitmap);
        m_hDC = nullptr;
        m_hBitmap = nullptr;
    }
    if (!m_hDC) {
        // The screen's DC sets the colour format: a bitmap made compatible with a new memory DC
        // would be monochrome.
        HDC screen = ::GetDC(nullptr);
        m_hDC = CreateCompatibleDC(screen);
        m_hBitmap = CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
        m_nWidth = w;
        m_nHeight = h;
    }
    RECT all = {0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(m_crFill);
    FillRect(m_hDC, &all, brush);
    DeleteObject(brush);
    if (!parent)
        return;
    POINT origin = {0, 0};
    ::MapWindowPoints(pControl->m_hWnd, parent, &origin, 1);
    POINT old = {0, 0};
    // Shifts the parent's drawing so that the part behind the control lands at 0,0: for a control
    // at 40,25 the origin becomes -40,-25.
    SetViewportOrgEx(m_hDC, -origin.x, -origin.y, &old);
    ::SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_hDC), PRF_CLIENT | PRF_ERASEBKGND);
    SetViewportOrgEx(m_hDC, old.x, old.y, nullptr);
}

CParentSnapshot::~CParentSnapshot()
{
    if (m_hDC) {
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

void CParentSnapshot::Composite(CWnd* pControl, HDC hdc)
{
    if (!pControl || !pControl->IsWindow())
        return;
    RECT client;
    pControl->GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    if (m_bFromPaint) {
        PaintParent(pControl, w, h);
    } else if (!m_hDC) {
        // Taken once: later changes behind the control are not seen.
        HWND parent = ::GetParent(pControl->m_hWnd);
        POINT origin = {0, 0};
        ::MapWindowPoints(pControl->m_hWnd, parent, &origin, 1);
        HDC parentDC = ::GetDC(parent);
        m_hDC = CreateCompatibleDC(parentDC);
        m_hBitmap = CreateCompatibleBitmap(parentDC, w, h);
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
        BitBlt(m_hDC, 0, 0, w, h, parentDC, origin.x, origin.y, SRCCOPY);
        ::ReleaseDC(parent, parentDC);
    }
    // These are the colours the mask's bits take when copied to hdc: 1 turns black, 0 turns white.
    COLORREF oldBack = SetBkColor(hdc, RGB(0, 0, 0));
    COLORREF oldText = SetTextColor(hdc, RGB(255, 255, 255));
    HDC f = CreateCompatibleDC(hdc);
    HBITMAP fBitmap = CreateCompatibleBitmap(hdc, w, h);
    HGDIOBJ fOld = SelectObject(f, fBitmap);
    BitBlt(f, 0, 0, w, h, hdc, 0, 0, SRCCOPY);
    BitBlt(hdc, 0, 0, w, h, m_hDC, 0, 0, SRCCOPY);
    HDC m = CreateCompatibleDC(hdc);
    HBITMAP mBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ mOld = SelectObject(m, mBitmap);
    SetBkColor(f, RGB(255, 255, 255));
    BitBlt(m, 0, 0, w, h, f, 0, 0, SRCCOPY);  // 1 where the drawing was white
    // With P the parent's pixel and F the drawing's, this gives P ^ F. The mask then clears the
    // places where F is white, and the last XOR leaves F there and P ^ F ^ F = P elsewhere.
    BitBlt(hdc, 0, 0, w, h, f, 0, 0, SRCINVERT);
    BitBlt(hdc, 0, 0, w, h, m, 0, 0, SRCAND);
    BitBlt(hdc, 0, 0, w, h, f, 0, 0, SRCINVERT);
    SelectObject(m, mOld);
    DeleteObject(mBitmap);
    DeleteDC(m);
    SelectObject(f, fOld);
    DeleteObject(fBitmap);
    DeleteDC(f);
    SetBkColor(hdc, oldBack);
    SetTextColor(hdc, oldText);
}
