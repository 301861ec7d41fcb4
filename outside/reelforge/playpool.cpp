#include "playpool.h"
#include <algorithm>
#include "logwriter.h"
#include "workerthread.h"

// A worker: its tasks, the ones due for a turn in order, and the variable it sleeps on. Everything
// here is under the pool's one lock; a turn itself runs without it.
struct CPlayWorker {
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
    std::vector<CPlayPool::Task*> tasks;
    std::deque<CPlayPool::Task*> ready;
    bool sleeping = false;
    // Keeps the module loaded until the thread has left its code (the decoder's library is unloaded
    // when its last user goes).
    HMODULE module = nullptr;
};

namespace {
CRITICAL_SECTION g_lock;
std::vector<CPlayWorker*> g_workers;
thread_local const CPlayPool::Task* t_turn = nullptr;
// The worker whose thread this is; null on any other thread.
thread_local CPlayWorker* t_worker = nullptr;

int WorkerLimit()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int cores = static_cast<int>(info.dwNumberOfProcessors);
    return std::max(2, std::min(cores, CPlayPool::kMostWorkers));
}

}

void CPlayPool::Queue(CPlayWorker* worker, Task* task)
{
    task->m_bTimed = false;
    if (task->m_bQueued)
        return;
    task->m_bQueued = true;
    worker->ready.push_back(task);
    if (worker->sleeping)
        WakeConditionVariable(&worker->wake);
}

CPlayPool& CPlayPool::Instance()
{
    static CPlayPool pool;
    return pool;
}

CPlayPool::CPlayPool() { InitializeCriticalSection(&g_lock); }

bool CPlayPool::Add(Task* task)
{
    if (!task->m_hEnded)
        task->m_hEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!task->m_hEnded)
        return false;
    EnterCriticalSection(&g_lock);
    CPlayWorker* worker = nullptr;
    if (static_cast<int>(g_workers.size()) < WorkerLimit()) {
        auto* fresh = new CPlayWorker;
        HANDLE thread = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(&CPlayPool::WorkerRoutine), &fresh->module)) {
            thread = CreateThread(nullptr, 0, &CPlayPool::WorkerRoutine, fresh, 0, nullptr);
            if (!thread)
                FreeLibrary(fresh->module);
        }
        if (thread) {
            CloseHandle(thread);
            g_workers.push_back(fresh);
            worker = fresh;
        } else {
            delete fresh;
        }
    }
    if (!worker && !g_workers.empty()) {
        worker = *std::min_element(g_workers.begin(), g_workers.end(),
                                   [](const CPlayWorker* a, const CPlayWorker* b) { return a->tasks.size() < b->tasks.size(); });
    }
    if (worker) {
        task->m_pWorker = worker;
        worker->tasks.push_back(task);
    }
    LeaveCriticalSection(&g_lock);
    return worker != nullptr;
}

void CPlayPool::Wake(Task* task)
{
    EnterCriticalSection(&g_lock);
    CPlayWorker* worker = task->m_pWorker;
    if (worker && !task->m_bFinishing) {
        if (task->m_bRunning)
            task->m_bWokenWhileRunning = true;
        else
            Queue(worker, task);
    }
    LeaveCriticalSection(&g_lock);
}

