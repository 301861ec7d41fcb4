// A second user-interface thread runs its own modal dialog while the main thread runs another.
#include <gtest/gtest.h>
#include "cdialog.h"
#include "commoncontrols.h"
#include "cwinthread.h"
#include "testres.h"

namespace {

struct Shared {
    HANDLE threadDialogUp = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mainSawIt = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND threadDialog = nullptr;
    DWORD threadDialogThread = 0;
    int threadTicks = 0;
    int mainTicksWhileOtherUp = 0;
    BOOL mainEnabledWhileOtherUp = FALSE;
    ~Shared() {
        ::CloseHandle(threadDialogUp);
        ::CloseHandle(mainSawIt);
    }
};

// Runs on the second thread: up, then waits until the main dialog has seen it.
class CThreadDialog : public CDialog {
public:
    explicit CThreadDialog(Shared* p) : CDialog(IDD_PLAIN), m_p(p) {}
    BOOL OnInitDialog() override {
        m_p->threadDialog = m_hWnd;
        m_p->threadDialogThread = ::GetCurrentThreadId();
        ::SetEvent(m_p->threadDialogUp);
        SetTimer(1, 10);
        SetTimer(99, 10000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 99) { EndDialog(-2); return; }
        ++m_p->threadTicks;
        if (::WaitForSingleObject(m_p->mainSawIt, 0) == WAIT_OBJECT_0) EndDialog(11);
    }
    Shared* m_p;
};

class CDialogThread : public CWinThread {
public:
    explicit CDialogThread(Shared* p) : m_p(p) { m_bAutoDelete = FALSE; }
    BOOL InitInstance() override {
        CThreadDialog dlg(m_p);
        m_pMainWnd = &dlg;
        m_result = dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    Shared* m_p;
    INT_PTR m_result = -1;
};

class CMainDialog : public CDialog {
public:
    explicit CMainDialog(Shared* p) : CDialog(IDD_PLAIN), m_p(p), m_thread(p) {}
    BOOL OnInitDialog() override {
        m_started = m_thread.CreateThread();
        SetTimer(1, 10);
        SetTimer(99, 10000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 99) { EndDialog(-2); return; }
        if (::WaitForSingleObject(m_p->threadDialogUp, 0) != WAIT_OBJECT_0) return;
        if (::IsWindow(m_p->threadDialog)) {
            // Both dialogs are up, each in its own loop.
            if (++m_p->mainTicksWhileOtherUp == 3) {
                m_p->mainEnabledWhileOtherUp = IsWindowEnabled();
                ::SetEvent(m_p->mainSawIt);
            }
        } else if (::WaitForSingleObject(m_p->mainSawIt, 0) == WAIT_OBJECT_0) {
            EndDialog(22);
        }
    }
    Shared* m_p;
    CDialogThread m_thread;
    BOOL m_started = FALSE;
};

TEST(UiThread, SecondThreadRunsItsOwnDialogWhileTheMainThreadRunsAnother) {
    EnsureCommonControls();
    Shared shared;
    CMainDialog dlg(&shared);
    EXPECT_EQ(22, dlg.DoModal());
    ASSERT_TRUE(dlg.m_started);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(dlg.m_thread.m_hThread, 10000));
    EXPECT_EQ(11, dlg.m_thread.m_result);
    EXPECT_NE(::GetCurrentThreadId(), shared.threadDialogThread);
    EXPECT_EQ(dlg.m_thread.m_nThreadID, shared.threadDialogThread);
    EXPECT_GE(shared.threadTicks, 1);
    EXPECT_GE(shared.mainTicksWhileOtherUp, 3);
    EXPECT_TRUE(shared.mainEnabledWhileOtherUp);  // the other thread's dialog has no owner here
    DWORD code = 1;
    ::GetExitCodeThread(dlg.m_thread.m_hThread, &code);
    EXPECT_EQ(0u, code);
}

// A thread whose main window is a modeless window: its loop ends when that window goes.
class CWindowThread : public CWinThread {
public:
    CWindowThread() { m_bAutoDelete = FALSE; }
    BOOL InitInstance() override {
        if (!m_window.CreateEx(0, nullptr, L"worker", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr)) return FALSE;
        m_pMainWnd = &m_window;
        m_hWindow = m_window.m_hWnd;
        ::SetEvent(m_up);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_APP + 1) ++m_filtered;
        return CWinThread::PreTranslateMessage(pMsg);
    }
    int ExitInstance() override { return m_filtered == 1 ? 33 : 34; }
    CWnd m_window;
    HWND m_hWindow = nullptr;
    HANDLE m_up = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int m_filtered = 0;
    ~CWindowThread() override { ::CloseHandle(m_up); }
};

TEST(UiThread, LoopEndsWhenTheThreadsMainWindowIsDestroyed) {
    CWindowThread thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread.m_up, 10000));
    ::PostMessageW(thread.m_hWindow, WM_APP + 1, 0, 0);
    ::PostMessageW(thread.m_hWindow, WM_CLOSE, 0, 0);  // DefWindowProc destroys it on its own thread
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread.m_hThread, 10000));
    DWORD code = 0;
    ::GetExitCodeThread(thread.m_hThread, &code);
    EXPECT_EQ(33u, code);
    EXPECT_EQ(nullptr, thread.m_pMainWnd);
    EXPECT_EQ(nullptr, thread.m_window.m_hWnd);
}

}  // namespace
