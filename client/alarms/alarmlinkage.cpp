/*
 * Carries out the actions configured for an alarm type when such an alarm starts or ends: preview,
 * sound, vehicle monitoring and recording. OnAlarmStart and OnAlarmEnd turn the type into an entry
 * index and a channel list, then both go through RunLinkage, which drives m_target. Recordings are
 * tracked in m_watcher under a text key of device, channel and stream kind. The armed flag and
 * time window are checked for a start only, so an end is handled outside the window too.
 */
#include "alarms/alarmlinkage.h"
#include <cwchar>
#include "alarms/videotimeoutwatcher.h"

// Maps an alarm type to its position in the record's entries, or -1 for a type without one. Ranges
// map by offset: type 43 gives 8 + 43 - 41 = 10, and type 27 gives 25.
int GetLinkEntryIndex(int type)
{
    if (type >= 19 && type <= 26)
        return type - 19;
    if (type >= 41 && type <= 44)
        return 8 + type - 41;
    if (type >= 27 && type <= 34)
        return 25 + type - 27;
    switch (type) {
    case 2:
        return 16;
    case 4:
        return 17;
    case 6:
        return 18;
    case 10:
        return 19;
    case 11:
        return 20;
    case 14:
        return 21;
    case 15:
        return 22;
    case 18:
        return 23;
    case 9:
        return 24;
    case 46:
        return 33;
    case 47:
        return 34;
    case 3:
        return 35;
    case 48:
        return 36;
    case 49:
        return 37;
    default:
        return -1;
    }
}

// Both ends of the window count: 28800 to 64800 covers 08:00:00 up to and including 18:00:00.
bool IsLinkageArmed(const AlarmLinkRecord& record, int secondsOfDay)
{
    return record.nArmed != 0 && secondsOfDay >= record.nWindowStart && secondsOfDay <= record.nWindowEnd;
}

// Only types 4 and 54, the start and end of the same alarm, carry channel bits: a subValue of 5
// gives channels 0 and 2 and a count of 2. A count of 0 makes the callers use the entry's own
// channel. The array has one extra place for the closing -1.
int GetAlarmChannelList(int alarmType, int16_t subValue, int channels[kMaxLinkChannels + 1])
{
    int count = 0;
    if (alarmType == 4 || alarmType == 54) {
        const uint16_t bits = static_cast<uint16_t>(subValue);
        for (int i = 0; i < kMaxLinkChannels; ++i) {
            if (bits & (1u << i))
                channels[count++] = i;
        }
    }
    channels[count] = -1;
    return count;
}

CString MakeRecordingKey(int deviceId, int channel, int streamKind)
{
    wchar_t key[48] = {};
    _snwprintf(key, 47, L"%d-%d-%d", deviceId, channel, streamKind);
    return CString(key);
}

// Reads back the text MakeRecordingKey writes: "12-3-1" gives 12, 3 and 1. The outputs are written
// only once all three numbers have parsed, so a false return leaves them untouched.
bool ParseRecordingKey(const wchar_t* key, int* deviceId, int* channel, int* streamKind)
{
    if (!key)
        return false;
    long values[3] = {};
    const wchar_t* p = key;
    for (int i = 0; i < 3; ++i) {
        wchar_t* end = nullptr;
        // wcstol would skip leading blanks and take a plus sign; neither occurs in a key, so both
        // are refused here. A minus is allowed, as in "12--1-0" for channel -1.
        if (!(*p == L'-' || (*p >= L'0' && *p <= L'9')))
            return false;
        values[i] = wcstol(p, &end, 10);
        if (end == p || (i < 2 && *end != L'-') || (i == 2 && *end != 0))
            return false;
        p = end + 1;
    }
    *deviceId = static_cast<int>(values[0]);
    *channel = static_cast<int>(values[1]);
    *streamKind = static_cast<int>(values[2]);
    return true;
}

CString GetEntrySoundFile(const AlarmLinkEntry& entry)
{
    const size_t length = strnlen(entry.szSoundFile, sizeof entry.szSoundFile);
    // The field may be full with no terminator; the extra zeroed place ends the wide text in that
    // case.
    wchar_t wide[sizeof entry.szSoundFile + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, entry.szSoundFile, static_cast<int>(length), wide, sizeof entry.szSoundFile);
    // The name is joined to the sound folder: one that could leave it (a separator, a drive colon,
    // "..") names no sound.
    const CString name(wide);
    if (name.FindOneOf(L"\\/:") >= 0 || name.Find(L"..") >= 0)
        return CString();
    return name;
}

