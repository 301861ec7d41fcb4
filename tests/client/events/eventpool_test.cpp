/*
 * Checks how a pool of event records grows, trims and guards its releases, judged mainly by its
 * free and total counts. The fixture freezes the clock at 1000 before a test body builds its pool,
 * so time moves just where a test advances it and a trim can be placed to the millisecond. Growth
 * shows on a take, trimming on a release.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "events/eventrecordpool.h"
#include "testclock.h"

namespace {
struct PoolFixture : ::testing::Test {
    void SetUp() override { TestClock::Freeze(1000); }
    void TearDown() override { TestClock::Release(); }
};
}

TEST_F(PoolFixture, TheRecordAfterTheFirstBlockGrowsThePoolByABlock)
{
    CEventRecordPool pool(1024, 1024);
    EXPECT_EQ(1024u, pool.GetFreeCount());
    std::vector<EventRecord*> taken;
    for (int i = 0; i < 1024; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_EQ(1024u, pool.GetTotalCount());
    // The 1025th take finds nothing free, so a second block of 1024 is made and one record of it
    // handed out, leaving 1023 free of 2048.
    EventRecord* extra = pool.Take();
    ASSERT_NE(nullptr, extra);
    EXPECT_TRUE(extra->strText.IsEmpty());
    EXPECT_EQ(1023u, pool.GetFreeCount());
    EXPECT_EQ(2048u, pool.GetTotalCount());
    for (EventRecord* r : taken)
        pool.Release(r);
    pool.Release(extra);
    EXPECT_EQ(2048u, pool.GetFreeCount()) << "within five minutes nothing is freed";
}

TEST_F(PoolFixture, ATrimAtTheFirstReleaseAfterFiveMinutesKeepsTheLimitAndResetsTheClock)
{
    CEventRecordPool pool(1024, 1024);
    std::vector<EventRecord*> taken;
    for (int i = 0; i < 3000; ++i)
        taken.push_back(pool.Take());
    // 3000 takes need three blocks of 1024, which is 3072 records with 72 left over.
    EXPECT_EQ(3072u, pool.GetTotalCount());
    EXPECT_EQ(72u, pool.GetFreeCount());
    for (int i = 0; i < 1500; ++i)
        pool.Release(taken[i]);
    EXPECT_EQ(1572u, pool.GetFreeCount());

    TestClock::Advance(300000);
    // This release raises the free count to 1573; the trim then frees 549, so the total falls from
    // 3072 to 2523, the 1024 kept plus the 1499 still out.
    pool.Release(taken[1500]);
    EXPECT_EQ(1024u, pool.GetFreeCount()) << "trimmed at the first release that is due";
    EXPECT_EQ(1024u + 1499u, pool.GetTotalCount()) << "records still handed out are never freed";
    for (int i = 1501; i < 3000; ++i)
        pool.Release(taken[i]);
    EXPECT_EQ(1024u + 1499u, pool.GetFreeCount()) << "the later releases of the same clear wait for the next trim";

    TestClock::Advance(299999);
    // Taking and releasing leaves the counts alone but gives the pool a release at which a trim
    // could fall due: 299999 ms after the last one is too early, one more is enough.
    pool.Release(pool.Take());
    EXPECT_EQ(2523u, pool.GetFreeCount());
    TestClock::Advance(1);
    pool.Release(pool.Take());
    EXPECT_EQ(1024u, pool.GetFreeCount());
}

TEST_F(PoolFixture, AForeignRecordIsIgnored)
{
    CEventRecordPool pool(4, 4);
    EventRecord stray;
    // Taken in, this record would raise the free count to 5.
    pool.Release(&stray);
    pool.Release(nullptr);
    EXPECT_EQ(4u, pool.GetFreeCount());
    EXPECT_EQ(4u, pool.GetTotalCount());
}

TEST_F(PoolFixture, ARecordReleasedTwiceIsQueuedOnceAndGoesToOneSenderOnly)
{
    CEventRecordPool pool(4, 4);
    EventRecord* record = pool.Take();
    ASSERT_NE(nullptr, record);
    pool.Release(record);
    pool.Release(record);
    EXPECT_EQ(4u, pool.GetFreeCount());
    // A set drops duplicates, so a record handed out twice would leave fewer than four entries.
    std::set<EventRecord*> handed;
    for (int i = 0; i < 4; ++i)
        handed.insert(pool.Take());
    EXPECT_EQ(4u, handed.size()) << "no record is handed out twice";
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_EQ(4u, pool.GetTotalCount());
}
