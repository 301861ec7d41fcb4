#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One linkage entry: what an alarm type starts (and its end undoes) for a vehicle.
typedef struct _tagAlarmLinkEntry {
    int32_t nValue0;
    int32_t nPreview;      // open the channel in the single-view window
    int32_t nChannel;      // 0-based, when the alarm gives no channel list
    int32_t nStreamType;   // of the preview: 0 main stream, 1 sub stream
    int32_t nSound;        // play a sound
    char szSoundFile[32];  // ANSI, in the alarm sound folder
    int32_t nPlayCount;
    int32_t nValue56;
    int32_t nMonitor;  // monitor list and map
    int32_t nRecord;   // record the channel locally
    int16_t sRecordSeconds;
    uint8_t cReserved70[2];
    int32_t nAutoClose;  // the preview closes itself after the seconds below
    uint16_t wAutoCloseSeconds;
    uint8_t cReserved78[22];
} AlarmLinkEntry;
static_assert(sizeof(AlarmLinkEntry) == 100, "AlarmLinkEntry is 100 bytes");
static_assert(offsetof(AlarmLinkEntry, nStreamType) == 12, "stream type at 12");
static_assert(offsetof(AlarmLinkEntry, nAutoClose) == 72, "auto-close flag at 72");
static_assert(offsetof(AlarmLinkEntry, wAutoCloseSeconds) == 76, "auto-close seconds at 76");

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
