#include "yv12convert.h"
#include <cstdlib>

#ifdef PIXELCAST_WITH_XVIDCORE
#include <cstring>
#include <memory>
#include <new>
#include <xvid.h>

namespace {
// xvidcore picks its routines at initialisation; a conversion before that would call none.
bool g_bXvidReady = false;

int EvenUp(int value) { return (value + 1) & ~1; }
}

void InitYv12Convert()
{
    // The C routines only: the export is the "_c" conversion, whatever the processor offers.
    xvid_gbl_init_t init = {};
    init.version = XVID_VERSION;
    init.cpu_flags = XVID_CPU_FORCE;
    g_bXvidReady = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
}

bool ConvertYv12ToBgr24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yStride,
                        int uvStride, int width, int height)
{
    if (!g_bXvidReady)
        return false;
    // xvidcore converts only YV12 in one buffer: Y, then V, then U, rows as long as the picture is
    // wide (it reads the Y rows `width` apart whatever the stride says). It works in 2 x 2 blocks and
    // writes whole blocks, so odd sides are padded to even here and never reach the caller's rows.
    const int rows = std::abs(height);
    const int evenWidth = EvenUp(width);
    const int evenRows = EvenUp(rows);
    const size_t lumaSize = static_cast<size_t>(evenWidth) * evenRows;
    const size_t chromaSize = lumaSize / 4;
    std::unique_ptr<uint8_t[]> yv12(new (std::nothrow) uint8_t[lumaSize + 2 * chromaSize]);
    if (!yv12)
        return false;
    uint8_t* yPlane = yv12.get();
    uint8_t* vPlane = yPlane + lumaSize;
    uint8_t* uPlane = vPlane + chromaSize;
    for (int row = 0; row < evenRows; ++row) {
        const uint8_t* source = y + static_cast<intptr_t>(row < rows ? row : rows - 1) * yStride;
        uint8_t* d = yPlane + static_cast<intptr_t>(row) * evenWidth;
        memcpy(d, source, width);
        if (evenWidth != width)
            d[width] = source[width - 1];
    }
    // The caller's chroma planes already hold (width + 1) / 2 x (rows + 1) / 2 samples.
    const int chromaWidth = evenWidth / 2;
    for (int row = 0; row < evenRows / 2; ++row) {
        memcpy(vPlane + static_cast<intptr_t>(row) * chromaWidth, v + static_cast<intptr_t>(row) * uvStride,
               chromaWidth);
        memcpy(uPlane + static_cast<intptr_t>(row) * chromaWidth, u + static_cast<intptr_t>(row) * uvStride,
               chromaWidth);
    }

    // Even sides write straight into the caller's rows; odd ones go through a buffer of whole blocks.
    const bool direct = evenWidth == width && evenRows == rows && dstStride >= 3 * evenWidth;
    const int blockStride = 3 * evenWidth;
    std::unique_ptr<uint8_t[]> blocks;
    if (!direct) {
        blocks.reset(new (std::nothrow) uint8_t[static_cast<size_t>(blockStride) * evenRows]);
        if (!blocks)
            return false;
    }
    xvid_gbl_convert_t convert = {};
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_YV12;
    convert.input.plane[0] = yPlane;
    convert.input.stride[0] = evenWidth;
    convert.output.csp = XVID_CSP_BGR | (direct && height < 0 ? XVID_CSP_VFLIP : 0);
    convert.output.plane[0] = direct ? dst : blocks.get();
    convert.output.stride[0] = direct ? dstStride : blockStride;
    convert.width = evenWidth;
    convert.height = evenRows;
    convert.interlacing = 0;
    if (xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) < 0)
        return false;
    if (!direct) {
        for (int row = 0; row < rows; ++row) {
            const int target = height < 0 ? rows - 1 - row : row;
            memcpy(dst + static_cast<intptr_t>(target) * dstStride,
                   blocks.get() + static_cast<intptr_t>(row) * blockStride, static_cast<size_t>(width) * 3);
        }
    }
    return true;
}

#else

namespace {
// ITU-R BT.601, limited range, in 13-bit fixed point.
constexpr int kScaleBits = 13;
constexpr int Fix(double value) { return static_cast<int>(value * (1 << kScaleBits) + 0.5); }

int g_nY[256];
int g_nBU[256];
int g_nGU[256];
int g_nGV[256];
int g_nRV[256];

inline uint8_t Clamp(int value)
{
    value >>= kScaleBits;
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

inline void Put(uint8_t* d, int yValue, int bu, int guv, int rv)
{
    d[0] = Clamp(yValue + bu);
    d[1] = Clamp(yValue - guv);
    d[2] = Clamp(yValue + rv);
}
}

void InitYv12Convert()
{
    for (int i = 0; i < 256; ++i) {
        g_nY[i] = Fix(1.164) * (i - 16);
        g_nBU[i] = Fix(2.018) * (i - 128);
        g_nGU[i] = Fix(0.391) * (i - 128);
        g_nGV[i] = Fix(0.813) * (i - 128);
        g_nRV[i] = Fix(1.596) * (i - 128);
    }
}

bool ConvertYv12ToBgr24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yStride,
                        int uvStride, int width, int height)
{
    int rows = std::abs(height);
    if (height < 0) {
        dst += static_cast<intptr_t>(rows - 1) * dstStride;
        dstStride = -dstStride;
    }
    for (int row = 0; row < rows; ++row) {
        const uint8_t* yRow = y + static_cast<intptr_t>(row) * yStride;
        const uint8_t* uRow = u + static_cast<intptr_t>(row / 2) * uvStride;
        const uint8_t* vRow = v + static_cast<intptr_t>(row / 2) * uvStride;
        uint8_t* d = dst + static_cast<intptr_t>(row) * dstStride;
        for (int col = 0; col < width; ++col) {
            int c = col / 2;
            Put(d + col * 3, g_nY[yRow[col]], g_nBU[uRow[c]], g_nGU[uRow[c]] + g_nGV[vRow[c]], g_nRV[vRow[c]]);
        }
    }
    return true;
}

#endif
