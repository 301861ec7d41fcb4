// Where a tip goes: its direction against the screen's edges, the anchor and the body's shape.
#include "tipplacement.h"

namespace {
bool IsKnownDirection(UINT code)
{
    return code <= 2 || (code >= 16 && code <= 18) || (code >= 32 && code <= 34) || (code >= 48 && code <= 50);
}

// The part of its edge the anchor takes (0 start, 1 end, 2 middle) so that a tip of the given size
// along that edge fits between lo and hi, for the point p and the anchor margin.
int FitAlongEdge(int part, long p, int size, int margin, long lo, long hi)
{
    switch (part) {
    case 0:
        if (p + size - margin > hi)
            return p - size + margin >= lo ? 1 : 2;
        return 0;
    case 1:
        if (p + margin - size < lo)
            return p - margin + size > hi ? 2 : 0;
        return 1;
    default:
        if (p - lo <= margin)
            return 0;
        if (hi - p <= margin)
            return 1;
        return 2;
    }
}

// The anchor point's distance from the window's start along that edge, kept so that the window
// does not pass lo, or hi for the end part.
int OffsetAlongEdge(int part, long p, int size, int margin, long lo, long hi)
{
    int offset = part == 0 ? margin : part == 1 ? size - margin : size / 2;
    if (part == 2) {
        if (p + size / 2 > hi && p - size / 2 >= lo)
            offset += p + size / 2 - hi;
        else if (p + size / 2 <= hi && p - size / 2 < lo)
            offset += p - size / 2 - lo;
    }
    if (part == 1) {
        if (p - offset + size > hi)
            offset = p - hi + size;
    } else if (p - offset < lo) {
        offset = p - lo;
    }
    return offset;
}
}  // namespace

TipPlacement PlaceTip(const RECT& screen, POINT pt, UINT direction, const RECT& body, const RECT& text,
                      int anchorHeight, int anchorMargin)
{
    TipPlacement out;
    out.nDirection = direction;
    out.rcBody = body;
    out.rcText = text;
    out.rcWindow = body;
    if (!IsKnownDirection(direction))
        return out;

    // The side of the point the tip lies on (0 below, 16 above, 32 right, 48 left) and the part of
    // the facing edge the anchor takes (0 start, 1 end, 2 middle).
    UINT side = direction & ~0x0Fu;
    int part = static_cast<int>(direction & 0x0Fu);
    const bool belowOrAbove = side <= 16;
    if (belowOrAbove)
        out.rcWindow.bottom += anchorHeight;
    else
        out.rcWindow.right += anchorHeight;
    const int W = out.rcWindow.Width(), H = out.rcWindow.Height();
    int ox = 0, oy = 0;
    if (belowOrAbove) {
        part = FitAlongEdge(part, pt.x, W, anchorMargin, screen.left, screen.right);
        if (side == 0 && pt.y + H > screen.bottom)
            side = 16;
        else if (side == 16 && pt.y - H < screen.top)
            side = 0;
        ox = OffsetAlongEdge(part, pt.x, W, anchorMargin, screen.left, screen.right);
        oy = side == 0 ? 0 : H;
    } else {
        if (side == 32 && pt.x + W > screen.right)
            side = 48;
        else if (side == 48 && pt.x - W < screen.left)
            side = 32;
        part = FitAlongEdge(part, pt.y, H, anchorMargin, screen.top, screen.bottom);
        oy = OffsetAlongEdge(part, pt.y, H, anchorMargin, screen.top, screen.bottom);
        ox = side == 32 ? 0 : W;
    }

    if (side == 0) {
        out.rcBody.OffsetRect(0, anchorHeight);
        out.rcText.OffsetRect(0, anchorHeight);
    } else if (side == 32) {
        out.rcBody.OffsetRect(anchorHeight, 0);
        out.rcText.OffsetRect(anchorHeight, 0);
    }
    out.nDirection = side + static_cast<UINT>(part);
    out.ptAnchor = CPoint(ox, oy);
    return out;
}

HRGN BuildTipRegion(const RECT& window, UINT direction, int anchorHeight, int cornerWidth, int cornerHeight)
{
    RECT r = window;
    if (direction <= 2)
        r.top = window.top + anchorHeight;
    else if (direction >= 16 && direction <= 18)
        r.bottom -= anchorHeight;
    else if (direction >= 32 && direction <= 34)
        r.left = window.left + anchorHeight;
    else if (direction >= 48 && direction <= 50)
        r.right -= anchorHeight;
    return ::CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, cornerWidth, cornerHeight);
}
