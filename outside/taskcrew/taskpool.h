#pragma once
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <vector>
#include "taskcrew.h"
#include "workerthread.h"

// One pool: worker threads that share one list of tasks. Each thread walks the list and runs every task
// that is not being run by another thread, so a long Run holds up only its own thread.
class CTaskPool {
public:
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

private:
    struct CEntry {
        CTaskcrewTask* pTask = nullptr;
        DWORD dwRunningThread = 0;  // 0 while no thread runs it
        bool bRemoved = false;
    };

    static uint32_t WorkerProc(void* self);
    void WorkLoop();
    // Runs one pass; true when some task asked for another pass at once.
    bool RunPass();

    uintptr_t m_uHandle;
    std::mutex m_mutex;
    std::condition_variable m_cvRunEnded;
    std::vector<std::shared_ptr<CEntry>> m_vecEntries;
    // Tasks whose Run is under way, by the thread running it. Removal waits on the task, not on
    // its entry: a task that removed and re-added itself inside Run has a fresh entry while the old
    // Run goes on.
    std::map<CTaskcrewTask*, DWORD> m_mapRunning;
    bool m_bStopping;
    HANDLE m_hWake;  // set when the pool stops; the idle pause waits on it
    std::vector<std::unique_ptr<CWorkerThread>> m_vecThreads;
    std::vector<DWORD> m_vecThreadIds;  // written by Start before any other call
};
