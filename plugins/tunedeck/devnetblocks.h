#pragma once
// The wired network, mail and time server blocks of the device (payloads, byte for byte).
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// GET 0x0500, SET 0x0600. Addresses are dotted texts.
struct DevNetBlock {
    char szMac[24];
    char szIp[16];
    char szMask[16];
    char szGateway[16];
    uint8_t reserved1[16];
    uint8_t byAddressMode;  // 1 static
    uint8_t reserved2[93];
    char szDns1[16];
    char szDns2[16];
    uint8_t reserved3[4];
    uint16_t wHttpPort;
};

// GET 0x1300, SET 0x1400.
struct DevMailBlock {
    int32_t nEnable;
    char szServer[64];
    int32_t nPort;
    char szUser[64];
    char szPassword[32];
    char szSender[32];
    char szTitle[64];
    char szReceiver1[64];
    char szReceiver2[64];
    char szReceiver3[64];
};

// GET 0x0F00, SET 0x1000.
struct DevNtpBlock {
    uint8_t byEnable;
    uint8_t reserved[2];
    char szServer[81];
};

#pragma pack(pop)

static_assert(sizeof(DevNetBlock) == 220, "network block");
static_assert(offsetof(DevNetBlock, byAddressMode) == 88, "address mode");
static_assert(offsetof(DevNetBlock, szDns1) == 182, "first DNS");
static_assert(offsetof(DevNetBlock, wHttpPort) == 218, "HTTP port");
static_assert(sizeof(DevMailBlock) == 456, "mail block");
static_assert(offsetof(DevMailBlock, szReceiver3) == 392, "third receiver");
static_assert(sizeof(DevNtpBlock) == 84, "time server block");
