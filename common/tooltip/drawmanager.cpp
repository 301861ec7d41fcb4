/*
 * Fills rectangles with plain, gradient and textured backgrounds and draws blended bitmaps,
 * shadows, tiles and borders. FillEffect picks the painter: gradients are bands of solid colour,
 * while textures are computed as 8-bit palette indexes in the shared m_dib and then copied out.
 * The blending methods copy source and destination into temporary 32-bit sections, combine them
 * pixel by pixel and copy the result back once. If a buffer cannot be made, a texture turns into a
 * solid fill and a blend leaves the destination as it was.
 */
#include "drawmanager.h"
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>
#include "dib32.h"

namespace {
// A name's position is the number GetEffectByName returns and FillEffect switches on, so the order
// of entries matters.
const wchar_t* const kEffectNames[] = {
    L"solid",     L"hgradient", L"vgradient", L"hcgradient", L"vcgradient", L"3hgradient", L"3vgradient", L"noise",
    L"diagshade", L"hshade",    L"vshade",    L"hbump",      L"vbump",      L"softbump",   L"hardbump",   L"metal"};

// The bump curve: a cube scaled back twice, each division cutting toward zero.
int Cube(int t) { return (t * t * t / 128) / 128; }

// Linear step i of steps: Channel(0, 255, 32, 64) is 32 * 255 / 64 = 127. FillGradient stops at i
// = 63, which gives 251, just short of the end colour.
int Channel(int from, int to, int i, int steps) { return (from * steps + i * (to - from)) / steps; }

}  // namespace

CDrawManager::CDrawManager() : m_bHasAlpha(FALSE) {}

CDrawManager::~CDrawManager() {}

int CDrawManager::GetEffectByName(LPCWSTR name, int fallback)
{
    if (!name || !*name)
        return fallback;
    wchar_t* end = nullptr;
    // The whole text must be numeric: "12" gives 12, while "3hgradient" stops at the h and goes on
    // to the names. The number is not range-checked; FillEffect paints one it has no case for as
    // solid.
    const long number = wcstol(name, &end, 10);
    if (end != name && *end == 0)
        return static_cast<int>(number);
    if (_wcsicmp(name, L"transparent") == 0)
        return -1;
    for (int i = 0; i < static_cast<int>(sizeof(kEffectNames) / sizeof(kEffectNames[0])); ++i)
        if (_wcsicmp(name, kEffectNames[i]) == 0)
            return i;
    return fallback;
}

void CDrawManager::FillSolid(HDC hDC, const RECT& rect, COLORREF clr)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH brush = ::CreateSolidBrush(clr);
    if (!brush)
        return;
    ::FillRect(hDC, &rect, brush);
    ::DeleteObject(brush);
}

