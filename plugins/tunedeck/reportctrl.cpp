/*
 * Extends the list view with colours for each cell, editing in place, sorting by column and rules
 * for its check boxes. Each row's item data holds a ReportRowData allocated in InsertItem and
 * owned by this class, so the caller's own value lives inside it, and deleting or moving rows must
 * take the pointer along. Mouse clicks pass through HandleMouse, which compares the row before and
 * after the control's own handling to tell a check from a wish to edit. Most changes to the
 * content first end a running edit and forget the sort order. The parent hears of edits, checks
 * and sorts by messages.
 */
#include "reportctrl.h"
#include "reportsort.h"

namespace {

const int kEditorId = 0x3FF0;
// All three colour bytes are equal, so these are greys and the byte order of COLORREF does not
// matter.
const COLORREF kSortedEven = 0xB4B4B4;
const COLORREF kSortedOdd = 0xD2D2D2;

}  // namespace

// -1 means no cell in edit and no sorted column. The starting direction has no effect, because the
// first click on a column sorts ascending while m_nSortCol is -1.
CReportCtrl::CReportCtrl()
    : m_bEditable(FALSE), m_nCheckMode(1), m_bSortable(FALSE), m_bHeaderCheck(FALSE), m_bHasSeparator(FALSE),
      m_nEditRow(-1), m_nEditCol(-1), m_nEditAlign(ES_LEFT), m_nSortCol(-1), m_bSortAscending(false), m_bQuiet(false)
{
}

CReportCtrl::~CReportCtrl()
{
    // If the window was destroyed first, OnDestroy has already freed the row data. This covers an
    // object that goes away while its window still stands.
    if (m_hWnd && ::IsWindow(m_hWnd))
        FreeAllRowData();
}

BOOL CReportCtrl::Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    if (!CListCtrl::Create(style, rect, pParent, id))
        return FALSE;
    AttachHeader();
    return TRUE;
}

BOOL CReportCtrl::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style &= ~kStylesOff;
    cs.style |= WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT;
    return CListCtrl::PreCreateWindow(cs);
}

// A list from a dialog template does not go through PreCreateWindow, so the same styles are put on
// it here.
void CReportCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    ModifyStyle(kStylesOff, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT);
    AttachHeader();
}

// Does nothing if the header is already attached or does not exist yet. That is why it can be
// called from several places, and a later call makes good an earlier one that came too soon.
void CReportCtrl::AttachHeader()
{
    if (m_header.m_hWnd || !m_hWnd)
        return;
    HWND header = GetHeaderCtrl();
    if (header)
        m_header.SubclassWindow(header);
}

