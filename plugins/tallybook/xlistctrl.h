#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "clistctrl.h"
#include "sortheaderctrl.h"

// A report list of the report window: owner-drawn 18-pixel rows in stripes, a light selection, text
// coloured by a status column (none in the report lists: black), sorting by a clicked column.
// Its parent must be an attached window (draw, measure and notify messages come back here).
class CXListCtrl : public CListCtrl {
public:
    CXListCtrl();

    // Clicking the sort column again reverses; another column sorts ascending.
    void OnColumnClick(int column);
    void SortByColumn(int column, BOOL ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }
    // -1: no status column, every row black.
    void SetStatusColumn(int column) { m_nStatusColumn = column; }
    COLORREF RowTextColor(int row) const;
    static COLORREF RowFillColor(int row, bool selected);
    // The order of the rows by their texts, ascending or not: numbers, "dd-dd-dd dd:dd:dd" times and
    // texts each in their own order, merged by text, whatever order the rows started in.
    static std::vector<int> RowOrder(const std::vector<CString>& texts, bool ascending);

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT pDraw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT pMeasure) override;

    CSortHeaderCtrl m_wndHeader;
    std::map<std::wstring, COLORREF> m_mapStatusColors;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    static int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM ranks);
    int m_nSortColumn;
    BOOL m_bAscending;
    int m_nStatusColumn;
};
