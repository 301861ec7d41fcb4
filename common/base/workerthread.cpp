#include "workerthread.h"
#include "logwriter.h"
#include <atomic>

namespace {
std::atomic<CWorkerThread::StartHook> s_startHook{nullptr};
}

void CWorkerThread::SetStartHookForTests(StartHook hook) { s_startHook = hook; }

CWorkerThread::CWorkerThread()
    : m_hThread(nullptr), m_dwThreadId(0), m_hStopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_pRoutine(nullptr), m_pArgument(nullptr)
{
}

CWorkerThread::~CWorkerThread()
{
    // Held still when the thread stopped itself and nobody joined it since.
    if (m_hThread)
        CloseHandle(m_hThread);
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
}

int CWorkerThread::Start(Routine routine, void* argument)
{
    if (m_hThread)
        return 0;
    m_pRoutine = routine;
    m_pArgument = argument;
    ResetEvent(m_hStopEvent);
    // Started suspended: the routine may stop or close its owner from its first step (a callback that
    // closes what owns it), and Stop tells its own thread by the handle and id kept here.
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &CWorkerThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (thread)
        if (StartHook hook = s_startHook)
            hook(thread);
    m_hThread = thread;
    m_dwThreadId = thread ? id : 0;
    if (!m_hThread) {
        m_pRoutine = nullptr;
        m_pArgument = nullptr;
        return 0;
    }
    ResumeThread(m_hThread);
    return 1;
}

int CWorkerThread::Stop(uint32_t milliseconds)
{
    if (!m_hThread)
        return 0;
    SetEvent(m_hStopEvent);
    // A routine that stops its own thread cannot wait for itself: it is told to stop and goes on to
    // return; the handle stays for the owner's Stop (or the destructor).
    if (GetCurrentThreadId() == m_dwThreadId)
        return 1;
    if (WaitServingSentMessages(m_hThread, milliseconds) != WAIT_OBJECT_0) {
        CLogWriter::GetInstance()->Write(2, TEXT("worker thread %lu did not stop within %lu ms; waiting for it"),
                                         static_cast<unsigned long>(m_dwThreadId),
                                         static_cast<unsigned long>(milliseconds));
        WaitServingSentMessages(m_hThread, INFINITE);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_pRoutine = nullptr;
    m_pArgument = nullptr;
    return 1;
}

DWORD WaitServingSentMessages(HANDLE object, DWORD milliseconds)
{
    // A thread without a message queue has no window another thread could be sending to.
    if (!IsGUIThread(FALSE))
        return WaitForSingleObject(object, milliseconds);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            left = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
        }
        const DWORD rc = MsgWaitForMultipleObjectsEx(1, &object, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (rc != WAIT_OBJECT_0 + 1)
            return rc;
        // Serves the messages other threads sent to this thread's windows; posted ones stay queued.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

uint32_t CWorkerThread::Run() { return 0; }

DWORD WINAPI CWorkerThread::ThreadProc(LPVOID self)
{
    auto* t = static_cast<CWorkerThread*>(self);
    return t->m_pRoutine ? t->m_pRoutine(t->m_pArgument) : t->Run();
}
