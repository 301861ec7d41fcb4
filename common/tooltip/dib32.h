#pragma once
#include <windows.h>

// A 32-bit top-down DIB section selected into its own memory DC, for per-pixel work. Pixels are
// 0xAARRGGBB, row y at Bits() + y * width. A failed creation leaves it empty (Ok() false).
class CDib32 {
public:
    CDib32(int width, int height);
    ~CDib32();
    CDib32(const CDib32&) = delete;
    CDib32& operator=(const CDib32&) = delete;

    bool Ok() const { return m_hBitmap != nullptr; }
    HDC Dc() const { return m_hDC; }
    HBITMAP Bitmap() const { return m_hBitmap; }
    DWORD* Bits() const { return m_pBits; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // Takes the bitmap out (deselected); the caller frees it.
    HBITMAP Detach();
    // The bitmap's pixels read at its own size into the top-left corner (alpha kept).
    void ReadFrom(HBITMAP hBitmap);

    // A 32-bit section of the size, pixels returned; null when the size is not positive or too large.
    static HBITMAP Create(int width, int height, DWORD** ppBits);

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    DWORD* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
