#pragma once
// linkdesk's own wire records besides the exported ones: the login request and answer, the login
// check, the query request bodies and the fixed heads of a few answers. Little-endian, packed, sizes asserted; stands alone so
// the 32-bit layout check can compile it.
#include <cstdint>
#include "../shared/netrecords.h"

#pragma pack(push, 1)

// Login request datagram.
struct LoginRequest {
    NetPackHead head;
    char szVersion[64];
    char szAccount[32];
    char szUser[32];
    char szDigest[256];   // the password's digest
    uint32_t dwValue432;  // 1
    uint8_t cUnused[32];
};
static_assert(sizeof(LoginRequest) == 468, "LoginRequest is 468 bytes");

// Login answer: a success or a redirect holds all of it.
struct LoginAnswer {
    NetPackHead head;
    uint32_t dwLoginValue;
    char szSession[44];
    char szAddrLong[128];  // redirect: the third address tried
    char szAddrMain[32];   // redirect: the first
    char szAddrOther[34];  // redirect: the second
    uint16_t wRedirectPort;
};
static_assert(sizeof(LoginAnswer) == 292, "LoginAnswer is 292 bytes");

// The body of the one-shot login check.
struct CheckLoginBody {
    char szVersion[64];
    uint8_t cUnused64[32];
    char szUser[32];
    char szDigest[256];
    uint32_t dwValue384;  // 1
    uint8_t cUnused388[32];
};
static_assert(sizeof(CheckLoginBody) == 420, "CheckLoginBody is 420 bytes");

// The body of the one-shot free-preset request.
struct FreePresetBody {
    char szDevId[32];
    uint32_t dwValue;
};
static_assert(sizeof(FreePresetBody) == 36, "FreePresetBody is 36 bytes");

// A data sub-packet of an upload: its head, where the block goes, then the block.
struct UploadBlockHead {
    SubPackHead head;
    uint32_t dwOffset;
    uint32_t dwZero;
};
static_assert(sizeof(UploadBlockHead) == 16, "UploadBlockHead is 16 bytes");

// A device's progress notice during a configuration send.
struct DeviceProgress {
    uint32_t dwWhole;
    uint32_t dwDone;
};
static_assert(sizeof(DeviceProgress) == 8, "DeviceProgress is 8 bytes");

// The head of the device-list answer: group records, then device records follow.
struct DeviceListHead {
    uint32_t dwGroups;
    uint32_t dwDevices;
};
static_assert(sizeof(DeviceListHead) == 8, "DeviceListHead is 8 bytes");

// The head of the map-table answer: marker records, then line records follow.
struct MapTableHead {
    uint32_t dwMarkers;
    uint32_t dwLines;
    uint32_t dwValue8;
};
static_assert(sizeof(MapTableHead) == 12, "MapTableHead is 12 bytes");

// The fixed part of the alarm, user-log and transparent-data query bodies; the lists follow.
struct QueryListHead {
    uint32_t dwCount;     // devices (alarm, transparent data) or users (user log)
    uint32_t dwValue4;    // alarm: the number of alarm types; transparent data: the flag; else 0
    uint32_t dwBegin[4];  // QueryTime, unchanged
    uint32_t dwEnd[4];
    uint32_t dwValue88;  // the two values of the Open export, at request bytes 88 and 92
    uint32_t dwValue92;
};
static_assert(sizeof(QueryListHead) == 48, "QueryListHead is 48 bytes");

// The vehicle-track query body.
struct TrackQueryBody {
    char szDevId[32];
    uint32_t dwBegin[4];
    uint32_t dwEnd[4];
    uint32_t dwValue1;
    uint32_t dwValue2;
    uint32_t dwValue3;
};
static_assert(sizeof(TrackQueryBody) == 76, "TrackQueryBody is 76 bytes");

// The fixed part of the track-in-fence query body; the values follow.
struct FenceQueryHead {
    uint32_t dwCount;
    uint32_t dwBegin[4];
    uint32_t dwEnd[4];
    uint32_t dwValue1;
    uint32_t dwValue2;
    uint8_t cUnused44[4];
    char szText1[256];
    char szText2[256];
    uint8_t cUnused560[32];
};
static_assert(sizeof(FenceQueryHead) == 592, "FenceQueryHead is 592 bytes");

#pragma pack(pop)