DWORD CReportCtrl::SetExtendedStyle(DWORD style)
{
    // Two styles are added whatever the caller asks for. LVS_EX_SUBITEMIMAGES is what lets
    // SetItemImage show images outside column 0.
    return CListCtrl::SetExtendedStyle(style | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
}

ReportRowData* CReportCtrl::RowData(int row) const
{
    if (!ValidRow(row))
        return nullptr;
    // Calls the base GetItemData, because this class's own version returns the caller's value from
    // inside the record. The result is null for a row whose record was freed.
    return reinterpret_cast<ReportRowData*>(CListCtrl::GetItemData(row));
}

const ReportRowData* CReportCtrl::GetRowData(int row) const { return RowData(row); }

// Called after a change that may break the order. With no column marked as sorted, the next click
// on any heading sorts ascending.
void CReportCtrl::ResetSort()
{
    m_nSortCol = -1;
    m_bSortAscending = true;
}

// Creates the row together with its record, which has one text and one background colour for each
// column present. InsertColumn and DeleteColumn keep those lists in step later. If the control
// refuses the row, the record is freed here, as no item holds it, and -1 is returned.
int CReportCtrl::InsertItem(int row, LPCWSTR text)
{
    EndEdit(true);
    AttachHeader();
    int columns = GetColumnCount();
    ReportRowData* data = new ReportRowData;
    data->aTextColors.assign(columns > 0 ? columns : 0, ::GetSysColor(COLOR_WINDOWTEXT));
    data->aBkColors.assign(columns > 0 ? columns : 0, ::GetSysColor(COLOR_WINDOW));
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = reinterpret_cast<LPARAM>(data);
    int index = CListCtrl::InsertItem(&item);
    if (index < 0) {
        delete data;
        return -1;
    }
    ResetSort();
    return index;
}

BOOL CReportCtrl::SetItemText(int row, int column, LPCWSTR text)
{
    EndEdit(true);
    if (!ValidRow(row) || !ValidColumn(column))
        return FALSE;
    ResetSort();
    return CListCtrl::SetItemText(row, column, text);
}

BOOL CReportCtrl::SetItemImage(int row, int column, int image)
{
    if (!ValidRow(row) || !ValidColumn(column))
        return FALSE;
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    item.iImage = image;
    return SetItem(&item);
}

int CReportCtrl::GetItemImage(int row, int column) const
{
    if (!ValidRow(row) || !ValidColumn(column))
        return -1;
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    return GetItem(&item) ? item.iImage : -1;
}

int CReportCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem)
{
    EndEdit(true);
    AttachHeader();
    int at = CListCtrl::InsertColumn(index, heading, format, width, subItem);
    if (at < 0)
        return -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        ReportRowData* data = RowData(row);
        if (!data)
            continue;
        // The position is cut to the end of the row's colours: with 2 colours, a column at 1 goes
        // between them and one at 5 is appended. Without the cut, the iterator would lie outside
        // the vector.
        size_t pos = static_cast<size_t>(at) < data->aTextColors.size() ? at : data->aTextColors.size();
        data->aTextColors.insert(data->aTextColors.begin() + pos, ::GetSysColor(COLOR_WINDOWTEXT));
        pos = static_cast<size_t>(at) < data->aBkColors.size() ? at : data->aBkColors.size();
        data->aBkColors.insert(data->aBkColors.begin() + pos, ::GetSysColor(COLOR_WINDOW));
    }
    return at;
}

BOOL CReportCtrl::DeleteColumn(int index)
{
    EndEdit(true);
    if (!ValidColumn(index) || !CListCtrl::DeleteColumn(index))
        return FALSE;
    for (int row = 0; row < GetItemCount(); ++row) {
        ReportRowData* data = RowData(row);
        if (!data)
            continue;
        // Removes the colours at the same index, so that those to the right move left with their
        // columns.
        if (static_cast<size_t>(index) < data->aTextColors.size())
            data->aTextColors.erase(data->aTextColors.begin() + index);
        if (static_cast<size_t>(index) < data->aBkColors.size())
            data->aBkColors.erase(data->aBkColors.begin() + index);
    }
    return TRUE;
}

