/*
 * Runs track queries through the LINKDESK client calls against a fake platform in the same process
 * and checks the bytes that come back. One platform with 20 vehicles serves the whole suite, while
 * each test opens its own query handle and registers three callbacks that append to an Answer
 * under its mutex. A query runs from start, through count and rows, to a message, and that message
 * is what the tests wait for. Tests that make the platform refuse, hold or stall put it back
 * afterwards, because later tests use the same one.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fakewire.h"
#include "linkdesk.h"
#include "waitfor.h"

using FakeWire::GetU32;

namespace {
bool WaitUntil(const std::function<bool()>& done, uint32_t ms = 30000) { return WaitFor(done, ms); }

// What the three callbacks of one track query handed over.
struct Answer {
    // Guards the three vectors below, which the callbacks fill while the test polls. It is not
    // recursive, so Rows, Ended and Run must not be called by a thread that holds it.
    std::mutex mutex;
    // Pairs of kind and code: {3, 0} closes a complete answer, {1, 9} is a refusal with result 9
    // and {1, 110} a broken connection.
    std::vector<std::pair<int, int>> messages;
    std::vector<std::string> counts, rows;
    size_t Rows()
    {
        std::lock_guard<std::mutex> g(mutex);
        return rows.size();
    }
    // A message of whatever kind counts as the end, so a refused or broken query stops the wait
    // just as a complete one does.
    bool Ended()
    {
        std::lock_guard<std::mutex> g(mutex);
        return !messages.empty();
    }
};

void CALLBACK OnMessage(int kind, int code, void* user)
{
    auto* a = static_cast<Answer*>(user);
    std::lock_guard<std::mutex> g(a->mutex);
    a->messages.emplace_back(kind, code);
}
void CALLBACK OnRow(const void* payload, void* user)
{
    auto* a = static_cast<Answer*>(user);
    std::lock_guard<std::mutex> g(a->mutex);
    // The length is given explicitly because a row is binary and has zero bytes inside it.
    a->rows.emplace_back(static_cast<const char*>(payload), CFakeTracks::kRowBytes);
}
void CALLBACK OnCount(const void* payload, void* user)
{
    auto* a = static_cast<Answer*>(user);
    std::lock_guard<std::mutex> g(a->mutex);
    a->counts.emplace_back(static_cast<const char*>(payload), 12);
}

// The bytes of a SYSTEMTIME are taken over as they are, so QueryTime must have the same layout and
// must not be larger.
QueryTime When(int year, int month, int day, int hour, int minute, int second)
{
    const SYSTEMTIME t = FakeLoggedIn::Time(year, month, day, hour, minute, second);
    QueryTime q;
    memcpy(&q, &t, sizeof q);
    return q;
}

// Signed, for coordinates west or south of 0. A row carries the GPS block from byte 72 on, so a
// field's place is 72 plus its offset there: speed 72 + 4 = 76, mileage 80, status 88, longitude
// 112, latitude 116, parked seconds 124.
int32_t I32(const std::string& row, size_t at) { return static_cast<int32_t>(GetU32(row, at)); }

class FakeTracks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform = new CFakePlatform;
        std::string error;
        ASSERT_TRUE(FakeLoggedIn::Start(*platform, 20, error)) << error;
        idno = platform->Fleet().Vehicles()[0].idno;
    }
    static void TearDownTestSuite()
    {
        FakeLoggedIn::Stop(*platform);
        delete platform;
    }
    void SetUp() override
    {
        // The handle keeps the address of `answer`, a member of the fixture. TearDown closes the
        // handle before the fixture is destroyed, so the pointer stays valid for as long as the
        // handle is open.
        ASSERT_EQ(0, LINKDESK_VTOpenVehiTrack(&handle));
        LINKDESK_VTSetVTrackMsgCB(handle, &answer, OnMessage);
        LINKDESK_VTSetVTrackDataCB(handle, &answer, OnRow);
        LINKDESK_VTSetVTrackCountCB(handle, &answer, OnCount);
    }
    void TearDown() override { LINKDESK_VTCloseVehiTrack(handle); }

    // The whole answer of a query of `hours` from 2026-12-14 06:00.
    void Run(const std::string& device, int hours, uint32_t distance, uint32_t parking)
    {
        const QueryTime begin = When(2026, 12, 14, 6, 0, 0), end = When(2026, 12, 14, 6 + hours, 0, 0);
        ASSERT_EQ(0, LINKDESK_VTStartVehiTrack(handle, device.c_str(), &begin, &end, 1, distance, parking));
        ASSERT_TRUE(WaitUntil([&] { return answer.Ended(); }));
        // Stopped even after the end has come, since some tests start a second query on the same
        // handle.
        LINKDESK_VTStopVehiTrack(handle);
    }

    static CFakePlatform* platform;
    static std::string idno;
    LINKDESK_HANDLE handle = nullptr;
    Answer answer;
};
CFakePlatform* FakeTracks::platform;
std::string FakeTracks::idno;

TEST_F(FakeTracks, AnHourGivesTheCountFirstThenAPointEveryTenSecondsAndTheEnd)
{
    Run(idno, 1, 0, 0);
    std::lock_guard<std::mutex> g(answer.mutex);
    ASSERT_EQ(answer.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    ASSERT_EQ(answer.counts.size(), 1u);
    // 3600 s / 10 s = 360 steps, and with both ends included 361 points.
    EXPECT_EQ(GetU32(answer.counts[0], 0), 361u);
    ASSERT_EQ(answer.rows.size(), 361u);
    EXPECT_EQ(std::string(answer.rows[0].data() + 4), idno);
    // 06:00:00, then 06:00:10: packed date-times of 2026-12-14.
    EXPECT_EQ(GetU32(answer.rows[0], 72), CFakeFleet::PackTime(2026, 12, 14, 6, 0, 0));
    EXPECT_EQ(GetU32(answer.rows[1], 72), CFakeFleet::PackTime(2026, 12, 14, 6, 0, 10));
    EXPECT_EQ(GetU32(answer.rows[360], 72), CFakeFleet::PackTime(2026, 12, 14, 7, 0, 0));
    for (size_t i = 1; i < answer.rows.size(); ++i)
        EXPECT_GE(GetU32(answer.rows[i], 80), GetU32(answer.rows[i - 1], 80)) << "mileage at row " << i;
    // The loop above would also pass for a vehicle that stood still all hour; this asks that it
    // drove.
    EXPECT_GT(GetU32(answer.rows[360], 80), GetU32(answer.rows[0], 80));
}

TEST_F(FakeTracks, TheSameQueryGivesTheSameRows)
{
    Run(idno, 2, 0, 60);
    std::vector<std::string> first;
    {
        // The block gives the mutex back before the second Run, whose callbacks need it.
        std::lock_guard<std::mutex> g(answer.mutex);
        first = answer.rows;
        answer.rows.clear();
        answer.counts.clear();
        // Without this Ended would still be true from the first query and the second Run would
        // return at once.
        answer.messages.clear();
    }
    Run(idno, 2, 0, 60);
    std::lock_guard<std::mutex> g(answer.mutex);
    EXPECT_EQ(answer.rows, first);
}

// A day of every vehicle: stops marked only when longer than the interval, some points without a
// fix, a rare jump of 2 to 15 km from both neighbours.
TEST_F(FakeTracks, ADayHasMarkedStopsLostFixesAndRareJumps)
{
    const CFakeFleet fleet = platform->Fleet();
    const CFakeRoutes& routes = fleet.Routes();
    size_t parked = 0, noFix = 0, jumps = 0;
    for (size_t v = 0; v < 4; ++v) {
        const uint32_t route = fleet.Vehicles()[v].nRoute;
        // A vehicle that never has a fix would fill noFix by itself and has no stops to mark.
        if (CFakeRoutes::HasNoFix(route))
            continue;
        const uint32_t stop = routes.StopSeconds(route);
        // The two sides of the limit: an interval one second shorter than the stop marks it, an
        // interval equal to the stop does not.
        for (uint32_t parking : {stop - 1, stop}) {
            answer.rows.clear();
            answer.messages.clear();
            Run(fleet.Vehicles()[v].idno, 24, 0, parking);
            std::lock_guard<std::mutex> g(answer.mutex);
            // 24 x 360 + 1 points, one every ten seconds with both ends.
            ASSERT_EQ(answer.rows.size(), 8641u);
            size_t marked = 0;
            for (size_t i = 0; i < answer.rows.size(); ++i) {
                const std::string& r = answer.rows[i];
                const uint32_t status = GetU32(r, 88);
                // 0x2000 is the parked bit and 1 the fix bit of the status.
                if (status & 0x2000) {
                    ++marked;
                    EXPECT_GE(I32(r, 124), 0);
                    EXPECT_LT(I32(r, 124), static_cast<int32_t>(stop));
                    EXPECT_EQ(GetU32(r, 76), 0u);
                }
                if (!(status & 1))
                    ++noFix;
                // The first and last rows are left out because a jump is judged against both
                // neighbours.
                if (i > 0 && i + 1 < answer.rows.size() && (status & 1)) {
                    auto away = [&](const std::string& o) {
                        // Coordinates are millionths of a degree. One unit is 111320 m / 1e6 =
                        // 0.11132 m, and 1.745e-8 turns a unit into radians for the cosine that
                        // narrows the longitude.
                        const double dn = (I32(r, 116) - I32(o, 116)) * 0.11132;
                        const double de = (I32(r, 112) - I32(o, 112)) * 0.11132 * std::cos(I32(r, 116) * 1.745e-8);
                        return std::hypot(dn, de) > 1900;
                    };
                    // A row next to a jump is normally far from one neighbour only, so asking for
                    // both counts the jumping point and not the rows around it.
                    if (away(answer.rows[i - 1]) && away(answer.rows[i + 1]))
                        ++jumps;
                }
            }
            if (parking < stop)
                EXPECT_GT(marked, 0u) << "stops of " << stop << " s with an interval of " << parking;
            else
                EXPECT_EQ(marked, 0u) << "stops of " << stop << " s with an interval of " << parking;
            parked += marked;
        }
    }
    EXPECT_GT(parked, 0u);
    EXPECT_GT(noFix, 20u);
    EXPECT_GT(jumps, 0u);
}

TEST_F(FakeTracks, TheMinimumDistanceDropsPointsCloserThanItToTheLastOne)
{
    Run(idno, 3, 0, 0);
    size_t all = answer.Rows();
    answer.rows.clear();
    answer.messages.clear();
    Run(idno, 3, 500, 0);
    std::lock_guard<std::mutex> g(answer.mutex);
    EXPECT_LT(answer.rows.size(), all / 2);
    ASSERT_GT(answer.rows.size(), 2u);
    for (size_t i = 1; i < answer.rows.size(); ++i) {
        const std::string &a = answer.rows[i - 1], &b = answer.rows[i];
        const double dn = (I32(b, 116) - I32(a, 116)) * 0.11132;
        const double de = (I32(b, 112) - I32(a, 112)) * 0.11132 * std::cos(I32(a, 116) * 1.745e-8);
        // The 5 m below the 500 asked for leave room for the difference between this flat
        // approximation and the platform's own distance.
        EXPECT_GE(std::hypot(dn, de), 495) << "row " << i;
    }
}

TEST_F(FakeTracks, AnUnknownVehicleHasNoPoints)
{
    Run("NOBODY", 1, 0, 0);
    std::lock_guard<std::mutex> g(answer.mutex);
    EXPECT_EQ(answer.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    ASSERT_EQ(answer.counts.size(), 1u);
    // The count still arrives, with 0 in it, and the query ends normally: an unknown vehicle is an
    // empty answer, not an error.
    EXPECT_EQ(GetU32(answer.counts[0], 0), 0u);
    EXPECT_TRUE(answer.rows.empty());
}

TEST_F(FakeTracks, ARefusalGivesItsResultAndAHeldAnswerComesOnRelease)
{
    platform->Refuse(4, 1, 9);
    Run(idno, 1, 0, 0);
    // Result 0 lifts the refusal; otherwise the query further down would be refused too.
    platform->Refuse(4, 1, 0);
    {
        std::lock_guard<std::mutex> g(answer.mutex);
        EXPECT_EQ(answer.messages, (std::vector<std::pair<int, int>>{{1, 9}}));
        EXPECT_TRUE(answer.rows.empty());
        answer.messages.clear();
    }
    // Manual reset and not signalled: once set, it stays set until it is closed.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(4, 1, release);
    const QueryTime begin = When(2026, 12, 14, 6, 0, 0), end = When(2026, 12, 14, 7, 0, 0);
    ASSERT_EQ(0, LINKDESK_VTStartVehiTrack(handle, idno.c_str(), &begin, &end, 1, 0, 0));
    // Time enough for rows to show up if the hold did not work.
    Sleep(300);
    EXPECT_EQ(answer.Rows(), 0u);
    SetEvent(release);
    ASSERT_TRUE(WaitUntil([&] { return answer.Ended(); }));
    // The platform lets go of the event before its handle is closed.
    platform->Hold(4, 1, nullptr);
    CloseHandle(release);
    EXPECT_EQ(answer.Rows(), 361u);
}

TEST_F(FakeTracks, TheConsoleCutsARunningAnswerAndTheClientSeesABrokenConnection)
{
    std::string said;
    ASSERT_TRUE(platform->Command("track stall", said));
    // Six days are 6 x 8640 + 1 = 51841 points, the number the row count is held against below.
    const QueryTime begin = When(2026, 12, 14, 0, 0, 0), end = When(2026, 12, 20, 0, 0, 0);
    ASSERT_EQ(0, LINKDESK_VTStartVehiTrack(handle, idno.c_str(), &begin, &end, 1, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return answer.Rows() > 0; }));
    EXPECT_FALSE(answer.Ended());
    ASSERT_TRUE(platform->Command("track cut", said));
    EXPECT_EQ(said, "");
    // A longer limit than the usual 30 s, as the client has to notice by itself that the
    // connection is gone.
    ASSERT_TRUE(WaitUntil([&] { return answer.Ended(); }, 90000));
    // Ends the stall before the checks, so that a failing one does not leave it to later tests.
    ASSERT_TRUE(platform->Command("track flow", said));
    std::lock_guard<std::mutex> g(answer.mutex);
    EXPECT_EQ(answer.messages, (std::vector<std::pair<int, int>>{{1, 110}}));
    EXPECT_LT(answer.rows.size(), 51841u);
    bool logged = false;
    for (const std::string& line : platform->Log())
        logged = logged || line == "track answer cut";
    EXPECT_TRUE(logged);
}
}  // namespace
