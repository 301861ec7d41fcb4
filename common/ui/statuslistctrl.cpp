/*
 * An owner-drawn report list whose rows are coloured by the text in a state column, with striping,
 * check boxes, sorting and a tip showing the cell under the mouse. Ids and states live only as
 * cell text, so their getters parse what the setters wrote, and both need SetIdAndStateColumns
 * first. A header click goes through OnChildNotify to SortByColumn, which ranks the rows by text
 * and lets the control reorder them. DrawItem paints the rows and OnEraseBkgnd the stripes behind
 * them. The header must be subclassed before its titles and sort mark can show.
 */
#include "statuslistctrl.h"
#include <vector>
#include "cdc.h"
#include "statuslistsort.h"
#include "uidraw.h"
#include "uifonts.h"

namespace {
const COLORREF kSelectedFill = 0xFFF2DE;
const COLORREF kStripe = 0xF9F5F2;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBoxFill = 0xE9E3DE;
const COLORREF kBoxFrame = 0x8E7F76;
const COLORREF kCheckMark = 0x6A4F3F;
// The index is the state code. The constructor's colour map is keyed by the same words, so a
// changed word must be changed in both places.
const wchar_t* const kStateTexts[] = {L"Normal", L"Online", L"Offline", L"Warning", L"ConfirmedWarning"};

// Compares two rows by looking up their item data in the rank table. Item data outside the table
// counts as rank 0. Ranks are row positions and never negative, so the subtraction cannot
// overflow.
int CALLBACK CompareByRank(LPARAM a, LPARAM b, LPARAM ranks)
{
    const std::vector<int>& rank = *reinterpret_cast<const std::vector<int>*>(ranks);
    int ra = (a >= 0 && a < static_cast<LPARAM>(rank.size())) ? rank[a] : 0;
    int rb = (b >= 0 && b < static_cast<LPARAM>(rank.size())) ? rank[b] : 0;
    return ra - rb;
}
}  // namespace

CStatusListCtrl::CStatusListCtrl()
    : m_nSortColumn(0), m_bAscending(FALSE), m_nIdColumn(-1), m_nStateColumn(-1), m_bHideHScroll(FALSE),
      m_nRowHeight(20), m_nTipItem(-1), m_nTipColumn(-1), m_bTipsOn(TRUE)
{
    m_mapStateColors[L"Normal"] = RGB(0, 0, 0);
    m_mapStateColors[L"Online"] = RGB(0, 153, 0);
    m_mapStateColors[L"Offline"] = RGB(0, 0, 0);
    m_mapStateColors[L"Warning"] = RGB(255, 0, 0);
    m_mapStateColors[L"ConfirmedWarning"] = RGB(237, 35, 235);
}

LPCWSTR CStatusListCtrl::StateText(int code) { return (code >= 1 && code <= 4) ? kStateTexts[code] : kStateTexts[0]; }

// Matches the whole text and answers -1 for anything else, including the empty text SetWarningMark
// writes.
int CStatusListCtrl::StateCode(const CString& text)
{
    for (int i = 0; i < 5; ++i)
        if (text == kStateTexts[i])
            return i;
    return -1;
}

int CStatusListCtrl::AddColumn(int column, LPCWSTR title, int format, int width, int subItem)
{
    // Titles are appended whatever the column argument says, while the header looks them up by
    // item index. Columns therefore have to be added from left to right.
    m_wndHeader.m_arrTitles.push_back(title ? title : L"");
    return InsertColumn(column, title, format, width, subItem);
}

void CStatusListCtrl::SetIdAndStateColumns(int idColumn, int stateColumn)
{
    m_nIdColumn = idColumn;
    m_nStateColumn = stateColumn;
}

void CStatusListCtrl::SetItemId(int row, int id)
{
    if (m_nIdColumn < 0)
        return;
    // The longest int, -2147483648, takes 11 characters, so 16 leave room for the terminator.
    wchar_t text[16];
    _snwprintf(text, 16, L"%d", id);
    text[15] = 0;
    SetItemText(row, m_nIdColumn, text);
}

int CStatusListCtrl::GetItemId(int row) const
{
    if (m_nIdColumn < 0)
        return 0;
    ++m_nRowReads;
    // _wtoi gives 0 for text that is not a number, so 0 can mean an empty cell as well as an id of
    // 0.
    return _wtoi(GetItemText(row, m_nIdColumn));
}

void CStatusListCtrl::SetItemState(int row, int code)
{
    if (m_nStateColumn < 0)
        return;
    SetItemText(row, m_nStateColumn, StateText(code));
}

int CStatusListCtrl::GetItemState(int row) const
{
    if (m_nStateColumn < 0)
        return -1;
    ++m_nRowReads;
    return StateCode(GetItemText(row, m_nStateColumn));
}

