#pragma once
#include <windows.h>
#include "dibbuffer.h"

// The tooltip's pixel work: background effects, gradients, shadows, alpha blending, image effects,
// bordered rectangles and lines, on plain GDI device contexts. Keeps no state between calls but its
// palette buffer and the has-alpha flag; one instance per drawer, used on that drawer's thread.
class CDrawManager {
public:
    // Background effect numbers (the names that a table's bgeffect attribute accepts).
    enum Effect {
        EffectSolid = 0,
        EffectHGradient = 1,
        EffectVGradient = 2,
        EffectHCGradient = 3,
        EffectVCGradient = 4,
        Effect3HGradient = 5,
        Effect3VGradient = 6,
        EffectNoise = 7,
        EffectDiagShade = 8,
        EffectHShade = 9,
        EffectVShade = 10,
        EffectHBump = 11,
        EffectVBump = 12,
        EffectSoftBump = 13,
        EffectHardBump = 14,
        EffectMetal = 15,
    };
    // Image style and effect flags.
    enum : DWORD {
        ImageGrey = 0x01,
        ImageDarker = 0x02,
        ImageLighter = 0x04,
        ImageColour = 0x08,
        ImageHardShadow = 0x100,
        ImageSoftShadow = 0x200,
        ImageShadowMask = 0x300,
        ImageInvert = 0x8000,
    };
    // Border and line styles (a PS_* pen, 0 none, 6 a double line).
    enum BorderStyle {
        BorderNone = 0,
        BorderSolid = 1,
        BorderDashed = 2,
        BorderDotted = 3,
        BorderDashDot = 4,
        BorderDashDotDot = 5,
        BorderDouble = 6,
    };

    CDrawManager();
    virtual ~CDrawManager();
    CDrawManager(const CDrawManager&) = delete;
    CDrawManager& operator=(const CDrawManager&) = delete;

    // An effect by name ("solid" ... "metal") or decimal number; "transparent" gives -1; an unknown
    // name gives the fallback.
    static int GetEffectByName(LPCWSTR name, int fallback);

    // Numbers that are not listed fill solid with the begin colour. Noise is the amplitude of the
    // palette effects (its low byte), blendPercent moves their palette toward the begin colour.
    void FillEffect(HDC hDC, int effect, const RECT& rect, COLORREF clrBegin, COLORREF clrMid, COLORREF clrEnd,
                    int noise, int blendPercent);
    // 64 bands; empty bands are skipped.
    void FillGradient(HDC hDC, const RECT& rect, COLORREF clrFrom, COLORREF clrTo, BOOL bHorizontal);

    // Opacity 100 or more copies; below, every pixel mixes source and destination by the percentage.
    void AlphaBlend(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY, int percent);
    // Mixes by each source pixel's own alpha byte.
    void DrawAlphaBitmap(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY);
    // Darkens the destination area by the mask's blue byte (white leaves it as it is); with the
    // gradient flag the mask is shrunk by the depths and box-blurred over depthX by depthY. Bitmaps
    // handed to this class must not be selected into a device context (GDI selects a bitmap into one
    // DC at a time). The destination's clipping region holds for everything drawn.
    void DrawShadow(HDC hDest, int x, int y, int cx, int cy, HBITMAP hMask, BOOL bGradient, int depthX, int depthY);

    // A new 32-bit bitmap of cx by cy with the effects applied; the caller frees it. Sets the has-alpha
    // flag when a source pixel carries alpha.
    HBITMAP ApplyImageEffects(HBITMAP hBitmap, int cx, int cy, DWORD flags, BOOL bUseMask, COLORREF clrMask,
                              COLORREF clrColour);
    void DrawBitmap(HDC hDest, int x, int y, int cx, int cy, HBITMAP hBitmap, BOOL bUseMask, COLORREF clrMask,
                    DWORD style, BOOL bShadowed, int shadowDx, int shadowDy, int depthX, int depthY,
                    COLORREF clrShadow);
    void DrawIcon(HDC hDest, int x, int y, int cx, int cy, HICON hIcon, DWORD style, BOOL bShadowed, int shadowDx,
                  int shadowDy, int depthX, int depthY, COLORREF clrShadow);
    // Draws frame index of a strip of frameCx by frameCy frames in rows; nothing for an index past
    // the strip's frames.
    void DrawImageStrip(HDC hDest, int x, int y, int cx, int cy, HBITMAP hStrip, int index, int frameCx, int frameCy,
                        BOOL bUseMask, COLORREF clrMask, DWORD style, BOOL bShadowed, int shadowDx, int shadowDy,
                        int depthX, int depthY, COLORREF clrShadow);
    void TileBitmap(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY, int tileCx, int tileCy);

    // 0, 0 when the handle is not a bitmap or icon.
    static SIZE GetBitmapSize(HBITMAP hBitmap);
    static SIZE GetIconSize(HICON hIcon);
    // A new icon of cx by cy; the caller destroys it.
    HICON StretchIcon(HICON hIcon, int cx, int cy);

    // Light pen on the left and top edges, dark on the right and bottom.
    void DrawRectangle(HDC hDC, int left, int top, int right, int bottom, COLORREF clrLight, COLORREF clrDark,
                       int style, int width);
    void DrawLine(HDC hDC, int x1, int y1, int x2, int y2, COLORREF clr, int style, int width);

    BOOL HasAlpha() const { return m_bHasAlpha; }

private:
    CDibBuffer m_dib;
    BOOL m_bHasAlpha;

    void FillSolid(HDC hDC, const RECT& rect, COLORREF clr);
    void FillPaletteEffect(HDC hDC, int effect, const RECT& rect, COLORREF clrBegin, COLORREF clrMid, COLORREF clrEnd,
                           int noise, int blendPercent);
    void DrawPrepared(HDC hDest, int x, int y, int cx, int cy, HBITMAP hPicture, HBITMAP hMask, HBITMAP hShadowMask,
                      DWORD style, BOOL bShadowed, int shadowDx, int shadowDy, int depthX, int depthY);
};
