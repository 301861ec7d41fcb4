#pragma once
// Fixed wire records of the directory, data and media servers. Little-endian, packed, sizes asserted;
// this header stands alone so the 32-bit layout check can compile it.
#include <cstdint>

#pragma pack(push, 1)

// The control header in front of every request and answer, datagram or stream.
struct NetPackHead {
    uint8_t cMark;        // '#'
    uint8_t cVersion;     // 8
    uint16_t wSequence;   // an answer repeats the request's
    uint8_t cResult;      // 0 in requests; in answers 0 = success, else the server's code
    uint8_t cType;        // request class
    uint16_t wCommand;    // an answer carries the request's command + 1
    uint32_t dwTotal;     // whole packet, header included
    char szSession[32];   // zero-padded; may be exactly 32 characters
    uint8_t cSessionEnd;  // 0, terminates a 32-character session
    uint8_t cReserved[3];
};
static_assert(sizeof(NetPackHead) == 48, "NetPackHead is 48 bytes");

// The header of one sub-packet of a stream: "@@@dc", 0x40 | kind, length including these 8 bytes.
struct SubPackHead {
    char szMark[5];
    uint8_t cKind;
    uint16_t wLength;
};
static_assert(sizeof(SubPackHead) == 8, "SubPackHead is 8 bytes");

// What a channel asks for: carried in address requests and data requests.
struct ChannelBlock {
    uint32_t dwKind;       // 1 live/snapshot, 2 listen/device search, 3 talkback/download, 4 broadcast, 5 playback
    char szDevId[32];      // at most 31 characters
    uint8_t cFields[328];  // per kind; unused bytes 0
};
static_assert(sizeof(ChannelBlock) == 364, "ChannelBlock is 364 bytes");

// The server a channel is sent to, as the directory server answers it.
struct SvrRecord {
    uint8_t cUnused0[4];
    char szAddrA[128];
    char szAddrB[32];
    char szAddrC[32];  // may be empty
    uint8_t cUnused1[2];
    uint16_t wPort;
    uint8_t cUnused2[4];
};
static_assert(sizeof(SvrRecord) == 204, "SvrRecord is 204 bytes");

// Address request datagram (type 3, command 1 or 18).
struct AddrRequestPack {
    NetPackHead head;
    uint32_t dwRequestKind;
    ChannelBlock block;
};
static_assert(sizeof(AddrRequestPack) == 416, "AddrRequestPack is 416 bytes");

// Data-connection request (type 3, command 5).
struct DataRequestPack {
    NetPackHead head;
    ChannelBlock block;
};
static_assert(sizeof(DataRequestPack) == 412, "DataRequestPack is 412 bytes");

// After the sub-packet head of a data sub-packet: a value and the kind of what follows.
struct DataValueHead {
    uint32_t dwValue;
    uint32_t dwKind;
};
static_assert(sizeof(DataValueHead) == 8, "DataValueHead is 8 bytes");
// Where a data sub-packet's value head and its payload start.
constexpr uint32_t kValueHeadAt = sizeof(SubPackHead);
constexpr uint32_t kPayloadAt = sizeof(SubPackHead) + sizeof(DataValueHead);

// A sub-packet that carries one result: an error (its code) or a media result notice.
struct ResultSubPack {
    SubPackHead head;
    uint32_t dwResult;
};
static_assert(sizeof(ResultSubPack) == 12, "ResultSubPack is 12 bytes");

#pragma pack(pop)

// Sub-packet kinds in use.
enum : int {
    SUBPACK_AUDIO = 4,
    SUBPACK_MEDIA_RESULT = 5,
    SUBPACK_KEEPALIVE = 6,
    SUBPACK_CLIENT_CLOSE = 8,
    SUBPACK_AUDIO_HEADER = 12,
    SUBPACK_COMPLETE = 14,
    SUBPACK_ERROR = 15,
    SUBPACK_DATA = 16,
    SUBPACK_PLAY_CONTROL = 21,
    SUBPACK_DEVICE_LIST = 22,
    SUBPACK_DEVICE_STATUS = 23,
};

enum : uint8_t { NETPACK_MARK = '#', NETPACK_VERSION = 8 };
enum : uint8_t { NETPACK_TYPE_MEDIA = 3, NETPACK_TYPE_SEARCH = 4 };
