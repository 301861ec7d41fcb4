/*
 * Pins the tick and calendar helpers to fixed inputs. The tick tests freeze a shared test clock,
 * ask the helpers for the time or for an elapsed interval, and rely on a guard to release the
 * clock when the test ends. The date tests build their inputs with one small builder and check
 * text, second-based keys, comparison and difference against known values. Keys and differences
 * are also checked against each other, so the two ways of counting seconds cannot drift apart.
 */
#include <gtest/gtest.h>
#include "testclock.h"
#include "timeutil.h"
#include <string>

namespace {
// Value initialisation leaves the day of the week at 0, so inputs built here carry no weekday that
// matches their date.
SYSTEMTIME At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// The frozen clock is shared state: released in the destructor, it cannot leak into the next test,
// however this one ends.
struct ClockGuard {
    ~ClockGuard() { TestClock::Release(); }
};
}

TEST(Tick, ElapsedAcrossTheWrap)
{
    // From 0xFFFFFF00 to 16 plain modular subtraction gives 272, yet only 271 ticks count:
    // interval 271 has elapsed, 272 has not.
    ClockGuard g;
    struct Case {
        uint32_t stamp, now, interval;
        bool elapsed;
    } cases[] = {
        {1000, 1500, 500, true},      {1000, 1500, 501, false},
        {1000, 1000, 0, true},        {0xFFFFFF00u, 16, 256, true},  // 16 + 256 - 1 = 271 counted
        {0xFFFFFF00u, 16, 271, true}, {0xFFFFFF00u, 16, 272, false},
        {0xFFFFFFFFu, 0, 1, false},  // the wrap itself costs one tick
    };
    for (const auto& c : cases) {
        TestClock::Freeze(c.now);
        EXPECT_EQ(c.elapsed, HasTickElapsed(c.stamp, c.interval))
            << "stamp " << c.stamp << " now " << c.now << " interval " << c.interval;
    }
}

TEST(Tick, FollowsTheTestClockOnlyWhileFrozen)
{
    ClockGuard g;
    TestClock::Freeze(5000);
    EXPECT_EQ(5000u, GetTickNow());
    TestClock::Advance(30000);
    EXPECT_EQ(35000u, GetTickNow());
    TestClock::Release();
    // The real tick is read first, so the unsigned difference below starts near 0. A clock still
    // frozen at 35000 would normally land far outside the 1000 ms allowance.
    uint32_t real = static_cast<uint32_t>(GetTickCount());
    EXPECT_LE(GetTickNow() - real, 1000u);
}

TEST(DateTime, FormatAndKey)
{
    CAnsiString text;
    FormatDateTimeA(text, At(2013, 6, 1, 10, 20, 30));
    EXPECT_STREQ("2013-06-01 10:20:30", text.GetString());
    // A year below 1000 is padded with a space, the other fields with zeros. Reusing the string
    // also shows that formatting replaces the old text.
    FormatDateTimeA(text, At(999, 1, 2, 3, 4, 5));
    EXPECT_STREQ(" 999-01-02 03:04:05", text.GetString());

    // 10 * 3600 + 20 * 60 + 30 = 37230 seconds since midnight.
    EXPECT_EQ(37230, GetDateTimeKey(At(2013, 6, 1, 10, 20, 30)) - GetDateTimeKey(At(2013, 6, 1, 0, 0, 0)));
    EXPECT_EQ(1, CompareDateTime(At(2013, 6, 1, 10, 20, 31), At(2013, 6, 1, 10, 20, 30)));
    EXPECT_EQ(-1, CompareDateTime(At(2013, 5, 31, 10, 20, 30), At(2013, 6, 1, 10, 20, 30)));
    // Milliseconds do not take part in the comparison: 5 and 900 within the same second are equal.
    EXPECT_EQ(0, CompareDateTime(At(2013, 6, 1, 10, 20, 30, 5), At(2013, 6, 1, 10, 20, 30, 900)));
}

