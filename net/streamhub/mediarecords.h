#pragma once
// The wire records of streamhub's channels: the channel block of each kind (ChannelBlock's fields
// by kind), the server search request and the frame sub-packets. Little-endian, packed, sizes
// asserted; stands alone so the 32-bit layout check can compile it.
#include <cstdint>
#include "../shared/netrecords.h"

#pragma pack(push, 1)

// Kinds 1 (live video, snapshot) and 2 (listen), and the first 48 bytes of a media request.
struct LiveChannelBlock {
    uint32_t dwKind;
    char szDevId[32];
    uint32_t dwChannel;
    uint32_t dwStream;  // 0 for a snapshot
    uint8_t cUnused[320];
};
static_assert(sizeof(LiveChannelBlock) == 364, "LiveChannelBlock is 364 bytes");

// Kind 2: a record search on the device.
struct DeviceSearchBlock {
    uint32_t dwKind;
    char szDevId[32];
    uint32_t dwChannel;
    uint32_t dwYear;
    uint32_t dwMonth;
    uint32_t dwDay;
    uint16_t wRecordType;
    uint16_t wFileKind;
    uint32_t dwBeginSecond;
    uint32_t dwEndSecond;
    uint8_t cUnused[300];
};
static_assert(sizeof(DeviceSearchBlock) == 364, "DeviceSearchBlock is 364 bytes");

// Kind 3: a file download; the file's values come from its FileRecord.
struct DownloadBlock {
    uint32_t dwKind;
    char szDevId[32];
    char szFileName[256];
    uint32_t dwBegin;
    uint32_t dwEnd;
    char szFileDevId[32];
    uint32_t dwValue308;
    uint32_t dwValue312;
    uint32_t dwValue316;
    uint32_t dwValue320;
    uint32_t dwValue324;
    uint32_t dwOffsetHigh;  // 0
    uint32_t dwOffset;      // the bytes the local file holds already: the transfer goes on from there
    uint32_t dwReserved;
};
static_assert(sizeof(DownloadBlock) == 364, "DownloadBlock is 364 bytes");

// Kind 5: a remote playback.
struct PlaybackBlock {
    uint32_t dwKind;
    char szDevId[32];
    uint32_t dwValue320;
    uint32_t dwValue324;
    uint8_t cUnused44[4];
    uint32_t dwExtra;
    uint32_t dwPositionMs;
    uint32_t dwServerValue;
    uint32_t dwKeyFramesOnly;
    char szFileName[256];
    uint8_t cUnused320[44];
};
static_assert(sizeof(PlaybackBlock) == 364, "PlaybackBlock is 364 bytes");

// A time in a server search request.
struct SearchTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wZero4;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wZero14;
};
static_assert(sizeof(SearchTime) == 16, "SearchTime is 16 bytes");

// The body of a server search request, after its 48-byte head.
struct ServerSearchBody {
    char szDevId[32];
    uint32_t dwChannel;
    uint32_t dwRecordType;
    SearchTime begin;
    SearchTime end;
    uint8_t cUnused[16];
};
static_assert(sizeof(ServerSearchBody) == 88, "ServerSearchBody is 88 bytes");

// A playback's data sub-packet: heads, then the frame's bytes.
struct MediaFrameHead {
    SubPackHead head;
    DataValueHead value;
    uint32_t dwFrameKind;  // 2 for the file's header
    uint32_t dwValue20;
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
};
static_assert(sizeof(MediaFrameHead) == 32, "MediaFrameHead is 32 bytes");

// An audio sub-packet, either way: heads, then the encoded block.
struct AudioFrameHead {
    SubPackHead head;
    uint32_t dwZero;
    uint32_t dwLength;
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
};
static_assert(sizeof(AudioFrameHead) == 24, "AudioFrameHead is 24 bytes");

// A play-control sub-packet of a playback.
struct PlayControlPack {
    SubPackHead head;
    uint32_t dwCommand;  // 1: key frames only or all
    uint32_t dwKeyFramesOnly;
};
static_assert(sizeof(PlayControlPack) == 16, "PlayControlPack is 16 bytes");

// A broadcast's device status sub-packet.
struct DeviceStatusPack {
    SubPackHead head;
    char szDevId[36];
    uint32_t dwStatus;
};
static_assert(sizeof(DeviceStatusPack) == 48, "DeviceStatusPack is 48 bytes");

// The directory server's answer to an address request.
struct AddrAnswerPack {
    NetPackHead head;
    SvrRecord record;
    uint32_t dwAudioCodec;
};
static_assert(sizeof(AddrAnswerPack) == 256, "AddrAnswerPack is 256 bytes");

// The header at the start of a recorded file, as far as playback reads it.
struct RecordFileHead {
    uint8_t cUnused[24];
    uint32_t dwStartLow;  // the first frame's time stamp
    uint32_t dwStartHigh;
    uint8_t cRest[88];
};
static_assert(sizeof(RecordFileHead) == 120, "RecordFileHead is 120 bytes");

#pragma pack(pop)