int CReportCtrl::GetColumnCount() const
{
    HWND header = GetHeaderCtrl();
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

CImageList* CReportCtrl::SetImageList(CImageList* pList) { return CListCtrl::SetImageList(pList, LVSIL_SMALL); }

CImageList* CReportCtrl::GetImageList() const { return CListCtrl::GetImageList(LVSIL_SMALL); }

BOOL CReportCtrl::SetItemData(int row, DWORD_PTR data)
{
    ReportRowData* rowData = RowData(row);
    if (!rowData)
        return FALSE;
    // Only the low 32 bits are kept, and GetItemData returns just those.
    rowData->dwData = static_cast<uint32_t>(data);
    return TRUE;
}

DWORD_PTR CReportCtrl::GetItemData(int row) const
{
    ReportRowData* rowData = RowData(row);
    return rowData ? rowData->dwData : 0;
}

BOOL CReportCtrl::DeleteItem(int row, bool selectNext)
{
    if (!ValidRow(row))
        return FALSE;
    // An edit in another row is committed, but one in the row about to go is thrown away. With no
    // edit open, EndEdit returns at once.
    EndEdit(m_nEditRow != row);
    // The next row is selected while it still has its old number. Deleting row 2 of 5 selects row
    // 3, which then moves up to 2. After the last row nothing is selected.
    if (selectNext && row + 1 < GetItemCount())
        SetItemStates(row + 1, RC_ITEM_SELECTED);
    delete RowData(row);
    // The item lives a little longer than its record, so its pointer is cleared. A notice or a
    // paint in between then finds null and falls back to the system colours.
    CListCtrl::SetItemData(row, 0);
    return CListCtrl::DeleteItem(row);
}

void CReportCtrl::FreeAllRowData()
{
    for (int row = 0; row < GetItemCount(); ++row) {
        delete RowData(row);
        CListCtrl::SetItemData(row, 0);
    }
}

int CReportCtrl::DeleteItems(DWORD filter)
{
    EndEdit(false);
    SetRedraw(FALSE);
    int count = 0;
    if (filter & RC_ITEM_ALL) {
        count = GetItemCount();
        // The records have to go first: once DeleteAllItems has run, their pointers can no longer
        // be reached.
        FreeAllRowData();
        DeleteAllItems();
    } else {
        // Runs from the end so that a deletion does not shift the rows still to be tested.
        for (int row = GetItemCount() - 1; row >= 0; --row) {
            if (ItemMatches(GetItemStates(row), filter) && DeleteItem(row))
                ++count;
        }
    }
    if (m_bHeaderCheck)
        m_header.SetCheckImage(CCheckHeadCtrl::kImageEmpty);
    SetRedraw(TRUE);
    Invalidate();
    return count;
}

// Gives one flag of each pair, selected or not, checked or not, focused or not, so that a filter
// can ask for either side. An invalid row gives 0.
DWORD CReportCtrl::GetItemStates(int row) const
{
    if (!ValidRow(row))
        return 0;
    UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
    DWORD result = (state & LVIS_SELECTED) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    result |= GetCheck(row) > 0 ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    result |= (state & LVIS_FOCUSED) ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return result;
}

// Every flag in the filter must be present: selected with checked finds rows that are both. Both
// halves of a pair together match no row, and neither does an empty filter. RC_ITEM_ALL overrides
// the other flags.
bool CReportCtrl::ItemMatches(DWORD states, DWORD filter)
{
    if (filter == 0)
        return false;
    return (filter & RC_ITEM_ALL) || (filter & states) == filter;
}

int CReportCtrl::CountItems(DWORD filter) const
{
    if (filter & RC_ITEM_ALL)
        return GetItemCount();
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (ItemMatches(GetItemStates(row), filter))
            ++count;
    }
    return count;
}

// The search starts below the given row, so passing each result back in walks through all matches.
// Any negative value starts at row 0.
int CReportCtrl::FindNextItem(DWORD filter, int after) const
{
    for (int row = after < 0 ? 0 : after + 1; row < GetItemCount(); ++row) {
        if (ItemMatches(GetItemStates(row), filter))
            return row;
    }
    return -1;
}

int CReportCtrl::SetItemStates(int row, DWORD actions)
{
    if (!ValidRow(row))
        return 0;
    if (actions & RC_ITEM_SELECTED)
        SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    if (actions & RC_ITEM_UNSELECTED)
        SetItemState(row, 0, LVIS_SELECTED);
    if (actions & RC_ITEM_CHECKED)
        SetCheck(row, TRUE);
    if (actions & RC_ITEM_UNCHECKED)
        SetCheck(row, FALSE);
    if (actions & RC_ITEM_FOCUSED)
        SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    if (actions & RC_ITEM_UNFOCUSED)
        SetItemState(row, 0, LVIS_FOCUSED);
    if (m_nCheckMode == 2 && (actions & RC_ITEM_CHECKED)) {
        for (int other = row + 1; other < GetItemCount(); ++other) {
            if (GetCheck(other) > 0)
                SetCheck(other, FALSE);
        }
    }
    return 1;
}

int CReportCtrl::SetAllItemStates(DWORD filter, DWORD actions)
{
    // The rows are chosen before any action runs, so that the actions cannot change which rows
    // match.
    std::vector<int> rows;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (ItemMatches(GetItemStates(row), filter))
            rows.push_back(row);
    }
    int mode = m_nCheckMode;
    // The one-checked rule is applied once, after all rows had their actions.
    if (mode == 2)
        m_nCheckMode = 1;
    int count = 0;
    for (int row : rows)
        count += SetItemStates(row, actions);
    m_nCheckMode = mode;
    if (mode == 2 && (actions & RC_ITEM_CHECKED)) {
        // The topmost checked row wins. In mode 2, checking all of 3 rows leaves only row 0
        // checked.
        int first = FindNextItem(RC_ITEM_CHECKED, -1);
        for (int other = first + 1; first >= 0 && other < GetItemCount(); ++other) {
            if (GetCheck(other) > 0)
                SetCheck(other, FALSE);
        }
    }
    return count;
}

