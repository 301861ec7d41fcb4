#pragma once
#include <windows.h>
#include <cstdint>

#pragma pack(push, 1)
// One channel's motion-detection parameters as the device reports and takes them (little-endian).
// The two words the client does not interpret go back as read.
struct MotionParamBlock {
    int32_t nOpaque0;
    // Rows 1 to 7 of the area; column c (1 to 9) of a row is bit 10 - c.
    int32_t nRowMask[7];
    int32_t nOpaque32;
    int32_t nEnabled;      // 0 off, 1 on
    int32_t nSensitivity;  // 0, 1 or 2
};
#pragma pack(pop)
static_assert(sizeof(MotionParamBlock) == 44, "MotionParamBlock is 44 bytes");

// The cells of a detection area, 1-based; first row 0 when there is none.
struct MotionArea {
    int nFirstRow, nFirstColumn, nLastRow, nLastColumn;
};

// The motion-detection arithmetic of the settings dialog.
class CMotionRules {
public:
    // The row masks of a dragged rectangle (rows and columns 1-based, inclusive); a first row of 0
    // leaves the block as it is. Returns whether the masks were replaced.
    static bool ApplyDrag(MotionParamBlock& block, const MotionArea& drag);
    // The rectangle a block is shown as: the columns of the first non-empty row mask over the rows
    // from the first to the last non-empty one.
    static MotionArea ShownArea(const MotionParamBlock& block);
    // The block's area in the shape the grid draws: every row of ShownArea with its columns.
    static void ShownMasks(const MotionParamBlock& block, MotionParamBlock& shown);
    // Zeroes the area and the word before it; the switch and the sensitivity stay.
    static void Clear(MotionParamBlock& block);
    // A picture of pictureWidth x pictureHeight fitted into a w x h area, keeping its ratio.
    static SIZE FitPicture(int pictureWidth, int pictureHeight, int w, int h);
    // Where the fitted grid goes in a dialog whose client area is clientWidth wide and whose OK button
    // stands at okTop: centred, its top 60 pixels down, its bottom at half the OK top plus half its height.
    static RECT PlaceGrid(int clientWidth, int okTop, SIZE fitted);
};
