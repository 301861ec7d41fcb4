#include "connthread.h"
#include <new>

CConnThread::CConnThread(CConnSocket& socket, bool closeWhenDone)
    : m_socket(socket), m_bCloseWhenDone(closeWhenDone), m_bDone(1)
{
}

bool CConnThread::Start(std::function<void()> body, const std::function<void()>& reset, const volatile LONG* ending)
{
    if (m_worker.IsRunning()) {
        if (!m_bDone) {
            if (!ending || !*ending || GetCurrentThreadId() == m_worker.GetThreadId())
                return false;
            while (!m_bDone)
                Sleep(1);  // only the last few steps after the outcome remain
        }
        m_worker.Stop(INFINITE);
    }
    if (reset)
        reset();
    m_body = std::move(body);
    m_bDone = 0;
    if (!m_worker.Start(&CConnThread::Routine, this)) {
        m_bDone = 1;
        return false;
    }
    return true;
}

bool CConnThread::Stop(const std::function<void()>& beforeSignal)
{
    if (!m_worker.IsRunning())
        return false;
    if (beforeSignal)
        beforeSignal();
    SetEvent(m_worker.GetStopEvent());
    m_socket.Close();
    // From the thread itself (a status callback): it cannot wait for itself. Signalled, it ends on
    // its own, and the owner's next Start or Stop reaps it.
    if (GetCurrentThreadId() == m_worker.GetThreadId())
        return true;
    // In 100 ms slices, closing a socket opened meanwhile after each; a thread that ends inside a
    // slice is seen within a few milliseconds, so a Stop on the window's thread stays short.
    while (!m_bDone) {
        for (int i = 0; i < 50 && !m_bDone; ++i)
            Sleep(2);
        m_socket.Close();
    }
    m_worker.Stop(INFINITE);
    return true;
}

bool CConnThread::RunDetached(std::function<void()> work)
{
    auto* copy = new (std::nothrow) std::function<void()>(std::move(work));
    if (!copy)
        return false;
    HANDLE thread = CreateThread(nullptr, 0, &CConnThread::DetachedRoutine, copy, 0, nullptr);
    if (!thread) {
        delete copy;
        return false;
    }
    CloseHandle(thread);
    return true;
}

DWORD WINAPI CConnThread::DetachedRoutine(LPVOID work)
{
    auto* body = static_cast<std::function<void()>*>(work);
    (*body)();
    delete body;
    return 0;
}

uint32_t CConnThread::Routine(void* self)
{
    CConnThread* p = static_cast<CConnThread*>(self);
    p->m_body();
    if (p->m_bCloseWhenDone)
        p->m_socket.Close();
    InterlockedExchange(&p->m_bDone, 1);
    return 0;
}
