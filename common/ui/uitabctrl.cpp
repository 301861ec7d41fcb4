/*
 * Draws a strip of slanted, overlapping tabs along the top or bottom edge and shows the selected
 * tab's page window in the area left over. Layout derives the left edges in m_left from the
 * measured widths in m_items, and GetTabPolygon turns both into the shape that painting, hit
 * testing and GetItemRect share. A change of items or widths must therefore be followed by Layout
 * before a tab is drawn or hit. ShowPages places the selected page and hides the others. A click
 * asks the parent first, then selects, then reports the change.
 */
#include "uitabctrl.h"
#include <algorithm>
#include "uidraw.h"
#include "uifonts.h"
#include "uitheme.h"

CUiTabCtrl::Colors CUiTabCtrl::GetThemeColors()
{
    const CUiTheme& theme = CUiTheme::GetInstance();
    Colors colors;
    colors.back = theme.GetBaseColor();
    colors.tab = theme.GetTitleColor(0);
    colors.selectedTab = theme.GetTitleColor(1);
    colors.border = RGB(0, 0, 0);
    colors.text = RGB(0, 0, 0);
    return colors;
}

// The theme colours are copied here once; a later theme change shows only after SetColors.
CUiTabCtrl::CUiTabCtrl() : m_nCurSel(-1), m_colors(GetThemeColors()) {}

BOOL CUiTabCtrl::Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    return CWnd::Create(nullptr, L"", style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, pParent, id);
}

// Measures in a memory DC, so tabs can be added before the window exists. The font must be the one
// Paint selects, or the texts would not fit their tabs.
int CUiTabCtrl::MeasureText(const CString& text) const
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    SIZE size = {};
    ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &size);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    return size.cx;
}

// An index equal to the item count appends. The page is kept as a bare pointer and is not deleted
// by this class's item methods.
int CUiTabCtrl::InsertItem(int index, LPCWSTR text, CWnd* pPage)
{
    if (index < 0 || index > GetItemCount())
        return -1;
    Item item = {CString(text ? text : L""), pPage, 0};
    item.width = MeasureText(item.text);
    m_items.insert(m_items.begin() + index, item);
    // Keeps the same tab selected: with tab 1 selected, an insert at 1 moves the selection to 2.
    if (m_nCurSel >= index)
        ++m_nCurSel;
    // The first tab inserted becomes the selected one, so a control with items has a selection.
    if (m_nCurSel < 0)
        m_nCurSel = 0;
    Layout();
    ShowPages();
    return index;
}

BOOL CUiTabCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    CWnd* pPage = m_items[static_cast<size_t>(index)].pPage;
    m_items.erase(m_items.begin() + index);
    // The item is already erased, so ShowPages no longer reaches this page and it has to be hidden
    // here.
    if (pPage && pPage->m_hWnd)
        pPage->ShowWindow(SW_HIDE);
    if (index < m_nCurSel)
        --m_nCurSel;
    // Deleting the selected tab selects its right neighbour, which moves into the same index, or
    // the new last tab. With three tabs and 2 selected, deleting 2 gives min(2, 1) = 1; deleting
    // the only tab gives -1.
    m_nCurSel = std::min(m_nCurSel, GetItemCount() - 1);
    Layout();
    ShowPages();
    return TRUE;
}

void CUiTabCtrl::DeleteAllItems()
{
    while (!m_items.empty())
        DeleteItem(GetItemCount() - 1);
}

// Sends no notification to the parent; only a click does. Returns the previous index, or -1 when
// the index is out of range.
int CUiTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    int previous = m_nCurSel;
    m_nCurSel = index;
    ShowPages();
    if (m_hWnd)
        Invalidate(FALSE);
    return previous;
}

CString CUiTabCtrl::GetItemText(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return CString();
    return m_items[static_cast<size_t>(index)].text;
}

BOOL CUiTabCtrl::SetItemText(int index, LPCWSTR text)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    Item& item = m_items[static_cast<size_t>(index)];
    item.text = text ? text : L"";
    item.width = MeasureText(item.text);
    Layout();
    return TRUE;
}

CWnd* CUiTabCtrl::GetItemPage(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)].pPage;
}

