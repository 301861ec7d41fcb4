// The device store: merges that keep objects, filters, lookups, group families and searches; the
// status record pool.
#include <gtest/gtest.h>
#include <cstring>
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "devices/statusrecordpool.h"
#include "testclock.h"

using namespace DevTest;

namespace {
// Expected lists in the tests are written in ascending id order, because the keys come back in the
// order the map is walked.
std::vector<int> Keys(const DevRecordMap& m)
{
    std::vector<int> k;
    for (const auto& e : m)
        k.push_back(e.first);
    return k;
}
std::vector<int> Keys(const GroupRecordMap& m)
{
    std::vector<int> k;
    for (const auto& e : m)
        k.push_back(e.first);
    return k;
}
}

TEST(DevStore, MergeKeepsTheObjectAndStateOfAStayingDevice)
{
    CDevStore store;
    // The last arguments used here are the device type and the channel count, and a further one,
    // where given, is the online state. For groups the last argument is the parent id, 0 for a top
    // group.
    MergeRecords(store, {MakeRecord(5, "V5", "five", 1, 4), MakeRecord(7, "V7", "seven", 1, 4)},
                 {MakeGroup(1, "g1", 0), MakeGroup(2, "g2", 1)});
    CDevBase* seven = store.FindById(7);
    ASSERT_NE(nullptr, seven);
    // These values come from the session and not from the merged record, so nothing in the next
    // merge can supply them again.
    seven->SetAlarmFlag(1);
    seven->SetAddressText(L"Dock 4");
    seven->UpdatePtzSwitchBits(14, 2);
    GPSVehiStatus s = {};
    s.gps.nValue0 = Packed(2024, 5, 1, 12, 0, 0);
    s.gps.nLongitude = 42;
    seven->UpdateRunStatus(s, false);
    CDevGroup* g1 = store.FindGroup(1);

    // One merge covers all three outcomes: device 5 and group 2 are absent and must go, device 7
    // and group 1 stay with new values, and device 9 and group 3 are new.
    MergeRecords(store, {MakeRecord(7, "V7", "seven renamed", 1, 8, 0), MakeRecord(9, "V9", "nine", 3, 1)},
                 {MakeGroup(1, "g1 renamed", 0), MakeGroup(3, "g3", 0)});
    EXPECT_EQ(nullptr, store.FindById(5));
    // Pointer equality is the point: a holder of the device pointer must be able to go on using it
    // across a merge that still lists the device.
    EXPECT_EQ(seven, store.FindById(7));
    EXPECT_EQ(CString(L"seven renamed"), seven->GetName());
    EXPECT_EQ(8, seven->GetChannelCount());
    // Online state follows the record, which now says 0, while the alarm flag, address, switch
    // bits and run status below are kept.
    EXPECT_EQ(0, seven->GetOnline());
    EXPECT_EQ(1, seven->GetAlarmFlag());
    EXPECT_EQ(CString(L"Dock 4"), seven->GetAddressText());
    EXPECT_EQ(1, seven->GetPtzSwitchBit(0, 2));
    GPSVehiStatus out;
    seven->GetRunStatus(out);
    EXPECT_EQ(42, out.gps.nLongitude);
    ASSERT_NE(nullptr, store.FindById(9));
    EXPECT_TRUE(store.FindById(9)->IsDvs());
    EXPECT_EQ(2, store.GetDeviceCount());
    EXPECT_EQ(g1, store.FindGroup(1));
    EXPECT_EQ(CString(L"g1 renamed"), g1->GetName());
    EXPECT_EQ(nullptr, store.FindGroup(2));
    EXPECT_NE(nullptr, store.FindGroup(3));
    EXPECT_EQ(nullptr, store.FindByIdno(L"V5"));
    EXPECT_EQ(store.FindById(9), store.FindByIdno(L"V9"));

    // An empty list is a real result that empties the store, the lookup by number included. The
    // pointers taken earlier are not used after this.
    MergeRecords(store, {}, {});
    EXPECT_EQ(0, store.GetDeviceCount());
    EXPECT_EQ(nullptr, store.FindGroup(1));
    EXPECT_EQ(nullptr, store.FindByIdno(L"V7"));
}

