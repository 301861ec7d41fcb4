#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "pacer.h"

// The play clock driven millisecond by millisecond: frames arrive as a recorder or a feeder sends them,
// and a player takes the head whenever the pacer says it is due, as a play handle's turn does.
namespace {
struct Arrival {
    uint32_t tick;
    uint64_t stamp;
    bool sound = false;
};
struct Shown {
    uint32_t tick;
    uint32_t arrival;
    uint64_t stamp;
    bool sound;
};

std::vector<Shown> Only(const std::vector<Shown>& taken, bool sound)
{
    std::vector<Shown> kept;
    for (const Shown& s : taken)
        if (s.sound == sound)
            kept.push_back(s);
    return kept;
}

// A pause from `pauseFrom` to `pauseUntil` (none when equal): nothing is taken, and the clock starts
// again when it ends.
std::vector<Shown> Drive(CPacer& pacer, const std::vector<Arrival>& arrivals, uint32_t untilMs, uint32_t pauseFrom = 0,
                       uint32_t pauseUntil = 0)
{
    std::deque<Arrival> queue;
    std::vector<Shown> shown;
    size_t next = 0;
    for (uint32_t now = 0; now <= untilMs; ++now) {
        while (next < arrivals.size() && arrivals[next].tick <= now)
            queue.push_back(arrivals[next++]);
        if (now >= pauseFrom && now < pauseUntil)
            continue;
        if (now == pauseUntil && pauseUntil > pauseFrom)
            pacer.Restart();
        while (!queue.empty()) {
            const Arrival& head = queue.front();
            const CPacer::Head h{head.stamp, head.tick, head.sound, queue.size() == 1, queue.back().stamp};
            if (pacer.Due(h, now) > 0)
                break;
            shown.push_back({now, head.tick, head.stamp, head.sound});
            queue.pop_front();
        }
    }
    return shown;
}

// Live: 25 frames a second arrive in real time; from frame 250 on the stamps carry an offset (a clock
// set forward or back), or every step is 10 % long (a recorder's clock that runs fast).
struct LiveCase {
    const char* name;
    CPacer::Mode mode;
    int64_t jumpMs;
    uint32_t stepUs;
};

const LiveCase kLiveCases[] = {
    {"real time, +2 s", CPacer::kRealTime, 2000, 40000},
    {"real time, +5 s", CPacer::kRealTime, 5000, 40000},
    {"real time, +3 h", CPacer::kRealTime, 3ll * 3600 * 1000, 40000},
    {"real time, -1 h", CPacer::kRealTime, -3600ll * 1000, 40000},
    {"real time, clock 10 % fast", CPacer::kRealTime, 0, 44000},
    {"fluent, +2 s", CPacer::kFluent, 2000, 40000},
    {"fluent, +5 s", CPacer::kFluent, 5000, 40000},
    {"fluent, +3 h", CPacer::kFluent, 3ll * 3600 * 1000, 40000},
    {"fluent, -1 h", CPacer::kFluent, -3600ll * 1000, 40000},
    {"fluent, clock 10 % fast", CPacer::kFluent, 0, 44000},
};

int64_t DelayAround(const std::vector<Shown>& shown, uint32_t from, uint32_t to)
{
    // The largest delay of a picture shown between the two ticks.
    int64_t most = -1;
    for (const Shown& s : shown)
        if (s.tick >= from && s.tick < to)
            most = std::max<int64_t>(most, static_cast<int64_t>(s.tick) - s.arrival);
    return most;
}
}

