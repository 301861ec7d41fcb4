/*
 * Pairs a 32-bit DIB section with a memory DC, so that GDI can draw into it while code reaches the
 * same pixels through a pointer. The constructor makes both or keeps neither; the destructor and
 * Detach take them apart, and ReadFrom copies in another bitmap's pixels. GDI may batch its
 * drawing, so GdiFlush has to come between GDI calls on the section and direct access to its
 * pixels.
 */
#include "dib32.h"
#include <vector>

namespace {
// A section above this many pixels is refused rather than tried: nothing in a tip is that large.
const long long kMaxPixels = 64LL * 1024 * 1024;
}

HBITMAP CDib32::Create(int width, int height, DWORD** ppBits)
{
    if (ppBits)
        *ppBits = nullptr;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels)
        return nullptr;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, which indexing by y * width relies on.
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    if (ppBits)
        *ppBits = static_cast<DWORD*>(bits);
    return bitmap;
}

CDib32::CDib32(int width, int height)
{
    m_hBitmap = Create(width, height, &m_pBits);
    if (!m_hBitmap)
        return;
    m_hDC = ::CreateCompatibleDC(nullptr);
    // Without a DC the section is dropped too, so Ok() does not report a half-made object.
    if (!m_hDC) {
        ::DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
        m_pBits = nullptr;
        return;
    }
    m_hOld = ::SelectObject(m_hDC, m_hBitmap);
    m_nWidth = width;
    m_nHeight = height;
    ::GdiFlush();
    memset(m_pBits, 0, static_cast<size_t>(width) * height * 4);
}

CDib32::~CDib32()
{
    // The old bitmap goes back first: one still selected into a DC cannot be deleted.
    if (m_hDC) {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
}

HBITMAP CDib32::Detach()
{
    HBITMAP bitmap = m_hBitmap;
    if (m_hDC) {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    // Nulling these makes Ok() false and keeps the destructor from deleting the bitmap the caller
    // now owns.
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_pBits = nullptr;
    return bitmap;
}

void CDib32::ReadFrom(HBITMAP hBitmap)
{
    if (!Ok() || !hBitmap)
        return;
    BITMAP bm = {};
    if (!::GetObjectW(hBitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    if (static_cast<long long>(bm.bmWidth) * bm.bmHeight > kMaxPixels)
        return;
    std::vector<DWORD> rows(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = bm.bmWidth;
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // GetDIBits wants the bitmap selected nowhere; ours is, so read through a screen DC.
    HDC screen = ::GetDC(nullptr);
    int got = ::GetDIBits(screen, hBitmap, 0, bm.bmHeight, rows.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    if (got <= 0)
        return;
    // A bitmap that is not 32 bits deep has no alpha: GetDIBits leaves that byte undefined.
    const bool keepAlpha = bm.bmBitsPixel == 32;
    ::GdiFlush();
    // Only the overlap is copied: a 10 x 10 bitmap read into a 6 x 20 section fills 6 columns of
    // 10 rows.
    int w = bm.bmWidth < m_nWidth ? bm.bmWidth : m_nWidth;
    int h = bm.bmHeight < m_nHeight ? bm.bmHeight : m_nHeight;
    for (int y = 0; y < h; ++y) {
        const DWORD* src = rows.data() + static_cast<size_t>(y) * bm.bmWidth;
        DWORD* dst = m_pBits + static_cast<size_t>(y) * m_nWidth;
        for (int x = 0; x < w; ++x)
            dst[x] = keepAlpha ? src[x] : (src[x] & 0x00FFFFFF);
    }
}
