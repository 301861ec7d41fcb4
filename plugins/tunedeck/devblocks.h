#pragma once
// The device's parameter blocks as the panel keeps them and sends them: the payloads of the parameter
// frames, byte for byte. Numbers inside a block are little-endian; texts are in the ANSI code page and
// end with a zero inside their field when they are shorter than it (a device may fill a field whole).
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// The fixed head of a parameter frame; its multi-byte fields and the checksum after the payload are
// big-endian, so they are kept as bytes.
struct DevParamFrameHead {
    uint8_t magic[4];   // AB BA 3A A3
    uint8_t byHead1;    // 1
    uint8_t wHead2[2];  // 1
    uint8_t command[4];
    uint8_t byHead3;  // 1
    uint8_t payloadLength[2];
};

// Identity and equipment (GET 0x2000, SET 0x2100).
struct DevSysInfoBlock {
    char szDevName[56];
    char szSerial[16];
    char szHardwareVer[32];
    char szSoftwareVer[41];
    uint8_t byVideoIn;
    uint8_t byVideoOut;
    uint8_t byAudioIn;
    uint8_t byAudioOut;
    uint8_t byAlarmIn;
    uint8_t byAlarmOut;
    char szStatus[76];
    uint8_t byLanguage;     // 2 Chinese, 1 English
    uint8_t byVideoFormat;  // 0 PAL, 1 NTSC
    uint8_t bySdCards;
    uint8_t byHardDisks;
};

// The device's clock (GET 0x0300, SET 0x0400).
struct DevTimeBlock {
    uint16_t wYear;
    uint8_t byMonth;
    uint8_t byDay;
    uint8_t byHour;
    uint8_t byMinute;
    uint8_t bySecond;
};

// The mobile network module (GET 0x5100, SET 0x5200).
struct Dev3gBlock {
    uint8_t byEnable;
    uint8_t byConnected;
    char szWanIp[16];
    uint8_t bySignal;  // 0 to 5
    uint8_t byReserved;
    char szModule[17];
    uint8_t byOperator;  // 0 WCDMA, 2 CDMA2000
};

// Power mode and what starts at power-on (GET 0x6600, SET 0x6500).
struct DevPowerBlock {
    uint8_t byMode;  // 0 normal, 1 low power
    uint8_t byDial3g;
    uint8_t byNetworkOff;
    uint8_t byWifiOn;
    uint8_t byAudioOn;
};

// Audio encoding (GET 0x1500).
struct DevAudioEncodeBlock {
    uint8_t byAudioOn;
    uint8_t reserved1[6];
    uint8_t byEncodeType;
    uint8_t reserved2;
};

// One time span of a weekly schedule; the alarm schedule leaves the preset byte alone.
struct DevTimeBucket {
    uint8_t byStartHour;
    uint8_t byStartMinute;
    uint8_t byStartSecond;
    uint8_t byEndHour;
    uint8_t byEndMinute;
    uint8_t byEndSecond;
    uint8_t byPreset;  // 1 to 63
};

// A weekday's four spans and whether any of them was entered.
struct DevDaySchedule {
    DevTimeBucket buckets[4];
    uint8_t byEnable;
};

// One channel's record week, Sunday first.
struct DevRecordChannel {
    uint8_t byChannel;
    DevDaySchedule days[7];
    uint8_t byReserved;
};

// The record schedule of four channels (GET 0x1D00, SET 0x1E00).
struct DevRecordBlock {
    DevRecordChannel channels[4];
    uint8_t reserved[12];
    uint8_t byUpload[4];  // upload after recording, channels 1 to 4
};

// One camera stream's encoding; the sub stream's record leaves the name alone.
struct DevStreamRecord {
    uint8_t byChannel;  // 0 to 3
    char szName[65];
    uint8_t byResolution;   // 0 QCIF, 1 CIF, 3 Half D1, 4 D1
    uint8_t byBitrateMode;  // 0 variable, 1 constant
    uint8_t byFrameRate;    // 1 to 30
    uint16_t wIFrame;       // 1 to 149
    uint8_t reserved1[2];
    uint16_t wBitrate;  // kbit/s, 32 to 4000
    uint8_t reserved2;
};

// The streams of four channels (GET 0x1700): the main streams, then the sub streams. A write (SET
// 0x1800) carries one channel's main record followed by its sub record.
struct DevStreamBlock {
    DevStreamRecord main[4];
    DevStreamRecord sub[4];
};

// One channel's on-screen time and title, placed in pixels of the picture.
struct DevOsdRecord {
    uint8_t byChannel;
    uint8_t byShowTime;
    uint8_t reserved1[3];
    uint16_t wTimeX;
    uint16_t wTimeY;
    uint8_t byShowTitle;
    uint8_t reserved2[3];
    uint16_t wTitleX;
    uint16_t wTitleY;
    char szTitle[64];
};