int CAlarmLinkage::OnAlarmStart(int deviceId, int alarmType, int16_t subValue, const AlarmLinkRecord& record,
                                int secondsOfDay)
{
    if (!IsLinkageArmed(record, secondsOfDay))
        return -1;
    const int index = GetLinkEntryIndex(alarmType);
    if (index < 0)
        return -1;
    int channels[kMaxLinkChannels + 1];
    const int count = GetAlarmChannelList(alarmType, subValue, channels);
    RunLinkage(deviceId, record.entries[index], channels, count, false);
    return index;
}

int CAlarmLinkage::OnAlarmEnd(int deviceId, int alarmType, int16_t subValue, const AlarmLinkRecord& record)
{
    // An end type is its start type plus 50, so 52 to 99 are taken: 69 maps back to 19 and uses
    // entry 0.
    if (alarmType <= 51 || alarmType >= 100)
        return -1;
    const int index = GetLinkEntryIndex(alarmType - 50);
    if (index < 0)
        return -1;
    int channels[kMaxLinkChannels + 1];
    // The channel list is asked for with the end type itself, which is why GetAlarmChannelList
    // knows 54 as well as 4.
    const int count = GetAlarmChannelList(alarmType, subValue, channels);
    RunLinkage(deviceId, record.entries[index], channels, count, true);
    return index;
}

void CAlarmLinkage::RunLinkage(int deviceId, const AlarmLinkEntry& entry, const int* channels, int count, bool ended)
{
    if (entry.nPreview) {
        if (count == 0) {
            if (ended)
                m_target.CloseChannel(deviceId, entry.nChannel);
            else
                m_target.ShowChannel(deviceId, entry.nChannel, entry);
        }
        for (int i = 0; i < count; ++i) {
            if (ended)
                m_target.CloseChannel(deviceId, channels[i]);
            else
                m_target.ShowChannel(deviceId, channels[i], entry);
        }
    }
    if (entry.nSound) {
        const CString file = GetEntrySoundFile(entry);
        // An entry whose file name is empty or refused neither plays nor stops a sound.
        if (!file.IsEmpty()) {
            if (ended)
                m_target.StopAlarmSound();
            else
                m_target.PlayAlarmSound(file, entry.nPlayCount);
        }
    }
    if (entry.nMonitor)
        m_target.MonitorVehicle(deviceId);
    if (entry.nRecord)
        RunLinkageRecording(deviceId, entry, channels, count, ended);
}

bool CAlarmLinkage::StartRecording(int deviceId, int channel, int seconds)
{
    const CString key = MakeRecordingKey(deviceId, channel, m_nStreamKind);
    // A channel that records already only has its deadline moved; a new one must fit the cap, on
    // both roads.
    if (!m_watcher.Contains(key) && m_target.GetRecordingCount() >= kMaxLinkageRecordings) {
        m_target.ShowRecordingLimit();
        return false;
    }
    // The watcher counts in milliseconds: 30 seconds become 30000.
    m_watcher.Add(key, static_cast<uint32_t>(seconds) * 1000u);
    m_target.SetRecordingState(deviceId, channel, true);
    m_target.ShowRecordingNotice(deviceId, channel, seconds, true);
    return true;
}

void CAlarmLinkage::RunLinkageRecording(int deviceId, const AlarmLinkEntry& entry, const int* channels, int count,
                                        bool ended)
{
    // A negative length becomes 0, as StartRecording's unsigned conversion would turn it into a
    // huge one.
    const int seconds = entry.sRecordSeconds > 0 ? entry.sRecordSeconds : 0;
    if (count == 0) {
        // Without a channel list the end acts on the entry's channel by expiring its key in the
        // watcher.
        if (ended)
            m_watcher.ExpireNow(MakeRecordingKey(deviceId, entry.nChannel, m_nStreamKind));
        else
            StartRecording(deviceId, entry.nChannel, seconds);
        return;
    }
    for (int i = 0; i < count && channels[i] != -1; ++i) {
        if (ended) {
            // With a channel list, a recording the watcher still holds is left to it; only others
            // are removed here.
            if (!m_watcher.Contains(MakeRecordingKey(deviceId, channels[i], m_nStreamKind)))
                m_target.RemoveRecording(deviceId, channels[i]);
        } else if (!StartRecording(deviceId, channels[i], seconds)) {
            // Once the cap refuses a channel the remaining ones are not tried, so the limit is
            // announced once per alarm.
            return;
        }
    }
}
