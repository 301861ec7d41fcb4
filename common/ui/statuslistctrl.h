#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "clistctrl.h"
#include "ctooltipctrl.h"
#include "statusheaderctrl.h"

// The report list of most of the client's lists: rows drawn by the list itself in stripes, text
// coloured by the row's state text, an id column and a state column read and written by number,
// sorting by a clicked column and a tip with the text of the cell under the mouse.
// Its parent must be an attached window (the draw, measure and notify messages come back here).
class CStatusListCtrl : public CListCtrl {
public:
    enum { StateNormal = 0, StateOnline = 1, StateOffline = 2, StateWarning = 3, StateConfirmedWarning = 4 };

    CStatusListCtrl();

    int AddColumn(int column, LPCWSTR title, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    void SetIdAndStateColumns(int idColumn, int stateColumn);
    // Ids are small numbers kept as text ("%d"), never addresses.
    void SetItemId(int row, int id);
    int GetItemId(int row) const;
    // Codes 1 to 4 write their text; any other writes "Normal".
    void SetItemState(int row, int code);
    // -1 for a text that is no state.
    int GetItemState(int row) const;
    void SetWarningMark(int row, BOOL warning);
    void SortByColumn(int column, BOOL ascending);
    void Resort();
    // The last sort's order: the row each position held before it. Sorts and id or state reads so far,
    // for callers that keep their own index of the rows and for measuring.
    const std::vector<int>& GetLastSortOrder() const { return m_lastSortOrder; }
    int GetSortCount() const { return m_nSorts; }
    long long GetRowReads() const { return m_nRowReads; }
    BOOL EnableItemTips(BOOL enable);
    // Made at the first mouse move over the list.
    CToolTipCtrl& GetItemTip() { return m_tip; }
    using CListCtrl::GetItemState;
    using CListCtrl::SetItemState;

    static LPCWSTR StateText(int code);
    static int StateCode(const CString& text);
    COLORREF StateColor(int row) const;

    // Attaching makes the rows owner-drawn and takes over the list's header. A list from a
    // template was measured before it was attached: call RemeasureItems after SubclassDlgItem.
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT pDraw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT pMeasure) override;

    CStatusHeaderCtrl m_wndHeader;
    std::map<std::wstring, COLORREF> m_mapStateColors;
    int m_nSortColumn;
    BOOL m_bAscending;
    int m_nIdColumn;
    int m_nStateColumn;
    BOOL m_bHideHScroll;
    int m_nRowHeight;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnDestroy() override;

    void NumberRows();
    using CListCtrl::Create;
    void DrawCheckCell(HDC hdc, int row, COLORREF text, COLORREF back, const RECT& rect, BOOL checked,
                       const CString& label);

    CToolTipCtrl m_tip;
    int m_nTipItem;
    int m_nTipColumn;
    BOOL m_bTipsOn;
    CString m_strTip;
    std::vector<int> m_lastSortOrder;
    int m_nSorts = 0;
    mutable long long m_nRowReads = 0;
};
