#pragma once
#include <stdint.h>
#include <vector>
#include "checkheadctrl.h"
#include "cedit.h"
#include "clistctrl.h"

// What the report list keeps for each row, as the row's item data: the item data the row had, and a
// text and a background colour per column.
struct ReportRowData {
    uint32_t dwData = 0;
    std::vector<COLORREF> aTextColors;
    std::vector<COLORREF> aBkColors;
};

// Row states and filters.
enum {
    RC_ITEM_ALL = 0x01,
    RC_ITEM_SELECTED = 0x02,
    RC_ITEM_UNSELECTED = 0x04,
    RC_ITEM_CHECKED = 0x08,
    RC_ITEM_UNCHECKED = 0x10,
    RC_ITEM_FOCUSED = 0x20,
    RC_ITEM_UNFOCUSED = 0x40,
};

// Told to the parent window (sent).
#define WM_ITEM_CHECKED (WM_APP + 10000)    // row, the mouse message
#define WM_ITEM_SORTED (WM_APP + 10001)     // column, 1 ascending / 0 descending
#define WM_EDIT_COMMITTED (WM_APP + 10002)  // row, column

// The panel's report list: per-cell colours, check modes, in-place editing, sorting by a clicked column
// and a check box in the header. Editing, sorting and the header box are off as constructed.
class CReportCtrl : public CListCtrl {
public:
    CReportCtrl();
    ~CReportCtrl() override;

    BOOL m_bEditable;
    int m_nCheckMode;
    BOOL m_bSortable;
    BOOL m_bHeaderCheck;
    // Rows with this text in the sort column stay where they are; empty: none.
    CString m_strSeparator;
    BOOL m_bHasSeparator;

    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void PreSubclassWindow() override;
    DWORD SetExtendedStyle(DWORD style);

    int InsertItem(int row, LPCWSTR text);
    BOOL SetItemText(int row, int column, LPCWSTR text);
    BOOL SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int index);
    int GetColumnCount() const;
    CImageList* SetImageList(CImageList* pList);
    CImageList* GetImageList() const;
    BOOL DeleteItem(int row, bool selectNext = false);
    int DeleteItems(DWORD filter);
    // The row's application data (what SetItemData/GetItemData mean to the list's users).
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;

    DWORD GetItemStates(int row) const;
    static bool ItemMatches(DWORD states, DWORD filter);
    int CountItems(DWORD filter) const;
    int FindNextItem(DWORD filter, int after = -1) const;
    int SetItemStates(int row, DWORD actions);
    int SetAllItemStates(DWORD filter, DWORD actions);

    void SetItemBkColor(int row, int column, COLORREF color, bool redraw = true);
    void SetItemTextColor(int row, int column, COLORREF color, bool redraw = true);
    COLORREF GetItemBkColor(int row, int column) const;
    COLORREF GetItemTextColor(int row, int column) const;
    const ReportRowData* GetRowData(int row) const;

    bool StartEdit(int row, int column);
    bool EndEdit(bool commit = true);
    bool IsEditing() const { return m_nEditRow >= 0; }
    int GetEditRow() const { return m_nEditRow; }
    int GetEditColumn() const { return m_nEditCol; }
    CEdit* GetEditor() { return &m_editor; }

    void SortItems(int column, bool ascending);
    int GetSortColumn() const { return m_nSortCol; }
    bool IsSortAscending() const { return m_bSortAscending; }
    int CompareRows(int row1, int row2) const;

    CCheckHeadCtrl* GetHeader() { return &m_header; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    static const DWORD kStylesOff = 0x2203;
    void HandleMouse(UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleCheckChange(int row, bool wasChecked, UINT message);
    void OnCustomDraw(NMLVCUSTOMDRAW* pDraw, LRESULT* pResult);
    void OnItemChanged(NMLISTVIEW* pChange);
    void OnColumnClick(int column);
    ReportRowData* RowData(int row) const;
    void ResetSort();
    void AttachHeader();
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }
    bool ValidColumn(int column) const { return column >= 0 && column < GetColumnCount(); }
    void FreeAllRowData();
    void SetColors(int row, int column, COLORREF color, bool background, bool redraw);

    int m_nEditRow;
    int m_nEditCol;
    CEdit m_editor;
    int m_nEditAlign;
    int m_nSortCol;
    bool m_bSortAscending;
    CCheckHeadCtrl m_header;
    // Set while the control rewrites rows itself, so its own changes are not taken for the user's.
    bool m_bQuiet;
};
