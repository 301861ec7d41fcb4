// The running-state channel against the real linkdesk and the fake feed server; records applied on
// another thread while the store merges; the poll groups in a tree control.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include "ctreectrl.h"
#include "devtesthelpers.h"
#include "fakefeedserver.h"
#include "fakesessionserver.h"
#include "linkdesk.h"
#include "devices/netmsgholder.h"
#include "devices/pollgroupstore.h"
#include "tempfolder.h"
#include "testclock.h"
#include "devices/vehirunchannel.h"
#include "waitfor.h"

using namespace DevTest;

namespace {
// A message-only window of the test thread that keeps every posted running-state record.
class RecordSink {
public:
    // The window belongs to the thread that creates it, and only that thread can take its
    // messages. Pump(), WaitCount() and Drain() must therefore run on the thread that made the
    // sink.
    RecordSink()
    {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"sink", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~RecordSink()
    {
        // Collects what is still queued before the window goes. Destroying the window drops its
        // queued messages, and the record pointers in them would then never return to the pool.
        Pump();
        for (GPSVehiStatus* r : m_records)
            CStatusRecordPool::GetInstance().GiveBack(r);
        DestroyWindow(m_hWnd);
    }
    HWND Window() const { return m_hWnd; }
    void Pump()
    {
        MSG msg;
        // The same message as lower and upper bound leaves other messages in the queue. The record
        // pointer travels in wParam, and from here on the sink has to give the record back.
        while (PeekMessageW(&msg, m_hWnd, WM_VEHICLE_RUNNING_STATUS, WM_VEHICLE_RUNNING_STATUS, PM_REMOVE))
            m_records.push_back(reinterpret_cast<GPSVehiStatus*>(msg.wParam));
    }
    // Counts the records held since the last Drain(), not those that arrive during the call, so a
    // test that has seen one record waits for 3 to get two more.
    bool WaitCount(size_t n, DWORD ms = 10000)
    {
        DWORD start = GetTickCount();
        for (;;) {
            Pump();
            if (m_records.size() >= n)
                return true;
            // The unsigned difference stays right when the tick counter wraps to zero.
            if (GetTickCount() - start > ms)
                return false;
            Sleep(5);
        }
    }
    // Gives every record back; returns how many there were.
    size_t Drain()
    {
        // Takes the queued messages first, so the count covers records that were posted but not
        // yet collected.
        Pump();
        size_t n = m_records.size();
        for (GPSVehiStatus* r : m_records)
            CStatusRecordPool::GetInstance().GiveBack(r);
        m_records.clear();
        return n;
    }
    std::vector<GPSVehiStatus*> m_records;

private:
    HWND m_hWnd;
};

// The codes are guarded by the mutex because the callback may run on another thread than the test
// that waits. An object of this type is the user pointer of the callback, so it must live as long
// as the registration.
struct LoginCodes {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    static void CALLBACK OnCode(int code, void* user)
    {
        LoginCodes* self = static_cast<LoginCodes*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->codes.push_back(code);
        self->changed.notify_all();
    }
    bool WaitFirst(int& code)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before the wait starts, so a code that came early is not missed,
        // and a wakeup without a code goes back to waiting. After ten seconds the result is false
        // and code is left untouched.
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return !codes.empty(); }))
            return false;
        code = codes[0];
        return true;
    }
};

// 104 bytes by offset: device number, packed fix time at 32, longitude at 72.
std::string StatusBytes(const std::string& idno, uint32_t packedTime, int32_t longitude)
{
    // The buffer starts as zeros, so every field not written below reads as 0 and the device
    // number is ended by a zero byte.
    std::string r(104, '\0');
    PutText(&r[0], 0, idno, 32);
    memcpy(&r[32], &packedTime, 4);
    PutI32(&r[0], 72, longitude);
    return r;
}

// Needs an id that the store holds, since the found device is used directly. The value is read
// from a copy of the status, not from the device's own record.
int32_t HeldLongitude(CDevStore& store, int id)
{
    GPSVehiStatus s;
    store.FindById(id)->GetRunStatus(s);
    return s.gps.nLongitude;
}

class RunChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock stands still through start and login and is released once the login code has
        // been checked.
        TestClock::Freeze(15000000);
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        bool started = false;
        // The feed server needs the session server's port, so the session starts first. When the
        // feed cannot start, the session is stopped too and the pair is tried again, up to 20
        // times, each with a fresh session start.
        for (int i = 0; i < 20 && !started; ++i) {
            if (!m_session.Start())
                continue;
            started = m_feed.Start(m_session.Port());
            if (!started)
                m_session.Stop();
        }
        ASSERT_TRUE(started);
        // Registered before the login, so the login's result code cannot arrive without a
        // receiver.
        ASSERT_EQ(LINKDESK_RegLoginMsg(&m_codes, &LoginCodes::OnCode), 0);
        ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", m_session.Port(), "", "operator", "pw", 0), 0);
        int code = -1;
        ASSERT_TRUE(m_codes.WaitFirst(code));
        ASSERT_EQ(GPS_LOGIN_SUCCESS, code);
        // feedwatch's own periods run on real time here.
        TestClock::Release();
        // Both devices are online-independent test data with four channels in group 1 or its like,
        // keyed by ids 5 and 6; the tests look them up by id and the feed knows them by number.
        MergeRecords(m_store, {MakeRecord(5, "V-5", "five", 1, 4), MakeRecord(6, "V-6", "six", 1, 4)});
    }
    void TearDown() override
    {
        // The channel goes first, while the library it subscribes through is still initialised.
        // The library is closed next, and the servers it talks to are stopped last.
        m_channel.reset();
        EXPECT_EQ(LINKDESK_UnInitialize(), 0);
        m_feed.Stop();
        m_session.Stop();
    }

    CFakeSessionServer m_session;
    CFakeFeedServer m_feed;
    LoginCodes m_codes;
    CDevStore m_store;
    // Declared after the store it points to, so even without the reset in TearDown() it would be
    // destroyed before the store.
    std::unique_ptr<CVehiRunChannel> m_channel{new CVehiRunChannel(&m_store)};
    RecordSink m_sink;
};
}

TEST_F(RunChannel, SubscribesOnceAndForwardsEveryRecordButAppliesOnlyNewerOnes)
{
    CVehiRunChannel& channel = *m_channel;
    channel.Attach(m_sink.Window(), WM_VEHICLE_RUNNING_STATUS);
    // Removing from a channel that has not been opened answers 1 and must not open it or create an
    // entry.
    EXPECT_EQ(1, channel.RemoveDevice(5)) << "not open";
    EXPECT_TRUE(channel.IsEmpty());
    // The first add returns 0 and the second add of the same device returns 1, so a repeated
    // device is reported as no change.
    EXPECT_EQ(0, channel.AddDevice(5, *m_store.FindById(5)->GetDeviceInfo()));
    EXPECT_EQ(1, channel.AddDevice(5, *m_store.FindById(5)->GetDeviceInfo()));
    ASSERT_TRUE(m_feed.WaitFor("subscribed", 1, 10000));
    DevRecordMap both;
    m_store.CollectDevices(both, 0x11, 0x111, 0x111);
    // Device 5 is already in the set and 6 is new. The update must list the whole set and not just
    // the addition, because the fake's last update is compared with both devices.
    channel.AddDevices(both);
    DWORD start = GetTickCount();
    // The update reaches the server some time after the call, so it is polled for. On a timeout
    // the loop just ends and the checks below report what was there.
    while (m_feed.LastUpdate().devices.size() != 2 && GetTickCount() - start < 10000)
        Sleep(10);
    EXPECT_EQ((std::vector<std::string>{"V-5", "V-6"}), m_feed.LastUpdate().devices);
    EXPECT_EQ((std::vector<uint32_t>{5, 6}), m_feed.LastUpdate().keys);
    EXPECT_EQ(1, m_feed.Subscribed()) << "one subscription for both devices";
    EXPECT_FALSE(channel.IsEmpty());

    m_feed.Push(1, StatusBytes("V-5", Packed(2024, 6, 1, 12, 0, 0), 121000000));
    ASSERT_TRUE(m_sink.WaitCount(1));
    EXPECT_STREQ("V-5", m_sink.m_records[0]->szDevIDNO);
    EXPECT_EQ(121000000, m_sink.m_records[0]->gps.nLongitude);
    // The store is read as soon as the record is in the sink, so this also checks that the channel
    // applies a record before it posts it.
    EXPECT_EQ(121000000, HeldLongitude(m_store, 5));

    // Older by its fix time: forwarded, not applied. Unknown device: forwarded.
    m_feed.Push(1, StatusBytes("V-5", Packed(2024, 6, 1, 11, 0, 0), 122000000));
    m_feed.Push(1, StatusBytes("V-404", Packed(2024, 6, 1, 11, 0, 0), 123000000));
    ASSERT_TRUE(m_sink.WaitCount(3));
    EXPECT_EQ(122000000, m_sink.m_records[1]->gps.nLongitude);
    EXPECT_EQ(123000000, m_sink.m_records[2]->gps.nLongitude);
    // The second V-5 record is fixed at 11:00, an hour before the one held, so 121000000 stays
    // although 122000000 was forwarded.
    EXPECT_EQ(121000000, HeldLongitude(m_store, 5));
    m_sink.Drain();

    // Takes device 6 out for good, so that after the stop the kept set is V-5 alone. A second
    // removal finds nothing and returns 1, as does a second stop.
    EXPECT_EQ(0, channel.RemoveDevice(6));
    EXPECT_EQ(1, channel.RemoveDevice(6));
    EXPECT_EQ(0, channel.Stop());
    EXPECT_EQ(1, channel.Stop());
    EXPECT_FALSE(channel.IsEmpty()) << "a stop keeps the device set";

    // Opened again, the new subscription carries the kept set.
    int updates = m_feed.Updates();
    EXPECT_EQ(0, channel.AddDevice(5, *m_store.FindById(5)->GetDeviceInfo()));
    ASSERT_TRUE(m_feed.WaitFor("subscribed", 2, 10000));
    DWORD waited = GetTickCount();
    // V-5 may come with the new subscription or in an update after it. The update is accepted only
    // when the count has passed the value taken before reopening, so an update left from the first
    // subscription cannot satisfy the check.
    auto carries = [&] {
        return m_feed.Last().devices == std::vector<std::string>{"V-5"} ||
               (m_feed.Updates() > updates && m_feed.LastUpdate().devices == std::vector<std::string>{"V-5"});
    };
    while (!carries() && GetTickCount() - waited < 10000)
        Sleep(10);
    EXPECT_TRUE(carries());
}

