#pragma once
#include <cstdint>

class CLiveSession;

// A viewer of a live channel (a video cell, a local recorder). The session calls both operations on
// streamhub's channel thread with its observer lock held: they copy or queue and return, and never
// attach to or detach from a session.
class CStreamObserver {
public:
    CStreamObserver() = default;
    virtual ~CStreamObserver() = default;
    CStreamObserver(const CStreamObserver&) = delete;
    CStreamObserver& operator=(const CStreamObserver&) = delete;

    virtual void OnStreamStatus(int code) {}
    virtual void OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB) {}

    // Set by the session registry when it attaches the observer; never cleared.
    CLiveSession* GetSession() const { return m_pSession; }
    void SetSession(CLiveSession* session) { m_pSession = session; }

protected:
    CLiveSession* m_pSession = nullptr;
};
