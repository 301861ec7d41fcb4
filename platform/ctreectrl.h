#pragma once
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id) {
        EnsureCommonControls();
        return CWnd::Create(WC_TREEVIEWW, L"", style, rect, pParent, id);
    }
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        return InsertItem(text, -1, -1, parent, after);
    }
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTW ins = {};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<LPWSTR>(text);
        if (image >= 0) {
            ins.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            ins.item.iImage = image;
            ins.item.iSelectedImage = selectedImage;
        }
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const { return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item))); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item))); }
    BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
    BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    int GetCount() const { return static_cast<int>(SendMessage(TVM_GETCOUNT)); }
    CString GetItemText(HTREEITEM handle) const {
        CString text;
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = handle;
        item.cchTextMax = 1024;
        item.pszText = text.GetBufferSetLength(1024);
        SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        text.ReleaseBuffer();
        return text;
    }
    BOOL SetItemText(HTREEITEM handle, LPCWSTR text) {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = handle;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    DWORD_PTR GetItemData(HTREEITEM handle) const {
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = handle;
        SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<DWORD_PTR>(item.lParam);
    }
    BOOL SetItemData(HTREEITEM handle, DWORD_PTR data) {
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = handle;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemImage(HTREEITEM handle, int image, int selectedImage) {
        TVITEMW item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = handle;
        item.iImage = image;
        item.iSelectedImage = selectedImage;
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(HTREEITEM handle, UINT mask) const { return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), mask)); }
    BOOL SetItemState(HTREEITEM handle, UINT state, UINT mask) {
        TVITEMW item = {};
        item.mask = TVIF_STATE;
        item.hItem = handle;
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The state image index less one: -1 no check box, 0 unchecked, 1 checked, 2 and up the further
    // states (a three-state tree's third image gives 2).
    BOOL GetCheck(HTREEITEM handle) const { return static_cast<BOOL>(GetItemState(handle, TVIS_STATEIMAGEMASK) >> 12) - 1; }
    BOOL SetCheck(HTREEITEM handle, BOOL check = TRUE) { return SetItemState(handle, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK); }
    HTREEITEM HitTest(POINT point, UINT* pFlags = nullptr) const {
        TVHITTESTINFO info = {};
        info.pt = point;
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (pFlags) *pFlags = info.flags;
        return item;
    }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) { return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list))); }
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, c)); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, c)); }
    using CWnd::Create;
};
