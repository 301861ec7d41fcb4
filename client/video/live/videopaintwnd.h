#pragma once
#include <windows.h>
#include "cwnd.h"

// A window of a video grid's tile (the video window, its title strip, frame and picture area): painted
// in one piece from a memory picture of its client area, its background never erased, and Esc and
// Enter left to it instead of ending the dialog that holds the grid.
class CVideoPaintWnd : public CWnd {
public:
    // The window drawn into a DC of its client size (the paint handler's memory picture).
    virtual void DrawInto(HDC dc, const RECT& client) = 0;
    // False where nothing is drawn twice over one pixel (plain fills around children): the window is
    // drawn straight to the screen, sparing a memory picture the size of the window on every paint.
    virtual bool PaintsThroughMemory() const { return true; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
};

namespace VideoWndPaint {
// A tile's parts are drawn rounded rather than cut by a window region, which would be set again, a
// further window move under Wine, whenever a part's size changes. The round shape is the rectangle
// less one pixel at each corner; a side may lie outside the client, where the part stays square.
void FillRound(HDC dc, const RECT& shape, COLORREF colour);
// The rest of the client around the round shape, in the colour of what lies behind the part.
void FillAroundRound(HDC dc, const RECT& client, const RECT& shape, COLORREF colour);
}
