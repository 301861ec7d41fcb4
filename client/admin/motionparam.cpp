/*
 * Turns a rectangle dragged over a grid of 7 rows and 9 columns into row bit masks and back, and
 * computes the pixel size and place of the grid. ApplyDrag writes the masks; ShownMasks leans on
 * ShownArea to reduce whatever masks a block holds to a single rectangle. No state is kept between
 * calls.
 */
#include "admin/motionparam.h"
#include <cstring>

bool CMotionRules::ApplyDrag(MotionParamBlock& block, const MotionArea& drag)
{
    if (drag.nFirstRow <= 0)
        return false;
    memset(block.nRowMask, 0, sizeof(block.nRowMask));
    // Adding the bits is sound only because the masks were just zeroed and each cell is visited
    // once. Columns 2 to 4 set bits 8, 7 and 6, so the row becomes 256 + 128 + 64 = 448.
    for (int r = drag.nFirstRow; r <= drag.nLastRow && r <= 7; ++r)
        for (int c = drag.nFirstColumn; c <= drag.nLastColumn && c <= 9; ++c)
            if (c >= 1)
                block.nRowMask[r - 1] += 1 << (10 - c);
    return true;
}

MotionArea CMotionRules::ShownArea(const MotionParamBlock& block)
{
    MotionArea area = {0, 0, 0, 0};
    for (int r = 1; r <= 7; ++r) {
        if (block.nRowMask[r - 1] == 0)
            continue;
        if (area.nFirstRow == 0)
            area.nFirstRow = r;
        area.nLastRow = r;
    }
    if (area.nFirstRow == 0)
        return area;
    const uint32_t mask = static_cast<uint32_t>(block.nRowMask[area.nFirstRow - 1]);
    int low = -1, high = -1;
    for (int bit = 0; bit <= 10; ++bit) {
        if (mask & (1u << bit)) {
            if (low < 0)
                low = bit;
            high = bit;
        }
    }
    if (low < 0) {
        // Only bits the grid has no column for: nothing to show.
        return MotionArea{0, 0, 0, 0};
    }
    // The highest bit is the leftmost column: mask 448 has high 8 and low 6, giving columns 2 to
    // 4.
    area.nFirstColumn = 10 - high;
    area.nLastColumn = 10 - low;
    return area;
}

void CMotionRules::ShownMasks(const MotionParamBlock& block, MotionParamBlock& shown)
{
    shown = block;
    memset(shown.nRowMask, 0, sizeof(shown.nRowMask));
    const MotionArea area = ShownArea(block);
    if (area.nFirstRow == 0)
        return;
    uint32_t span = 0;
    for (int c = area.nFirstColumn; c <= area.nLastColumn; ++c)
        span |= 1u << (10 - c);
    for (int r = area.nFirstRow; r <= area.nLastRow; ++r)
        shown.nRowMask[r - 1] = static_cast<int32_t>(span);
}

void CMotionRules::Clear(MotionParamBlock& block)
{
    block.nOpaque0 = 0;
    memset(block.nRowMask, 0, sizeof(block.nRowMask));
    block.nOpaque32 = 0;
}

SIZE CMotionRules::FitPicture(int pictureWidth, int pictureHeight, int w, int h)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return SIZE{w, h};
    // h < w / r with r = width / height, in whole numbers: equal ratios must not lose a pixel.
    const int64_t pw = pictureWidth, ph = pictureHeight;
    // A 1920 x 1080 picture in 400 x 300 compares 576000 with 432000, so the width stays 400 and
    // the height becomes 432000 / 1920 = 225.
    if (h * pw < w * ph) {
        const int64_t width = h * pw / ph;
        return SIZE{static_cast<LONG>(width < w ? width : w), h};
    }
    return SIZE{w, static_cast<LONG>(w * ph / pw)};
}

RECT CMotionRules::PlaceGrid(int clientWidth, int okTop, SIZE fitted)
{
    RECT rc;
    rc.left = (clientWidth - fitted.cx) / 2;
    rc.right = rc.left + fitted.cx;
    rc.top = 60;
    rc.bottom = okTop / 2 + fitted.cy / 2;
    // A small okTop could put the bottom above the fixed top; the rectangle then collapses to zero
    // height instead of inverting.
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}