// An invalid row or column, such as -1, means all of them: row -1 with column 2 colours that
// column in every row. The colour -1 stands for the system's default.
void CReportCtrl::SetColors(int row, int column, COLORREF color, bool background, bool redraw)
{
    if (color == static_cast<COLORREF>(-1))
        color = ::GetSysColor(background ? COLOR_WINDOW : COLOR_WINDOWTEXT);
    int firstRow = 0, lastRow = GetItemCount() - 1;
    if (ValidRow(row))
        firstRow = lastRow = row;
    int firstCol = 0, lastCol = GetColumnCount() - 1;
    if (ValidColumn(column))
        firstCol = lastCol = column;
    for (int r = firstRow; r <= lastRow; ++r) {
        ReportRowData* data = RowData(r);
        if (!data)
            continue;
        std::vector<COLORREF>& colors = background ? data->aBkColors : data->aTextColors;
        for (int c = firstCol; c <= lastCol; ++c) {
            if (static_cast<size_t>(c) < colors.size())
                colors[c] = color;
        }
    }
    if (redraw)
        Invalidate(FALSE);
}

void CReportCtrl::SetItemBkColor(int row, int column, COLORREF color, bool redraw)
{
    SetColors(row, column, color, true, redraw);
}

void CReportCtrl::SetItemTextColor(int row, int column, COLORREF color, bool redraw)
{
    SetColors(row, column, color, false, redraw);
}

COLORREF CReportCtrl::GetItemBkColor(int row, int column) const
{
    const ReportRowData* data = RowData(row);
    if (!data || column < 0 || static_cast<size_t>(column) >= data->aBkColors.size())
        return ::GetSysColor(COLOR_WINDOW);
    return data->aBkColors[column];
}

COLORREF CReportCtrl::GetItemTextColor(int row, int column) const
{
    const ReportRowData* data = RowData(row);
    if (!data || column < 0 || static_cast<size_t>(column) >= data->aTextColors.size())
        return ::GetSysColor(COLOR_WINDOWTEXT);
    return data->aTextColors[column];
}

// Opens the editor over one cell and returns true if it is open there, including when it already
// was. An edit elsewhere is committed first, and the row becomes the only one selected.
bool CReportCtrl::StartEdit(int row, int column)
{
    if (!m_bEditable || !ValidRow(row) || !ValidColumn(column))
        return false;
    if (m_nEditRow == row && m_nEditCol == column)
        return true;
    EndEdit(true);
    m_nEditRow = row;
    m_nEditCol = column;
    SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    LVCOLUMNW col = {};
    col.mask = LVCF_FMT;
    GetColumn(column, &col);
    int align = ES_LEFT;
    if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        align = ES_CENTER;
    else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        align = ES_RIGHT;
    // Alignment is given as a style when the editor is created, so a column aligned another way
    // needs a new editor. Otherwise the hidden one is used again.
    if (!m_editor.m_hWnd || align != m_nEditAlign) {
        if (m_editor.m_hWnd)
            m_editor.DestroyWindow();
        m_nEditAlign = align;
        CRect none(0, 0, 1, 1);
        if (!m_editor.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL | align, none, this, kEditorId)) {
            // Without this, IsEditing and EndEdit would go by a cell that has no editor.
            m_nEditRow = m_nEditCol = -1;
            return false;
        }
    }
    m_editor.SetFont(GetFont(), FALSE);
    CRect rc;
    GetSubItemRect(row, column, LVIR_LABEL, &rc);
    // Moves the editor 16 pixels to the right so that the image in the cell stays visible.
    if (column > 0 && SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL) && GetItemImage(row, column) >= 0)
        rc.left += 16;
    m_editor.MoveWindow(rc);
    m_editor.SetWindowText(GetItemText(row, column));
    m_editor.ShowWindow(SW_SHOW);
    m_editor.SetSel(0, -1);
    m_editor.SetFocus();
    return true;
}