void CStatusListCtrl::SetWarningMark(int row, BOOL warning)
{
    if (m_nStateColumn < 0)
        return;
    SetItemText(row, m_nStateColumn, warning ? L"Warning" : L"");
    // The state text colours the whole row, not just its own cell, so the whole row is redrawn.
    SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

COLORREF CStatusListCtrl::StateColor(int row) const
{
    if (m_nStateColumn < 0)
        return RGB(0, 0, 0);
    CString text = GetItemText(row, m_nStateColumn);
    auto it = m_mapStateColors.find(std::wstring(text.GetString()));
    // A text not in the map, such as an empty one, gives black.
    return it == m_mapStateColors.end() ? RGB(0, 0, 0) : it->second;
}

void CStatusListCtrl::NumberRows()
{
    // A row already numbered is left alone: every change notifies the parent, which under Wine costs
    // tens of microseconds a row.
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (GetItemData(i) != static_cast<DWORD_PTR>(i))
            SetItemData(i, static_cast<DWORD_PTR>(i));
}

void CStatusListCtrl::SortByColumn(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    m_wndHeader.SetSortMark(column, ascending);
    // The texts are read once, by the row numbers the rows carry before the sort; the list then
    // orders its rows by each one's rank, so nothing is read while the rows move.
    // One repaint for the whole sort, not one per renumbered row.
    SendMessage(WM_SETREDRAW, FALSE);
    const int count = GetItemCount();
    // Rows that already carry distinct small numbers keep them: renumbering every row after each sort
    // notifies the parent once a row.
    std::vector<LPARAM> params(count);
    bool distinct = true;
    // Leaves room for gaps in the numbering, as when rows were deleted. For 10 rows there are 36
    // slots: numbers 0 to 35 are kept if distinct, while 36, a negative number or a repeat makes
    // all rows be renumbered.
    std::vector<char> seen(static_cast<size_t>(count) * 2 + 16, 0);
    for (int i = 0; i < count && distinct; ++i) {
        params[i] = static_cast<LPARAM>(GetItemData(i));
        // The range tests come first, since the last test uses the number as an index.
        distinct = params[i] >= 0 && static_cast<size_t>(params[i]) < seen.size() && !seen[params[i]];
        if (distinct)
            seen[params[i]] = 1;
    }
    if (!distinct) {
        NumberRows();
        for (int i = 0; i < count; ++i)
            params[i] = i;
    }
    std::vector<CString> texts(count);
    for (int i = 0; i < count; ++i)
        texts[i] = GetItemText(i, column);
    // order[pos] is the present index of the row that belongs at pos.
    std::vector<int> order = StatusSortOrder(texts, ascending != FALSE);
    std::vector<int> rank(seen.size(), 0);
    // Turns the order around, from position to row number into row number to position. With params
    // 4, 7, 2 and order 2, 0, 1, the ranks are rank[2] = 0, rank[4] = 1 and rank[7] = 2.
    for (int pos = 0; pos < count; ++pos)
        rank[params[order[pos]]] = pos;
    // The message returns only when the sort is done, so a pointer to the local table is valid
    // throughout.
    SendMessage(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&rank), reinterpret_cast<LPARAM>(&CompareByRank));
    m_lastSortOrder = std::move(order);
    ++m_nSorts;
    SendMessage(WM_SETREDRAW, TRUE);
    // Changes made while redrawing was off were not painted, so the list is invalidated once it is
    // on again.
    Invalidate(FALSE);
}

void CStatusListCtrl::Resort() { SortByColumn(m_nSortColumn, m_bAscending); }

BOOL CStatusListCtrl::EnableItemTips(BOOL enable)
{
    // Before OnMouseMove has created the tip window the setting stays as it was; the result is the
    // setting in force.
    if (m_tip.IsWindow()) {
        m_tip.Activate(enable);
        if (enable)
            m_tip.SetDelayTime(TTDT_INITIAL, 0);
        m_bTipsOn = enable;
    }
    return m_bTipsOn;
}

BOOL CStatusListCtrl::Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    if (!CListCtrl::Create(style | LVS_OWNERDRAWFIXED, rect, pParent, id))
        return FALSE;
    PreSubclassWindow();  // the header exists only now
    return TRUE;
}

void CStatusListCtrl::PreSubclassWindow()
{
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    HWND header = GetHeaderCtrl();
    // This method can run more than once for a list, and the handle test keeps the header from
    // being subclassed twice.
    if (header && !m_wndHeader.m_hWnd)
        m_wndHeader.SubclassWindow(header);
}

void CStatusListCtrl::MeasureItem(LPMEASUREITEMSTRUCT pMeasure)
{
    // m_nRowHeight works as a switch here: any positive value, such as the constructor's 20, gives
    // rows of 18. OnEraseBkgnd uses the same 18 for an empty list, so the two must change
    // together.
    if (m_nRowHeight > 0)
        pMeasure->itemHeight = 18;
}

