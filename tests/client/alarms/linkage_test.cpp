/*
 * Exercises alarm linkage from table lookup to files on disk. An alarm type and sub value select
 * an entry of an AlarmLinkRecord, and the linkage carries that entry out on a target and books
 * recordings with a timeout watcher. LogTarget stands in for the real target and turns each action
 * into a line of text, so order and absence can be compared as plain vectors. The fixture's tests
 * share a clock frozen at 5000 ms, which makes deadlines exact numbers. The store tests compare
 * whole records byte by byte, in memory and in the files "action" and "default" of a temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "alarms/alarmlinkage.h"
#include "alarms/alarmlinkstore.h"
#include "paths.h"
#include "tempfolder.h"
#include "testclock.h"
#include "alarms/videotimeoutwatcher.h"

namespace {
// Keeps the low byte of each wide character, so the result is faithful for ASCII text such as the
// keys and file names used here.
std::string Narrow(const CString& text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

// Records what a linkage reaches, in order, as short texts.
class LogTarget : public CAlarmLinkTarget {
public:
    std::vector<std::string> log;
    // Feeds back into the linkage through GetRecordingCount. A test can preset it to stand just
    // below the limit without starting dozens of recordings.
    int recordings = 0;

    void ShowChannel(int d, int c, const AlarmLinkEntry&) override { Add("show", d, c); }
    void CloseChannel(int d, int c) override { Add("close", d, c); }
    void PlayAlarmSound(const CString& file, int count) override
    {
        log.push_back("play " + Narrow(file) + " " + std::to_string(count));
    }
    void StopAlarmSound() override { log.push_back("stop sound"); }
    void MonitorVehicle(int d) override { Add("monitor", d, -1); }
    int GetRecordingCount() override { return recordings; }
    void SetRecordingState(int d, int c, bool start) override
    {
        Add(start ? "rec on" : "rec off", d, c);
        recordings += start ? 1 : -1;
    }
    void ShowRecordingNotice(int d, int c, int s, bool start) override
    {
        Add(start ? "notice on" : "notice off", d, c);
        (void)s;
    }
    void ShowRecordingLimit() override { log.push_back("limit"); }
    void RemoveRecording(int d, int c) override { Add("remove", d, c); }

private:
    // A negative channel leaves out the channel part: (7, 2) gives "show 7/2", while
    // MonitorVehicle passes -1 and gives "monitor 7".
    void Add(const char* what, int d, int c)
    {
        log.push_back(std::string(what) + " " + std::to_string(d) + (c >= 0 ? "/" + std::to_string(c) : ""));
    }
};

// Clears the whole record first, so entries a test doesn't touch request no action and byte
// comparisons don't depend on stack contents. The default window, 0 to 86399, covers each second
// of a day.
AlarmLinkRecord ArmedRecord(int start = 0, int end = 86399)
{
    AlarmLinkRecord record;
    memset(&record, 0, sizeof record);
    record.nArmed = 1;
    record.nWindowStart = start;
    record.nWindowEnd = end;
    return record;
}

// Member order matters: target and watcher are built before the linkage that receives them, and
// are destroyed after it. The clock must be released after each test, or later tests would run on
// frozen time.
struct LinkageFixture : ::testing::Test {
    void SetUp() override { TestClock::Freeze(5000); }
    void TearDown() override { TestClock::Release(); }
    LogTarget target;
    CVideoTimeoutWatcher watcher;
    CAlarmLinkage linkage{target, watcher, 1};
};
}  // namespace

TEST(LinkageTables, EveryTypeFindsItsEntryAndItsEndTheSame)
{
    // Several rows share one difference between type and entry: 19 and 26 lie 19 above their
    // entries, 41 and 44 lie 33 above, 27 and 34 lie 2 above.
    struct Row {
        int type;
        int entry;
    } rows[] = {{19, 0},  {26, 7},  {41, 8}, {44, 11}, {2, 16},  {4, 17},  {6, 18},  {10, 19}, {11, 20}, {14, 21},
                {15, 22}, {18, 23}, {9, 24}, {27, 25}, {34, 32}, {46, 33}, {47, 34}, {3, 35},  {48, 36}, {49, 37}};
    for (const Row& row : rows)
        EXPECT_EQ(row.entry, GetLinkEntryIndex(row.type)) << row.type;
    // -1 is the answer for a type without an entry. Callers have to check it before using it as an
    // index.
    for (int none : {0, 1, 5, 7, 8, 12, 13, 16, 17, 35, 40, 45, 50, 67, 127, 130})
        EXPECT_EQ(-1, GetLinkEntryIndex(none)) << none;
}

TEST(LinkageTables, TheWindowIncludesBothEndsAndTheArmedFlagCounts)
{
    AlarmLinkRecord record = ArmedRecord(3600, 7200);
    EXPECT_FALSE(IsLinkageArmed(record, 3599));
    EXPECT_TRUE(IsLinkageArmed(record, 3600));
    EXPECT_TRUE(IsLinkageArmed(record, 7200));
    EXPECT_FALSE(IsLinkageArmed(record, 7201));
    // Second 5000 lies inside 3600 to 7200, so here the cleared flag alone decides the answer.
    record.nArmed = 0;
    EXPECT_FALSE(IsLinkageArmed(record, 5000));
    EXPECT_TRUE(IsLinkageArmed(ArmedRecord(0, 86399), 86399)) << "23:59:59 in a whole day";
    // The window doesn't wrap past midnight: 3600 and later are past the end at 0, and anything
    // earlier is before the start.
    const AlarmLinkRecord backwards = ArmedRecord(3600, 0);
    for (int second : {0, 1800, 3600, 43200, 86399})
        EXPECT_FALSE(IsLinkageArmed(backwards, second)) << "an end before the start never matches: " << second;
}

TEST(LinkageTables, TypeFourTakesItsChannelsFromTheSubValue)
{
    // One slot more than the channel limit, because the list is closed with -1 after its last
    // channel.
    int channels[kMaxLinkChannels + 1];
    // Each set bit of the sub value is a channel number: 0x5 is binary 101, giving channels 0 and
    // 2.
    ASSERT_EQ(2, GetAlarmChannelList(4, 0x5, channels));
    EXPECT_EQ(0, channels[0]);
    EXPECT_EQ(2, channels[1]);
    EXPECT_EQ(-1, channels[2]);
    // All sixteen bits are set, and as int16_t the value is -1, yet the list stops at twelve
    // channels, 0 to 11. A negative sub value must not upset the bit test.
    EXPECT_EQ(12, GetAlarmChannelList(54, static_cast<int16_t>(0xFFFF), channels));
    EXPECT_EQ(11, channels[11]);
    EXPECT_EQ(0, GetAlarmChannelList(4, 0, channels));
    // Type 19 has no channel list, so the bits are ignored and the count is 0.
    EXPECT_EQ(0, GetAlarmChannelList(19, 0x5, channels));
}

TEST(LinkageTables, RecordingKeysGoBothWaysAndOddKeysAreRefused)
{
    EXPECT_EQ(CString(L"70001-3-1"), MakeRecordingKey(70001, 3, 1));
    int d = 0, c = 0, s = 0;
    ASSERT_TRUE(ParseRecordingKey(L"70001-3-1", &d, &c, &s));
    EXPECT_EQ(70001, d);
    EXPECT_EQ(3, c);
    EXPECT_EQ(1, s);
    // Refused are missing parts, empty parts, letters, and anything left over after the third
    // number.
    for (const wchar_t* bad : {L"", L"1-2", L"1-2-3-", L"a-1-1", L"1--", L"1-2-3x"})
        EXPECT_FALSE(ParseRecordingKey(bad, &d, &c, &s)) << Narrow(bad);
}

TEST_F(LinkageFixture, AStartRunsPreviewSoundMonitorAndRecordingInOrderAndItsEndUndoesThem)
{
    AlarmLinkRecord record = ArmedRecord();
    AlarmLinkEntry& entry = record.entries[0];
    entry.nPreview = 1;
    entry.nChannel = 2;
    entry.nSound = 1;
    strcpy(entry.szSoundFile, "siren.wav");
    entry.nPlayCount = 3;
    entry.nMonitor = 1;
    entry.nRecord = 1;
    entry.sRecordSeconds = 30;
    EXPECT_EQ(0, linkage.OnAlarmStart(7, 19, 0, record, 100));
    std::vector<std::string> started = {"show 7/2", "play siren.wav 3", "monitor 7", "rec on 7/2", "notice on 7/2"};
    EXPECT_EQ(started, target.log);
    uint32_t deadline = 0;
    // The watcher's key is built from device 7 and channel 2. Its deadline is the frozen 5000 ms
    // plus 30 s, hence 35000.
    ASSERT_TRUE(watcher.GetEntry(L"7-2-1", &deadline, nullptr));
    EXPECT_EQ(35000u, deadline);

    // The end (69) uses the same entry, runs also outside the window, and lets the watcher expire
    // the recording.
    target.log.clear();
    record.nWindowStart = record.nWindowEnd = 5;
    EXPECT_EQ(0, linkage.OnAlarmEnd(7, 69, 0, record));
    std::vector<std::string> ended = {"close 7/2", "stop sound", "monitor 7"};
    EXPECT_EQ(ended, target.log);
    // The end keeps the watcher's entry but pulls its deadline from 35000 back to the current
    // 5000, leaving a span of 0. That is why the log above holds no "rec off".
    uint32_t span = 0;
    ASSERT_TRUE(watcher.GetEntry(L"7-2-1", &deadline, &span));
    EXPECT_EQ(5000u, deadline);
    EXPECT_EQ(0u, span);
}

TEST_F(LinkageFixture, ItemsOfTheTableLinkTheirEntriesAndTypeFourLinksItsChannels)
{
    AlarmLinkRecord record = ArmedRecord();
    for (AlarmLinkEntry& entry : record.entries) {
        entry.nPreview = 1;
        // Each entry's channel is its own index, so the log reveals which entry ran: "show 1/8"
        // means entry 8.
        entry.nChannel = static_cast<int32_t>(&entry - record.entries);
    }
    // End types here are the start type plus 50, so 91 reaches the entry of 41. Type 4 with bits
    // uses the listed channels, but with sub value 0 it falls back to the entry's own channel, 17.
    // Types 17 and 67 have no entry and do nothing.
    struct Case {
        int type;
        int16_t sub;
        bool end;
        std::vector<std::string> log;
    } cases[] = {
        {41, 0, false, {"show 1/8"}},
        {91, 0, true, {"close 1/8"}},
        {94, 0, true, {"close 1/11"}},
        {4, 0x5, false, {"show 1/0", "show 1/2"}},
        {54, 0x5, true, {"close 1/0", "close 1/2"}},
        {4, 0, false, {"show 1/17"}},
        {17, 0, false, {}},
        {67, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        target.log.clear();
        if (c.end)
            linkage.OnAlarmEnd(1, c.type, c.sub, record);
        else
            linkage.OnAlarmStart(1, c.type, c.sub, record, 0);
        EXPECT_EQ(c.log, target.log);
    }
    // Outside the window, or disarmed, a start runs nothing.
    target.log.clear();
    record.nWindowStart = 10;
    EXPECT_EQ(-1, linkage.OnAlarmStart(1, 41, 0, record, 9));
    // The window is opened again so that only the cleared flag can refuse the next start.
    record.nWindowStart = 0;
    record.nArmed = 0;
    EXPECT_EQ(-1, linkage.OnAlarmStart(1, 41, 0, record, 9));
    EXPECT_TRUE(target.log.empty());
}

TEST_F(LinkageFixture, TheSixtyFifthRecordingIsRefusedOnBothRoadsAndARepeatMovesTheDeadline)
{
    AlarmLinkRecord record = ArmedRecord();
    record.entries[17].nRecord = 1;  // type 4: channel list
    record.entries[17].sRecordSeconds = 60;
    record.entries[0].nRecord = 1;  // type 19: the entry's channel
    record.entries[0].nChannel = 1;
    record.entries[0].sRecordSeconds = 60;
    // With 63 running, mask 0x7 asks for channels 0, 1 and 2. Channel 0 becomes the 64th, channel
    // 1 meets the limit, and the list ends there: "limit" is logged once, not twice.
    target.recordings = 63;
    linkage.OnAlarmStart(5, 4, 0x7, record, 0);
    std::vector<std::string> capped = {"rec on 5/0", "notice on 5/0", "limit"};
    EXPECT_EQ(capped, target.log);
    EXPECT_EQ(64, target.recordings);
    EXPECT_FALSE(watcher.Contains(L"5-1-1"));

    target.log.clear();
    linkage.OnAlarmStart(6, 19, 0, record, 0);
    EXPECT_EQ(std::vector<std::string>{"limit"}, target.log);
    EXPECT_FALSE(watcher.Contains(L"6-1-1"));

    // Channel 0 of device 5 records already: a repeat moves its deadline, it adds no recording.
    target.log.clear();
    TestClock::Advance(4000);
    linkage.OnAlarmStart(5, 4, 0x1, record, 0);
    uint32_t deadline = 0, span = 0;
    ASSERT_TRUE(watcher.GetEntry(L"5-0-1", &deadline, &span));
    // The repeat comes at 9000 ms, so the new deadline is 69000. The span still counts from the
    // first start at 5000, which gives 64000.
    EXPECT_EQ(5000u + 4000u + 60000u, deadline);
    EXPECT_EQ(64000u, span);
    EXPECT_EQ(1u, watcher.GetCount());
}

TEST_F(LinkageFixture, AChannelListEndRemovesOnlyRecordingsNoLongerWatched)
{
    AlarmLinkRecord record = ArmedRecord();
    record.entries[17].nRecord = 1;
    record.entries[17].sRecordSeconds = 10;
    linkage.OnAlarmStart(5, 4, 0x1, record, 0);
    target.log.clear();
    // Mask 0x3 ends channels 0 and 1. Channel 0 is still in the watcher and is left alone; channel
    // 1 isn't, so it is removed.
    linkage.OnAlarmEnd(5, 54, 0x3, record);
    EXPECT_EQ(std::vector<std::string>{"remove 5/1"}, target.log) << "channel 0 runs until its deadline";
}

namespace {
// The marker sits in a play count, where it tells apart two records that carry the same id.
AlarmLinkRecord RecordOf(int id, int marker)
{
    AlarmLinkRecord record = ArmedRecord();
    record.nValue0 = id;
    record.entries[0].nPlayCount = marker;
    return record;
}

// Takes in every byte of the record, padding included, so both sides of a comparison need to start
// from cleared memory.
std::string Bytes(const AlarmLinkRecord& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}
}  // namespace

TEST(LinkageStore, TheBuiltInDefaultArmsTheDayAndSetsItsEntriesAndNothingElse)
{
    AlarmLinkRecord record;
    // Filling with a nonzero pattern exposes any byte the default leaves unwritten.
    memset(&record, 0xAB, sizeof record);
    CAlarmLinkStore::GetBuiltInDefault(&record);
    std::string expected(sizeof record, '\0');
    auto put32 = [&expected](size_t at, uint32_t v) { memcpy(&expected[at], &v, 4); };
    put32(4, 1);
    put32(12, 86399);
    for (int entry = 0; entry < kAlarmLinkEntryCount; ++entry) {
        if (entry > 24 && entry != 35 && entry != 36)
            continue;
        // Entries follow a 16-byte head and take 100 bytes each, so entry 2 starts at 216.
        // Changing the struct's layout breaks these offsets, and with them the reading of existing
        // files.
        const size_t at = 16 + 100 * static_cast<size_t>(entry);
        put32(at + 52, 3);                 // played three times
        expected[at + 68] = 30;            // recordings of 30 s
        put32(at + 72, 1);                 // the preview closes itself
        expected[at + 76] = 30;            // after 30 s
    }
    EXPECT_EQ(expected, Bytes(record));

    // A folder without either file gives every device the built-in default: armed, yet no entry acts.
    TempFolder empty;
    CAlarmLinkStore store;
    store.Load(CString(empty.Path().c_str()));
    AlarmLinkRecord got;
    store.Get(12, &got);
    // The record handed out for device 12 equals the default in its id field too, which stays 0.
    EXPECT_EQ(expected, Bytes(got));
    for (const AlarmLinkEntry& entry : got.entries)
        EXPECT_FALSE(entry.nPreview || entry.nSound || entry.nMonitor || entry.nRecord);
}

TEST(LinkageStore, FilesAreReadAsFarAsWholeRecordsGoAndTheFirstOfAnIdWins)
{
    TempFolder folder;
    // Three whole records with ids 5, 9 and 5, then 100 bytes too few to form a fourth.
    std::string action = Bytes(RecordOf(5, 1)) + Bytes(RecordOf(9, 2)) + Bytes(RecordOf(5, 3)) + std::string(100, 'x');
    TempFolder::WriteFile(folder.File(L"action"), action);
    TempFolder::WriteFile(folder.File(L"default"), std::string(4000, '\x01'));
    CAlarmLinkStore store;
    store.Load(CString(folder.Path().c_str()));
    AlarmLinkRecord got;
    store.Get(5, &got);
    EXPECT_EQ(1, got.entries[0].nPlayCount) << "the first record of id 5 wins";
    store.Get(9, &got);
    EXPECT_EQ(2, got.entries[0].nPlayCount);
    AlarmLinkRecord builtIn;
    CAlarmLinkStore::GetBuiltInDefault(&builtIn);
    store.Get(77, &got);
    EXPECT_EQ(Bytes(builtIn), Bytes(got)) << "a 4000-byte default is no default";

    // The next save writes two whole records in id order: the duplicate and the tail are gone.
    int ids[] = {7, 3};
    AlarmLinkRecord set = RecordOf(0, 4);
    ASSERT_TRUE(store.SetForDevices(ids, 2, &set));
    // SetForDevices writes each id into the caller's record in turn, 7 and then 3, so the record
    // is changed on return.
    EXPECT_EQ(3, set.nValue0) << "the caller's record keeps the last id";
    const std::string saved = TempFolder::ReadFile(folder.File(L"action"));
    ASSERT_EQ(4u * sizeof(AlarmLinkRecord), saved.size());
    std::vector<int> order;
    for (size_t at = 0; at < saved.size(); at += sizeof(AlarmLinkRecord)) {
        int id = 0;
        memcpy(&id, saved.data() + at, 4);
        order.push_back(id);
    }
    EXPECT_EQ((std::vector<int>{3, 5, 7, 9}), order);

    // A whole default is read; loading again adds to what is held.
    AlarmLinkRecord fresh = RecordOf(1, 6);
    ASSERT_TRUE(store.SetDefault(fresh));
    EXPECT_EQ(Bytes(fresh), TempFolder::ReadFile(folder.File(L"default")));
    CAlarmLinkStore again;
    again.Load(CString(folder.Path().c_str()));
    again.Get(77, &got);
    EXPECT_EQ(6, got.entries[0].nPlayCount);
    again.Get(3, &got);
    EXPECT_EQ(4, got.entries[0].nPlayCount);
}

TEST(LinkageStore, AFailedWriteKeepsTheOldFilesAndSaysSo)
{
    TempFolder folder;
    TempFolder::WriteFile(folder.File(L"action"), Bytes(RecordOf(5, 1)));
    CAlarmLinkStore store;
    store.Load(CString(folder.Path().c_str()));
    // The fresh file cannot be made beside the old one.
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"action.new").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"default.new").c_str(), nullptr));
    int id = 8;
    AlarmLinkRecord record = RecordOf(0, 2);
    // False reports the failed write only: the change has already been taken into memory, so
    // memory and disk differ afterwards.
    EXPECT_FALSE(store.SetForDevices(&id, 1, &record));
    EXPECT_EQ(Bytes(RecordOf(5, 1)), TempFolder::ReadFile(folder.File(L"action"))) << "the old file stays whole";
    AlarmLinkRecord got;
    store.Get(8, &got);
    EXPECT_EQ(2, got.entries[0].nPlayCount) << "memory holds the new record";
    EXPECT_FALSE(store.SetDefault(RecordOf(0, 9)));
    EXPECT_FALSE(FileExists(folder.File(L"default").c_str()));
    store.GetDefault(&got);
    EXPECT_EQ(9, got.entries[0].nPlayCount) << "the new default holds in memory";
    RemoveDirectoryW(folder.File(L"action.new").c_str());
    RemoveDirectoryW(folder.File(L"default.new").c_str());
}

TEST(LinkageStore, ASoundNameThatCouldLeaveTheSoundFolderNamesNoSound)
{
    // An empty result means no sound. Separators, a colon and two dots in a row are each enough to
    // refuse a name, even in the harmless-looking "a..b.wav".
    struct Row {
        const char* name;
        const char* expected;
    } rows[] = {{"alarm.wav", "alarm.wav"}, {"..\\..\\x.wav", ""},  {"sub\\a.wav", ""}, {"C:a.wav", ""},
                {"a/b.wav", ""},            {"..", ""},                  {"", ""},            {"a..b.wav", ""}};
    for (const Row& row : rows) {
        AlarmLinkEntry entry;
        CAlarmLinkStore::InitEntry(&entry);
        strncpy(entry.szSoundFile, row.name, sizeof entry.szSoundFile - 1);
        EXPECT_EQ(std::string(row.expected), Narrow(GetEntrySoundFile(entry))) << row.name;
    }
    // A name filling its 32 bytes without a NUL is read within them.
    AlarmLinkEntry full;
    // The bytes after the name are 'a' as well, so reading beyond the field would return more than
    // 32 characters.
    memset(&full, 'a', sizeof full);
    EXPECT_EQ(std::string(32, 'a'), Narrow(GetEntrySoundFile(full)));
}

TEST_F(LinkageFixture, AnUnsafeSoundNamePlaysNothing)
{
    AlarmLinkRecord record = ArmedRecord();
    record.entries[0].nSound = 1;
    record.entries[0].nPlayCount = 2;
    strcpy(record.entries[0].szSoundFile, "..\\evil.wav");
    linkage.OnAlarmStart(7, 19, 0, record, 100);
    // front() is evaluated only when the check fails, and then the log has at least one line.
    EXPECT_TRUE(target.log.empty()) << target.log.front();
}
