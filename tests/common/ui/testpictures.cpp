/*
 * Builds small two-coloured BMP files in memory, compares colours with a tolerance for each
 * channel, and starts GDI+ for the tests that need it. The pictures are plain byte strings,
 * headers first and then the pixel rows.
 */
#include "testpictures.h"
#include <cstdlib>
#include <cstring>
#include "uiimage.h"

std::string MakeSplitBmp(int width, int height, int split, COLORREF left, COLORREF right)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = stride * height;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        COLORREF c = x < split ? left : right;
        row[x * 3] = static_cast<char>(GetBValue(c));
        row[x * 3 + 1] = static_cast<char>(GetGValue(c));
        row[x * 3 + 2] = static_cast<char>(GetRValue(c));
    }
    // All rows are alike, so the bottom-up row order of BMP makes no difference.
    for (int y = 0; y < height; ++y)
        bytes += row;
    return bytes;
}

bool ColourNear(COLORREF seen, COLORREF expected, int tolerance)
{
    return abs(GetRValue(seen) - GetRValue(expected)) <= tolerance &&
           abs(GetGValue(seen) - GetGValue(expected)) <= tolerance &&
           abs(GetBValue(seen) - GetBValue(expected)) <= tolerance;
}

void EnsureGdiPlus()
{
    // The static initializer runs on the first call only; later calls do nothing.
    static bool started = StartGdiPlus();
    (void)started;
}
