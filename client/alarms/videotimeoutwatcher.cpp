/*
 * Remembers a 32-bit tick deadline for each key, reports and forgets the keys whose time has
 * passed, and reports an idle operator. Callers change the map under m_lock. The worker wakes
 * every kPassMs, and RunPass copies the callbacks under m_callbackLock, releases it, then walks
 * the map under m_lock; the idle test comes last, outside both blocks. An entry's deadline minus
 * its span is the tick at which its key was first added.
 */
#include "alarms/videotimeoutwatcher.h"
#include "timeutil.h"

CVideoTimeoutWatcher::CVideoTimeoutWatcher()
    : m_pfnExpiry(nullptr), m_pExpiryUser(nullptr), m_pfnIdle(nullptr), m_pIdleUser(nullptr),
      m_pfnIdleInterval(nullptr), m_pfnInputStamp(nullptr)
{
}

CVideoTimeoutWatcher::~CVideoTimeoutWatcher() { Stop(); }

CVideoTimeoutWatcher& CVideoTimeoutWatcher::GetInstance()
{
    static CVideoTimeoutWatcher watcher;
    return watcher;
}

int CVideoTimeoutWatcher::Start() { return m_thread.Start(&CVideoTimeoutWatcher::WorkerLoop, this); }

void CVideoTimeoutWatcher::Stop() { m_thread.Stop(INFINITE); }

// The function and its user pointer change under one lock, so a pass never pairs a new function
// with an old pointer. A pass that has already copied the old pair may still call it after this
// returns.
void CVideoTimeoutWatcher::SetExpiryCallback(ExpiryCallback callback, void* user)
{
    CAutoLock guard(&m_callbackLock);
    m_pfnExpiry = callback;
    m_pExpiryUser = user;
}

void CVideoTimeoutWatcher::SetIdleCallback(IdleCallback callback, void* user)
{
    CAutoLock guard(&m_callbackLock);
    m_pfnIdle = callback;
    m_pIdleUser = user;
}

void CVideoTimeoutWatcher::SetIdleSources(IdleIntervalSource interval, InputStampSource inputStamp)
{
    CAutoLock guard(&m_callbackLock);
    m_pfnIdleInterval = interval;
    m_pfnInputStamp = inputStamp;
}

int CVideoTimeoutWatcher::Add(const wchar_t* key, uint32_t durationMs)
{
    if (!key)
        return 0;
    CAutoLock guard(&m_lock);
    const uint32_t now = GetTickNow();
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        m_entries[key] = Entry{now + durationMs, durationMs};
        return 1;
    }
    // The registration tick (deadline - span) stays where it was.
    Entry& entry = found->second;
    const uint32_t deadline = now + durationMs;
    // For example, a key added at tick 1000 for 5000 ms has deadline 6000. Added again at 4000 for
    // 5000 ms, it gets deadline 9000 and span 8000, and 9000 - 8000 is still 1000.
    entry.span += deadline - entry.deadline;
    entry.deadline = deadline;
    return 0;
}

int CVideoTimeoutWatcher::ExpireNow(const wchar_t* key)
{
    if (!key)
        return 0;
    CAutoLock guard(&m_lock);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return 0;
    const uint32_t now = GetTickNow();
    // The span moves with the deadline: deadline 6000 and span 5000 become 3000 and 2000 at tick
    // 3000, so the next pass finds at least 2000 ms elapsed.
    found->second.span += now - found->second.deadline;
    found->second.deadline = now;
    return 1;
}

bool CVideoTimeoutWatcher::Contains(const wchar_t* key)
{
    if (!key)
        return false;
    CAutoLock guard(&m_lock);
    return m_entries.count(key) != 0;
}

bool CVideoTimeoutWatcher::GetEntry(const wchar_t* key, uint32_t* deadline, uint32_t* span)
{
    CAutoLock guard(&m_lock);
    auto found = key ? m_entries.find(key) : m_entries.end();
    if (found == m_entries.end())
        return false;
    if (deadline)
        *deadline = found->second.deadline;
    if (span)
        *span = found->second.span;
    return true;
}

size_t CVideoTimeoutWatcher::GetCount()
{
    CAutoLock guard(&m_lock);
    return m_entries.size();
}

void CVideoTimeoutWatcher::RunPass()
{
    ExpiryCallback expiry;
    void* expiryUser;
    IdleCallback idle;
    void* idleUser;
    IdleIntervalSource intervalSource;
    InputStampSource stampSource;
    {
        CAutoLock guard(&m_callbackLock);
        expiry = m_pfnExpiry;
        expiryUser = m_pExpiryUser;
        idle = m_pfnIdle;
        idleUser = m_pIdleUser;
        intervalSource = m_pfnIdleInterval;
        stampSource = m_pfnInputStamp;
    }
    {
        CAutoLock guard(&m_lock);
        const uint32_t now = GetTickNow();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            // Measured from the registration tick, so a deadline beyond the 32-bit wrap of the tick
            // count waits for its time instead of expiring at once.
            const uint32_t registered = it->second.deadline - it->second.span;
            if (static_cast<uint32_t>(now - registered) < it->second.span) {
                ++it;
                continue;
            }
            const uint32_t span = it->second.span;
            const std::wstring key = it->first;
            // The entry goes before the callback runs, so a key that the callback adds again is a
            // new registration and waits for a later pass. m_lock stays held meanwhile, so Add on
            // another thread waits for the callback.
            it = m_entries.erase(it);
            if (expiry)
                expiry(expiryUser, key.c_str(), &span);
            // The callback may have added or removed keys: go on after the one just reported.
            it = m_entries.upper_bound(key);
        }
    }
    if (!idle || !intervalSource || !stampSource)
        return;
    const uint32_t interval = intervalSource();
    // No idle state is kept, so the callback runs on each pass for as long as the test holds.
    if (interval != 0 && HasTickElapsed(stampSource(), interval))
        idle(idleUser);
}

uint32_t CVideoTimeoutWatcher::WorkerLoop(void* self)
{
    CVideoTimeoutWatcher* watcher = static_cast<CVideoTimeoutWatcher*>(self);
    // The wait for the stop event is also the pause between passes, so a stop cuts the pause
    // short. Any result but a timeout ends the loop.
    while (WaitForSingleObject(watcher->m_thread.GetStopEvent(), kPassMs) == WAIT_TIMEOUT)
        watcher->RunPass();
    return 0;
}