void CDrawManager::FillGradient(HDC hDC, const RECT& rect, COLORREF clrFrom, COLORREF clrTo, BOOL bHorizontal)
{
    const long long extent = bHorizontal ? static_cast<long long>(rect.right) - rect.left
                                         : static_cast<long long>(rect.bottom) - rect.top;
    if (extent <= 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const long long origin = bHorizontal ? rect.left : rect.top;
    for (int i = 0; i < 64; ++i) {
        // Each band starts where the one before ended, so rounding leaves no gaps and the last
        // band ends on the far edge. With an extent of 10, steps 0 to 5 cover no pixels and are
        // skipped; step 6 runs from 60 / 64 = 0 to 70 / 64 = 1.
        int a = static_cast<int>(origin + (i * extent) / 64);
        int b = static_cast<int>(origin + ((i + 1) * extent) / 64);
        if (a == b)
            continue;
        RECT band = rect;
        if (bHorizontal) {
            band.left = a;
            band.right = b;
        } else {
            band.top = a;
            band.bottom = b;
        }
        COLORREF clr = RGB(Channel(GetRValue(clrFrom), GetRValue(clrTo), i, 64),
                           Channel(GetGValue(clrFrom), GetGValue(clrTo), i, 64),
                           Channel(GetBValue(clrFrom), GetBValue(clrTo), i, 64));
        FillSolid(hDC, band, clr);
    }
}

void CDrawManager::FillEffect(HDC hDC, int effect, const RECT& rect, COLORREF clrBegin, COLORREF clrMid,
                              COLORREF clrEnd, int noise, int blendPercent)
{
    if (!hDC || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    RECT first = rect;
    RECT second = rect;
    const int halfW = static_cast<int>((static_cast<long long>(rect.right) - rect.left) / 2);
    const int halfH = static_cast<int>((static_cast<long long>(rect.bottom) - rect.top) / 2);
    switch (effect) {
    case EffectHGradient:
        FillGradient(hDC, rect, clrBegin, clrEnd, TRUE);
        break;
    case EffectVGradient:
        FillGradient(hDC, rect, clrBegin, clrEnd, FALSE);
        break;
    case EffectHCGradient:
    case Effect3HGradient:
        // The centred fills run begin, end, begin; the three-colour ones run begin, mid, end. An
        // odd pixel goes to the second half: 7 splits into 3 and 4.
        first.right = second.left = rect.left + halfW;
        FillGradient(hDC, first, clrBegin, effect == EffectHCGradient ? clrEnd : clrMid, TRUE);
        FillGradient(hDC, second, effect == EffectHCGradient ? clrEnd : clrMid,
                     effect == EffectHCGradient ? clrBegin : clrEnd, TRUE);
        break;
    case EffectVCGradient:
    case Effect3VGradient:
        first.bottom = second.top = rect.top + halfH;
        FillGradient(hDC, first, clrBegin, effect == EffectVCGradient ? clrEnd : clrMid, FALSE);
        FillGradient(hDC, second, effect == EffectVCGradient ? clrEnd : clrMid,
                     effect == EffectVCGradient ? clrBegin : clrEnd, FALSE);
        break;
    case EffectNoise:
    case EffectDiagShade:
    case EffectHShade:
    case EffectVShade:
    case EffectHBump:
    case EffectVBump:
    case EffectSoftBump:
    case EffectHardBump:
    case EffectMetal:
        FillPaletteEffect(hDC, effect, rect, clrBegin, clrMid, clrEnd, noise, blendPercent);
        break;
    default:
        FillSolid(hDC, rect, clrBegin);
        break;
    }
}

// Builds a palette, computes an index for each pixel from its position plus noise, then draws the
// buffer. High indexes lie near clrBegin, low ones near clrEnd, and the middle near clrMid, so the
// formulas below deal only in brightness-like numbers.
void CDrawManager::FillPaletteEffect(HDC hDC, int effect, const RECT& rect, COLORREF clrBegin, COLORREF clrMid,
                                     COLORREF clrEnd, int noise, int blendPercent)
{
    const long long w64 = static_cast<long long>(rect.right) - rect.left;
    const long long h64 = static_cast<long long>(rect.bottom) - rect.top;
    // Where the formulas would divide by zero, the rectangle is filled plain instead.
    if ((effect == EffectMetal && (w64 > 32767 || h64 > 32767)) || (effect == EffectHardBump && h64 < 2) ||
        w64 > 0x7FFF * 4LL || h64 > 0x7FFF * 4LL) {
        FillSolid(hDC, rect, clrBegin);
        return;
    }
    const int w = static_cast<int>(w64);
    const int h = static_cast<int>(h64);
    if (!m_dib.Create(w, h, 8)) {
        FillSolid(hDC, rect, clrBegin);
        return;
    }
    // Entries 0 to 128 run from clrEnd to clrMid, and the next loop goes on to clrBegin at 255.
    // Entry 128 is written twice and keeps the second value, one step past clrMid.
    for (int i = 0; i <= 128; ++i)
        m_dib.SetPaletteEntry(i, static_cast<BYTE>((GetRValue(clrEnd) * (128 - i) + GetRValue(clrMid) * i) / 128),
                              static_cast<BYTE>((GetGValue(clrEnd) * (128 - i) + GetGValue(clrMid) * i) / 128),
                              static_cast<BYTE>((GetBValue(clrEnd) * (128 - i) + GetBValue(clrMid) * i) / 128));
    for (int j = 1; j <= 128; ++j)
        m_dib.SetPaletteEntry(127 + j,
                              static_cast<BYTE>((GetRValue(clrMid) * (128 - j) + GetRValue(clrBegin) * j) / 128),
                              static_cast<BYTE>((GetGValue(clrMid) * (128 - j) + GetGValue(clrBegin) * j) / 128),
                              static_cast<BYTE>((GetBValue(clrMid) * (128 - j) + GetBValue(clrBegin) * j) / 128));
    m_dib.BlendPalette(clrBegin, blendPercent);

    const int F = noise & 0xFF;
    // Scales rand(), whose maximum is 32767 here, to about 0..2F: with F = 10 the divisor is 32767
    // / 20 = 1638 and the largest term 20. Subtracting F later centres it on zero. The inner test
    // avoids dividing by zero when F is 0.
    const int noiseDiv = 32767 / (2 * F > 1 ? 2 * F : 1);
    const int R = 255 - 2 * F;
    auto noiseTerm = [&]() { return rand() / noiseDiv; };

    // Scatters 200 random diagonal strokes first, because the main loop reads them back through
    // row[x] and adds the shading on top.
    if (effect == EffectMetal) {
        m_dib.Fill(0);
        const int minWH = w < h ? w : h;
        for (int n = 0; n < 200; ++n) {
            // The size limit above keeps these divisors at 1 or more. x0 can still reach w: for w
            // = 300 the divisor is 109, and 32767 / 109 = 300.
            int x0 = rand() / (32767 / w);
            int y0 = rand() / (32767 / h);
            int half = (rand() / (32767 / minWH)) / 2;
            int value = rand() / 819;
            for (int k = 0; k < half; ++k) {
                // SetPixel ignores points outside, so a scratch never writes past the bitmap.
                if (x0 - k > 0 && y0 + k < h)
                    m_dib.SetPixel(x0 - k, y0 + k, static_cast<DWORD>(value));
                if (x0 + k < w && y0 - k > 0)
                    m_dib.SetPixel(w - x0 + k, y0 - k, static_cast<DWORD>(value));
            }
        }
    }

    const int S = R / 2;
    // Leaves room for the other parts of the metal index: with F = 10, J is 97, so two axes give
    // up to 194, a stroke 40 and noise 20, 254 in all.
    const int J = (215 - 2 * F) / 2;
    // Width of the hard bump's side strips: a sixth of the width, at most 16 pixels. Below a width
    // of 6 it is 0, which turns them off.
    const int K = (w / 6) < 16 ? (w / 6) : 16;
    const long long quarterH2 = static_cast<long long>(h) * h / 4;
    for (int r = 0; r < h; ++r) {
        // r counts from the bottom row up, so an index that grows with r moves toward clrBegin at
        // the top.
        BYTE* row = m_dib.GetRow(h - 1 - r);
        // Maps the height to about -127..127 with 0 near the middle. Cube then flattens the centre
        // and steepens the ends: Cube(64) is 16, Cube(-127) is -125.
        const int tRow = (255 * r) / h - 127;
        long long N = 0;
        if (effect == EffectHardBump && K > 0 && quarterH2 > 0) {
            // L is the distance from the middle row; N grows with its square from 0 there to K at
            // the bottom. For h = 100 and K = 16, row 0 gives 50 * 16 * 50 / 2500 = 16.
            long long L = -(h / 2) + r;
            N = (L * K * L) / quarterH2;
        }
        for (int x = 0; x < w; ++x) {
            int index = 0;
            const int tCol = static_cast<int>((255LL * (w - x)) / w) - 127;
            switch (effect) {
            case EffectNoise:
                index = 128 + noiseTerm() - F;
                break;
            case EffectDiagShade:
                index = F + static_cast<int>((static_cast<long long>(r) * S) / h) +
                        static_cast<int>((static_cast<long long>(w - x) * S) / w);
                index += noiseTerm() - F;
                break;
            case EffectHShade:
                index = F + static_cast<int>((static_cast<long long>(r) * R) / h) + noiseTerm() - F;
                break;
            case EffectVShade:
                index = F + static_cast<int>((static_cast<long long>(w - x) * R) / w) + noiseTerm() - F;
                break;
            case EffectHBump:
                index = 128 + (Cube(tRow) * (128 - F)) / 128 + noiseTerm() - F;
                break;
            case EffectVBump:
                index = 128 + (Cube(tCol) * (128 - F)) / 128 + noiseTerm() - F;
                break;
            case EffectSoftBump: {
                // Near a corner the two curves can add up past the range, so the sum is clamped.
                // Clamping to F..255 - F before the noise is added leaves room for it at both
                // limits.
                index = 128 + ((Cube(tRow) + Cube(tCol)) * (128 - F)) / 128;
                if (index < F)
                    index = F;
                if (index > 255 - F)
                    index = 255 - F;
                index += noiseTerm() - F;
                break;
            }
            case EffectHardBump: {
                index = 128 + (Cube(tRow) * (64 - F) * 2) / 128;
                if (K > 0) {
                    // The strips are K wide in the middle row and narrow toward top and bottom as
                    // N grows. With w = 120, K = 16 and N = 0, edge is 44: the left strip is x
                    // below 16, falling from 255 - F, and the right one is x above 104, falling
                    // toward F.
                    const long long edge = N + w / 2 - K;
                    if (x - w / 2 > edge)
                        index = F + ((w - x) * 128) / K;
                    else if ((x - w / 2) + edge < 0)
                        index = (255 - F) - (x * 128) / K;
                }
                index += noiseTerm() - F;
                break;
            }
            case EffectMetal:
                // Reads the stroke value before overwriting it. The noise is not centred here,
                // since J already allows for its full 2F.
                index = row[x] + static_cast<int>((static_cast<long long>(r) * J) / h) +
                        static_cast<int>((static_cast<long long>(w - x) * J) / w) + noiseTerm();
                break;
            }
            row[x] = static_cast<BYTE>(index);
        }
    }
    m_dib.Draw(hDC, rect.left, rect.top);
}

// percent is the weight of the source: at 25, a source channel of 200 over 100 gives 200 * 0.25 +
// 100 * 0.75 = 125.
void CDrawManager::AlphaBlend(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY, int percent)
{
    if (!hDest || !hSrc || cx <= 0 || cy <= 0)
        return;
    if (percent >= 100) {
        ::BitBlt(hDest, x, y, cx, cy, hSrc, srcX, srcY, SRCCOPY);
        return;
    }
    if (percent < 0)
        percent = 0;
    CDib32 src(cx, cy);
    CDib32 dst(cx, cy);
    if (!src.Ok() || !dst.Ok())
        return;
    ::BitBlt(src.Dc(), 0, 0, cx, cy, hSrc, srcX, srcY, SRCCOPY);
    ::BitBlt(dst.Dc(), 0, 0, cx, cy, hDest, x, y, SRCCOPY);
    ::GdiFlush();
    const double f = percent * 0.01;
    const double g = 1.0 - f;
    const size_t count = static_cast<size_t>(cx) * cy;
    DWORD* s = src.Bits();
    DWORD* d = dst.Bits();
    for (size_t i = 0; i < count; ++i) {
        DWORD p = s[i], q = d[i];
        DWORD out = q & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            int c = static_cast<int>(((p >> shift) & 0xFF) * f + ((q >> shift) & 0xFF) * g);
            out |= static_cast<DWORD>(c > 255 ? 255 : c) << shift;
        }
        d[i] = out;
    }
    ::BitBlt(hDest, x, y, cx, cy, dst.Dc(), 0, 0, SRCCOPY);
}

// Like AlphaBlend, but each source pixel's top byte is its weight: 0 leaves the destination alone,
// 255 replaces its colour. The colours are multiplied by alpha here, so premultiplied ones would
// come out too dark.
void CDrawManager::DrawAlphaBitmap(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY)
{
    if (!hDest || !hSrc || cx <= 0 || cy <= 0)
        return;
    CDib32 src(cx, cy);
    CDib32 dst(cx, cy);
    if (!src.Ok() || !dst.Ok())
        return;
    ::BitBlt(src.Dc(), 0, 0, cx, cy, hSrc, srcX, srcY, SRCCOPY);
    ::BitBlt(dst.Dc(), 0, 0, cx, cy, hDest, x, y, SRCCOPY);
    ::GdiFlush();
    const size_t count = static_cast<size_t>(cx) * cy;
    DWORD* s = src.Bits();
    DWORD* d = dst.Bits();
    for (size_t i = 0; i < count; ++i) {
        DWORD p = s[i], q = d[i];
        const double f = ((p >> 24) & 0xFF) / 255.0;
        const double g = 1.0 - f;
        DWORD out = q & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            int c = static_cast<int>(((p >> shift) & 0xFF) * f + ((q >> shift) & 0xFF) * g);
            out |= static_cast<DWORD>(c > 255 ? 255 : c) << shift;
        }
        d[i] = out;
    }
    ::BitBlt(hDest, x, y, cx, cy, dst.Dc(), 0, 0, SRCCOPY);
}

