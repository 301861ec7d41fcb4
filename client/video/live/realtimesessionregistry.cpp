/*
 * Starts and stops local recorders and answers for their state, holding them in a map keyed by
 * device, channel and stream. The map owns its recorders: Add creates them, and Remove or
 * RemoveAll stops and deletes them. Add and Remove also have the device's tree item refreshed, and
 * GetChannelIcon turns a recorder's two states into an icon.
 */
#include "video/live/realtimesessionregistry.h"
#include "devices/devstore.h"
#include "video/live/livesessionregistry.h"
#include "video/core/videoservices.h"

namespace {
CRealtimeSessionRegistry g_recordings;

bool DeviceKnown(int deviceId)
{
    CDevStore& store = CDevStore::GetInstance();
    // The store's lock covers only the lookup; the record found is tested for null and not used
    // after the lock is released.
    CAutoLock guard(store.GetLock());
    return store.FindById(deviceId) != nullptr;
}
}

CRealtimeSessionRegistry::CRealtimeSessionRegistry()
{
    // Made first, so it outlives this registry, whose recorders detach from it at exit.
    CLiveSessionRegistry::GetInstance();
}

CRealtimeSessionRegistry::~CRealtimeSessionRegistry() { RemoveAll(); }

CRealtimeSessionRegistry& CRealtimeSessionRegistry::GetInstance() { return g_recordings; }

CLocalRecorder* CRealtimeSessionRegistry::Find(int deviceId, int channel, int mainStream) const
{
    auto it = m_recorders.find(CLiveSessionRegistry::MakeKey(deviceId, channel, mainStream));
    return it == m_recorders.end() ? nullptr : it->second;
}

void CRealtimeSessionRegistry::Add(int deviceId, int channel, int mainStream, int recordKind)
{
    std::wstring key = CLiveSessionRegistry::MakeKey(deviceId, channel, mainStream);
    // Without the duplicate check the assignment below would overwrite a running recorder's only
    // pointer, and nothing could stop or delete it.
    if (m_recorders.count(key) || !DeviceKnown(deviceId))
        return;
    CLocalRecorder* recorder = new CLocalRecorder;
    recorder->Start(deviceId, channel, mainStream, recordKind);
    m_recorders[key] = recorder;
    // Told after the insertion, so a lookup made during the refresh finds the new entry.
    CVideoServices::Get().RefreshDeviceItem(deviceId, 1);
}

void CRealtimeSessionRegistry::Remove(int deviceId, int channel, int mainStream)
{
    auto it = m_recorders.find(CLiveSessionRegistry::MakeKey(deviceId, channel, mainStream));
    if (it == m_recorders.end())
        return;
    CLocalRecorder* recorder = it->second;
    // Taken out before Stop, so lookups made while it stops or is deleted no longer find it.
    m_recorders.erase(it);
    recorder->Stop();
    delete recorder;
    if (DeviceKnown(deviceId))
        CVideoServices::Get().RefreshDeviceItem(deviceId, 0);
}

bool CRealtimeSessionRegistry::Holds(const CLocalRecorder* recorder) const
{
    // Compares addresses only, so a pointer to a recorder deleted long ago may be passed.
    for (const auto& entry : m_recorders)
        if (entry.second == recorder)
            return true;
    return false;
}

void CRealtimeSessionRegistry::RemoveFor(CLocalRecorder* recorder)
{
    for (const auto& entry : m_recorders) {
        if (entry.second == recorder) {
            // The match proves the recorder is alive before its fields are read. Remove erases the
            // entry and deletes the recorder, so the loop must not go on.
            Remove(recorder->GetDeviceId(), recorder->GetChannel(), recorder->GetMainStream());
            return;
        }
    }
}

void CRealtimeSessionRegistry::RemoveAll()
{
    std::map<std::wstring, CLocalRecorder*> recorders;
    // The swap empties the registry first, so it already reports no recordings while the recorders
    // stop.
    recorders.swap(m_recorders);
    for (auto& entry : recorders) {
        entry.second->Stop();
        delete entry.second;
    }
}

int CRealtimeSessionRegistry::Contains(int deviceId, int channel, int mainStream) const
{
    return Find(deviceId, channel, mainStream) ? 1 : 0;
}

int CRealtimeSessionRegistry::GetEntryStatus(int deviceId, int channel, int mainStream) const
{
    CLocalRecorder* recorder = Find(deviceId, channel, mainStream);
    // 0 stands for a missing entry as well as a stream state of 0; Contains tells them apart.
    return recorder ? recorder->GetStreamState() : 0;
}

int CRealtimeSessionRegistry::GetEntryFlags(int deviceId, int channel, int mainStream) const
{
    CLocalRecorder* recorder = Find(deviceId, channel, mainStream);
    return recorder ? recorder->GetRecordState() : 0;
}

CString CRealtimeSessionRegistry::GetRecordFileName(int deviceId, int channel, int mainStream) const
{
    CLocalRecorder* recorder = Find(deviceId, channel, mainStream);
    return recorder ? recorder->GetFileName() : CString();
}

int CRealtimeSessionRegistry::GetChannelIcon(int deviceId, int channel) const
{
    // Only flag 0 counts, so a channel recorded on its main stream alone gets kIconNone. With an
    // entry, stream state 0 gives 10; otherwise record state 1 gives 9 and any other gives 11.
    CLocalRecorder* recorder = Find(deviceId, channel, 0);
    if (!recorder)
        return kIconNone;
    if (recorder->GetStreamState() == 0)
        return kIconWaiting;
    return recorder->GetRecordState() == 1 ? kIconRecording : kIconFailed;
}
