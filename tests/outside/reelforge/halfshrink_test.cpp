// The box that halves a plane before the scaler: every width around the 16-pixel steps of its vector
// code, each way of halving, against the mean written out, and nothing written past the half.
#include "halfshrink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
int Expected(const std::vector<uint8_t>& src, int stride, int x, int y, bool across, bool down)
{
    int sum = 0, n = 0;
    for (int dy = 0; dy < (down ? 2 : 1); ++dy)
        for (int dx = 0; dx < (across ? 2 : 1); ++dx, ++n)
            sum += src[((down ? 2 * y : y) + dy) * stride + (across ? 2 * x : x) + dx];
    return (sum + n / 2) / n;
}
}

TEST(HalvePlane, EachWayMatchesTheRoundedMeanAndStaysInsideTheHalf)
{
    struct Way {
        bool across, down;
    } ways[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    std::mt19937 random(7);
    for (const Way& way : ways) {
        for (int width = 1; width <= 70; ++width) {
            for (int height : {1, 2, 3, 6}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (way.across ? " across" : "") +
                             (way.down ? " down" : ""));
                const int stride = width + 13;
                std::vector<uint8_t> src(static_cast<size_t>(stride) * height);
                for (uint8_t& b : src)
                    b = static_cast<uint8_t>(random());
                // Extremes side by side, where a sum that overflowed or rounded the wrong way shows.
                if (width >= 2) {
                    src[0] = 255;
                    src[1] = 254;
                }
                const int outWidth = way.across ? width / 2 : width;
                const int outHeight = way.down ? height / 2 : height;
                const int outStride = outWidth + 9;
                std::vector<uint8_t> dst(static_cast<size_t>(outStride) * (outHeight + 1), 0xa5);
                HalvePlane(src.data(), stride, width, height, dst.data(), outStride, way.across, way.down);
                int wrong = 0, spilled = 0;
                for (int y = 0; y <= outHeight; ++y) {
                    for (int x = 0; x < outStride; ++x) {
                        const uint8_t got = dst[y * outStride + x];
                        if (y < outHeight && x < outWidth)
                            wrong += got != Expected(src, stride, x, y, way.across, way.down);
                        else
                            spilled += got != 0xa5;
                    }
                }
                EXPECT_EQ(0, wrong);
                EXPECT_EQ(0, spilled);
            }
        }
    }
}