// The mask's blue channel scales the destination: white leaves a pixel alone, black turns it
// black. With bGradient the mask is first stretched into a smaller area with a white margin, then
// softened by averaging a depthX by depthY box around each pixel.
void CDrawManager::DrawShadow(HDC hDest, int x, int y, int cx, int cy, HBITMAP hMask, BOOL bGradient, int depthX,
                              int depthY)
{
    if (!hDest || !hMask || cx <= 0 || cy <= 0)
        return;
    CDib32 mask(cx, cy);
    CDib32 dst(cx, cy);
    if (!mask.Ok() || !dst.Ok())
        return;
    HDC maskSrc = ::CreateCompatibleDC(hDest);
    if (!maskSrc)
        return;
    HGDIOBJ old = ::SelectObject(maskSrc, hMask);
    if (bGradient) {
        if (depthX < 1)
            depthX = 1;
        if (depthY < 1)
            depthY = 1;
        // An odd size gives the box a centre pixel: 4 becomes 5, with two on either side.
        if (depthX % 2 == 0)
            ++depthX;
        if (depthY % 2 == 0)
            ++depthY;
        ::PatBlt(mask.Dc(), 0, 0, cx, cy, WHITENESS);
        SIZE natural = GetBitmapSize(hMask);
        // The margin gives the blur room to fade out inside cx by cy. A depth that uses up the
        // whole size leaves the mask white, so nothing is darkened.
        if (cx - depthX > 0 && cy - depthY > 0) {
            int oldMode = ::SetStretchBltMode(mask.Dc(), COLORONCOLOR);
            ::StretchBlt(mask.Dc(), depthX / 2, depthY / 2, cx - depthX, cy - depthY, maskSrc, 0, 0, natural.cx,
                         natural.cy, SRCCOPY);
            ::SetStretchBltMode(mask.Dc(), oldMode);
        }
    } else {
        ::BitBlt(mask.Dc(), 0, 0, cx, cy, maskSrc, 0, 0, SRCCOPY);
    }
    ::SelectObject(maskSrc, old);
    ::DeleteDC(maskSrc);
    ::BitBlt(dst.Dc(), 0, 0, cx, cy, hDest, x, y, SRCCOPY);
    ::GdiFlush();

    const DWORD* m = mask.Bits();
    DWORD* d = dst.Bits();
    auto darken = [](DWORD p, double f) -> DWORD {
        if (f < 0.0 || f >= 1.0)
            return p;
        DWORD out = p & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
            out |= static_cast<DWORD>(static_cast<int>(((p >> shift) & 0xFF) * f)) << shift;
        return out;
    };
    if (!bGradient) {
        const size_t count = static_cast<size_t>(cx) * cy;
        for (size_t i = 0; i < count; ++i)
            d[i] = darken(d[i], (m[i] & 0xFF) / 255.0);
    } else {
        // Running sums of (blue - 255): positions outside the mask then add nothing, which is the
        // same as counting them as white.
        const size_t stride = static_cast<size_t>(cx) + 1;
        // The extra row and column of zeros let boxes at the top or left edge use the same
        // four-corner formula.
        std::vector<long long> sums(stride * (static_cast<size_t>(cy) + 1), 0);
        for (int row = 0; row < cy; ++row) {
            long long line = 0;
            for (int col = 0; col < cx; ++col) {
                line += static_cast<long long>(m[static_cast<size_t>(row) * cx + col] & 0xFF) - 255;
                sums[(row + 1) * stride + col + 1] = sums[row * stride + col + 1] + line;
            }
        }
        const int hx = depthX / 2;
        const int hy = depthY / 2;
        const double area = static_cast<double>(depthX) * depthY;
        for (int row = 0; row < cy; ++row) {
            int y0 = row - hy < 0 ? 0 : row - hy;
            int y1 = row + hy + 1 > cy ? cy : row + hy + 1;
            for (int col = 0; col < cx; ++col) {
                int x0 = col - hx < 0 ? 0 : col - hx;
                int x1 = col + hx + 1 > cx ? cx : col + hx + 1;
                // Gets the box total from four running sums: the parts above and to the left are
                // taken off, and their overlap, removed twice, is added back.
                long long s = sums[y1 * stride + x1] - sums[y0 * stride + x1] - sums[y1 * stride + x0] +
                              sums[y0 * stride + x0];
                // Dividing by the full area even at a border is what counts the outside as white.
                // A 3 by 3 box holding 4 black pixels gives s = -1020 and avg = 255 - 113.3 =
                // 141.7, so the pixel keeps about 56 percent.
                double avg = 255.0 + s / area;
                size_t i = static_cast<size_t>(row) * cx + col;
                d[i] = darken(d[i], avg / 255.0);
            }
        }
    }
    ::BitBlt(hDest, x, y, cx, cy, dst.Dc(), 0, 0, SRCCOPY);
}

