#pragma once
#include <windows.h>
#include <string>

// Small pictures for the image tests, written by hand as 24-bit BMP files.

// Columns [0, split) in `left`, the rest in `right`.
std::string MakeSplitBmp(int width, int height, int split, COLORREF left, COLORREF right);
// Channels within tolerance; for messages.
bool ColourNear(COLORREF seen, COLORREF expected, int tolerance);
// GDI+ for the length of the test program.
void EnsureGdiPlus();