// A device whose type changed on the server is a device of the other class after the merge (its
// channel names are that class's), with what the session learnt of it kept.
TEST(DevStore, MergeReplacesTheObjectOfADeviceWhoseTypeChanged)
{
    CDevStore store;
    MergeRecords(store, {MakeRecord(7, "V7", "seven", 1, 4)}, {MakeGroup(1, "g1", 0)});
    CDevBase* before = store.FindById(7);
    ASSERT_NE(nullptr, before);
    EXPECT_NE(CString(L"seven"), before->GetChannelName(0));
    before->SetAlarmFlag(1);
    before->SetAddressText(L"Dock 4");
    GPSVehiStatus s = {};
    s.gps.nValue0 = Packed(2024, 5, 1, 12, 0, 0);
    s.gps.nLongitude = 42;
    before->UpdateRunStatus(s, false);

    // Each step starts from the class the previous one left, so the type runs 1, 2, 3 and back to
    // 1 and the kept state has to survive three replacements in a row.
    struct Step {
        int type;
        const char* className;
    } steps[] = {{2, "CDevMoblie"}, {3, "CDevDvs"}, {1, "CDevMDVR"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.className);
        MergeRecords(store, {MakeRecord(7, "V7", "seven", step.type, 4, 1)}, {MakeGroup(1, "g1", 0)});
        // The device is looked up afresh each time, since a change of type puts another object
        // under the same id.
        CDevBase* after = store.FindById(7);
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(step.type, after->GetType());
        EXPECT_STREQ(step.className, after->GetRuntimeClass()->m_lpszClassName);
        // A mobile terminal's one channel is named after the device.
        EXPECT_EQ(step.type == 2, after->GetChannelName(0) == CString(L"seven"));
        EXPECT_EQ(1, after->GetOnline());
        EXPECT_EQ(1, after->GetAlarmFlag());
        EXPECT_EQ(CString(L"Dock 4"), after->GetAddressText());
        GPSVehiStatus out;
        after->GetRunStatus(out);
        EXPECT_EQ(42, out.gps.nLongitude);
        // The lookup by number must lead to the new object too, not to the one it replaced.
        EXPECT_EQ(after, store.FindByIdno(L"V7"));
        EXPECT_EQ(1, store.GetDeviceCount());
    }
}

TEST(DevStore, FiltersSelectByOnlineTypeAndServiceState)
{
    SYSTEMTIME now = LocalOf(1700000000);
    SetNow(now);
    // Takes the record by value and returns the changed copy: 1 at offset 216 and the end time, in
    // seconds, at offset 220.
    auto withService = [](DevInfoRecord r, int32_t end) {
        PutU8(&r, 216, 1);
        PutI32(&r, 220, end);
        return r;
    };
    CDevStore store;
    MergeRecords(store, {
                            MakeRecord(1, "A", "a", 1, 1, 1),
                            MakeRecord(2, "B", "b", 1, 1, 0),
                            withService(MakeRecord(3, "C", "c", 3, 1, 1), 1700000000 - 86400 * 3),
                            MakeRecord(4, "D", "d", 3, 1, 0),
                            withService(MakeRecord(5, "E", "e", 2, 1, 1), 1700000000 + 86400 * 3),
                            MakeRecord(6, "F", "f", 4, 1, 1),
                        });
    // The real clock is back before any filter runs. Device 5's end time lies in the past by then,
    // yet state 0x10 must still find it, so the service state has to be settled during the merge.
    UseSystemNow();
    EXPECT_EQ(5, store.GetDeviceCount()) << "type 4 makes no object";
    // Each mask has one hex digit per choice. Online: 0x1 online, 0x10 offline. Type: 0x1 type 1,
    // 0x10 type 3, 0x100 type 2. State: 0x1 no service period set, 0x10 still running, 0x100
    // ended. The first case takes online devices 1, 3 and 5 and drops 3, whose service has ended.
    // A mask of 0 selects nothing.
    struct Case {
        int online, type, state;
        std::vector<int> ids;
    } cases[] = {
        {0x1, 0x111, 0x11, {1, 5}}, {0x11, 0x10, 0x111, {3, 4}}, {0x10, 0x111, 0x111, {2, 4}},
        {0x11, 0x100, 0x111, {5}},  {0x11, 0x111, 0x100, {3}},   {0x11, 0x111, 0x10, {5}},
        {0, 0x111, 0x111, {}},
    };
    for (const Case& c : cases) {
        DevRecordMap records;
        EXPECT_EQ(static_cast<int>(c.ids.size()), store.CollectDevices(records, c.online, c.type, c.state));
        EXPECT_EQ(c.ids, Keys(records)) << c.online << "/" << c.type << "/" << c.state;
        DevObjectMap objects;
        store.CollectDeviceObjects(objects, c.online, c.type, c.state);
        EXPECT_EQ(c.ids.size(), objects.size());
    }
    // Devices 1, 3 and 5; record 6 is online as well but has no object to count.
    EXPECT_EQ(3, store.CountOnline());
}

