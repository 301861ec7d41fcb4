/*
 * Checks how the preview page divides its area, by computing a layout for a given page size, mode
 * and event list state and comparing the resulting rectangles and visibility flags.
 * PreviewLayout::Compute is called without a window, so the expected numbers are plain arithmetic.
 * Each block overwrites the same layout object with a fresh result.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "shell/previewpage.h"

namespace {
// RECT has no comparison operator, so the assertions take this as their predicate.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
}  // namespace

TEST(PreviewLayoutTable, ModesPlaceGridMapAndEvents)
{
    // The left part ends at 245 and the rest starts at 246. The grid column is 1446 - 1146 = 300
    // wide, and the events are 896 - 685 = 211 high.
    PreviewLayout l = PreviewLayout::Compute({0, 0, 1446, 896}, 3, true, false);
    EXPECT_PRED2(SameRect, (RECT{0, 0, 245, 896}), l.left);
    EXPECT_PRED2(SameRect, (RECT{246, 0, 1146, 685}), l.map) << Str(l.map);
    EXPECT_PRED2(SameRect, (RECT{1146, 0, 1446, 896}), l.grid) << Str(l.grid);
    EXPECT_PRED2(SameRect, (RECT{246, 685, 1146, 896}), l.events) << "the events end where the column starts";
    EXPECT_EQ(1, l.gridColumnMode);
    EXPECT_TRUE(l.showGrid && l.showMap && l.showEvents && l.showLeft);

    l = PreviewLayout::Compute({0, 0, 1000, 600}, 2, false, false);
    EXPECT_PRED2(SameRect, (RECT{246, 0, 716, 600}), l.grid) << "a right column of at least 284";
    EXPECT_PRED2(SameRect, (RECT{716, 0, 1000, 600}), l.map);
    EXPECT_EQ(0, l.gridColumnMode);
    EXPECT_FALSE(l.showEvents);

    l = PreviewLayout::Compute({0, 0, 1000, 600}, 0, false, false);
    EXPECT_PRED2(SameRect, (RECT{246, 0, 1000, 600}), l.grid);
    EXPECT_FALSE(l.showMap);

    l = PreviewLayout::Compute({0, 0, 1000, 600}, 1, true, true);
    EXPECT_TRUE(l.showMap);
    EXPECT_FALSE(l.showGrid || l.showLeft || l.showEvents) << "full screen in mode 1 shows only the map";
    EXPECT_PRED2(SameRect, (RECT{0, 0, 1000, 600}), l.map);

    // A dragged event list keeps its height; the grid or map above gives way.
    l = PreviewLayout::Compute({0, 0, 1446, 896}, 0, true, false, 420);
    EXPECT_PRED2(SameRect, (RECT{246, 476, 1446, 896}), l.events) << Str(l.events);
    EXPECT_PRED2(SameRect, (RECT{246, 0, 1446, 476}), l.grid) << Str(l.grid);
    // A height of 420 does not fit a page of 300, so the events start at 0 and fill it.
    l = PreviewLayout::Compute({0, 0, 1446, 300}, 1, true, false, 420);
    EXPECT_PRED2(SameRect, (RECT{246, 0, 1446, 300}), l.events) << "never taller than the page";
}

