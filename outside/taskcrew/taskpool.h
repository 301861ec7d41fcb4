#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <map>
#include <vector>
#include "taskcrew.h"
#include "workerthread.h"

// One pool: worker threads that share one list of tasks. A thread walks the list and runs every task
// that is not being run by another thread, so a long Run holds up only its own thread.
// Sleeping: with no task the threads wait until one is added. With tasks, one idle thread (the pacer)
// starts a pass every kPassPauseMs; the other idle threads only look every kCoverMs whether every
// thread is busy (a long Run) and then take over the passes. A Run that asks for more work makes its
// thread pass again at once. The waits are condition variables on a slim lock, which Wine serves in the
// process (futexes) rather than through the wineserver.
class CTaskPool {
public:
    // The pause between passes that found nothing to do, and how often a thread that is not pacing
    // looks whether it must cover for a long Run.
    static constexpr DWORD kPassPauseMs = 10;
    static constexpr DWORD kCoverMs = 50;

    explicit CTaskPool(uintptr_t handle);
    ~CTaskPool();
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;

    // 1 when every thread was made; on 0 the caller still calls Stop.
    int Start(int threads);
    // Joins the threads after the Runs under way; not from a pool thread (1 then).
    int Stop();
    int Add(CTaskcrewTask* task);
    int Remove(CTaskcrewTask* task);
    bool IsPoolThread(DWORD threadId) const;

    // What the threads are doing, for tests: threads waiting with no time-out, waiting to pace the next
    // pass, waiting to look for a long Run; and how often a waiting thread has woken.
    struct CWaitState {
        int nForever;
        int nPacing;
        int nCovering;
        long nWakeups;
    };
    CWaitState WaitState();

private:
    struct CEntry {
        CTaskcrewTask* pTask = nullptr;
        DWORD dwRunningThread = 0;  // 0 while no thread runs it
        bool bRemoved = false;
    };
    enum WaitKind { kForever, kPacing, kCovering };

    static uint32_t WorkerProc(void* self);
    void WorkLoop();
    // Runs one pass; true when some task asked for another pass at once.
    bool RunPass();
    // Waits as the pool's state asks; false when the pool stops. Called and returns with m_lock held.
    bool WaitForWork();

    uintptr_t m_uHandle;
    SRWLOCK m_lock;
    CONDITION_VARIABLE m_cvWork;      // tasks added, pool stopping
    CONDITION_VARIABLE m_cvRunEnded;  // a Run returned (removals wait for it)
    int m_nRemovalsWaiting;
    std::vector<std::shared_ptr<CEntry>> m_vecEntries;
    // Tasks whose Run is under way, by the thread running it. Removal waits on the task, not on
    // its entry: a task that removed and re-added itself inside Run has a fresh entry while the old
    // Run goes on.
    std::map<CTaskcrewTask*, DWORD> m_mapRunning;
    bool m_bStopping;
    int m_nWaiting[3];
    long m_nWakeups;
    std::vector<std::unique_ptr<CWorkerThread>> m_vecThreads;
    std::vector<DWORD> m_vecThreadIds;  // written by Start before any other call
};
