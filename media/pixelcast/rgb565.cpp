/*
 * Turns planar pictures into 16-bit pixels with table lookups and additions in place of per-pixel
 * multiplications. BuildRgb565Tables fills four chroma tables that every conversion shares.
 * ConvertYuv420ToRgb565 looks up the offsets once per chroma sample and passes them with up to
 * four luma values to Pack. Before the tables are built they hold zeros, and the output would be
 * grey.
 */
#include "rgb565.h"

namespace {
int g_nRV[256];
int g_nGU[256];
int g_nGV[256];
int g_nBU[256];

inline int Clamp(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

inline uint16_t Pack(int yValue, int rv, int guv, int bu)
{
    int r = Clamp(yValue + rv);
    int g = Clamp(yValue - guv);
    int b = Clamp(yValue + bu);
    // Keeps the top 5, 6 and 5 bits: r 255, g 128, b 0 gives 31 << 11 | 32 << 5 = 0xFC00.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
}

void BuildRgb565Tables()
{
    for (int i = 0; i < 256; ++i) {
        int c = i - 128;
        // The cast truncates toward zero: index 255 gives 177, index 128 gives 0.
        g_nRV[i] = static_cast<int>(1.4013377926421404 * c);
        g_nGU[i] = static_cast<int>(0.34441087613293053 * c);
        g_nGV[i] = static_cast<int>(0.7136038186157518 * c);
        g_nBU[i] = static_cast<int>(1.7734138972809665 * c);
    }
}

void ConvertYuv420ToRgb565(uint16_t* dst, int dstPitch, const uint8_t* y, int yStride, const uint8_t* u,
                           const uint8_t* v, int uvStride, int width, int height)
{
    // Two rows and two pixels at a time share one chroma sample; an odd last row or column is
    // converted on its own, so nothing past either plane is read.
    for (int row = 0; row < height; row += 2) {
        const uint8_t* y0 = y + static_cast<intptr_t>(row) * yStride;
        const uint8_t* y1 = y0 + yStride;
        const uint8_t* uRow = u + static_cast<intptr_t>(row / 2) * uvStride;
        const uint8_t* vRow = v + static_cast<intptr_t>(row / 2) * uvStride;
        // The pitch is in bytes, hence the cast before adding it.
        auto* d0 = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<intptr_t>(row) * dstPitch);
        auto* d1 = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(d0) + dstPitch);
        // With height 5, row 4 has no partner, so y1 and d1 are not dereferenced.
        bool second = row + 1 < height;
        for (int col = 0; col < width; col += 2) {
            int rv = g_nRV[vRow[col / 2]];
            int guv = g_nGU[uRow[col / 2]] + g_nGV[vRow[col / 2]];
            int bu = g_nBU[uRow[col / 2]];
            bool pair = col + 1 < width;
            d0[col] = Pack(y0[col], rv, guv, bu);
            if (pair)
                d0[col + 1] = Pack(y0[col + 1], rv, guv, bu);
            if (second) {
                d1[col] = Pack(y1[col], rv, guv, bu);
                if (pair)
                    d1[col + 1] = Pack(y1[col + 1], rv, guv, bu);
            }
        }
    }
}
