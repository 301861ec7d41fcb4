#pragma once
// Stands alone so the 32-bit layout check can compile it.
#include <cstdint>

// A found recording as the device or server sends it (the kind-16 payload); a search accepts
// nothing shorter.
#pragma pack(push, 1)
struct FileSourceRecord {
    char szFileName[256];
    uint32_t dwBegin;
    uint32_t dwEnd;
    uint8_t cUnused264[32];
    uint32_t dwValue308;  // FileRecord's values, in its order
    uint32_t dwValue312;
    uint32_t dwValue316;
    uint32_t dwValue320;
    uint32_t dwValue324;
};
static_assert(sizeof(FileSourceRecord) == 316, "FileSourceRecord is 316 bytes");
#pragma pack(pop)
enum : uint32_t { FILERECORD_SOURCE_BYTES = sizeof(FileSourceRecord) };
