#include "workerthread.h"
#include "logwriter.h"

CWorkerThread::CWorkerThread()
    : m_hThread(nullptr), m_dwThreadId(0), m_hStopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_pRoutine(nullptr), m_pArgument(nullptr)
{
}

CWorkerThread::~CWorkerThread()
{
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
    m_hThread = CreateThread(nullptr, 0, &CWorkerThread::ThreadProc, this, 0, &m_dwThreadId);
    if (!m_hThread) {
        m_dwThreadId = 0;
        m_pRoutine = nullptr;
        m_pArgument = nullptr;
        return 0;
    }
    return 1;
}

int CWorkerThread::Stop(uint32_t milliseconds)
{
    if (!m_hThread)
        return 0;
    SetEvent(m_hStopEvent);
    if (WaitForSingleObject(m_hThread, milliseconds) != WAIT_OBJECT_0) {
        CLogWriter::GetInstance()->Write(2, TEXT("worker thread %lu did not stop within %lu ms; waiting for it"),
                                         static_cast<unsigned long>(m_dwThreadId),
                                         static_cast<unsigned long>(milliseconds));
        WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_pRoutine = nullptr;
    m_pArgument = nullptr;
    return 1;
}

uint32_t CWorkerThread::Run() { return 0; }

DWORD WINAPI CWorkerThread::ThreadProc(LPVOID self)
{
    auto* t = static_cast<CWorkerThread*>(self);
    return t->m_pRoutine ? t->m_pRoutine(t->m_pArgument) : t->Run();
}
