#pragma once
#include <cstdint>
#include "alarms/alarmlinkrecords.h"
#include "cstring.h"

class CVideoTimeoutWatcher;

constexpr int kMaxLinkChannels = 12;
constexpr int kMaxLinkageRecordings = 64;

// The entry an alarm type starts or ends (its end is the type + 50), -1 for none.
int GetLinkEntryIndex(int alarmType);
// Armed, and the time of day (seconds after midnight) inside the window, both ends included.
bool IsLinkageArmed(const AlarmLinkRecord& record, int secondsOfDay);
// Types 4 and 54: the channels whose bits 0 to 11 of the sub-value are set, rising; -1 ends the list.
// Every other type: an empty list. Returns the count.
int GetAlarmChannelList(int alarmType, int16_t subValue, int channels[kMaxLinkChannels + 1]);
// "%d-%d-%d" of device id, channel and stream kind.
CString MakeRecordingKey(int deviceId, int channel, int streamKind);
// The inverse; false unless the text is three decimal numbers joined by '-'.
bool ParseRecordingKey(const wchar_t* key, int* deviceId, int* channel, int* streamKind);
// The entry's sound file name widened, bounded by its field.
CString GetEntrySoundFile(const AlarmLinkEntry& entry);

// What a linkage entry reaches in the rest of the client. Main thread.
class CAlarmLinkTarget {
public:
    virtual ~CAlarmLinkTarget() {}
    virtual void ShowChannel(int deviceId, int channel, const AlarmLinkEntry& entry) = 0;
    virtual void CloseChannel(int deviceId, int channel) = 0;
    virtual void PlayAlarmSound(const CString& file, int count) = 0;
    virtual void StopAlarmSound() = 0;
    // Monitor list and map.
    virtual void MonitorVehicle(int deviceId) = 0;
    virtual int GetRecordingCount() = 0;
    // The event record and the recording's start (unless it runs) or stop.
    virtual void SetRecordingState(int deviceId, int channel, bool start) = 0;
    virtual void ShowRecordingNotice(int deviceId, int channel, int seconds, bool start) = 0;
    // The message that no more than 64 recordings may run.
    virtual void ShowRecordingLimit() = 0;
    virtual void RemoveRecording(int deviceId, int channel) = 0;
};

// Runs one entry of a vehicle's linkage as a start or an end: preview, sound, monitor, recording,
// in this order. Timed recordings are watched under their key in the watcher.
class CAlarmLinkage {
public:
    CAlarmLinkage(CAlarmLinkTarget& target, CVideoTimeoutWatcher& watcher, int streamKind)
        : m_target(target), m_watcher(watcher), m_nStreamKind(streamKind)
    {
    }

    // A start runs only while armed; an end always runs, so it undoes a start outside the window.
    // Returns the entry run, -1 for none.
    int OnAlarmStart(int deviceId, int alarmType, int16_t subValue, const AlarmLinkRecord& record, int secondsOfDay);
    int OnAlarmEnd(int deviceId, int alarmType, int16_t subValue, const AlarmLinkRecord& record);
    void RunLinkage(int deviceId, const AlarmLinkEntry& entry, const int* channels, int count, bool ended);

private:
    void RunLinkageRecording(int deviceId, const AlarmLinkEntry& entry, const int* channels, int count, bool ended);
    bool StartRecording(int deviceId, int channel, int seconds);

    CAlarmLinkTarget& m_target;
    CVideoTimeoutWatcher& m_watcher;
    int m_nStreamKind;
};
