// The YV12 to RGB24 conversion as built with xvidcore: compiled against xvidcore's own header and run
// on a stand-in of the library (xviddouble.h), so the branch is checked where xvidcore is not built.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "xviddouble.h"
#include "yv12convert.h"

namespace {
constexpr uint8_t kGuard = 0xA5;
constexpr int kGuardBytes = 64;

// A picture whose every sample differs from its neighbours, in planes with padding after each row.
struct Planes {
    int width, height, yStride, uvStride;
    std::vector<uint8_t> y, u, v;

    // Chroma sizes round up, so a 5 x 3 picture has 3 x 2 chroma samples. Padding stays 0 while
    // samples start at 16, 20 and 30 in Y, U and V, so a padding byte taken for a sample shows up
    // as a mismatch.
    Planes(int w, int h, int yPadding, int uvPadding)
        : width(w), height(h), yStride(w + yPadding), uvStride((w + 1) / 2 + uvPadding)
    {
        const int chromaRows = (h + 1) / 2;
        y.assign(static_cast<size_t>(yStride) * h, 0);
        u.assign(static_cast<size_t>(uvStride) * chromaRows, 0);
        v.assign(static_cast<size_t>(uvStride) * chromaRows, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[static_cast<size_t>(r) * yStride + c] = static_cast<uint8_t>(16 + (r * 37 + c * 11) % 220);
        for (int r = 0; r < chromaRows; ++r)
            for (int c = 0; c < (w + 1) / 2; ++c) {
                u[static_cast<size_t>(r) * uvStride + c] = static_cast<uint8_t>(20 + (r * 53 + c * 7) % 200);
                v[static_cast<size_t>(r) * uvStride + c] = static_cast<uint8_t>(30 + (r * 13 + c * 29) % 190);
            }
    }
};

// The caller's rows, with guard bytes before, after and at the end of every row.
struct Bgr {
    // Declared before `bytes`, whose initialiser uses the stride; members are initialised in
    // declaration order.
    int stride, rows;
    std::vector<uint8_t> bytes;
    Bgr(int width, int height, int padding)
        : stride(width * 3 + padding), rows(height),
          bytes(2 * kGuardBytes + static_cast<size_t>(stride) * height, kGuard)
    {
    }
    uint8_t* rowsStart() { return bytes.data() + kGuardBytes; }
    const uint8_t* At(int x, int y) const { return &bytes[kGuardBytes + static_cast<size_t>(y) * stride + x * 3]; }
    // Looks at the rows as well as the guards, so even one pixel written by a refused conversion
    // is found.
    bool Untouched() const
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

// Passes the result on unchecked, because some tests expect a refusal. A negative heightSign asks
// for the flipped picture.
bool Convert(Bgr& out, Planes& p, int heightSign)
{
    return ConvertYv12ToBgr24(out.rowsStart(), out.stride, p.y.data(), p.u.data(), p.v.data(), p.yStride, p.uvStride,
                              p.width, heightSign * p.height);
}

class XvidConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The double is shared by all tests, so its counters and forced results are cleared first.
        // Resetting it after InitYv12Convert would wipe the record of that very call.
        TheXvidDouble() = XvidDouble{};
        InitYv12Convert();
    }
};

TEST_F(XvidConvert, InitialisesXvidcoreForItsCRoutines)
{
    const XvidDouble& d = TheXvidDouble();
    // SetUp made the one call counted here.
    EXPECT_EQ(1, d.inits);
    EXPECT_EQ(XVID_VERSION, d.lastInit.version);
    // XVID_CPU_FORCE without any CPU feature bit keeps xvidcore from detecting and using SIMD
    // routines.
    EXPECT_EQ(static_cast<unsigned>(XVID_CPU_FORCE), d.lastInit.cpu_flags);
}

TEST_F(XvidConvert, AsksForYv12InOneBufferAndGetsEveryPixel)
{
    struct Case {
        int width, height, yPadding, uvPadding, dstPadding;
    };
    // Even sizes without padding stand beside odd sizes, which do not fill whole 2 x 2 blocks, and
    // padded planes whose Y and chroma paddings are chosen independently.
    const Case cases[] = {
        {4, 2, 0, 0, 0}, {6, 4, 5, 3, 7}, {16, 8, 0, 0, 0}, {5, 3, 0, 0, 0},
        {1, 1, 0, 0, 0}, {7, 6, 2, 1, 1}, {8, 5, 3, 0, 2},  {9, 7, 1, 4, 0},
    };
    for (const Case& c : cases) {
        Planes picture(c.width, c.height, c.yPadding, c.uvPadding);
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " sign " << sign << " strides "
                                            << picture.yStride << "/" << picture.uvStride);
            Bgr out(c.width, c.height, c.dstPadding);
            ASSERT_TRUE(Convert(out, picture, sign));

            const xvid_gbl_convert_t& asked = TheXvidDouble().lastConvert;
            EXPECT_EQ(XVID_VERSION, asked.version);
            EXPECT_EQ(XVID_CSP_YV12, asked.input.csp);
            // The flip bit is masked out, so a converter may flip through xvidcore or by itself;
            // the pixel comparison below decides whether the direction is right.
            EXPECT_EQ(XVID_CSP_BGR, asked.output.csp & ~XVID_CSP_VFLIP);
            // Whole 2 x 2 blocks, and Y rows as long as the picture is wide (how xvidcore reads them).
            EXPECT_EQ(0, asked.width % 2);
            EXPECT_EQ(0, asked.height % 2);
            EXPECT_EQ(asked.width, asked.input.stride[0]);

            for (int y = 0; y < c.height; ++y) {
                const int source = sign > 0 ? y : c.height - 1 - y;
                for (int x = 0; x < c.width; ++x) {
                    // One chroma sample serves a 2 x 2 block. With a uvStride of 6, x = 5 in
                    // source row 3 uses sample 1 * 6 + 2 = 8.
                    const size_t chroma = static_cast<size_t>(source / 2) * picture.uvStride + x / 2;
                    const uint8_t* got = out.At(x, y);
                    // The expected bytes are the raw U, Y and V samples in the places of blue,
                    // green and red, not a computed colour. A mismatch therefore tells which plane
                    // or position went wrong.
                    const std::vector<int> want = {picture.u[chroma],
                                                   picture.y[static_cast<size_t>(source) * picture.yStride + x],
                                                   picture.v[chroma]};
                    // The extra parentheses keep the commas in the braces from splitting the
                    // macro's arguments.
                    ASSERT_EQ(want, (std::vector<int>{got[0], got[1], got[2]})) << "at " << x << "," << y;
                }
                // For width 6 and padding 7, these are bytes 18 to 24 of each row. They belong to
                // the caller and must keep their guard value.
                for (int i = c.width * 3; i < out.stride; ++i)
                    ASSERT_EQ(kGuard, out.bytes[kGuardBytes + static_cast<size_t>(y) * out.stride + i])
                        << "written past row " << y;
            }
            for (int i = 0; i < kGuardBytes; ++i) {
                ASSERT_EQ(kGuard, out.bytes[i]) << "written before the rows";
                ASSERT_EQ(kGuard, out.bytes[out.bytes.size() - 1 - i]) << "written after the rows";
            }
        }
    }
}

