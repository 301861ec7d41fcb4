#pragma once
// The committed H.264 test clips (tests/data, copied beside the test programs), cut into access units
// the way a device delivers frames: parameter sets travel with the key frame they precede.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

struct ClipFrame {
    std::string bytes;
    bool key = false;
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    int Length() const { return static_cast<int>(bytes.size()); }
};

// Empty when the clip cannot be read.
std::vector<ClipFrame> LoadClip(const wchar_t* name);

// The BGR pixel of a 24-bit bottom-up BMP file's bytes; false when it is no such BMP.
struct BmpImage {
    int width = 0;
    int height = 0;
    std::string bytes;
    bool Load(const std::wstring& path);
    // Top-down coordinates; {r, g, b}.
    void Pixel(int x, int y, int rgb[3]) const;
};

// Colour within tolerance of the expected one, for messages.
::testing::AssertionResult ColourNear(const int rgb[3], const int expected[3], int tolerance);