// Closes the editor and returns true only if the cell's text changed. Other methods call it before
// they touch rows or columns, because the edit is remembered by row and column number. Calling it
// with no edit open has no effect.
bool CReportCtrl::EndEdit(bool commit)
{
    if (m_nEditRow < 0)
        return false;
    int row = m_nEditRow, column = m_nEditCol;
    CString text;
    m_editor.GetWindowText(text);
    bool changed = false;
    if (commit && ValidRow(row) && ValidColumn(column) && text.Compare(GetItemText(row, column)) != 0) {
        // The base method is needed here: this class's SetItemText begins with EndEdit, and with
        // the edit still marked as open the two would call each other without end.
        CListCtrl::SetItemText(row, column, text);
        ResetSort();
        changed = true;
    }
    // Forgotten before the parent hears of it, so that the parent may start another edit.
    m_nEditRow = m_nEditCol = -1;
    // Noted before the editor is hidden. The list takes the focus only if the editor had it, so an
    // edit ended by a click in another window does not pull the focus back.
    bool hadFocus = ::GetFocus() == m_editor.m_hWnd;
    m_editor.ShowWindow(SW_HIDE);
    if (hadFocus)
        SetFocus();
    if (changed && GetParent())
        ::SendMessageW(::GetParent(m_hWnd), WM_EDIT_COMMITTED, static_cast<WPARAM>(row), column);
    return changed;
}

