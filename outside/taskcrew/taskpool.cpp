#include "taskpool.h"
#include <algorithm>

namespace {
// Exclusive hold of a slim lock for one scope.
class CHold {
public:
    explicit CHold(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CHold() { ReleaseSRWLockExclusive(&m_lock); }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    SRWLOCK& m_lock;
};
}

CTaskPool::CTaskPool(uintptr_t handle)
    : m_uHandle(handle), m_nRemovalsWaiting(0), m_bStopping(false), m_nWaiting{0, 0, 0}, m_nWakeups(0)
{
    InitializeSRWLock(&m_lock);
    InitializeConditionVariable(&m_cvWork);
    InitializeConditionVariable(&m_cvRunEnded);
}

CTaskPool::~CTaskPool() { Stop(); }

int CTaskPool::Start(int threads)
{
    for (int i = 0; i < threads; ++i) {
        auto t = std::make_unique<CWorkerThread>();
        if (!t->Start(&CTaskPool::WorkerProc, this))
            return 0;
        m_vecThreadIds.push_back(t->GetThreadId());
        m_vecThreads.push_back(std::move(t));
    }
    return 1;
}

int CTaskPool::Stop()
{
    if (IsPoolThread(GetCurrentThreadId()))
        return 1;
    {
        CHold hold(m_lock);
        m_bStopping = true;
        for (auto& e : m_vecEntries) {
            e->bRemoved = true;
            InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&e->pTask->m_uPoolWord[0]), nullptr);
        }
        m_vecEntries.clear();
    }
    WakeAllConditionVariable(&m_cvWork);
    for (auto& t : m_vecThreads)
        t->Stop(10000);
    m_vecThreads.clear();
    return 0;
}

bool CTaskPool::IsPoolThread(DWORD threadId) const
{
    return std::find(m_vecThreadIds.begin(), m_vecThreadIds.end(), threadId) != m_vecThreadIds.end();
}

int CTaskPool::Add(CTaskcrewTask* task)
{
    if (!task)
        return 1;
    bool wakeAll;
    {
        CHold hold(m_lock);
        if (m_bStopping)
            return 1;
        // The first pool word marks membership, so one task cannot sit in two pools and run twice at once.
        void* previous = InterlockedCompareExchangePointer(
            reinterpret_cast<void* volatile*>(&task->m_uPoolWord[0]), reinterpret_cast<void*>(m_uHandle), nullptr);
        if (previous != nullptr)
            return 1;
        auto entry = std::make_shared<CEntry>();
        entry->pTask = task;
        m_vecEntries.push_back(entry);
        // Threads that slept for want of tasks must all come back to pace or cover; one woken thread
        // alone would leave the others asleep for good, and nobody to cover for a long Run.
        wakeAll = m_nWaiting[kForever] > 0;
    }
    // Its first Run comes with the next pass; a pool that had no task wakes for it.
    if (wakeAll)
        WakeAllConditionVariable(&m_cvWork);
    else
        WakeConditionVariable(&m_cvWork);
    return 0;
}

int CTaskPool::Remove(CTaskcrewTask* task)
{
    CHold hold(m_lock);
    auto it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(),
                           [task](const std::shared_ptr<CEntry>& e) { return e->pTask == task; });
    if (it == m_vecEntries.end())
        return 1;
    std::shared_ptr<CEntry> entry = *it;
    m_vecEntries.erase(it);
    entry->bRemoved = true;
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&task->m_uPoolWord[0]), nullptr);
    // From inside its own Run the task removes itself: waiting here would wait for ourselves.
    DWORD self = GetCurrentThreadId();
    for (;;) {
        auto running = m_mapRunning.find(task);
        if (running == m_mapRunning.end() || running->second == self)
            return 0;
        ++m_nRemovalsWaiting;
        SleepConditionVariableSRW(&m_cvRunEnded, &m_lock, INFINITE, 0);
        --m_nRemovalsWaiting;
    }
}

CTaskPool::CWaitState CTaskPool::WaitState()
{
    CHold hold(m_lock);
    return CWaitState{m_nWaiting[kForever], m_nWaiting[kPacing], m_nWaiting[kCovering], m_nWakeups};
}

uint32_t CTaskPool::WorkerProc(void* self)
{
    static_cast<CTaskPool*>(self)->WorkLoop();
    return 0;
}

void CTaskPool::WorkLoop()
{
    AcquireSRWLockExclusive(&m_lock);
    for (;;) {
        if (m_bStopping)
            break;
        ReleaseSRWLockExclusive(&m_lock);
        bool again = RunPass();
        AcquireSRWLockExclusive(&m_lock);
        if (!again && !WaitForWork())
            break;
    }
    ReleaseSRWLockExclusive(&m_lock);
}

bool CTaskPool::WaitForWork()
{
    for (;;) {
        if (m_bStopping)
            return false;
        WaitKind kind;
        DWORD timeout;
        if (m_vecEntries.empty()) {
            kind = kForever;
            timeout = INFINITE;
        } else if (m_nWaiting[kPacing] == 0) {
            kind = kPacing;
            timeout = kPassPauseMs;
        } else {
            kind = kCovering;
            timeout = kCoverMs;
        }
        ++m_nWaiting[kind];
        BOOL signalled = SleepConditionVariableSRW(&m_cvWork, &m_lock, timeout, 0);
        --m_nWaiting[kind];
        ++m_nWakeups;
        if (m_bStopping)
            return false;
        if (m_vecEntries.empty())
            continue;
        // A task was added, or the pause is over: pass. A thread that looked for a long Run passes only
        // when no other thread is waiting to pace, that is when every other thread is busy.
        if (signalled || kind != kCovering || m_nWaiting[kPacing] == 0)
            return true;
    }
}

bool CTaskPool::RunPass()
{
    std::vector<std::shared_ptr<CEntry>> pass;
    {
        CHold hold(m_lock);
        pass = m_vecEntries;
    }
    bool again = false;
    DWORD me = GetCurrentThreadId();
    for (auto& entry : pass) {
        CTaskcrewTask* task;
        {
            CHold hold(m_lock);
            if (m_bStopping)
                return false;
            // A task that removed and re-added itself inside its Run has a new entry while the old Run goes on.
            if (entry->bRemoved || entry->dwRunningThread != 0 || m_mapRunning.count(entry->pTask))
                continue;
            entry->dwRunningThread = me;
            task = entry->pTask;
            m_mapRunning.emplace(task, me);
        }
        int result = TASKCREW_RUN_IDLE;
        try {
            result = task->Run();
        } catch (...) {
            // An exception must not end the worker thread (and with it the process); the task stays.
        }
        // The task may be gone now (removed and deleted from inside its Run): only the entry is touched.
        bool removalWaits;
        {
            CHold hold(m_lock);
            entry->dwRunningThread = 0;
            m_mapRunning.erase(task);
            removalWaits = m_nRemovalsWaiting > 0;
        }
        if (removalWaits)
            WakeAllConditionVariable(&m_cvRunEnded);
        if (result == TASKCREW_RUN_AGAIN)
            again = true;
    }
    return again;
}
