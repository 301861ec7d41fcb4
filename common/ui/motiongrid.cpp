/*
 * Draws the motion-detection grid over a picture control and turns a mouse drag into a range of
 * cells. Each paint that shows the grid stores its rectangle and cell size; the hit test and the
 * cell arithmetic work from those stored values, so they depend on such a paint having happened.
 * The mouse handlers record points and flags and invalidate, and DrawExtra decides from the flags
 * what to paint. On release the two drag points become first and last row and column, which the
 * owner reads.
 */
#include "motiongrid.h"
#include <algorithm>
#include <cstring>
#include "uidraw.h"

void DrawMotionGrid(HDC hdc, int left, int top, int right, int bottom)
{
    const int columnWidth = (right - left) / 11;
    const int rowHeight = (bottom - top) / 9;
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(106, 90, 205));
    HGDIOBJ old = SelectObject(hdc, pen);
    for (int k = 1; k <= 8; ++k) {
        int y = top + k * rowHeight;
        MoveToEx(hdc, left + columnWidth, y, nullptr);
        // The remainder of the division is taken off so that the line stops at the tenth column
        // line: from 0 to 360 a column is 32 wide with 8 pixels left over, and 360 - 8 - 32 = 320
        // = 10 * 32.
        LineTo(hdc, right - ((right - left) % 11) - columnWidth, y);
    }
    for (int k = 1; k <= 10; ++k) {
        int x = left + k * columnWidth;
        MoveToEx(hdc, x, top + rowHeight, nullptr);
        LineTo(hdc, x, top + 8 * rowHeight);
    }
    // The old pen goes back first, as GDI does not delete a pen that is still selected.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

CMotionGridStatic::CMotionGridStatic()
    : m_bShowGrid(0), m_nCellHeight(0), m_nCellWidth(0), m_rcGrid(), m_bButtonDown(0), m_ptSelStart(), m_ptSelEnd(),
      m_ptPress(), m_nFirstRow(0), m_nFirstColumn(0), m_nLastRow(0), m_nLastColumn(0), m_bAreaShown(0),
      m_bSelectionMade(0), m_bSkipOnce(0), m_ptCurrent(), m_bMoving(0)
{
    memset(m_dwArea, 0, sizeof(m_dwArea));
}

void CMotionGridStatic::ShowArea()
{
    m_bAreaShown = TRUE;
    if (IsWindow())
        Invalidate();
}

void CMotionGridStatic::ClearArea()
{
    m_bSkipOnce = TRUE;
    if (IsWindow())
        Invalidate();
}

bool CMotionGridStatic::InActiveArea(POINT p) const
{
    const int l = m_rcGrid.left, t = m_rcGrid.top;
    return l + m_nCellWidth <= p.x && p.x <= l + 10 * m_nCellWidth && t + m_nCellHeight <= p.y &&
           p.y <= t + 8 * m_nCellHeight;
}

void CMotionGridStatic::DrawExtra(HDC hdc, int l, int t, int r, int b)
{
    if (!m_bShowGrid)
        return;
    m_nCellHeight = (b - t) / 9;
    m_nCellWidth = (r - l) / 11;
    m_rcGrid = RECT{l, t, r, b};
    // A control too small for a cell has no grid to show or select in.
    if (m_nCellHeight <= 0 || m_nCellWidth <= 0)
        return;
    DrawMotionGrid(hdc, l, t, r, b);
    // The flag is used up by this one paint. m_bAreaShown keeps its value, so the paint after it
    // can show the area again.
    if (m_bSkipOnce) {
        m_bSkipOnce = FALSE;
        return;
    }
    if (!m_bAreaShown)
        return;
    // The order of the tests is the precedence: a running drag hides a finished selection, and a
    // finished selection hides the device's mask for as long as m_bSelectionMade is set.
    if (m_bMoving) {
        if (InActiveArea(m_ptPress) || InActiveArea(m_ptCurrent)) {
            HPEN pen = CreatePen(PS_DASHDOTDOT, 1, RGB(0, 255, 0));
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            // With the null brush only the outline is drawn and the picture inside it stays
            // visible.
            HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Rectangle(hdc, m_ptPress.x, m_ptPress.y, m_ptCurrent.x, m_ptCurrent.y);
            SelectObject(hdc, oldBrush);
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
        }
    } else if (m_bSelectionMade) {
        DrawSelection(hdc);
    } else {
        DrawAreaMask(hdc);
    }
}

