#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "lock.h"
#include "workerthread.h"

namespace {
struct Shared {
    CWorkerThread* thread = nullptr;
    std::atomic<int> steps{0};
    std::atomic<bool> finished{false};
};

uint32_t StepUntilStopped(void* p)
{
    auto* s = static_cast<Shared*>(p);
    while (WaitForSingleObject(s->thread->GetStopEvent(), 5) == WAIT_TIMEOUT)
        ++s->steps;
    s->finished = true;
    return 7;
}

uint32_t IgnoresStopFor300ms(void* p)
{
    auto* s = static_cast<Shared*>(p);
    Sleep(300);
    s->finished = true;
    return 0;
}

class CountingThread : public CWorkerThread {
public:
    std::atomic<bool> ran{false};

protected:
    uint32_t Run() override
    {
        ran = true;
        return 3;
    }
};
}

TEST(WorkerThread, StartStopLifecycle)
{
    CWorkerThread t;
    Shared s;
    s.thread = &t;
    EXPECT_EQ(0, t.Stop(100)) << "nothing runs yet";
    ASSERT_EQ(1, t.Start(&StepUntilStopped, &s));
    EXPECT_EQ(0, t.Start(&StepUntilStopped, &s)) << "one thread at a time";
    while (s.steps < 3)
        Sleep(1);
    EXPECT_EQ(1, t.Stop(5000));
    EXPECT_TRUE(s.finished);
    EXPECT_TRUE(t.IsStopping()) << "the stop event stays set until the next start";
    EXPECT_EQ(0, t.Stop(100));
    ASSERT_EQ(1, t.Start(&StepUntilStopped, &s));
    EXPECT_FALSE(t.IsStopping());
    EXPECT_EQ(1, t.Stop(5000));
}

TEST(WorkerThread, VirtualRunWhenNoRoutineAndHandleKeptAfterItEnds)
{
    CountingThread t;
    ASSERT_EQ(1, t.Start());
    HANDLE h = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, t.GetThreadId());
    ASSERT_NE(nullptr, h);
    WaitForSingleObject(h, 30000);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    CloseHandle(h);
    EXPECT_EQ(3u, code);
    EXPECT_TRUE(t.ran);
    EXPECT_EQ(0, t.Start()) << "a thread that ended by itself keeps its handle until Stop";
    EXPECT_EQ(1, t.Stop(0));
}

// A thread still busy when the wait runs out is joined, never killed: its own cleanup runs.
TEST(WorkerThread, StopNeverTerminatesABusyThread)
{
    CWorkerThread t;
    Shared s;
    s.thread = &t;
    ASSERT_EQ(1, t.Start(&IgnoresStopFor300ms, &s));
    EXPECT_EQ(1, t.Stop(0));
    EXPECT_TRUE(s.finished);
    EXPECT_FALSE(t.IsRunning());
}

