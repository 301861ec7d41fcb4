#pragma once
// Fixed records that linkdesk hands to its host (downloads, status, alarms, transfers). Little-endian,
// packed, sizes asserted; this header stands alone so the 32-bit layout check can compile it.
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif

#pragma pack(push, 1)

// One group of the device-list download.
typedef struct _tagGPSGroupInfo {
    int32_t nGroupID;
    char szName[32];
    int32_t nParentID;
    char szNameEx[64];
} GPSGroupInfo;
static_assert(sizeof(GPSGroupInfo) == 104, "_tagGPSGroupInfo is 104 bytes");

// One device of the device-list download; kept byte for byte by the client, so only the fields the
// library and every reader agree on are named. Bytes 232..855 are laid out by device type.
typedef struct _tagGPSDevInfo {
    int32_t nID;
    char szIDNO[32];
    char szName[32];
    char szShowText[16];
    int32_t nDevType;       // 1 MDVR, 2 mobile terminal, 3 DVR
    int32_t nValue88;
    int32_t nParentID;
    int32_t nOnline;
    int32_t nValue100;
    uint8_t cChnCount;
    uint8_t cValue105;
    char szNameEx[94];
    uint8_t cSettings[8];
    int32_t nValue208;
    int32_t nValue212;
    uint8_t cValues216[4];
    int32_t nValue220;
    uint8_t cReserved224[8];
    uint8_t cByType[624];
} GPSDevInfo;
static_assert(sizeof(GPSDevInfo) == 856, "_tagGPSDevInfo is 856 bytes");

// One user of the user-list download; the rest is carried as received.
typedef struct _tagGPSUserInfo {
    uint32_t nUserID;
    char szName[64];
} GPSUserInfo;
static_assert(sizeof(GPSUserInfo) == 68, "_tagGPSUserInfo is 68 bytes");

// Position, time and state of a vehicle; only the named fields are read by the client.
typedef struct _tagGpsBlock {
    uint32_t nValue0;
    uint32_t nSpeed;        // tenths of km/h in bits 0..13
    int32_t nMileage;       // metres
    uint32_t nHeading;      // degrees in bits 0..8
    uint32_t nStatus;       // bit 0: valid position
    uint8_t cValues20[20];
    int32_t nLongitude;     // millionths of a degree
    int32_t nLatitude;
    uint8_t cValues48[24];
} GpsBlock;
static_assert(sizeof(GpsBlock) == 72, "GpsBlock is 72 bytes");

typedef struct _tagGPSVehiStatus {
    char szDevIDNO[32];
    GpsBlock gps;
} GPSVehiStatus;
static_assert(sizeof(GPSVehiStatus) == 104, "_tagGPSVehiStatus is 104 bytes");

typedef struct _tagGPSAlarmInfo {
    char szDevIDNO[32];
    uint8_t cValues32[36];
    GpsBlock gps;
    uint32_t nAlarmTime;    // packed date-time
    uint16_t wAlarmType;
    int16_t sParam;
    int32_t nParam[4];
    uint8_t cValues164[256];
    int32_t nValue420;
    uint32_t nDateTime;     // packed date-time
    char szText[256];
    uint8_t cValues684[64];
} GPSAlarmInfo;
static_assert(sizeof(GPSAlarmInfo) == 748, "_tagGPSAlarmInfo is 748 bytes");

// The alarm type whose pushed data is the alarm record followed by a device-change notice.
#define GPS_ALARM_TYPE_DEV_CHANGE 131
#define GPS_DEV_CHANGE_NOTICE_BYTES 672u

// What identifies an upgrade file to the data server and the device.
typedef struct _tagUpgradeFileInfo {
    char szName[32];
    uint32_t nFileType;     // 1 or 3
    uint32_t nFileSize;
} UpgradeFileInfo;
static_assert(sizeof(UpgradeFileInfo) == 40, "UpgradeFileInfo is 40 bytes");

// What a transfer announces to the data server.
typedef struct _tagSendBlock {
    uint32_t nKind;         // 1 upgrade file, 2 device upgrade, 3 parameter file, 4 configuration set
    char szDevIDNO[32];
    uint32_t nValue;
    uint8_t cField40[260];  // text, UpgradeFileInfo or u32 size, by kind
    uint8_t cField300[40];  // kind 2: UpgradeFileInfo
} SendBlock;
static_assert(sizeof(SendBlock) == 340, "SendBlock is 340 bytes");

// The server's final word on an upload.
typedef struct _tagUploadResult {
    uint32_t nResult;       // 0 success
    uint32_t nValue4;
    char szDestFile[260];
} UploadResult;
static_assert(sizeof(UploadResult) == 268, "UploadResult is 268 bytes");

#pragma pack(pop)
