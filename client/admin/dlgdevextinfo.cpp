/*
 * Shows, on three tabs, those devices of a given map for which a rule returns a reason under the
 * chosen tab. A tab click goes through SelectTab to Refill, which rebuilds m_rows from the device
 * store and passes them to SortRows for ordering and display. The list control knows only an item
 * count, so OnNotify answers its text, search and header requests from m_rows, and the count and
 * m_rows have to change together. The device map must be set before the dialog is created, because
 * OnInitDialog already fills the first tab.
 */
#include "admin/dlgdevextinfo.h"
#include <algorithm>
#include "devices/devbase.h"
#include "admin/devextrules.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "statuslistsort.h"
#include "uifonts.h"
#include "uitheme.h"

namespace {
// The position in this array is the tab number: it also indexes m_tabs and the captions and is
// what the row rule receives, so the orders must stay in step.
const int kTabIds[3] = {1004, 1005, 1006};
const int kListId = 1257;
// Room either side of a tab's caption.
const int kTabCaptionMargin = 16;
}  // namespace

CDlgDevExtInfo::CDlgDevExtInfo(CWnd* pParent) : CSkinDialog(IDD, pParent), m_nTab(0), m_nRefills(0) {}

CDlgDevExtInfo::~CDlgDevExtInfo() {}

BOOL CDlgDevExtInfo::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(20013) + LangText(10026));
    const CString captions[3] = {LangText(10084) + LangText(10026), LangText(39068), LangText(30967) + LangText(10026)};
    const CString skin = GetSkinPath();
    const CString normal = skin + L"playback_tab.jpg", over = skin + L"playback_tab_over.jpg";
    for (int tab = 0; tab < 3; ++tab) {
        CImageButton& button = m_tabs[tab];
        button.SubclassDlgItem(kTabIds[tab], this);
        button.SetImages(normal, over);
        button.SetCaption(captions[tab]);
        button.SetTextColor(RGB(5, 5, 5));
        button.SetHotTextColor(RGB(128, 128, 128));
    }
    // Needs the captions set above and must come before Layout, which stacks the buttons by the
    // sizes they have by then.
    FitTabsToCaptions();
    m_list.SubclassDlgItem(kListId, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                            LVS_EX_ONECLICKACTIVATE);
    m_list.AddColumn(0, LangText(16109), LVCFMT_LEFT, 100);
    m_list.AddColumn(1, LangText(20013), LVCFMT_LEFT, 180);
    // Columns 2 and 3 have no width: their texts exist for the list's own reads and for sorting,
    // not for the eye.
    m_list.AddColumn(2, L"", LVCFMT_LEFT, 0);
    m_list.AddColumn(3, L"", LVCFMT_LEFT, 0);
    m_list.SetIdAndStateColumns(2, 3);
    FitLastListColumn(m_list.m_hWnd, 1);
    // Runs while m_rows is still empty; Refill then sorts by whatever column and direction the
    // list holds.
    m_list.SortByColumn(2, FALSE);
    RECT rc;
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    // m_nTab already starts at 0, so without the opening flag SelectTab would return early and the
    // list would stay empty.
    SelectTab(0, true);
    CenterWindow();
    return TRUE;
}