BOOL CStatusListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY) {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == NM_CUSTOMDRAW) {
            NMLVCUSTOMDRAW* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
                *pResult = CDRF_NOTIFYITEMDRAW;
            } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                int row = static_cast<int>(cd->nmcd.dwItemSpec);
                cd->clrText = StateColor(row);
                cd->clrTextBk = (row & 1) ? 0xC8FF00 : 0xFF00FF;
                *pResult = CDRF_DODEFAULT;
            } else {
                *pResult = CDRF_DODEFAULT;
            }
            return TRUE;
        }
        // Rows carry no data of their own to free: one notice for a clearing, not one per row.
        if (hdr->code == LVN_DELETEALLITEMS) {
            *pResult = TRUE;
            return TRUE;
        }
        // A list of owner data has no rows to move: its parent orders its own.
        if (hdr->code == LVN_COLUMNCLICK && !(GetStyle() & LVS_OWNERDATA)) {
            int column = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
            // Each row now carries its index, so SortByColumn finds the numbers distinct and does
            // not renumber.
            NumberRows();
            // A new column starts ascending and a repeated click reverses. The constructor's
            // column 0 with FALSE makes the first click on column 0 ascending as well.
            BOOL ascending = column != m_nSortColumn ? TRUE : !m_bAscending;
            SortByColumn(column, ascending);
            *pResult = 0;
            return TRUE;
        }
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CStatusListCtrl::DrawItem(LPDRAWITEMSTRUCT pDraw)
{
    HDC hdc = pDraw->hDC;
    const int row = static_cast<int>(pDraw->itemID);
    const bool selected = (pDraw->itemState & ODS_SELECTED) != 0;
    const bool checks = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    const COLORREF back = static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR));
    const COLORREF rowColor = StateColor(row);
    HGDIOBJ oldFont = SelectObject(hdc, CUiFonts::GetNormalFont());
    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    // The loop has no count: it ends at the first column index the control does not know.
    for (int column = 0;; ++column) {
        LVCOLUMNW col = {};
        col.mask = LVCF_WIDTH;
        if (!SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)))
            break;
        CRect cell;
        if (!GetSubItemRect(row, column, LVIR_LABEL, &cell))
            continue;
        CString text = GetItemText(row, column).Left(512);
        CRect fill = cell;
        // Extends the fill of the first column 2 pixels to the left of its label rectangle.
        if (column == 0)
            fill.left -= 2;
        COLORREF fillColor;
        if (selected) {
            FillRectColor(hdc, fill, kSelectedFill);
            fillColor = kSelectedFill;
        } else {
            FillRectColor(hdc, fill, back);
            // The row's parity picks the stripe; OnEraseBkgnd counts its bands from row 0 in the
            // same way, so the two patterns join.
            fillColor = (row & 1) ? kStripe : kWhite;
            FillRectColor(hdc, fill, fillColor);
        }
        cell.OffsetRect(1, (cell.Height() - tm.tmHeight) / 4);
        // The state colour wins over the highlight text colour, selected or not.
        ::SetTextColor(hdc, rowColor);
        if (column == 0 && checks) {
            // The state image index sits in bits 12 to 15, where 1 is unchecked and 2 is checked:
            // 0x2000 >> 12 is 2. The base class is named because this class has a GetItemState of
            // its own.
            BOOL checked = (CListCtrl::GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) == 2;
            DrawCheckCell(hdc, row, rowColor, fillColor, pDraw->rcItem, checked, text);
            continue;
        }
        cell.left += 3;
        DrawTextW(hdc, text, text.GetLength(), &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    ::SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
}

// Draws a square box as high as the rectangle less 4 pixels. For a rectangle at 0, 0 that is 100
// wide and 18 high, the box spans 6 to 20 across and the label starts at 28. With an empty label
// the box is centred instead, from 42 to 56.
void CStatusListCtrl::DrawCheckCell(HDC hdc, int, COLORREF text, COLORREF back, const RECT& rect, BOOL checked,
                                    const CString& label)
{
    CRect box(rect.left + 6, rect.top + 2, 0, rect.bottom - 2);
    box.right = box.left + box.Height();
    if (label.IsEmpty()) {
        int width = rect.right - rect.left;
        box.left = rect.left + width / 2 - box.Height() / 2 - 1;
        box.right = box.left + box.Height();
    }
    FillRectColor(hdc, box, kBoxFill);
    HBRUSH frame = CreateSolidBrush(kBoxFrame);
    FrameRect(hdc, &box, frame);
    DeleteObject(frame);
    if (checked) {
        HPEN pen = CreatePen(PS_SOLID, 1, kCheckMark);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        // Four strokes stepping down to the left, then three stepping up to the left.
        const POINT starts[7] = {{box.left + 9, box.top + 3}, {box.left + 8, box.top + 4}, {box.left + 7, box.top + 5},
                                 {box.left + 6, box.top + 6}, {box.left + 5, box.top + 7}, {box.left + 4, box.top + 6},
                                 {box.left + 3, box.top + 5}};
        for (const POINT& p : starts) {
            MoveToEx(hdc, p.x, p.y, nullptr);
            // LineTo leaves out its end point, so each stroke is 3 pixels high.
            LineTo(hdc, p.x, p.y + 3);
        }
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
    if (!label.IsEmpty()) {
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, text);
        ::SetBkColor(hdc, back);
        CRect rc(box.right + 8, rect.top, rect.right, rect.bottom);
        DrawTextW(hdc, label, label.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER);
    }
}