TEST_F(XvidConvert, ARefusalIsAFailure)
{
    Planes picture(8, 6, 0, 0);
    for (int answer : {XVID_ERR_FAIL, XVID_ERR_MEMORY, XVID_ERR_FORMAT, XVID_ERR_VERSION}) {
        // Only the conversion is made to fail; the start in SetUp succeeded. Both directions share
        // one buffer, so neither may leave anything in it.
        TheXvidDouble().convertResult = answer;
        Bgr out(8, 6, 0);
        EXPECT_FALSE(Convert(out, picture, 1)) << answer;
        EXPECT_FALSE(Convert(out, picture, -1)) << answer;
        EXPECT_TRUE(out.Untouched()) << answer;
    }
}

TEST_F(XvidConvert, NothingIsConvertedWhenXvidcoreRefusedToStart)
{
    // SetUp has already started the converter successfully, so this second start must also
    // withdraw that earlier success.
    TheXvidDouble().initResult = XVID_ERR_VERSION;
    InitYv12Convert();
    Planes picture(8, 6, 0, 0);
    Bgr out(8, 6, 0);
    // Taken after the failed start, so an unchanged count shows that Convert gave up before
    // calling xvidcore.
    const int asked = TheXvidDouble().converts;
    EXPECT_FALSE(Convert(out, picture, 1));
    EXPECT_EQ(asked, TheXvidDouble().converts) << "xvidcore's routines were never chosen";
    EXPECT_TRUE(out.Untouched());

    // A refused start is not final: another InitYv12Convert that succeeds makes conversion work
    // again.
    TheXvidDouble().initResult = 0;
    InitYv12Convert();
    EXPECT_TRUE(Convert(out, picture, 1));
}
}