TEST(LivePacing, JumpsAndAFastClockKeepTheDelayAndThePicturesMoving)
{
    constexpr uint64_t kFirst = 1700000000000000ull;
    constexpr size_t kFrames = 1000;  // 40 s
    constexpr size_t kEvent = 250;
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(c.name);
        CPacer pacer;
        pacer.SetMode(c.mode);
        pacer.SetDelay(4000, 8000);  // the view mode's least and most delay
        std::vector<Arrival> arrivals;
        for (size_t i = 0; i < kFrames; ++i) {
            uint64_t stamp = kFirst + i * c.stepUs;
            if (i >= kEvent)
                stamp = static_cast<uint64_t>(static_cast<int64_t>(stamp) + c.jumpMs * 1000);
            arrivals.push_back({static_cast<uint32_t>(i * 40), stamp});
        }
        const std::vector<Shown> shown = Only(Drive(pacer, arrivals, kFrames * 40 + 10000), false);
        ASSERT_EQ(kFrames, shown.size());
        for (size_t i = 1; i < shown.size(); ++i) {
            if (shown[i].tick < 1000)
                continue;
            ASSERT_LE(shown[i].tick - shown[i - 1].tick, 200u) << "a picture stood still before frame " << i;
        }
        const uint32_t event = static_cast<uint32_t>(kEvent * 40);
        const int64_t before = DelayAround(shown, event - 2000, event);
        ASSERT_GE(before, 0);
        for (uint32_t from = event; from + 2000 <= kFrames * 40; from += 2000) {
            const int64_t after = DelayAround(shown, from, from + 2000);
            EXPECT_LE(after, before + 100) << "the delay " << (from / 1000) << " s in";
        }
        EXPECT_LE(DelayAround(shown, 0, event), 100) << "the delay before the event";
    }
}

// A recording plays in its own time whatever pace it comes at: each picture is shown when its stamp is
// due on the clock that started with the first picture shown.
struct RecordingCase {
    const char* name;
    uint32_t arriveEveryUs;  // 0: all at once
    int64_t gapAfter200Ms;   // added to the stamps from frame 200 on
    uint32_t pauseMs;        // paused this long from 4990 ms on (0: none)
};

const RecordingCase kRecordingCases[] = {
    {"all at once", 0, 0, 0},
    {"ten times real time", 4000, 0, 0},
    {"real time", 40000, 0, 0},
    {"a gap of 1.5 s plays as time", 0, 1500, 0},
    {"a gap of an hour plays as 2 s", 0, 3600ll * 1000, 0},
    {"a stamp back by an hour plays on", 0, -3600ll * 1000, 0},
    {"paused for 2 s", 0, 0, 2000},
};

TEST(RecordingPacing, EachPictureIsShownWhenItsStampIsDue)
{
    constexpr uint64_t kFirst = 1700000000000000ull;
    constexpr size_t kFrames = 400;  // 16 s
    for (const RecordingCase& c : kRecordingCases) {
        SCOPED_TRACE(c.name);
        CPacer pacer;
        pacer.SetMode(CPacer::kRecording);
        std::vector<Arrival> arrivals;
        for (size_t i = 0; i < kFrames; ++i) {
            uint64_t stamp = kFirst + i * 40000ull;
            if (i >= 200)
                stamp = static_cast<uint64_t>(static_cast<int64_t>(stamp) + c.gapAfter200Ms * 1000);
            arrivals.push_back({static_cast<uint32_t>(i * c.arriveEveryUs / 1000), stamp});
            // Sound between the pictures waits with them.
            arrivals.push_back({static_cast<uint32_t>(i * c.arriveEveryUs / 1000), stamp + 20000, true});
        }
        const std::vector<Shown> taken = Drive(pacer, arrivals, 30000, 4990, 4990 + c.pauseMs);
        const std::vector<Shown> shown = Only(taken, false), sound = Only(taken, true);
        ASSERT_EQ(kFrames, shown.size());
        ASSERT_EQ(kFrames, sound.size());
        // The step from picture 199 to 200 plays as time up to 2 s; a step back as one step.
        const int64_t step200 = c.gapAfter200Ms > 0 ? std::min<int64_t>(c.gapAfter200Ms + 40, 2000) : 40;
        for (size_t i = 0; i < shown.size(); ++i) {
            int64_t expected = static_cast<int64_t>(i) * 40 + (i >= 200 ? step200 - 40 : 0);
            if (c.pauseMs && expected >= 4990)
                expected += c.pauseMs - 10;  // the picture due at 5000 ms comes as the pause ends
            const int64_t late = static_cast<int64_t>(shown[i].tick) - expected;
            ASSERT_LE(late, 1) << "picture " << i;
            ASSERT_GE(late, -1) << "picture " << i;
            const int64_t soundLate = static_cast<int64_t>(sound[i].tick) - (expected + 20);
            ASSERT_LE(soundLate, 1) << "sound " << i;
            ASSERT_GE(soundLate, -1) << "sound " << i;
        }
    }
}
