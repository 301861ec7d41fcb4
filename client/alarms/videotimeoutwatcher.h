#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include "lock.h"
#include "workerthread.h"

// The deadlines of timed local recordings, keyed "device-channel-stream", and the operator's idle
// time, watched by one worker thread that runs a pass every 2000 ms. Both callbacks run on that
// thread: they must not wait for the main thread (post to it instead).
class CVideoTimeoutWatcher {
public:
    static constexpr DWORD kPassMs = 2000;
    // Result ignored. `span` points at the entry's span (its first registration up to now) in ms.
    using ExpiryCallback = int (*)(void* user, const wchar_t* key, const uint32_t* span);
    using IdleCallback = int (*)(void* user);
    // What the idle test reads: the idle time in ms (0 switches the report off) and the tick of the
    // operator's last input. Called on the watcher's thread.
    using IdleIntervalSource = uint32_t (*)();
    using InputStampSource = uint32_t (*)();

    CVideoTimeoutWatcher();
    virtual ~CVideoTimeoutWatcher();
    CVideoTimeoutWatcher(const CVideoTimeoutWatcher&) = delete;
    CVideoTimeoutWatcher& operator=(const CVideoTimeoutWatcher&) = delete;

    static CVideoTimeoutWatcher& GetInstance();

    // 0 when a thread runs already or cannot be made; non-zero when started.
    int Start();
    // Signals the thread and waits for it without limit; no callback runs after it returns.
    void Stop();
    bool IsRunning() const { return m_thread.IsRunning(); }
    void SetExpiryCallback(ExpiryCallback callback, void* user);
    void SetIdleCallback(IdleCallback callback, void* user);
    void SetIdleSources(IdleIntervalSource interval, InputStampSource inputStamp);

    // 1 when the key was new, 0 when its deadline moved (earlier or later; the registration stays).
    int Add(const wchar_t* key, uint32_t durationMs);
    // 1 when the key existed: it is reported at the next pass.
    int ExpireNow(const wchar_t* key);
    bool Contains(const wchar_t* key);
    // For tests: deadline and span of a key; false when absent.
    bool GetEntry(const wchar_t* key, uint32_t* deadline, uint32_t* span);
    size_t GetCount();

    // One pass: report and forget the expired entries, then the idle test. The worker runs it;
    // tests call it directly on the test clock.
    void RunPass();

private:
    struct Entry {
        uint32_t deadline;
        uint32_t span;
    };

    static uint32_t WorkerLoop(void* self);

    CLock m_lock;
    std::map<std::wstring, Entry> m_entries;
    CWorkerThread m_thread;
    CLock m_callbackLock;  // the four callback values, read at each use
    ExpiryCallback m_pfnExpiry;
    void* m_pExpiryUser;
    IdleCallback m_pfnIdle;
    void* m_pIdleUser;
    IdleIntervalSource m_pfnIdleInterval;
    InputStampSource m_pfnInputStamp;
};
