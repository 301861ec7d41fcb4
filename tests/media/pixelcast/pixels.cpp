/*
 * Reads back the picture a draw left in memory and reports where it differs from the colours
 * expected. ReadDrawn picks the source by draw mode, and ReadSurface or ReadDib copies it into a
 * Pixels of COLORREFs. BarMisses and ColourMisses then probe that copy through Misses, using
 * Expected and Tolerance, so they need the mode the picture was drawn in. A failed read travels as
 * an empty Pixels, which Misses reports as text, so it cannot pass for a match.
 */
#include "pixels.h"
#include <ddraw.h>
#include <sstream>
#include "directdraw.h"
#include "pixelcast.h"

namespace {
// The lowest set bit and the width of a channel mask, to widen a channel to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    // With no bit set, the search below would never end at a valid shift.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    // The bound of 32 matters for a mask that reaches bit 31, where one more shift would be
    // undefined.
    int bits = 0;
    while (shift + bits < 32 && (mask & (1u << (shift + bits))))
        ++bits;
    uint32_t value = (pixel & mask) >> shift;
    // A full 5-bit channel, 31 under mask 0xF800, becomes 31 << 3 = 248, not 255. Channels wider
    // than 8 bits lose their low bits.
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

Pixels ReadSurface(IDirectDrawSurface7* surface, int width, int height)
{
    DDSURFACEDESC2 sd = {};
    // DirectDraw requires the structure's size to be set before Lock.
    sd.dwSize = sizeof(sd);
    if (!surface || FAILED(surface->Lock(nullptr, &sd, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return Pixels();
    const DDPIXELFORMAT& pf = sd.ddpfPixelFormat;
    const int bytes = static_cast<int>(pf.dwRGBBitCount / 8);
    Pixels pixels;
    // Other formats leave `pixels` empty but still reach Unlock. Four bytes is also the most that
    // `p` can hold.
    if ((pf.dwFlags & DDPF_RGB) && bytes >= 2 && bytes <= 4) {
        pixels = Pixels(width, height);
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(sd.lpSurface) + static_cast<intptr_t>(y) * sd.lPitch;
            for (int x = 0; x < width; ++x) {
                uint32_t p = 0;
                memcpy(&p, row + x * bytes, bytes);
                pixels.Set(x, y, RGB(Channel(p, pf.dwRBitMask), Channel(p, pf.dwGBitMask), Channel(p, pf.dwBBitMask)));
            }
        }
    }
    surface->Unlock(nullptr);
    return pixels;
}

Pixels ReadDib(HDC dc, bool topDown)
{
    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; an ordinary bitmap gives the
    // smaller BITMAP size and is rejected.
    if (!dc || GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(dib), &dib) != sizeof(dib) ||
        dib.dsBmih.biBitCount != 24 || !dib.dsBm.bmBits)
        return Pixels();
    // GDI may batch drawing calls, so they are flushed before the bits are read directly.
    GdiFlush();
    const int width = dib.dsBm.bmWidth;
    const int height = dib.dsBm.bmHeight;
    const bool bottomUp = !topDown;
    Pixels pixels(width, height);
    for (int y = 0; y < height; ++y) {
        const int stored = bottomUp ? height - 1 - y : y;
        const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) +
                          static_cast<intptr_t>(stored) * dib.dsBm.bmWidthBytes;
        for (int x = 0; x < width; ++x)
            pixels.Set(x, y, RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return pixels;
}

template <typename Want>
std::string Misses(const Pixels& pixels, int mode, Want want)
{
    if (pixels.width() == 0)
        return "nothing to read";
    std::ostringstream out;
    for (int i = 0; i < 8; ++i) {
        // At width 320 the probes fall at 20, 60 and so on up to 300, away from the bar edges.
        const int x = (2 * i + 1) * pixels.width() / 16;
        for (int y : {pixels.height() / 4, pixels.height() / 2, pixels.height() * 3 / 4}) {
            const COLORREF wanted = want(x);
            const COLORREF got = pixels.At(x, y);
            // Colours print as hex COLORREFs, with red in the lowest byte; std::dec restores
            // decimal for the next coordinates.
            if (ColourDistance(wanted, got) > Tolerance(mode))
                out << " at " << x << "," << y << " want " << std::hex << wanted << " got " << got << std::dec;
        }
    }
    return out.str();
}
}

Pixels ReadDrawn(CDirectDraw* object)
{
    switch (object->GetDrawMode()) {
    case PIXELCAST_MODE_GDI:
        return ReadDib(object->GetGdiPictureDC(), object->IsGdiPictureTopDown());
    case PIXELCAST_MODE_RGB565:
        return ReadSurface(object->GetPictureSurface(), object->GetPictureWidth(), object->GetPictureHeight());
    default:
        return ReadSurface(object->GetDisplaySurface(), object->GetPictureWidth(), object->GetPictureHeight());
    }
}

COLORREF Expected(int mode, Yuv c) { return mode == PIXELCAST_MODE_GDI ? LimitedRangeRgb(c) : FullRangeRgb(c); }

int Tolerance(int mode) { return mode == PIXELCAST_MODE_GDI ? 3 : 12; }

std::string BarMisses(const Pixels& pixels, int mode, const std::function<int(int)>& bar)
{
    return Misses(pixels, mode, [&](int x) { return Expected(mode, kBars[bar(x)]); });
}

std::string ColourMisses(const Pixels& pixels, int mode, Yuv colour)
{
    return Misses(pixels, mode, [&](int) { return Expected(mode, colour); });
}
