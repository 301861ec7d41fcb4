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
    WaitForSingleObject(h, 5000);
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
