#pragma once
#include <windows.h>
#include "cheaderctrl.h"

// The header of a report list: gradient items, the sort column darker with its arrow, framed items,
// drawn off screen and copied in one step.
class CSortHeaderCtrl : public CHeaderCtrl {
public:
    CSortHeaderCtrl();

    void SetSortColumn(int column, BOOL ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }
    // Paints the header into hdc as it shows on screen.
    void PaintHeader(HDC hdc);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    int m_nSortColumn;
    BOOL m_bAscending;
};
