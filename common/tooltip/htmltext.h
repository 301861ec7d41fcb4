#pragma once
#include <windows.h>
#include <string>

// Bounds on what a tip text may ask for, shared by the drawer's files.
enum HtmlLimit {
    kHtmlMaxRepeatCount = 100,     // br and t counts
    kHtmlMaxLength = 4096,         // widths, heights, paddings, rule widths in pixels
    kHtmlMaxTableCells = 256,      // rows and columns of one table
    kHtmlMaxTableDepth = 8,        // tables nested deeper are skipped
    kHtmlMaxTotalCells = 1 << 20,  // grid positions of all the tables of one text
    kHtmlMaxFaceName = LF_FACESIZE - 1,
};

// Lengths (sizes, widths, heights, paddings, rule widths) to 0 .. 4096 pixels.
inline int ClampLength(int value)
{
    if (value < 0)
        return 0;
    return value > kHtmlMaxLength ? static_cast<int>(kHtmlMaxLength) : value;
}

// Repeat counts of br and t to 0 .. 100.
inline int ClampCount(int value)
{
    if (value < 0)
        return 0;
    return value > kHtmlMaxRepeatCount ? static_cast<int>(kHtmlMaxRepeatCount) : value;
}

// A face name as the font record holds it (31 characters).
inline std::wstring CutFaceName(const std::wstring& face)
{
    return face.size() > static_cast<size_t>(kHtmlMaxFaceName) ? face.substr(0, kHtmlMaxFaceName) : face;
}

// Positions and sums of sizes stay far inside int: a text of many lines or wide pieces saturates
// instead of wrapping around.
inline int AddBounded(long long a, long long b)
{
    const long long limit = 1LL << 28;
    const long long sum = a + b;
    return static_cast<int>(sum > limit ? limit : (sum < -limit ? -limit : sum));
}
