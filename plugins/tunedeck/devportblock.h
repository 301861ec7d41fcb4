#pragma once
// The ports the device offers its services on (payload, byte for byte). Every field is a port, 0: not set.
#include <stddef.h>
#include <stdint.h>

const int kPortBindChannels = 16;
const int kPortBindSessions = 4;

#pragma pack(push, 1)

// GET 0x6800, SET 0x6700.
struct DevPortBindBlock {
    uint16_t wRegister;
    uint16_t wUpgrade;
    uint16_t wMainStream[kPortBindChannels];
    uint16_t wSubStream[kPortBindChannels];
    uint16_t wTalk;
    uint16_t wListen;
    uint16_t wAudio[kPortBindChannels];
    uint16_t wSearch[kPortBindSessions];
    uint16_t wDownload[kPortBindSessions];
    uint16_t wPlayback[kPortBindSessions];
    uint16_t wSnapshot[kPortBindSessions];
};

#pragma pack(pop)

static_assert(sizeof(DevPortBindBlock) == 136, "port binding block");
static_assert(offsetof(DevPortBindBlock, wTalk) == 68, "talk port");
static_assert(offsetof(DevPortBindBlock, wAudio) == 72, "audio listening ports");
static_assert(offsetof(DevPortBindBlock, wSearch) == 104, "search ports");
static_assert(offsetof(DevPortBindBlock, wSnapshot) == 128, "snapshot ports");