TEST_F(RunChannel, WithNoWindowNothingIsApplied)
{
    CVehiRunChannel& channel = *m_channel;
    ASSERT_EQ(0, channel.AddDevice(5, *m_store.FindById(5)->GetDeviceInfo()));
    ASSERT_TRUE(m_feed.WaitFor("subscribed", 1, 10000));
    // The later record comes first, with no window: had it been applied, the earlier one would not be.
    m_feed.Push(1, StatusBytes("V-5", Packed(2024, 6, 1, 13, 0, 0), 130000000));
    // With no window there is nothing to wait on, so a fixed pause gives the 13:00 record time to
    // reach the channel before a window is attached.
    Sleep(300);
    channel.Attach(m_sink.Window(), WM_VEHICLE_RUNNING_STATUS);
    m_feed.Push(1, StatusBytes("V-5", Packed(2024, 6, 1, 12, 0, 0), 120000000));
    ASSERT_TRUE(m_sink.WaitCount(1));
    // Leaves time for a late second message. Without the pause, the count of one below could be
    // reached before a wrongly forwarded 13:00 record showed up.
    Sleep(100);
    EXPECT_EQ(1u, m_sink.Drain());
    // 12:00 is older than 13:00, so this value can be held only if the first record was dropped
    // and not kept as the newest.
    EXPECT_EQ(120000000, HeldLongitude(m_store, 5));
}

namespace {
// Message-centre commands of the traffic statistics window against the session fake.
class NetFlowHolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        ASSERT_TRUE(m_session.Start());
        ASSERT_EQ(LINKDESK_RegLoginMsg(&m_codes, &LoginCodes::OnCode), 0);
        ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", m_session.Port(), "", "operator", "pw", 0), 0);
        int code = -1;
        ASSERT_TRUE(m_codes.WaitFirst(code));
        ASSERT_EQ(GPS_LOGIN_SUCCESS, code);
        // The message centre is started after the login has succeeded, and TearDown() stops it
        // before the library is closed.
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
        MergeRecords(m_store, {MakeRecord(5, "V-5", "five", 1, 4)});
        m_hWnd = CreateWindowExW(0, L"STATIC", L"flow", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_hWnd);
        EXPECT_EQ(LINKDESK_MCStopWork(), 0);
        EXPECT_EQ(LINKDESK_UnInitialize(), 0);
        m_session.Stop();
    }
    // Polls the window's queue for one answer and leaves it in msg. The caller then owns the
    // answer in wParam and must release it.
    bool WaitAnswer(MSG& msg, DWORD ms)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            if (PeekMessageW(&msg, m_hWnd, WM_NETFLOW_ANSWER, WM_NETFLOW_ANSWER, PM_REMOVE))
                return true;
            Sleep(5);
        }
        return false;
    }

    CFakeSessionServer m_session;
    LoginCodes m_codes;
    CDevStore m_store;
    HWND m_hWnd = nullptr;
};
}

