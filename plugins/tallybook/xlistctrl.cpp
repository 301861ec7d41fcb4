/*
 * Draws a report list row by row and sorts it by a clicked column. A column click comes back from
 * the parent through OnChildNotify and leads to SortByColumn, which turns the column's texts into
 * one rank per row and lets the control reorder its items by rank. PreSubclassWindow attaches the
 * header, whose item count and rectangles the drawing and erasing rely on. Both take the stripe
 * from the row number's parity, so rows and empty bands line up.
 */
#include "xlistctrl.h"
#include "cdc.h"
#include "globalfont.h"
#include "statuslistsort.h"
#include "uidraw.h"

namespace {
const COLORREF kSelectedFill = RGB(222, 242, 255);
const COLORREF kStripe = RGB(242, 245, 249);
const COLORREF kWhite = RGB(255, 255, 255);
const int kRowHeight = 18;
}  // namespace

CXListCtrl::CXListCtrl() : m_nSortColumn(-1), m_bAscending(TRUE), m_nStatusColumn(-1)
{
    m_mapStatusColors[L"Normal"] = RGB(0, 0, 0);
    m_mapStatusColors[L"Online"] = RGB(0, 153, 0);
    m_mapStatusColors[L"Offline"] = RGB(0, 0, 0);
    m_mapStatusColors[L"Warning"] = RGB(255, 0, 0);
    m_mapStatusColors[L"ConfirmedWarning"] = RGB(237, 35, 235);
}

std::vector<int> CXListCtrl::RowOrder(const std::vector<CString>& texts, bool ascending)
{
    return StatusSortOrder(texts, ascending);
}

int CALLBACK CXListCtrl::CompareRows(LPARAM a, LPARAM b, LPARAM ranks)
{
    const std::vector<int>& rank = *reinterpret_cast<const std::vector<int>*>(ranks);
    // Item data outside the ranks counts as rank 0. Ranks are small and not negative, so the
    // subtraction cannot overflow.
    const int ra = (a >= 0 && a < static_cast<LPARAM>(rank.size())) ? rank[a] : 0;
    const int rb = (b >= 0 && b < static_cast<LPARAM>(rank.size())) ? rank[b] : 0;
    return ra - rb;
}

void CXListCtrl::OnColumnClick(int column) { SortByColumn(column, column == m_nSortColumn ? !m_bAscending : TRUE); }

void CXListCtrl::SortByColumn(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    m_wndHeader.SetSortColumn(column, ascending);
    const int count = GetItemCount();
    std::vector<CString> texts(count);
    for (int i = 0; i < count; ++i) {
        // The control hands item data, not row numbers, to the comparison, and an earlier sort has
        // shuffled it, so it is renumbered before each sort. Anything else kept in the item data
        // is lost here.
        SetItemData(i, static_cast<DWORD_PTR>(i));
        texts[i] = GetItemText(i, column);
    }
    const std::vector<int> order = RowOrder(texts, ascending != FALSE);
    // Turns the order round: order {2, 0, 1} gives row 2 rank 0, row 0 rank 1 and row 1 rank 2.
    // The direction is already in the order, so CompareRows needs none.
    std::vector<int> rank(count);
    for (int pos = 0; pos < count; ++pos)
        rank[order[pos]] = pos;
    // The ranks live on this stack frame, which works because SendMessage returns after the sort
    // has ended.
    SendMessage(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&rank), reinterpret_cast<LPARAM>(&CompareRows));
    Invalidate(FALSE);
}

COLORREF CXListCtrl::RowTextColor(int row) const
{
    if (m_nStatusColumn < 0)
        return RGB(0, 0, 0);
    // The match is exact, case and spaces included; a text not in the map is drawn black.
    auto it = m_mapStatusColors.find(std::wstring(GetItemText(row, m_nStatusColumn).GetString()));
    return it == m_mapStatusColors.end() ? RGB(0, 0, 0) : it->second;
}

COLORREF CXListCtrl::RowFillColor(int row, bool selected)
{
    if (selected)
        return kSelectedFill;
    return (row & 1) ? kStripe : kWhite;
}

void CXListCtrl::PreSubclassWindow()
{
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    // A header already attached is left alone.
    if (header && !m_wndHeader.m_hWnd)
        m_wndHeader.SubclassWindow(header);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CGlobalFont::GetInstance().GetNormal()), FALSE);
}

void CXListCtrl::MeasureItem(LPMEASUREITEMSTRUCT pMeasure) { pMeasure->itemHeight = kRowHeight; }

void CXListCtrl::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    const int row = static_cast<int>(pDraw->itemID);
    const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    HDC hdc = pDraw->hDC;
    HGDIOBJ oldFont = ::SelectObject(hdc, CGlobalFont::GetInstance().GetNormal());
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(hdc, &metrics);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RowTextColor(row));
    const int columns = m_wndHeader.m_hWnd ? m_wndHeader.GetItemCount() : 0;
    for (int column = 0; column < columns; ++column) {
        RECT cell = {};
        // The message takes its input in the rectangle it fills: the column in top, the kind of
        // rectangle in left.
        cell.top = column;
        cell.left = LVIR_BOUNDS;
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        // For column 0 the control gives the bounds of the whole row, so the width comes from the
        // header item. The right edge is set before left moves out by 2, otherwise the cell would
        // be 2 pixels short.
        if (column == 0) {
            RECT header = {};
            m_wndHeader.GetItemRect(0, &header);
            cell.right = cell.left + (header.right - header.left);
            cell.left -= 2;
        }
        FillRectColor(hdc, cell, RowFillColor(row, selected));
        const int height = cell.bottom - cell.top;
        // In an 18-pixel cell a 14-pixel font leaves 4 spare, and the text rectangle starts 1
        // lower. A font taller than the cell leaves 0, not a negative shift.
        const int spare = height > metrics.tmHeight ? height - metrics.tmHeight : 0;
        RECT text = cell;
        // The extra 2 in column 0 makes up for its wider cell, so the text starts 3 pixels from
        // the item's own edge.
        text.left += 3 + (column == 0 ? 2 : 0);
        text.top += spare / 4;
        const CString value = GetItemText(row, column);
        ::DrawTextW(hdc, value, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(hdc, oldFont);
}

BOOL CXListCtrl::OnEraseBkgnd(CDC* pDC)
{
    RECT client = {};
    GetClientRect(&client);
    HDC hdc = pDC->GetSafeHdc();
    FillRectColor(hdc, client, kWhite);
    const int top = static_cast<int>(SendMessage(LVM_GETTOPINDEX));
    RECT header = {};
    if (m_wndHeader.m_hWnd)
        ::GetWindowRect(m_wndHeader.m_hWnd, &header);
    // Starts below the header, or at 0 without one, and counts from the top visible row: scrolled
    // to row 3, the first band is a stripe, as row 3 is.
    for (int y = header.bottom - header.top, row = top; y < client.bottom; y += kRowHeight, ++row) {
        RECT band = {client.left, y, client.right, y + kRowHeight};
        FillRectColor(hdc, band, (row & 1) ? kStripe : kWhite);
    }
    return TRUE;
}

BOOL CXListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_COLUMNCLICK) {
        OnColumnClick(reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem);
        *pResult = 0;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
