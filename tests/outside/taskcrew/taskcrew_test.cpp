/*
 * Tests the task pool through its exported calls: a pool's threads call Run on the added tasks
 * again and again, pausing after TASKCREW_RUN_IDLE and going straight on after TASKCREW_RUN_AGAIN.
 * Each test gives the pool a probe task whose lambda runs on a pool thread and reports through
 * atomics or events, which the test thread then checks. The order is Initialize, StartTaskcrew,
 * AddTPThread, DelTPThread, StopTaskcrew, UnInitialize. Many tests rest on DelTPThread waiting for
 * a Run under way, since the tasks and the locals their lambdas use live on the test's stack.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <vector>
#include <set>
#include <string>
#include "exportnames.h"
#include "taskcrew.h"
#include "waitfor.h"

namespace {
// A task whose Run is a test's lambda; counts its calls.
class CProbeTask : public CTaskcrewTask {
public:
    // Without a body the task only counts its runs and reports idle.
    explicit CProbeTask(std::function<int(CProbeTask*)> body = nullptr) : m_body(std::move(body)) {}
    int Run() override
    {
        // Counted before the body is called, so a body sees its own number: 1 during the first
        // run, 3 during the third.
        m_nRuns.fetch_add(1);
        return m_body ? m_body(this) : TASKCREW_RUN_IDLE;
    }
    std::function<int(CProbeTask*)> m_body;
    // Atomic because pool threads raise it while the test thread reads it.
    std::atomic<int> m_nRuns{0};
};

class Taskcrew : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, TASKCREW_Initialize());
        m_pool = TASKCREW_StartTaskcrew(2);
        ASSERT_NE(0u, m_pool);
    }
    // This also runs when an ASSERT in SetUp fails, and m_pool is then still 0 if no pool was
    // started. The pool is stopped before the component is shut down.
    void TearDown() override
    {
        TASKCREW_StopTaskcrew(m_pool);
        TASKCREW_UnInitialize();
    }
    TASKCREW_HANDLE m_pool = 0;
};
}

TEST(TaskcrewExports, ExactlyTheCalledNames)
{
    HMODULE module = GetModuleHandleW(L"taskcrew.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> expected = {"TASKCREW_Initialize",   "TASKCREW_UnInitialize", "TASKCREW_StartTaskcrew",
                                      "TASKCREW_StopTaskcrew", "TASKCREW_AddTPThread",  "TASKCREW_DelTPThread"};
    EXPECT_EQ(expected, ReadExportNames(module));
}

TEST(TaskcrewLifecycle, RefusesBadArgumentsAndHandles)
{
    // Relies on the component being uninitialised here, so tests before this one must have
    // balanced their Initialize calls.
    EXPECT_EQ(0u, TASKCREW_StartTaskcrew(2)) << "not initialised";
    ASSERT_EQ(0, TASKCREW_Initialize());
    // A pool of no threads and one of 65 are both refused with handle 0.
    EXPECT_EQ(0u, TASKCREW_StartTaskcrew(0));
    EXPECT_EQ(0u, TASKCREW_StartTaskcrew(65));
    TASKCREW_HANDLE a = TASKCREW_StartTaskcrew(2);
    TASKCREW_HANDLE b = TASKCREW_StartTaskcrew(1);
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    EXPECT_NE(a, b);

    CProbeTask task;
    EXPECT_EQ(1, TASKCREW_AddTPThread(a, nullptr));
    // A handle that was not handed out: with a = 1 and b = 2 it would be 103, which is neither
    // pool.
    EXPECT_EQ(1, TASKCREW_AddTPThread(a + b + 100, &task));
    EXPECT_EQ(1, TASKCREW_DelTPThread(a, &task)) << "not added";
    EXPECT_EQ(0, TASKCREW_AddTPThread(a, &task));
    EXPECT_EQ(1, TASKCREW_AddTPThread(a, &task)) << "twice into one pool";
    EXPECT_EQ(1, TASKCREW_AddTPThread(b, &task)) << "into a second pool while in the first";
    EXPECT_EQ(0, TASKCREW_DelTPThread(a, &task));
    EXPECT_EQ(1, TASKCREW_DelTPThread(a, &task)) << "removed already";
    EXPECT_EQ(0, TASKCREW_AddTPThread(b, &task)) << "free to join another pool after removal";

    // Stopping forgets the task (no Run afterwards) and frees it for another pool.
    EXPECT_EQ(0, TASKCREW_StopTaskcrew(b));
    // With passes about 5 ms apart, a task still in the pool would run several times in the 30 ms
    // that follow.
    int runs = task.m_nRuns.load();
    Sleep(30);
    EXPECT_EQ(runs, task.m_nRuns.load());
    EXPECT_EQ(1, TASKCREW_StopTaskcrew(b)) << "stopped already";
    // The handle of a stopped pool stays refused, and this failed add must not mark the task as
    // taken, or the next add to pool a would fail.
    EXPECT_EQ(1, TASKCREW_AddTPThread(b, &task));
    EXPECT_EQ(0, TASKCREW_AddTPThread(a, &task));
    EXPECT_EQ(0, TASKCREW_UnInitialize()) << "stops pool a as well";
    runs = task.m_nRuns.load();
    Sleep(30);
    EXPECT_EQ(runs, task.m_nRuns.load());
    // Shutting down has also forgotten the task, so even the handle that was valid before is
    // refused.
    EXPECT_EQ(1, TASKCREW_DelTPThread(a, &task));
}

TEST_F(Taskcrew, RunsAgainAndAgainWithAPauseBetweenIdlePasses)
{
    CProbeTask task;
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    // 300 ms at about 5 ms a pass is some 60 passes, and two threads make that about 120 runs,
    // well inside the limits of 10 and 300.
    Sleep(300);
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &task));
    int runs = task.m_nRuns.load();
    // Two threads, one call each per pass, about 5 ms between passes: some tens of calls, not thousands.
    EXPECT_GE(runs, 10);
    EXPECT_LE(runs, 300) << "idle passes must pause instead of spinning";
    Sleep(30);
    EXPECT_EQ(runs, task.m_nRuns.load()) << "no Run after removal";
}

TEST_F(Taskcrew, RunAgainSkipsThePause)
{
    // The gaps between runs, not a count in a fixed time: a loaded machine stretches some gaps by
    // preemption, but a paced pool makes every gap a few milliseconds long.
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The vector and the last time need no lock: one task never runs on two threads at once, and
    // the test reads the gaps only after removal has waited for the final Run.
    std::vector<double> gapsMs;
    LONGLONG last = 0;
    CProbeTask task([&](CProbeTask*) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // The first run has no earlier time to measure from, so run 2 gives the first gap and run
        // 301 the 300th.
        if (last != 0 && gapsMs.size() < 300)
            gapsMs.push_back(1000.0 * static_cast<double>(now.QuadPart - last) / frequency.QuadPart);
        last = now.QuadPart;
        return TASKCREW_RUN_AGAIN;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    // Runs are counted on entry, so a count of 302 means that run 301 has finished and its gap is
    // stored. Waiting for 301 could stop one gap short.
    EXPECT_TRUE(WaitFor([&] { return task.m_nRuns.load() > 301; }, 10000));
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &task));
    ASSERT_EQ(300u, gapsMs.size());
    size_t quick = 0;
    for (double gap : gapsMs)
        quick += gap < 1.5 ? 1 : 0;
    // At least 201 of the 300 gaps must be under 1.5 ms, which leaves room for 99 stretched by a
    // busy machine.
    EXPECT_GT(quick, 200u) << "most runs must follow at once; paced passes wait about 5 ms each";
}

TEST(TaskcrewThreads, OneTaskNeverRunsOnTwoThreadsAtOnce)
{
    ASSERT_EQ(0, TASKCREW_Initialize());
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(4);
    ASSERT_NE(0u, pool);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    auto body = [&](CProbeTask*) {
        // fetch_add returns the value before the addition: 0 for a thread alone in the body, 1 or
        // more when another is still inside.
        if (inside.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        // The volatile counter keeps the loop from being optimised away. With the Sleep(0) after
        // it, it holds the body open long enough for an overlap to show.
        for (volatile int i = 0; i < 20000; i = i + 1) {
        }
        Sleep(0);
        inside.fetch_sub(1);
        return TASKCREW_RUN_AGAIN;
    };
    CProbeTask task(body);
    ASSERT_EQ(0, TASKCREW_AddTPThread(pool, &task));
    // Enough runs that the pool's four threads had every chance to take it at once.
    EXPECT_TRUE(WaitFor([&] { return task.m_nRuns.load() > 50; }));
    ASSERT_EQ(0, TASKCREW_DelTPThread(pool, &task));
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, TASKCREW_StopTaskcrew(pool));
    TASKCREW_UnInitialize();
}

TEST_F(Taskcrew, RemovalWaitsForTheRunUnderWay)
{
    // A manual-reset event stays set once the first Run has started, so the wait below cannot miss
    // it.
    HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> finished{false};
    CProbeTask task([&](CProbeTask*) {
        SetEvent(entered);
        // The removal is called during this sleep. If it returned early, finished would still be
        // false.
        Sleep(200);
        finished = true;
        return TASKCREW_RUN_IDLE;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 30000));
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &task));
    EXPECT_TRUE(finished.load()) << "DelTPThread returned while Run was still under way";
    int runs = task.m_nRuns.load();
    Sleep(50);
    EXPECT_EQ(runs, task.m_nRuns.load());
    // Closed only after removal, because each Run sets this event.
    CloseHandle(entered);
}

TEST_F(Taskcrew, NoRunStartsAfterRemovalReturns)
{
    // Busy short tasks removed while both threads pass over them: a Run after removal is counted.
    constexpr int kTasks = 8;
    std::atomic<int> lateRuns{0};
    // 100 cycles of 8 tasks give 800 removals, each a new chance to hit a thread that is just
    // picking the task up.
    for (int cycle = 0; cycle < 100; ++cycle) {
        std::atomic<bool> removed[kTasks];
        CProbeTask* tasks[kTasks];
        for (int i = 0; i < kTasks; ++i) {
            removed[i] = false;
            // The lambda keeps a pointer to this task's own flag; capturing i by reference would
            // not do, as i moves on.
            std::atomic<bool>* flag = &removed[i];
            tasks[i] = new CProbeTask([flag, &lateRuns](CProbeTask*) {
                if (flag->load())
                    lateRuns.fetch_add(1);
                return TASKCREW_RUN_AGAIN;
            });
            ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, tasks[i]));
        }
        for (int i = 0; i < kTasks; ++i) {
            ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, tasks[i]));
            // Set only after removal has returned. Set any earlier, it would count a Run that was
            // still allowed to finish.
            removed[i] = true;
            delete tasks[i];  // the owner deletes right after removal, as channels do
        }
    }
    EXPECT_EQ(0, lateRuns.load());
}

TEST_F(Taskcrew, RemovalFromInsideItsOwnRunDoesNotWait)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Starts at -1, which is neither success (0) nor refusal (1), so a call that never happened
    // cannot pass for an answer.
    std::atomic<int> result{-1};
    TASKCREW_HANDLE pool = m_pool;
    CProbeTask task([&, pool](CProbeTask* self) {
        // The third run removes its own task. Waiting for the Run under way would here mean
        // waiting for itself.
        if (self->m_nRuns.load() == 3) {
            result = TASKCREW_DelTPThread(pool, self);
            SetEvent(done);
        }
        return TASKCREW_RUN_IDLE;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 30000)) << "removal from inside Run hangs";
    EXPECT_EQ(0, result.load());
    Sleep(50);
    EXPECT_EQ(3, task.m_nRuns.load()) << "the Run that removed itself is the last";
    EXPECT_EQ(1, TASKCREW_DelTPThread(m_pool, &task));

    // A task may also delete itself after removing itself; the pool goes on with the others.
    CProbeTask other;
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &other));
    // The pool must not touch this task once its Run returns, because the object is gone by then.
    // The test does not use the pointer after adding it either.
    auto* selfDeleting = new CProbeTask([pool](CProbeTask* self) {
        TASKCREW_DelTPThread(pool, self);
        delete self;
        return TASKCREW_RUN_IDLE;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, selfDeleting));
    int before = other.m_nRuns.load();
    EXPECT_TRUE(WaitFor([&] { return other.m_nRuns.load() > before + 10; }));
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &other));
    CloseHandle(done);
}

TEST_F(Taskcrew, ALongRunDoesNotStopTheOtherThread)
{
    HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Manual-reset as well, so once it is set, further runs of the slow task pass straight
    // through.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CProbeTask slow([&](CProbeTask*) {
        SetEvent(entered);
        WaitForSingleObject(release, 60000);
        return TASKCREW_RUN_IDLE;
    });
    CProbeTask quick;
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &slow));
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &quick));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 30000));
    // Read after the slow task has entered, so the ten further runs must come while one of the two
    // threads is blocked.
    int before = quick.m_nRuns.load();
    EXPECT_TRUE(WaitFor([&] { return quick.m_nRuns.load() >= before + 10; }))
        << "the quick task starved while the other thread ran the slow one";
    // Has to come before the removal, which waits for the slow Run and would otherwise sit until
    // that Run's own 60-second wait ends.
    SetEvent(release);
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &slow));
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &quick));
    CloseHandle(entered);
    CloseHandle(release);
}

TEST_F(Taskcrew, RemovedAndAddedAgainInsideItsRunStillRunsOnOneThreadAtATime)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    TASKCREW_HANDLE pool = m_pool;
    CProbeTask task([&, pool](CProbeTask* self) {
        if (inside.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        TASKCREW_DelTPThread(pool, self);
        // The task is back in the pool while this Run is still on the stack, so the second thread
        // may find it. The Sleep(2) keeps that moment open for an overlap to be counted.
        TASKCREW_AddTPThread(pool, self);
        Sleep(2);
        inside.fetch_sub(1);
        return TASKCREW_RUN_AGAIN;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    Sleep(200);
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &task));
    EXPECT_EQ(0, overlaps.load());
    // More than ten runs show that adding the task again really kept it running; without that, no
    // overlap would prove little.
    EXPECT_GT(task.m_nRuns.load(), 10);
}

TEST_F(Taskcrew, StoppingFromInsideARunIsRefusedInsteadOfDeadlocking)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> stopResult{-1};
    std::atomic<int> unInitResult{-1};
    TASKCREW_HANDLE pool = m_pool;
    CProbeTask task([&, pool](CProbeTask* self) {
        if (self->m_nRuns.load() == 1) {
            // Stopping waits for the pool's threads, and this is one of them, so both calls must
            // answer 1 at once.
            stopResult = TASKCREW_StopTaskcrew(pool);
            unInitResult = TASKCREW_UnInitialize();
            SetEvent(done);
        }
        return TASKCREW_RUN_IDLE;
    });
    ASSERT_EQ(0, TASKCREW_AddTPThread(m_pool, &task));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 30000));
    EXPECT_EQ(1, stopResult.load());
    EXPECT_EQ(1, unInitResult.load());
    // Read after both refusals, so any later run shows that neither call half stopped the pool.
    int before = task.m_nRuns.load();
    EXPECT_TRUE(WaitFor([&] { return task.m_nRuns.load() > before; })) << "the pool still runs";
    ASSERT_EQ(0, TASKCREW_DelTPThread(m_pool, &task));
    CloseHandle(done);
}