TEST_F(NetFlowHolder, TheAnswerIsPostedWithTheHolderAndAHeldCommandIsReleasedFirst)
{
    CNetMsgHolder holder;
    // A null device is refused with 1, and no command handle is left behind.
    EXPECT_EQ(1, holder.ReadNetFlowStatistics(nullptr, m_hWnd));
    EXPECT_EQ(nullptr, holder.GetHandle());

    // The reply is set before the request goes out, so the fake can answer at once. The pair 6, 38
    // is the same one used below to find the request.
    m_session.SetMcReply(6, 38, 0, std::string(108, '\x11'));
    ASSERT_EQ(0, holder.ReadNetFlowStatistics(m_store.FindById(5), m_hWnd));
    EXPECT_NE(nullptr, holder.GetHandle());
    EXPECT_EQ(m_store.FindById(5), holder.GetDevice());
    MSG msg;
    ASSERT_TRUE(WaitAnswer(msg, 10000));
    // One window can serve several holders, since lParam names the holder the answer belongs to.
    EXPECT_EQ(reinterpret_cast<LPARAM>(&holder), msg.lParam);
    MCAnswer* answer = reinterpret_cast<MCAnswer*>(msg.wParam);
    EXPECT_EQ(0, answer->nResult);
    // The answer is released after its last use, as the pointer must not be read afterwards.
    LINKDESK_MCReleaseMsg(answer);
    auto requests = m_session.All(6, 38);
    ASSERT_EQ(1u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].bytes.find("V-5"));

    // A second request while the first is unanswered: the first command goes, no answer of it comes.
    m_session.SetMc(CFakeSessionServer::McNone);
    // The fake now leaves requests unanswered, so the first command is still held when the second
    // call is made and has to be let go by the holder itself.
    ASSERT_EQ(0, holder.ReadNetFlowStatistics(m_store.FindById(5), m_hWnd));
    ASSERT_EQ(0, holder.ReadNetFlowStatistics(m_store.FindById(5), m_hWnd));
    // Three requests in all: the answered one from above and the two sent here, so replacing a
    // held command still sends the new one.
    EXPECT_TRUE(m_session.WaitCount(6, 38, 3, 10000));
    holder.Release();
    EXPECT_EQ(nullptr, holder.GetHandle());
}

TEST(RunChannelRace, RecordsAppliedOnAnotherThreadDuringMerges)
{
    CDevStore store;
    CVehiRunChannel channel(&store);
    RecordSink sink;
    channel.Attach(sink.Window(), WM_VEHICLE_RUNNING_STATUS);
    std::vector<DevInfoRecord> all, half;
    // Ids 1 to 40 go into all and the 20 odd ones into half, so merging all and then half removes
    // and brings back the even devices over and over.
    for (int id = 1; id <= 40; ++id) {
        all.push_back(MakeRecord(id, "R-" + std::to_string(id), "r", 1 + id % 3, 2));
        if (id % 2)
            half.push_back(all.back());
    }
    MergeRecords(store, all);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread feeder([&] {
        uint32_t second = 0;
        while (!stop.load()) {
            // The flag is tested for each device as well, so the join at the end does not wait for
            // a whole pass of 40.
            for (int id = 1; id <= 40 && !stop.load(); ++id) {
                GPSVehiStatus s = {};
                std::string idno = "R-" + std::to_string(id);
                memcpy(s.szDevIDNO, idno.c_str(), idno.size());
                // Each pass is one second later than the one before, so its records count as
                // newer: pass 3661 gives 1 January 01:01:01. The day stays within 1 to 28, which
                // January always has.
                s.gps.nValue0 = Packed(2024, 1, 1 + (second / 86400) % 28, (second / 3600) % 24, (second / 60) % 60,
                                       second % 60);
                s.gps.nLongitude = static_cast<int32_t>(second);
                // Calls the channel's callback directly with the channel as its user pointer, so
                // the race needs neither the library nor a server.
                CVehiRunChannel::OnRunning(&s, &channel);
                sent.fetch_add(1);
            }
            ++second;
        }
    });
    // The merges take the store's lock back to back and a loaded machine was seen to leave the feeder
    // without it for minutes: every ten pairs the merging waits until the feeder has made headway, so
    // the two really overlap without counting on the lock's fairness. The last merge is the odd half.
    for (int pair = 0; pair < 500; ++pair) {
        // The even devices vanish with the second merge and return with the next first one, while
        // the feeder keeps naming them. Records thus meet devices that are being added, kept and
        // removed.
        MergeRecords(store, all);
        MergeRecords(store, half);
        if (pair % 10 == 9) {
            const int before = sent.load();
            // Draining inside the wait keeps the records from piling up in the window's queue
            // while the feeder runs on.
            if (!WaitFor([&] {
                    sink.Drain();
                    return sent.load() > before;
                })) {
                ADD_FAILURE() << "the feeder sent nothing while the merges paused";
                break;
            }
        }
    }
    // The feeder is joined before the last Drain(), so no record can be posted after it and the
    // pool can be counted.
    stop = true;
    feeder.join();
    size_t received = sink.Drain();
    EXPECT_GT(sent.load(), 0);
    // Earlier drains threw their counts away, so only an upper bound can be checked for what the
    // last one returned.
    EXPECT_LE(received, static_cast<size_t>(sent.load()));
    EXPECT_EQ(20, store.GetDeviceCount()) << "the last merge keeps the odd ids";
    // Every staying device took records; the pool got every record back.
    for (int id = 1; id <= 40; id += 2)
        EXPECT_TRUE(store.FindById(id)->CheckRunStatusBits()) << id;
    // Holds only when nothing is queued or held by the sink. A record that was taken from the pool
    // and lost would make the free count smaller than the total.
    EXPECT_EQ(CStatusRecordPool::GetInstance().GetTotalCount(), CStatusRecordPool::GetInstance().GetFreeCount());
}

