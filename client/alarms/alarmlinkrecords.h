#pragma once
#include <cstdint>

#pragma pack(push, 1)
// One linkage entry: what an alarm type starts (and its end undoes) for a vehicle.
typedef struct _tagAlarmLinkEntry {
    int32_t nValue0;
    int32_t nPreview;  // open the channel in the single-view window
    int32_t nChannel;  // 0-based, when the alarm gives no channel list
    int32_t nValue12;
    int32_t nSound;        // play a sound
    char szSoundFile[32];  // ANSI, in the alarm sound folder
    int32_t nPlayCount;
    int32_t nValue56;
    int32_t nMonitor;  // monitor list and map
    int32_t nRecord;   // record the channel locally
    int16_t sRecordSeconds;
    uint8_t cReserved70[30];
} AlarmLinkEntry;
static_assert(sizeof(AlarmLinkEntry) == 100, "AlarmLinkEntry is 100 bytes");

constexpr int kAlarmLinkEntryCount = 48;

// A vehicle's alarm linkage: armed within a daily window, one entry per alarm kind.
typedef struct _tagAlarmLinkRecord {
    int32_t nValue0;
    int32_t nArmed;
    int32_t nWindowStart;  // seconds after midnight, included
    int32_t nWindowEnd;    // seconds after midnight, included
    AlarmLinkEntry entries[kAlarmLinkEntryCount];
} AlarmLinkRecord;
static_assert(sizeof(AlarmLinkRecord) == 4816, "AlarmLinkRecord is 4816 bytes");
#pragma pack(pop)
