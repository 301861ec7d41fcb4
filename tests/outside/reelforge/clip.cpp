/*
 * Cuts an H.264 byte stream into pictures and reads pixels from a BMP, so that tests can feed
 * frames and check colours. LoadClip first lists the start codes, then groups the units between
 * them into frames. Load must succeed before Pixel is called, because Pixel relies on the size and
 * bytes that Load stored.
 */
#include <gtest/gtest.h>
#include "clip.h"
#include <cstdlib>
#include "paths.h"
#include "tempfolder.h"

namespace {
struct Nal {
    size_t start;  // first byte of its start code
    int type;
};
}

std::vector<ClipFrame> LoadClip(const wchar_t* name)
{
    std::string data = TempFolder::ReadFile(std::wstring(GetProgramFolder()) + L"testdata\\" + name);
    std::vector<Nal> nals;
    // Written as i + 3 < size so that short data cannot underflow, and so that the header byte
    // after the start code exists.
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // A four-byte start code matches at its second zero; stepping back keeps the first
            // zero out of the preceding unit.
            size_t start = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
            nals.push_back({start, data[i + 3] & 0x1F});
            i += 2;
        }
    }
    std::vector<ClipFrame> frames;
    bool previousWasSlice = false;
    for (size_t n = 0; n < nals.size(); ++n) {
        const bool slice = nals[n].type == 1 || nals[n].type == 5;
        // One slice per picture: a new unit starts at a slice or a parameter set after a slice.
        if (frames.empty() || (previousWasSlice && (slice || nals[n].type == 6 || nals[n].type == 7 ||
                                                    nals[n].type == 8 || nals[n].type == 9)))
            frames.emplace_back();
        const size_t end = n + 1 < nals.size() ? nals[n + 1].start : data.size();
        frames.back().bytes.append(data, nals[n].start, end - nals[n].start);
        if (nals[n].type == 5)
            frames.back().key = true;
        // Only the first unit after a slice opens a frame: types 7 8 5 1 1 become {7 8 5}, {1},
        // {1}.
        previousWasSlice = slice;
    }
    return frames;
}

bool BmpImage::Load(const std::wstring& path)
{
    bytes = TempFolder::ReadFile(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    // Little-endian read; the cast to uint8_t stops a signed char from spreading its sign bit into
    // the higher bytes.
    auto u32 = [this](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    width = static_cast<int>(u32(18));
    height = static_cast<int>(u32(22));
    const int bits = static_cast<uint8_t>(bytes[28]);
    const size_t offset = u32(10);
    // Rows are padded to a multiple of four bytes: width 5 gives 15, rounded up to 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    return bits == 24 && width > 0 && height > 0 && bytes.size() >= offset + stride * height;
}

void BmpImage::Pixel(int x, int y, int rgb[3]) const
{
    const size_t offset = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    // Rows are stored bottom first, so y = 0 reads row height - 1. The caller keeps x and y inside
    // the image.
    const size_t at = offset + stride * (height - 1 - y) + static_cast<size_t>(x) * 3;
    rgb[2] = static_cast<uint8_t>(bytes[at]);
    rgb[1] = static_cast<uint8_t>(bytes[at + 1]);
    rgb[0] = static_cast<uint8_t>(bytes[at + 2]);
}

::testing::AssertionResult ColourNear(const int rgb[3], const int expected[3], int tolerance)
{
    // A difference equal to the tolerance still passes; the first channel beyond it fails the
    // whole colour.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(rgb[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << rgb[0] << "," << rgb[1] << "," << rgb[2] << ") expected (" << expected[0] << ","
                   << expected[1] << "," << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}
