#pragma once
// Synthetic YUV 4:2:0 pictures for the pixelcast tests: vertical colour bars, planes with padding
// between the rows, and planes that end right before an inaccessible page (a read past the plane
// faults at once).
#include <windows.h>
#include <cstdint>
#include <vector>

struct Yuv {
    uint8_t y, u, v;
};

// The four bars, left to right: 75% white, red, green, blue (ITU-R BT.601 values).
constexpr Yuv kBars[4] = {{180, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};

// One plane in its own pages; the byte after it is the first of a no-access page.
class GuardedPlane {
public:
    explicit GuardedPlane(size_t size);
    ~GuardedPlane();
    GuardedPlane(const GuardedPlane&) = delete;
    GuardedPlane& operator=(const GuardedPlane&) = delete;
    uint8_t* data() { return m_pData; }

private:
    uint8_t* m_pBase = nullptr;
    uint8_t* m_pData = nullptr;
};

class YuvPicture {
public:
    // padding: extra bytes at the end of every row (the strides); guarded: each plane ends at a
    // no-access page.
    YuvPicture(int width, int height, int padding = 0, bool guarded = false);
    ~YuvPicture();
    YuvPicture(const YuvPicture&) = delete;
    YuvPicture& operator=(const YuvPicture&) = delete;

    // Four equal vertical bars of kBars (the chroma column decides a bar at odd widths).
    void FillBars();
    void Fill(Yuv colour);
    // The bar a picture column belongs to.
    int BarOf(int column) const { return column * 4 / m_nWidth; }

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    int yStride() const { return m_nYStride; }
    int uvStride() const { return m_nUvStride; }
    uint8_t* y() { return m_pY; }
    uint8_t* u() { return m_pU; }
    uint8_t* v() { return m_pV; }

private:
    int m_nWidth, m_nHeight, m_nYStride, m_nUvStride;
    std::vector<uint8_t> m_store[3];
    GuardedPlane* m_pGuard[3] = {};
    uint8_t* m_pY;
    uint8_t* m_pU;
    uint8_t* m_pV;
};

// BT.601 limited range to RGB, as xvidcore converts.
COLORREF LimitedRangeRgb(Yuv c);
// The full-range conversion of the RGB565 path (before its 5/6/5-bit rounding).
COLORREF FullRangeRgb(Yuv c);
// Largest difference of the three channels.
int ColourDistance(COLORREF a, COLORREF b);
