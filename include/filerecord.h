#pragma once
// The record of one found recording, handed to the host by streamhub's search callback and back by the
// host to start a download or a playback: part of streamhub's interface. Stands alone so the 32-bit
// layout check can compile it.
#include <assert.h>  // static_assert in C11
#include <stdint.h>

#pragma pack(push, 1)
typedef struct FileRecord {
    char szFileName[256];  // as the source names it, zero-terminated
    uint32_t dwYear;       // of the search
    uint32_t dwMonth;
    uint32_t dwDay;
    uint32_t dwBegin;  // from the source record
    uint32_t dwEnd;
    char szDevId[32];     // of the search, zero-terminated
    uint32_t dwValue308;  // channel
    uint32_t dwValue312;  // file size in bytes
    uint32_t dwValue316;
    uint32_t dwValue320;  // 1 for a file on the device, else the source's value
    uint32_t dwValue324;
} FileRecord;
static_assert(sizeof(FileRecord) == 328, "FileRecord is 328 bytes");
#pragma pack(pop)
