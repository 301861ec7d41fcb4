#pragma once
// The record of one found record file as the file search hands it over, and the row the record
// search page keeps for it. Stands alone so the 32-bit layout check can compile it.
#include <cstdint>

#pragma pack(push, 1)
struct RecordFileInfo {
    char szFileName[256];  // path on the device or server, or the local path (ANSI, terminated)
    uint32_t dwYear;
    uint32_t dwMonth;
    uint32_t dwDay;
    uint32_t dwStart;  // second of the day
    uint32_t dwEnd;
    char szDevIdno[32];
    uint32_t dwChannel;  // from 0; 98: a file of several channels
    uint32_t dwSize;     // bytes
    uint32_t dwRecordType;  // 0 normal, 1 alarm
    uint32_t dwLocation;    // as the source reports it (1 on the device); 0 for local records
    uint32_t dwReserved;
};
static_assert(sizeof(RecordFileInfo) == 328, "RecordFileInfo is 328 bytes");

// A found file with the conditions of the search that found it.
struct RecordSearchRow {
    RecordFileInfo info;
    uint32_t dwFileType;  // 1 pictures, 2 recordings, 4 device logs
    uint32_t dwLocation;  // 1 vehicle device, 2 storage server, 3 local disk, 4 download server
};
static_assert(sizeof(RecordSearchRow) == 336, "RecordSearchRow is 336 bytes");
#pragma pack(pop)

enum : uint32_t {
    RECORD_CHANNEL_MULTI = 98,
    RECORD_FILE_PICTURE = 1,
    RECORD_FILE_VIDEO = 2,
    RECORD_FILE_DEVLOG = 4,
    RECORD_LOCATION_DEVICE = 1,
    RECORD_LOCATION_STORAGE = 2,
    RECORD_LOCATION_LOCAL = 3,
    RECORD_LOCATION_DOWNLOAD = 4,
};
