/*
 * Wraps the Win32 list-view control: nearly every method packs its arguments into a window
 * message, sends it to the control's own window and casts the reply back. The class declares no
 * fields, since rows, columns, selection and colours live in the control, so a window must have
 * been created or attached before the other calls mean anything. In the other direction,
 * owner-draw messages reflected by the parent arrive in OnChildNotify and go on to the virtual
 * DrawItem and MeasureItem. A walk over the selection keeps its place in the POSITION value
 * itself, which encodes an item index.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "cimagelist.h"
#include "cposition.h"
#include "vxcommctrl.h"
#include "cwnd.h"

// List view. Its notifications (LVN_*, NM_*) are offered to it first by its parent (OnChildNotify).
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        // The list-view window class must be registered before CWnd::Create can use it, so this
        // call comes first.
        EnsureCommonControls();
        return CWnd::Create(WC_LISTVIEWW, L"", style, rect, pParent, id);
    }
    int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1)
    {
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT | LVCF_FMT;
        col.fmt = format;
        col.pszText = const_cast<LPWSTR>(heading);
        // A negative width, the default, leaves LVCF_WIDTH out of the mask, so the control ignores
        // cx and uses its own width. Zero is a real width and is sent.
        if (width >= 0) {
            col.mask |= LVCF_WIDTH;
            col.cx = width;
        }
        if (subItem >= 0) {
            col.mask |= LVCF_SUBITEM;
            col.iSubItem = subItem;
        }
        return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col)));
    }
    BOOL DeleteColumn(int index)
    {
        return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index)));
    }
    // Returns the index the item really got, or -1 on failure. A list with a sort style may place
    // it elsewhere than asked, so use the returned index for later calls on the row.
    int InsertItem(int index, LPCWSTR text)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemText(int index, int subItem, LPCWSTR text)
    {
        // LVM_SETITEMTEXTW takes the row from wParam and reads only iSubItem and pszText, so
        // neither mask nor iItem is set.
        LVITEMW item = {};
        item.iSubItem = subItem;
        item.pszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    // The reply is the number of characters copied, not the full length, so a nearly full buffer
    // may mean cut text. The read is then repeated with 256, 1024, 4096, 16384 and 65536
    // characters. A count of 255 in the first pass is ambiguous and leads to the second, while 254
    // ends the loop. Text longer than the last buffer comes back cut.
    CString GetItemText(int index, int subItem) const
    {
        CString text;
        for (int size = 256; size <= 65536; size *= 4) {
            LVITEMW item = {};
            item.iSubItem = subItem;
            item.cchTextMax = size;
            // The pointer is fetched anew on each pass, because growing the string can move its
            // buffer.
            item.pszText = text.GetBufferSetLength(size);
            int n = static_cast<int>(
                SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
            text.ReleaseBuffer(n);
            if (n < size - 1)
                break;
        }
        return text;
    }
    // Later items move up by one, so a loop that deletes several rows by index should run from the
    // highest index down.
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // The zero in wParam is the mask, and zero means the whole set is replaced: bits missing from
    // style are switched off. To add one bit, combine it with GetExtendedStyle first. The previous
    // styles are returned.
    DWORD SetExtendedStyle(DWORD style)
    {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
    }
    BOOL SetItemData(int index, DWORD_PTR data)
    {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The reply is not checked. As the struct starts zeroed, a failed lookup gives 0, which looks
    // the same as a stored 0.
    DWORD_PTR GetItemData(int index) const
    {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<DWORD_PTR>(item.lParam);
    }
    // Only the bits in mask change; the rest of the item's state stays. Index -1 applies the
    // change to every item, so state 0 with mask LVIS_SELECTED clears the selection.
    BOOL SetItemState(int index, UINT state, UINT mask)
    {
        LVITEMW item = {};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(int index, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    // The search begins after start, which is itself left out; pass -1 to include item 0. Returns
    // -1 when nothing matches flags.
    int GetNextItem(int start, int flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
    }
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    // The state image index less one: -1 no check box, 0 unchecked, 1 checked, 2 and up the further
    // states of a list with more state images.
    BOOL GetCheck(int index) const { return static_cast<BOOL>(GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1; }
    // State image 1 is the empty box and 2 the ticked one. The macro shifts that number up 12
    // bits, so a checked item stores 0x2000 and GetCheck reads 2 - 1 = 1.
    BOOL SetCheck(int index, BOOL check = TRUE)
    {
        return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    BOOL EnsureVisible(int index, BOOL partialOk)
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
    }
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const
    {
        // The rectangle is input as well as output: the control reads the wanted part (LVIR_*)
        // from left before it writes the result, so this must precede the message.
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(
            SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    BOOL GetSubItemRect(int index, int subItem, int code, LPRECT rect) const
    {
        // Here two fields carry input: top names the sub-item and left the wanted part. Both are
        // overwritten by the answer.
        rect->top = subItem;
        rect->left = code;
        return static_cast<BOOL>(
            SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // The caller fills pInfo->pt in client coordinates; the control writes the flags, item and
    // sub-item back into the same struct.
    int SubItemHitTest(LVHITTESTINFO* pInfo) const
    {
        return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    int GetColumnWidth(int col) const
    {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col)));
    }
    // Besides pixels, width may be LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER, negative values
    // that let the control measure the column.
    BOOL SetColumnWidth(int col, int width)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), width));
    }
    // Returns the list previously set for this kind. Without LVS_SHAREIMAGELISTS the control
    // destroys its image lists together with its window, so a list used elsewhere needs that
    // style.
    HIMAGELIST SetImageList(HIMAGELIST list, int kind)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETBKCOLOR, 0, c)); }
    COLORREF SetTextBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETTEXTBKCOLOR, 0, c)); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETTEXTCOLOR, 0, c)); }

    // Owner-drawn report lists (LVS_OWNERDRAWFIXED) draw their rows here and give their row height
    // in MeasureItem (WM_DRAWITEM and WM_MEASUREITEM reflected by the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // The empty default leaves the struct as it came, yet OnChildNotify still reports the message
    // as handled.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    // The return value tells the parent whether the message was taken here. Anything but the two
    // owner-draw messages goes to the base class, which then decides both the return value and
    // *pResult.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_DRAWITEM)
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else if (message == WM_MEASUREITEM)
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        else
            return CWnd::OnChildNotify(message, wParam, lParam, pResult);
        *pResult = TRUE;
        return TRUE;
    }
    // A list made from a dialog template asked its parent for the row height before this object
    // was attached; this asks again (the list measures anew on a size change), so MeasureItem
    // decides. The parent must be an attached window, which reflects the question here.
    void RemeasureItems()
    {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        // The position is left at 0, 0 because SWP_NOMOVE makes it meaningless. SWP_NOSIZE is
        // deliberately absent, since the list must take this as a size change.
        WINDOWPOS pos = {m_hWnd,
                         nullptr,
                         0,
                         0,
                         rc.right - rc.left,
                         rc.bottom - rc.top,
                         SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER};
        // The message is sent directly because SetWindowPos with an unchanged size would not be
        // reported as a size change.
        SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    using CWnd::Create;

    int InsertItem(const LVITEMW* pItem)
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    int InsertItem(int index, LPCWSTR text, int image)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = const_cast<LPWSTR>(text);
        item.iImage = image;
        // The call resolves to the LVITEMW overload, which sends the struct unchanged; LVIF_IMAGE
        // in the mask is what makes the control read iImage.
        return InsertItem(&item);
    }
    // The caller sets mask, iItem and iSubItem, plus pszText and cchTextMax when asking for text.
    // Read the text through pszText afterwards, as the control may point it at its own storage.
    BOOL GetItem(LVITEMW* pItem) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(const LVITEMW* pItem)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL GetColumn(int col, LVCOLUMNW* pColumn) const
    {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(pColumn)));
    }
    BOOL SetColumn(int col, const LVCOLUMNW* pColumn)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(pColumn)));
    }
    // In an ordinary list this only reserves room for that many items; in an LVS_OWNERDATA list it
    // sets the number of rows.
    void SetItemCount(int count) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)); }
    int GetSelectedCount() const { return static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    int SetSelectionMark(int index) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
    int GetHotItem() const { return static_cast<int>(SendMessage(LVM_GETHOTITEM)); }
    int SetHotItem(int index) { return static_cast<int>(SendMessage(LVM_SETHOTITEM, static_cast<WPARAM>(index))); }
    // The selected items in index order: start with GetFirstSelectedItemPosition, then
    // GetNextSelectedItem gives an index and moves on (null at the end).
    POSITION GetFirstSelectedItemPosition() const { return ToPosition(GetNextItem(-1, LVNI_SELECTED)); }
    // Pos holds the next index plus one and must not be null on entry. With items 2 and 5 selected
    // it starts as 3; the first call returns 2 and leaves 6, the second returns 5 and leaves null.
    // As the next index is fixed early, deleting rows during the walk makes pos name the wrong
    // one.
    int GetNextSelectedItem(POSITION& pos) const
    {
        int index = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
        pos = ToPosition(GetNextItem(index, LVNI_SELECTED));
        return index;
    }
    // The search begins after start, so -1 covers the list from item 0. Returns -1 when nothing is
    // found.
    int FindItem(LVFINDINFOW* pInfo, int start = -1) const
    {
        return static_cast<int>(
            SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(pInfo)));
    }
    // fn(lParam of item 1, lParam of item 2, data): negative, 0 or positive.
    BOOL SortItems(PFNLVCOMPARE fn, DWORD_PTR data)
    {
        // The compare function sees the items' lParam values, not their indices, so give the items
        // distinguishing data, for instance with SetItemData, before sorting.
        return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(fn)));
    }
    // The item under a client point, -1 for none; *pFlags gets LVHT_*.
    int HitTest(POINT point, UINT* pFlags = nullptr) const
    {
        LVHITTESTINFO info = {};
        info.pt = point;
        int index = HitTest(&info);
        if (pFlags)
            *pFlags = info.flags;
        return index;
    }
    int HitTest(LVHITTESTINFO* pInfo) const
    {
        return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    BOOL GetItemPosition(int index, LPPOINT point) const
    {
        return static_cast<BOOL>(
            SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(point)));
    }
    BOOL GetViewRect(LPRECT rect) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(rect)));
    }
    BOOL GetOrigin(LPPOINT point) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(point)));
    }
    // Visible rows of a report list: from GetTopIndex, GetCountPerPage rows fit (the last may be partly shown).
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL IsItemVisible(int index) const
    {
        // Both rectangles are in client coordinates and any overlap counts: with a client height
        // of 100, a row from 95 to 115 is visible. A failed rectangle query, as for a bad index,
        // gives FALSE.
        CRect item, client;
        if (!GetItemRect(index, &item, LVIR_BOUNDS))
            return FALSE;
        GetClientRect(&client);
        CRect both;
        return both.IntersectRect(item, client);
    }
    BOOL Scroll(SIZE size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
    // Both ends are included. The rows are only marked for repainting and appear with the next
    // WM_PAINT.
    BOOL RedrawItems(int first, int last)
    {
        return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
    }
    BOOL Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }
    // This is the bare text width without the margins a cell adds, so a column of exactly this
    // width cuts the text.
    int GetStringWidth(LPCWSTR text) const
    {
        return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
    }
    // A new image list of the item for dragging (the caller deletes it); *pUpperLeft gets the
    // item's top-left corner in client coordinates. Null when the list cannot make one.
    CImageList* CreateDragImage(int index, LPPOINT pUpperLeft)
    {
        // A local receives the corner, so pUpperLeft may be null, and the caller's point stays
        // untouched when no image is made.
        POINT corner = {};
        HIMAGELIST h = reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&corner)));
        if (!h)
            return nullptr;
        if (pUpperLeft)
            *pUpperLeft = corner;
        CImageList* pList = new CImageList;
        pList->Attach(h);
        return pList;
    }
    CImageList* GetImageList(int kind) const
    {
        return CImageList::FromHandle(
            reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
    }
    CImageList* SetImageList(CImageList* pList, int kind)
    {
        // The conditional has type HIMAGELIST even for a null pList, so this picks the handle
        // overload instead of calling itself. A null pList takes the current list away.
        return CImageList::FromHandle(SetImageList(pList ? pList->m_hImageList : nullptr, kind));
    }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
    COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
    HWND GetEditControl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)); }
    // The control needs the focus and the LVS_EDITLABELS style. The edit window lives only while
    // the label is being edited, so don't keep the handle.
    HWND EditLabel(int index)
    {
        return reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(index)));
    }

private:
    // Adding one keeps item 0 apart from the null that ends a walk: 0 becomes 1, and -1 (none)
    // becomes null. The result is a number in pointer form and must never be dereferenced.
    static POSITION ToPosition(int index) { return reinterpret_cast<POSITION>(static_cast<INT_PTR>(index + 1)); }
};
