#pragma once
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

// List view. Its notifications (LVN_*, NM_*) are offered to it first by its parent (OnChildNotify).
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id) {
        EnsureCommonControls();
        return CWnd::Create(WC_LISTVIEWW, L"", style, rect, pParent, id);
    }
    int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1) {
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT | LVCF_FMT;
        col.fmt = format;
        col.pszText = const_cast<LPWSTR>(heading);
        if (width >= 0) { col.mask |= LVCF_WIDTH; col.cx = width; }
        if (subItem >= 0) { col.mask |= LVCF_SUBITEM; col.iSubItem = subItem; }
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col)));
    }
    BOOL DeleteColumn(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index))); }
    int InsertItem(int index, LPCWSTR text) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemText(int index, int subItem, LPCWSTR text) {
        LVITEMW item = {};
        item.iSubItem = subItem;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    CString GetItemText(int index, int subItem) const {
        CString text;
        for (int size = 256; size <= 65536; size *= 4) {
            LVITEMW item = {};
            item.iSubItem = subItem;
            item.cchTextMax = size;
            item.pszText = text.GetBufferSetLength(size);
            int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
            text.ReleaseBuffer(n);
            if (n < size - 1) break;
        }
        return text;
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
    BOOL SetItemData(int index, DWORD_PTR data) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    DWORD_PTR GetItemData(int index) const {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<DWORD_PTR>(item.lParam);
    }
    BOOL SetItemState(int index, UINT state, UINT mask) {
        LVITEMW item = {};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(int index, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask)); }
    int GetNextItem(int start, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags)); }
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    // The state image index less one: -1 no check box, 0 unchecked, 1 checked, 2 and up the further
    // states of a list with more state images.
    BOOL GetCheck(int index) const { return static_cast<BOOL>(GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1; }
    BOOL SetCheck(int index, BOOL check = TRUE) { return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
    BOOL EnsureVisible(int index, BOOL partialOk) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk)); }
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const {
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    BOOL GetSubItemRect(int index, int subItem, int code, LPRECT rect) const {
        rect->top = subItem;
        rect->left = code;
        return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int SubItemHitTest(LVHITTESTINFO* pInfo) const { return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo))); }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    int GetColumnWidth(int col) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col))); }
    BOOL SetColumnWidth(int col, int width) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), width)); }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) { return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list))); }
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETBKCOLOR, 0, c)); }
    COLORREF SetTextBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETTEXTBKCOLOR, 0, c)); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETTEXTCOLOR, 0, c)); }

    // Owner-drawn report lists (LVS_OWNERDRAWFIXED) draw their rows here and give their row height
    // in MeasureItem (WM_DRAWITEM and WM_MEASUREITEM reflected by the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_DRAWITEM) DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else if (message == WM_MEASUREITEM) MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        else return CWnd::OnChildNotify(message, wParam, lParam, pResult);
        *pResult = TRUE;
        return TRUE;
    }
    // A list made from a dialog template asked its parent for the row height before this object
    // was attached; this asks again (the list measures anew on a size change), so MeasureItem
    // decides. The parent must be an attached window, which reflects the question here.
    void RemeasureItems() {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        WINDOWPOS pos = {m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                         SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER};
        SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    using CWnd::Create;
};
