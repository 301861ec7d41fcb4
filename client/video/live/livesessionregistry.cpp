/*
 * Finds or makes the one live session for a device, channel and stream, and deletes it when its
 * last observer leaves. The map owns the sessions. The registry's lock is held through each
 * attach, detach and query, so no session is deleted while another thread is using it through
 * these methods.
 */
#include "video/live/livesessionregistry.h"
#include <cwchar>

namespace {
// Made at static initialisation, so the sessions it still holds close at exit.
[[maybe_unused]] CLiveSessionRegistry& g_registry = CLiveSessionRegistry::GetInstance();
}

CLiveSessionRegistry::CLiveSessionRegistry() {}

CLiveSessionRegistry::~CLiveSessionRegistry()
{
    // Deleting a session closes its connection and drops the observers it still has without a call
    // to them.
    CAutoLock guard(&m_lock);
    for (auto& entry : m_sessions)
        delete entry.second;
    m_sessions.clear();
}

// A function-level static: the recordings' registry touches it while it is made, so this one is
// destroyed after it and its recorders can still detach at exit.
CLiveSessionRegistry& CLiveSessionRegistry::GetInstance()
{
    static CLiveSessionRegistry instance;
    return instance;
}

std::wstring CLiveSessionRegistry::MakeKey(int deviceId, int channel, int stream)
{
    wchar_t key[64];
    // Device 12, channel 3, stream 1 gives "12-3-1". The dashes keep pairs such as 1, 23 and 12, 3
    // apart, and three ints of at most 11 characters fit well within the 64.
    _snwprintf(key, 64, L"%d-%d-%d", deviceId, channel, stream);
    key[63] = 0;
    return key;
}

void CLiveSessionRegistry::AddViewer(int deviceId, int channel, int stream, CStreamObserver* observer)
{
    if (!observer)
        return;
    CAutoLock guard(&m_lock);
    std::wstring key = MakeKey(deviceId, channel, stream);
    auto it = m_sessions.find(key);
    CLiveSession* session = it != m_sessions.end() ? it->second : new CLiveSession;
    // Set before attaching, because AddObserver may already deliver a status to the observer.
    observer->SetSession(session);
    session->AddObserver(observer, deviceId, channel, stream);
    // For a session that is in the map already, emplace changes nothing.
    if (!session->IsEmpty())
        m_sessions.emplace(key, session);
    else if (it == m_sessions.end())
        delete session;
}

void CLiveSessionRegistry::RemoveViewer(int deviceId, int channel, int stream, CStreamObserver* observer)
{
    CAutoLock guard(&m_lock);
    auto it = m_sessions.find(MakeKey(deviceId, channel, stream));
    if (it == m_sessions.end())
        return;
    CLiveSession* session = it->second;
    // Taking out the last observer closes the connection, so the session deleted below is already
    // idle.
    session->RemoveObserver(observer);
    if (session->IsEmpty()) {
        m_sessions.erase(it);
        delete session;
    }
}

int CLiveSessionRegistry::PlaySound(int deviceId, int channel, int stream)
{
    CAutoLock guard(&m_lock);
    auto it = m_sessions.find(MakeKey(deviceId, channel, stream));
    if (it == m_sessions.end())
        return 0;
    it->second->PlaySound();
    return 1;
}

int CLiveSessionRegistry::GetFlowRate(int deviceId, int channel, int stream, int* rate)
{
    CAutoLock guard(&m_lock);
    auto it = m_sessions.find(MakeKey(deviceId, channel, stream));
    if (it == m_sessions.end())
        return 0;
    it->second->GetFlowRate(rate);
    return 1;
}

int CLiveSessionRegistry::GetSessionCount()
{
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_sessions.size());
}

int CLiveSessionRegistry::GetObserverCount(int deviceId, int channel, int stream)
{
    CAutoLock guard(&m_lock);
    auto it = m_sessions.find(MakeKey(deviceId, channel, stream));
    return it == m_sessions.end() ? 0 : it->second->GetObserverCount();
}
