/*
 * Paints a list header entirely by itself, first into an off-screen buffer the size of the client
 * area. The buffer's context goes to PaintHeader, which also accepts any other context a caller
 * supplies. The sort column and direction are set from outside; a change invalidates the window
 * and the next paint shows it.
 */
#include "sortheaderctrl.h"
#include "buffereddc.h"
#include "cdc.h"
#include "cpaintdc.h"
#include "globalfont.h"
#include "uidraw.h"

namespace {
const COLORREF kFrame = RGB(166, 166, 166);
const COLORREF kArrow = RGB(74, 76, 78);
}  // namespace

CSortHeaderCtrl::CSortHeaderCtrl() : m_nSortColumn(-1), m_bAscending(TRUE) {}

void CSortHeaderCtrl::SetSortColumn(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Reports the background as erased without drawing, because the items and the filled remainder
// cover the width; an erase first would flicker.
BOOL CSortHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CSortHeaderCtrl::OnPaint()
{
    CPaintDC screen(this);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // Declared after screen, so it is destroyed first, while the context it was made from still
    // exists.
    CBufferedDC buffer(&screen, client);
    PaintHeader(buffer.GetSafeHdc());
}

void CSortHeaderCtrl::PaintHeader(HDC hdc)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HGDIOBJ oldFont = ::SelectObject(hdc, CGlobalFont::GetInstance().GetNormal());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, RGB(0, 0, 0));
    const int count = GetItemCount();
    int right = 0;
    HPEN pen = ::CreatePen(PS_SOLID, 1, kFrame);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    // The hollow brush makes Rectangle draw an outline and leave the gradient under it intact.
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    for (int i = 0; i < count; ++i) {
        RECT item = {};
        GetItemRect(i, &item);
        right = item.right;
        const bool sorted = i == m_nSortColumn;
        FillGradientV(hdc, item, sorted ? RGB(230, 233, 239) : RGB(255, 255, 255),
                      sorted ? RGB(171, 173, 178) : RGB(225, 225, 225));
        if (sorted) {
            // For an item whose top is 0 and right is 100, ascending gives (90,11), (96,11),
            // (93,6), pointing up; descending swaps 6 and 11, pointing down.
            const int top = item.top + 6;
            const int bottom = item.top + 11;
            POINT corners[3] = {{item.right - 10, m_bAscending ? bottom : top},
                                {item.right - 4, m_bAscending ? bottom : top},
                                {item.right - 7, m_bAscending ? top : bottom}};
            HBRUSH arrow = ::CreateSolidBrush(kArrow);
            HPEN arrowPen = ::CreatePen(PS_SOLID, 1, kArrow);
            HGDIOBJ b = ::SelectObject(hdc, arrow);
            HGDIOBJ p = ::SelectObject(hdc, arrowPen);
            ::Polygon(hdc, corners, 3);
            ::SelectObject(hdc, b);
            ::SelectObject(hdc, p);
            ::DeleteObject(arrow);
            ::DeleteObject(arrowPen);
        }
        RECT frame = item;
        frame.top -= 1;
        frame.bottom += 1;
        // Rectangle leaves out its right and bottom edge. With items 0-100 and 100-200 the first
        // draws its line at x 100, the second's gradient covers it, and the second's own left edge
        // draws it again, so one line remains.
        if (i == 0) {
            frame.left -= 1;
            frame.right += 1;
        } else if (i != count - 1) {
            frame.right += 2;
        }
        ::Rectangle(hdc, frame.left, frame.top, frame.right, frame.bottom);
        wchar_t text[260] = {};
        HDITEMW hd = {};
        hd.mask = HDI_TEXT;
        hd.pszText = text;
        // One less than the zeroed array, so the text stays terminated.
        hd.cchTextMax = 259;
        GetItem(i, &hd);
        RECT textRect = item;
        textRect.left += 6;
        ::DrawTextW(hdc, text, -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    if (right < client.right) {
        RECT rest = {right, client.top, client.right, client.bottom};
        FillGradientV(hdc, rest, RGB(255, 255, 255), RGB(225, 225, 225));
    }
    ::SelectObject(hdc, oldFont);
}
