// Image work of the draw manager: effects on bitmaps and icons, masks, shadows and strips.
#include "dib32.h"
#include "drawmanager.h"

namespace {
// A COLORREF keeps red in its low byte, a 32-bit pixel keeps blue there, so the two outer bytes
// trade places: RGB(255, 128, 0), which is 0x000080FF, becomes 0x00FF8000. The top byte comes out
// zero, so compare the result only with a pixel whose alpha is masked off.
DWORD Swap(COLORREF clr)
{
    return (static_cast<DWORD>(GetRValue(clr)) << 16) | (static_cast<DWORD>(GetGValue(clr)) << 8) | GetBValue(clr);
}

// The three weights add up to 1, so the sum needs no clamp; the fraction is cut off. Pure green
// 0x0000FF00 gives 149.685, hence 0x00959595. Alpha passes through.
DWORD Grey(DWORD p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const DWORD y = static_cast<DWORD>(0.587 * g + 0.299 * r + 0.114 * b);
    return (p & 0xFF000000) | (y << 16) | (y << 8) | y;
}

// Works channel by channel and stops before the alpha byte. The cap keeps a bright channel from
// spilling into its neighbour: 240 * 1.25 = 300 is stored as 255.
DWORD Scale(DWORD p, double f)
{
    DWORD out = p & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = static_cast<int>(((p >> shift) & 0xFF) * f);
        out |= static_cast<DWORD>(c > 255 ? 255 : c) << shift;
    }
    return out;
}

// Filters out null as well as handles of other GDI object kinds.
bool IsBitmap(HBITMAP h) { return h && ::GetObjectType(h) == OBJ_BITMAP; }

// The bitmap at cx by cy in a new 32-bit section: its own pixels when the size matches (alpha kept),
// stretched otherwise.
HBITMAP CopyScaled(HBITMAP hBitmap, int cx, int cy)
{
    CDib32 out(cx, cy);
    if (!out.Ok())
        return nullptr;
    // A bitmap that reports no size matches neither branch below, so nothing is copied into the
    // section.
    SIZE natural = CDrawManager::GetBitmapSize(hBitmap);
    if (natural.cx == cx && natural.cy == cy) {
        out.ReadFrom(hBitmap);
    } else if (natural.cx > 0 && natural.cy > 0) {
        HDC src = ::CreateCompatibleDC(nullptr);
        if (src) {
            HGDIOBJ old = ::SelectObject(src, hBitmap);
            ::SetStretchBltMode(out.Dc(), COLORONCOLOR);
            ::StretchBlt(out.Dc(), 0, 0, cx, cy, src, 0, 0, natural.cx, natural.cy, SRCCOPY);
            ::SelectObject(src, old);
            ::DeleteDC(src);
        }
    }
    ::GdiFlush();
    // Ownership passes to the caller, which has to delete the bitmap.
    return out.Detach();
}

// Holds a bitmap in its own memory DC for one scope. The destructor selects the previous bitmap
// back before it deletes the DC, which leaves the held bitmap free to be deleted or selected
// elsewhere. Check dc before use; it is null when no DC could be made.
struct SelectedBitmap {
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    explicit SelectedBitmap(HBITMAP h)
    {
        dc = ::CreateCompatibleDC(nullptr);
        if (dc)
            old = ::SelectObject(dc, h);
    }
    ~SelectedBitmap()
    {
        if (dc) {
            ::SelectObject(dc, old);
            ::DeleteDC(dc);
        }
    }
};
}  // namespace

// The zero size doubles as an error value: DrawImageStrip gets zero columns from it and draws
// nothing.
SIZE CDrawManager::GetBitmapSize(HBITMAP hBitmap)
{
    SIZE size = {0, 0};
    BITMAP bm = {};
    if (IsBitmap(hBitmap) && ::GetObjectW(hBitmap, sizeof(bm), &bm)) {
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
    }
    return size;
}

// For an icon the hotspot is its centre, so doubling it gives the size: a hotspot of 16, 16 means
// 32 by 32.
SIZE CDrawManager::GetIconSize(HICON hIcon)
{
    SIZE size = {0, 0};
    ICONINFO info = {};
    if (hIcon && ::GetIconInfo(hIcon, &info)) {
        size.cx = static_cast<LONG>(info.xHotspot * 2);
        size.cy = static_cast<LONG>(info.yHotspot * 2);
        // GetIconInfo creates both bitmaps anew for the caller, so each call would leak two GDI
        // objects without these deletes.
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
    }
    return size;
}

