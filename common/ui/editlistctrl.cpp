/*
 * Edits report list cells in place, with the parent deciding at both ends. A click notice asks the
 * parent, and on consent EditCell lays a CSkinEdit over the cell. A finished edit comes back as a
 * label edit notice, and the parent supplies the text that is stored. The Delete key removes a row
 * without asking.
 */
#include "editlistctrl.h"
#include "skinedit.h"

BOOL CEditListCtrl::Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    if (!CListCtrl::Create(style, rect, pParent, id))
        return FALSE;
    // Check boxes are an extended list style, which is set by message and so needs the window to
    // exist.
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES);
    return TRUE;
}

BOOL CEditListCtrl::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    return CListCtrl::PreCreateWindow(cs);
}

CSkinEdit* CEditListCtrl::EditCell(int item, int subItem)
{
    if (!EnsureVisible(item, FALSE))
        return nullptr;
    CRect cell, client;
    GetSubItemRect(item, subItem, LVIR_BOUNDS, &cell);
    GetClientRect(&client);
    // Brings a column that starts outside the view to the left edge: a left of -40 scrolls back by
    // 40, a left of 700 in a 500 wide client scrolls on by 700. The cell is then taken to start at
    // 0.
    if (cell.left < 0 || cell.left > client.right) {
        SendMessage(LVM_SCROLL, static_cast<WPARAM>(cell.left), 0);
        cell.left -= cell.left;
    }
    // The right edge comes from the column width because the bounds of sub-item 0 cover the whole
    // row. It is cut at the client edge: left 400 and width 300 in a 600 wide client end at 600.
    cell.right = cell.left + GetColumnWidth(subItem);
    if (cell.right > client.right)
        cell.right = client.right;
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT;
    SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(subItem), reinterpret_cast<LPARAM>(&column));
    DWORD align = ES_LEFT;
    if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        align = ES_RIGHT;
    else if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        align = ES_CENTER;
    CSkinEdit* edit = new CSkinEdit(item, subItem, GetItemText(item, subItem));
    if (!edit->Create(align | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell, this, CSkinEdit::kControlId)) {
        delete edit;
        return nullptr;
    }
    return edit;
}

BOOL CEditListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY)
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    HWND parent = ::GetParent(m_hWnd);
    switch (hdr->code) {
    case NM_CLICK: {
        NMITEMACTIVATE* click = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        if (::GetFocus() != m_hWnd)
            SetFocus();
        int item = click->iItem, subItem = click->iSubItem;
        if (m_uClickMessage && ::SendMessageW(parent, m_uClickMessage, static_cast<WPARAM>(item), subItem))
            EditCell(item, subItem);
        *pResult = 0;
        return TRUE;
    }
    case LVN_ENDLABELEDITW: {
        NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        // A null text means the edit was cancelled.
        if (info->item.iItem != -1 && info->item.pszText) {
            CString text;
            // The cell gets what the parent put into text, not what was typed; consent with an
            // untouched string empties the cell.
            if (m_uEndEditMessage && ::SendMessageW(parent, m_uEndEditMessage, reinterpret_cast<WPARAM>(&info->item),
                                                    reinterpret_cast<LPARAM>(&text)))
                SetItemText(info->item.iItem, info->item.iSubItem, text);
        }
        *pResult = 0;
        return TRUE;
    }
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
            int mark = GetSelectionMark();
            if (mark >= 0)
                DeleteItem(mark);
        }
        *pResult = 0;
        return TRUE;
    default:
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
}
