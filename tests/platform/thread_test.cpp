// A second user-interface thread runs its own modal dialog while the main thread runs another.
#include <gtest/gtest.h>
#include <ole2.h>
#include "cdialog.h"
#include "coledroptarget.h"
#include "vxcommctrl.h"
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
    ~Shared()
    {
        ::CloseHandle(threadDialogUp);
        ::CloseHandle(mainSawIt);
    }
};

// Runs on the second thread: up, then waits until the main dialog has seen it.
class CThreadDialog : public CDialog {
public:
    explicit CThreadDialog(Shared* p) : CDialog(IDD_PLAIN), m_p(p) {}
    BOOL OnInitDialog() override
    {
        m_p->threadDialog = m_hWnd;
        m_p->threadDialogThread = ::GetCurrentThreadId();
        ::SetEvent(m_p->threadDialogUp);
        SetTimer(1, 10);
        SetTimer(99, 10000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id == 99) {
            EndDialog(-2);
            return;
        }
        ++m_p->threadTicks;
        if (::WaitForSingleObject(m_p->mainSawIt, 0) == WAIT_OBJECT_0)
            EndDialog(11);
    }
    Shared* m_p;
};

class CDialogThread : public CWinThread {
public:
    explicit CDialogThread(Shared* p) : m_p(p) { m_bAutoDelete = FALSE; }
    BOOL InitInstance() override
    {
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
    BOOL OnInitDialog() override
    {
        m_started = m_thread.CreateThread();
        SetTimer(1, 10);
        SetTimer(99, 10000);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id == 99) {
            EndDialog(-2);
            return;
        }
        if (::WaitForSingleObject(m_p->threadDialogUp, 0) != WAIT_OBJECT_0)
            return;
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

TEST(UiThread, SecondThreadRunsItsOwnDialogWhileTheMainThreadRunsAnother)
{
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
    BOOL InitInstance() override
    {
        if (!m_window.CreateEx(0, nullptr, L"worker", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = &m_window;
        m_hWindow = m_window.m_hWnd;
        ::SetEvent(m_up);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_APP + 1)
            ++m_filtered;
        return CWinThread::PreTranslateMessage(pMsg);
    }
    int ExitInstance() override { return m_filtered == 1 ? 33 : 34; }
    CWnd m_window;
    HWND m_hWindow = nullptr;
    HANDLE m_up = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int m_filtered = 0;
    ~CWindowThread() override { ::CloseHandle(m_up); }
};

TEST(UiThread, LoopEndsWhenTheThreadsMainWindowIsDestroyed)
{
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

// The login thread's dialog has a parent on the main thread, which is blocked as it is during
// start-up: the dialog must run without ever waiting for that thread.
class CLoginLikeThread : public CWinThread {
public:
    explicit CLoginLikeThread(CWnd* pOwner) : m_pOwner(pOwner) { m_bAutoDelete = FALSE; }
    BOOL InitInstance() override
    {
        struct CDlg : CDialog {
            explicit CDlg(CWnd* pParent) : CDialog(IDD_PLAIN, pParent) {}
            HWND owner = nullptr;
            BOOL ownerEnabled = FALSE;
            BOOL OnInitDialog() override
            {
                owner = ::GetWindow(m_hWnd, GW_OWNER);
                ownerEnabled = ::IsWindowEnabled(m_pParentWnd->m_hWnd);
                SetTimer(1, 30);
                return TRUE;
            }
            void OnTimer(UINT_PTR) override { EndDialog(42); }
        } dlg(m_pOwner);
        m_result = dlg.DoModal();
        m_owner = dlg.owner;
        m_ownerEnabled = dlg.ownerEnabled;
        return FALSE;
    }
    CWnd* m_pOwner;
    INT_PTR m_result = -1;
    HWND m_owner = nullptr;
    BOOL m_ownerEnabled = FALSE;
};

TEST(UiThread, DialogWhoseParentLivesOnABlockedThreadNeitherWaitsForItNorDisablesIt)
{
    EnsureCommonControls();
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CLoginLikeThread thread(&frame);
    ASSERT_TRUE(thread.CreateThread());
    // Blocked: no message of this thread is served while the other thread's dialog runs.
    DWORD waited = ::WaitForSingleObject(thread.m_hThread, 5000);
    if (waited != WAIT_OBJECT_0) {
        // Serve the messages the other thread is waiting for, so the run can end.
        for (int i = 0;
             i < 1000 && ::MsgWaitForMultipleObjects(1, &thread.m_hThread, FALSE, 10000, QS_ALLINPUT) != WAIT_OBJECT_0;
             ++i) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&msg);
        }
    }
    EXPECT_EQ(WAIT_OBJECT_0, waited);
    EXPECT_EQ(42, thread.m_result);
    EXPECT_EQ(nullptr, thread.m_owner);
    EXPECT_TRUE(thread.m_ownerEnabled);
    EXPECT_TRUE(frame.IsWindowEnabled());
    frame.DestroyWindow();
}

struct OleProbe {
    BOOL initialised = FALSE;
    BOOL registered = FALSE;
    HRESULT apartmentAtEnd = S_OK;
    HANDLE ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~OleProbe() { ::CloseHandle(ended); }
};

// Registers a drop target on a window of its own; asks for OLE first when told to. Deletes itself
// after its loop, on its own thread: the destructor sees what the thread's end left.
class COleThread : public CWinThread {
public:
    COleThread(OleProbe* p, bool askForOle) : m_p(p), m_askForOle(askForOle) {}
    ~COleThread() override
    {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        m_p->apartmentAtEnd = ::CoGetApartmentType(&type, &qualifier);
        ::SetEvent(m_p->ended);
    }
    BOOL InitInstance() override
    {
        if (m_askForOle)
            m_p->initialised = AfxOleInit() && AfxOleInit();  // a second call is harmless
        if (!m_window.CreateEx(0, nullptr, L"ole", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
            return FALSE;
        m_p->registered = m_target.Register(&m_window);
        m_window.DestroyWindow();
        return FALSE;
    }
    OleProbe* m_p;
    bool m_askForOle;
    COleDropTarget m_target;
    CWnd m_window;
};

TEST(UiThread, OleIsInitialisedOnlyOnTheThreadsThatAskAndEndsWithThem)
{
    OleProbe asked, notAsked;
    ASSERT_TRUE((new COleThread(&asked, true))->CreateThread());
    ASSERT_TRUE((new COleThread(&notAsked, false))->CreateThread());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(asked.ended, 10000));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(notAsked.ended, 10000));
    EXPECT_TRUE(asked.initialised);
    EXPECT_TRUE(asked.registered);
    EXPECT_EQ(CO_E_NOTINITIALIZED, asked.apartmentAtEnd);
    EXPECT_FALSE(notAsked.registered);
}

}  // namespace
