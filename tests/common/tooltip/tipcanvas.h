#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// A 32-bit top-down memory DC for the renderer's tests: pixels read and written directly, and a
// comparison that writes the actual picture and a difference picture beside each other when it
// fails, so a failure can be looked at.
class TipCanvas {
public:
    TipCanvas(int width, int height, COLORREF fill);
    ~TipCanvas();
    TipCanvas(const TipCanvas&) = delete;
    TipCanvas& operator=(const TipCanvas&) = delete;

    HDC dc() const { return m_dc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF Pixel(int x, int y) const;
    void Fill(COLORREF fill);
    // The box of every pixel that differs from the colour; empty when there is none.
    RECT InkBox(COLORREF background) const;
    RECT InkBox(COLORREF background, const RECT& within) const;
    bool HasInk(COLORREF background, const RECT& within) const;

    // Every pixel against the expected colour within the tolerance per channel. On a mismatch writes
    // <name>.actual.bmp and <name>.diff.bmp (mismatches red) into the failure folder and returns a
    // text naming the first mismatch and the files; an empty text when all match.
    std::string Compare(const std::function<COLORREF(int x, int y)>& expected, int tolerance, const char* name) const;
    // Writes the picture as a 24-bit BMP.
    void Save(const std::wstring& path) const;
    // Writes the picture into the failure folder and returns its path.
    std::string SaveFailure(const char* name) const;

    // A 32-bit DIB section with the given pixels (0xAARRGGBB), rows from the top.
    static HBITMAP MakeBitmap(int width, int height, const std::vector<DWORD>& pixels);
    // Where failure pictures go: the temporary folder's "vexra-tooltip-failures".
    static std::wstring FailureFolder();

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    DWORD* m_bits;
    int m_width;
    int m_height;
};

bool NearColour(COLORREF a, COLORREF b, int tolerance);