BOOL CDlgDevExtInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int tab = 0; tab < 3; ++tab) {
            if (LOWORD(wParam) == kTabIds[tab]) {
                SelectTab(tab, false);
                return TRUE;
            }
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgDevExtInfo::SelectTab(int tab, bool opening)
{
    if (tab == m_nTab && !opening)
        return;
    for (int t = 0; t < 3; ++t) {
        m_tabs[t].SetToggled(t == tab);
        if (m_tabs[t].m_hWnd)
            m_tabs[t].Invalidate();
    }
    m_nTab = tab;
    Refill();
}

void CDlgDevExtInfo::Refill()
{
    ++m_nRefills;
    std::vector<Row> rows;
    CDevStore& store = CDevStore::GetInstance();
    CString reason;
    // The map is in ascending device id.
    for (const auto& entry : m_devices) {
        const CString idno = DecodeDevText(entry.second.szIDNO, sizeof(entry.second.szIDNO));
        // The record supplies only the number; name and state come from the live device, and a
        // record whose device is not in the store gets no row.
        CDevBase* device = store.FindByIdno(idno);
        int state = 0;
        if (device && CDevExtRules::RowFor(*device, m_nTab, reason, state))
            rows.push_back(Row{device->GetName(), reason, state});
    }
    m_list.SetRedraw(FALSE);
    // Selection, focus and scroll start again at the top, as for new rows.
    m_list.DeleteAllItems();
    // The list is empty by now, so SortRows finds no selection to carry over and only has to set
    // the new item count.
    m_rows = std::move(rows);
    // Reuses the list's present column and direction, so a sort chosen on one tab holds on the
    // next.
    SortRows(m_list.m_nSortColumn, m_list.m_bAscending);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

CString CDlgDevExtInfo::CellText(int row, int column) const
{
    // A row outside m_rows gets an empty text instead of a read past the vector.
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return CString();
    const Row& r = m_rows[row];
    switch (column) {
    case 0:
        return r.name;
    case 1:
        return r.reason;
    case 2: {
        // The id column carries the state code, as the list's id and state reads expect.
        CString id;
        id.Format(L"%d", r.state);
        return id;
    }
    case 3:
        return CStatusListCtrl::StateText(r.state);
    default:
        return CString();
    }
}

void CDlgDevExtInfo::SortRows(int column, BOOL ascending)
{
    const int count = static_cast<int>(m_rows.size());
    std::vector<CString> texts(count);
    // Sorting goes by the texts CellText returns, so the hidden columns sort the same way as the
    // visible ones.
    for (int i = 0; i < count; ++i)
        texts[i] = CellText(i, column);
    const std::vector<int> order = StatusSortOrder(texts, ascending != FALSE);
    // The selected and focused rows move with their texts.
    std::vector<int> place(count, -1);
    // order gives the old index for each new position and place is its inverse: order {2, 0, 1}
    // makes place {1, 2, 0}, so old row 0 moves to position 1 and old row 2 to the top.
    for (int pos = 0; pos < count; ++pos)
        place[order[pos]] = pos;
    std::vector<int> selected;
    const int listed = m_list.GetItemCount();
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0 && i < listed; i = m_list.GetNextItem(i, LVNI_SELECTED))
        selected.push_back(i);
    const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    std::vector<Row> sorted;
    sorted.reserve(count);
    // Rows are moved out of m_rows, so order has to name each index exactly once; a repeated index
    // would yield an emptied row.
    for (int index : order)
        sorted.push_back(std::move(m_rows[index]));
    m_rows.swap(sorted);
    m_list.m_nSortColumn = column;
    m_list.m_bAscending = ascending;
    m_list.m_wndHeader.SetSortMark(column, ascending);
    // A plain re-sort keeps the count, and the repaint at the end is enough to fetch the texts
    // anew.
    if (listed != count)
        ListView_SetItemCountEx(m_list.m_hWnd, count, 0);
    if (!selected.empty() || focused >= 0) {
        std::vector<int> moved;
        for (int i : selected)
            if (i < count)
                moved.push_back(place[i]);
        SetListSelection(m_list.m_hWnd, moved, focused >= 0 && focused < count ? place[focused] : -1);
    }
    m_list.Invalidate(FALSE);
}

BOOL CDlgDevExtInfo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    // The handle test also keeps out notifications that arrive before the list is subclassed.
    if (!header || !m_list.m_hWnd || header->hwndFrom != m_list.m_hWnd)
        return CSkinDialog::OnNotify(wParam, lParam, pResult);
    if (AnswerListTextRequest(header, [this](int row, int column) { return CellText(row, column); })) {
        *pResult = 0;
        return TRUE;
    }
    switch (header->code) {
    case LVN_ODFINDITEMW: {
        // Typing a name's first letters finds its row, as in a list that holds its rows.
        const NMLVFINDITEMW* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        *pResult = -1;
        const int count = static_cast<int>(m_rows.size());
        // Searches by anything but text end here with the -1 set above, which tells the list that
        // nothing was found.
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz || count == 0)
            return TRUE;
        const CString wanted = find->lvfi.psz;
        const bool partial = (find->lvfi.flags & LVFI_PARTIAL) != 0;
        const int start = find->iStart >= 0 && find->iStart < count ? find->iStart : 0;
        // With 10 rows and a start of 7, a search without wrap looks at rows 7 to 9; with wrap it
        // takes 10 steps and goes on through 0 to 6, so no row is tried twice.
        const int span = (find->lvfi.flags & LVFI_WRAP) ? count : count - start;
        for (int step = 0; step < span; ++step) {
            const int row = (start + step) % count;
            const CString& name = m_rows[row].name;
            // A partial search compares only the leading characters and ignores case: "bu" finds
            // "Bus 12".
            const bool match = partial ? name.GetLength() >= wanted.GetLength() &&
                                             name.Left(wanted.GetLength()).CompareNoCase(wanted) == 0
                                       : name.CompareNoCase(wanted) == 0;
            if (match) {
                *pResult = row;
                break;
            }
        }
        return TRUE;
    }
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
        // A click on another column sorts it ascending; a click on the current one reverses the
        // direction.
        SortRows(column, column != m_list.m_nSortColumn ? TRUE : !m_list.m_bAscending);
        *pResult = 0;
        return TRUE;
    }
    default:
        return CSkinDialog::OnNotify(wParam, lParam, pResult);
    }
}

