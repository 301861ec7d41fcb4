/*
 * Tests the chain behind track playback: a filter that drops impossible positions, the rules for
 * distances, controls and progress, the player that steps through the kept points, and the layout
 * of the host window. Points come from a pool, and each buffer taken must end up back in it, which
 * several filter tests check by the free count. The player runs without a window or a timer: a
 * recording sink stands in for both host and map, and the tests call OnTick themselves. Its log
 * keeps the order of the calls, so a test can check sequence as well as number.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "map/trackjumpfilter.h"
#include "map/trackmessages.h"
#include "map/trackplaybackrules.h"
#include "map/trackplayer.h"

namespace {
// Metres along a meridian in millionths of a degree (a sphere of 6378.137 km).
int32_t Lat(double metres)
{
    // One millionth of a degree is about 0.1113 m here, so 500 m becomes 4491.58 and, with the
    // added half, 4492. A point therefore lies within about a tenth of a metre of the place asked
    // for.
    return static_cast<int32_t>(metres / (6378137.0 * 0.017453293005625408 * 0.000001) + 0.5);
}

// A packed stamp `seconds` after 2026-12-14 08:00:00 (no day boundary is crossed in these tests).
uint32_t Stamp(int seconds)
{
    // For 3700 seconds this gives 9 h, 1 min, 40 s. The day is fixed, so `seconds` has to stay
    // below 57600, where the hour would reach 24.
    const int hour = 8 + seconds / 3600, minute = (seconds / 60) % 60, second = seconds % 60;
    // From the lowest bit: year 6 bits, month 4, day 5, hour 5, minute 6, second 6. The seconds
    // sit on top, so packed stamps do not sort by time: 08:00:01 is a larger number than 08:01:00.
    return 26u | (12u << 6) | (14u << 10) | (static_cast<uint32_t>(hour) << 15) |
           (static_cast<uint32_t>(minute) << 20) | (static_cast<uint32_t>(second) << 26);
}

// Points::At turns this into a packed stamp of 0, which stands for a missing time.
const int kNoStamp = -1;

// Points taken from a pool at `metres` north of a fixed start, stamped `seconds` after a fixed time.
struct Points {
    CTrackPointPool pool;
    TrackPointRecord* At(double metres, int seconds = kNoStamp, uint32_t status = 1)
    {
        // The caller owns the buffer from here: it goes to the filter, into a list that is given
        // back later, or straight back to the pool.
        TrackPointRecord* p = pool.Take();
        memset(p, 0, sizeof *p);
        p->gps.nValue0 = seconds == kNoStamp ? 0 : Stamp(seconds);
        p->gps.nStatus = status;
        // The longitude is the same for all points, so the distance between two of them depends on
        // the latitude alone and equals the difference of their `metres`.
        p->gps.nLongitude = 103800000;
        p->gps.nLatitude = 1300000 + Lat(metres);
        return p;
    }
};

// A place and a stamp.
struct At {
    double metres;
    int seconds;
};

// Every point through the filter, rejected ones given back, then the end of the track; the indexes
// of the points kept, in their order.
std::vector<size_t> Filter(const std::vector<At>& track, size_t* notices = nullptr, size_t* acceptedAtOnce = nullptr)
{
    // Declared before the filter, which keeps a pointer to the pool and must not outlive it.
    Points pts;
    CTrackJumpFilter filter(&pts.pool);
    std::vector<TrackPointRecord*> points;
    size_t released = 0, accepted = 0;
    auto notice = [&](TrackPointRecord*) { ++released; };
    for (const At& a : track) {
        points.push_back(pts.At(a.metres, a.seconds));
        // The verdict decides who owns the buffer: a rejected point stays with the caller, while a
        // held or accepted one belongs to the filter until ReleaseAll or until the filter drops
        // it.
        const CTrackJumpFilter::Verdict verdict = filter.AcceptPoint(points.back(), notice);
        if (verdict == CTrackJumpFilter::kRejected)
            pts.pool.GiveBack(points.back());
        accepted += verdict == CTrackJumpFilter::kAccepted;
    }
    // Decides about the points still held, since no further point will come to confirm them.
    // Afterwards nothing may be held, which is checked below.
    filter.Finish(notice);
    std::vector<size_t> kept;
    // Maps each kept buffer back to its position in the input, so the expected results can be
    // written as plain indexes.
    for (TrackPointRecord* p : filter.GetKept())
        kept.push_back(static_cast<size_t>(std::find(points.begin(), points.end(), p) - points.begin()));
    EXPECT_EQ(filter.GetHeldCount(), 0u);
    // The kept buffers are still the filter's. Only after this call can the free count equal the
    // total, and any difference is a leaked buffer.
    filter.ReleaseAll();
    EXPECT_EQ(pts.pool.GetFreeCount(), pts.pool.GetTotalCount()) << "every buffer back";
    if (notices)
        *notices = released;
    if (acceptedAtOnce)
        *acceptedAtOnce = accepted;
    return kept;
}

// `count` points from `metres`, each `step` metres and `seconds` further on.
std::vector<At> Line(size_t count, double metres, int seconds, double step, int stepSeconds)
{
    std::vector<At> line;
    for (size_t i = 0; i < count; ++i)
        line.push_back({metres + step * static_cast<double>(i), seconds + stepSeconds * static_cast<int>(i)});
    return line;
}

// Both ends are included: Range(0, 120, 60) gives 0 to 59 and 61 to 120, 120 indexes in all. The
// default `skip` matches no index in use.
std::vector<size_t> Range(size_t first, size_t last, size_t skip = SIZE_MAX)
{
    std::vector<size_t> r;
    for (size_t i = first; i <= last; ++i)
        if (i != skip)
            r.push_back(i);
    return r;
}

TEST(TrackJumpFilter, DistanceIsWholeMetres)
{
    Points pts;
    // Lat rounds 500 m to 4492 units, which is 500.05 m on the sphere; the expected 500 shows that
    // the fraction is dropped.
    EXPECT_EQ(CTrackJumpFilter::DistanceMetres(*pts.At(0), *pts.At(500)), 500);
    EXPECT_EQ(CTrackJumpFilter::DistanceMetres(*pts.At(0), *pts.At(12000)), 12000);
}

// Two points agree when the vehicle could have made the move: within 1 km whatever the stamps, else no
// faster than 300 km/h (83.3 m/s) between the stamps; equal or missing stamps allow only the 1 km.
TEST(TrackJumpFilter, TwoPointsAgreeByTheSpeedTheMoveNeeds)
{
    // The pairs sit close to the limit: 1600 m in 20 s is 80 m/s and agrees, 1700 m in 20 s is 85
    // m/s and does not. The pair from 601 back to 0 needs 83.2 m/s and shows that the order of the
    // stamps does not matter.
    struct Case {
        double metres;
        int firstSeconds, secondSeconds;
        bool agree;
    } cases[] = {
        {900, 0, 0, true},            {1000, kNoStamp, kNoStamp, true}, {1500, 0, 0, false},
        {1500, kNoStamp, 60, false},  {1500, 60, kNoStamp, false},      {1600, 0, 20, true},
        {1700, 0, 20, false},         {15000, 0, 600, true},            {2000, 0, 60, true},
        {50000, 0, 1, false},         {50000, 601, 0, true},            {700000, 0, 60, false},
        {700000, 0, 8500, true},
    };
    for (const Case& c : cases) {
        // A new pool for each case, as the two points are never given back to it.
        Points pts;
        EXPECT_EQ(CTrackJumpFilter::Agree(*pts.At(0, c.firstSeconds), *pts.At(c.metres, c.secondSeconds)), c.agree)
            << c.metres << " m from " << c.firstSeconds << " s to " << c.secondSeconds << " s";
    }
}

// The tracks a platform sends, and what stays of them: a point that cannot be where the vehicle is, is
// dropped; real movement, however fast or sparse a vehicle may really report it, is kept.
TEST(TrackJumpFilter, TableOfTracks)
{
    const double kWild = 700000;  // 700 km north: a place on earth, far from the track
    // 120 real points 100 m and 10 s apart.
    const std::vector<At> real = Line(120, 0, 0, 100, 10);
    // Puts one point before real point `at`, so the real points from there on move up by one. With
    // at = 60 the stray point has index 60, real point 60 becomes 61, and the last index is 120.
    auto with = [&](size_t at, At point) {
        std::vector<At> t = real;
        t.insert(t.begin() + static_cast<long>(at), point);
        return t;
    };
    // The two stale points agree with each other but lie 50 km from the real track, which starts
    // one second later. A pair is too few to be confirmed, so the run of 118 wins.
    std::vector<At> stale = {{-50000, 0}, {-50000, 1}};
    const std::vector<At> after = Line(118, 0, 2, 100, 10);
    stale.insert(stale.end(), after.begin(), after.end());
    std::vector<At> gap = Line(60, 0, 0, 100, 10);
    // The first part ends at 5900 m and 590 s, this one starts at 20900 m and 1190 s. That is 15
    // km in 600 s, or 25 m/s, so both parts must stay.
    const std::vector<At> beyond = Line(60, 5900 + 15000, 590 + 600, 100, 10);
    gap.insert(gap.end(), beyond.begin(), beyond.end());
    std::vector<At> scattered;
    // 120 places at least 20 km apart, in an order that jumps hundreds of kilometres each time.
    for (int i = 0; i < 120; ++i)
        scattered.push_back({20000.0 * ((i * 37) % 120), i * 10});
    // `kept` lists the indexes, within `track`, of the points that must remain.
    const struct Case {
        const char* name;
        std::vector<At> track;
        std::vector<size_t> kept;
    } cases[] = {
        {"a wild first point", with(0, {kWild, 0}), Range(1, 120)},
        {"a wild second point", with(1, {kWild, 5}), Range(0, 120, 1)},
        {"a wild point in the middle", with(60, {kWild, 595}), Range(0, 120, 60)},
        {"a wild last point", with(120, {kWild, 1195}), Range(0, 119)},
        {"two agreeing stale points, then the real track", stale, Range(2, 119)},
        {"a 15 km gap over 10 minutes", gap, Range(0, 119)},
        {"2 km a minute (120 km/h)", Line(120, 0, 0, 2000, 60), Range(0, 119)},
        {"1.1 km each 30 s (132 km/h)", Line(120, 0, 0, 1100, 30), Range(0, 119)},
        {"12 km in 10 s is dropped", with(60, {5950 + 12000, 595}), Range(0, 120, 60)},
        {"points at scattered places", scattered, {}},
        {"a short track is kept at its end", Line(4, 0, 0, 100, 10), Range(0, 3)},
        {"two agreeing points are kept at the end", Line(2, 0, 0, 100, 10), Range(0, 1)},
        {"a lone point is not", Line(1, 0, 0, 100, 10), {}},
        {"the longer of two short runs", {{0, 0}, {kWild, 1}, {kWild + 100, 11}, {kWild + 200, 21}}, Range(1, 3)},
        {"without stamps, 1 km steps only", {{0, kNoStamp}, {900, kNoStamp}, {1800, kNoStamp}, {2700, kNoStamp},
                                             {3600, kNoStamp}, {4500, kNoStamp}, {5400, kNoStamp}, {50000, kNoStamp},
                                             {6300, kNoStamp}},
         {0, 1, 2, 3, 4, 5, 6, 8}},
        {"a run that outvotes the place after a jump no stamp explains",
         [&] {
             // The first ten points end at 900 m and 90 s, the next ten start at 80000 m and 100
             // s. No vehicle covers 79.1 km in 10 s, yet the new run is long enough to be
             // confirmed, so both places stay in the track.
             std::vector<At> t = Line(10, 0, 0, 100, 10);
             const std::vector<At> moved = Line(10, 80000, 100, 100, 10);
             t.insert(t.end(), moved.begin(), moved.end());
             return t;
         }(),
         Range(0, 19)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter(c.track), c.kept) << c.name;
}

// Points that agree with the last kept one are kept as they come; the first run is held until more than
// five agree, then released in order with a notice each.
TEST(TrackJumpFilter, AStartIsHeldUntilItsPointsAgreeThenReleasedInOrder)
{
    Points pts;
    CTrackJumpFilter filter(&pts.pool);
    std::vector<TrackPointRecord*> released, points;
    auto notice = [&](TrackPointRecord* p) { released.push_back(p); };
    for (int i = 0; i < 6; ++i) {
        // Steps of 100 m in 10 s agree with each other, so all six points belong to one run.
        points.push_back(pts.At(100.0 * i, 10 * i));
        // The sixth point also returns kHeld although the same call releases the whole run. Its
        // arrival is reported by the notice, as for the other five, so a caller that handles both
        // notices and kAccepted sees each point once.
        EXPECT_EQ(filter.AcceptPoint(points.back(), notice), CTrackJumpFilter::kHeld) << i;
        // The count grows from 1 to 5 and falls to 0 on the sixth point, when the run moves to the
        // kept list.
        EXPECT_EQ(filter.GetHeldCount(), i < 5 ? static_cast<size_t>(i) + 1 : 0u) << i;
    }
    EXPECT_EQ(released, points);
    EXPECT_EQ(filter.GetKept(), points);
    TrackPointRecord* next = pts.At(600, 60);
    EXPECT_EQ(filter.AcceptPoint(next, notice), CTrackJumpFilter::kAccepted);
    EXPECT_EQ(filter.GetKept().back(), next);
    // Still six: a point accepted at once is reported by the verdict and gets no notice.
    EXPECT_EQ(released.size(), 6u);
    filter.ReleaseAll();
}

// A point no neighbour confirms after a kept place is held; the next point that agrees with the place
// drops it.
TEST(TrackJumpFilter, ALoneFarPointIsHeldThenDropped)
{
    Points pts;
    CTrackJumpFilter filter(&pts.pool);
    // Six agreeing points are just enough to confirm the run, which gives the filter a last kept
    // place to compare with. No notice function is needed.
    for (int i = 0; i < 6; ++i)
        filter.AcceptPoint(pts.At(100.0 * i, 10 * i), nullptr);
    ASSERT_EQ(filter.GetKept().size(), 6u);
    // Taken after the six kept points, so the later check counts only the two points that follow.
    const int freeBefore = pts.pool.GetFreeCount();
    ASSERT_EQ(filter.AcceptPoint(pts.At(700000, 60), nullptr), CTrackJumpFilter::kHeld);
    EXPECT_EQ(filter.GetHeldCount(), 1u);
    // 200 m and 20 s from the last kept point, so it agrees with that place and settles the held
    // point's fate.
    EXPECT_EQ(filter.AcceptPoint(pts.At(700, 70), nullptr), CTrackJumpFilter::kAccepted);
    EXPECT_EQ(filter.GetHeldCount(), 0u);
    EXPECT_EQ(filter.GetKept().size(), 7u);
    // The held buffer went back.
    EXPECT_EQ(pts.pool.GetFreeCount(), freeBefore - 2 + 1);
    filter.ReleaseAll();
}

// A stream of points that never agree holds a few runs at most.
TEST(TrackJumpFilter, ScatteredPointsHoldABoundedFew)
{
    Points pts;
    CTrackJumpFilter filter(&pts.pool);
    for (int i = 0; i < 1000; ++i) {
        // Neighbours lie 100 km apart and one second between them, far above the speed limit. The
        // 50 places repeat, which keeps the latitudes on earth for all 1000 points.
        TrackPointRecord* p = pts.At(100000.0 * (i % 50), i);
        // No point comes back to the caller, so the filter itself has to return the buffers it
        // gives up; the pool count at the end checks that.
        ASSERT_NE(filter.AcceptPoint(p, nullptr), CTrackJumpFilter::kRejected);
        ASSERT_LE(filter.GetHeldCount(), CTrackJumpFilter::kMaxRuns * (CTrackJumpFilter::kConfirmCount + 1));
    }
    filter.Finish(nullptr);
    EXPECT_TRUE(filter.GetKept().empty());
    EXPECT_EQ(pts.pool.GetFreeCount(), pts.pool.GetTotalCount());
}

// A track holds fixes at places on earth only: latitude within 90 degrees, longitude within 180.
TEST(TrackJumpFilter, AFixOutsideTheEarthsRangeIsNoTrackPoint)
{
    // Coordinates are in millionths of a degree and the limits themselves are valid: 180000000 is
    // a fix, 180000001 is not. A status of 0 or a longitude of 0 is no fix either, even with a
    // latitude in range.
    struct Case {
        uint32_t status;
        int32_t longitude, latitude;
        bool fix;
    } cases[] = {
        {1, 113900000, 22500000, true},
        {1, 180000000, 90000000, true},
        {1, -180000000, -90000000, true},
        {1, 180000001, 22500000, false},
        {1, -180000001, 22500000, false},
        {1, 113900000, 90000001, false},
        {1, 113900000, -90000001, false},
        {1, 2147483647, 2147483647, false},
        {1, -2147483647 - 1, -2147483647 - 1, false},
        {0, 113900000, 22500000, false},
        {1, 0, 22500000, false},
    };
    // The smallest 32-bit value has no positive counterpart in the type, so a range check that
    // first takes the absolute value would go wrong on that row.
    for (const Case& c : cases) {
        GpsBlock gps;
        memset(&gps, 0, sizeof gps);
        gps.nStatus = c.status;
        gps.nLongitude = c.longitude;
        gps.nLatitude = c.latitude;
        EXPECT_EQ(CTrackJumpFilter::IsTrackFix(gps), c.fix) << c.status << " " << c.longitude << " " << c.latitude;
    }
}

TEST(TrackJumpFilter, ReleaseAllGivesEveryBufferBack)
{
    Points pts;
    const int free = pts.pool.GetFreeCount();
    CTrackJumpFilter filter(&pts.pool);
    // The first six points confirm the run and the next two are accepted at once, so ReleaseAll
    // meets both kept points and, after the far one, a held point.
    for (int i = 0; i < 8; ++i)
        filter.AcceptPoint(pts.At(100.0 * i, 10 * i), nullptr);
    filter.AcceptPoint(pts.At(700000, 80), nullptr);
    ASSERT_EQ(filter.GetHeldCount(), 1u);
    filter.ReleaseAll();
    EXPECT_EQ(pts.pool.GetFreeCount(), free);
    EXPECT_TRUE(filter.GetKept().empty());
    EXPECT_EQ(filter.GetHeldCount(), 0u);
}

TEST(TrackPlaybackRules, DistanceByUnit)
{
    // Unit 1 uses 1609.3 m, so 50 gives 80465, and unit 2 uses 1852 m, so 3 gives 5556. An unknown
    // unit such as 7 counts 1000 m, the same as unit 0.
    struct Case {
        const wchar_t* entry;
        int unit, metres;
    } cases[] = {{L"0.01", 1, 16},  {L"0.5", 0, 500}, {L"3", 2, 5556},  {L"0", 0, 0},     {L"1", 7, 1000},
                 {L"50", 1, 80465}, {L"0.1", 0, 100}, {L"0.05", 0, 50}, {L"10", 2, 18520}};
    for (const Case& c : cases) {
        // The entry is looked up by its text, so the cases hold whatever the order of the table;
        // the check below stops a text that is not in it.
        int entry = -1;
        for (int i = 0; i < 11; ++i)
            if (wcscmp(kTrackDistanceEntries[i], c.entry) == 0)
                entry = i;
        ASSERT_GE(entry, 0);
        EXPECT_EQ(GetTrackDistanceMetres(entry, c.unit), c.metres) << testing::PrintToString(std::wstring(c.entry));
    }
    // The entries have indexes 0 to 10. Any other index gives 0 metres and must not read past the
    // table.
    EXPECT_EQ(GetTrackDistanceMetres(11, 0), 0);
    EXPECT_EQ(GetTrackDistanceMetres(-1, 0), 0);
}

TEST(TrackPlaybackRules, ParkingAndUnitLabel)
{
    // The text is a number of minutes: 3 gives 180 seconds, 9999 gives 599940.
    EXPECT_EQ(GetTrackParkingSeconds(L"3"), 180);
    EXPECT_EQ(GetTrackParkingSeconds(L""), 0);
    EXPECT_EQ(GetTrackParkingSeconds(L"9999"), 599940);
    EXPECT_EQ(GetTrackDistanceUnitText(0), 39037);
    EXPECT_EQ(GetTrackDistanceUnitText(1), 39036);
    EXPECT_EQ(GetTrackDistanceUnitText(2), 39055);
    // An unknown unit has no label, although the distance calculation still accepts one and counts
    // in units of 1000 m.
    EXPECT_EQ(GetTrackDistanceUnitText(3), 0);
}

// In a Windows time picture the text between single quotes is literal, so each colon needs its own
// closed pair; an odd quote would turn the letters after it into plain text.
TEST(TrackPlaybackRules, TimeFormatHasNoStrayQuote) { EXPECT_STREQ(kTrackTimeFormat, L"HH':'mm':'ss"); }

// Takes a copy, so the caller's list stays as it is. The order of the control numbers carries no
// meaning and must not fail the comparison.
std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(TrackPlaybackRules, ControlStatesEveryRow)
{
    using S = TrackControlStates;
    // Both lists are compared in full, so a control in neither of them is one the rules leave as
    // it is. For false/1/2 only 1407 and 1406 are disabled and the others are not touched. Where
    // two rows differ only in `points`, the controls that need points move from enabled to
    // disabled, such as 1135.
    struct Case {
        bool runs;
        int mode, state;
        bool points;
        std::vector<int> enabled, disabled;
        int button;
    } cases[] = {
        {true, 1, 0, true, {1014}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1135, 1062}, S::kPlayImages},
        {true, 1, 1, true, {1014}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1135, 1062}, S::kPauseImages},
        {true, 1, 2, false, {1014}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1135, 1062}, S::kUnchanged},
        {true, 0, 0, true, {1014, 1135}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1062}, S::kPlayImages},
        {true, 0, 0, false, {1014}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1062, 1135}, S::kPlayImages},
        {true, 0, 1, true, {1014, 1135, 1062, 1230}, {1005, 1004, 1089, 1366, 1367, 1407, 1406}, S::kPauseImages},
        {true, 0, 2, true, {1014, 1135, 1062}, {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406}, S::kPlayImages},
        {false, 1, 0, true, {1089, 1014, 1366, 1367, 1135, 1005, 1230, 1004}, {1062, 1407, 1406}, S::kPlayImages},
        {false, 1, 0, false, {1089, 1014, 1366, 1367}, {1062, 1407, 1406, 1135, 1005, 1230, 1004}, S::kPlayImages},
        {false, 1, 1, true, {}, {1135, 1062, 1005, 1230, 1004, 1089, 1014, 1366, 1367, 1407, 1406}, S::kPauseImages},
        {false, 1, 2, true, {}, {1407, 1406}, S::kUnchanged},
        {false, 0, 0, true, {1407, 1406, 1014, 1089, 1366, 1367, 1135, 1005, 1230, 1004}, {1062}, S::kPlayImages},
        {false, 0, 0, false, {1407, 1406, 1014, 1089, 1366, 1367}, {1062, 1135, 1005, 1230, 1004}, S::kPlayImages},
        {false, 0, 1, true, {1407, 1406, 1014, 1135, 1062, 1005}, {1230, 1004, 1089, 1366, 1367}, S::kPauseImages},
        {false, 0, 2, true, {1407, 1406, 1014, 1135, 1062, 1230, 1005, 1004, 1089}, {1366, 1367}, S::kPlayImages},
    };
    for (const Case& c : cases) {
        const TrackControlStates s = GetTrackControlStates(c.runs, c.mode, c.state, c.points);
        // Names the failing row by its inputs, for example 1/0/2/1.
        const std::string row = std::to_string(c.runs) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.state) +
                                "/" + std::to_string(c.points);
        EXPECT_EQ(Sorted(s.enabled), Sorted(c.enabled)) << row;
        EXPECT_EQ(Sorted(s.disabled), Sorted(c.disabled)) << row;
        EXPECT_EQ(s.playButton, c.button) << row;
    }
}

TEST(TrackPlaybackRules, LongTrackFillsTheProgressPart)
{
    // A track of 100000 points does not fit a 16-bit range, so the top is limited to 32767 and
    // positions are scaled to it. A short track keeps its own numbers: 321 of 500 stays 321.
    const int high = GetTrackProgressHigh(100000);
    EXPECT_GT(high, 0);
    EXPECT_LE(high, 32767);
    EXPECT_EQ(GetTrackProgressPos(100000, 100000), high);
    EXPECT_EQ(GetTrackProgressPos(50000, 100000), high / 2);
    EXPECT_EQ(GetTrackProgressPos(0, 100000), 0);
    EXPECT_EQ(GetTrackProgressHigh(500), 500);
    EXPECT_EQ(GetTrackProgressPos(321, 500), 321);
    // A total of 0 must give 0 and not divide by it.
    EXPECT_EQ(GetTrackProgressPos(5, 0), 0);
}

// Everything the player asks of its window and its map, as text lines in order.
class RecordingSink : public ITrackPlayerSink, public ITrackMapSink {
public:
    std::vector<std::string> calls;
    std::vector<WPARAM> pushed, positions;
    std::vector<UINT> timers;
    int positionPosts = 0;
    bool running = false;
    // Follows the start and stop calls only; no timer really runs, and the tests supply the ticks.
    bool timerOn = false;
    int positionRange = -1;
    double mileage = -1;
    void PostToHost(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == kTrackPushed)
            pushed.push_back(wParam);
        if (message == kTrackPosition)
            positions.push_back(wParam);
        // The number is written relative to WM_USER, and lParam is left out, so an expected line
        // reads like "post 4615 1".
        calls.push_back("post " + std::to_string(message - WM_USER) + " " + std::to_string(wParam));
    }
    void StartStepTimer(UINT ms) override
    {
        timers.push_back(ms);
        timerOn = true;
    }
    void StopStepTimer() override { timerOn = false; }
    bool IsQueryRunning() override { return running; }
    void UpdateControls() override {}
    void SetPositionRange(int high) override { positionRange = high; }
    void SetPosition(int) override {}
    void ShowMileage(double km) override { mileage = km; }
    // Bit 0x100 of the status marks an alarm for this sink, so a test can create one without any
    // alarm text.
    bool HasAlarmText(const TrackPointRecord& p) override { return (p.gps.nStatus & 0x100) != 0; }
    void InsertTrack() override { calls.push_back("track"); }
    void DeleteTrack() override { calls.push_back("delete"); }
    void PushPoint(const TrackPointRecord& point) override
    {
        ++pointsOnMap;
        // Keeps the address and not a copy, so a test can check that exactly the kept buffers
        // arrived, in order.
        line.push_back(&point);
    }
    void DrawPoints() override { calls.push_back("draw"); }
    void InsertMarker(int id) override { calls.push_back("marker " + std::to_string(id)); }
    void UpdateMarker(int id, const TrackPointRecord&, int kind) override
    {
        calls.push_back("update " + std::to_string(id) + " kind " + std::to_string(kind));
    }
    void SelectMarker(int id) override { calls.push_back("select " + std::to_string(id)); }
    void HoldMapDrawing(bool hold) override { calls.push_back(hold ? "hold" : "release"); }
    void ShowPoint(const TrackPointRecord& point, bool keepInSight) override
    {
        // The latitude identifies the point, as the fixture puts each one 10 m north of the one
        // before.
        calls.push_back(std::string(keepInSight ? "keep " : "centre ") + std::to_string(point.gps.nLatitude));
    }
    int pointsOnMap = 0;
    std::vector<const TrackPointRecord*> line;
    int Count(const std::string& line) const { return static_cast<int>(std::count(calls.begin(), calls.end(), line)); }
};

// The player gets the addresses of the sink and of the list, so both are declared before it. It
// reads the same list the tests fill, and points added later or changed status bits reach it
// without another call.
struct PlayerFixture : testing::Test {
    Points pts;
    std::vector<TrackPointRecord*> kept;
    RecordingSink sink;
    CTrackPlayer player{&sink, &sink, &kept};
    void Fill(size_t n, uint32_t status = 1)
    {
        for (size_t i = 0; i < n; ++i) {
            // Place and mileage go on from the current size, so a second Fill continues the track
            // and does not start again at its beginning.
            kept.push_back(pts.At(static_cast<double>(kept.size()) * 10, kNoStamp, status));
            kept.back()->gps.nMileage = static_cast<int32_t>(kept.size() * 10);
        }
        player.SetTotal(static_cast<uint32_t>(kept.size()));
    }
    ~PlayerFixture() override
    {
        // Runs before the members are destroyed, so the pool still exists when its buffers return.
        for (TrackPointRecord* p : kept)
            pts.pool.GiveBack(p);
    }
};

using TrackPlayer = PlayerFixture;

TEST_F(TrackPlayer, ThreePointsDoNotPlay)
{
    Fill(3);
    EXPECT_FALSE(player.StartPlayback());
    // The play button must not get round the minimum number of points either, so it is tried after
    // the refused start.
    player.TogglePlay();
    EXPECT_EQ(player.GetPlayState(), kTrackStateStopped);
    EXPECT_TRUE(sink.timers.empty());
    EXPECT_EQ(sink.Count("track"), 0);
}

TEST_F(TrackPlayer, NormalModePushesBatchesOfAThousand)
{
    Fill(2500);
    // Both ends are looked up before the start, and the checks below expect a marker at each.
    player.FindFirstValid();
    player.FindLastValid();
    ASSERT_TRUE(player.StartPlayback());
    EXPECT_EQ(sink.calls.front(), "post 4612 10");
    ASSERT_EQ(sink.timers, std::vector<UINT>{200});
    // Each tick plays one point, so 2500 ticks give 2500 positions, while the points reach the map
    // in groups of 1000 with the remaining 500 at the end.
    while (player.GetPlayState() == kTrackStatePlaying)
        player.OnTick();
    EXPECT_EQ(sink.pushed, (std::vector<WPARAM>{1000, 2000, 2500}));
    EXPECT_EQ(sink.pointsOnMap, 2500);
    EXPECT_EQ(sink.positions.size(), 2500u);
    EXPECT_EQ(sink.positions.back(), 2499u);
    // The moving marker is updated for all points but the first and the last, which get markers of
    // their own: 2500 - 2 = 2498.
    EXPECT_EQ(sink.Count("update 999999 kind 0"), 2498);
    EXPECT_EQ(sink.Count("marker 0"), 1);
    EXPECT_EQ(sink.Count("update 0 kind 5"), 1);
    EXPECT_EQ(sink.Count("select 0"), 1);
    EXPECT_EQ(sink.Count("update 2499 kind 6"), 1);
    EXPECT_EQ(sink.Count("post 4624 0"), 1);
    // The map goes to the track's start, then keeps each moving-marker position in sight.
    EXPECT_EQ(sink.Count("centre " + std::to_string(kept[0]->gps.nLatitude)), 1);
    const auto centred = std::find(sink.calls.begin(), sink.calls.end(), "select 0");
    ASSERT_NE(centred, sink.calls.end());
    // The map must be centred directly after the start marker is selected; the earlier count shows
    // only that it happened once.
    EXPECT_EQ(*(centred + 1), "centre " + std::to_string(kept[0]->gps.nLatitude));
    for (size_t i = 1; i + 1 < kept.size(); ++i)
        ASSERT_EQ(sink.Count("keep " + std::to_string(kept[i]->gps.nLatitude)), 1) << i;
    EXPECT_FALSE(sink.timerOn);
    // The first point has mileage 10 and the last 25000, so the difference of 24990 is shown as
    // 24.99 km.
    EXPECT_DOUBLE_EQ(sink.mileage, 24.99);
}

TEST_F(TrackPlayer, FastModeDrawsTheWholeLineAtOnce)
{
    Fill(1500);
    // This status bit makes the point a marker of kind 4, the only one expected between start and
    // end.
    kept[700]->gps.nStatus |= 0x2000;
    player.SetMode(kTrackModeFast);
    player.FindFirstValid();
    player.FindLastValid();
    ASSERT_TRUE(player.StartPlayback());
    // 1500 steps fit into the first slice, so the whole track is played inside StartPlayback and
    // no timer is needed.
    EXPECT_EQ(player.GetPlayState(), kTrackStateStopped);
    EXPECT_TRUE(sink.timers.empty());
    EXPECT_EQ(sink.pushed, (std::vector<WPARAM>{1000, 1500}));
    // A single position for the end of the track, where normal mode posts one for each point.
    EXPECT_EQ(sink.positions, std::vector<WPARAM>{1499});
    EXPECT_EQ(sink.Count("update 0 kind 5"), 1);
    EXPECT_EQ(sink.Count("update 700 kind 4"), 1);
    EXPECT_EQ(sink.Count("update 1499 kind 6"), 1);
    EXPECT_EQ(sink.Count("update 999999 kind 0"), 0);
    EXPECT_EQ(sink.Count("post 4615 1"), 1);
    EXPECT_EQ(sink.calls.back(), "post 4615 0");
}

// A long track in fast mode: a slice of steps at once, the rest a slice per tick of the step timer, and
// the whole line on the map in the points' order at the end.
TEST_F(TrackPlayer, FastModePlaysALongTrackASliceATick)
{
    // Three full slices and a rest: the first is played by StartPlayback, the other two and the
    // rest need further ticks, hence the minimum of 3 below.
    const size_t total = 3 * CTrackPlayer::kFastSlice + 1234;
    Fill(total);
    kept[total / 2]->gps.nStatus |= 0x2000;
    player.SetMode(kTrackModeFast);
    player.FindFirstValid();
    player.FindLastValid();
    ASSERT_TRUE(player.StartPlayback());
    EXPECT_EQ(player.GetPlayState(), kTrackStatePlaying);
    EXPECT_TRUE(sink.timerOn);
    EXPECT_LE(sink.line.size(), CTrackPlayer::kFastSlice);
    EXPECT_EQ(sink.Count("post 4615 0"), 0);
    EXPECT_EQ(sink.Count("draw"), 0) << "the line is drawn once, at the end";
    EXPECT_EQ(sink.Count("hold"), 1);
    EXPECT_EQ(sink.Count("release"), 0);
    // Neither a drag of the slider nor the play button cuts the line short.
    player.SetPosition(static_cast<int>(total) - 10);
    player.TogglePlay();
    int ticks = 0;
    // The limit on the ticks turns a player that never finishes into a failed check and not an
    // endless loop.
    while (player.GetPlayState() == kTrackStatePlaying && ticks < 1000) {
        const size_t before = sink.line.size();
        player.OnTick();
        ++ticks;
        // One batch is allowed on top of the slice, because points reach the map in batches and
        // not one by one.
        EXPECT_LE(sink.line.size() - before, CTrackPlayer::kFastSlice + CTrackPlayer::kPushBatch);
    }
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(sink.timerOn);
    // Has to stop the test on a mismatch, as the loop below reads `line` at all `total` indexes.
    ASSERT_EQ(sink.line.size(), total);
    for (size_t i = 0; i < total; ++i)
        ASSERT_EQ(sink.line[i], kept[i]) << i;
    EXPECT_EQ(sink.pushed.back(), total);
    EXPECT_EQ(sink.Count("draw"), 1);
    EXPECT_EQ(sink.Count("release"), 1);
    const auto drawn = std::find(sink.calls.begin(), sink.calls.end(), "draw");
    ASSERT_NE(drawn, sink.calls.end());
    // In the other order the map would be drawn with the line still incomplete.
    EXPECT_EQ(*(drawn + 1), "release") << "the held map is given back with the whole line";
    EXPECT_EQ(sink.positions, std::vector<WPARAM>{total - 1});
    EXPECT_EQ(sink.Count("update 0 kind 5"), 1);
    EXPECT_EQ(sink.Count("update " + std::to_string(total / 2) + " kind 4"), 1);
    EXPECT_EQ(sink.Count("update " + std::to_string(total - 1) + " kind 6"), 1);
    EXPECT_EQ(sink.Count("post 4615 1"), 1);
    EXPECT_EQ(sink.calls.back(), "post 4615 0");
    // A tick after the end plays nothing more.
    player.OnTick();
    EXPECT_EQ(sink.line.size(), total);
}

TEST_F(TrackPlayer, SpeedSetsTheStepInterval)
{
    Fill(10);
    struct Case {
        int position;
        UINT interval;
    } cases[] = {{1, 1000}, {10, 100}, {5, 200}, {3, 333}, {0, 1000}};
    // The interval is 1000 ms divided by the position, without the fraction: 3 gives 333. Position
    // 0 counts as 1 and does not divide by zero.
    for (const Case& c : cases) {
        player.SetSpeed(c.position);
        EXPECT_EQ(player.GetInterval(), c.interval) << c.position;
    }
    EXPECT_TRUE(sink.timers.empty());  // not playing: nothing restarts
    ASSERT_TRUE(player.StartPlayback());
    player.SetSpeed(10);
    player.SetSpeed(10);
    // The last case left 1000 ms, which the start uses. The first change to 10 restarts the timer
    // with 100, and the second finds the same speed and leaves it alone.
    EXPECT_EQ(sink.timers, (std::vector<UINT>{1000, 100}));
}

TEST_F(TrackPlayer, DraggedPastTheReceivedPointsGoesOnFromTheLast)
{
    Fill(200);
    // Announces more points than have arrived, as during a query that is still loading. Only 200
    // can be played, so position 4000 is cut to index 199.
    player.SetTotal(5000);
    // With the query running, the end of the received points is a pause; without it, playback
    // would be over there.
    sink.running = true;
    ASSERT_TRUE(player.StartPlayback());
    player.SetPosition(4000);
    EXPECT_EQ(player.GetIndex(), 199u);
    player.OnTick();
    EXPECT_EQ(sink.positions.back(), 199u);
    // Out of points while the query runs: paused, waiting for more.
    player.OnTick();
    EXPECT_EQ(player.GetPlayState(), kTrackStatePaused);
    EXPECT_EQ(sink.calls.back(), "post 4615 1");
    player.OnStartNotice();
    EXPECT_EQ(player.GetPlayState(), kTrackStatePlaying);
}

TEST_F(TrackPlayer, PointsBeforeTheFirstFixPostPositionsOnly)
{
    // Three points with status 0, which is no fix, followed by five with one; the indexes 0 to 7
    // run through both groups.
    Fill(3, 0);
    Fill(5);
    ASSERT_TRUE(player.StartPlayback());
    for (int i = 0; i < 3; ++i)
        player.OnTick();
    EXPECT_EQ(sink.positions.size(), 3u);
    EXPECT_TRUE(sink.pushed.empty());
    EXPECT_EQ(sink.pointsOnMap, 0);
    player.OnTick();
    // The value counts from the start of the track, with the three points without a fix, so it is
    // 8 and not 5. The start marker takes its number from the first fix, index 3.
    EXPECT_EQ(sink.pushed, std::vector<WPARAM>{8});
    EXPECT_EQ(sink.Count("update 3 kind 5"), 1);
}

TEST_F(TrackPlayer, SelectPointMovesTheVehicleMarker)
{
    Fill(10);
    kept[4]->gps.nStatus |= 0x100;
    player.SelectPoint(4);
    EXPECT_EQ(sink.Count("update 999999 kind 3"), 0);  // no track on the map yet
    ASSERT_TRUE(player.StartPlayback());
    player.SelectPoint(4);
    // Index 10 is past the last point, 9, and must change nothing: the count stays at 1 and the
    // last two calls are still those made for point 4.
    player.SelectPoint(10);
    EXPECT_EQ(sink.Count("update 999999 kind 3"), 1);
    // The chosen point is kept in sight.
    ASSERT_GE(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[sink.calls.size() - 2], "select -1");
    EXPECT_EQ(sink.calls.back(), "keep " + std::to_string(kept[4]->gps.nLatitude));
}

TEST_F(TrackPlayer, StopTakesTheTrackOffTheMap)
{
    Fill(10);
    ASSERT_TRUE(player.StartPlayback());
    player.OnTick();
    player.Stop();
    EXPECT_EQ(sink.Count("delete"), 1);
    // Back at the first point, so a later start plays the track from its beginning.
    EXPECT_EQ(player.GetIndex(), 0u);
    EXPECT_EQ(sink.calls.back(), "post 4616 0");
    EXPECT_FALSE(player.HasTrack());
}
}  // namespace

#include "map/dlgtrackhost.h"
namespace {
// The panel ends at 245 and the map starts at 246, which leaves one pixel between them. Map and
// detail meet at 618 for a height of 1000, so they neither overlap nor leave a gap; without the
// map the detail takes the whole height from 0 to 1000.
TEST(TrackHostLayout, MapOverTheDetailOrNoMap)
{
    const RECT client = {0, 0, 1200, 1000};
    const CDlgTrackHost::Layout with = CDlgTrackHost::ComputeLayout(client, true);
    EXPECT_EQ(with.panel.right, 245);
    EXPECT_EQ(with.panel.bottom, 1000);
    EXPECT_TRUE(with.mapShown);
    EXPECT_EQ(with.map.left, 246);
    EXPECT_EQ(with.map.bottom, 618);
    EXPECT_EQ(with.detail.top, 618);
    EXPECT_EQ(with.detail.right, 1199);
    const CDlgTrackHost::Layout without = CDlgTrackHost::ComputeLayout(client, false);
    EXPECT_FALSE(without.mapShown);
    EXPECT_EQ(without.detail.top, 0);
    EXPECT_EQ(without.detail.bottom, 1000);
}
}  // namespace
