/*
 * Drives the client's status polling, running-state subscription and alarm subscription against
 * fake servers, and checks what the host's callbacks receive. The polling tests script the answers
 * of tcp and step TestClock, because the next poll depends on that clock; the subscription tests
 * push records through a fake feed server and run on real time once logged in. Callbacks can
 * arrive on the client's threads, so StatusCalls and Pushes record under a mutex and the tests
 * wait until the expected number of entries is there. Where a callback is used it is set before
 * the channel starts, and the handles are closed before the fixture shuts the client down.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakedirtcpserver.h"
#include "fakefeedserver.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "ivehialarm.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "testclock.h"

using FakeWire::GetU32;
using FakeWire::PutText;
using FakeWire::PutU16;
using FakeWire::PutU32;

namespace {
// Builds one 104-byte record: the id padded to 32 bytes, then 72 bytes of position data that are
// zero except for the longitude. The longitude sits at 40 within the position data, so at 72
// within the record.
std::string StatusRecord(const std::string& idno, int32_t longitude)
{
    std::string r;
    PutText(r, idno, 32);
    std::string gps(72, '\0');
    std::string lon;
    PutU32(lon, static_cast<uint32_t>(longitude));
    gps.replace(40, 4, lon);
    return r + gps;
}

// Builds an alarm record of exactly the given size. The type goes in at offset 144, after the id
// and zero padding, and the rest is filler. The sizes used here are all above 146, so the final
// resize only ever adds bytes and never cuts the type off.
std::string AlarmRecord(const std::string& idno, uint16_t type, size_t size)
{
    std::string r;
    PutText(r, idno, 32);
    r.resize(144, '\0');
    PutU16(r, type);
    r.resize(size, '\x33');
    return r;
}

// Status callbacks as received: one entry per call.
struct StatusCalls {
    struct Call {
        int count;
        std::vector<std::string> idnos;
        std::vector<int32_t> longitudes;
        std::string online;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    // The records and online bytes are copied into a Call before the lock is taken, so the mutex
    // is held only for the push. The id is read with a bound of 32 because a full-width id would
    // have no terminator. The online bytes need an explicit length, as a zero byte means a value
    // here and not an end.
    static void CALLBACK OnStatus(const GPSVehiStatus* records, const uint8_t* online, int count, void* user)
    {
        Call c{count, {}, {}, std::string(reinterpret_cast<const char*>(online), static_cast<size_t>(count))};
        for (int i = 0; i < count; ++i) {
            c.idnos.push_back(std::string(records[i].szDevIDNO, strnlen(records[i].szDevIDNO, 32)));
            c.longitudes.push_back(records[i].gps.nLongitude);
        }
        StatusCalls* self = static_cast<StatusCalls*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->calls.push_back(c);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
};

// Ids in fixed 32-byte slots, one after the other. Passing kDevs[0] with a count hands over that
// many slots from the first one, so the slot width must stay 32.
const char kDevs[3][32] = {"V-1", "V-2", "V-3"};

class StatusPollTest : public LoggedInTest {
protected:
    StatusPollTest() : LoggedInTest(13000000) {}
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(LINKDESK_VSOpenVehiStatus(&poll), 0);
        ASSERT_EQ(LINKDESK_VSSetStatusCB(poll, &calls, &StatusCalls::OnStatus), 0);
    }
    void TearDown() override
    {
        // The poll is closed while the client is still up; the base class takes down the login
        // afterwards.
        EXPECT_EQ(LINKDESK_VSCloseVehiStatus(poll), 0);
        LoggedInTest::TearDown();
    }
    // A complete answer for three devices: 3 * 104 record bytes and then one online byte per
    // device, 315 in all. The length 3 is given because the middle online byte is zero and would
    // end a plain literal.
    std::string Answer3()
    {
        return StatusRecord("V-1", 1000001) + StatusRecord("V-2", 1000002) + StatusRecord("V-3", 1000003) +
               std::string("\x01\x00\x01", 3);
    }

    StatusCalls calls;
    LINKDESK_HANDLE poll = nullptr;
};

TEST_F(StatusPollTest, PollReturnsCountRecordsAndOnlineBytesThenWaitsFiveMinutes)
{
    tcp.On(2, 13, [&](CFakeDirTcpConn& c) { c.Answer(0, Answer3()); });
    ASSERT_EQ(LINKDESK_VSSetStatusDevice(poll, kDevs[0], 3), 0);
    ASSERT_EQ(LINKDESK_VSStartVSChan(poll), 0);
    // A second start on a running poll is refused with 1 and must not lead to a second request;
    // the count of 1 further down would show it.
    EXPECT_EQ(LINKDESK_VSStartVSChan(poll), 1);
    ASSERT_TRUE(WaitFor([&] { return calls.Count() == 1; }));
    {
        std::lock_guard<std::mutex> lock(calls.mutex);
        const auto& c = calls.calls[0];
        EXPECT_EQ(c.count, 3);
        EXPECT_EQ(c.idnos, (std::vector<std::string>{"V-1", "V-2", "V-3"}));
        EXPECT_EQ(c.longitudes, (std::vector<int32_t>{1000001, 1000002, 1000003}));
        EXPECT_EQ(c.online, std::string("\x01\x00\x01", 3));
    }
    // The request is the device count, a zero word and one 32-byte slot per device: 8 + 3 * 32 =
    // 104 bytes. The third id therefore starts at 8 + 2 * 32 = 72.
    const std::string body = tcp.Requests(2, 13)[0].second;
    ASSERT_EQ(body.size(), 8u + 96u);
    EXPECT_EQ(GetU32(body, 0), 3u);
    EXPECT_EQ(GetU32(body, 4), 0u);
    EXPECT_EQ(body.substr(72, 4), std::string("V-3\0", 4));

    // Nothing more until five minutes have passed since the success.
    for (int i = 0; i < 149; ++i) {
        TestClock::Advance(2000);
        Sleep(2);
    }
    // Leaves a request sent too early the time to reach the server before it is counted.
    Sleep(200);
    EXPECT_EQ(tcp.Count(2, 13), 1);
    ASSERT_TRUE(AdvanceUntil([&] { return calls.Count() == 2; }, 1000, 200));
    EXPECT_EQ(tcp.Count(2, 13), 2);
    EXPECT_EQ(LINKDESK_VSStopVSChan(poll), 0);
    EXPECT_EQ(LINKDESK_VSStopVSChan(poll), 1);  // no thread runs any more
}

// Stop or Close from the poll's own callback returns at once: the thread is signalled, not waited for
// by itself.
TEST_F(StatusPollTest, StopOrCloseFromItsOwnCallbackDoesNotHang)
{
    tcp.On(2, 13, [&](CFakeDirTcpConn& c) { c.Answer(0, Answer3()); });
    struct InCallback : COwnCallbackEnd {
        static void CALLBACK OnStatus(const GPSVehiStatus*, const uint8_t*, int, void* user)
        {
            static_cast<InCallback*>(user)->Fire();
        }
    };
    // Only the close case gives up its handle inside the callback, so the loop below closes the
    // handle itself just for the stop case.
    const StopOrCloseCase cases[] = {{"stop", &LINKDESK_VSStopVSChan, false},
                                     {"close", &LINKDESK_VSCloseVehiStatus, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh object per case, so that the returned flag of the stop case cannot satisfy the
        // wait of the close case.
        InCallback in;
        in.op = k.op;
        ASSERT_EQ(LINKDESK_VSOpenVehiStatus(&in.handle), 0);
        ASSERT_EQ(LINKDESK_VSSetStatusCB(in.handle, &in, &InCallback::OnStatus), 0);
        ASSERT_EQ(LINKDESK_VSSetStatusDevice(in.handle, kDevs[0], 3), 0);
        ASSERT_EQ(LINKDESK_VSStartVSChan(in.handle), 0);
        EXPECT_TRUE(WaitFor([&] { return in.returned.load(); }));
        if (!k.closes)
            EXPECT_EQ(LINKDESK_VSCloseVehiStatus(in.handle), 0);
    }
    Sleep(200);  // a closed poll's last steps end on their own
}

TEST_F(StatusPollTest, FailedOrShortPollsAreRepeatedEveryTwoSecondsWithoutCallback)
{
    // Chooses the server's behaviour for the next request. It is atomic because the test changes
    // it while the server's handler reads it.
    std::atomic<int> mode(0);
    tcp.On(2, 13, [&](CFakeDirTcpConn& c) {
        if (mode == 0)
            return;  // closed without an answer
        if (mode == 1) {
            // 314 of the 315 bytes: all the records are whole, yet the answer must be dropped as a
            // unit and not delivered with two online states.
            c.Answer(0, Answer3().substr(0, 3 * 104 + 2));  // one online byte missing
            return;
        }
        c.Answer(0, Answer3());
    });
    ASSERT_EQ(LINKDESK_VSSetStatusDevice(poll, kDevs[0], 3), 0);
    ASSERT_EQ(LINKDESK_VSStartVSChan(poll), 0);
    ASSERT_TRUE(tcp.WaitCount(2, 13, 1, 5000));
    // The clock is not moved here, so a second request would mean that the retry does not wait for
    // it.
    Sleep(200);
    EXPECT_EQ(tcp.Count(2, 13), 1);
    // Changed before the clock moves on, so the second request is certain to meet the short
    // answer.
    mode = 1;
    ASSERT_TRUE(AdvanceUntil([&] { return tcp.Count(2, 13) == 2; }, 500, 100));
    Sleep(200);
    EXPECT_EQ(calls.Count(), 0u);
    mode = 2;
    ASSERT_TRUE(AdvanceUntil([&] { return calls.Count() == 1; }, 500, 100));
    // One request per mode: unanswered, short and complete. A higher count would mean that some
    // attempt was repeated without its wait.
    EXPECT_EQ(tcp.Count(2, 13), 3);
}

TEST_F(StatusPollTest, EmptyDeviceListMakesNoConnection)
{
    // A count of 0 clears the list whatever the pointer says. The start still succeeds and the
    // later stop returns 0, so the poll runs with nothing to ask for.
    ASSERT_EQ(LINKDESK_VSSetStatusDevice(poll, kDevs[0], 0), 0);
    ASSERT_EQ(LINKDESK_VSStartVSChan(poll), 0);
    // Ten seconds on the test clock, several times the wait after a failed poll, so an attempt
    // with an empty list would have shown by now.
    for (int i = 0; i < 5; ++i) {
        TestClock::Advance(2000);
        Sleep(30);
    }
    EXPECT_EQ(tcp.Connections(), 0);
    EXPECT_EQ(LINKDESK_VSStopVSChan(poll), 0);
    EXPECT_EQ(LINKDESK_VSSetStatusDevice(nullptr, kDevs[0], 1), 1);
    EXPECT_EQ(LINKDESK_VSStartVSChan(nullptr), 1);
}

// Pushed records as the host receives them.
struct Pushes {
    std::mutex mutex;
    std::vector<std::string> list;  // "run:<idno>:<lon>" or "alarm:<type>:<length>"
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(s);
    }
    // Turns the record into text at once, so a test compares a whole push with one string and
    // nothing refers to the record after the callback returns.
    static void CALLBACK OnRunning(const GPSVehiStatus* record, void* user)
    {
        static_cast<Pushes*>(user)->Add("run:" + std::string(record->szDevIDNO, strnlen(record->szDevIDNO, 32)) + ":" +
                                        std::to_string(record->gps.nLongitude));
    }
    static void CALLBACK OnAlarm(const void* data, int length, void* user)
    {
        const GPSAlarmInfo* a = static_cast<const GPSAlarmInfo*>(data);
        static_cast<Pushes*>(user)->Add("alarm:" + std::to_string(a->wAlarmType) + ":" + std::to_string(length));
    }
    // Returns a copy, so a test can look through it while further pushes come in.
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }
};

class SubscriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestClock::Freeze(15000000);
        FakeStreamHub::Install();
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        bool started = false;
        // The feed server is started from the session server's port and may fail to start with it.
        // The session server is then stopped and the pair is tried again, at most 20 times.
        for (int i = 0; i < 20 && !started; ++i) {
            if (!session.Start())
                continue;
            started = feed.Start(session.Port());
            if (!started)
                session.Stop();
        }
        ASSERT_TRUE(started);
        // Registered before the login, so that the login's result code cannot be missed.
        ASSERT_EQ(LINKDESK_RegLoginMsg(&codes, &CodeRecorder::OnCode), 0);
        ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", session.Port(), "", "operator", "pw", 0), 0);
        ASSERT_TRUE(codes.WaitCount(1));
        ASSERT_EQ(codes.Codes()[0], GPS_LOGIN_SUCCESS);
        // feedwatch's own periods run on real time here.
        TestClock::Release();
    }
    void TearDown() override
    {
        // The client goes first, while its servers still answer; only then are the feed and the
        // session stopped.
        EXPECT_EQ(LINKDESK_UnInitialize(), 0);
        feed.Stop();
        session.Stop();
    }

    CFakeSessionServer session;
    CFakeFeedServer feed;
    CodeRecorder codes;
    Pushes pushes;
};

TEST_F(SubscriptionTest, RunningStateDevicesInKeyOrderAndPushedRecords)
{
    LINKDESK_HANDLE run = nullptr;
    ASSERT_EQ(LINKDESK_VROpenVehiRun(&run), 0);
    ASSERT_EQ(LINKDESK_VRSetRunningCB(run, &pushes, &Pushes::OnRunning), 0);
    // Key 5 is added before key 2, so the order 2, 5 expected in the subscription can only come
    // from sorting by key. Adding a key twice or deleting an unknown one returns 1 and leaves the
    // list as it was.
    EXPECT_EQ(LINKDESK_VRAddDevice(run, 5, "V-5"), 0);
    EXPECT_EQ(LINKDESK_VRAddDevice(run, 2, "V-2"), 0);
    EXPECT_EQ(LINKDESK_VRAddDevice(run, 5, "V-5"), 1);
    EXPECT_EQ(LINKDESK_VRDelDevice(run, 9), 1);
    ASSERT_EQ(LINKDESK_VRStartVRChan(run), 0);
    ASSERT_TRUE(feed.WaitFor("subscribed", 1, 10000));
    auto sub = feed.Last();
    EXPECT_EQ(sub.kind, 2u);
    EXPECT_EQ(sub.session, "S-0001");
    EXPECT_EQ(sub.devices, (std::vector<std::string>{"V-2", "V-5"}));
    EXPECT_EQ(sub.keys, (std::vector<uint32_t>{2, 5}));

    feed.Push(1, StatusRecord("V-2", 121500000));
    ASSERT_TRUE(WaitFor([&] { return pushes.All().size() == 1; }));
    EXPECT_EQ(pushes.All()[0], "run:V-2:121500000");

    EXPECT_EQ(LINKDESK_VRDelDevice(run, 2), 0);
    EXPECT_EQ(LINKDESK_VRDelDevice(run, 5), 0);
    // feedwatch may fold quick changes into one update: the last one counts.
    EXPECT_TRUE(WaitFor([&] { return feed.Updates() >= 1 && feed.LastUpdate().devices.empty(); }, 10000));
    EXPECT_EQ(LINKDESK_VRStopVRChan(run), 0);
    EXPECT_EQ(LINKDESK_VRCloseVehiRun(run), 0);
    EXPECT_EQ(LINKDESK_VRAddDevice(nullptr, 1, "x"), 1);
}

// A fleet subscribed device by device on a started channel: each add handed feedwatch a copy of the
// whole list (quadratic: seconds to minutes for 10,000 devices on the caller's thread). The adds only
// change the list; it reaches the server whole once they have settled, and so do the removals.
TEST_F(SubscriptionTest, AFleetAddedOneByOneIsHandedOverWholeWithoutACopyPerAdd)
{
    const int kFleet = 40000;
    LINKDESK_HANDLE run = nullptr;
    ASSERT_EQ(LINKDESK_VROpenVehiRun(&run), 0);
    // Started with an empty list, so the 40,000 adds all fall on a running channel and have to
    // reach the server as updates.
    ASSERT_EQ(LINKDESK_VRStartVRChan(run), 0);
    ASSERT_TRUE(feed.WaitFor("subscribed", 1, 10000));
    std::vector<std::string> ids;
    for (int i = 0; i < kFleet; ++i)
        ids.push_back("F-" + std::to_string(100000 + i));
    const DWORD bound = 5000;  // far above the adds' own cost, far below one copy per add
    DWORD start = GetTickCount();
    int added = 0;
    // The loop gives up at the time bound, so slow adds fail the count after 5 seconds and do not
    // hold up the whole run. The unsigned difference stays right when the tick counter wraps.
    for (int i = 0; i < kFleet && GetTickCount() - start < bound; ++i)
        added += LINKDESK_VRAddDevice(run, i + 1, ids[i].c_str()) == 0 ? 1 : 0;
    EXPECT_EQ(kFleet, added) << "adds within " << bound << " ms";
    EXPECT_TRUE(
        WaitFor([&] { return feed.Updates() >= 1 && feed.LastUpdate().devices.size() == size_t(kFleet); }, 20000));
    // Keys rise with the index, so key order equals the order of adding and both ends of the list
    // can be checked directly.
    EXPECT_EQ(ids.front(), feed.LastUpdate().devices.front());
    EXPECT_EQ(ids.back(), feed.LastUpdate().devices.back());

    start = GetTickCount();
    int removed = 0;
    for (int i = 0; i < kFleet && GetTickCount() - start < bound; ++i)
        removed += LINKDESK_VRDelDevice(run, i + 1) == 0 ? 1 : 0;
    EXPECT_EQ(kFleet, removed) << "removals within " << bound << " ms";
    // The last update seen so far held the whole fleet, so an empty one can only come from the
    // removals.
    EXPECT_TRUE(WaitFor([&] { return feed.LastUpdate().devices.empty(); }, 20000));
    EXPECT_EQ(LINKDESK_VRCloseVehiRun(run), 0);
}

TEST_F(SubscriptionTest, AlarmsAndDeviceChangeAlarmReachTheCallbackAndACutNoticeDoesNot)
{
    LINKDESK_HANDLE alarm = nullptr;
    ASSERT_EQ(LINKDESK_VAOpenVehiAlarm(&alarm), 0);
    ASSERT_EQ(LINKDESK_VASetAlarmInfoCB(alarm, &pushes, &Pushes::OnAlarm), 0);
    ASSERT_EQ(LINKDESK_VASetAlarmDevice(alarm, kDevs[0], 2), 0);
    ASSERT_EQ(LINKDESK_VAStartVAChan(alarm), 0);
    ASSERT_TRUE(feed.WaitFor("subscribed", 1, 10000));
    auto sub = feed.Last();
    EXPECT_EQ(sub.kind, 3u);
    EXPECT_EQ(sub.devices, (std::vector<std::string>{"V-1", "V-2"}));
    // Alarm subscriptions carry a key of 0 for each device, unlike the running-state ones, which
    // send the caller's keys.
    EXPECT_EQ(sub.keys, (std::vector<uint32_t>{0, 0}));

    feed.Push(2, AlarmRecord("V-1", 5, 748));
    // Type 131 carries a 672-byte notice behind the 748-byte alarm, so its full length is 1420.
    feed.Push(2, AlarmRecord("V-2", 131, 748 + 672));
    feed.Push(2, AlarmRecord("V-2", 131, 748));  // the notice is missing
    // Sent after the cut record to show that dropping one record leaves the stream working.
    feed.Push(2, AlarmRecord("V-1", 6, 748));
    ASSERT_TRUE(WaitFor([&] { return pushes.All().size() == 3; }));
    // Gives a fourth callback the time to appear before the list is compared.
    Sleep(100);
    EXPECT_EQ(pushes.All(), (std::vector<std::string>{"alarm:5:748", "alarm:131:1420", "alarm:6:748"}));

    // A count of 0 on a running channel clears the subscription, which reaches the server as an
    // update with no devices.
    ASSERT_EQ(LINKDESK_VASetAlarmDevice(alarm, kDevs[0], 0), 0);
    ASSERT_TRUE(feed.WaitFor("updates", 1, 10000));
    EXPECT_TRUE(feed.LastUpdate().devices.empty());
    EXPECT_EQ(LINKDESK_VAStopVAChan(alarm), 0);
    EXPECT_EQ(LINKDESK_VACloseVehiAlarm(alarm), 0);
    EXPECT_EQ(LINKDESK_VACloseVehiAlarm(nullptr), 1);
}
// Calls OnPush directly, with no channel in between. The callback runs inside the call, so the
// count can be checked straight after it. The lengths lie on both sides of the limits: 748 is
// enough for type 5 but not for type 131, which is refused at 1419 and accepted at 1420.
TEST_F(SubscriptionTest, AlarmLengthsAreCheckedBeforeTheHostReadsThem)
{
    CIVehiAlarm alarm;
    alarm.SetCallback(&pushes, &Pushes::OnAlarm);
    const struct {
        uint16_t type;
        size_t length;
        bool delivered;
    } cases[] = {{5, 748, true}, {5, 700, false}, {131, 748, false}, {131, 1419, false}, {131, 1420, true}};
    size_t expected = 0;
    for (const auto& k : cases) {
        std::string record = AlarmRecord("V-9", k.type, k.length);
        alarm.OnPush(reinterpret_cast<uintptr_t>(record.data()), record.size(), 0);
        expected += k.delivered ? 1 : 0;
        EXPECT_EQ(pushes.All().size(), expected) << k.type << " " << k.length;
    }
}
}  // namespace
