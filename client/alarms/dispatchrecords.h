#pragma once
#include <cstdint>

#pragma pack(push, 1)
// The dispatch command's block: a fresh key, kind 1, the point in millionths of a degree and the text
// in the ANSI code page (NUL-terminated).
struct DispatchBlock {
    char szKey[40];
    uint32_t nKind;
    int32_t nLongitude;
    int32_t nLatitude;
    char szText[256];
};
#pragma pack(pop)
static_assert(sizeof(DispatchBlock) == 308, "dispatch block");