void CDrawManager::TileBitmap(HDC hDest, int x, int y, int cx, int cy, HDC hSrc, int srcX, int srcY, int tileCx,
                              int tileCy)
{
    if (!hDest || !hSrc || tileCx <= 0 || tileCy <= 0 || cx <= 0 || cy <= 0)
        return;
    // The last row and column are cut to fit: cx = 100 with 40-wide tiles draws 40, 40 and 20.
    for (int ty = 0; ty < cy; ty += tileCy) {
        int h = cy - ty < tileCy ? cy - ty : tileCy;
        for (int tx = 0; tx < cx; tx += tileCx) {
            int w = cx - tx < tileCx ? cx - tx : tileCx;
            ::BitBlt(hDest, x + tx, y + ty, w, h, hSrc, srcX, srcY, SRCCOPY);
        }
    }
}

namespace {
// BorderDouble falls to solid, and the callers add its second line themselves. GDI shows dashes
// and dots only for pens of width 1.
int PenStyleOf(int style)
{
    switch (style) {
    case CDrawManager::BorderDashed:
        return PS_DASH;
    case CDrawManager::BorderDotted:
        return PS_DOT;
    case CDrawManager::BorderDashDot:
        return PS_DASHDOT;
    case CDrawManager::BorderDashDotDot:
        return PS_DASHDOTDOT;
    default:
        return PS_SOLID;
    }
}
}  // namespace

