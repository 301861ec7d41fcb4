/*
 * Wraps the system tree view: each call fills a TVITEMW or passes a handle and sends one message,
 * so the items and their state live in the control. Walks go through GetNextItem, item changes
 * through the set-item message, and check boxes are state images reached through GetItemState and
 * SetItemState. The one thing kept here is a hook with its context, which OnChildNotify calls when
 * an item is about to expand, so that children can be inserted on demand.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "cimagelist.h"
#include "vxcommctrl.h"
#include "cwnd.h"

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        // The tree view's window class must be registered before a window of it can be created.
        EnsureCommonControls();
        return CWnd::Create(WC_TREEVIEWW, L"", style, rect, pParent, id);
    }
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        return InsertItem(text, -1, -1, parent, after);
    }
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST)
    {
        TVINSERTSTRUCTW ins = {};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<LPWSTR>(text);
        // A negative image leaves both image fields out of the mask, so selectedImage is then
        // ignored too. The text-only overload relies on this by passing -1 for both.
        if (image >= 0) {
            ins.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            ins.item.iImage = image;
            ins.item.iSelectedImage = selectedImage;
        }
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    BOOL DeleteItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TVI_ROOT is not a real item; given to the delete message it stands for the whole tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // The code picks the relation to follow, and null means there is no such item, which is how a
    // walk ends. The root, caret, drop-target and first- or last-visible codes do not depend on an
    // item, so their callers pass null.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Null clears the selection.
    BOOL SelectItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    // A call from the program sends the expanding notice only while the item lacks
    // TVIS_EXPANDEDONCE, so the hook does not run again for an item already expanded once.
    // TVE_COLLAPSE with TVE_COLLAPSERESET removes the children and clears that state.
    BOOL Expand(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    BOOL EnsureVisible(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    // Looks for a real child item, not the cChildren hint, so an item whose children are still to
    // be made by the hook gives FALSE.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    int GetCount() const { return static_cast<int>(SendMessage(TVM_GETCOUNT)); }
    CString GetItemText(HTREEITEM handle) const
    {
        CString text;
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = handle;
        // The size counts the terminator, so at most 1023 characters come back and a longer label
        // is cut.
        item.cchTextMax = 1024;
        item.pszText = text.GetBufferSetLength(1024);
        SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Without a length, ReleaseBuffer measures up to the terminator and shrinks the string
        // from 1024 to the real text.
        text.ReleaseBuffer();
        return text;
    }
    BOOL SetItemText(HTREEITEM handle, LPCWSTR text)
    {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = handle;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    DWORD_PTR GetItemData(HTREEITEM handle) const
    {
        // Zeroing the struct makes a failed read return 0, which looks the same as an item whose
        // data is 0.
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = handle;
        SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<DWORD_PTR>(item.lParam);
    }
    BOOL SetItemData(HTREEITEM handle, DWORD_PTR data)
    {
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = handle;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemImage(HTREEITEM handle, int image, int selectedImage)
    {
        TVITEMW item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = handle;
        item.iImage = image;
        item.iSelectedImage = selectedImage;
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(HTREEITEM handle, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), mask));
    }
    // Only the bits in mask change; bits of state outside it are ignored.
    BOOL SetItemState(HTREEITEM handle, UINT state, UINT mask)
    {
        TVITEMW item = {};
        item.mask = TVIF_STATE;
        item.hItem = handle;
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The state image index less one: -1 no check box, 0 unchecked, 1 checked, 2 and up the further
    // states (a three-state tree's third image gives 2).
    BOOL GetCheck(HTREEITEM handle) const
    {
        // The state image index sits in bits 12 to 15: 0x2000 >> 12 is 2, less one gives 1,
        // checked. The cast to a signed type comes before the subtraction, so index 0 gives -1.
        return static_cast<BOOL>(GetItemState(handle, TVIS_STATEIMAGEMASK) >> 12) - 1;
    }
    BOOL SetCheck(HTREEITEM handle, BOOL check = TRUE)
    {
        // Image 1 is the empty box and image 2 the ticked one, because index 0 means no state
        // image: TRUE writes 0x2000, which GetCheck reads back as 1. The mask keeps the selected,
        // expanded and bold bits as they are.
        return SetItemState(handle, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
    }
    // The point is in client coordinates. The flags tell where it fell even when no item is hit
    // and the result is null.
    HTREEITEM HitTest(POINT point, UINT* pFlags = nullptr) const
    {
        TVHITTESTINFO info = {};
        info.pt = point;
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (pFlags)
            *pFlags = info.flags;
        return item;
    }
    // Returns the list that was set before. The tree view destroys neither the old nor the new
    // one, so the lists stay with whoever made them and must outlive their use here.
    HIMAGELIST SetImageList(HIMAGELIST list, int kind)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, c)); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, c)); }
    using CWnd::Create;

    HTREEITEM InsertItem(LPTVINSERTSTRUCTW pInsert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pInsert)));
    }
    BOOL GetItem(TVITEMW* pItem) const
    {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(TVITEMW* pItem)
    {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    // Both outputs are written whatever the result, so on FALSE they do not describe the item.
    BOOL GetItemImage(HTREEITEM handle, int& image, int& selectedImage) const
    {
        TVITEMW item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = handle;
        BOOL ok = GetItem(&item);
        image = item.iImage;
        selectedImage = item.iSelectedImage;
        return ok;
    }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    // Visible items: those whose parents are all expanded, scrolled into view or not. The walk
    // starts at the first one shown at the top.
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
    // How many items fit in the client area (fully).
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    // The code decides what is set: TVGN_CARET the selection, TVGN_DROPHILITE the drop highlight,
    // TVGN_FIRSTVISIBLE the scroll position.
    BOOL Select(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Null takes the drop highlight away, as is needed when a drag ends or leaves the items.
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    HTREEITEM HitTest(TVHITTESTINFO* pInfo) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    // textOnly: the rectangle of the label; otherwise the whole row. FALSE when the item is not visible.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
    {
        *reinterpret_cast<HTREEITEM*>(rect) = item;
        // The message reads the item handle from the start of the RECT that it then fills, so the
        // handle must be stored there first. On FALSE the RECT holds no usable rectangle.
        return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
    }
    // A new image list of the item's icon and label for dragging (the caller deletes it); null
    // when the tree has no normal image list.
    CImageList* CreateDragImage(HTREEITEM item)
    {
        HIMAGELIST h = reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
        if (!h)
            return nullptr;
        // The control makes this list for the caller and keeps no hold on it, so the handle moves
        // into a new wrapper.
        CImageList* pList = new CImageList;
        pList->Attach(h);
        return pList;
    }
    BOOL SortChildren(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item)));
    }
    // lpfnCompare(lParam 1, lParam 2, lParam of the struct) orders the children of hParent.
    BOOL SortChildrenCB(LPTVSORTCB pSort)
    {
        // The callback sees the items' lParam values, not their handles, so SetItemData or the
        // insert must have stored something to compare. A negative result puts the first item
        // before the second.
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
    }
    CImageList* GetImageList(int kind) const
    {
        return CImageList::FromHandle(
            reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
    }
    // A null pList removes the images of that kind. The result wraps the previous list's handle.
    CImageList* SetImageList(CImageList* pList, int kind)
    {
        return CImageList::FromHandle(SetImageList(pList ? pList->m_hImageList : nullptr, kind));
    }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
    SHORT SetItemHeight(SHORT height)
    {
        // The cast widens with the sign, so -1 reaches the control as -1 and restores the default
        // height. Without TVS_NONEVENHEIGHT an odd height is rounded down to an even one. The
        // result is the previous height.
        return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height)));
    }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
    // The mark goes below the item when after is TRUE and above it when FALSE; a null item removes
    // it.
    BOOL SetInsertMark(HTREEITEM item, BOOL after = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TVM_SETINSERTMARK, after, reinterpret_cast<LPARAM>(item)));
    }
    HWND GetEditControl() const { return reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)); }
    // The tree needs TVS_EDITLABELS and the focus. The edit window returned belongs to the control
    // and goes when editing ends, so the handle must not be kept; null means editing did not
    // start.
    HWND EditLabel(HTREEITEM item)
    {
        return reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TRUE drops the typed text, FALSE ends the edit by offering it as the new label.
    BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }

    // Called on the tree's thread with an item about to expand, before the tree's parent hears of it
    // (TVN_ITEMEXPANDING): a tree whose children are made on demand makes them here. Null: none.
    using ExpandingHook = void (*)(CTreeCtrl* tree, HTREEITEM item, void* context);
    // Replaces the earlier hook and context together. The context is handed back unchanged and not
    // owned, so it must live until the hook is replaced or cleared.
    void SetExpandingHook(ExpandingHook hook, void* context)
    {
        m_pfnExpanding = hook;
        m_pExpandingContext = context;
    }
    // Runs the hook first and then the base handling. The hook has no way to stop the expansion:
    // it returns nothing and pResult is not passed to it.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_NOTIFY && m_pfnExpanding) {
            // Only the two action bits count: an expand is 2 and a partial expand 0x4002, and both
            // pass, while a collapse (1) does not. A user who closes and reopens an item causes a
            // new notice each time, so the hook must cope with an item whose children it has
            // already made.
            const auto* notice = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            // The ANSI and wide notices keep the action and the item at the same places.
            if ((notice->hdr.code == TVN_ITEMEXPANDINGW || notice->hdr.code == TVN_ITEMEXPANDINGA) &&
                (notice->action & (TVE_EXPAND | TVE_COLLAPSE)) == TVE_EXPAND)
                m_pfnExpanding(this, notice->itemNew.hItem, m_pExpandingContext);
        }
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }

private:
    ExpandingHook m_pfnExpanding = nullptr;
    void* m_pExpandingContext = nullptr;
};