BOOL CStatusListCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    FillRectColor(*pDC, client, kWhite);
    // Bands continue the rows' stripes below the last row; rows past the end are spaced like row 0.
    int perPage = static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
    int top = 0, height = 0;
    CRect first;
    // With rows present, the first row's real place and height are used; otherwise the bands start
    // below a visible header.
    if (GetItemCount() > 0 && GetItemRect(0, &first, LVIR_BOUNDS)) {
        top = first.top;
        height = first.Height();
    } else {
        CRect header;
        if (m_wndHeader.m_hWnd)
            ::GetWindowRect(m_wndHeader.m_hWnd, &header);
        top = m_wndHeader.m_hWnd && ::IsWindowVisible(m_wndHeader.m_hWnd) ? header.Height() : 0;
        height = m_nRowHeight > 0 ? 18 : 0;
    }
    // Without a height there are no bands to space, and the white fill is all that is drawn.
    if (height <= 0)
        return FALSE;
    // One band more than the full rows per page, to cover a partly visible row at the bottom. With
    // top 24 and height 18, band 0 spans 24 to 42 and band 1 spans 42 to 60.
    for (int i = 0; i <= perPage; ++i) {
        CRect band(client.left, top + i * height, client.right, top + (i + 1) * height);
        FillRectColor(*pDC, band, (i & 1) ? kStripe : kWhite);
    }
    return FALSE;
}

void CStatusListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // The tip window is created on the first mouse move, with the whole list as its single tool.
    // Cell texts follow from the next move on.
    if (!m_tip.IsWindow()) {
        if (m_tip.Create(this, TTS_ALWAYSTIP)) {
            TOOLINFOW ti = {};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
            ti.uFlags = TTF_IDISHWND;
            ti.hwnd = m_hWnd;
            ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            ti.lpszText = const_cast<LPWSTR>(L"");
            m_tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
            m_tip.Activate(m_bTipsOn);
        }
    } else if (m_bTipsOn) {
        LVHITTESTINFO hit = {};
        hit.pt = point;
        SubItemHitTest(&hit);
        // The text is replaced only when the mouse enters another cell, so moves within a cell do
        // not update the tip.
        if (hit.iItem != m_nTipItem || hit.iSubItem != m_nTipColumn) {
            m_nTipItem = hit.iItem;
            m_nTipColumn = hit.iSubItem;
            // Held in a member so the pointer passed below stays valid after this method returns.
            // Outside any cell the text is empty.
            m_strTip = (hit.iItem < 0 || hit.iSubItem < 0) ? CString() : GetItemText(hit.iItem, hit.iSubItem);
            TOOLINFOW ti = {};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
            ti.hwnd = m_hWnd;
            ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            ti.lpszText = const_cast<LPWSTR>(m_strTip.GetString());
            m_tip.SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
            m_tip.SendMessage(TTM_UPDATE);
        }
    }
    CListCtrl::OnMouseMove(flags, point);
}

void CStatusListCtrl::OnDestroy()
{
    if (m_tip.IsWindow())
        m_tip.DestroyWindow();
    CListCtrl::OnDestroy();
}

LRESULT CStatusListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tip has no hook of its own here and learns of mouse activity from these relayed
    // messages. WM_NCDESTROY is left out, as it is the last message of a window being destroyed.
    if (m_tip.IsWindow() && message != WM_NCDESTROY) {
        MSG msg = {m_hWnd, message, wParam, lParam, 0, {0, 0}};
        m_tip.RelayEvent(&msg);
    }
    if (message == WM_WINDOWPOSCHANGED) {
        LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        // Done after the base class has handled the new size, since that handling may show the
        // scroll bar again.
        if (m_bHideHScroll) {
            ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
            ModifyStyle(WS_HSCROLL, 0, SWP_FRAMECHANGED);
        }
        return result;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}