void CDrawManager::DrawRectangle(HDC hDC, int left, int top, int right, int bottom, COLORREF clrLight, COLORREF clrDark,
                                 int style, int width)
{
    if (!hDC || style == BorderNone || width <= 0)
        return;
    const int penStyle = PenStyleOf(style);
    HPEN light = ::CreatePen(penStyle, width, clrLight);
    if (!light)
        return;
    // Null when both colours are equal or the pen fails; the light pen then stays selected and
    // draws all four sides.
    HPEN dark = clrDark != clrLight ? ::CreatePen(penStyle, width, clrDark) : nullptr;
    // Moves the line inward so that a wide pen stays within the edges: at width 3 the left side
    // covers left to left + 2.
    const int half = width / 2;
    HGDIOBJ old = ::SelectObject(hDC, light);
    POINT prev;
    ::MoveToEx(hDC, left + half, bottom - half, &prev);
    ::LineTo(hDC, left + half, top + half);
    ::LineTo(hDC, right - half, top + half);
    const int in = 2 * width;
    if (style == BorderDouble) {
        ::MoveToEx(hDC, left + half + in, bottom - half - in, nullptr);
        ::LineTo(hDC, left + half + in, top + half + in);
        ::LineTo(hDC, right - half - in, top + half + in);
    }
    // LineTo leaves out its end pixel, so the light path stops short of the top right corner and
    // the dark path, starting there, fills it.
    if (dark)
        ::SelectObject(hDC, dark);
    ::MoveToEx(hDC, right - half, top + half, nullptr);
    ::LineTo(hDC, right - half, bottom - half);
    ::LineTo(hDC, left + half, bottom - half);
    if (style == BorderDouble) {
        ::MoveToEx(hDC, right - half - in, top + half + in, nullptr);
        ::LineTo(hDC, right - half - in, bottom - half - in);
        ::LineTo(hDC, left + half + in, bottom - half - in);
    }
    ::MoveToEx(hDC, prev.x, prev.y, nullptr);
    ::SelectObject(hDC, old);
    ::DeleteObject(light);
    if (dark)
        ::DeleteObject(dark);
}

void CDrawManager::DrawLine(HDC hDC, int x1, int y1, int x2, int y2, COLORREF clr, int style, int width)
{
    if (!hDC || style == BorderNone || width <= 0)
        return;
    HPEN pen = ::CreatePen(PenStyleOf(style), width, clr);
    if (!pen)
        return;
    HGDIOBJ old = ::SelectObject(hDC, pen);
    POINT prev;
    ::MoveToEx(hDC, x1, y1, &prev);
    ::LineTo(hDC, x2, y2);
    if (style == BorderDouble) {
        // A horizontal line gets its twin below, a vertical one to the right, and a slanted one is
        // shifted both ways. Two widths leave a gap one pen wide beside a straight line.
        const int dx = y1 != y2 ? 2 * width : 0;
        const int dy = x1 != x2 ? 2 * width : 0;
        ::MoveToEx(hDC, x1 + dx, y1 + dy, nullptr);
        ::LineTo(hDC, x2 + dx, y2 + dy);
    }
    ::MoveToEx(hDC, prev.x, prev.y, nullptr);
    ::SelectObject(hDC, old);
    ::DeleteObject(pen);
}
