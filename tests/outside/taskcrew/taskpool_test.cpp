// The pool's sleeping, seen from inside: which waits its threads are in. A wait with no time-out cannot
// end by itself, so a pool whose threads all wait so does not wake until work comes.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include "taskpool.h"
#include "waitfor.h"

namespace {
class CCountingTask : public CTaskcrewTask {
public:
    int Run() override
    {
        m_nRuns.fetch_add(1);
        return TASKCREW_RUN_IDLE;
    }
    std::atomic<int> m_nRuns{0};
};

bool AllWaitForever(CTaskPool& pool, int threads)
{
    CTaskPool::CWaitState s = pool.WaitState();
    return s.nForever == threads && s.nPacing == 0 && s.nCovering == 0;
}
}

TEST(TaskPoolSleep, WithoutTasksEveryThreadWaitsForWorkAndNoneWakes)
{
    constexpr int kThreads = 3;
    CTaskPool pool(1);
    ASSERT_EQ(1, pool.Start(kThreads));
    ASSERT_TRUE(WaitFor([&] { return AllWaitForever(pool, kThreads); }));
    long wakeups = pool.WaitState().nWakeups;
    Sleep(3 * CTaskPool::kPassPauseMs);
    EXPECT_EQ(wakeups, pool.WaitState().nWakeups) << "an idle pool must not wake";

    // A task brings the pacing back; removing it puts every thread back to sleep for good.
    CCountingTask task;
    ASSERT_EQ(0, pool.Add(&task));
    ASSERT_TRUE(WaitFor([&] { return task.m_nRuns.load() >= 3; }));
    ASSERT_EQ(0, pool.Remove(&task));
    EXPECT_TRUE(WaitFor([&] { return AllWaitForever(pool, kThreads); }));
    EXPECT_EQ(0, pool.Stop());
}

TEST(TaskPoolSleep, WithIdleTasksOneThreadPacesAndTheOthersOnlyLookForALongRun)
{
    constexpr int kThreads = 4;
    CTaskPool pool(1);
    ASSERT_EQ(1, pool.Start(kThreads));
    // Every thread asleep for want of tasks first: the tasks must bring them all back.
    ASSERT_TRUE(WaitFor([&] { return AllWaitForever(pool, kThreads); }));
    CCountingTask a, b;
    ASSERT_EQ(0, pool.Add(&a));
    ASSERT_EQ(0, pool.Add(&b));
    EXPECT_TRUE(WaitFor([&] {
        CTaskPool::CWaitState s = pool.WaitState();
        return s.nForever == 0 && s.nPacing == 1 && s.nCovering == kThreads - 1;
    }));
    int beforeA = a.m_nRuns.load(), beforeB = b.m_nRuns.load();
    EXPECT_TRUE(WaitFor([&] { return a.m_nRuns.load() >= beforeA + 5 && b.m_nRuns.load() >= beforeB + 5; }))
        << "the paced passes still run every task";
    EXPECT_EQ(0, pool.Stop());
}
