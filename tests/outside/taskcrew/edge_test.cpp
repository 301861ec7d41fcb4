// The edge of taskcrew's exports: a pool handle that is null, stopped or never handed out is refused;
// running out of memory fails a start or an add cleanly; a task's Run that throws stays inside the pool.
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include "edgetable.h"
#include "taskcrew.h"
#include "waitfor.h"

namespace {
class CCountingTask : public CTaskcrewTask {
public:
    explicit CCountingTask(bool throws = false) : m_bThrows(throws) {}
    int Run() override
    {
        m_nRuns.fetch_add(1);
        if (m_bThrows)
            throw std::runtime_error("the host's task failed");
        return TASKCREW_RUN_IDLE;
    }
    const bool m_bThrows;
    std::atomic<int> m_nRuns{0};
};

// A pool is live when a task can be added to it and removed again.
int ProbePool(TASKCREW_HANDLE pool)
{
    CCountingTask task;
    if (TASKCREW_AddTPThread(pool, &task) != 0)
        return 1;
    return TASKCREW_DelTPThread(pool, &task);
}

using Family = EdgeFamily<TASKCREW_HANDLE>;
const Family kFamilies[] = {
    {"pool",
     [](TASKCREW_HANDLE* h) {
         *h = TASKCREW_StartTaskcrew(1);
         return *h ? 0 : 1;
     },
     ProbePool, [](TASKCREW_HANDLE h) { return TASKCREW_StopTaskcrew(h); }, 1},
};

const TASKCREW_HANDLE kWild = 0x7FFF0010;

class TaskcrewEdge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, TASKCREW_Initialize()); }
    void TearDown() override { EXPECT_EQ(0, TASKCREW_UnInitialize()); }
};
}  // namespace

TEST_F(TaskcrewEdge, PoolsThatAreNotLiveAreRefused) { ExpectOnlyLiveHandlesAccepted(kFamilies, kWild); }

TEST_F(TaskcrewEdge, NoMemoryFailsTheStartWithNoPool) { ExpectOpensFailWithoutMemory(kFamilies, kWild); }

TEST_F(TaskcrewEdge, AnAddWithoutMemoryLeavesTheTaskFreeToBeAddedLater)
{
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(1);
    ASSERT_NE(0u, pool);
    CCountingTask task;
    int result = 0, failed = 0;
    {
        CAllocationFault fault;
        result = TASKCREW_AddTPThread(pool, &task);
        failed = fault.Failed();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(1, result);
    EXPECT_EQ(1, TASKCREW_DelTPThread(pool, &task)) << "nothing was half added";
    ASSERT_EQ(0, TASKCREW_AddTPThread(pool, &task)) << "the failed add left the task marked as in a pool";
    EXPECT_TRUE(WaitFor([&] { return task.m_nRuns.load() > 0; }));
    EXPECT_EQ(0, TASKCREW_DelTPThread(pool, &task));
    EXPECT_EQ(0, TASKCREW_StopTaskcrew(pool));
}

TEST_F(TaskcrewEdge, ARunThatThrowsStaysInsideThePool)
{
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(1);
    ASSERT_NE(0u, pool);
    CCountingTask thrower(true), other;
    ASSERT_EQ(0, TASKCREW_AddTPThread(pool, &thrower));
    ASSERT_EQ(0, TASKCREW_AddTPThread(pool, &other));
    // The one worker thread lives on: both tasks keep running, the throwing one too.
    EXPECT_TRUE(WaitFor([&] { return thrower.m_nRuns.load() >= 3 && other.m_nRuns.load() >= 3; }));
    EXPECT_EQ(0, TASKCREW_DelTPThread(pool, &thrower));
    EXPECT_EQ(0, TASKCREW_DelTPThread(pool, &other));
    EXPECT_EQ(0, TASKCREW_StopTaskcrew(pool));
}
