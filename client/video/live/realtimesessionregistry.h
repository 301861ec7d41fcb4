#pragma once
#include <map>
#include <string>
#include "cstring.h"
#include "video/live/localrecorder.h"

// The process-wide set of running local recordings, one recorder per "device-channel-flag" (flag 1
// main stream, 0 sub stream). Main thread only; it has no lock. The device tree reads it for each
// channel's recording icon.
class CRealtimeSessionRegistry {
public:
    // Icons the device tree draws for a channel from its entry (flag 0).
    enum : int { kIconNone = 7, kIconWaiting = 10, kIconRecording = 9, kIconFailed = 11 };

    CRealtimeSessionRegistry();
    virtual ~CRealtimeSessionRegistry();
    CRealtimeSessionRegistry(const CRealtimeSessionRegistry&) = delete;
    CRealtimeSessionRegistry& operator=(const CRealtimeSessionRegistry&) = delete;

    static CRealtimeSessionRegistry& GetInstance();

    // Nothing when the key is there or the device is unknown; else a started recorder and the tree
    // told (value 1).
    void Add(int deviceId, int channel, int mainStream, int recordKind);
    // Stops and deletes the key's recorder; the tree is told (value 0) while the device is known.
    void Remove(int deviceId, int channel, int mainStream);
    // Only a recorder this registry holds (the pointer may come from a message posted long ago).
    void RemoveFor(CLocalRecorder* recorder);
    // Whether the pointer is one of this registry's recorders (it is not read).
    bool Holds(const CLocalRecorder* recorder) const;
    // Stops and deletes every recorder; the tree is not told.
    void RemoveAll();

    int Contains(int deviceId, int channel, int mainStream) const;
    int GetEntryStatus(int deviceId, int channel, int mainStream) const;
    int GetEntryFlags(int deviceId, int channel, int mainStream) const;
    CString GetRecordFileName(int deviceId, int channel, int mainStream) const;
    int GetCount() const { return static_cast<int>(m_recorders.size()); }
    // The tree's icon for the channel's (flag 0) entry.
    int GetChannelIcon(int deviceId, int channel) const;

private:
    CLocalRecorder* Find(int deviceId, int channel, int mainStream) const;

    std::map<std::wstring, CLocalRecorder*> m_recorders;
};
