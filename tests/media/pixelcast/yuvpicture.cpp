/*
 * Builds 4:2:0 test pictures and computes the colours they should turn into. The constructor lays
 * out three planes, either in vectors or in guarded pages, and sets every byte to a marker, so the
 * later fills touch only real pixels and leave the row padding recognisable. The colour functions
 * give the expected RGB for one sample, and ColourDistance measures how far a converted pixel is
 * from it.
 */
#include "yuvpicture.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

GuardedPlane::GuardedPlane(size_t size)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const size_t page = si.dwPageSize;
    // Rounds up to whole pages so that the data can be pushed against the end: with 4096-byte
    // pages, size 5000 gives span 8192 and the data starts at offset 3192.
    const size_t span = (size + page - 1) / page * page;
    m_pBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(m_pBase + span, page, PAGE_NOACCESS, &old);
    m_pData = m_pBase + span - size;
}

// MEM_RELEASE takes the base address of the reservation and size 0, so m_pData would not do here.
GuardedPlane::~GuardedPlane() { VirtualFree(m_pBase, 0, MEM_RELEASE); }

YuvPicture::YuvPicture(int width, int height, int padding, bool guarded)
    : m_nWidth(width), m_nHeight(height), m_nYStride(width + padding), m_nUvStride((width + 1) / 2 + padding)
{
    const int ch = (height + 1) / 2;
    // The last row needs only its pixels, not the padding after them.
    const size_t sizes[3] = {static_cast<size_t>(m_nYStride) * (height - 1) + width,
                             static_cast<size_t>(m_nUvStride) * (ch - 1) + (width + 1) / 2,
                             static_cast<size_t>(m_nUvStride) * (ch - 1) + (width + 1) / 2};
    uint8_t* planes[3];
    for (int i = 0; i < 3; ++i) {
        if (guarded) {
            m_pGuard[i] = new GuardedPlane(sizes[i]);
            planes[i] = m_pGuard[i]->data();
        } else {
            m_store[i].assign(sizes[i], 0);
            planes[i] = m_store[i].data();
        }
        // Padding bytes that a reader must never show.
        memset(planes[i], 0xEE, sizes[i]);
    }
    m_pY = planes[0];
    m_pU = planes[1];
    m_pV = planes[2];
}

YuvPicture::~YuvPicture()
{
    for (GuardedPlane* g : m_pGuard)
        delete g;
}

void YuvPicture::FillBars()
{
    // Both columns of a chroma pair take one bar: at width 5, column 3 alone would be bar 2 (3 * 4
    // / 5), but as column 2 it is bar 1, like its chroma sample.
    for (int row = 0; row < m_nHeight; ++row)
        for (int col = 0; col < m_nWidth; ++col)
            m_pY[row * m_nYStride + col] = kBars[BarOf(col & ~1)].y;
    for (int row = 0; row < (m_nHeight + 1) / 2; ++row)
        for (int col = 0; col < (m_nWidth + 1) / 2; ++col) {
            m_pU[row * m_nUvStride + col] = kBars[BarOf(col * 2)].u;
            m_pV[row * m_nUvStride + col] = kBars[BarOf(col * 2)].v;
        }
}

void YuvPicture::Fill(Yuv colour)
{
    for (int row = 0; row < m_nHeight; ++row)
        memset(m_pY + row * m_nYStride, colour.y, m_nWidth);
    for (int row = 0; row < (m_nHeight + 1) / 2; ++row) {
        memset(m_pU + row * m_nUvStride, colour.u, (m_nWidth + 1) / 2);
        memset(m_pV + row * m_nUvStride, colour.v, (m_nWidth + 1) / 2);
    }
}

namespace {
// Adding 0.5 before the cast rounds to nearest; negative values are cut towards zero and then
// raised to 0.
int Clamp(double value) { return std::max(0, std::min(255, static_cast<int>(value + 0.5))); }
}

COLORREF LimitedRangeRgb(Yuv c)
{
    // Luma 16 becomes 0 and 235 becomes 254.9, which Clamp rounds to 255.
    double y = 1.164 * (c.y - 16), u = c.u - 128, v = c.v - 128;
    return RGB(Clamp(y + 1.596 * v), Clamp(y - 0.391 * u - 0.813 * v), Clamp(y + 2.018 * u));
}

COLORREF FullRangeRgb(Yuv c)
{
    double y = c.y, u = c.u - 128, v = c.v - 128;
    return RGB(Clamp(y + 1.4013377926421404 * v), Clamp(y - 0.34441087613293053 * u - 0.7136038186157518 * v),
               Clamp(y + 1.7734138972809665 * u));
}

int ColourDistance(COLORREF a, COLORREF b)
{
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}