void CPlayPool::Finish(Task* task, void (*released)(void*), void* context)
{
    EnterCriticalSection(&g_lock);
    CPlayWorker* worker = task->m_pWorker;
    if (!worker) {
        LeaveCriticalSection(&g_lock);
        return;  // never added, or ended already
    }
    task->m_bFinishing = true;
    if (t_turn == task) {
        // The worker ends it once this turn is over; the caller goes on with its turn.
        task->m_pfnReleased = released;
        task->m_pReleasedContext = context;
        LeaveCriticalSection(&g_lock);
        return;
    }
    if (t_worker == worker) {
        // Another task's turn on the same worker ends this one (it cannot be running): waiting for
        // the worker would wait for ourselves, and this is the thread its last turn belongs on.
        worker->tasks.erase(std::find(worker->tasks.begin(), worker->tasks.end(), task));
        if (task->m_bQueued)
            worker->ready.erase(std::find(worker->ready.begin(), worker->ready.end(), task));
        task->m_bQueued = false;
        task->m_bTimed = false;
        task->m_pWorker = nullptr;
        LeaveCriticalSection(&g_lock);
        task->EndOnWorker();
        return;
    }
    if (!task->m_bRunning)
        Queue(worker, task);
    HANDLE ended = task->m_hEnded;
    LeaveCriticalSection(&g_lock);
    if (WaitServingSentMessages(ended, 5000) != WAIT_OBJECT_0) {
        CLogWriter::GetInstance()->Write(2, TEXT("a play task did not end within 5 s; waiting for it"));
        WaitServingSentMessages(ended, INFINITE);
    }
}

bool CPlayPool::InOwnTurn(const Task* task) { return t_turn == task; }

int CPlayPool::GetWorkerCount()
{
    EnterCriticalSection(&g_lock);
    const int count = static_cast<int>(g_workers.size());
    LeaveCriticalSection(&g_lock);
    return count;
}

CPlayPool::Task::~Task()
{
    if (m_hEnded)
        CloseHandle(m_hEnded);
}

DWORD WINAPI CPlayPool::WorkerRoutine(void* self)
{
    auto* worker = static_cast<CPlayWorker*>(self);
    t_worker = worker;
    EnterCriticalSection(&g_lock);
    for (;;) {
        // The tasks whose time has come join the others due.
        const ULONGLONG now = GetTickCount64();
        DWORD sleep = INFINITE;
        for (Task* task : worker->tasks) {
            if (!task->m_bTimed)
                continue;
            if (task->m_qwDue <= now)
                Queue(worker, task);
            else
                sleep = std::min<DWORD>(sleep, static_cast<DWORD>(task->m_qwDue - now));
        }
        if (worker->ready.empty()) {
            if (worker->tasks.empty()) {
                // Nothing left to play: the thread goes, and a new task gets a new one.
                g_workers.erase(std::find(g_workers.begin(), g_workers.end(), worker));
                break;
            }
            worker->sleeping = true;
            SleepConditionVariableCS(&worker->wake, &g_lock, sleep);
            worker->sleeping = false;
            continue;
        }
        Task* task = worker->ready.front();
        worker->ready.pop_front();
        task->m_bQueued = false;
        if (!task->m_bFinishing) {
            task->m_bRunning = true;
            task->m_bWokenWhileRunning = false;
            LeaveCriticalSection(&g_lock);
            t_turn = task;
            const DWORD next = task->RunSlice();
            t_turn = nullptr;
            EnterCriticalSection(&g_lock);
            task->m_bRunning = false;
            if (!task->m_bFinishing) {
                if (task->m_bWokenWhileRunning || next == 0) {
                    Queue(worker, task);
                } else if (next != INFINITE) {
                    task->m_bTimed = true;
                    task->m_qwDue = GetTickCount64() + next;
                }
                continue;
            }
        }
        // Its last turn. The task may go as soon as it is told it has ended: nothing of it is used after.
        worker->tasks.erase(std::find(worker->tasks.begin(), worker->tasks.end(), task));
        task->m_pWorker = nullptr;
        task->m_bTimed = false;
        void (*released)(void*) = task->m_pfnReleased;
        void* context = task->m_pReleasedContext;
        HANDLE ended = task->m_hEnded;
        LeaveCriticalSection(&g_lock);
        task->EndOnWorker();
        if (released)
            released(context);
        else
            SetEvent(ended);
        EnterCriticalSection(&g_lock);
    }
    LeaveCriticalSection(&g_lock);
    HMODULE module = worker->module;
    delete worker;
    FreeLibraryAndExitThread(module, 0);
}