void CDlgDevExtInfo::OnSizeExtra(UINT type, int cx, int cy)
{
    CSkinDialog::OnSizeExtra(type, cx, cy);
    Layout(cx, cy);
}

// The tab pictures are narrower than the longer captions: the column takes the widest caption.
void CDlgDevExtInfo::FitTabsToCaptions()
{
    HDC dc = ::GetDC(m_hWnd);
    // A fresh device context holds the system font, which would give wrong caption widths.
    HGDIOBJ oldFont = ::SelectObject(dc, CUiFonts::GetNormalFont());
    int width = 0;
    for (CImageButton& button : m_tabs) {
        SIZE text = {};
        const CString& caption = button.GetCaption();
        ::GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &text);
        RECT rc = {};
        if (button.m_hWnd)
            button.GetWindowRect(&rc);
        // One width serves all tabs and never shrinks a button: a 90 pixel picture with a 100
        // pixel caption gives 116.
        width = std::max<int>(width, std::max<int>(rc.right - rc.left, text.cx + kTabCaptionMargin));
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    for (CImageButton& button : m_tabs) {
        if (!button.m_hWnd)
            continue;
        RECT rc = {};
        button.GetWindowRect(&rc);
        button.SetWindowPos(nullptr, 0, 0, width, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDlgDevExtInfo::Layout(int cx, int cy)
{
    // Size messages can come before the list is subclassed; there is nothing to place then.
    if (!m_list.m_hWnd)
        return;
    int top = 28, right = 0;
    for (CImageButton& button : m_tabs) {
        if (!button.m_hWnd)
            continue;
        RECT rc;
        button.GetWindowRect(&rc);
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        button.MoveWindow(0, top, w, h);
        top += h;
        if (w > right)
            right = w;
    }
    // With a client area of 600 by 400 and tabs 116 wide, the list starts at x 117 and is 482
    // wide, leaving 1 pixel at the right; it is 334 high, leaving 38 below.
    m_list.MoveWindow(right + 1, 28, cx - 1 - (right + 1), cy - 38 - 28);
    FitLastListColumn(m_list.m_hWnd, 1);
}