TEST(DevStore, FindByIdnoIsExactAndAnswersTheFirstInIdOrder)
{
    CDevStore store;
    // Id 20 is listed before id 10 with the same number, so an answer that followed the input
    // order would give the wrong device.
    MergeRecords(store, {MakeRecord(20, "AB12", "x", 1, 1), MakeRecord(10, "AB12", "y", 1, 1),
                         MakeRecord(30, "ab12", "z", 1, 1)});
    EXPECT_EQ(store.FindById(10), store.FindByIdno(L"AB12"));
    EXPECT_EQ(store.FindById(30), store.FindByIdno(L"ab12"));
    EXPECT_EQ(nullptr, store.FindByIdno(L"Ab12"));
    EXPECT_EQ(nullptr, store.FindByIdno(L"AB1"));
    EXPECT_EQ(nullptr, store.FindByIdno(nullptr));
    // With device 10 gone, the number must pass to device 20, the next holder in id order, instead
    // of being lost.
    MergeRecords(store, {MakeRecord(20, "AB12", "x", 1, 1), MakeRecord(30, "ab12", "z", 1, 1)});
    EXPECT_EQ(store.FindById(20), store.FindByIdno(L"AB12"));
}

TEST(DevStore, GroupFamilyAndGroupDevices)
{
    CDevStore store;
    // The seventh device argument is the group. Groups 2 and 4 sit under 1, and 3 under 2; 5
    // stands alone; 8 and 9 name each other as parent.
    MergeRecords(store,
                 {MakeRecord(1, "A", "a", 1, 1, 1, 2), MakeRecord(2, "B", "b", 1, 1, 1, 3),
                  MakeRecord(3, "C", "c", 1, 1, 0, 4), MakeRecord(4, "D", "d", 1, 1, 1, 5)},
                 {MakeGroup(1, "top", 0), MakeGroup(2, "mid", 1), MakeGroup(3, "leaf", 2), MakeGroup(4, "side", 1),
                  MakeGroup(5, "alone", 0), MakeGroup(8, "loop a", 9), MakeGroup(9, "loop b", 8)});
    // Ancestors reach up through every level and descendants down through every level, without the
    // group itself. Group 8 checks that a parent loop ends: 9 is reported once, as an ancestor,
    // and not again as a descendant.
    struct Case {
        int id;
        std::vector<int> ancestors, descendants;
    } cases[] = {
        {1, {}, {2, 3, 4}}, {3, {1, 2}, {}}, {2, {1}, {3}}, {5, {}, {}}, {8, {9}, {}},
    };
    for (const Case& c : cases) {
        GPSGroupInfo record = {};
        GroupRecordMap ancestors, descendants;
        ASSERT_TRUE(store.GetGroupFamily(c.id, record, ancestors, descendants));
        EXPECT_EQ(c.id, record.nGroupID);
        EXPECT_EQ(c.ancestors, Keys(ancestors)) << c.id;
        EXPECT_EQ(c.descendants, Keys(descendants)) << c.id;
    }
    GPSGroupInfo record;
    GroupRecordMap a, d;
    EXPECT_FALSE(store.GetGroupFamily(77, record, a, d));

    store.GetGroupFamily(1, record, a, d);
    DevRecordMap devices;
    // Devices 1, 2 and 3 belong to groups 2, 3 and 4, all below group 1; device 4 is in group 5
    // and stays out.
    store.CollectDevicesInGroups(1, d, devices, 0x11, 0x111, 0x111);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Keys(devices));
    devices.clear();
    // Asking for online devices drops device 3.
    store.CollectDevicesInGroups(1, d, devices, 0x1, 0x111, 0x111);
    EXPECT_EQ((std::vector<int>{1, 2}), Keys(devices));
    devices.clear();
    store.CollectGroupDevices(3, devices, 0x11, 0x111, 0x111);
    EXPECT_EQ((std::vector<int>{2}), Keys(devices));
    GroupRecordMap children;
    // Direct children alone: group 3 is a grandchild and is left out.
    store.CollectChildGroups(1, children);
    EXPECT_EQ((std::vector<int>{2, 4}), Keys(children));
    GroupObjectMap copy;
    store.CopyGroupMap(copy);
    EXPECT_EQ(7u, copy.size());
    // The map is copied but the group objects are shared with the store.
    EXPECT_EQ(store.FindGroup(3), copy[3]);
}

