/*
 * Draws a check box as an owner-drawn button and keeps the check state itself in m_bChecked, since
 * an owner-drawn button holds none. A mouse release inside the client area flips the state and
 * repaints. A press or such a release also starts timer 1, which polls the cursor and repaints
 * once more when it has left the button.
 */
#include "flatbutton.h"

CFlatButton::CFlatButton()
    : m_bChecked(FALSE), m_crFrame(GetSysColor(COLOR_HIGHLIGHT)), m_crMark(RGB(0, 170, 170)), m_crText(RGB(0, 0, 0))
{
}

BOOL CFlatButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    // The type bits are cleared first because they are a number, not flags: BS_RADIOBUTTON (4)
    // combined with BS_OWNERDRAW (11) would give 15. BS_LEFTTEXT lies outside the mask and
    // survives for DrawItem.
    return CButton::Create(caption, (style & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParent, id);
}

void CFlatButton::PreSubclassWindow()
{
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CFlatButton::SetCheck(int state)
{
    m_bChecked = state;
    // The state may be set before the window exists; the first paint then shows it.
    if (IsWindow())
        Invalidate();
}

void CFlatButton::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    HDC hdc = pDraw->hDC;
    const RECT& item = pDraw->rcItem;
    const int h = item.bottom - item.top;
    ::SetBkMode(hdc, TRANSPARENT);
    RECT box;
    // A height of 20 puts the box at 3 to 16; at 13 or less the box takes the full height.
    if (h > 13) {
        box.top = (h - 13) / 2;
        box.bottom = box.top + 13;
    } else {
        box.top = item.top;
        box.bottom = item.bottom;
    }
    RECT caption = item;
    if (GetStyle() & BS_LEFTTEXT) {
        box.right = item.right;
        box.left = item.right - 13;
    } else {
        box.left = item.left;
        box.right = item.left + 13;
        // 13 pixels of box and a gap of 4.
        caption.left = box.left + 17;
    }
    HBRUSH frame = CreateSolidBrush(m_crFrame);
    FrameRect(hdc, &box, frame);
    DeleteObject(frame);
    RECT inside = box;
    InflateRect(&inside, -1, -1);
    FillRect(hdc, &inside, GetSysColorBrush(COLOR_BTNHIGHLIGHT));

    CString text;
    GetWindowText(text);
    if (pDraw->itemState & ODS_DISABLED) {
        SIZE extent = {};
        GetTextExtentPoint32W(hdc, text, text.GetLength(), &extent);
        DrawStateW(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.GetString()),
                   static_cast<WPARAM>(text.GetLength()), caption.left, box.top, extent.cx, extent.cy,
                   DST_PREFIXTEXT | DSS_DISABLED);
    } else {
        ::SetTextColor(hdc, m_crText);
        DrawTextW(hdc, text, text.GetLength(), &caption, DT_SINGLELINE | DT_VCENTER);
    }

    if (m_bChecked || (pDraw->itemState & ODS_CHECKED)) {
        RECT r = box;
        InflateRect(&r, -2, -2);
        // A 13 pixel box leaves 9 x 9 here, so m is 2. The first stroke runs from (1, 5) to (3, 7)
        // and up to (8, 2); two more, each a pixel higher, thicken it.
        const int m = (r.bottom - r.top) / 2 - 2;
        HPEN pen = CreatePen(PS_SOLID, 1, m_crMark);
        HGDIOBJ old = SelectObject(hdc, pen);
        for (int k = 0; k < 3; ++k) {
            MoveToEx(hdc, r.left + 1, r.top + m + 3 - k, nullptr);
            LineTo(hdc, r.left + 3, r.bottom - 2 - k);
            LineTo(hdc, r.right - 1, r.top + 2 - k);
        }
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
}

void CFlatButton::OnLButtonDown(UINT flags, CPoint point)
{
    CButton::OnLButtonDown(flags, point);
    RedrawWindow();
    SetTimer(1, 10);
}

void CFlatButton::OnLButtonUp(UINT flags, CPoint point)
{
    // The base call sends the parent its click, so m_bChecked still holds the old state during
    // that notice.
    CButton::OnLButtonUp(flags, point);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        m_bChecked = !m_bChecked;
        // Reusing id 1 replaces the 10 ms timer from the press with a slower one.
        SetTimer(1, 100);
        RedrawWindow();
    }
}

void CFlatButton::OnTimer(UINT_PTR id)
{
    if (id != 1) {
        CButton::OnTimer(id);
        return;
    }
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(cursor)) {
        RedrawWindow();
        KillTimer(1);
    }
}

BOOL CFlatButton::OnEraseBkgnd(CDC*) { return TRUE; }
