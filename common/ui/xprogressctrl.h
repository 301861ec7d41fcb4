#pragma once
#include <windows.h>
#include "cprogressctrl.h"

// A flat progress bar that writes its window text and a percentage into itself: dark on the
// background, white where the bar covers it. Paints off screen in one block.
class CXProgressCtrl : public CProgressCtrl {
public:
    CXProgressCtrl();

    // What one paint draws. draw is false for an invalid range or a position outside it.
    struct Layout {
        bool draw = false;
        RECT inner = {};
        RECT bar = {};
        CString text;
    };
    // Before the text is measured: the inner area, the bar and the text.
    static Layout CalcLayout(const RECT& client, int low, int high, int pos, const CString& caption, bool showPercent,
                             bool vertical);

    // Everything a WM_PAINT draws, into the given DC over the client rectangle; false when the
    // range or position draws nothing (the DC is then untouched).
    bool PaintTo(HDC hdc);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;

    COLORREF m_clrBar;
    COLORREF m_clrBack;
    COLORREF m_clrTextOut;
    COLORREF m_clrTextOver;
    int m_nAlign;  // 0 start, 1 centre, 2 end
    BOOL m_bShowPercent;
};
