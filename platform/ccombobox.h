/*
 * Puts typed methods over the CB_ messages, so items, selection and item data live in the control
 * and not in this object. Error results such as CB_ERR (-1) reach the caller of the int methods
 * unchanged. For owner-drawn boxes the reflected WM_DRAWITEM and WM_MEASUREITEM pass through
 * OnChildNotify to the virtual DrawItem and MeasureItem. RemeasureItems repeats the measuring for
 * a control that existed before the object was attached.
 */
#pragma once
#include "cwnd.h"

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        return CWnd::Create(L"COMBOBOX", L"", style, rect, pParent, id);
    }
    // Returns the new item's index; with CBS_SORT that is its sorted place, not always the end.
    int AddString(LPCWSTR text)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Index -1 appends. The list is not sorted afterwards, even with CBS_SORT.
    int InsertString(int index, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // Index -1 clears the selection and also returns CB_ERR, so that result alone is no sign of
    // failure. The parent gets no CBN_SELCHANGE.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Finds an item that begins with the text, ignoring case. The search starts after item start
    // and wraps round; -1 searches from the top.
    int FindString(int start, LPCWSTR text) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int start, LPCWSTR text) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int start, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    void GetLBText(int index, CString& text) const
    {
        // The length leaves out the terminating null; an index out of range gives CB_ERR, which is
        // negative.
        int n = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
        if (n < 0) {
            text.Empty();
            return;
        }
        // The control writes n characters and a terminating null, so the buffer needs room for n +
        // 1.
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBufferSetLength(n)));
        text.ReleaseBuffer();
    }
    // Stored data of -1 looks the same as CB_ERR.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL LimitText(int chars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(chars))); }

    // Owner-drawn combo boxes draw here and give their heights in MeasureItem (item -1 is the
    // selection field), both reflected by the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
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
    // A combo box made from a dialog template asked its parent for its heights before this object
    // was attached; this asks MeasureItem again and applies the answers: the selection field and
    // the items (each item of a variable-height box).
    void RemeasureItems()
    {
        const DWORD style = GetStyle();
        if (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
            return;
        auto measure = [this](int item) {
            MEASUREITEMSTRUCT mis = {};
            mis.CtlType = ODT_COMBOBOX;
            mis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            mis.itemID = static_cast<UINT>(item);
            // Starting from the present height means a MeasureItem that sets nothing leaves the
            // box as it was.
            mis.itemHeight = static_cast<UINT>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(item)));
            // The selection field (-1) is no list item and has no data to fetch.
            if (item >= 0)
                mis.itemData = GetItemData(item);
            MeasureItem(&mis);
            SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(item), static_cast<LPARAM>(mis.itemHeight));
        };
        measure(-1);
        // A fixed-height box takes one height for all items, set through item 0. With three items,
        // a variable-height box measures -1, 0, 1 and 2, a fixed one only -1 and 0.
        const int count = (style & CBS_OWNERDRAWVARIABLE) ? GetCount() : 1;
        for (int i = 0; i < count; ++i)
            measure(i);
    }
    using CWnd::Create;
};