TEST(DevStore, SearchNumbersAndClone)
{
    CDevStore store;
    MergeRecords(store, {MakeRecord(1, "12", "Bus 12", 1, 1), MakeRecord(2, "7712", "Van", 2, 1),
                         MakeRecord(3, "99", "Taxi", 3, 1)});
    DevRecordMap found;
    // The text may match anywhere inside a field: device 2 is found through the end of its number
    // 7712.
    store.SearchDevices(L"12", found);
    EXPECT_EQ((std::vector<int>{1, 2}), Keys(found));
    found.clear();
    store.SearchDevices(L"bus", found);
    EXPECT_TRUE(found.empty()) << "case-sensitive";

    char* numbers = nullptr;
    int count = -1;
    // The call allocates one buffer for all numbers, with a 32-byte slot per device in id order,
    // and the caller frees it with delete[].
    store.CollectDeviceNumbers(numbers, count);
    ASSERT_EQ(3, count);
    EXPECT_STREQ("12", numbers);
    EXPECT_STREQ("7712", numbers + 32);
    EXPECT_STREQ("99", numbers + 64);
    delete[] numbers;
    CDevStore empty;
    // The pointer still holds the old address here, so the null check passes because the call
    // itself resets it for an empty store.
    empty.CollectDeviceNumbers(numbers, count);
    EXPECT_EQ(nullptr, numbers);
    EXPECT_EQ(0, count);

    store.FindById(2)->SetAlarmFlag(1);
    store.FindById(2)->SetAddressText(L"not cloned");
    CDevStore clone;
    store.CloneInto(clone);
    ASSERT_EQ(3, clone.GetDeviceCount());
    // The clone owns separate device objects, and its lookup by number must lead to those, as
    // checked for device 3 below.
    EXPECT_NE(store.FindById(2), clone.FindById(2));
    EXPECT_EQ(1, clone.FindById(2)->GetAlarmFlag());
    EXPECT_TRUE(clone.FindById(2)->IsMobile());
    EXPECT_EQ(clone.FindById(3), clone.FindByIdno(L"99"));
    RunStatusMap statuses;
    clone.CollectRunningStatus(statuses);
    // Every device has an entry, though none has reported a status.
    EXPECT_EQ(3u, statuses.size());
}

TEST(StatusRecordPool, GrowsByBlocksAndTrimsAtMostEveryFiveMinutes)
{
    // The trim depends on elapsed time, so the clock stands still and moves only when the test
    // advances it.
    TestClock::Freeze(1000);
    {
        CStatusRecordPool pool(2001, 1024);
        GPSVehiStatus* r = pool.Take();
        EXPECT_EQ(2000, pool.GetFreeCount());
        pool.GiveBack(r);
        EXPECT_EQ(2001, pool.GetFreeCount()) << "within the interval";
        pool.GiveBack(r);
        EXPECT_EQ(2001, pool.GetFreeCount()) << "a second give-back is ignored";
        GPSVehiStatus foreign = {};
        pool.GiveBack(&foreign);
        EXPECT_EQ(2001, pool.GetFreeCount());
    }
    {
        CStatusRecordPool pool(2001, 1024);
        GPSVehiStatus* r = pool.Take();
        // 300000 ms is five minutes. The clock moves before the give-back because the trim happens
        // inside that call, cutting 2001 free records to 1024.
        TestClock::Advance(300000);
        pool.GiveBack(r);
        EXPECT_EQ(1024, pool.GetFreeCount());
        EXPECT_EQ(1024, pool.GetTotalCount());
        // The next trim waits another five minutes.
        for (int i = 0; i < 1100; ++i)
            pool.Take();
        // The first 1024 takes use up the trimmed pool and the next one adds a whole block of
        // 2001, making 3025.
        EXPECT_EQ(1024 + 2001, pool.GetTotalCount());
    }
    TestClock::Release();
}

namespace {
// Returns bit 13 of the status word as 0 or 1, so a status of 1 << 13 gives 1.
int DescribeParked(const GpsBlock& block, const CDevBase*) { return (block.nStatus >> 13) & 1; }
}

TEST(DevStore, CountsOnlineLongOfflineAndFlaggedDevices)
{
    // The third SYSTEMTIME field is the day of the week, so this is 10 March 2026, 12:00.
    SYSTEMTIME now = {2026, 3, 0, 10, 12, 0, 0, 0};
    SetNow(now);
    CDevStore store;
    MergeRecords(store, {MakeRecord(1, "A", "a", 1, 1, 1), MakeRecord(2, "B", "b", 1, 1, 0),
                         MakeRecord(3, "C", "c", 3, 1, 0), MakeRecord(4, "D", "d", 2, 1, 1)});
    GPSVehiStatus recent = {};
    recent.gps.nValue0 = Packed(2026, 3, 10, 8, 0, 0);
    recent.gps.nStatus = 1u << 13;
    store.FindById(1)->UpdateRunStatus(recent, false);
    // Device 2 gets a fresh report but stays offline, since a status update does not change the
    // online state. Its report is four hours old, which keeps it out of the long-offline count.
    store.FindById(2)->UpdateRunStatus(recent, false);
    EXPECT_EQ(2, store.CountOnline());
    EXPECT_EQ(1, store.CountLongOffline()) << "device 3 never reported";
    EXPECT_EQ(0, store.CountStatusFlagged()) << "no status description yet";
    SetDescribeAlarmStatusFunction(&DescribeParked);
    EXPECT_EQ(1, store.CountStatusFlagged()) << "device 2 is offline";
    // The description function is shared beyond this store, so it is cleared to keep it from
    // reaching other tests.
    SetDescribeAlarmStatusFunction(nullptr);
    UseSystemNow();
}
