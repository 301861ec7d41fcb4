#pragma once
#include <windows.h>
#include <vector>

// A packed bottom-up device-independent bitmap kept in memory (header, colour table, rows), with the
// DIB section and memory DC it is drawn through, both made on the first draw and reused while the
// size and depth stay the same. Used on one thread only.
class CDibBuffer {
public:
    CDibBuffer();
    ~CDibBuffer();
    CDibBuffer(const CDibBuffer&) = delete;
    CDibBuffer& operator=(const CDibBuffer&) = delete;

    // Any previous content is freed. Bit counts 1, 4 and 8 carry a colour table of 2, 16 or 256
    // entries; false for a size that is not positive or does not fit in memory.
    bool Create(int width, int height, int bitsPerPixel);
    void Destroy();
    // Every pixel byte set to the value.
    void Fill(BYTE value);
    // y counts from the top; points outside the bitmap are ignored. For 8 bits the value is a
    // palette index, for 32 bits a 0xAARRGGBB pixel.
    void SetPixel(int x, int y, DWORD value);
    void SetPaletteEntry(int index, BYTE red, BYTE green, BYTE blue);
    // Every palette entry moved toward the colour by the percentage (at most 100).
    void BlendPalette(COLORREF colour, int percent);
    // Copies the pixels into the kept section and that to the device context at (x, y).
    void Draw(HDC hDC, int x, int y);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_nBits; }
    int GetStride() const { return m_nStride; }
    // Row r counts from the top of the picture (stored bottom-up).
    BYTE* GetRow(int y);
    const BITMAPINFOHEADER* GetHeader() const;
    RGBQUAD GetPaletteEntry(int index) const;

private:
    std::vector<BYTE> m_data;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBits = 0;
    int m_nStride = 0;
    int m_nColours = 0;
    HBITMAP m_hSection = nullptr;
    void* m_pSectionBits = nullptr;
    HDC m_hMemDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nSectionWidth = 0;
    int m_nSectionHeight = 0;
    int m_nSectionBits = 0;

    void FreeSection();
};
