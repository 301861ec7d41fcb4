#pragma once
#include "skinstatic.h"

// The lines of the motion-detection grid (11 columns, 9 rows; lines only round the inner 9 x 7)
// over the rectangle, with a 2-pixel pen.
void DrawMotionGrid(HDC hdc, int left, int top, int right, int bottom);

// The picture control of the motion-detection settings: over the camera picture it draws the
// grid and the detection area, and lets the operator drag a new area cell by cell. The inner 9
// columns (1 to 9) and 7 rows (1 to 7) are the active area; the outer ring is a margin.
class CMotionGridStatic : public CSkinStatic {
public:
    CMotionGridStatic();

    void ShowArea();
    // The next paint shows the picture and the grid only.
    void ClearArea();
    void DrawExtra(HDC hdc, int left, int top, int right, int bottom) override;
    bool InActiveArea(POINT point) const;

    // Written by the owner.
    BOOL m_bShowGrid;
    int m_nCellHeight;
    int m_nCellWidth;
    RECT m_rcGrid;
    BOOL m_bButtonDown;
    POINT m_ptSelStart;
    POINT m_ptSelEnd;
    POINT m_ptPress;
    // Read by the owner after a drag.
    int m_nFirstRow;
    int m_nFirstColumn;
    int m_nLastRow;
    int m_nLastColumn;
    // The device's motion record; words 1 to 7 are the rows, bit (10 - c) for column c.
    DWORD m_dwArea[11];
    BOOL m_bAreaShown;
    BOOL m_bSelectionMade;
    BOOL m_bSkipOnce;
    POINT m_ptCurrent;
    BOOL m_bMoving;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    void SelectCells();
    void DrawSelection(HDC hdc);
    void DrawAreaMask(HDC hdc);
};
