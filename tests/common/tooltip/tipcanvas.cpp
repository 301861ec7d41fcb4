/*
 * Gives renderer tests a bitmap to draw on and checks the result pixel by pixel. GDI draws through
 * the memory DC, while Pixel and Fill reach the same memory through m_bits, so both flush GDI
 * first. The ink search, the comparison and the BMP output all read through Pixel and share its
 * handling of colours and bounds. Compare reports a mismatch as text and leaves failing the test
 * to its caller.
 */
#include "tipcanvas.h"
#include "dib32.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Cuts each character to a char, so only plain ASCII survives. It serves the returned messages;
// files are opened by their wide path.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

void WriteBmp(const std::wstring& path, int width, int height, const std::function<COLORREF(int, int)>& pixel)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = static_cast<DWORD>(stride * height);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    // Callers get no sign of a failed open; nothing is written then.
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return;
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&ih, sizeof(ih), 1, f);
    std::string row(static_cast<size_t>(stride), '\0');
    // A positive biHeight means the rows are stored bottom first, hence the downward loop.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            COLORREF c = pixel(x, y);
            row[x * 3] = static_cast<char>(GetBValue(c));
            row[x * 3 + 1] = static_cast<char>(GetGValue(c));
            row[x * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        fwrite(row.data(), 1, row.size(), f);
    }
    fclose(f);
}
}  // namespace

// Compares the three colour channels separately and ignores the top byte.
bool NearColour(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TipCanvas::TipCanvas(int width, int height, COLORREF fill) : m_width(width), m_height(height)
{
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CDib32::Create(width, height, &m_bits);
    m_old = SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

TipCanvas::~TipCanvas()
{
    // GDI doesn't delete a bitmap that is still selected into a DC, so the original one goes back
    // first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

void TipCanvas::Fill(COLORREF fill)
{
    GdiFlush();
    // The bitmap stores red in the high colour byte and COLORREF in the low one: RGB(255, 0, 0) is
    // 0x0000FF but is stored as 0xFF0000. Pixel reverses this.
    const DWORD v = (static_cast<DWORD>(GetRValue(fill)) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    for (int i = 0; i < m_width * m_height; ++i)
        m_bits[i] = v;
}

COLORREF TipCanvas::Pixel(int x, int y) const
{
    GdiFlush();
    // CLR_INVALID has 255 in each channel, so NearColour takes a point outside the canvas for
    // white, while the exact test in InkBox takes it for ink on any real background.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    DWORD v = m_bits[y * m_width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

RECT TipCanvas::InkBox(COLORREF background) const
{
    RECT all = {0, 0, m_width, m_height};
    return InkBox(background, all);
}

// Right and bottom are exclusive: a single differing pixel at (3, 5) gives {3, 5, 4, 6}. Without
// one the box is all zeros, which HasInk recognises by its zero width.
RECT TipCanvas::InkBox(COLORREF background, const RECT& within) const
{
    RECT box = {0, 0, 0, 0};
    bool any = false;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (Pixel(x, y) != background) {
                if (!any) {
                    box = {x, y, x + 1, y + 1};
                    any = true;
                } else {
                    box.left = x < box.left ? x : box.left;
                    box.right = x + 1 > box.right ? x + 1 : box.right;
                    box.top = y < box.top ? y : box.top;
                    box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
                }
            }
    return box;
}

bool TipCanvas::HasInk(COLORREF background, const RECT& within) const
{
    RECT box = InkBox(background, within);
    return box.right > box.left;
}

std::wstring TipCanvas::FailureFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"vexra-tooltip-failures\\";
    // Runs on each call; if the folder already exists the call fails and changes nothing.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void TipCanvas::Save(const std::wstring& path) const
{
    WriteBmp(path, m_width, m_height, [this](int x, int y) { return Pixel(x, y); });
}

std::string TipCanvas::SaveFailure(const char* name) const
{
    std::wstring path = FailureFolder() + std::wstring(name, name + strlen(name)) + L".actual.bmp";
    Save(path);
    return Narrow(path);
}

// On a mismatch, expected is called a second time for each pixel to build the difference picture,
// so it must give the same colour for the same point.
std::string TipCanvas::Compare(const std::function<COLORREF(int, int)>& expected, int tolerance, const char* name) const
{
    int bad = 0;
    char first[160] = "";
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            COLORREF want = expected(x, y);
            COLORREF got = Pixel(x, y);
            if (!NearColour(want, got, tolerance)) {
                // Only the first mismatch is described, the rest are counted. The colours print as
                // COLORREF values, blue first, so pure red reads 0000ff.
                if (bad++ == 0)
                    snprintf(first, sizeof(first), "first at (%d, %d): expected %06lx, got %06lx", x, y,
                             static_cast<unsigned long>(want), static_cast<unsigned long>(got));
            }
        }
    if (bad == 0)
        return std::string();
    std::wstring wname(name, name + strlen(name));
    std::wstring actual = FailureFolder() + wname + L".actual.bmp";
    std::wstring diff = FailureFolder() + wname + L".diff.bmp";
    Save(actual);
    WriteBmp(diff, m_width, m_height, [&](int x, int y) {
        return NearColour(expected(x, y), Pixel(x, y), tolerance) ? RGB(255, 255, 255) : RGB(255, 0, 0);
    });
    return std::to_string(bad) + " pixels differ, " + first + "; see " + Narrow(actual) + " and " + Narrow(diff);
}

// The caller owns the returned bitmap, and pixels must hold at least width * height values because
// that many are copied.
HBITMAP TipCanvas::MakeBitmap(int width, int height, const std::vector<DWORD>& pixels)
{
    DWORD* bits = nullptr;
    HBITMAP bitmap = CDib32::Create(width, height, &bits);
    if (bitmap && bits)
        memcpy(bits, pixels.data(), static_cast<size_t>(width) * height * 4);
    return bitmap;
}
