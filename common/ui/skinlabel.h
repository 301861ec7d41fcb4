#pragma once
#include "cstatic.h"
#include "parentsnapshot.h"

// A static text drawn by itself, transparently, in a colour of its own, with the parent's font.
// It never paints a background, so the parent's drawing shows through.
class CSkinLabel : public CStatic, public CParentSnapshot {
public:
    CSkinLabel() : m_crText(RGB(0, 0, 0)) {}
    // No repaint.
    void SetTextColor(COLORREF colour) { m_crText = colour; }

    COLORREF m_crText;

protected:
    void OnPaint() override;
};
