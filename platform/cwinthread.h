#pragma once
#include <windows.h>

class CWnd;

// A thread with its own message loop. The thread object of the calling thread is GetCurrent():
// the application object on the main thread, the CWinThread on a thread it started, else null.
// Each thread has its own main window: when it is destroyed, the thread's loop ends.
class CWinThread {
public:
    CWinThread();
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread (suspended when flags hold CREATE_SUSPENDED). With m_bAutoDelete the object
    // deletes itself when the thread ends; the creator must not touch it afterwards.
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
    }

    // FALSE ends the thread at once (after ExitInstance).
    virtual BOOL InitInstance();
    // The message loop, until WM_QUIT; returns ExitInstance().
    virtual int Run();
    virtual int ExitInstance();
    // The default walks the window tree from the target upward (CWnd::WalkPreTranslateTree).
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Called when the queue is empty; TRUE asks for more idle calls. The default frees temporary wrappers.
    virtual BOOL OnIdle(LONG count);
    // One message through the pre-translation walk and dispatch; FALSE on WM_QUIT.
    BOOL PumpMessage();

    static CWinThread* GetCurrent();
    // True while the calling thread is inside a CWinThread::Run loop.
    static bool IsInRun();
    // Makes this the thread object of the calling thread (the application does this for the main thread).
    void BindToCurrentThread();

    CWnd* m_pMainWnd;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;

protected:
    int m_nExitCode;

private:
    static DWORD WINAPI ThreadEntry(void* param);
};

CWnd* AfxGetMainWnd();
CWinThread* AfxGetThread();

// Initialises OLE (drag and drop, the clipboard, embedded controls) on the calling thread, once;
// TRUE when OLE is ready there. Each user-interface thread that needs it asks in its
// InitInstance; the layer uninitialises it when that thread's loop has ended (CWinThread, and
// AfxWinMain for the main thread). Other threads call AfxOleTermThread themselves.
BOOL AfxOleInit();
void AfxOleTermThread();
