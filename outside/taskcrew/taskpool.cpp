#include "taskpool.h"
#include <algorithm>

namespace {
// Pause after a pass with nothing urgent: short enough for polling channels, long enough not to spin.
constexpr DWORD kIdlePauseMs = 5;
}

CTaskPool::CTaskPool(uintptr_t handle)
    : m_uHandle(handle), m_bStopping(false), m_hWake(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

CTaskPool::~CTaskPool()
{
    Stop();
    if (m_hWake)
        CloseHandle(m_hWake);
}

int CTaskPool::Start(int threads)
{
    if (!m_hWake)
        return 0;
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
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bStopping = true;
        for (auto& e : m_vecEntries) {
            e->bRemoved = true;
            InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&e->pTask->m_uPoolWord[0]), nullptr);
        }
        m_vecEntries.clear();
    }
    SetEvent(m_hWake);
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
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_bStopping)
        return 1;
    // The first pool word marks membership, so one task cannot sit in two pools and run twice at once.
    void* previous = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&task->m_uPoolWord[0]),
                                                       reinterpret_cast<void*>(m_uHandle), nullptr);
    if (previous != nullptr)
        return 1;
    auto entry = std::make_shared<CEntry>();
    entry->pTask = task;
    m_vecEntries.push_back(entry);
    return 0;
}

int CTaskPool::Remove(CTaskcrewTask* task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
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
    m_cvRunEnded.wait(lock, [&] {
        auto running = m_mapRunning.find(task);
        return running == m_mapRunning.end() || running->second == self;
    });
    return 0;
}

uint32_t CTaskPool::WorkerProc(void* self)
{
    static_cast<CTaskPool*>(self)->WorkLoop();
    return 0;
}

void CTaskPool::WorkLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_bStopping)
                return;
        }
        bool again = RunPass();
        DWORD pause = again ? 0 : kIdlePauseMs;
        if (WaitForSingleObject(m_hWake, pause) == WAIT_OBJECT_0)
            return;
    }
}

bool CTaskPool::RunPass()
{
    std::vector<std::shared_ptr<CEntry>> pass;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        pass = m_vecEntries;
    }
    bool again = false;
    DWORD me = GetCurrentThreadId();
    for (auto& entry : pass) {
        CTaskcrewTask* task;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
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
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            entry->dwRunningThread = 0;
            m_mapRunning.erase(task);
        }
        m_cvRunEnded.notify_all();
        if (result == TASKCREW_RUN_AGAIN)
            again = true;
    }
    return again;
}
