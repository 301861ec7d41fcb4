/*
 * Answers xvid_global in place of the codec library and keeps a record of the requests in one
 * process-wide object. An init or convert call raises its counter and copies the caller's
 * structure before the answer is chosen, so a test can inspect even a request that was turned
 * down. A preset non-zero result wins over the conversion; otherwise the recorded copy drives the
 * pixel loop.
 */
#include "xviddouble.h"
#include <cstdint>

XvidDouble& TheXvidDouble()
{
    static XvidDouble double_;
    return double_;
}

namespace {
int Convert(const xvid_gbl_convert_t& c)
{
    if (XVID_VERSION_MAJOR(c.version) != 1)
        return XVID_ERR_VERSION;
    if ((c.input.csp & ~XVID_CSP_VFLIP) != XVID_CSP_YV12 || (c.output.csp & ~XVID_CSP_VFLIP) != XVID_CSP_BGR)
        return XVID_ERR_FORMAT;
    const int width = c.width;
    const int height = c.height;
    // The library takes the planes' places from the first stride but reads the rows `width` apart.
    const auto* y = static_cast<const uint8_t*>(c.input.plane[0]);
    // With stride 4 and height 2, V starts at byte 8, and U follows 4 / 2 * (2 / 2) = 2 bytes
    // later, at byte 10.
    const uint8_t* v = y + static_cast<intptr_t>(c.input.stride[0]) * height;
    const uint8_t* u = v + static_cast<intptr_t>(c.input.stride[0] / 2) * (height / 2);
    const bool flip = (c.output.csp & XVID_CSP_VFLIP) != 0;
    auto* out = static_cast<uint8_t*>(c.output.plane[0]);
    const int stride = c.output.stride[0];
    // Whole blocks: an odd side writes one pixel or one row more than asked.
    const int blockWidth = (width + 1) & ~1;
    const int blockHeight = (height + 1) & ~1;
    for (int row = 0; row < blockHeight; ++row) {
        // A flipped output takes source row 0 at the bottom: with height 4 it lands 3 strides into
        // the buffer.
        uint8_t* d = out + static_cast<intptr_t>(flip ? height - 1 - row : row) * stride;
        for (int col = 0; col < blockWidth; ++col) {
            const intptr_t chroma = static_cast<intptr_t>(row / 2) * (width / 2) + col / 2;
            d[3 * col] = u[chroma];
            d[3 * col + 1] = y[static_cast<intptr_t>(row) * width + col];
            d[3 * col + 2] = v[chroma];
        }
    }
    return 0;
}
}

extern "C" int xvid_global(void* handle, int opt, void* param1, void* param2)
{
    XvidDouble& d = TheXvidDouble();
    if (opt == XVID_GBL_INIT) {
        ++d.inits;
        d.lastInit = *static_cast<xvid_gbl_init_t*>(param1);
        return d.initResult;
    }
    if (opt == XVID_GBL_CONVERT) {
        ++d.converts;
        d.lastConvert = *static_cast<xvid_gbl_convert_t*>(param1);
        return d.convertResult != 0 ? d.convertResult : Convert(d.lastConvert);
    }
    return XVID_ERR_FAIL;
}