// The cells under the dragged rectangle, kept as the drag ends: OK may come before the next paint.
void CMotionGridStatic::SelectCells()
{
    const int l = m_rcGrid.left, t = m_rcGrid.top, cw = m_nCellWidth, ch = m_nCellHeight;
    if (cw <= 0 || ch <= 0)
        return;
    int x1 = std::min(m_ptSelStart.x, m_ptSelEnd.x), x2 = std::max(m_ptSelStart.x, m_ptSelEnd.x);
    int y1 = std::min(m_ptSelStart.y, m_ptSelEnd.y), y2 = std::max(m_ptSelStart.y, m_ptSelEnd.y);
    // A click without movement still spans one pixel. On a line it takes the cells on both sides:
    // x = 64 with 32-pixel cells becomes 64 to 65, columns 1 and 2.
    if (x1 == x2)
        x2 = x1 + 1;
    if (y1 == y2)
        y2 = y1 + 1;
    // Rounding up and taking one off gives a pixel on a line to the cell before it: with l = 0 and
    // cw = 32, x from 33 to 64 gives column 1 and 65 gives column 2.
    auto column = [&](int x) { return (x - l + cw - 1) / cw - 1; };
    auto row = [&](int y) { return (y - t + ch - 1) / ch - 1; };
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // A drag that reaches into the margin or beyond ends at the nearest active cell: x = 5 gives
    // column 0, which becomes 1.
    m_nFirstColumn = clamp(column(x1), 1, 9);
    m_nLastColumn = clamp(column(x2), 1, 9);
    m_nFirstRow = clamp(row(y1), 1, 7);
    m_nLastRow = clamp(row(y2), 1, 7);
}

void CMotionGridStatic::DrawSelection(HDC hdc)
{
    // Again at each paint, as a new size moves the cells.
    SelectCells();
    const int l = m_rcGrid.left, t = m_rcGrid.top, cw = m_nCellWidth, ch = m_nCellHeight;
    // The last row and column belong to the selection, hence the + 1 to reach their far edges.
    FillRectColor(
        hdc,
        RECT{l + m_nFirstColumn * cw, t + m_nFirstRow * ch, l + (m_nLastColumn + 1) * cw, t + (m_nLastRow + 1) * ch},
        RGB(0, 0, 255));
}

void CMotionGridStatic::DrawAreaMask(HDC hdc)
{
    // Each row's own cells: an area that is no rectangle must look like what the device holds.
    const int l = m_rcGrid.left, t = m_rcGrid.top, cw = m_nCellWidth, ch = m_nCellHeight;
    for (int r = 1; r <= 7; ++r) {
        for (int bit = 0; bit <= 10; ++bit) {
            if (!(m_dwArea[r] & (1u << bit)))
                continue;
            // The bits run against the columns: bit 9 is column 1 and bit 1 is column 9. Bits 10
            // and 0 land in the margin columns.
            int c = 10 - bit;
            FillRectColor(hdc, RECT{l + c * cw, t + r * ch, l + (c + 1) * cw, t + (r + 1) * ch}, RGB(0, 255, 0));
        }
    }
}

void CMotionGridStatic::OnLButtonDown(UINT flags, CPoint point)
{
    m_ptPress = point;
    m_bButtonDown = TRUE;
    CSkinStatic::OnLButtonDown(flags, point);
}

void CMotionGridStatic::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bButtonDown) {
        m_ptCurrent = point;
        m_bMoving = TRUE;
        Invalidate();
    }
    CSkinStatic::OnMouseMove(flags, point);
}

void CMotionGridStatic::OnLButtonUp(UINT flags, CPoint point)
{
    // One end in the active area is enough, so a drag may begin or finish in the margin.
    if (InActiveArea(m_ptPress) || InActiveArea(point)) {
        m_ptSelStart = m_ptPress;
        m_ptSelEnd = point;
        m_bButtonDown = FALSE;
        m_bMoving = FALSE;
        m_bSelectionMade = TRUE;
        SelectCells();
        Invalidate();
    }
    CSkinStatic::OnLButtonUp(flags, point);
}

LRESULT CMotionGridStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A static is transparent to the mouse unless it notifies; this one is dragged over.
    if (message == WM_NCHITTEST)
        return HTCLIENT;
    return CSkinStatic::WindowProc(message, wParam, lParam);
}
