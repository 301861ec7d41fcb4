#pragma once
#include <windows.h>
#include <vector>
#include "cheaderctrl.h"
#include "uiarchive.h"

// The owner-drawn header of a status list: gradient cells, a sort mark, a height scale applied
// at every layout, and its column widths stored in an archive.
class CStatusHeaderCtrl : public CHeaderCtrl {
public:
    CStatusHeaderCtrl();

    // Remembers both, marks that item owner-drawn and repaints.
    void SetSortMark(int column, BOOL ascending);
    // Storing: the item count, then each width (32-bit each). Loading applies the widths only
    // when the stored count equals the current one.
    void Serialize(CArchive& ar);
    // The face into a DC at its origin (painting and WM_PRINTCLIENT).
    void PaintTo(HDC hdc);

    float m_fHeightScale;
    COLORREF m_crText;
    std::vector<CString> m_arrTitles;
    int m_nSortColumn;
    BOOL m_bAscending;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void PaintItems(HDC hdc, const RECT& client);
};
