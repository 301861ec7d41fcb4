/*
 * Tests a set of alarm types whose content is replaced as a whole, first on one thread, then with
 * a writer and a reader running at once.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>
#include "map/alarmshieldset.h"

TEST(AlarmShieldSet, AssignReplacesTheWholeContent)
{
    CAlarmShieldSet set;
    EXPECT_FALSE(set.Contains(0));
    // The second 19 merges with the first, so five values give four types; a negative type is kept
    // like the others.
    const int32_t first[] = {2, 19, 19, 131, -5};
    set.Assign(first, 5);
    EXPECT_EQ((std::set<int32_t>{-5, 2, 19, 131}), set.GetTypes());
    EXPECT_TRUE(set.Contains(19));
    EXPECT_TRUE(set.Contains(-5));
    EXPECT_FALSE(set.Contains(69)) << "a start type shields only itself";

    set.Assign(std::set<int32_t>{69, 3});
    EXPECT_EQ((std::set<int32_t>{3, 69}), set.GetTypes());
    EXPECT_FALSE(set.Contains(19)) << "the old types are gone";

    // A null array empties the set even with a count of 3, so the pointer is not read.
    set.Assign(nullptr, 3);
    EXPECT_TRUE(set.GetTypes().empty());
    set.Assign(first, 0);
    EXPECT_TRUE(set.GetTypes().empty());
}

// The download replaces the set on a linkdesk thread while the main thread asks it.
TEST(AlarmShieldSet, ReadersDuringReplacementsSeeOneWholeSetOrTheOther)
{
    CAlarmShieldSet set;
    std::set<int32_t> odd, even;
    for (int32_t t = 0; t < 200; ++t)
        (t % 2 ? odd : even).insert(t);
    // Filled before the writer starts, since an empty set seen by the reader would count as mixed.
    set.Assign(odd);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            set.Assign(i % 2 ? odd : even);
        done = true;
    });
    bool mixed = false;
    while (!done) {
        std::set<int32_t> seen = set.GetTypes();
        mixed |= seen != odd && seen != even;
        // The answer may rightly be either one, so it is not checked; the call just overlaps the
        // replacements.
        set.Contains(7);
    }
    // The thread must be joined before its object is destroyed, or the program terminates. The
    // last round, i = 1999, assigns odd.
    writer.join();
    EXPECT_FALSE(mixed);
    EXPECT_EQ(odd, set.GetTypes());
}
