/*
 * Tests the pool that lends out track point buffers, then the query that fills them from a fake
 * platform and reports to a window by posted messages. The pool tests drive growth, trimming and
 * double returns, with a test clock where time matters. The platform tests start a query, pump
 * this thread's message queue so that ReceiverProc can record what arrives, and compare it with
 * what was asked for. Buffers the window takes stay lent until TearDown gives them back.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <string>
#include <vector>
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "testclock.h"
#include "map/trackquery.h"
#include "map/trackpoints.h"
#include "waitfor.h"

namespace {
TEST(TrackPointPool, TheThousandAndTwentyFifthTakeAddsABlock)
{
    CTrackPointPool pool;
    EXPECT_EQ(pool.GetTotalCount(), 1024);
    std::vector<TrackPointRecord*> taken;
    for (int i = 0; i < 1024; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetTotalCount(), 1024);
    taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetTotalCount(), 2048);
    // Two blocks hold 2048 buffers, and 1025 of them are lent.
    EXPECT_EQ(pool.GetFreeCount(), 1023);
    for (TrackPointRecord* p : taken)
        pool.GiveBack(p);
}

TEST(TrackPointPool, ThreeThousandGivenBackLeaveATrimmedThousandAndTwentyFourAtMostEveryFiveMinutes)
{
    FrozenTestClock clock(1000);
    CTrackPointPool pool;
    std::vector<TrackPointRecord*> taken;
    for (int i = 0; i < 3000; ++i)
        taken.push_back(pool.Take());
    // The pool grows by whole blocks: 3000 takes need three, and 3 * 1024 = 3072.
    EXPECT_EQ(pool.GetTotalCount(), 3072);
    for (int i = 0; i < 2999; ++i)
        pool.GiveBack(taken[static_cast<size_t>(i)]);
    // 2999 returned plus the 72 never lent make 3071.
    EXPECT_EQ(pool.GetFreeCount(), 3071);  // within five minutes of the start: kept
    TestClock::Advance(300000);
    // Moving the clock trims nothing by itself; the pool is expected to shrink on this return, the
    // first one after the five minutes are up.
    pool.GiveBack(taken[2999]);
    EXPECT_EQ(pool.GetFreeCount(), 1024);
    EXPECT_EQ(pool.GetTotalCount(), 1024);

    // Trimmed a moment ago: the next ones back are kept until five minutes more have passed.
    taken.clear();
    for (int i = 0; i < 2000; ++i)
        taken.push_back(pool.Take());
    for (TrackPointRecord* p : taken)
        pool.GiveBack(p);
    EXPECT_EQ(pool.GetFreeCount(), 2048);
    // One millisecond short of five minutes since the last trim. Each take and return pair leaves
    // the free count as it was and only gives the pool an occasion to trim.
    TestClock::Advance(299999);
    pool.GiveBack(pool.Take());
    EXPECT_EQ(pool.GetFreeCount(), 2048);
    TestClock::Advance(1);
    pool.GiveBack(pool.Take());
    EXPECT_EQ(pool.GetFreeCount(), 1024);
}

TEST(TrackPointPool, ABufferGivenBackTwiceIsFreeOnce)
{
    CTrackPointPool pool;
    TrackPointRecord* p = pool.Take();
    pool.GiveBack(p);
    // If the second return were listed again, the free count would be 1025 and the two takes below
    // could hand out the same buffer.
    pool.GiveBack(p);
    EXPECT_EQ(pool.GetFreeCount(), 1024);
    EXPECT_NE(pool.Take(), pool.Take());
}

SYSTEMTIME At(int day, int hour, int minute, int second)
{
    return FakeLoggedIn::Time(2026, 12, day, hour, minute, second);
}

TEST(TrackQuery, IsSameQueryNeedsEveryValue)
{
    CTrackPointPool pool;
    // No window is needed, because this query is never started; only its stored values are
    // compared.
    CTrackQuery q(nullptr, &pool);
    const SYSTEMTIME a = At(14, 0, 0, 0), b = At(14, 23, 59, 59);
    q.SetQuery(L"10001", a, b, 0, 180, 1);
    EXPECT_TRUE(q.IsSameQuery(L"10001", a, b, 0, 180, 1));
    // Milliseconds and the day of the week take no part in the comparison, while a difference of
    // one second does, as the later cases show.
    SYSTEMTIME ms = b;
    ms.wMilliseconds = 500;
    ms.wDayOfWeek = 3;
    EXPECT_TRUE(q.IsSameQuery(L"10001", a, ms, 0, 180, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10002", a, b, 0, 180, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10001", At(14, 0, 0, 1), b, 0, 180, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10001", a, At(14, 23, 59, 58), 0, 180, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10001", a, b, 100, 180, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10001", a, b, 0, 181, 1));
    EXPECT_FALSE(q.IsSameQuery(L"10001", a, b, 0, 180, 0));
}

// The window's side of a query: what reached it, in order.
struct Received {
    CTrackQuery* query = nullptr;  // takes the points a message stands for
    std::vector<std::pair<WPARAM, LPARAM>> ends;
    // Borrowed from the pool and collected across queries, since TakePoints adds to what is
    // already here.
    std::vector<TrackPointRecord*> points;
    int counts = 0;
};

LRESULT CALLBACK ReceiverProc(HWND wnd, UINT message, WPARAM w, LPARAM l)
{
    // Null until SetUp stores the pointer, so messages sent while the window is being created are
    // passed on unrecorded.
    auto* r = reinterpret_cast<Received*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (r && message == CTrackQuery::kQueryMessage)
        r->ends.emplace_back(w, l);
    else if (r && message == CTrackQuery::kPointMessage && r->query)
        r->query->TakePoints(w, r->points);
    else if (r && message == CTrackQuery::kCountMessage)
        ++r->counts;
    return DefWindowProcW(wnd, message, w, l);
}

class TrackQueryPlatform : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform = new CFakePlatform;
        std::string error;
        ASSERT_TRUE(FakeLoggedIn::Start(*platform, 8, error)) << error;
    }
    static void TearDownTestSuite()
    {
        FakeLoggedIn::Stop(*platform);
        delete platform;
    }
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ReceiverProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TrackQueryReceiver";
        // Runs before each test; from the second one on the class already exists, so the call
        // fails and the existing class is used.
        RegisterClassW(&wc);
        // A message-only window is never shown but still receives posted messages.
        wnd = CreateWindowW(L"TrackQueryReceiver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(wnd, nullptr);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
        idno = platform->Fleet().Vehicles()[0].idno;
    }
    void TearDown() override
    {
        // The test's query is already destroyed here, while the pool, a fixture member, is still
        // alive to take its buffers back.
        for (TrackPointRecord* p : received.points)
            pool.GiveBack(p);
        DestroyWindow(wnd);
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    bool PumpUntil(const std::function<bool()>& done, uint32_t ms = 30000)
    {
        // Posted messages reach the window only when this thread dispatches them, so every check
        // empties the queue before asking whether the condition holds.
        return WaitFor(
            [&] {
            Pump();
            return done();
            },
            ms);
    }

    // Shared by all tests of the suite, so a test that changes the platform's behaviour has to set
    // it back.
    static CFakePlatform* platform;
    std::string idno;
    HWND wnd = nullptr;
    Received received;
    CTrackPointPool pool;
};
CFakePlatform* TrackQueryPlatform::platform;

TEST_F(TrackQueryPlatform, AnHourArrivesAsCountPointsAndEndAndTheHandleIsKept)
{
    CTrackQuery q(wnd, &pool);
    // Set before Start, because ReceiverProc takes no points without it.
    received.query = &q;
    const std::wstring number(idno.begin(), idno.end());
    q.SetQuery(number.c_str(), At(14, 6, 0, 0), At(14, 7, 0, 0), 0, 180, 1);
    ASSERT_EQ(q.Start(), 0);
    EXPECT_TRUE(q.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !received.ends.empty(); }));
    // One end message with 3 and result 0 marks a completed query; a refused one gives 1 and the
    // server's result instead.
    EXPECT_EQ(received.ends, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}}));
    EXPECT_EQ(received.counts, 1);
    TrackCountRecord count;
    ASSERT_TRUE(q.GetCount(count));
    // Both ends of the hour count: 3600 / 10 + 1 = 361 points at ten-second spacing.
    EXPECT_EQ(count.nTotal, 361u);
    ASSERT_EQ(received.points.size(), 361u);
    EXPECT_EQ(std::wstring(GetTrackDeviceNumber(*received.points[0]).GetString()), number);
    EXPECT_EQ(pool.GetFreeCount(), 1024 - 361);
    q.Stop();
    EXPECT_FALSE(q.IsRunning());

    // The second query goes out on the same handle.
    received.ends.clear();
    q.SetQuery(number.c_str(), At(14, 8, 0, 0), At(14, 8, 10, 0), 0, 180, 1);
    ASSERT_EQ(q.Start(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !received.ends.empty(); }));
    // The first query's points are still in the list; ten minutes add 600 / 10 + 1 = 61.
    EXPECT_EQ(received.points.size(), 361u + 61u);
    EXPECT_TRUE(q.HasHandle());
}

TEST_F(TrackQueryPlatform, AStoppedQuerysLateMessagesNeverReachTheWindowAndItsBuffersGoBack)
{
    std::string said;
    ASSERT_TRUE(platform->Command("track stall", said));
    CTrackQuery q(wnd, &pool);
    received.query = &q;
    const std::wstring number(idno.begin(), idno.end());
    q.SetQuery(number.c_str(), At(14, 0, 0, 0), At(15, 0, 0, 0), 0, 180, 1);
    ASSERT_EQ(q.Start(), 0);
    // Points posted and not yet taken by the window: the pool lent them out.
    ASSERT_TRUE(WaitFor([&] { return pool.GetFreeCount() < 1024 - 10; }, 30000));
    // The wait above does not pump, so point messages are still queued when the query is stopped.
    q.Stop();
    platform->Command("track cut", said);
    platform->Command("track flow", said);
    // ReceiverProc records end and count messages without asking the query, so a late one still in
    // the queue would show up in the checks below.
    Pump();
    EXPECT_TRUE(received.points.empty());
    EXPECT_TRUE(received.ends.empty());
    EXPECT_EQ(received.counts, 0);
    // The window took nothing, so every buffer has to come back without its help. The total is
    // compared rather than 1024 because the pool may have grown.
    EXPECT_EQ(pool.GetFreeCount(), pool.GetTotalCount());
}

TEST_F(TrackQueryPlatform, ARefusedQueryPostsTheFailureWithTheServersResult)
{
    platform->Refuse(4, 1, 23);
    CTrackQuery q(wnd, &pool);
    received.query = &q;
    q.SetQuery(L"X", At(14, 6, 0, 0), At(14, 7, 0, 0), 0, 180, 1);
    // Start still returns 0 for a query the server refuses; the refusal arrives later as an end
    // message.
    ASSERT_EQ(q.Start(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !received.ends.empty(); }));
    // Clears the refusal on the shared platform for the tests that follow.
    platform->Refuse(4, 1, 0);
    EXPECT_EQ(received.ends, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 23}}));
    EXPECT_TRUE(received.points.empty());
}
}  // namespace