// Keys follow the calendar: their difference is the real number of seconds, also across month ends,
// leap days and New Year, and the order never flips.
TEST(DateTime, KeyFollowsTheCalendar)
{
    const struct {
        SYSTEMTIME later, earlier;
        int32_t seconds;
    } cases[] = {
        {At(2014, 1, 1, 0, 0, 0), At(2013, 12, 31, 23, 59, 59), 1},
        {At(2014, 1, 5, 8, 0, 0), At(2013, 12, 28, 8, 0, 0), 8 * 86400},
        {At(2013, 3, 1, 0, 0, 0), At(2013, 2, 28, 0, 0, 0), 86400},
        {At(2012, 3, 1, 0, 0, 0), At(2012, 2, 28, 0, 0, 0), 2 * 86400},  // leap day between
        {At(2012, 2, 29, 12, 0, 0), At(2012, 2, 29, 11, 0, 0), 3600},
        {At(2000, 3, 1, 0, 0, 0), At(2000, 2, 28, 0, 0, 0), 2 * 86400},  // 2000 is a leap year
        {At(2100, 3, 1, 0, 0, 0), At(2100, 2, 28, 0, 0, 0), 86400},      // 2100 is not
        {At(2013, 5, 1, 0, 0, 0), At(2013, 4, 30, 0, 0, 0), 86400},
        {At(2013, 8, 1, 0, 0, 0), At(2013, 7, 31, 0, 0, 0), 86400},
        {At(2013, 6, 1, 10, 20, 30), At(2013, 6, 1, 10, 20, 29), 1},
        {At(2014, 1, 1, 0, 0, 0), At(2013, 1, 1, 0, 0, 0), 365 * 86400},
        {At(2013, 1, 1, 0, 0, 0), At(2012, 1, 1, 0, 0, 0), 366 * 86400},
        {At(2026, 1, 3, 0, 0, 0), At(2025, 12, 31, 0, 0, 0), 3 * 86400},  // "long offline" in January
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.later.wYear) + "-" + std::to_string(c.later.wMonth) + "-" +
                                  std::to_string(c.later.wDay);
        EXPECT_EQ(c.seconds, GetDateTimeKey(c.later) - GetDateTimeKey(c.earlier)) << where;
        EXPECT_EQ(1, CompareDateTime(c.later, c.earlier)) << where;
        EXPECT_EQ(-1, CompareDateTime(c.earlier, c.later)) << where;
        // All rows have zero milliseconds, so truncation plays no part and both counts must agree
        // exactly.
        EXPECT_EQ(DiffSystemTimeSeconds(c.later, c.earlier), GetDateTimeKey(c.later) - GetDateTimeKey(c.earlier))
            << where;
    }
    EXPECT_EQ(0, CompareDateTime(At(2013, 12, 31, 23, 59, 59, 1), At(2013, 12, 31, 23, 59, 59, 999)));
}

TEST(DateTime, DifferenceTruncatesTowardZero)
{
    // 1.9 seconds become 1, and -1.9 become -1; rounding down would give -2 for the second.
    EXPECT_EQ(1, DiffSystemTimeSeconds(At(2020, 2, 28, 10, 0, 1, 900), At(2020, 2, 28, 10, 0, 0)));
    EXPECT_EQ(-1, DiffSystemTimeSeconds(At(2020, 2, 28, 10, 0, 0), At(2020, 2, 28, 10, 0, 1, 900)));
    EXPECT_EQ(2 * 86400, DiffSystemTimeSeconds(At(2020, 3, 1, 0, 0, 0), At(2020, 2, 28, 0, 0, 0))) << "leap day";
}

TEST(DateTime, FromCTime)
{
    SYSTEMTIME a, b;
    TimeToSystemTime(a, 1370000000);
    TimeToSystemTime(b, 1370000000 + 3661);
    // One hour, one minute and one second apart: comparing two conversions avoids pinning an
    // absolute hour, which would depend on the time zone.
    EXPECT_EQ(3661, DiffSystemTimeSeconds(b, a));
    EXPECT_EQ(0, a.wMilliseconds);
    EXPECT_GE(a.wYear, 2013);
}
