#pragma once
#include <string>
#include "htmldrawer.h"

// Bounds on what a tip text may ask for, shared by the drawer's files.

// Lengths (sizes, widths, heights, paddings, rule widths) to 0 .. 4096 pixels.
inline int ClampLength(int value)
{
    if (value < 0)
        return 0;
    return value > CHtmlDrawer::MaxLength ? static_cast<int>(CHtmlDrawer::MaxLength) : value;
}

// Repeat counts of br and t to 0 .. 100.
inline int ClampCount(int value)
{
    if (value < 0)
        return 0;
    return value > CHtmlDrawer::MaxRepeatCount ? static_cast<int>(CHtmlDrawer::MaxRepeatCount) : value;
}

// A face name as the font record holds it (31 characters).
inline std::wstring CutFaceName(const std::wstring& face)
{
    return face.size() > static_cast<size_t>(CHtmlDrawer::MaxFaceName) ? face.substr(0, CHtmlDrawer::MaxFaceName)
                                                                       : face;
}

// Positions and sums of sizes stay far inside int: a text of many lines or wide pieces saturates
// instead of wrapping around.
inline int AddBounded(long long a, long long b)
{
    const long long limit = 1LL << 28;
    const long long sum = a + b;
    return static_cast<int>(sum > limit ? limit : (sum < -limit ? -limit : sum));
}
