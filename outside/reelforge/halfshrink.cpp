/*
 * Shrinks one 8-bit plane to half its width, half its height or both, a row at a time. HalvePlane
 * finds the source rows behind an output row and gives them to one of three pairs of row routines.
 * In a pair the SSE2 routine does whole groups of sixteen output pixels and returns how far it
 * got, and the plain loop finishes the row from there. Without SSE2 the stubs return 0 and the
 * plain loop does the whole row. Both halves of a pair round alike, so the changeover leaves no
 * seam.
 */
#include "halfshrink.h"
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Output pixels [from, width) of one row, in plain code.
void RowBoth(const uint8_t* a, const uint8_t* b, uint8_t* out, int from, int width)
{
    // Adding 2 before the shift rounds to the nearest: 10, 11, 12 and 13 sum to 46, and (46 + 2)
    // >> 2 gives 12 for a mean of 11.5.
    for (int x = from; x < width; ++x)
        out[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
}
void RowAcross(const uint8_t* a, uint8_t* out, int from, int width)
{
    for (int x = from; x < width; ++x)
        out[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + 1) >> 1);
}
void RowDown(const uint8_t* a, const uint8_t* b, uint8_t* out, int from, int width)
{
    for (int x = from; x < width; ++x)
        out[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
}

#ifdef __SSE2__
// Sixteen output pixels at a time; returns where the plain code takes over.
int RowBothSse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int width)
{
    const __m128i low = _mm_set1_epi16(0x00ff);
    const __m128i two = _mm_set1_epi16(2);
    int x = 0;
    // Stopping short of a partial group keeps loads and stores inside the row: at width 40 this
    // ends at 32 and leaves 8 pixels to the plain loop.
    for (; x + 16 <= width; x += 16) {
        __m128i sums[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16 * half));
            const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 16 * half));
            // The mask keeps the even bytes and the shift brings down the odd ones, so each 16-bit
            // lane holds the sum of two neighbours.
            __m128i s = _mm_add_epi16(_mm_and_si128(ra, low), _mm_srli_epi16(ra, 8));
            s = _mm_add_epi16(s, _mm_add_epi16(_mm_and_si128(rb, low), _mm_srli_epi16(rb, 8)));
            sums[half] = _mm_srli_epi16(_mm_add_epi16(s, two), 2);
        }
        // Each lane is a mean of bytes and so at most 255: the saturating pack only narrows it.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sums[0], sums[1]));
    }
    return x;
}
int RowAcrossSse2(const uint8_t* a, uint8_t* out, int width)
{
    const __m128i low = _mm_set1_epi16(0x00ff);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i means[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16 * half));
            means[half] = _mm_avg_epu16(_mm_and_si128(r, low), _mm_srli_epi16(r, 8));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(means[0], means[1]));
    }
    return x;
}
int RowDownSse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_avg_epu8(ra, rb));
    }
    return x;
}
#else
int RowBothSse2(const uint8_t*, const uint8_t*, uint8_t*, int) { return 0; }
int RowAcrossSse2(const uint8_t*, uint8_t*, int) { return 0; }
int RowDownSse2(const uint8_t*, const uint8_t*, uint8_t*, int) { return 0; }
#endif
}

void HalvePlane(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
                bool across, bool down)
{
    const int width = across ? srcWidth / 2 : srcWidth;
    const int height = down ? srcHeight / 2 : srcHeight;
    for (int y = 0; y < height; ++y) {
        // Widened before the multiplication, so the offset into a large plane does not overflow an
        // int.
        const uint8_t* a = src + static_cast<intptr_t>(down ? 2 * y : y) * srcStride;
        // Read only when halving down; there 2 * y + 1 stays below srcHeight, as height was
        // rounded down.
        const uint8_t* b = a + srcStride;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstStride;
        if (across && down)
            RowBoth(a, b, out, RowBothSse2(a, b, out, width), width);
        else if (across)
            RowAcross(a, out, RowAcrossSse2(a, out, width), width);
        else if (down)
            RowDown(a, b, out, RowDownSse2(a, b, out, width), width);
        else
            memcpy(out, a, static_cast<size_t>(width));
    }
}
