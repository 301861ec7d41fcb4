#pragma once
// The device model's fixed records: the device record as the device-list download delivers it (kept
// byte for byte), its per-type layouts, the device-change notice and the poll-group file records.
// Little-endian, packed, sizes asserted; stands alone for the 32-bit layout check.
#include <cstddef>
#include <cstdint>
#include "linkdeskrecords.h"

// The downloaded `_tagGPSDevInfo` is the device object's record unchanged.
typedef GPSDevInfo DevInfoRecord;

// Byte indexes into DevInfoRecord::cSettings (record bytes 200..207) and cValues216 (216..219).
enum : int {
    DEVINFO_PROTOCOL_KIND = 0,   // 200
    DEVINFO_STATUS_VALUE = 2,    // 202, signed
    DEVINFO_SUB_TYPE = 3,        // 203
    DEVINFO_FIXED_FLAG = 6,      // 206
    DEVINFO_FIXED_MAP_TYPE = 7,  // 207
    DEVINFO_SERVICE_FLAG = 0,    // 216
    DEVINFO_SERVICE_KEPT = 1,    // 217
    DEVINFO_SERVICE_MONTHS = 2,  // 218, signed
    DEVINFO_SERVICE_DAYS = 3,    // 219, signed
};

// Overlays of the record's per-type bytes (DevInfoRecord::cByType, record bytes 232..855). They alias
// the byte array they are laid over.
#define VX_DEV_ALIAS __attribute__((may_alias))

#pragma pack(push, 1)

// Type 1, mobile digital video recorder.
struct VX_DEV_ALIAS DevInfoMdvrPart {
    uint8_t cIoCount;      // 232
    uint8_t cSensorCount;  // 233
    uint8_t cReserved234[2];
    char szChnName[12][16];    // 236
    char szIoName9[4][16];     // 428: IO 9-12
    char szIoName1[8][16];     // 492: IO 1-8
    char szSensorName[4][16];  // 620
    char szText684[16];        // filled by the change notice, not read
    char szBrand[16];          // 700
    char szPlateType[16];      // 716
    char szVehiUse[16];        // 732
    char szCompany[16];        // 748
    char szDriverName[16];     // 764
    char szDriverPhone[16];    // 780
    char szCompanyEx[60];      // 796
};
static_assert(sizeof(DevInfoMdvrPart) == 624, "type 1 part is 624 bytes");
static_assert(232 + offsetof(DevInfoMdvrPart, szChnName) == 236, "type 1 channel names at 236");
static_assert(232 + offsetof(DevInfoMdvrPart, szIoName1) == 492, "type 1 IO 1-8 at 492");
static_assert(232 + offsetof(DevInfoMdvrPart, szSensorName) == 620, "type 1 sensors at 620");
static_assert(232 + offsetof(DevInfoMdvrPart, szCompanyEx) == 796, "type 1 company extension at 796");

// Type 3, DVS.
struct VX_DEV_ALIAS DevInfoDvsPart {
    char szChnName[12][16];  // 232
    uint8_t cReserved424[64];
    char szIoName[12][16];     // 488
    char szSensorName[4][16];  // 680
    char szDriverName[16];     // 744
    char szDriverPhone[16];    // 760
    uint8_t cIoCount;          // 776
    uint8_t cSensorCount;      // 777
    uint8_t cReserved778[78];
};
static_assert(sizeof(DevInfoDvsPart) == 624, "type 3 part is 624 bytes");
static_assert(232 + offsetof(DevInfoDvsPart, szIoName) == 488, "type 3 IO names at 488");
static_assert(232 + offsetof(DevInfoDvsPart, szSensorName) == 680, "type 3 sensors at 680");
static_assert(232 + offsetof(DevInfoDvsPart, cIoCount) == 776, "type 3 IO count at 776");

// Type 2, mobile terminal.
struct VX_DEV_ALIAS DevInfoMobilePart {
    uint8_t cKindA;     // 232
    char szText19[19];  // 233
    char szText16[16];  // 252
    uint8_t cReserved268[64];
    char szLongText[256];  // 332
    int32_t nKindB;        // 588
    uint8_t cReserved592[264];
};
static_assert(sizeof(DevInfoMobilePart) == 624, "type 2 part is 624 bytes");
static_assert(232 + offsetof(DevInfoMobilePart, szLongText) == 332, "type 2 long text at 332");
static_assert(232 + offsetof(DevInfoMobilePart, nKindB) == 588, "type 2 kind B at 588");

static_assert(offsetof(GPSDevInfo, cSettings) == 200 && offsetof(GPSDevInfo, cValues216) == 216 &&
                  offsetof(GPSDevInfo, nValue220) == 220 && offsetof(GPSDevInfo, cByType) == 232,
              "the device record's fixed fields");

// The device-change notice that alarm type 131 carries after its alarm record.
struct AlarmPayload131 {
    int32_t nValue0;
    char szName[32];           // 4
    char szIDNO[32];           // 36
    int32_t nDevType;          // 68
    uint8_t cChnCount;         // 72
    uint8_t cIoCount;          // 73
    uint8_t cSensorCount;      // 74
    uint8_t cIconKind;         // 75
    char szChnName[12][16];    // 76
    char szIoName9[4][16];     // 268: IO 9-12
    char szIoName1[8][16];     // 332: IO 1-8
    char szSensorName[4][16];  // 460
    int32_t nParentID;         // 524
    int32_t nOnline;           // 528
    char szSimCard[16];        // 532
    char szText548[16];
    char szBrand[16];        // 564
    char szPlateType[16];    // 580
    char szVehiUse[16];      // 596
    char szCompany[16];      // 612
    char szDriverName[16];   // 628
    char szDriverPhone[16];  // 644
    int32_t nAbility;        // 660
    uint8_t cService[4];     // 664: flag, kept byte, months, days
    int32_t nServiceStart;   // 668
};
static_assert(sizeof(AlarmPayload131) == 672, "AlarmPayload131 is 672 bytes");
static_assert(offsetof(AlarmPayload131, szIoName1) == 332 && offsetof(AlarmPayload131, nParentID) == 524 &&
                  offsetof(AlarmPayload131, szDriverPhone) == 644 && offsetof(AlarmPayload131, nAbility) == 660,
              "notice offsets");

// GroupInfo.ini: one group record, then its entries.
struct PollGroupRecord {
    char szName[32];
    int32_t nCount;
};
static_assert(sizeof(PollGroupRecord) == 36, "poll group record is 36 bytes");

struct PollGroupEntryRecord {
    int32_t nDevID;
    int32_t nChannel;
};
static_assert(sizeof(PollGroupEntryRecord) == 8, "poll group entry is 8 bytes");

#pragma pack(pop)
