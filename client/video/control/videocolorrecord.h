#pragma once
#include <cstdint>

// The picture colour of a camera as the message centre carries it: five signed values.
#pragma pack(push, 4)
struct VideoColorRecord {
    int32_t nExposure;    // 0..255
    int32_t nBrightness;  // 0..255
    int32_t nContrast;    // -127..127
    int32_t nHue;         // -127..127
    int32_t nSaturation;  // 0..255
};
#pragma pack(pop)
static_assert(sizeof(VideoColorRecord) == 20, "VideoColorRecord is 20 bytes");