// The on-screen display of four channels (GET 0x1100; SET 0x1200 carries one record).
struct DevOsdBlock {
    DevOsdRecord channels[4];
};

// One alarm input: its week (the buckets' preset bytes unused) and what it sets off. Only bits 0 to 3
// of the masks mean outputs or channels 1 to 4.
struct DevAlarmInputRecord {
    uint8_t byInput;  // 0 to 3
    uint8_t byEnable;
    char szName[18];
    DevDaySchedule days[7];
    uint32_t dwOutputs;
    uint8_t byOutputTime;  // seconds
    uint32_t dwSnapshotChannels;
    uint8_t bySnapshots;
    uint32_t dwRecordChannels;
    uint8_t byRecordTime;  // seconds
    uint8_t byBuzzer;
    uint8_t reserved1;
    uint8_t byEmail;
    uint8_t reserved2[4];
    uint8_t byContact;  // 0 normally open, 1 normally closed
    uint8_t byArmed;
    uint8_t byScanInterval;  // seconds
};

// The four alarm inputs (GET 0x2500; SET 0x2600 carries one record).
struct DevAlarmBlock {
    DevAlarmInputRecord inputs[4];
};

#pragma pack(pop)

static_assert(sizeof(DevParamFrameHead) == 14, "frame head");
static_assert(sizeof(DevSysInfoBlock) == 231, "device information block");
static_assert(offsetof(DevSysInfoBlock, byVideoIn) == 145, "video inputs");
static_assert(offsetof(DevSysInfoBlock, szStatus) == 151, "status text");
static_assert(offsetof(DevSysInfoBlock, byLanguage) == 227, "terminal language");
static_assert(sizeof(DevTimeBlock) == 7, "time block");
static_assert(sizeof(Dev3gBlock) == 38, "mobile network block");
static_assert(offsetof(Dev3gBlock, bySignal) == 18, "signal level");
static_assert(offsetof(Dev3gBlock, byOperator) == 37, "operator");
static_assert(sizeof(DevPowerBlock) == 5, "power block");
static_assert(sizeof(DevAudioEncodeBlock) == 9, "audio encoding block");
static_assert(offsetof(DevAudioEncodeBlock, byEncodeType) == 7, "encoding type");
static_assert(sizeof(DevTimeBucket) == 7, "time bucket");
static_assert(sizeof(DevDaySchedule) == 29, "day schedule");
static_assert(sizeof(DevRecordChannel) == 205, "record channel");
static_assert(sizeof(DevRecordBlock) == 836, "record block");
static_assert(offsetof(DevRecordBlock, reserved) == 820, "record block tail");
static_assert(offsetof(DevRecordBlock, byUpload) == 832, "upload switches");
static_assert(sizeof(DevStreamRecord) == 76, "stream record");
static_assert(offsetof(DevStreamRecord, byResolution) == 66, "resolution");
static_assert(offsetof(DevStreamRecord, wIFrame) == 69, "I-frame interval");
static_assert(offsetof(DevStreamRecord, wBitrate) == 73, "bitrate");
static_assert(sizeof(DevStreamBlock) == 608, "stream block");
static_assert(sizeof(DevOsdRecord) == 81, "OSD record");
static_assert(offsetof(DevOsdRecord, wTitleX) == 13, "title position");
static_assert(offsetof(DevOsdRecord, szTitle) == 17, "title text");
static_assert(sizeof(DevOsdBlock) == 324, "OSD block");
static_assert(sizeof(DevAlarmInputRecord) == 248, "alarm input");
static_assert(offsetof(DevAlarmInputRecord, dwOutputs) == 223, "alarm outputs");
static_assert(offsetof(DevAlarmInputRecord, dwSnapshotChannels) == 228, "snapshot channels");
static_assert(offsetof(DevAlarmInputRecord, dwRecordChannels) == 233, "record channels");
static_assert(offsetof(DevAlarmInputRecord, byBuzzer) == 238, "buzzer");
static_assert(offsetof(DevAlarmInputRecord, byEmail) == 240, "mail");
static_assert(offsetof(DevAlarmInputRecord, byContact) == 245, "contact type");
static_assert(offsetof(DevAlarmInputRecord, byScanInterval) == 247, "scan interval");
static_assert(sizeof(DevAlarmBlock) == 992, "alarm block");

#pragma pack(push, 1)
// The automatic restart (GET 0x1B00, SET 0x1C00).
struct DevMaintainBlock {
    uint8_t byAutoRestart;    // 0 or 1
    uint32_t dwRestartDay;    // 0 Sunday ... 6 Saturday, 7 every day
    uint32_t dwRestartTime;   // seconds since midnight, whole hours
};
#pragma pack(pop)
static_assert(sizeof(DevMaintainBlock) == 9, "maintenance block");
static_assert(offsetof(DevMaintainBlock, dwRestartTime) == 5, "restart time");
