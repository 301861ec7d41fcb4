/*
 * Checks the Base64 encoder against known texts and the frame ring against its two limits, the
 * number of frames and the number of bytes. The ring tests push described frames and pop them
 * again, using the time stamp to tell which frame came out.
 */
#include <gtest/gtest.h>
#include "base64.h"
#include "framering.h"
#include <memory>
#include <string>
#include <vector>

TEST(Base64, EncodesWithPadding)
{
    // The last input holds a zero byte, so its length is given explicitly; ff fe 00 splits into
    // the six-bit values 63, 63, 56, 0, which gives //4A.
    struct Case {
        std::string in, out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const Case& c : cases) {
        // The caller owns the returned array, which is released with delete[].
        std::unique_ptr<char[]> t(Base64Encode(c.in.data(), static_cast<uint32_t>(c.in.size())));
        ASSERT_NE(nullptr, t.get());
        EXPECT_EQ(c.out, t.get());
    }
    EXPECT_EQ(nullptr, Base64Encode(nullptr, 3));
}

namespace {
FrameDesc Desc(uint32_t length, uint32_t stamp)
{
    FrameDesc d{};
    d.dwLength = length;
    d.dwTimeLow = stamp;
    d.dwTimeHigh = stamp + 1;
    return d;
}
}

TEST(FrameRing, HoldsAsManyFramesAsItWasMadeFor)
{
    CFrameRing ring;
    // 150 frames of 100 bytes take 15000 of the 24000 bytes, so the frame count is the limit
    // reached.
    ASSERT_EQ(1, ring.Allocate(150, 24000));
    std::vector<uint8_t> frame(100, 7);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(1, ring.Push(Desc(100, i), frame.data())) << i;
    EXPECT_EQ(0, ring.Push(Desc(100, 150), frame.data()));
    EXPECT_EQ(150u, ring.Count());
    FrameDesc d{};
    // A null target drops the payload but still frees the slot for the next push.
    ASSERT_EQ(1, ring.Pop(d, nullptr));
    EXPECT_EQ(0u, d.dwTimeLow);
    EXPECT_EQ(1, ring.Push(Desc(100, 150), frame.data()));
}

TEST(FrameRing, RefusesMoreBytesThanFree)
{
    CFrameRing ring;
    ring.Allocate(10, 100);
    std::vector<uint8_t> frame(60, 1);
    EXPECT_EQ(1, ring.Push(Desc(60, 0), frame.data()));
    // 60 + 60 exceeds 100 bytes although only one of ten frames is used; the refused push leaves
    // the count alone.
    EXPECT_EQ(0, ring.Push(Desc(60, 1), frame.data()));
    EXPECT_EQ(1u, ring.Count());
}

TEST(FrameRing, FrameThatWrapsComesOutWholeAndInOrder)
{
    CFrameRing ring;
    ring.Allocate(4, 100);
    std::vector<uint8_t> a(70), b(60), out(100);
    // One pattern rises from 0 to 69, the other falls from 200 to 141, so leftover or misplaced
    // bytes cannot pass the comparison.
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(200 - i);
    ASSERT_EQ(1, ring.Push(Desc(70, 1), a.data()));
    FrameDesc d{};
    ASSERT_EQ(1, ring.Pop(d, out.data()));
    EXPECT_EQ(0, memcmp(out.data(), a.data(), 70));
    ASSERT_EQ(1, ring.Push(Desc(60, 2), b.data()));  // 30 bytes to the end, 30 at the start
    ASSERT_EQ(1, ring.Pop(d, out.data()));
    EXPECT_EQ(2u, d.dwTimeLow);
    EXPECT_EQ(60u, d.dwLength);
    EXPECT_EQ(0, memcmp(out.data(), b.data(), 60));
    EXPECT_EQ(0, ring.Pop(d, out.data()));
}