// Saves every row, asks CReportSort for the order, then writes the rows back in place. It does
// nothing unless the header is visible and its headings can be clicked.
void CReportCtrl::SortItems(int column, bool ascending)
{
    EndEdit(true);
    if (!ValidColumn(column))
        return;
    HWND header = GetHeaderCtrl();
    if (!header || !::IsWindowVisible(header) || (GetStyle() & LVS_NOSORTHEADER) ||
        !(::GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS))
        return;
    m_nSortCol = column;
    m_bSortAscending = ascending;

    int rows = GetItemCount(), columns = GetColumnCount();
    struct Row {
        UINT state;
        LPARAM data;
        std::vector<CString> texts;
        std::vector<int> images;
    };
    std::vector<Row> saved(rows);
    std::vector<CString> keys(rows);
    for (int r = 0; r < rows; ++r) {
        saved[r].state = GetItemState(r, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
        // This is the pointer to the row's record, read through the base method. The records
        // change rows with the texts and are neither copied nor freed.
        saved[r].data = static_cast<LPARAM>(CListCtrl::GetItemData(r));
        for (int c = 0; c < columns; ++c) {
            saved[r].texts.push_back(GetItemText(r, c));
            saved[r].images.push_back(GetItemImage(r, c));
        }
        keys[r] = saved[r].texts[column];
    }
    // order[r] is the old number of the row that belongs at r. Each old row must occur exactly
    // once, or two rows would share a record and free it twice.
    std::vector<int> order = CReportSort::Order(keys, m_bHasSeparator ? &m_strSeparator : nullptr, ascending);
    // Restoring the states makes the control report each change. Until this is cleared
    // OnItemChanged ignores them, so the header box is not recounted for half-moved rows.
    m_bQuiet = true;
    SetRedraw(FALSE);
    for (int r = 0; r < rows; ++r) {
        const Row& from = saved[order[r]];
        if (order[r] == r)
            continue;
        CListCtrl::SetItemData(r, static_cast<DWORD_PTR>(from.data));
        for (int c = 0; c < columns; ++c) {
            // The base method again: this class's own would call ResetSort and lose the column and
            // direction set above.
            CListCtrl::SetItemText(r, c, from.texts[c]);
            if (from.images[c] >= 0)
                SetItemImage(r, c, from.images[c]);
        }
        // The state image is part of the mask, so the check mark moves with its row as well as
        // selection and focus.
        SetItemState(r, from.state, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
    }
    // Stripes the rows by their new position, replacing any background colours set before. Text
    // colours are left alone and stay with their rows.
    for (int r = 0; r < rows; ++r)
        SetColors(r, -1, (r % 2) ? kSortedOdd : kSortedEven, true, false);
    m_bQuiet = false;
    SetRedraw(TRUE);
    Invalidate();
    if (GetParent())
        ::SendMessageW(::GetParent(m_hWnd), WM_ITEM_SORTED, static_cast<WPARAM>(column), ascending ? 1 : 0);
}

int CReportCtrl::CompareRows(int row1, int row2) const
{
    if (!ValidColumn(m_nSortCol))
        return 0;
    return CReportSort::CompareTexts(GetItemText(row1, m_nSortCol), GetItemText(row2, m_nSortCol));
}

void CReportCtrl::OnColumnClick(int column)
{
    if (!m_bSortable)
        return;
    // A new column sorts ascending, and the same column again turns the direction round: clicking
    // column 1 three times gives ascending, descending, ascending.
    bool ascending = column != m_nSortCol || !m_bSortAscending;
    SortItems(column, ascending);
}

// Runs the control's own handling of a click between two looks at the row. The check mark, the
// running edit and the selection have to be read before DefWindowProc, which changes them.
void CReportCtrl::HandleMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    LVHITTESTINFO hit = {};
    // The casts to short keep the sign: while the mouse is captured, coordinates left of or above
    // the window are negative.
    hit.pt.x = static_cast<short>(LOWORD(lParam));
    hit.pt.y = static_cast<short>(HIWORD(lParam));
    SubItemHitTest(&hit);
    int row = hit.iItem, column = hit.iSubItem;
    bool wasChecked = ValidRow(row) && GetCheck(row) > 0;
    bool wasEditing = IsEditing();
    EndEdit(true);
    bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    bool wasCurrent = left && ValidRow(row) &&
                      (GetItemStates(row) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED)) ==
                          (RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    CListCtrl::DefWindowProc(message, wParam, lParam);
    bool changed = HandleCheckChange(row, wasChecked, message);
    // An edit starts only on a row that was already selected and focused, so the first click
    // selects and the next one edits. A click that changed a check mark or closed another edit
    // does not open one.
    if (left && m_bEditable && !changed && !wasEditing && wasCurrent)
        StartEdit(row, column);
}

// Applies the check mode after a click and returns true if the control had switched the mark. Mode
// 0 ignores it, mode 3 puts the old mark back, mode 2 leaves only the clicked row checked, and
// mode 1 accepts it. The parent is told in modes 1 and 2 only.
bool CReportCtrl::HandleCheckChange(int row, bool wasChecked, UINT message)
{
    if (!ValidRow(row) || m_nCheckMode == 0)
        return false;
    bool checked = GetCheck(row) > 0;
    if (checked == wasChecked)
        return false;
    if (m_nCheckMode == 3) {
        SetCheck(row, wasChecked);
        return true;
    }
    if (m_nCheckMode == 2 && checked) {
        for (int other = 0; other < GetItemCount(); ++other) {
            if (GetCheck(other) > 0)
                SetCheck(other, FALSE);
        }
        // The loop above also cleared the clicked row, so its mark is set again.
        SetCheck(row, TRUE);
    }
    SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    if (GetParent())
        ::SendMessageW(::GetParent(m_hWnd), WM_ITEM_CHECKED, static_cast<WPARAM>(row), static_cast<LPARAM>(message));
    return true;
}

BOOL CReportCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && IsEditing() && pMsg->hwnd == m_editor.m_hWnd) {
        // Copied because EndEdit sets both members to -1 before StartEdit needs them.
        int row = m_nEditRow, column = m_nEditCol;
        switch (pMsg->wParam) {
        case VK_TAB:
            EndEdit(true);
            // Tab stays in the row and wraps round: in a list of 3 columns, column 2 is followed
            // by column 0.
            StartEdit(row, column + 1 < GetColumnCount() ? column + 1 : 0);
            return TRUE;
        case VK_RETURN:
            EndEdit(true);
            return TRUE;
        case VK_ESCAPE:
            EndEdit(false);
            return TRUE;
        case VK_UP:
        case VK_DOWN: {
            int next = pMsg->wParam == VK_UP ? row - 1 : row + 1;
            // At the first or last row there is nowhere to go, so the edit stays open and the key
            // takes its normal course.
            if (!ValidRow(next))
                break;
            EndEdit(true);
            // The cell is scrolled into view before StartEdit, which places the editor by the
            // cell's rectangle at that moment.
            EnsureVisible(next, FALSE);
            StartEdit(next, column);
            return TRUE;
        }
        default:
            break;
        }
    }
    // A list view with check boxes switches the focused row's mark on Space. Swallowing the key
    // keeps such changes on the mouse path, where HandleCheckChange applies the mode. While
    // editing, Space still reaches the editor.
    if (pMsg->hwnd == m_hWnd && !IsEditing() &&
        ((pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_SPACE) ||
         (pMsg->message == WM_CHAR && pMsg->wParam == L' ')))
        return TRUE;
    return CListCtrl::PreTranslateMessage(pMsg);
}

