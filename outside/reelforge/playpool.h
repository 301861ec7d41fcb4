#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <vector>

struct CPlayWorker;

// The threads that play the handles. Under Wine each thread costs about a megabyte of resident
// memory whatever its stack, so sixty-four cells cannot have a thread each: a few workers (one a
// core, at most kMostWorkers) share them. A task stays on the worker it was given for its whole
// life, so a window DC it takes is used and released by the thread that took it, and its slices
// never run side by side.
class CPlayPool {
public:
    class Task {
    public:
        virtual ~Task();
        // One turn on the task's worker: the milliseconds until it wants the next one, 0 for at
        // once (behind the other tasks that are due), INFINITE until woken.
        virtual DWORD RunSlice() = 0;
        // The last turn, after Finish: frees what the worker's thread took.
        virtual void EndOnWorker() = 0;

    private:
        friend class CPlayPool;
        CPlayWorker* m_pWorker = nullptr;
        bool m_bQueued = false;
        bool m_bRunning = false;
        bool m_bWokenWhileRunning = false;
        bool m_bFinishing = false;
        bool m_bTimed = false;
        ULONGLONG m_qwDue = 0;
        // Set once, when the last turn is over.
        HANDLE m_hEnded = nullptr;
        // Called instead of setting m_hEnded when the task finished itself in its own turn.
        void (*m_pfnReleased)(void*) = nullptr;
        void* m_pReleasedContext = nullptr;
    };

    static constexpr int kMostWorkers = 8;

    static CPlayPool& Instance();

    // Gives the task to the worker with the fewest, starting one while there are fewer workers than
    // cores; false when no thread could be started.
    bool Add(Task* task);
    // The task gets a turn soon (now when it waits for a time or for nothing).
    void Wake(Task* task);
    // Ends the task: it gets no turn after its last, EndOnWorker. From another thread it waits for that
    // (serving the messages sent to the caller's windows meanwhile); from the task's own turn it
    // returns at once, and the worker ends the task after the turn, then calls `released`
    // (with `context`) as the last use of it.
    void Finish(Task* task, void (*released)(void*) = nullptr, void* context = nullptr);
    // True on the worker thread inside the task's own turn.
    static bool InOwnTurn(const Task* task);
    // How many workers run now (for the tests).
    int GetWorkerCount();

private:
    CPlayPool();
    static DWORD WINAPI WorkerRoutine(void* self);
    // Under the lock: the task is due for a turn.
    static void Queue(CPlayWorker* worker, Task* task);
};
