// The motion-detection area, its picture fit and the block layout, headless.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include "admin/motionparam.h"

namespace {
// Fills the masks from row 1 on and leaves everything else zero, so Block({}) is an all-zero
// block. Takes at most seven values, the number of rows in the mask array.
MotionParamBlock Block(std::initializer_list<int32_t> rows)
{
    MotionParamBlock b;
    memset(&b, 0, sizeof(b));
    int r = 0;
    for (int32_t m : rows)
        b.nRowMask[r++] = m;
    return b;
}
}  // namespace

// The block travels as raw bytes, so a field moved or resized in the struct would silently put
// values in the wrong place. These offsets pin it down.
TEST(MotionRules, BlockLayout)
{
    EXPECT_EQ(offsetof(MotionParamBlock, nRowMask), 4u);
    EXPECT_EQ(offsetof(MotionParamBlock, nRowMask) + 6 * 4, 28u) << "row 7";
    EXPECT_EQ(offsetof(MotionParamBlock, nOpaque32), 32u);
    EXPECT_EQ(offsetof(MotionParamBlock, nEnabled), 36u);
    EXPECT_EQ(offsetof(MotionParamBlock, nSensitivity), 40u);
}

// A drag lists first row, first column, last row, last column. Column c is bit 10 - c: column 1 is
// 512, column 9 is 2, and columns 3 to 5 add up to 224.
TEST(MotionRules, ADragSetsTheRowsMasks)
{
    const struct {
        MotionArea drag;
        int32_t rows[7];
    } cases[] = {
        {{2, 3, 4, 5}, {0, 224, 224, 224, 0, 0, 0}},
        {{1, 1, 7, 9}, {1022, 1022, 1022, 1022, 1022, 1022, 1022}},
        {{7, 9, 7, 9}, {0, 0, 0, 0, 0, 0, 2}},
        {{1, 1, 1, 1}, {512, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Every row starts with a mask of 5, so the zeros expected outside the drag prove that old
        // masks are replaced and not merged.
        MotionParamBlock b = Block({5, 5, 5, 5, 5, 5, 5});
        b.nOpaque0 = 77;
        b.nOpaque32 = 88;
        EXPECT_TRUE(CMotionRules::ApplyDrag(b, c.drag));
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(c.rows[r], b.nRowMask[r]) << c.drag.nFirstRow << "," << c.drag.nFirstColumn << " row " << r + 1;
        EXPECT_EQ(77, b.nOpaque0);
        EXPECT_EQ(88, b.nOpaque32);
    }
    // Without a drag the masks stay as read.
    MotionParamBlock b = Block({1, 2, 3, 4, 5, 6, 7});
    // Rows and columns count from 1, so an area of zeros stands for no drag.
    EXPECT_FALSE(CMotionRules::ApplyDrag(b, MotionArea{0, 0, 0, 0}));
    EXPECT_EQ(7, b.nRowMask[6]);
}

TEST(MotionRules, ClearZeroesTheAreaAndTheWordsAroundIt)
{
    MotionParamBlock b = Block({1, 2, 3, 4, 5, 6, 7});
    b.nOpaque0 = 9;
    b.nOpaque32 = 10;
    b.nEnabled = 1;
    b.nSensitivity = 2;
    CMotionRules::Clear(b);
    // Built from zeros with only the enabled word and the sensitivity set, the two values that
    // Clear must leave alone; memcmp then covers the whole block.
    MotionParamBlock zero = Block({});
    zero.nEnabled = 1;
    zero.nSensitivity = 2;
    EXPECT_EQ(0, memcmp(&zero, &b, sizeof(b)));
}

// The rows run from the first marked one to the last, while the columns come from the first marked
// row alone. In the last case 384 is 256 + 128, columns 2 and 3, and the full row below it changes
// nothing.
TEST(MotionRules, TheAreaIsShownAsOneRectangle)
{
    const struct {
        MotionParamBlock block;
        MotionArea area;
    } cases[] = {
        {Block({0, 0, 32, 0, 32, 0, 0}), {3, 5, 5, 5}},
        {Block({0, 224, 224, 224, 0, 0, 0}), {2, 3, 4, 5}},
        {Block({0, 0, 0, 0, 0, 0, 0}), {0, 0, 0, 0}},
        {Block({1022, 0, 0, 0, 0, 0, 2}), {1, 1, 7, 9}},
        // The other rows' columns do not widen it.
        {Block({0, 384, 1022, 0, 0, 0, 0}), {2, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        const MotionArea a = CMotionRules::ShownArea(c.block);
        EXPECT_EQ(c.area.nFirstRow, a.nFirstRow);
        EXPECT_EQ(c.area.nFirstColumn, a.nFirstColumn);
        EXPECT_EQ(c.area.nLastRow, a.nLastRow);
        EXPECT_EQ(c.area.nLastColumn, a.nLastColumn);
    }
    MotionParamBlock shown;
    MotionParamBlock read = Block({0, 0, 32, 0, 32, 0, 0});
    read.nOpaque0 = 3;
    // The masks to be shown go into a second block, where row 4 is filled in between rows 3 and 5.
    CMotionRules::ShownMasks(read, shown);
    const int32_t rows[7] = {0, 0, 32, 32, 32, 0, 0};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(rows[r], shown.nRowMask[r]) << "row " << r + 1;
    EXPECT_EQ(32, read.nRowMask[2]);
    EXPECT_EQ(0, read.nRowMask[3]) << "the block itself keeps what the device holds";
}

// The side that limits is kept and the other follows, rounded down: 300 * 352 / 288 gives 366, and
// 300 * 288 / 352 gives 245. A picture of 0 by 0 has no ratio to divide by, so it takes the area
// unchanged.
TEST(MotionRules, ThePictureIsFittedByItsRatio)
{
    const struct {
        int pw, ph, w, h;
        LONG cx, cy;
    } cases[] = {
        {352, 288, 400, 300, 366, 300},    // wider area: the height rules
        {352, 288, 300, 400, 300, 245},    // taller area: the width rules
        {704, 576, 352, 288, 352, 288},    // same ratio
        {1920, 1080, 480, 400, 480, 270},  // wide picture, nearly square area
        {0, 0, 300, 200, 300, 200},        // no picture: the area as it is
    };
    for (const auto& c : cases) {
        const SIZE s = CMotionRules::FitPicture(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(c.cx, s.cx) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
        EXPECT_EQ(c.cy, s.cy) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
    }
    // Across, the grid is centred: (600 - 366) / 2 = 117, and 117 + 366 = 483.
    const RECT rc = CMotionRules::PlaceGrid(600, 500, SIZE{366, 300});
    EXPECT_EQ(117, rc.left);
    EXPECT_EQ(483, rc.right);
    EXPECT_EQ(60, rc.top);
    EXPECT_EQ(400, rc.bottom);
}
