#pragma once
// The device's file searches: the criteria a search sends and the entries its replies list. Numbers
// are little-endian; paths are ANSI, "/"-separated, and end with a zero only when shorter than their field.
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// A day's time range on one channel and the first entry wanted (GET 0x2D00 and 0x2E00).
struct DeviceSearchCriteria {
    uint8_t byChannel;  // 0-based
    uint8_t byKind;     // 0x7F recordings, 0x1F pictures
    uint16_t wStartYear;
    uint8_t byStartMonth;
    uint8_t byStartDay;
    uint8_t byStartHour;
    uint8_t byStartMinute;
    uint8_t byStartSecond;
    uint16_t wEndYear;
    uint8_t byEndMonth;
    uint8_t byEndDay;
    uint8_t byEndHour;
    uint8_t byEndMinute;
    uint8_t byEndSecond;
    uint32_t dwFirst;  // 1-based
};

// The head of a search reply; the entries follow it.
struct DeviceSearchReplyHead {
    uint32_t dwTotal;
    uint32_t dwCount;
};

// A moment as a search entry carries it.
struct DeviceSearchTime {
    uint16_t wYear;
    uint8_t byMonth;
    uint8_t byDay;
    uint8_t byHour;
    uint8_t byMinute;
    uint8_t bySecond;
};

// One recording found.
struct RecordSearchEntry {
    char szPath[128];
    DeviceSearchTime start;
    DeviceSearchTime end;
    int32_t nSize;
    uint8_t byReserved;
};

// One picture found.
struct SnapshotSearchEntry {
    char szPath[128];
    DeviceSearchTime time;
    int32_t nSize;
    uint8_t byReserved;
};

#pragma pack(pop)

static_assert(sizeof(DeviceSearchCriteria) == 20, "search criteria");
static_assert(offsetof(DeviceSearchCriteria, wEndYear) == 9, "search end");
static_assert(offsetof(DeviceSearchCriteria, dwFirst) == 16, "first entry wanted");
static_assert(sizeof(DeviceSearchReplyHead) == 8, "search reply head");
static_assert(sizeof(DeviceSearchTime) == 7, "search time");
static_assert(sizeof(RecordSearchEntry) == 147, "record entry");
static_assert(offsetof(RecordSearchEntry, nSize) == 142, "record size");
static_assert(sizeof(SnapshotSearchEntry) == 140, "snapshot entry");
static_assert(offsetof(SnapshotSearchEntry, nSize) == 135, "snapshot size");
