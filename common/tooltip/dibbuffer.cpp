/*
 * Builds a picture in one packed block of memory and copies it to a device context. Create lays
 * out the block, and the pixel and palette methods find their place in it from the stored size,
 * depth and colour count. Draw passes the rows through a GDI section of the same layout. The block
 * is the master copy, so edits show only after the next Draw.
 */
#include "dibbuffer.h"
#include <cstring>
#include <new>

namespace {
const long long kMaxBytes = 256LL * 1024 * 1024;

// Depths above 8 bits keep colours in the pixels and get 0, which also makes the palette setter
// refuse any index.
int ColoursFor(int bits)
{
    switch (bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}
}  // namespace

CDibBuffer::CDibBuffer() {}

CDibBuffer::~CDibBuffer() { Destroy(); }

// The bitmap must leave the DC before either is deleted. Also handles a section without a DC, as
// when Draw fails halfway.
void CDibBuffer::FreeSection()
{
    if (m_hMemDC) {
        ::SelectObject(m_hMemDC, m_hOldBitmap);
        ::DeleteDC(m_hMemDC);
    }
    if (m_hSection)
        ::DeleteObject(m_hSection);
    m_hMemDC = nullptr;
    m_hSection = nullptr;
    m_hOldBitmap = nullptr;
    m_pSectionBits = nullptr;
    m_nSectionWidth = m_nSectionHeight = m_nSectionBits = 0;
}

void CDibBuffer::Destroy()
{
    FreeSection();
    m_data.clear();
    m_data.shrink_to_fit();
    m_nWidth = m_nHeight = m_nBits = m_nStride = m_nColours = 0;
}

bool CDibBuffer::Create(int width, int height, int bitsPerPixel)
{
    // Reset before the checks, so a refused size leaves an empty buffer and not the old picture.
    // The GDI section stays, for Draw to reuse if size and depth still match.
    m_data.clear();
    m_nWidth = m_nHeight = m_nBits = m_nStride = m_nColours = 0;
    if (width <= 0 || height <= 0)
        return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return false;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    long long stride = ((static_cast<long long>(width) * bitsPerPixel + 31) / 32) * 4;
    int colours = ColoursFor(bitsPerPixel);
    long long total = static_cast<long long>(sizeof(BITMAPINFOHEADER)) + colours * 4LL + stride * height;
    if (total > kMaxBytes)
        return false;
    try {
        m_data.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        m_data.clear();
        return false;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_data.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A positive height marks the rows as bottom-up, as GetRow's offset assumes.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitsPerPixel);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(stride * height);
    m_nWidth = width;
    m_nHeight = height;
    m_nBits = bitsPerPixel;
    m_nStride = static_cast<int>(stride);
    m_nColours = colours;
    return true;
}

const BITMAPINFOHEADER* CDibBuffer::GetHeader() const
{
    return m_data.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_data.data());
}

// With a height of 10, row 0 lies 9 strides past the colour table and row 9 directly after it.
// SetPixel relies on the null result as its vertical bounds check.
BYTE* CDibBuffer::GetRow(int y)
{
    if (m_data.empty() || y < 0 || y >= m_nHeight)
        return nullptr;
    // Rows are stored from the bottom up.
    size_t offset = sizeof(BITMAPINFOHEADER) + m_nColours * 4 + static_cast<size_t>(m_nHeight - 1 - y) * m_nStride;
    return m_data.data() + offset;
}

void CDibBuffer::Fill(BYTE value)
{
    if (m_data.empty())
        return;
    // Starts past the colour table, so the palette survives a fill.
    size_t offset = sizeof(BITMAPINFOHEADER) + m_nColours * 4;
    memset(m_data.data() + offset, value, m_data.size() - offset);
}

void CDibBuffer::SetPixel(int x, int y, DWORD value)
{
    if (x < 0 || x >= m_nWidth)
        return;
    BYTE* row = GetRow(y);
    if (!row)
        return;
    switch (m_nBits) {
    case 1: {
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x / 8] = static_cast<BYTE>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4: {
        // Two pixels share a byte, the even x in the high half; the other half is masked and kept.
        BYTE& b = row[x / 2];
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (value & 0x0F))
                    : static_cast<BYTE>((b & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case 8:
        row[x] = static_cast<BYTE>(value);
        break;
    case 16:
        row[x * 2] = static_cast<BYTE>(value);
        row[x * 2 + 1] = static_cast<BYTE>(value >> 8);
        break;
    case 24:
        row[x * 3] = static_cast<BYTE>(value);
        row[x * 3 + 1] = static_cast<BYTE>(value >> 8);
        row[x * 3 + 2] = static_cast<BYTE>(value >> 16);
        break;
    case 32:
        memcpy(row + x * 4, &value, 4);
        break;
    }
}

void CDibBuffer::SetPaletteEntry(int index, BYTE red, BYTE green, BYTE blue)
{
    if (index < 0 || index >= m_nColours)
        return;
    auto* table = reinterpret_cast<RGBQUAD*>(m_data.data() + sizeof(BITMAPINFOHEADER));
    table[index].rgbRed = red;
    table[index].rgbGreen = green;
    table[index].rgbBlue = blue;
    table[index].rgbReserved = 0;
}

RGBQUAD CDibBuffer::GetPaletteEntry(int index) const
{
    RGBQUAD q = {};
    if (index < 0 || index >= m_nColours)
        return q;
    return reinterpret_cast<const RGBQUAD*>(m_data.data() + sizeof(BITMAPINFOHEADER))[index];
}

// Each channel becomes a weighted mean, rounded down: at 25 percent, 100 moving toward 200 gives
// (200 * 25 + 100 * 75) / 100 = 125. The result replaces the entry, so repeated calls add up.
void CDibBuffer::BlendPalette(COLORREF colour, int percent)
{
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    auto* table = reinterpret_cast<RGBQUAD*>(m_data.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < m_nColours; ++i) {
        table[i].rgbRed = static_cast<BYTE>((GetRValue(colour) * percent + table[i].rgbRed * (100 - percent)) / 100);
        table[i].rgbGreen = static_cast<BYTE>((GetGValue(colour) * percent + table[i].rgbGreen * (100 - percent)) /
                                              100);
        table[i].rgbBlue = static_cast<BYTE>((GetBValue(colour) * percent + table[i].rgbBlue * (100 - percent)) / 100);
    }
}

void CDibBuffer::Draw(HDC hDC, int x, int y)
{
    if (m_data.empty() || !hDC)
        return;
    // If either creation fails, nothing is drawn and the next call tries again.
    if (!m_hSection || m_nSectionWidth != m_nWidth || m_nSectionHeight != m_nHeight || m_nSectionBits != m_nBits) {
        FreeSection();
        m_hSection = ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(m_data.data()), DIB_RGB_COLORS,
                                        &m_pSectionBits, nullptr, 0);
        if (!m_hSection)
            return;
        m_hMemDC = ::CreateCompatibleDC(nullptr);
        if (!m_hMemDC) {
            FreeSection();
            return;
        }
        m_hOldBitmap = ::SelectObject(m_hMemDC, m_hSection);
        m_nSectionWidth = m_nWidth;
        m_nSectionHeight = m_nHeight;
        m_nSectionBits = m_nBits;
    }
    // The palette may have changed since the section was made, so it is sent on each draw.
    if (m_nColours)
        ::SetDIBColorTable(m_hMemDC, 0, m_nColours,
                           reinterpret_cast<const RGBQUAD*>(m_data.data() + sizeof(BITMAPINFOHEADER)));
    ::GdiFlush();
    size_t offset = sizeof(BITMAPINFOHEADER) + m_nColours * 4;
    // The section was made from a header of the same size and depth, so row order and padding
    // agree and one copy moves all rows.
    memcpy(m_pSectionBits, m_data.data() + offset, m_data.size() - offset);
    ::BitBlt(hDC, x, y, m_nWidth, m_nHeight, m_hMemDC, 0, 0, SRCCOPY);
}
