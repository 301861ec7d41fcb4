#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "celltesthelpers.h"
#include "video/live/livesessionregistry.h"
#include "testclock.h"
#include "video/live/tourcell.h"
#include "waitfor.h"

using namespace VideoTest;

namespace {
// The tour on the test clock: real one-second steps, "POLLING" seconds moved by the test.
class Tours : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        GetServices().polling = 20;
        AddTestDevices();
        TestClock::Freeze(100000);
        cell.SetOwner(&owner);
    }
    void TearDown() override
    {
        cell.Stop();
        TestClock::Release();
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
    }
    std::pair<int, int> Current()
    {
        int device = -1, channel = -1;
        cell.GetDeviceChannel(&device, &channel);
        return {device, channel};
    }
    // The pair is on screen; then a moment for the tour to stamp its start, so that the clock the
    // test moves next counts for this pair.
    bool WaitPair(int device, int channel, DWORD ms = 5000)
    {
        bool shown = PumpUntil(
            [&] {
            return Current() == std::make_pair(device, channel) &&
                   CLiveSessionRegistry::GetInstance().GetObserverCount(device, channel, 1) == 1;
            },
            ms);
        Sleep(100);
        return shown;
    }
    // Real time passes for a while and the pair stays.
    bool Stays(int device, int channel, DWORD ms)
    {
        return !WaitFor([&] { return Current() != std::make_pair(device, channel); }, ms);
    }
    TestOwner owner;
    CTourCell cell;
};
}

// Each pair stays "POLLING" seconds on the sub stream; the previous one is detached from its own
// session; the tour goes round.
TEST_F(Tours, EachPairStaysPollingSeconds)
{
    ASSERT_EQ(1, cell.LoadPairs(L"Depot", {{7, 0}, {7, 1}, {8, 2}}));
    EXPECT_EQ(0, cell.Start()) << "running already";
    ASSERT_TRUE(WaitPair(7, 0));
    TestClock::Advance(19000);
    EXPECT_TRUE(Stays(7, 0, 1500));
    TestClock::Advance(1000);
    ASSERT_TRUE(WaitPair(7, 1));
    EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 0, 1));
    TestClock::Advance(20000);
    ASSERT_TRUE(WaitPair(8, 2));
    TestClock::Advance(20000);
    ASSERT_TRUE(WaitPair(7, 0));
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetSessionCount());
    auto titles = owner.Titles();
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(L" Depot - Bus 7 - Front", titles[0]);
    EXPECT_EQ(L" Depot - Bus 7 - Rear", titles[1]);
    EXPECT_EQ(1, cell.Stop());
    EXPECT_EQ(0, cell.Stop());
    EXPECT_FALSE(cell.HasGroup());
}

// Removing the pair on screen moves on at the next one-second step, to the pair after it; removing
// one before it keeps the order; a single pair stays without limit.
TEST_F(Tours, RemovingThePairOnScreenMovesOnAndOnePairStays)
{
    ASSERT_EQ(1, cell.LoadPairs(L"Depot", {{7, 0}, {7, 1}, {8, 2}, {8, 3}}));
    ASSERT_TRUE(WaitPair(7, 0));
    TestClock::Advance(20000);
    ASSERT_TRUE(WaitPair(7, 1));
    cell.RemovePair(1, L"Other");  // another group's change
    EXPECT_EQ(4, cell.GetPairCount());
    cell.RemovePair(1, L"Depot");
    ASSERT_TRUE(WaitPair(8, 2)) << "within a step, without the clock";
    cell.RemovePair(0, L"Depot");  // before the one on screen
    TestClock::Advance(20000);
    ASSERT_TRUE(WaitPair(8, 3));
    cell.RemovePair(7, L"Depot");  // outside the list
    cell.RemovePair(0, L"Depot");  // the pair before the one on screen: one stays
    ASSERT_EQ(1, cell.GetPairCount());
    cell.AddPair({8, 1}, L"Other");
    ASSERT_EQ(1, cell.GetPairCount());
    ASSERT_TRUE(WaitPair(8, 3));
    TestClock::Advance(600000);
    EXPECT_TRUE(Stays(8, 3, 2500)) << "one pair stays";
    cell.AddPair({8, 1}, L"Depot");
    TestClock::Advance(20000);
    ASSERT_TRUE(WaitPair(8, 1));
}

// An empty group shows its name between two spaces, once, and opens nothing; a group name is needed.
TEST_F(Tours, AnEmptyGroupShowsItsNameOnce)
{
    CTourCell unnamed;
    EXPECT_EQ(0, unnamed.Start());
    ASSERT_EQ(1, cell.LoadPairs(L"Empty", {}));
    ASSERT_TRUE(PumpUntil([&] { return !owner.Titles().empty(); }));
    Sleep(700);
    EXPECT_EQ(std::vector<std::wstring>{L" Empty "}, owner.Titles());
    EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
    cell.AddPair({7, 2}, L"Empty");
    ASSERT_TRUE(WaitPair(7, 2));
}

// Stop returns whatever the tour is doing, also while it opens a channel, and leaves no session.
TEST_F(Tours, StopReturnsWhileTheTourOpensAChannel)
{
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(1, cell.LoadPairs(L"Depot", {{7, i % 4}, {8, 0}}));
        Sleep(static_cast<DWORD>(i % 5));
        ASSERT_EQ(1, cell.Stop());
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount()) << i;
    }
}
