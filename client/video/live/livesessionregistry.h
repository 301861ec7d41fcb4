#pragma once
#include <map>
#include <string>
#include "lock.h"
#include "video/live/livesession.h"

// The process-wide index of live sessions by "device-channel-stream" (stream 0 main, 1 sub). Viewers
// attach and detach here, from the main thread and the tour threads. Lock order: this registry's lock,
// then a session's observer lock, then the observer's own lock.
class CLiveSessionRegistry {
public:
    CLiveSessionRegistry();
    virtual ~CLiveSessionRegistry();
    CLiveSessionRegistry(const CLiveSessionRegistry&) = delete;
    CLiveSessionRegistry& operator=(const CLiveSessionRegistry&) = delete;

    static CLiveSessionRegistry& GetInstance();

    void AddViewer(int deviceId, int channel, int stream, CStreamObserver* observer);
    void RemoveViewer(int deviceId, int channel, int stream, CStreamObserver* observer);
    // 0 when there is no session; else the session's answer is passed on and the result is 1.
    int PlaySound(int deviceId, int channel, int stream);
    int GetFlowRate(int deviceId, int channel, int stream, int* rate);

    int GetSessionCount();
    // The observers of a key's session, 0 when there is none.
    int GetObserverCount(int deviceId, int channel, int stream);

    static std::wstring MakeKey(int deviceId, int channel, int stream);

private:
    CLock m_lock;
    std::map<std::wstring, CLiveSession*> m_sessions;
};
