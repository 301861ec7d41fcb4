/*
 * Drives the video timeout watcher on a frozen tick clock, so that deadlines are reached by
 * setting the clock and not by waiting. The fixture's callbacks record expiries and idle reports,
 * and its idle sources hand the watcher whatever a test has assigned. The first four cases add
 * entries, move the clock and call RunPass on the test's own thread, then compare the record. The
 * last one starts the watcher's thread and waits in real time. Ticks are 32-bit and wrap, which
 * several of the numbers are chosen to cross.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "testclock.h"
#include "alarms/videotimeoutwatcher.h"

namespace {
struct Reported {
    std::wstring key;
    uint32_t span;
};

struct WatcherFixture : ::testing::Test {
    // Static because the idle sources are lambdas without captures. The pointer is aimed at the
    // running fixture's vector in SetUp and is valid for that test alone.
    static std::vector<Reported>* s_reports;
    static int s_idleCalls;
    static uint32_t s_idleMs;
    static uint32_t s_inputStamp;

    void SetUp() override
    {
        // The input stamp below is set to the same tick, so a test starts with no idle time.
        TestClock::Freeze(1000);
        s_reports = &reports;
        s_idleCalls = 0;
        s_idleMs = 0;
        s_inputStamp = 1000;
        watcher.SetExpiryCallback(&OnExpiry, this);
        watcher.SetIdleCallback(&OnIdle, this);
        watcher.SetIdleSources([] { return s_idleMs; }, [] { return s_inputStamp; });
    }
    void TearDown() override
    {
        // The thread has to end first: it would otherwise go on with the real clock and report
        // into a vector about to be destroyed.
        watcher.Stop();
        TestClock::Release();
    }
    static int OnExpiry(void*, const wchar_t* key, const uint32_t* span)
    {
        s_reports->push_back({key, *span});
        return 0;
    }
    static int OnIdle(void*)
    {
        ++s_idleCalls;
        return 0;
    }

    CVideoTimeoutWatcher watcher;
    std::vector<Reported> reports;
};
std::vector<Reported>* WatcherFixture::s_reports = nullptr;
int WatcherFixture::s_idleCalls = 0;
uint32_t WatcherFixture::s_idleMs = 0;
uint32_t WatcherFixture::s_inputStamp = 0;
}  // namespace

TEST_F(WatcherFixture, AnExtensionKeepsTheRegistrationAndTheEntryExpiresAtItsDeadlineOnce)
{
    // 1 means a new registration; the second Add of the same key below gives 0 and moves the
    // deadline.
    EXPECT_EQ(1, watcher.Add(L"7-0-1", 10000));
    uint32_t deadline = 0, span = 0;
    ASSERT_TRUE(watcher.GetEntry(L"7-0-1", &deadline, &span));
    EXPECT_EQ(11000u, deadline);
    EXPECT_EQ(10000u, span);
    TestClock::Advance(4000);
    EXPECT_EQ(0, watcher.Add(L"7-0-1", 10000));
    ASSERT_TRUE(watcher.GetEntry(L"7-0-1", &deadline, &span));
    // Extended at tick 5000, so the deadline is 5000 + 10000. The span counts from the
    // registration at 1000, hence 14000.
    EXPECT_EQ(15000u, deadline);
    EXPECT_EQ(14000u, span);

    TestClock::Set(14999);
    watcher.RunPass();
    EXPECT_TRUE(reports.empty());
    // The deadline tick itself already counts as expired; one tick earlier did not.
    TestClock::Set(15000);
    watcher.RunPass();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(L"7-0-1", reports[0].key);
    EXPECT_EQ(14000u, reports[0].span);
    EXPECT_FALSE(watcher.Contains(L"7-0-1"));
    EXPECT_EQ(0, watcher.ExpireNow(L"7-0-1"));
    watcher.RunPass();
    EXPECT_EQ(1u, reports.size());
}

TEST_F(WatcherFixture, ExpireNowReportsAtTheNextPassWithTheTimeSinceRegistration)
{
    // An unknown key gives 0 and does not create an entry.
    EXPECT_EQ(0, watcher.ExpireNow(L"1-1-0"));
    EXPECT_EQ(0u, watcher.GetCount());
    watcher.Add(L"1-1-0", 60000);
    watcher.Add(L"1-2-0", 60000);
    TestClock::Advance(2500);
    EXPECT_EQ(1, watcher.ExpireNow(L"1-1-0"));
    watcher.RunPass();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(L"1-1-0", reports[0].key);
    // 3500 - 1000: the time really spent, not the 60000 asked for.
    EXPECT_EQ(2500u, reports[0].span);
    EXPECT_TRUE(watcher.Contains(L"1-2-0"));
}

TEST_F(WatcherFixture, TicksAboveTwoToTheThirtyOneAndDeadlinesAcrossTheWrap)
{
    struct Case {
        uint32_t start;
        uint32_t duration;
    } cases[] = {
        {0x80000010u, 10000},  // above 2^31
        {0xFFFFF000u, 10000},  // the deadline lies past 2^32
        {0xFFFFFFFFu, 2000},   // armed at the last tick before the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        reports.clear();
        TestClock::Set(c.start);
        watcher.Add(L"3-0-0", c.duration);
        watcher.RunPass();
        EXPECT_TRUE(reports.empty()) << "not at once";
        // The sum wraps as the watcher's does. 0xFFFFF000 lies 4096 ticks below 2^32, so its
        // deadline is tick 5904, a smaller number than the start; comparing plain values would
        // expire the entry at once.
        TestClock::Set(c.start + c.duration - 1);
        watcher.RunPass();
        EXPECT_TRUE(reports.empty());
        TestClock::Set(c.start + c.duration);
        watcher.RunPass();
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ(c.duration, reports[0].span);
    }
    // ExpireNow across the wrap still reports at the next pass.
    reports.clear();
    TestClock::Set(0xFFFFFF00u);
    watcher.Add(L"4-0-0", 100000);
    TestClock::Set(0x100u);
    EXPECT_EQ(1, watcher.ExpireNow(L"4-0-0"));
    watcher.RunPass();
    ASSERT_EQ(1u, reports.size());
    // 0x100 ticks up to the wrap and 0x100 after it.
    EXPECT_EQ(0x200u, reports[0].span);
}

TEST_F(WatcherFixture, IdleIsReportedOnEveryPassOnceTheTimeHasPassedAndNeverWhenSwitchedOff)
{
    s_inputStamp = 1000;
    s_idleMs = 0;
    TestClock::Advance(3600000);
    watcher.RunPass();
    EXPECT_EQ(0, s_idleCalls) << "0 switches the report off";

    s_idleMs = 60000;
    TestClock::Set(1000);
    int passes = 0;
    // Passes every 2000 ms for 65 s with no input.
    for (uint32_t t = 2000; t <= 65000; t += 2000) {
        TestClock::Set(1000 + t);
        watcher.RunPass();
        ++passes;
        if (t < 60000)
            EXPECT_EQ(0, s_idleCalls) << t;
    }
    EXPECT_GE(s_idleCalls, 2);
    // An input stamp near the top of the tick range: the elapsed test is wrap-safe.
    s_idleCalls = 0;
    s_inputStamp = 0xFFFFF000u;
    // 0x2000 ticks, about 8 seconds, since the stamp: well below 60000, though the stamp is the
    // larger number.
    TestClock::Set(0x1000u);
    watcher.RunPass();
    EXPECT_EQ(0, s_idleCalls);
    // The shared elapsed test counts one tick less across the wrap.
    TestClock::Set(0xFFFFF000u + 60001u);
    // 60001 ticks across the wrap are read as 60000, which meets the limit.
    watcher.RunPass();
    EXPECT_EQ(1, s_idleCalls);
}

TEST_F(WatcherFixture, StartTwiceRunsOneThreadAndNoCallbackComesAfterTheStop)
{
    // Nonzero when the thread was started, 0 when it was already running.
    EXPECT_NE(0, watcher.Start());
    EXPECT_EQ(0, watcher.Start());
    watcher.Add(L"9-0-0", 1);
    TestClock::Advance(5);
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
    // Counted after the stop, since the thread may or may not have made a pass before it.
    const size_t seen = reports.size();
    Sleep(2300);
    EXPECT_EQ(seen, reports.size());
    // Started again, the thread's next pass reports the entry.
    watcher.Add(L"9-1-0", 1);
    TestClock::Advance(5);
    EXPECT_NE(0, watcher.Start());
    // Waits up to 6 seconds for the thread to empty the table.
    for (int i = 0; i < 60 && watcher.GetCount() != 0; ++i)
        Sleep(100);
    // Stopped before the vector is read, so that the thread cannot be writing to it.
    watcher.Stop();
    EXPECT_EQ(0u, watcher.GetCount());
    EXPECT_GE(reports.size(), 1u);
}