// Makes pictures and masks alike, depending on the flags. The effects run in a fixed order: grey,
// darker, lighter, colour, then invert. Colour therefore overrides the three before it, and invert
// also reaches the pixels of the mask colour.
HBITMAP CDrawManager::ApplyImageEffects(HBITMAP hBitmap, int cx, int cy, DWORD flags, BOOL bUseMask, COLORREF clrMask,
                                        COLORREF clrColour)
{
    if (!IsBitmap(hBitmap))
        return nullptr;
    CDib32 out(cx, cy);
    if (!out.Ok())
        return nullptr;
    out.ReadFrom(hBitmap);
    ::GdiFlush();
    const DWORD mask = Swap(clrMask);
    const DWORD colour = Swap(clrColour);
    // Widened before the multiplication, so the product is not formed in int.
    const size_t count = static_cast<size_t>(cx) * cy;
    DWORD* bits = out.Bits();
    for (size_t i = 0; i < count; ++i) {
        const DWORD p = bits[i];
        const DWORD alpha = p & 0xFF000000;
        // The flag is only raised here, so a drawing method clears it first. One pixel with a
        // nonzero alpha byte is enough to switch DrawPrepared to blending.
        if (alpha)
            m_bHasAlpha = TRUE;
        DWORD d;
        if (!bUseMask || (p & 0x00FFFFFF) != mask) {
            d = (flags & ImageGrey) ? Grey(p) : p;
            if (flags & ImageDarker)
                d = Scale(d, 0.75);
            if (flags & ImageLighter)
                d = Scale(d, 1.25);
            if (flags & ImageColour)
                d = colour;
        } else {
            // Black adds nothing when the picture is ORed onto the destination; inverted to white
            // it leaves the destination alone when ANDed.
            d = 0;
        }
        if (flags & ImageInvert)
            d = ~d;
        // The inversion flips the top byte too, so the source alpha is put back in its place.
        bits[i] = alpha | (d & 0x00FFFFFF);
    }
    return out.Detach();
}

// Paints the shadow first so that the picture covers it. It then either blends by pixel alpha,
// ignoring hMask, or cuts a hole with the mask and ORs the picture into it. The bitmaps stay the
// caller's.
void CDrawManager::DrawPrepared(HDC hDest, int x, int y, int cx, int cy, HBITMAP hPicture, HBITMAP hMask,
                                HBITMAP hShadowMask, DWORD style, BOOL bShadowed, int shadowDx, int shadowDy,
                                int depthX, int depthY)
{
    if (bShadowed) {
        if (style & ImageShadowMask) {
            if (hShadowMask)
                DrawShadow(hDest, x + shadowDx, y + shadowDy, cx, cy, hShadowMask, (style & ImageSoftShadow) != 0,
                           depthX, depthY);
        } else {
            // A hover style without a shadow looks pressed.
            x += shadowDx;
            y += shadowDy;
        }
    }
    SelectedBitmap picture(hPicture);
    if (!picture.dc)
        return;
    // Set by the ApplyImageEffects calls that built these bitmaps, so those must come right
    // before.
    if (m_bHasAlpha) {
        DrawAlphaBitmap(hDest, x, y, cx, cy, picture.dc, 0, 0);
        return;
    }
    if (hMask) {
        SelectedBitmap mask(hMask);
        // A monochrome mask blitted to a colour DC takes the text colour for 0 bits and the
        // background colour for 1 bits. Black and white make the AND clear the picture's shape and
        // keep the rest.
        COLORREF oldText = ::SetTextColor(hDest, RGB(0, 0, 0));
        COLORREF oldBk = ::SetBkColor(hDest, RGB(255, 255, 255));
        ::BitBlt(hDest, x, y, cx, cy, mask.dc, 0, 0, SRCAND);
        ::SetTextColor(hDest, oldText);
        ::SetBkColor(hDest, oldBk);
    }
    ::BitBlt(hDest, x, y, cx, cy, picture.dc, 0, 0, SRCPAINT);
}

