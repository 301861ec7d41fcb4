// The bars' time scale and the week editor's OK, without windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "alarmstatic.h"
#include "dlgrecordsetting.h"
#include "pagerecorddlg.h"

namespace {

// Checks the time scale of the schedule bars, the writes that come from the week editor's entry,
// and the byte offsets of stored buckets, with no window made. An entry is filled in by hand and
// passed to ApplyEntry, which reports an outcome and sends its writes to a CScheduleTarget; the
// target here just records them, so number, content and order can be compared afterwards. The
// times built here carry a fixed valid date, and the tests read back just hour, minute and second.
SYSTEMTIME At(int hour, int minute, int second)
{
    SYSTEMTIME time = {};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 15;
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// The second of the day is scaled to the width, rounded down and kept between 1 and width - 1. At
// 800 pixels 0:03:36 is 216 s, and 216 * 800 / 86400 = 2; 24:00 would give 800 and is held at 799.
// At width 1 the two limits cross and the lower one wins, giving 1.
TEST(TunedeckSchedule, TimeToXKeepsOffTheEdges)
{
    struct Case {
        int width;
        SYSTEMTIME time;
        int x;
    } cases[] = {
        {800, At(0, 0, 0), 1},    {800, At(12, 0, 0), 400},  {800, At(23, 59, 59), 799}, {800, At(24, 0, 0), 799},
        {800, At(0, 1, 48), 1},   {800, At(0, 3, 36), 2},    {280, At(6, 0, 0), 70},     {1, At(0, 0, 0), 1},
        {1000, At(8, 0, 0), 333}, {1000, At(18, 0, 0), 750},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAlarmStatic::TimeToX(c.time, c.width), c.x) << c.width << " " << c.time.wHour;
}

// Times are held as seconds of the day, because SYSTEMTIME has no equality of its own and its date
// does not matter here.
struct Call {
    int enable, day, bucket;
    int startSeconds, endSeconds;
    int preset;
    bool operator==(const Call& o) const
    {
        return enable == o.enable && day == o.day && bucket == o.bucket && startSeconds == o.startSeconds &&
               endSeconds == o.endSeconds && preset == o.preset;
    }
};

class CRecordingTarget : public CScheduleTarget {
public:
    void SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                       int preset) override
    {
        auto seconds = [](const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; };
        m_calls.push_back({enable, day, bucket, seconds(start), seconds(end), preset});
    }
    // Returning false without touching the schedule says that there is no stored day to load.
    bool ReadDay(int, DevDaySchedule&) const override { return false; }
    std::vector<Call> m_calls;
};

// Four spans from 0:00:00 to 0:00:00 and no day ticked, which is also what the editor holds after
// a reset. List index 0 is written as preset 1.
CDlgRecordSetting::Entry EmptyEntry()
{
    CDlgRecordSetting::Entry entry = {};
    for (int k = 0; k < 4; ++k) {
        entry.starts[k] = At(0, 0, 0);
        entry.ends[k] = At(0, 0, 0);
        entry.presetIndex[k] = 0;
    }
    return entry;
}

TEST(TunedeckSchedule, EditorOkWritesTheChosenDaysOrClearsTheWeek)
{
    // 86399, the last second of a day.
    const int full = 23 * 3600 + 59 * 60 + 59;
    CDlgRecordSetting::Entry wholeOnce = EmptyEntry();
    wholeOnce.bWholeWeek = true;
    for (bool& day : wholeOnce.days)
        day = true;
    for (SYSTEMTIME& end : wholeOnce.ends)
        end = At(23, 59, 59);
    CDlgRecordSetting::Entry wholeTwice = EmptyEntry();  // everything reset: the week is cleared
    // Differs from the reset entry in one start time alone. That is enough to turn clearing the
    // week into the refusal kOutcomeNoDay, which writes nothing.
    CDlgRecordSetting::Entry noDay = EmptyEntry();
    noDay.starts[2] = At(7, 0, 0);
    CDlgRecordSetting::Entry tuesday = EmptyEntry();
    tuesday.days[2] = true;
    tuesday.starts[0] = At(8, 0, 0);
    tuesday.ends[0] = At(18, 0, 0);
    tuesday.presetIndex[0] = 2;
    // Index plus one is what gets written, so -1 arrives as preset 0.
    tuesday.presetIndex[3] = -1;  // a stored preset the list lacks
    CDlgRecordSetting::Entry dayWithoutTimes = EmptyEntry();
    dayWithoutTimes.days[6] = true;

    // A full week is 7 days of 4 buckets, 28 calls, and one day is 4. In the "one day" case bucket
    // 3 has no times of its own and still gets enable 1, so enable belongs to the day and not to
    // the bucket.
    struct Case {
        const char* name;
        int mode;
        CDlgRecordSetting::Entry entry;
        int outcome;
        size_t calls;
        Call first, last;
    } cases[] = {
        {"whole week once",
         0,
         wholeOnce,
         CDlgRecordSetting::kOutcomeWritten,
         28,
         {1, 0, 0, 0, full, 1},
         {1, 6, 3, 0, full, 1}},
        {"whole week twice: cleared",
         0,
         wholeTwice,
         CDlgRecordSetting::kOutcomeCleared,
         28,
         {0, 0, 0, 0, 0, 1},
         {0, 6, 3, 0, 0, 1}},
        {"times without a day", 0, noDay, CDlgRecordSetting::kOutcomeNoDay, 0, {}, {}},
        {"one day",
         0,
         tuesday,
         CDlgRecordSetting::kOutcomeWritten,
         4,
         {1, 2, 0, 8 * 3600, 18 * 3600, 3},
         {1, 2, 3, 0, 0, 0}},
        {"a day without times",
         0,
         dayWithoutTimes,
         CDlgRecordSetting::kOutcomeWritten,
         4,
         {0, 6, 0, 0, 0, 1},
         {0, 6, 3, 0, 0, 1}},
        {"alarm keeps the presets",
         1,
         wholeOnce,
         CDlgRecordSetting::kOutcomeWritten,
         28,
         {1, 0, 0, 0, full, CScheduleTarget::kKeepPreset},
         {1, 6, 3, 0, full, CScheduleTarget::kKeepPreset}},
        {"alarm cleared",
         1,
         wholeTwice,
         CDlgRecordSetting::kOutcomeCleared,
         28,
         {0, 0, 0, 0, 0, CScheduleTarget::kKeepPreset},
         {0, 6, 3, 0, 0, CScheduleTarget::kKeepPreset}},
    };
    for (const Case& c : cases) {
        CRecordingTarget target;
        EXPECT_EQ(CDlgRecordSetting::ApplyEntry(c.mode, c.entry, &target), c.outcome) << c.name;
        // Has to stop the test on a mismatch, since front() and back() below need a non-empty
        // vector.
        ASSERT_EQ(target.m_calls.size(), c.calls) << c.name;
        if (c.calls == 0)
            continue;
        EXPECT_TRUE(target.m_calls.front() == c.first) << c.name;
        EXPECT_TRUE(target.m_calls.back() == c.last) << c.name;
        // Sunday to Saturday, buckets in order.
        for (size_t i = 1; i < target.m_calls.size(); ++i) {
            const Call& a = target.m_calls[i - 1];
            const Call& b = target.m_calls[i];
            // With buckets 0 to 3 this number is unique to a day and bucket. 28 strictly rising
            // numbers from 0 to 27 leave room for neither a gap nor a repeat.
            EXPECT_LT(a.day * 4 + a.bucket, b.day * 4 + b.bucket) << c.name;
        }
    }
}

// The offset is first argument * 205 + 1 + day * 29 + bucket * 7. For (1, 2, 0) that is 205 + 1 +
// 58 = 264.
TEST(TunedeckSchedule, BucketOffsetsFollowTheBlock)
{
    EXPECT_EQ(CPageRecordDlg::BucketOffset(0, 0, 0), 1u);
    EXPECT_EQ(CPageRecordDlg::BucketOffset(1, 2, 0), 264u);
    EXPECT_EQ(CPageRecordDlg::BucketOffset(3, 6, 3), 3u * 205 + 1 + 6 * 29 + 21);
}

}  // namespace
