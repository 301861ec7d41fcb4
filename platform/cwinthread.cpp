/*
 * Runs a thread with a message loop around a CWinThread object, which a thread-local pointer makes
 * reachable from code on that thread. CreateThread starts ThreadEntry, which runs InitInstance and
 * Run, then cleans up and may delete the object. Run alternates idle work with PumpMessage until
 * WM_QUIT, and exceptions from the overridable steps are reported.
 */
#include "cwinthread.h"
#include "cwnd.h"
#include "dispatcherror.h"

#include <ole2.h>

namespace {
thread_local CWinThread* t_pThread = nullptr;
thread_local int t_runDepth = 0;
thread_local bool t_oleReady = false;
}

BOOL AfxOleInit()
{
    if (t_oleReady)
        return TRUE;
    if (FAILED(::OleInitialize(nullptr)))
        return FALSE;
    // OleInitialize also succeeds when OLE was already up, and that too needs its own
    // uninitialize. The flag keeps it to one pair per thread however often this is called.
    t_oleReady = true;
    return TRUE;
}

void AfxOleTermThread()
{
    if (!t_oleReady)
        return;
    t_oleReady = false;
    ::OleUninitialize();
}

// A depth and not a flag, because Run may be entered again from a message handler.
bool CWinThread::IsInRun() { return t_runDepth > 0; }

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_nExitCode(0)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
    if (t_pThread == this)
        t_pThread = nullptr;
}

CWinThread* CWinThread::GetCurrent() { return t_pThread; }
void CWinThread::BindToCurrentThread()
{
    t_pThread = this;
    m_nThreadID = ::GetCurrentThreadId();
}

CWnd* AfxGetMainWnd()
{
    CWinThread* p = CWinThread::GetCurrent();
    return p ? p->m_pMainWnd : nullptr;
}

CWinThread* AfxGetThread() { return CWinThread::GetCurrent(); }

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize)
{
    DWORD id = 0;
    // Created suspended whatever the flags, so that the handle and id are stored before the thread
    // runs. Once resumed, an auto-deleting object may already be gone, so no member is touched
    // after that.
    HANDLE h = ::CreateThread(nullptr, stackSize, ThreadEntry, this, CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if (!(flags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD WINAPI CWinThread::ThreadEntry(void* param)
{
    CWinThread* pThread = static_cast<CWinThread*>(param);
    t_pThread = pThread;
    int code = 0;
    try {
        code = pThread->InitInstance() ? pThread->Run() : pThread->ExitInstance();
    } catch (...) {
        CDispatchError::ReportCurrent(L"user-interface thread");
        code = -1;
    }
    // Cleanup comes before the delete, which must be the last use of the object; its destructor
    // closes the thread handle.
    CWnd::DeleteTempMap();
    AfxOleTermThread();
    t_pThread = nullptr;
    if (pThread->m_bAutoDelete)
        delete pThread;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return m_nExitCode; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return CWnd::WalkPreTranslateTree(pMsg); }

BOOL CWinThread::OnIdle(LONG)
{
    CWnd::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    MSG msg;
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
        // WM_QUIT carries the exit code, which the default ExitInstance returns.
        m_nExitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    BOOL handled = FALSE;
    try {
        handled = PreTranslateMessage(&msg);
    } catch (...) {
        CDispatchError::ReportCurrent(L"PreTranslateMessage");
    }
    // A throwing PreTranslateMessage leaves handled FALSE, so the message is still dispatched.
    if (!handled) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

int CWinThread::Run()
{
    struct RunDepth {
        RunDepth() { ++t_runDepth; }
        ~RunDepth() { --t_runDepth; }
    } depth;
    MSG peek;
    for (;;) {
        LONG idle = 0;
        // With the queue empty, OnIdle is called with 0, 1, 2 and so on until it returns FALSE,
        // throws, or a message arrives. PumpMessage then waits without using the processor, and
        // the count starts at 0 again after each message.
        while (!::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            bool more = false;
            try {
                more = OnIdle(idle++) != FALSE;
            } catch (...) {
                CDispatchError::ReportCurrent(L"OnIdle");
            }
            if (!more)
                break;
        }
        if (!PumpMessage())
            return ExitInstance();
    }
}
