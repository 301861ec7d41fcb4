#pragma once
#include <winsock2.h>
#include <windows.h>
#include <functional>
#include "connsocket.h"
#include "workerthread.h"

// The worker thread of a connection, with the start and stop rules every connection shares. A
// thread that ended by itself still holds its handle until the next Start or Stop reaps it. Stop
// cannot rely on the stop event alone, since the thread may sit in a blocking socket call: it keeps
// closing the connection's socket until the thread is done, and a socket attached meanwhile is
// refused by the already set event. Start, Stop and IsRunning belong to the owner's thread.
class CConnThread {
public:
    // `socket` belongs to the owner and must outlive this object. With `closeWhenDone` the thread
    // also closes it on its way out, so nothing stays open after a run.
    CConnThread(CConnSocket& socket, bool closeWhenDone);
    // Does not stop a running thread: owners call Stop first, while `body` can still run.
    ~CConnThread() = default;
    CConnThread(const CConnThread&) = delete;
    CConnThread& operator=(const CConnThread&) = delete;

    // Reaps a thread that ended by itself, calls `reset`, then runs `body` on a new thread. False
    // when a thread runs and has not ended, or cannot be made. `ending`, when given, is a flag the
    // body sets once its outcome is settled: a thread past it is waited for instead of refusing the
    // Start (unless Start is called on that thread itself, which could not wait for itself).
    bool Start(std::function<void()> body, const std::function<void()>& reset = nullptr,
               const volatile LONG* ending = nullptr);
    // False when no thread was started; else calls `beforeSignal`, sets the stop event, closes the
    // socket until the body is done, joins and returns true. Called on the thread itself it only
    // signals and closes, and returns true without waiting.
    bool Stop(const std::function<void()>& beforeSignal = nullptr);

    // The thread runs and has not ended by itself yet.
    bool IsRunning() const { return m_worker.IsRunning() && !m_bDone; }
    HANDLE GetStopEvent() const { return m_worker.GetStopEvent(); }
    bool IsStopping() const { return m_worker.IsStopping(); }
    DWORD GetThreadId() const { return m_worker.GetThreadId(); }
    // The caller runs on this connection's thread (inside one of its callbacks).
    bool IsCurrent() const { return m_worker.IsRunning() && GetCurrentThreadId() == m_worker.GetThreadId(); }

private:
    static uint32_t Routine(void* self);
    static DWORD WINAPI DetachedRoutine(LPVOID work);

public:
    // Runs `work` on a short-lived thread of its own, not waited for (false when none could be made).
    static bool RunDetached(std::function<void()> work);

private:
    CConnSocket& m_socket;
    const bool m_bCloseWhenDone;
    CWorkerThread m_worker;
    std::function<void()> m_body;  // replaced only while no thread runs
    volatile LONG m_bDone;
};

// Deletes a connection object (a Close). Called on the object's own thread, from inside one of its
// callbacks, the thread cannot wait for itself: it is signalled (`stop`) and the object is deleted by
// a short-lived thread, whose delete waits for it to end.
template <class T, class Stop>
void DeleteConnection(T* object, bool onOwnThread, Stop stop)
{
    if (!object)
        return;
    if (onOwnThread) {
        stop(object);
        if (CConnThread::RunDetached([object] { delete object; }))
            return;
    }
    delete object;
}
