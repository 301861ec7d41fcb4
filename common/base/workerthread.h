#pragma once
#include <windows.h>
#include <cstdint>

// Waits for the object like WaitForSingleObject; on a thread with a message queue it serves the
// messages other threads send to its windows meanwhile (posted messages stay queued).
DWORD WaitServingSentMessages(HANDLE object, DWORD milliseconds);

// A thread with a manual-reset stop event that its routine waits on between steps.
// Start and Stop are called by the owner's thread only.
class CWorkerThread {
public:
    using Routine = uint32_t (*)(void* argument);

    CWorkerThread();
    // Does not stop a running thread: owners call Stop first.
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // 0 while a thread handle is held or when the thread cannot be made; 1 when started.
    // With no routine, the thread runs the virtual Run.
    int Start(Routine routine = nullptr, void* argument = nullptr);
    // Sets the stop event and joins the thread; 0 when nothing runs, else 1. A thread still busy
    // after `milliseconds` is reported in the log and then waited for: it is never terminated,
    // since a thread killed while holding a lock or the heap would take the process down later.
    // On a thread with windows the wait serves messages sent to them (the worker may be inside a
    // SendMessage to this thread). Called by the worker itself it only sets the stop event and
    // returns 1; the owner's next Stop joins the thread.
    int Stop(uint32_t milliseconds);

    HANDLE GetStopEvent() const { return m_hStopEvent; }
    bool IsStopping() const { return WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0; }
    bool IsRunning() const { return m_hThread != nullptr; }
    DWORD GetThreadId() const { return m_dwThreadId; }

    // Tests only: called by Start with the new thread's handle before Start keeps it, to let a test
    // hold Start there and see whether the thread may already run.
    using StartHook = void (*)(HANDLE thread);
    static void SetStartHookForTests(StartHook hook);

protected:
    virtual uint32_t Run();

private:
    static DWORD WINAPI ThreadProc(LPVOID self);

    HANDLE m_hThread;
    DWORD m_dwThreadId;
    HANDLE m_hStopEvent;
    Routine m_pRoutine;
    void* m_pArgument;
};
