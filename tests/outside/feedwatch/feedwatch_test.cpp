/*
 * Runs the feed subscription library against a fake feed server on this machine and checks what
 * the server is asked for and which records reach the data callback. The fixture initialises the
 * library, starts the server and freezes the library's clock; Open then prepares a handle with
 * server, callback and device list, and StartWork sets it going. Records pushed by the server come
 * back through the Recorder, which copies them under a lock for the test to wait on. Keepalives,
 * retries and the silence limit move only when a test advances the clock, while the waits
 * themselves use real time.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakefeedserver.h"
#include "fakewire.h"
#include "feedwatch.h"
#include "testclock.h"

namespace {
// What the data callback saw: copies of the records (the data is valid only during the call).
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> records;

    // v1 is the address of the record and v2 its length in bytes; user brings back the Recorder
    // given to SetSubsDataCB.
    static void CALLBACK OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user)
    {
        Recorder* self = static_cast<Recorder*>(user);
        {
            // The inner scope lets go of the lock before the notification, so a woken waiter does
            // not run straight into it.
            std::lock_guard<std::mutex> lock(self->mutex);
            self->records.emplace_back(reinterpret_cast<const char*>(v1), static_cast<size_t>(v2));
        }
        EXPECT_EQ(v3, 0u);
        self->changed.notify_all();
    }
    bool WaitCount(size_t n, uint32_t ms = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before sleeping too, so records that came before the call count.
        // False means the time ran out.
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return records.size() >= n; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records.size();
    }
};

FeedDevEntry Entry(const char* id, uint32_t key)
{
    FeedDevEntry e{};
    // The entry starts zeroed and the last byte is never written, so an id that is too long is cut
    // but still terminated.
    strncpy(e.szDevIDNO, id, sizeof e.szDevIDNO - 1);
    e.nKey = key;
    return e;
}

std::string Record(size_t size, char fill)
{
    std::string r(size, fill);
    // The first byte differs from the fill, so a record delivered shifted by some bytes does not
    // compare equal. The size must be at least 1.
    r[0] = 'R';
    return r;
}

class FeedwatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FEEDWATCH_Initialize(1), 0);
        ASSERT_TRUE(server.Start());
        TestClock::Freeze(1000000);
    }
    void TearDown() override
    {
        // The library is shut down while the server still runs and the clock is still frozen, so
        // it sees neither a lost server nor a jump in time on its way out.
        EXPECT_EQ(FEEDWATCH_UnInitialize(), 0);
        server.Stop();
        TestClock::Release();
    }
    FEEDWATCH_HANDLE Open(int kind, const std::vector<FeedDevEntry>& devices)
    {
        FEEDWATCH_HANDLE h = nullptr;
        // These are EXPECT because ASSERT cannot be used in a function that returns a value; if
        // opening fails, the test gets a null handle and stops at StartWork.
        EXPECT_EQ(FEEDWATCH_OpenSubscribe(&h, kind), 0);
        EXPECT_EQ(FEEDWATCH_SetSubsServer(h, "127.0.0.1", server.Port()), 0);
        EXPECT_EQ(FEEDWATCH_SetSubsDataCB(h, &recorder, &Recorder::OnData), 0);
        EXPECT_EQ(FEEDWATCH_SetSubsDevice(h, devices.data(), static_cast<int>(devices.size())), 0);
        return h;
    }
    CFakeFeedServer server;
    Recorder recorder;
};
}

TEST_F(FeedwatchTest, SubscribesWithSessionAndDevicesAndDeliversAlarmRecords)
{
    FEEDWATCH_SetSession("SESSION-A");
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_ALARM, {Entry("DEV-1", 0), Entry("DEV-2", 0)});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    CFakeFeedServer::Subscription s = server.Last();
    EXPECT_EQ(s.session, "SESSION-A");
    EXPECT_EQ(s.kind, 3u);
    EXPECT_EQ(s.devices, (std::vector<std::string>{"DEV-1", "DEV-2"}));

    // The first argument is the record type, 1 for status and 2 for alarm. The subscription kind
    // is numbered apart from it: 3 for alarms, 2 for running state.
    server.Push(2, Record(748, 'a'));
    server.Push(1, Record(104, 's'));   // a status record on an alarm subscription: dropped
    server.Push(2, Record(700, 'x'));   // an alarm of no known size: dropped
    server.Push(2, Record(1420, 'c'));  // the device-change alarm
    ASSERT_TRUE(recorder.WaitCount(2));
    // The two records to be dropped went out before the last one, so a wrongly delivered one would
    // already show in the count; the pause catches anything later still.
    Sleep(100);
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.records[0], Record(748, 'a'));
    EXPECT_EQ(recorder.records[1], Record(1420, 'c'));
    EXPECT_EQ(FEEDWATCH_StopWork(h), 0);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}

TEST_F(FeedwatchTest, RunningStateGetsStatusRecordsAndNewDeviceListsWhileRunning)
{
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_RUNNING, {Entry("DEV-1", 11)});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    EXPECT_EQ(server.Last().kind, 2u);
    EXPECT_EQ(server.Last().keys, (std::vector<uint32_t>{11}));

    std::vector<FeedDevEntry> devices = {Entry("DEV-7", 7), Entry("DEV-8", 8), Entry("DEV-9", 9)};
    // On a running handle the new list replaces the old one and goes out as an update, not as a
    // second subscription.
    ASSERT_EQ(FEEDWATCH_SetSubsDevice(h, devices.data(), 3), 0);
    devices.clear();  // the array may be freed after the call
    ASSERT_TRUE(server.WaitFor("updates", 1, 5000));
    EXPECT_EQ(server.LastUpdate().devices, (std::vector<std::string>{"DEV-7", "DEV-8", "DEV-9"}));
    EXPECT_EQ(server.LastUpdate().keys, (std::vector<uint32_t>{7, 8, 9}));

    server.Push(1, Record(104, 's'));
    server.Push(2, Record(748, 'a'));  // an alarm on a running-state subscription: dropped
    ASSERT_TRUE(recorder.WaitCount(1));
    // The alarm was pushed after the status record, so a wrong delivery could come after WaitCount
    // has returned and needs this time to show.
    Sleep(100);
    EXPECT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.records[0].size(), 104u);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);  // stops the thread first
}

// The stream cut anywhere (inside a header, inside a record, two records in one piece): every record
// comes out whole and in order.
TEST_F(FeedwatchTest, RecordsCutAnywhereComeOutWholeAndInOrder)
{
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_ALARM, {Entry("DEV-1", 0)});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    std::string stream;
    for (char fill : {'a', 'b', 'c', 'd'}) {
        // An 8-byte head comes before each record. Byte 4 holds the type, the same 2 that Push
        // takes for an alarm.
        std::string body(8, '\0');
        body[4] = 2;  // an alarm
        stream += FakeWire::SubPacket(16, body + Record(748, fill));
    }
    // Offsets into the stream, in rising order: the pieces are 3, 6, 691, 70, 1130 and 400 bytes,
    // then the rest. The last entry is the stream's length, so nothing stays unsent.
    const size_t cuts[] = {3, 9, 700, 770, 1900, 2300, stream.size()};
    size_t at = 0;
    for (size_t cut : cuts) {
        server.PushRaw(stream.substr(at, cut - at));
        at = cut;
    }
    ASSERT_TRUE(recorder.WaitCount(4));
    EXPECT_EQ(recorder.records, (std::vector<std::string>{Record(748, 'a'), Record(748, 'b'), Record(748, 'c'),
                                                           Record(748, 'd')}));
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}

TEST_F(FeedwatchTest, KeepsTheLineAliveAndSurvivesAReconnect)
{
    FEEDWATCH_SetSession("SESSION-B");
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_ALARM, {Entry("DEV-1", 0)});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    server.Push(2, Record(748, 'y'));  // delivered: the client has taken the answer and runs
    ASSERT_TRUE(recorder.WaitCount(1));

    // Ten seconds on the library's clock make a keepalive due without the test waiting for them.
    TestClock::Advance(10000);
    ASSERT_TRUE(server.WaitFor("keepalives", 1, 5000));

    std::vector<FeedDevEntry> devices = {Entry("DEV-2", 0)};
    server.DropAll();
    ASSERT_TRUE(server.WaitFor("open", 0, 5000));
    // Set while the line is down, so there is nothing to update; the list has to be kept and go
    // out with the next subscription, as checked below.
    ASSERT_EQ(FEEDWATCH_SetSubsDevice(h, devices.data(), 1), 0);
    Sleep(200);
    EXPECT_EQ(server.Subscribed(), 1) << "no reconnect before the retry period on the library clock";
    TestClock::Advance(3000);
    ASSERT_TRUE(server.WaitFor("subscribed", 2, 5000));
    // The session was set once, before the first connection, and must be used again for the new
    // one.
    EXPECT_EQ(server.Last().session, "SESSION-B");
    EXPECT_EQ(server.Last().devices, (std::vector<std::string>{"DEV-2"}));

    server.Push(2, Record(748, 'z'));
    ASSERT_TRUE(recorder.WaitCount(2));
    EXPECT_EQ(recorder.records[1], Record(748, 'z'));
    EXPECT_EQ(FEEDWATCH_StopWork(h), 0);
    ASSERT_TRUE(server.WaitFor("open", 0, 5000));
    server.Push(2, Record(748, 'q'));
    Sleep(100);
    EXPECT_EQ(recorder.Count(), 2u) << "no delivery after StopWork";
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}

TEST_F(FeedwatchTest, RefusedSubscriptionIsRetriedAfterThePeriod)
{
    server.SetAnswerResult(5);
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_ALARM, {});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    // The clock has not moved, so the retry is not due yet, and the second request meets the
    // accepting answer.
    server.SetAnswerResult(0);
    TestClock::Advance(3000);
    ASSERT_TRUE(server.WaitFor("subscribed", 2, 5000));
    ASSERT_TRUE(server.WaitFor("open", 1, 5000));
    // An empty device list is a valid subscription and reaches the server as one.
    EXPECT_EQ(server.Last().devices.size(), 0u);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}

// A fleet larger than any fixed cap still subscribes: the list is bounded only by what one request
// can carry.
TEST_F(FeedwatchTest, ALargeFleetIsSubscribedWhole)
{
    std::vector<FeedDevEntry> devices;
    // Keys run one ahead of the ids, so the last entry is DEV-24999 with key 25000; checking the
    // end of both lists shows that nothing was cut off.
    for (int i = 0; i < 25000; ++i)
        devices.push_back(Entry(("DEV-" + std::to_string(i)).c_str(), static_cast<uint32_t>(i + 1)));
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_RUNNING, devices);
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 10000));
    const CFakeFeedServer::Subscription s = server.Last();
    ASSERT_EQ(s.devices.size(), 25000u);
    EXPECT_EQ(s.devices.back(), "DEV-24999");
    EXPECT_EQ(s.keys.back(), 25000u);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}

TEST_F(FeedwatchTest, BadHandlesAndArgumentsGiveOne)
{
    FEEDWATCH_HANDLE h = nullptr;
    EXPECT_EQ(FEEDWATCH_OpenSubscribe(&h, 4), 1);
    EXPECT_EQ(h, nullptr);
    // The kind is valid here, so the null pointer alone is what gets refused.
    EXPECT_EQ(FEEDWATCH_OpenSubscribe(nullptr, 2), 1);
    EXPECT_EQ(FEEDWATCH_StartWork(nullptr), 1);
    EXPECT_EQ(FEEDWATCH_StopWork(nullptr), 1);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(nullptr), 1);
    ASSERT_EQ(FEEDWATCH_OpenSubscribe(&h, 2), 0);
    // Null is refused only together with a count above 0; with 0 it stands for an empty list.
    EXPECT_EQ(FEEDWATCH_SetSubsDevice(h, nullptr, 2), 1);
    EXPECT_EQ(FEEDWATCH_SetSubsDevice(h, nullptr, 0), 0);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 1) << "a closed handle is refused, not used";
    EXPECT_EQ(FEEDWATCH_StartWork(h), 1);
}

TEST_F(FeedwatchTest, ThirtySecondsOfServerSilenceEndTheConnection)
{
    FEEDWATCH_HANDLE h = Open(FEEDWATCH_KIND_ALARM, {Entry("DEV-1", 0)});
    ASSERT_EQ(FEEDWATCH_StartWork(h), 0);
    ASSERT_TRUE(server.WaitFor("subscribed", 1, 5000));
    server.Push(2, Record(748, 'y'));
    ASSERT_TRUE(recorder.WaitCount(1));
    // The connection stays open but the server no longer answers keepalives, so only the silence
    // limit can end it.
    server.SetEcho(false);
    // The clock goes in steps of one second with a short real pause, so the library's thread gets
    // to run and send its keepalives in between.
    for (int i = 0; i < 29; ++i) {
        TestClock::Advance(1000);
        Sleep(20);
    }
    EXPECT_EQ(server.Subscribed(), 1) << "29 s of silence keep the connection";
    // The limit is reached at 30 s and the retry is due 3 s later, about 33 s in all; the 40
    // further steps leave room, and the loop ends at the second subscription.
    for (int i = 0; i < 40 && server.Subscribed() < 2; ++i) {
        TestClock::Advance(1000);
        Sleep(40);
    }
    EXPECT_EQ(server.Subscribed(), 2) << "left after 30 s and subscribed again";
    // With one due every 10 s, at least those at 10 and 20 s fall within the silence.
    EXPECT_GE(server.Keepalives(), 2);
    EXPECT_EQ(FEEDWATCH_CloseSubscribe(h), 0);
}