// Scales the source once and derives the mask, picture and shadow from that one copy, so their
// outlines agree.
void CDrawManager::DrawBitmap(HDC hDest, int x, int y, int cx, int cy, HBITMAP hBitmap, BOOL bUseMask, COLORREF clrMask,
                              DWORD style, BOOL bShadowed, int shadowDx, int shadowDy, int depthX, int depthY,
                              COLORREF clrShadow)
{
    // Cleared before the checks, so HasAlpha does not report an earlier image after an early
    // return.
    m_bHasAlpha = FALSE;
    if (!hDest || !IsBitmap(hBitmap) || cx <= 0 || cy <= 0)
        return;
    // The stretch mode drops or repeats pixels instead of averaging them, so the mask colour can
    // still be matched exactly afterwards.
    HBITMAP copy = CopyScaled(hBitmap, cx, cy);
    if (!copy)
        return;
    // Kept pixels turn white and are inverted to black, masked ones end up white. Without a mask
    // colour the result is black throughout and the picture replaces its whole rectangle.
    HBITMAP mask = ApplyImageEffects(copy, cx, cy, ImageInvert | ImageColour, bUseMask, clrMask, RGB(255, 255, 255));
    HBITMAP picture = ApplyImageEffects(copy, cx, cy, style, bUseMask, clrMask, clrShadow);
    HBITMAP shadow = nullptr;
    // The colour is inverted in advance because ImageInvert flips it back: a channel of 128 goes
    // in as 127 and comes out as 128. Masked pixels become white, which casts no shadow.
    if (bShadowed && (style & ImageShadowMask))
        shadow = ApplyImageEffects(copy, cx, cy, ImageInvert | ImageColour, bUseMask, clrMask, clrShadow ^ 0x00FFFFFF);
    if (picture)
        DrawPrepared(hDest, x, y, cx, cy, picture, mask, shadow, style, bShadowed, shadowDx, shadowDy, depthX, depthY);
    for (HBITMAP h : {copy, mask, picture, shadow})
        if (h)
            ::DeleteObject(h);
}

void CDrawManager::DrawImageStrip(HDC hDest, int x, int y, int cx, int cy, HBITMAP hStrip, int index, int frameCx,
                                  int frameCy, BOOL bUseMask, COLORREF clrMask, DWORD style, BOOL bShadowed,
                                  int shadowDx, int shadowDy, int depthX, int depthY, COLORREF clrShadow)
{
    if (!hDest || frameCx <= 0 || frameCy <= 0 || index < 0)
        return;
    SIZE size = GetBitmapSize(hStrip);
    // Whole frames count only: a strip 100 wide with frames of 32 has 3 columns.
    const int cols = size.cx / frameCx;
    const int rows = size.cy / frameCy;
    if (cols <= 0 || rows <= 0 || index >= cols * rows)
        return;
    CDib32 frame(frameCx, frameCy);
    CDib32 strip(size.cx, size.cy);
    if (!frame.Ok() || !strip.Ok())
        return;
    strip.ReadFrom(hStrip);
    ::GdiFlush();
    // With 3 columns of 32 by 16 frames, index 5 is column 2 of row 1, so the frame starts at 64,
    // 16.
    const int fx = (index % cols) * frameCx;
    const int fy = (index / cols) * frameCy;
    // Copied row by row because the strip's rows are size.cx pixels long and the frame's only
    // frameCx; a pixel takes 4 bytes.
    for (int row = 0; row < frameCy; ++row)
        memcpy(frame.Bits() + static_cast<size_t>(row) * frameCx,
               strip.Bits() + static_cast<size_t>(fy + row) * size.cx + fx, static_cast<size_t>(frameCx) * 4);
    HBITMAP bitmap = frame.Detach();
    DrawBitmap(hDest, x, y, cx, cy, bitmap, bUseMask, clrMask, style, bShadowed, shadowDx, shadowDy, depthX, depthY,
               clrShadow);
    ::DeleteObject(bitmap);
}