LRESULT CReportCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // HandleMouse has already passed the message to the control, so going on to the base class
        // would handle the click twice.
        HandleMouse(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        // Also when the host's loop does not offer keys to PreTranslateMessage.
        if (wParam == VK_SPACE)
            return 0;
        break;
    case WM_CHAR:
        if (wParam == L' ')
            return 0;
        break;
    case WM_CREATE: {
        // The control handles its own creation first, since a header can be found only after that.
        LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        AttachHeader();
        return result;
    }
    default:
        break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// The records are freed while the items that point to them still exist. An open edit is dropped
// without being committed or reported.
void CReportCtrl::OnDestroy()
{
    m_nEditRow = m_nEditCol = -1;
    FreeAllRowData();
    CListCtrl::OnDestroy();
}

// Takes the notices the list sends to its parent. By the MFC rule, TRUE ends the handling here, as
// for custom drawing, and FALSE lets the parent see the notice too.
BOOL CReportCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY) {
        NMHDR* pHdr = reinterpret_cast<NMHDR*>(lParam);
        switch (pHdr->code) {
        case NM_CUSTOMDRAW:
            OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam), pResult);
            return TRUE;
        case LVN_ITEMCHANGED:
            OnItemChanged(reinterpret_cast<NMLISTVIEW*>(lParam));
            return FALSE;
        case LVN_COLUMNCLICK:
            OnColumnClick(reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem);
            return FALSE;
        default:
            break;
        }
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// The header's click is taken here, where the header reports it, and not where the list passes it on.
BOOL CReportCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHEADERW* pHeader = reinterpret_cast<const NMHEADERW*>(lParam);
    if (pHeader->hdr.hwndFrom == m_header.m_hWnd &&
        (pHeader->hdr.code == HDN_ITEMCLICKW || pHeader->hdr.code == HDN_ITEMCLICKA) && m_bHeaderCheck) {
        const int image = m_header.OnItemClick(pHeader->iItem, GetItemCount());
        if (image != 0) {
            // The rows' change redraws the box from their states; the click's image stays.
            SetAllItemStates(RC_ITEM_ALL, image == CCheckHeadCtrl::kImageAll ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED);
            m_header.SetCheckImage(image);
        }
    }
    // The list goes on with the click (its column-click notice).
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

void CReportCtrl::OnCustomDraw(NMLVCUSTOMDRAW* pDraw, LRESULT* pResult)
{
    *pResult = CDRF_DODEFAULT;
    switch (pDraw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        int row = static_cast<int>(pDraw->nmcd.dwItemSpec);
        // Taken from the row's record, or from the system colours when the row or column has none.
        pDraw->clrText = GetItemTextColor(row, pDraw->iSubItem);
        pDraw->clrTextBk = GetItemBkColor(row, pDraw->iSubItem);
        break;
    }
    default:
        break;
    }
}

// Recounts the rows whenever a state changes: the header shows "all" if no row is unchecked and
// "some" otherwise, even when none is checked. It walks the whole list each time, which is one
// more reason why SortItems keeps it quiet.
void CReportCtrl::OnItemChanged(NMLISTVIEW* pChange)
{
    if (!m_bHeaderCheck || !(pChange->uChanged & LVIF_STATE) || m_bQuiet)
        return;
    m_header.SetCheckImage(CountItems(RC_ITEM_UNCHECKED) == 0 ? CCheckHeadCtrl::kImageAll : CCheckHeadCtrl::kImageSome);
}
