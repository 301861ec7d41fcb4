/*
 * Sends alarm log, user log, transparent data and user list requests through the linkdesk API to
 * one fake platform shared by the whole suite, and checks the raw records that come back. Run
 * opens a query, sets its callbacks, starts it, waits for the end message and closes it; the
 * callbacks copy the payloads into an Answer under its mutex, and the tests read fields from those
 * copies at fixed byte offsets. The logs' "today" is pinned to 14 December 2026, so rows can be
 * compared with a fresh CFakeLogs. Tests that hold, refuse or spoil answers must undo that, since
 * later tests use the same platform.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "fakeloggedin.h"
#include "fakelogs.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fakewire.h"
#include "linkdesk.h"
#include "waitfor.h"

using FakeWire::GetU32;

namespace {
const uint16_t kAlarms = CFakeLogs::kAlarmCommand, kUserLog = CFakeLogs::kUserLogCommand,
               kTransparent = CFakeLogs::kTransparentCommand;

// What the three callbacks of one query handed over: rows as long as their record.
struct Answer {
    // Must be set before the query starts: OnRow works out the size of a record from it, and reads
    // it without the lock.
    uint16_t command = 0;
    std::mutex mutex;
    // Kind and code of each message: {3, 0} is a query that ran to its end, {1, 7} one refused
    // with code 7.
    std::vector<std::pair<int, int>> messages;
    std::vector<std::string> counts, rows;
    // A message of either kind counts as the end, so a refusal stops the wait as well.
    bool Ended()
    {
        std::lock_guard<std::mutex> g(mutex);
        return !messages.empty();
    }
    // Unless exactly one count came, this gives the largest size_t, so a missing or a repeated
    // count fails a comparison with the expected total.
    size_t Total()
    {
        std::lock_guard<std::mutex> g(mutex);
        return counts.size() == 1 ? GetU32(counts[0], 0) : static_cast<size_t>(-1);
    }
};

void CALLBACK OnMessage(int kind, int code, void* user)
{
    auto* a = static_cast<Answer*>(user);
    std::lock_guard<std::mutex> g(a->mutex);
    a->messages.emplace_back(kind, code);
}
// The callback gets a bare pointer without a length, so the size to copy has to come from the kind
// of query.
void CALLBACK OnRow(const void* payload, void* user)
{
    auto* a = static_cast<Answer*>(user);
    const char* p = static_cast<const char*>(payload);
    size_t size = a->command == kAlarms ? CFakeLogs::kAlarmBytes : CFakeLogs::kUserLogBytes;
    // A transparent row states its data length at offset 56. The cap keeps the copy within
    // kMostData when that length is huge: 64 copies the head and 64 bytes, 0x7FFFFFFF the head and
    // kMostData bytes.
    if (a->command == kTransparent)
        size = CFakeLogs::kTransparentHead +
               std::min<size_t>(GetU32(std::string(p, CFakeLogs::kTransparentHead), 56), CFakeLogs::kMostData);
    std::lock_guard<std::mutex> g(a->mutex);
    a->rows.emplace_back(p, size);
}
void CALLBACK OnCount(const void* payload, void* user)
{
    auto* a = static_cast<Answer*>(user);
    std::lock_guard<std::mutex> g(a->mutex);
    // A count payload is 12 bytes, of which Total reads the first four.
    a->counts.emplace_back(static_cast<const char*>(payload), 12);
}

// A time in December 2026, the month of the pinned "today".
SYSTEMTIME Day(int day, int hour = 0, int minute = 0, int second = 0)
{
    return FakeLoggedIn::Time(2026, 12, day, hour, minute, second);
}

// The real local time moved by a number of seconds. Going through seconds carries over midnight:
// at 00:30, a shift of -3600 gives 23:30 of the day before.
SYSTEMTIME Now(int shift)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return CFakeTracks::Calendar(CFakeTracks::Seconds(t) + shift);
}

// The text of a fixed-width field up to its first zero, or the full width if it has none. The
// offset must lie within the record; a width that reaches past the end stops at the zero
// std::string keeps after its data.
std::string Text(const std::string& record, size_t at, size_t width)
{
    return std::string(record.data() + at, strnlen(record.data() + at, width));
}

// The time of a row on the scale of CFakeTracks::Seconds, so that rows compare with Day(). Alarms
// and user logs store it as a 32-bit number, at offsets 140 and 1076.
int64_t RowSeconds(uint16_t command, const std::string& row)
{
    if (command == kAlarms)
        return CFakeLogs::Seconds(GetU32(row, 140));
    if (command == kUserLog)
        return CFakeLogs::Seconds(GetU32(row, 1076));
    // Transparent rows hold a whole SYSTEMTIME, 16 bytes from offset 40 up to the length at 56.
    // Copying it out avoids reading the string's bytes through a cast pointer.
    SYSTEMTIME t{};
    memcpy(&t, row.data() + 40, sizeof t);
    return CFakeTracks::Seconds(t);
}

class FakeLogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform = new CFakePlatform;
        std::string error;
        // The pinned log day makes the history independent of the day the tests run on; Expected
        // has to set the same one.
        ASSERT_TRUE(FakeLoggedIn::Start(*platform, 20, error, [](CFakePlatform::Options& o) {
            o.logYear = 2026;
            o.logMonth = 12;
            o.logDay = 14;
        })) << error;
        // The tests' own copy of the fleet, from which Expected works out the same devices' rows
        // as the platform.
        fleet = new CFakeFleet(platform->Fleet());
        for (size_t i = 0; i < 3; ++i)
            three.push_back(fleet->Vehicles()[i].idno);
    }
    static void TearDownTestSuite()
    {
        // The platform is stopped before the objects are deleted.
        FakeLoggedIn::Stop(*platform);
        delete fleet;
        delete platform;
    }

    // A query of `command` over the real linkdesk, the page (start, count), to its end.
    void Run(Answer& a, uint16_t command, const std::vector<std::string>& devices, const std::vector<uint32_t>& ids,
             SYSTEMTIME begin, SYSTEMTIME end, uint32_t start, uint32_t count, uint32_t flag = 0,
             const std::vector<uint32_t>& types = {})
    {
        // Set before the start, because rows may arrive on another thread as soon as the query
        // runs.
        a.command = command;
        // The devices go over as one buffer of 32-byte slots with their number beside it, so three
        // devices take 96 bytes.
        std::string slots;
        for (const std::string& d : devices)
            FakeWire::PutText(slots, d, 32);
        // The times are copied byte for byte, which relies on QueryTime having the layout of
        // SYSTEMTIME.
        QueryTime b, e;
        memcpy(&b, &begin, sizeof b);
        memcpy(&e, &end, sizeof e);
        LINKDESK_HANDLE h = nullptr;
        if (command == kAlarms) {
            // A failed ASSERT here leaves only Run, not the test that called it, which goes on
            // with whatever the Answer holds.
            ASSERT_EQ(0, LINKDESK_OpenAlarmQuery(&h, start, count));
            LINKDESK_SetAlarmQueryMsgCB(h, &a, OnMessage);
            LINKDESK_SetAlarmQueryDataCB(h, &a, OnRow);
            LINKDESK_SetAlarmQueryCountCB(h, &a, OnCount);
            ASSERT_EQ(0, LINKDESK_StartAlarmQuery(h, slots.data(), static_cast<int>(devices.size()), types.data(),
                                                  static_cast<int>(types.size()), &b, &e));
        } else if (command == kUserLog) {
            ASSERT_EQ(0, LINKDESK_OpenUsrLogQueryEx(&h, start, count));
            LINKDESK_SetUsrLogMsgCB(h, &a, OnMessage);
            LINKDESK_SetUsrLogDataCB(h, &a, OnRow);
            LINKDESK_SetUsrLogCountCB(h, &a, OnCount);
            ASSERT_EQ(0, LINKDESK_StartUsrLogQuery(h, ids.data(), static_cast<int>(ids.size()), &b, &e));
        } else {
            ASSERT_EQ(0, LINKDESK_TPOpenTransPortData(&h, start, count));
            LINKDESK_TPSetTransPortMsgCB(h, &a, OnMessage);
            LINKDESK_TPSetTransPortDataCB(h, &a, OnRow);
            LINKDESK_TPSetTransPortDataCountCB(h, &a, OnCount);
            ASSERT_EQ(0, LINKDESK_TPStartTransPort(h, slots.data(), static_cast<int>(devices.size()), flag, &b, &e));
        }
        // The result is checked only after the close, so a query that timed out is closed too,
        // while the caller's Answer still exists.
        const bool ended = WaitFor([&] { return a.Ended(); }, 30000);
        if (command == kAlarms)
            LINKDESK_CloseAlarmQuery(h);
        else if (command == kUserLog)
            LINKDESK_CloseUsrLogQuery(h);
        else
            LINKDESK_TPCloseTransPort(h);
        ASSERT_TRUE(ended);
    }

    // The rows the logs hold for a query, straight from a fresh copy of them.
    static std::vector<std::string> Expected(CFakeLogs::Query q, size_t& total)
    {
        // A new object carries nothing over from the platform under test; equal rows therefore
        // show that the history follows from the day, the fleet and the query alone.
        CFakeLogs logs;
        logs.SetToday(2026, 12, 14);
        return logs.Answer(*fleet, q, total);
    }

    // Searches the log from the platform's start, so a line left by an earlier test matches too;
    // the text must be particular to the query meant.
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : platform->Log())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    static CFakePlatform* platform;
    static CFakeFleet* fleet;
    static std::vector<std::string> three;
};
CFakePlatform* FakeLogs::platform;
CFakeFleet* FakeLogs::fleet;
std::vector<std::string> FakeLogs::three;

struct Users {
    std::mutex mutex;
    std::vector<std::string> records;
    // Everything that is not a record, kept apart so that Ended does not take the first user for
    // the end of the list.
    std::vector<std::pair<int, intptr_t>> ends;
    bool Ended()
    {
        std::lock_guard<std::mutex> g(mutex);
        return !ends.empty();
    }
};
void CALLBACK OnUser(int kind, intptr_t value, void* user)
{
    auto* u = static_cast<Users*>(user);
    std::lock_guard<std::mutex> g(u->mutex);
    // For kind 1 the value is the address of a 68-byte record, a 32-bit id followed by 64 bytes of
    // name; for other kinds it is a plain number.
    if (kind == 1)
        u->records.emplace_back(reinterpret_cast<const char*>(value), 68);
    else
        u->ends.emplace_back(kind, value);
}

TEST_F(FakeLogs, TheUserListIsTheOperatorAndFiveMoreOneWithAGbkName)
{
    Users users;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(0, LINKDESK_USROpenDownUsrList(&h, 0, 0));
    LINKDESK_USRSetDownUsrListCB(h, &users, OnUser);
    ASSERT_EQ(0, LINKDESK_USRStartDownUsrList(h));
    ASSERT_TRUE(WaitFor([&] { return users.Ended(); }, 30000));
    LINKDESK_USRCloseDownUsrList(h);
    std::lock_guard<std::mutex> g(users.mutex);
    // Exactly one end message, so a second one would fail here as well.
    EXPECT_EQ(users.ends, (std::vector<std::pair<int, intptr_t>>{{3, 0}}));
    ASSERT_EQ(users.records.size(), 6u);
    EXPECT_EQ(GetU32(users.records[0], 0), 1u);
    EXPECT_EQ(Text(users.records[0], 4, 64), "tracker");
    std::set<uint32_t> ids;
    for (const std::string& r : users.records)
        ids.insert(GetU32(r, 0));
    // Six distinct ids among six records also rules out duplicates.
    EXPECT_EQ(ids, (std::set<uint32_t>{1, 2, 3, 4, 5, 6}));
    // "调度员" in GBK.
    EXPECT_EQ(Text(users.records[2], 4, 64), "\xB5\xF7\xB6\xC8\xD4\xB1");
}

TEST_F(FakeLogs, AHeldUserListSendsNothingAndItsCloseReturns)
{
    // A manual-reset event stays set once signalled, so it releases whoever waits on it, however
    // late.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(6, 52, release);
    // The same log line may already be there from another test's download, so the search below
    // starts after the lines present now.
    const size_t before = platform->Log().size();
    Users users;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(0, LINKDESK_USROpenDownUsrList(&h, 0, 0));
    LINKDESK_USRSetDownUsrListCB(h, &users, OnUser);
    ASSERT_EQ(0, LINKDESK_USRStartDownUsrList(h));
    ASSERT_TRUE(WaitFor(
        [&] {
        const std::vector<std::string> log = platform->Log();
        return std::find(log.begin() + static_cast<long>(before), log.end(), "download userlist (6/52)") != log.end();
        },
        30000));
    // Closed while the platform still holds the answer; the release comes only afterwards, so the
    // close cannot have been waiting for it.
    EXPECT_EQ(0, LINKDESK_USRCloseDownUsrList(h));
    SetEvent(release);
    // The hold is lifted before its event is closed, so that no later request is told to wait on a
    // closed handle.
    platform->Hold(6, 52, nullptr);
    CloseHandle(release);
    std::lock_guard<std::mutex> g(users.mutex);
    EXPECT_TRUE(users.records.empty());
    EXPECT_TRUE(users.ends.empty());
}

TEST_F(FakeLogs, AnAlarmLogOfThreeDevicesOverADayIsTheirsInTimeOrderAndTheSameEachTime)
{
    Answer a;
    // A row count of 0 asks for all rows rather than for none.
    Run(a, kAlarms, three, {}, Day(14), Day(14, 23, 59, 59), 0, 0);
    CFakeLogs::Query q;
    q.command = kAlarms;
    q.devices = three;
    q.begin = Day(14);
    q.end = Day(14, 23, 59, 59);
    size_t total = 0;
    const std::vector<std::string> expected = Expected(q, total);
    std::lock_guard<std::mutex> g(a.mutex);
    EXPECT_EQ(a.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    ASSERT_EQ(a.counts.size(), 1u);
    EXPECT_EQ(GetU32(a.counts[0], 0), total);
    EXPECT_GT(total, 21u);  // more than one page of 21
    // Compares whole records byte for byte, order included.
    EXPECT_EQ(a.rows, expected);
    for (size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_NE(std::find(three.begin(), three.end(), Text(a.rows[i], 0, 32)), three.end());
        const int64_t at = RowSeconds(kAlarms, a.rows[i]);
        EXPECT_GE(at, CFakeTracks::Seconds(Day(14)));
        EXPECT_LE(at, CFakeTracks::Seconds(Day(14, 23, 59, 59)));
        if (i) {
            // Not strictly rising: two alarms may share a second.
            EXPECT_GE(at, RowSeconds(kAlarms, a.rows[i - 1])) << "row " << i;
        }
    }
    EXPECT_TRUE(
        Logged("alarm log of 3 devices, 0 types, from 2026-12-14 00:00:00 to 2026-12-14 23:59:59, start row "
               "0, row count 0: " +
               std::to_string(total) + " rows, " + std::to_string(total) + " sent"));
}

TEST_F(FakeLogs, PagesAreTheRowsFromTheStartRowAtMostTheRowCountWithTheWholeCount)
{
    Answer all;
    // Two days give more than 42 rows, enough to fill the first two pages of 21.
    Run(all, kAlarms, three, {}, Day(13), Day(14, 23, 59, 59), 0, 0);
    const size_t total = all.Total();
    ASSERT_GT(total, 42u);
    const struct {
        // Two full pages, a last page cut short to five rows, and one that starts just past the
        // last row and is empty.
        uint32_t start, count;
    } pages[] = {{0, 21}, {21, 21}, {static_cast<uint32_t>(total - 5), 21}, {static_cast<uint32_t>(total), 21}};
    for (const auto& p : pages) {
        Answer a;
        Run(a, kAlarms, three, {}, Day(13), Day(14, 23, 59, 59), p.start, p.count);
        EXPECT_EQ(a.Total(), total) << p.start;
        // With 60 rows in all, start 55 and count 21 end at min(60, 76) = 60, which leaves 5 rows;
        // start 60 leaves none. The total reported stays 60 on both.
        const size_t to = std::min<size_t>(total, p.start + p.count);
        EXPECT_EQ(a.rows, std::vector<std::string>(all.rows.begin() + p.start, all.rows.begin() + to)) << p.start;
        EXPECT_TRUE(Logged("start row " + std::to_string(p.start) + ", row count 21: " + std::to_string(total) +
                           " rows, " + std::to_string(to - p.start) + " sent"))
            << p.start;
    }
}

TEST_F(FakeLogs, AlarmsCoverTheNoticesIoAlarmsWithEndsOtherTypesAndGbkTextsAndFilterByType)
{
    // The whole fleet is asked, since not every alarm type needs to occur on the first three
    // devices.
    std::vector<std::string> everyone;
    for (const CFakeFleet::Vehicle& v : fleet->Vehicles())
        everyone.push_back(v.idno);
    Answer a;
    Run(a, kAlarms, everyone, {}, Day(14), Day(14, 23, 59, 59), 0, 0);
    std::set<int16_t> types;
    bool gbk = false;
    for (const std::string& row : a.rows) {
        types.insert(static_cast<int16_t>(FakeWire::GetU16(row, 144)));
        // The unsigned type matters: with a signed char, bytes from 0x81 up, where GBK lead bytes
        // begin, would be negative and never match.
        for (unsigned char c : Text(row, 164, 256))
            gbk = gbk || c >= 0x81;
    }
    for (int16_t t : {17, 67, 19, 20, 21, 22, 69, 70, 71, 72})
        EXPECT_EQ(types.count(t), 1u) << t;
    // Of these types one is enough, unlike those above, which must all occur.
    EXPECT_TRUE(types.count(2) || types.count(3) || types.count(11) || types.count(18) || types.count(45));
    EXPECT_TRUE(gbk);

    Answer io;
    Run(io, kAlarms, everyone, {}, Day(14), Day(14, 23, 59, 59), 0, 0, 0, {19, 69});
    ASSERT_FALSE(io.rows.empty());
    size_t expected = 0;
    for (const std::string& row : a.rows)
        expected += FakeWire::GetU16(row, 144) == 19 || FakeWire::GetU16(row, 144) == 69;
    EXPECT_EQ(io.rows.size(), expected);
    // The total counts the rows left after the type filter, not the whole log.
    EXPECT_EQ(io.Total(), expected);
    for (const std::string& row : io.rows)
        EXPECT_TRUE(FakeWire::GetU16(row, 144) == 19 || FakeWire::GetU16(row, 144) == 69);
}

TEST_F(FakeLogs, OnlyRowsWithinBeginAndEndAndNoneForAnEmptyListOrAfterToday)
{
    Answer noon;
    Run(noon, kAlarms, three, {}, Day(14, 12), Day(14, 16), 0, 0);
    for (const std::string& row : noon.rows) {
        // Both limits are inclusive.
        EXPECT_GE(RowSeconds(kAlarms, row), CFakeTracks::Seconds(Day(14, 12)));
        EXPECT_LE(RowSeconds(kAlarms, row), CFakeTracks::Seconds(Day(14, 16)));
    }
    // No devices or users for each kind of query, a day after the pinned "today", and a begin
    // later than its end.
    const struct {
        uint16_t command;
        SYSTEMTIME begin, end;
        bool empty;
    } cases[] = {{kAlarms, Day(14), Day(14, 23, 59, 59), true},
                 {kUserLog, Day(14), Day(14, 23, 59, 59), true},
                 {kTransparent, Day(14), Day(14, 23, 59, 59), true},
                 {kAlarms, Day(20), Day(20, 23, 59, 59), false},  // "today" is the 14th here
                 {kAlarms, Day(14, 18), Day(14, 6), false}};
    for (const auto& c : cases) {
        Answer a;
        Run(a, c.command, c.empty ? std::vector<std::string>() : three, {}, c.begin, c.end, 0, 21);
        // Finding nothing is no error: a count of 0 still arrives and the query ends normally.
        EXPECT_EQ(a.Total(), 0u) << c.command;
        EXPECT_TRUE(a.rows.empty()) << c.command;
        EXPECT_EQ(a.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    }
}

TEST_F(FakeLogs, AUserDayHoldsEveryOperationWithPasswordsAndSessionNumbers)
{
    Answer a;
    Run(a, kUserLog, {}, {1, 3}, Day(14), Day(14, 23, 59, 59), 0, 0);
    // 48 rows for each of two users: the operations listed below are 6 + 27 + 14 + 1 = 48 pairs.
    ASSERT_EQ(a.rows.size(), 2 * 48u);
    EXPECT_EQ(a.Total(), 96u);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const std::string& row : a.rows) {
        const uint32_t user = GetU32(row, 0), family = GetU32(row, 4), sub = GetU32(row, 8);
        EXPECT_TRUE(user == 1 || user == 3);
        seen.insert({family, sub});
        // Operations 1/5 and 2/3 carry a password, in the field at 564.
        if ((family == 1 && sub == 5) || (family == 2 && sub == 3)) {
            EXPECT_EQ(Text(row, 564, 256).substr(0, 3), "pw-");
        }
        if (family == 1 && sub == 1) {
            EXPECT_EQ(Text(row, 308, 256).substr(0, 2), "S-");
        }
        // From family 2 on, the field at 12 has to name a device of the fleet.
        if (family >= 2) {
            EXPECT_GE(fleet->Find(Text(row, 12, 40)), 0);
        }
    }
    std::set<std::pair<uint32_t, uint32_t>> every;
    for (uint32_t s = 1; s <= 6; ++s)
        every.insert({1, s});
    for (uint32_t s = 1; s <= 27; ++s)
        every.insert({2, s});
    for (uint32_t s = 1; s <= 14; ++s)
        every.insert({3, s});
    every.insert({4, 1});
    EXPECT_EQ(seen, every);
    // Another day, another order.
    Answer other;
    Run(other, kUserLog, {}, {1, 3}, Day(13), Day(13, 23, 59, 59), 0, 0);
    ASSERT_EQ(other.rows.size(), 96u);
    // Joins the pair into one number, unique because the family stays below 10: 2/3 becomes 32 and
    // 1/5 becomes 51. One position that differs is enough to show another order.
    EXPECT_NE(GetU32(other.rows[5], 8) * 10 + GetU32(other.rows[5], 4),
              GetU32(a.rows[5], 8) * 10 + GetU32(a.rows[5], 4));
}

TEST_F(FakeLogs, ThisRunsLoginAndAlarmsJoinTheHistory)
{
    // Raised on device 0, the one the query below asks for as three[0]. It is sought around the
    // real clock, not on the pinned day.
    platform->RaiseAlarm(0, 21, "raised by the test");
    Answer alarms;
    Run(alarms, kAlarms, {three[0]}, {}, Now(-3600), Now(3600), 0, 0);
    bool raised = false;
    for (const std::string& row : alarms.rows)
        raised = raised || (FakeWire::GetU16(row, 144) == 21 && Text(row, 164, 256) == "raised by the test");
    EXPECT_TRUE(raised);
    Answer logins;
    // Looks back a whole day, so a login from before midnight is found too.
    Run(logins, kUserLog, {}, {1}, Now(-24 * 3600), Now(3600), 0, 0);
    bool login = false;
    for (const std::string& row : logins.rows)
        login = login || (GetU32(row, 4) == 1 && GetU32(row, 8) == 1 && Text(row, 52, 256) == "127.0.0.1" &&
                          Text(row, 308, 256) == "S-0001");
    EXPECT_TRUE(login);
}

TEST_F(FakeLogs, TransparentRowsCarryUpToSixtyFourBytesAndVoltageRowsTexts)
{
    Answer data;
    // Flag 0 asks for the data rows, flag 1 further down for the voltage rows.
    Run(data, kTransparent, three, {}, Day(13), Day(14, 23, 59, 59), 0, 0, 0);
    ASSERT_FALSE(data.rows.empty());
    std::set<uint32_t> lengths;
    for (const std::string& row : data.rows) {
        lengths.insert(GetU32(row, 56));
        EXPECT_LE(GetU32(row, 56), 64u);
        EXPECT_NE(std::find(three.begin(), three.end(), Text(row, 4, 36)), three.end());
    }
    // Both extremes have to occur: a row without data and one with the full 64 bytes.
    EXPECT_EQ(lengths.count(0), 1u);
    EXPECT_EQ(lengths.count(64), 1u);
    Answer volts;
    Run(volts, kTransparent, three, {}, Day(14), Day(14, 23, 59, 59), 0, 0, 1);
    // Eight voltage rows a day for each of the three devices.
    ASSERT_EQ(volts.rows.size(), 3 * 8u);
    for (const std::string& row : volts.rows) {
        const std::string text = Text(row, 60, 16);
        // The stated length includes the terminating zero: a text such as "12.6V" has 5 characters
        // and a length of 6.
        EXPECT_EQ(GetU32(row, 56), text.size() + 1);
        unsigned whole = 0, tenth = 0;
        char volt = 0;
        // Three conversions mean that both numbers and the letter after them were read.
        EXPECT_EQ(sscanf(text.c_str(), "%u.%u%c", &whole, &tenth, &volt), 3) << text;
        EXPECT_EQ(volt, 'V');
    }
}

TEST_F(FakeLogs, RefusedAndHeldQueries)
{
    platform->Refuse(4, kAlarms, 7);
    Answer refused;
    Run(refused, kAlarms, three, {}, Day(14), Day(14, 23, 59, 59), 0, 21);
    // Code 0 lifts the refusal. This line is reached even if Run failed, since its asserts return
    // only from Run.
    platform->Refuse(4, kAlarms, 0);
    EXPECT_EQ(refused.messages, (std::vector<std::pair<int, int>>{{1, 7}}));
    EXPECT_TRUE(refused.rows.empty());

    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(4, kUserLog, release);
    // Run would wait for the end before returning, so the steps are done by hand here, including
    // the command that OnRow needs.
    Answer held;
    held.command = kUserLog;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(0, LINKDESK_OpenUsrLogQueryEx(&h, 0, 21));
    LINKDESK_SetUsrLogMsgCB(h, &held, OnMessage);
    LINKDESK_SetUsrLogDataCB(h, &held, OnRow);
    LINKDESK_SetUsrLogCountCB(h, &held, OnCount);
    const uint32_t user = 2;
    const SYSTEMTIME b = Day(14), e = Day(14, 23, 59, 59);
    QueryTime qb, qe;
    memcpy(&qb, &b, sizeof qb);
    memcpy(&qe, &e, sizeof qe);
    const size_t before = platform->Log().size();
    ASSERT_EQ(0, LINKDESK_StartUsrLogQuery(h, &user, 1, &qb, &qe));
    ASSERT_TRUE(WaitFor(
        [&] {
        const std::vector<std::string> log = platform->Log();
        return std::find(log.begin() + static_cast<long>(before), log.end(), "query userlog (4/14)") != log.end();
        },
        30000));
    // The request has reached the platform, yet no message has come while the hold lasts.
    EXPECT_FALSE(held.Ended());
    SetEvent(release);
    EXPECT_TRUE(WaitFor([&] { return held.Ended(); }, 30000));
    LINKDESK_CloseUsrLogQuery(h);
    platform->Hold(4, kUserLog, nullptr);
    CloseHandle(release);
    // Once released, the query is answered as usual: a page of 21 out of the 48 rows of one user's
    // day.
    EXPECT_EQ(held.rows.size(), 21u);
    EXPECT_EQ(held.Total(), 48u);
}

TEST_F(FakeLogs, TheConsoleSwitchSendsUnterminatedTextsAndHugeLengths)
{
    std::string said;
    ASSERT_TRUE(platform->Command("logs hostile", said));
    EXPECT_EQ(said, "");
    Answer alarms, users, data, volts;
    // All four queries run before the switch goes back, and the checks come after it, so a failed
    // ASSERT below does not leave it on for later tests.
    Run(alarms, kAlarms, three, {}, Day(14), Day(14, 23, 59, 59), 0, 21);
    Run(users, kUserLog, {}, {1}, Day(14), Day(14, 23, 59, 59), 0, 21);
    Run(data, kTransparent, three, {}, Day(14), Day(14, 23, 59, 59), 0, 21, 0);
    Run(volts, kTransparent, three, {}, Day(14), Day(14, 23, 59, 59), 0, 21, 1);
    ASSERT_TRUE(platform->Command("logs normal", said));
    EXPECT_TRUE(Logged("hostile"));
    for (Answer* a : {&alarms, &users, &data, &volts}) {
        EXPECT_EQ(a->messages, (std::vector<std::pair<int, int>>{{3, 0}}));
        ASSERT_FALSE(a->rows.empty());
    }
    for (const std::string& row : alarms.rows)
        EXPECT_EQ(row.find('\0', 164), std::string::npos);
    // The texts run from 12 to 1076, where the time begins, without a single zero.
    for (const std::string& row : users.rows)
        EXPECT_EQ(row.substr(12, 1064).find('\0'), std::string::npos);
    for (Answer* a : {&data, &volts})
        for (const std::string& row : a->rows) {
            // The length stays in the row as sent; it is the cap in OnRow that keeps the copied
            // record at the head plus kMostData.
            EXPECT_EQ(GetU32(row, 56), 0x7FFFFFFFu);
            EXPECT_EQ(row.size(), CFakeLogs::kTransparentHead + CFakeLogs::kMostData);
            EXPECT_EQ(row.find('\0', CFakeLogs::kTransparentHead), std::string::npos);
        }
    // Valid again afterwards.
    Answer again;
    Run(again, kTransparent, three, {}, Day(14), Day(14, 23, 59, 59), 0, 21, 1);
    for (const std::string& row : again.rows)
        EXPECT_LT(GetU32(row, 56), 16u);
}
}  // namespace
