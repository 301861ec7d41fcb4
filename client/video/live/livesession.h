#pragma once
#include <atomic>
#include <cstdint>
#include <vector>
#include "lock.h"
#include "streamhub.h"
#include "video/core/streamobserver.h"

// One streamhub real-play connection (device, channel, stream) shared by every observer of it:
// opened when the first observer attaches, closed after the last leaves. Attach and detach run on
// the main thread or a tour thread under the session registry's lock; the callbacks on streamhub's
// channel thread.
class CLiveSession {
public:
    static constexpr int kNoStatus = 0xffff;

    CLiveSession();
    virtual ~CLiveSession();
    CLiveSession(const CLiveSession&) = delete;
    CLiveSession& operator=(const CLiveSession&) = delete;

    // Opens the connection for the first observer; a late observer gets the last status at once.
    void AddObserver(CStreamObserver* observer, int deviceId, int channel, int stream);
    // Closes the connection when the last observer is gone.
    void RemoveObserver(CStreamObserver* observer);
    bool IsEmpty();
    int GetObserverCount();

    // Nothing when the device is unknown or a connection is open.
    void Open(int deviceId, int channel, int stream);
    void Close();
    int PlaySound();
    int GetFlowRate(int* rate);

    // What the callbacks do, on streamhub's channel thread.
    void HandleStatus(int code);
    void HandleFrame(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB);

    // The cached stream header: read under the header lock.
    CLock* GetHeaderLock() { return &m_headerLock; }
    const char* GetHeader(int& length) const
    {
        length = m_nHeaderLength;
        return m_pHeader;
    }
    int GetHeaderCapacity() const { return m_nHeaderCapacity; }
    int GetLastStatus() const { return m_nLastStatus; }
    STREAMHUB_HANDLE GetHandle() const { return m_hPlay; }

private:
    static void CALLBACK StatusCallback(int code, void* user);
    static void CALLBACK DataCallback(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh,
                                      void* user);

    STREAMHUB_HANDLE m_hPlay;
    CLock m_observerLock;
    std::vector<CStreamObserver*> m_observers;
    // Written by the channel thread without the observer lock, read by attaching threads.
    std::atomic<int> m_nLastStatus;
    CLock m_headerLock;
    char* m_pHeader;
    int m_nHeaderCapacity;
    int m_nHeaderLength;
};