CRect CUiTabCtrl::GetStripRect() const
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    if (GetStyle() & kStyleBottom)
        return CRect(client.left, client.bottom - kStripHeight, client.right, client.bottom);
    return CRect(client.left, client.top, client.right, client.top + kStripHeight);
}

void CUiTabCtrl::GetPageRect(LPRECT rect) const
{
    CRect client;
    GetClientRect(&client);
    // The limits keep the rectangle from turning inside out when the window is lower than the
    // strip.
    if (GetStyle() & kStyleBottom)
        client.bottom = std::max(client.top, client.bottom - kStripHeight);
    else
        client.top = std::min(client.bottom, client.top + kStripHeight);
    *rect = client;
}

// Rebuilds m_left from scratch, one entry per item in the same order, because GetTabPolygon
// indexes both with the same number.
void CUiTabCtrl::Layout()
{
    m_left.clear();
    int x = kStripIndent;
    for (const Item& item : m_items) {
        m_left.push_back(x);
        // Neighbours share one slant.
        x += item.width + 2 * kTextPadding + kSlant;
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

// Points 0 and 1 are the left and right ends of the page side, 2 and 3 the right and left ends of
// the far side. DrawTab, HitTest and GetItemRect rely on this order.
void CUiTabCtrl::GetTabPolygon(int index, POINT points[4]) const
{
    const Item& item = m_items[static_cast<size_t>(index)];
    CRect strip = GetStripRect();
    int left = m_left[static_cast<size_t>(index)];
    // Two slants here against one in Layout's step make each tab overlap its right neighbour by
    // kSlant.
    int right = left + item.width + 2 * kTextPadding + 2 * kSlant;
    // Wide side against the page, narrow side away from it.
    int pageSide = (GetStyle() & kStyleBottom) ? strip.top : strip.bottom - 1;
    int farSide = (GetStyle() & kStyleBottom) ? strip.top + kTabHeight - 1 : strip.bottom - kTabHeight;
    points[0] = {left, pageSide};
    points[1] = {right, pageSide};
    points[2] = {right - kSlant, farSide};
    points[3] = {left + kSlant, farSide};
}

BOOL CUiTabCtrl::GetItemRect(int index, LPRECT rect) const
{
    if (index < 0 || index >= GetItemCount() || !rect)
        return FALSE;
    POINT p[4];
    GetTabPolygon(index, p);
    rect->left = p[0].x;
    // The polygon's points are pixels of the tab itself, while a RECT excludes its right and
    // bottom edges, hence the + 1 here and below.
    rect->right = p[1].x + 1;
    rect->top = std::min(p[0].y, p[2].y);
    rect->bottom = std::max(p[0].y, p[2].y) + 1;
    return TRUE;
}

// Tests the tabs from front to back, the reverse of Paint's order, so in an overlap the tab that
// is visible there wins.
int CUiTabCtrl::HitTest(POINT point) const
{
    auto inside = [this, point](int index) {
        POINT p[4];
        GetTabPolygon(index, p);
        // The polygon's edges belong to it: widen by one to the right and down.
        p[1].x += 1;
        p[2].x += 1;
        // The lower edge is the far side (points 2 and 3) for a strip at the bottom, and the page
        // side (points 0 and 1) otherwise.
        int lowerPair = (GetStyle() & kStyleBottom) ? 2 : 0;
        p[lowerPair].y += 1;
        p[lowerPair + 1].y += 1;
        HRGN rgn = ::CreatePolygonRgn(p, 4, WINDING);
        bool hit = rgn && ::PtInRegion(rgn, point.x, point.y);
        if (rgn)
            ::DeleteObject(rgn);
        return hit;
    };
    if (m_nCurSel >= 0 && inside(m_nCurSel))
        return m_nCurSel;
    // Tabs further left lie on top of their right neighbours.
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != m_nCurSel && inside(i))
            return i;
    return -1;
}

void CUiTabCtrl::ShowPages()
{
    if (!m_hWnd)
        return;
    CRect page;
    GetPageRect(&page);
    for (int i = 0; i < GetItemCount(); ++i) {
        CWnd* pPage = m_items[static_cast<size_t>(i)].pPage;
        // A page whose window does not exist yet is skipped; it is placed by the next call after
        // its creation.
        if (!pPage || !pPage->m_hWnd)
            continue;
        if (i != m_nCurSel) {
            pPage->ShowWindow(SW_HIDE);
            continue;
        }
        // SetWindowPos takes coordinates of the page's own parent, which need not be this control,
        // so the rectangle is mapped there first.
        CRect rc = page;
        ::MapWindowPoints(m_hWnd, ::GetParent(pPage->m_hWnd), reinterpret_cast<LPPOINT>(&rc), 2);
        ::SetWindowPos(pPage->m_hWnd, HWND_TOP, rc.left, rc.top, rc.Width(), rc.Height(),
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CUiTabCtrl::SetColors(const Colors& colors)
{
    m_colors = colors;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CUiTabCtrl::DrawTab(HDC hdc, int index) const
{
    POINT p[4];
    GetTabPolygon(index, p);
    bool selected = index == m_nCurSel;
    HBRUSH brush = ::CreateSolidBrush(selected ? m_colors.selectedTab : m_colors.tab);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_colors.border);
    HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    ::Polygon(hdc, p, 4);
    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
    // The selected tab opens into the page: no line between them.
    if (selected)
        DrawLine(hdc, CPoint(p[0].x + 1, p[0].y), CPoint(p[1].x, p[1].y), m_colors.selectedTab);

    const Item& item = m_items[static_cast<size_t>(index)];
    // The text area runs between the ends of the narrow far side, so the text stays clear of the
    // slants.
    CRect text(p[3].x + kTextPadding, std::min(p[0].y, p[3].y), p[2].x - kTextPadding, std::max(p[0].y, p[3].y) + 1);
    ::SetTextColor(hdc, m_colors.text);
    ::DrawTextW(hdc, item.text, item.text.GetLength(), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void CUiTabCtrl::Paint(HDC hdc) const
{
    CRect client;
    GetClientRect(&client);
    FillRectColor(hdc, client, m_colors.back);
    CRect strip = GetStripRect();
    int pageEdge = (GetStyle() & kStyleBottom) ? strip.top : strip.bottom - 1;
    // Drawn before the tabs, so that the selected tab can cover its part of this line.
    DrawLine(hdc, CPoint(client.left, pageEdge), CPoint(client.right, pageEdge), m_colors.border);
    int mode = ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    // Going from right to left puts each tab over its right neighbour, and the selected tab comes
    // last, on top of both neighbours.
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (i != m_nCurSel)
            DrawTab(hdc, i);
    if (m_nCurSel >= 0)
        DrawTab(hdc, m_nCurSel);
    ::SelectObject(hdc, oldFont);
    ::SetBkMode(hdc, mode);
}

LRESULT CUiTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Paints straight into the caller's DC, without the off-screen bitmap that OnPaint uses.
    if (message == WM_PRINTCLIENT) {
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CUiTabCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    HDC memory = ::CreateCompatibleDC(hdc);
    // The size is at least 1 by 1, because a zero size would yield a monochrome bitmap.
    HBITMAP bitmap = ::CreateCompatibleBitmap(hdc, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    Paint(memory);
    ::BitBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
}

// Paint fills the whole client area, so erasing first would only add flicker.
BOOL CUiTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CUiTabCtrl::OnSize(UINT, int, int)
{
    ShowPages();
    Invalidate(FALSE);
}

void CUiTabCtrl::OnLButtonDown(UINT, CPoint point)
{
    int index = HitTest(point);
    if (index < 0 || index == m_nCurSel)
        return;
    // A nonzero answer from the parent refuses the change, and the old tab stays selected.
    if (Notify(TCN_SELCHANGING))
        return;
    SetCurSel(index);
    // Sent after SetCurSel, so the parent already finds the new selection and its page in place.
    Notify(TCN_SELCHANGE);
}

LRESULT CUiTabCtrl::Notify(UINT code)
{
    HWND hParent = ::GetParent(m_hWnd);
    if (!hParent)
        return 0;
    NMHDR hdr = {};
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    hdr.code = code;
    // SendMessage returns only after the parent has handled the message, so the header can live on
    // the stack. Without a parent the result is 0, which OnLButtonDown takes as consent.
    return ::SendMessageW(hParent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}
