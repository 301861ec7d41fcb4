#pragma once
// The Wi-Fi module's blocks and the entry of its access-point scan (payloads, byte for byte).
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// GET 0x5700, SET 0x5800. Addresses are dotted texts.
struct DevWifiNetBlock {
    char szMac[24];
    char szIp[16];
    char szMask[16];
    char szGateway[16];
    uint8_t reserved[16];
    uint8_t byAddressMode;  // 1 DHCP, 0 static
    uint8_t byEnable;
    uint8_t byDefaultGateway;
};

// GET 0x5900, SET 0x5A00.
struct DevWifiLinkBlock {
    char szSsid[32];
    char szKey[64];
    uint8_t byConnected;  // 1 connected
    uint8_t bySignal;     // 1 to 5
    uint8_t bySecurity;   // 0 none, 1 WEP, 2 WPA/WPA2 802.1x, 3 WPA-PSK/WPA2-PSK
};

// One access point of the GET 0x5600 reply; the payload holds as many as fit, with no count.
struct WifiScanEntry {
    char szSsid[32];
    uint8_t bySecurity;
    uint8_t bySignal;
    uint8_t reserved[2];
};

#pragma pack(pop)

static_assert(sizeof(DevWifiNetBlock) == 91, "Wi-Fi address block");
static_assert(offsetof(DevWifiNetBlock, byAddressMode) == 88, "Wi-Fi address mode");
static_assert(sizeof(DevWifiLinkBlock) == 99, "Wi-Fi link block");
static_assert(offsetof(DevWifiLinkBlock, bySecurity) == 98, "Wi-Fi security type");
static_assert(sizeof(WifiScanEntry) == 36, "Wi-Fi scan entry");