TEST(PollGroupTree, FillTreeShowsGroupsAndTheirKnownChannels)
{
    TempFolder folder;
    CreateDirectoryW(folder.File(L"VideoPollGroup").c_str(), nullptr);
    CDevStore devices;
    DevInfoRecord bus = MakeRecord(1, "P1", "bus", 1, 4);
    // Channel names are 16 bytes each from offset 236, so this names the channel with index 1.
    // Index 2 stays unnamed on purpose and shows the fallback.
    PutText(&bus, 236 + 16, "door", 16);
    MergeRecords(devices, {bus, MakeRecord(2, "P2", "pad", 2, 1)});
    CPollGroupStore store(&devices);
    store.SetUserFolder(folder.Path().c_str());
    ASSERT_TRUE(store.CreateGroup(L"Gate"));
    store.AddEntry(L"Gate", 1, 1);
    store.AddEntry(L"Gate", 1, 2);
    store.AddEntry(L"Gate", 3, 0);  // unknown device: no item
    ASSERT_TRUE(store.CreateGroup(L"Yard"));
    store.AddEntry(L"Yard", 2, 0);

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"tree", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 300, 300), &parent, 1));
    // Put in beforehand to show that filling replaces what the tree held.
    tree.InsertItem(L"stale");
    store.FillTree(tree);

    // Packs both image numbers into one value so they compare in one step: image 7 and selected
    // image 7 give 7 * 100 + 7 = 707.
    auto image = [&](HTREEITEM item) {
        TVITEMW it = {};
        it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        it.hItem = item;
        tree.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        return std::make_pair(it.iImage * 100 + it.iSelectedImage, it.lParam);
    };
    // Two groups, two channels under Gate and one under Yard. The stale item and the entry for the
    // unknown device 3 are not among them.
    EXPECT_EQ(5, tree.GetCount());
    HTREEITEM gate = tree.GetRootItem();
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(CString(L"Gate"), tree.GetItemText(gate));
    EXPECT_EQ(std::make_pair(0, LPARAM(0)), image(gate));
    HTREEITEM first = tree.GetChildItem(gate);
    EXPECT_EQ(CString(L"bus - door"), tree.GetItemText(first));
    EXPECT_EQ(std::make_pair(707, LPARAM(0)), image(first));
    HTREEITEM second = tree.GetNextSiblingItem(first);
    EXPECT_EQ(CString(L"bus - 3"), tree.GetItemText(second)) << "no language file: the bare number";
    EXPECT_EQ(nullptr, tree.GetNextSiblingItem(second));
    HTREEITEM yard = tree.GetNextSiblingItem(gate);
    EXPECT_EQ(CString(L"Yard"), tree.GetItemText(yard));
    // The device of type 2 has no channel names of its own, so its name stands on both sides of
    // the dash.
    EXPECT_EQ(CString(L"pad - pad"), tree.GetItemText(tree.GetChildItem(yard)));
    parent.DestroyWindow();
}
