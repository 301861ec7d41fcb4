#pragma once
#include <windows.h>
#include "cpoint.h"
#include "crect.h"

// Where a tip goes for a point: the final direction, the anchor point inside the window and the
// window, body and text rectangles in the window's client coordinates.
struct TipPlacement {
    UINT nDirection = 0;
    CPoint ptAnchor;
    CRect rcWindow;
    CRect rcBody;
    CRect rcText;
};

// Where the tip for this body goes on this screen; anchorHeight and anchorMargin as the size set.
TipPlacement PlaceTip(const RECT& screen, POINT pt, UINT direction, const RECT& body, const RECT& text,
                      int anchorHeight, int anchorMargin);
// The body's rounded rectangle over a window rectangle less the anchor strip of the direction; the
// caller owns the region.
HRGN BuildTipRegion(const RECT& window, UINT direction, int anchorHeight, int cornerWidth, int cornerHeight);
