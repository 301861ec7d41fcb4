#include "yv12convert.h"
#include <cstdlib>

#ifdef PIXELCAST_WITH_XVIDCORE
#include <xvid.h>

void InitYv12Convert()
{
    // The C routines only: the export is the "_c" conversion, whatever the processor offers.
    xvid_gbl_init_t init = {};
    init.version = XVID_VERSION;
    init.cpu_flags = XVID_CPU_FORCE;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
}

void ConvertYv12ToBgr24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yStride,
                        int uvStride, int width, int height)
{
    xvid_gbl_convert_t convert = {};
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_PLANAR;
    convert.input.plane[0] = const_cast<uint8_t*>(y);
    convert.input.plane[1] = const_cast<uint8_t*>(u);
    convert.input.plane[2] = const_cast<uint8_t*>(v);
    convert.input.stride[0] = yStride;
    convert.input.stride[1] = uvStride;
    convert.input.stride[2] = uvStride;
    convert.output.csp = XVID_CSP_BGR | (height < 0 ? XVID_CSP_VFLIP : 0);
    convert.output.plane[0] = dst;
    convert.output.stride[0] = dstStride;
    convert.width = width;
    convert.height = std::abs(height);
    convert.interlacing = 0;
    xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr);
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

void ConvertYv12ToBgr24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yStride,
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
}

#endif