// A routine that stops its own thread (a callback closing what owns it) is told to stop and goes on
// to return; the owner's later Stop joins it.
TEST(WorkerThread, StopFromItsOwnThreadSignalsAndReturns)
{
    struct Own {
        CWorkerThread thread;
        HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> result{-1};
        std::atomic<bool> stopping{false};
        ~Own() { CloseHandle(returned); }
    } own;
    auto routine = [](void* p) -> uint32_t {
        auto* o = static_cast<Own*>(p);
        o->result = o->thread.Stop(2000);
        o->stopping = o->thread.IsStopping();
        SetEvent(o->returned);
        return 5;
    };
    ASSERT_EQ(1, own.thread.Start(routine, &own));
    if (WaitForSingleObject(own.returned, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "Stop on the worker's own thread did not return";
        return;  // the thread waits on itself; the process ends it
    }
    EXPECT_EQ(1, own.result.load());
    EXPECT_TRUE(own.stopping.load());
    const DWORD id = own.thread.GetThreadId();
    EXPECT_NE(0u, id) << "the owner still joins it";
    EXPECT_EQ(1, own.thread.Stop(5000));
    EXPECT_FALSE(own.thread.IsRunning());
}

// The routine's first step already finds its thread kept as its owner's (handle and id), so that a
// stop or close from that step is known for one from its own thread, however soon the thread began.
// Start is held, by its hook, before it keeps the thread: a thread that may already run there is let
// run its first step first, the order that otherwise comes only a few times in a thousand starts.
namespace {
HANDLE g_firstStep = nullptr;
void LetTheRoutineRunFirst(HANDLE thread)
{
    // A suspended thread counts 1 and cannot run yet; waiting for it would only stall.
    const DWORD suspended = SuspendThread(thread);
    ResumeThread(thread);
    if (suspended == 0)
        WaitForSingleObject(g_firstStep, 30000);
}
}  // namespace

TEST(WorkerThread, TheRoutineFindsItsOwnThreadKeptFromItsFirstStep)
{
    struct Own {
        CWorkerThread thread;
        std::atomic<int> strangers{0};
    } own;
    auto routine = [](void* p) -> uint32_t {
        auto* o = static_cast<Own*>(p);
        if (o->thread.GetThreadId() != GetCurrentThreadId() || !o->thread.IsRunning())
            ++o->strangers;
        SetEvent(g_firstStep);
        return 0;
    };
    struct Hooked {
        Hooked()
        {
            g_firstStep = CreateEventW(nullptr, FALSE, FALSE, nullptr);
            CWorkerThread::SetStartHookForTests(&LetTheRoutineRunFirst);
        }
        ~Hooked()
        {
            CWorkerThread::SetStartHookForTests(nullptr);
            CloseHandle(g_firstStep);
        }
    } hooked;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(1, own.thread.Start(routine, &own));
        ASSERT_EQ(1, own.thread.Stop(30000));
    }
    EXPECT_EQ(0, own.strangers.load()) << "starts whose routine ran before its thread was kept";
}

// A user-interface thread that stops a worker which, on its way out, sends to one of that thread's
// windows: the sent message is served while Stop waits; posted messages stay queued.
TEST(WorkerThread, StopOnAUiThreadServesMessagesTheWorkerSends)
{
    static std::atomic<int> s_served{0};
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP + 1) {
            ++s_served;
            return 77;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxWorkerStopTarget";
    RegisterClassW(&wc);
    HWND target = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, target);

    struct Sender {
        CWorkerThread thread;
        HWND target = nullptr;
        std::atomic<bool> sent{false};
        std::atomic<LRESULT> answer{0};
    } sender;
    sender.target = target;
    auto routine = [](void* p) -> uint32_t {
        auto* s = static_cast<Sender*>(p);
        WaitForSingleObject(s->thread.GetStopEvent(), INFINITE);
        // Bounded, so a Stop that does not serve it fails the test instead of hanging it.
        DWORD_PTR answer = 0;
        s->sent = SendMessageTimeoutW(s->target, WM_APP + 1, 0, 0, SMTO_NORMAL, 3000, &answer) != 0;
        s->answer = static_cast<LRESULT>(answer);
        return 0;
    };
    s_served = 0;
    PostMessageW(target, WM_APP + 2, 0, 0);
    ASSERT_EQ(1, sender.thread.Start(routine, &sender));
    const DWORD before = GetTickCount();
    EXPECT_EQ(1, sender.thread.Stop(10000));
    EXPECT_LT(GetTickCount() - before, 2500u);
    EXPECT_TRUE(sender.sent.load());
    EXPECT_EQ(77, sender.answer.load());
    EXPECT_EQ(1, s_served.load());
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, target, WM_APP + 2, WM_APP + 2, PM_REMOVE)) << "posted messages are not pumped";
    DestroyWindow(target);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

TEST(Lock, ReentrantAndExclusive)
{
    CLock lock;
    {
        CAutoLock a(&lock);
        CAutoLock b(&lock);  // the owner may enter again
    }
    CAutoLock none(nullptr);
    int counter = 0;
    std::thread workers[4];
    for (auto& w : workers)
        w = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                CAutoLock g(&lock);
                int v = counter;
                counter = v + 1;
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(40000, counter);
}