// Stretches the colour and mask planes separately and joins them into a new icon.
HICON CDrawManager::StretchIcon(HICON hIcon, int cx, int cy)
{
    if (!hIcon || cx <= 0 || cy <= 0)
        return nullptr;
    ICONINFO info = {};
    if (!::GetIconInfo(hIcon, &info))
        return nullptr;
    const int fromCx = static_cast<int>(info.xHotspot * 2);
    const int fromCy = static_cast<int>(info.yHotspot * 2);
    HICON result = nullptr;
    HDC screen = ::GetDC(nullptr);
    // Made from the screen DC, since a fresh memory DC would yield a monochrome bitmap.
    HBITMAP colour = info.hbmColor ? ::CreateCompatibleBitmap(screen, cx, cy) : nullptr;
    HBITMAP mask = ::CreateBitmap(cx, cy, 1, 1, nullptr);
    ::ReleaseDC(nullptr, screen);
    if (mask && (colour || !info.hbmColor)) {
        HDC src = ::CreateCompatibleDC(nullptr);
        HDC dst = ::CreateCompatibleDC(nullptr);
        if (src && dst) {
            ::SetStretchBltMode(dst, COLORONCOLOR);
            if (colour) {
                HGDIOBJ o1 = ::SelectObject(src, info.hbmColor);
                HGDIOBJ o2 = ::SelectObject(dst, colour);
                ::StretchBlt(dst, 0, 0, cx, cy, src, 0, 0, fromCx, fromCy, SRCCOPY);
                ::SelectObject(src, o1);
                ::SelectObject(dst, o2);
            }
            // The same two DCs serve both planes, and both bitmaps are deselected again before the
            // icon is built from them.
            HGDIOBJ o1 = ::SelectObject(src, info.hbmMask);
            HGDIOBJ o2 = ::SelectObject(dst, mask);
            ::StretchBlt(dst, 0, 0, cx, cy, src, 0, 0, fromCx, fromCy, SRCCOPY);
            ::SelectObject(src, o1);
            ::SelectObject(dst, o2);
            ICONINFO made = {};
            made.fIcon = TRUE;
            made.hbmColor = colour;
            made.hbmMask = mask;
            // The icon gets its own copies of the bitmaps, so both are deleted below whether or
            // not this succeeds.
            result = ::CreateIconIndirect(&made);
        }
        if (src)
            ::DeleteDC(src);
        if (dst)
            ::DeleteDC(dst);
    }
    if (colour)
        ::DeleteObject(colour);
    if (mask)
        ::DeleteObject(mask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return result;
}

void CDrawManager::DrawIcon(HDC hDest, int x, int y, int cx, int cy, HICON hIcon, DWORD style, BOOL bShadowed,
                            int shadowDx, int shadowDy, int depthX, int depthY, COLORREF clrShadow)
{
    m_bHasAlpha = FALSE;
    if (!hDest || !hIcon || cx <= 0 || cy <= 0)
        return;
    SIZE natural = GetIconSize(hIcon);
    // CopyIcon makes both branches yield an icon owned here, which is destroyed at the end without
    // touching the caller's.
    HICON icon = (natural.cx == cx && natural.cy == cy) ? ::CopyIcon(hIcon) : StretchIcon(hIcon, cx, cy);
    if (!icon)
        return;
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info)) {
        ::DestroyIcon(icon);
        return;
    }
    if (!info.hbmColor) {
        // A monochrome icon has no colour plane to work on; the system draws it as it is.
        ::DrawIconEx(hDest, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    } else {
        // A one-colour icon is cut from the mask plane, where white marks the transparent part.
        // Otherwise the colour plane is used, with black treated as the colour to leave out.
        HBITMAP picture = (style & ImageColour)
                              ? ApplyImageEffects(info.hbmMask, cx, cy, style, TRUE, RGB(255, 255, 255), clrShadow)
                              : ApplyImageEffects(info.hbmColor, cx, cy, style, TRUE, RGB(0, 0, 0), clrShadow);
        HBITMAP shadow = nullptr;
        if (bShadowed && (style & ImageShadowMask))
            shadow = ApplyImageEffects(info.hbmMask, cx, cy, ImageInvert | ImageColour, TRUE, RGB(255, 255, 255),
                                       clrShadow ^ 0x00FFFFFF);
        if (picture)
            DrawPrepared(hDest, x, y, cx, cy, picture, info.hbmMask, shadow, style, bShadowed, shadowDx, shadowDy,
                         depthX, depthY);
        if (picture)
            ::DeleteObject(picture);
        if (shadow)
            ::DeleteObject(shadow);
    }
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
}
