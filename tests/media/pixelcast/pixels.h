#pragma once
// A picture read into memory, from where a draw left it (a surface or the GDI mode's DIB) or from a
// window, and the colour-bar probes the drawing tests check it with.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "yuvpicture.h"

class CDirectDraw;

// A plain grey, drawn before a picture so that what is read after it comes from that picture's draw.
constexpr Yuv kGrey = {128, 128, 128};

class Pixels {
public:
    Pixels() = default;
    Pixels(int width, int height) : m_nWidth(width), m_nHeight(height), m_pixels(static_cast<size_t>(width) * height) {}
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    COLORREF At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_nWidth + x]; }
    void Set(int x, int y, COLORREF colour) { m_pixels[static_cast<size_t>(y) * m_nWidth + x] = colour; }

private:
    int m_nWidth = 0, m_nHeight = 0;
    std::vector<COLORREF> m_pixels;
};

// What the object's last draw left in memory, before any of it reaches the screen: the surface
// that is blitted to the screen (the display-format copy in the YUV modes, the picture surface in
// the RGB565 mode) or the GDI mode's DIB, with its overlay. Picture-sized; empty when unreadable.
Pixels ReadDrawn(CDirectDraw* object);

// What a bar looks like in a mode, and how far a pixel may be from it. The RGB565 path converts full
// range and keeps 5 or 6 bits; Wine's driver converts the YUV surfaces full range as well; the GDI
// mode shows xvidcore's limited-range conversion.
COLORREF Expected(int mode, Yuv c);
int Tolerance(int mode);

// The probe points: the middle of each eighth of the width, at a quarter, half and three quarters of
// the height. Names every probe farther than the mode's tolerance from the bar `bar(x)` names, or
// from `colour` in the second form; empty when every probe shows it.
std::string BarMisses(const Pixels& pixels, int mode, const std::function<int(int)>& bar);
std::string ColourMisses(const Pixels& pixels, int mode, Yuv colour);
