// The device tree panel's feeds: status batches, the reload and merge messages, recording notices and
// a device's changed record, against recording windows; then over the real linkdesk and the fake
// platform (status poll, device-change notice and reload).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include "cdialog.h"
#include "checktreectrl.h"
#include "devices/devlistenerregistry.h"
#include "devices/devtreebuilder.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevtree.h"
#include "events/eventrecordpool.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "linkdesk.h"
#include "devices/pollgroupstore.h"
#include "devices/realtimereads.h"
#include "tempfolder.h"
#include "testclock.h"

using namespace DevTest;
using DevTreeFake::Narrow;
using Calls = std::vector<std::string>;

namespace {
class FeedPanel : public CDlgDevTree {
public:
    explicit FeedPanel(CWnd* parent) : CDlgDevTree(parent) {}
    void ShowTextMessage(const CString& text) override { messages.push_back(Narrow(text)); }
    void SetRunningDevices(const DevRecordMap& devices) override
    {
        running.clear();
        for (const auto& d : devices)
            running.push_back(d.first);
        ++runningSets;
    }
    Calls messages;
    std::vector<int> running;
    int runningSets = 0;
};

class FeedEvents : public DevTreeFake::RecordingEvents {
public:
    void UpdateVehicleStatus(const GPSVehiStatus& r) override { calls.push_back("status " + std::string(r.szDevIDNO)); }
    void AddAlarm(const GPSAlarmInfo& a) override
    {
        calls.push_back("alarm " + std::string(a.szDevIDNO) + " " + std::to_string(a.wAlarmType));
    }
    void PurgeMissingVehicles() override { calls.push_back("purge"); }
    // Each vehicle put on the monitor list while `watched` was shown is counted.
    void AddMonitoredVehicle(CDevBase* device, int notify) override
    {
        if (watched && (watched->GetStyle() & WS_VISIBLE))
            ++addsWhileShown;
        ++adds;
        addsOutsideBatch += m_nDepth == 0 ? 1 : 0;
        DevTreeFake::RecordingEvents::AddMonitoredVehicle(device, notify);
    }
    CWnd* watched = nullptr;
    int addsWhileShown = 0;
    // The batches the panel was told of, and the vehicles added outside one.
    void BeginUpdates() override
    {
        if (m_nDepth++ == 0)
            ++batches;
    }
    void EndUpdates() override { --m_nDepth; }
    int batches = 0;
    int addsOutsideBatch = 0;
    int adds = 0;
    int m_nDepth = 0;
    void AddSystemEvent(EventRecord* record) override
    {
        calls.push_back("event " + std::to_string(record->nKind) + " " + Narrow(record->strText));
        CEventPanelOps::AddSystemEvent(record);
    }
};

class FeedGrid : public DevTreeFake::RecordingGrid {
public:
    void CloseMissingDevices() override { calls.push_back("close missing"); }
    void CloseAndForgetChannel(int d, int c) override { calls.push_back("forget " + Key(d, c)); }
    void RefreshChannelTitle(int d, int c) override { calls.push_back("title " + Key(d, c)); }
    void RecheckTourGroups() override { calls.push_back("recheck"); }
    void DropTourIndex(const CString& group, int index) override
    {
        calls.push_back("drop " + Narrow(group) + " " + std::to_string(index));
    }
    static std::string Key(int d, int c) { return std::to_string(d) + "/" + std::to_string(c); }
};

class FeedHost : public DevTreeFake::RecordingRoles, public CDevTreeNotices {
public:
    void Install() const
    {
        RecordingRoles::Install();
        CDevTreeNotices::Install(this);
    }
    bool IsMapLoaded() const override { return mapLoaded; }
    void RunAlarmAction(CDevBase* device, int online) const override
    {
        calls.push_back("action " + std::to_string(device->GetId()) + " " + std::to_string(online));
    }
    void RefreshReportDevices() const override { calls.push_back("report"); }
    void ShowPopupNotice(const CString& title, const CString& text) const override
    {
        calls.push_back("popup " + Narrow(title) + ": " + Narrow(text));
    }
    void RefillPollGroupTree() const override { calls.push_back("refill"); }
    bool mapLoaded = true;
};

// A 104-byte status record: device number, packed fix time at 32.
GPSVehiStatus Status(const char* idno, uint32_t packed)
{
    GPSVehiStatus r;
    memset(&r, 0, sizeof(r));
    PutText(&r, 0, idno, 32);
    memcpy(reinterpret_cast<char*>(&r) + 32, &packed, 4);
    return r;
}

DevInfoRecord Named(DevInfoRecord r, std::initializer_list<const char*> channels)
{
    int i = 0;
    for (const char* name : channels)
        PutText(&r, 236 + 16 * i++, name, 16);
    return r;
}

class DevTreeFeedsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        DevTreeFake::InstallRealtimeReads();
        DevTreeFake::InstallRealtimeWrites();
        DevTreeFake::Recordings().clear();
        DevTreeFake::Writes() = DevTreeFake::RecordingWrites();
        m_host.grid = &m_grid;
        m_host.events = &m_events;
        m_host.Install();
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(),
                     {MakeRecord(7, "M7", "Bus", 1, 4, 0, 2), MakeRecord(8, "M8", "Van", 1, 8, 1, 2),
                      MakeRecord(9, "D9", "Gate", 3, 1, 0, 0)},
                     {MakeGroup(2, "North", 0)});
    }
    void TearDown() override
    {
        if (m_panel) {
            m_panel->DestroyWindow();
            m_panel.reset();
        }
        m_dialog.DestroyWindow();
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
        CPollGroupStore::GetInstance().DeleteAll();
        // The folder of a test is gone after it: nothing is saved there any more.
        CPollGroupStore::GetInstance().SetUserFolder(L"");
    }
    void Open()
    {
        ASSERT_TRUE(m_dialog.Create(IDD_GROUPNAME, nullptr));
        m_panel.reset(new FeedPanel(&m_dialog));
        ASSERT_TRUE(m_panel->Create(CDlgDevTree::IDD, &m_dialog));
        m_panel->MoveWindow(0, 0, 260, 560);
        m_panel->Start();
        // The feeds timer's sync ticks the online vehicles' boxes: on a loaded machine it fell due inside
        // a batch's pump and told the event panel out of turn. The tests of the timer send its tick.
        m_panel->KillTimer(CDlgDevTree::kTimerFeeds);
        m_host.calls.clear();
        m_events.calls.clear();
        m_grid.calls.clear();
    }
    CTreeCtrl& Tree() { return m_panel->GetTree(); }
    HTREEITEM DeviceItem(int id) { return CDevListenerRegistry::GetInstance().FindDeviceItem(&Tree(), id); }
    Calls ChannelTexts(int id)
    {
        Calls out;
        for (HTREEITEM c = Tree().GetChildItem(DeviceItem(id)); c; c = Tree().GetNextSiblingItem(c)) {
            int image = 0, selected = 0;
            Tree().GetItemImage(c, image, selected);
            out.push_back(Narrow(Tree().GetItemText(c)) + ":" + std::to_string(Tree().GetItemData(c)) + ":" +
                          std::to_string(image));
        }
        return out;
    }
    // As linkdesk's status callback delivers them.
    // `devices` vehicles F0, F1, ... (ids from 1000) over groups 10 - 19, two of every three online.
    static void MergeFleetInTenGroups(int devices)
    {
        std::vector<DevInfoRecord> fleet;
        std::vector<GPSGroupInfo> groups;
        for (int g = 10; g < 20; ++g)
            groups.push_back(MakeGroup(g, "G" + std::to_string(g), 0));
        for (int i = 0; i < devices; ++i)
            fleet.push_back(MakeRecord(1000 + i, "F" + std::to_string(i), "Car " + std::to_string(i), 1, 1,
                                       i % 3 == 2 ? 0 : 1, 10 + i % 10));
        MergeRecords(CDevStore::GetInstance(), fleet, groups);
    }
    void Deliver(const std::vector<GPSVehiStatus>& records, const std::vector<uint8_t>& online)
    {
        CDlgDevTree::OnStatusRecords(records.data(), online.data(), static_cast<int>(records.size()), m_panel.get());
        DevTreeFake::Pump();
    }
    int Online(int id) { return CDevStore::GetInstance().FindById(id)->GetOnline(); }
    bool Checked(int id) { return m_panel->GetTree().IsItemChecked(DeviceItem(id)) != 0; }

    FeedHost m_host;
    FeedGrid m_grid;
    FeedEvents m_events;
    CDialog m_dialog{IDD_GROUPNAME};
    std::unique_ptr<FeedPanel> m_panel;
};

TEST_F(DevTreeFeedsTest, StatusBatchAppliesEachRecordInOrder)
{
    Open();
    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0), t0 = Packed(2026, 12, 14, 9, 0, 0);
    // Online then offline for one vehicle in one batch: two alarms, two changes, offline and unchecked.
    Deliver({Status("M7", t1), Status("M7", t1), Status("X1", t1)}, {1, 0, 1});
    // The check box tells the event panel of each change.
    EXPECT_EQ(Calls({"status M7", "alarm M7 17", "add 7/1", "alarm M7 67", "remove 7"}), m_events.calls);
    EXPECT_EQ(Calls({"action 7 1", "action 7 0"}), m_host.calls);
    EXPECT_EQ(0, Online(7));
    EXPECT_FALSE(Checked(7));

    // Already online with the flag set: nothing changes and nothing is listed.
    m_events.calls.clear();
    m_host.calls.clear();
    Deliver({Status("M8", t1)}, {1});
    EXPECT_EQ(Calls({"status M8", "add 8/1"}), m_events.calls) << "its box was not ticked yet";
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_TRUE(Checked(8));

    // An older record is not applied nor told, but its offline flag still counts.
    m_events.calls.clear();
    Deliver({Status("M8", t0)}, {0});
    EXPECT_EQ(Calls({"alarm M8 67", "remove 8"}), m_events.calls);
    EXPECT_EQ(0, Online(8));
    EXPECT_FALSE(Checked(8));
    // The root's count follows at the batch's end.
    EXPECT_EQ("All(0/3)", Narrow(Tree().GetItemText(Tree().GetRootItem())));
}

// A record that changes nothing leaves the box alone: ticking it again told the event panel of the
// vehicle twice. The group and the root follow their devices' boxes once the batch has ended.
TEST_F(DevTreeFeedsTest, UnchangedRecordsSetNoBoxAgainAndParentsFollowTheBatch)
{
    Open();
    HTREEITEM north = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 2);
    ASSERT_NE(nullptr, north);
    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0), t2 = Packed(2026, 12, 14, 11, 0, 0);
    Deliver({Status("M8", t1), Status("M8", t1)}, {1, 1});
    EXPECT_EQ(Calls({"status M8", "add 8/1"}), m_events.calls) << "one add for two online records";
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), north)) << "Bus unchecked, Van checked";
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem()));

    m_events.calls.clear();
    Deliver({Status("M8", t2), Status("M7", t2)}, {1, 1});
    EXPECT_EQ(Calls({"status M8", "status M7", "alarm M7 17", "add 7/1"}), m_events.calls);
    EXPECT_EQ(kTreeChecked, GetTreeCheckIndex(Tree(), north));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem())) << "the gate stays unchecked";

    // Outside a batch (the main window's alarm handling) the same rule holds.
    m_events.calls.clear();
    GPSAlarmInfo alarm;
    memset(&alarm, 0, sizeof(alarm));
    PutText(&alarm, 0, "M7", 32);
    alarm.wAlarmType = 17;
    m_panel->OnVehicleStatus(alarm);
    EXPECT_TRUE(m_events.calls.empty());
    m_panel->SyncMonitoredVehicles();
    EXPECT_TRUE(m_events.calls.empty()) << "the online vehicles are ticked already";
}

// A batch large enough to be worked on the hidden, collapsed tree leaves it as a record-by-record
// pass would: expanded as before, the selection and the first shown item kept, siblings re-sorted,
// icons and counts current, and shown again.
TEST_F(DevTreeFeedsTest, LargeBatchLeavesTheTreeAsItWas)
{
    Open();
    HTREEITEM north = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 2);
    ASSERT_NE(nullptr, north);
    ASSERT_TRUE(Tree().SelectItem(DeviceItem(8)));
    HTREEITEM first = Tree().GetFirstVisibleItem();
    m_events.calls.clear();
    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0);
    std::vector<GPSVehiStatus> records = {Status("M7", t1)};
    std::vector<uint8_t> online = {1};
    for (int i = 0; i < 80; ++i) {
        records.push_back(Status(("X" + std::to_string(i)).c_str(), t1));
        online.push_back(1);
    }
    Deliver(records, online);
    // The selection is announced again once, after the re-sort.
    EXPECT_EQ(Calls({"status M7", "alarm M7 17", "add 7/1", "map 8"}), m_events.calls);
    EXPECT_TRUE(Tree().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(Tree().GetItemState(Tree().GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(Tree().GetItemState(north, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(DeviceItem(8), Tree().GetSelectedItem());
    EXPECT_EQ(first, Tree().GetFirstVisibleItem());
    // Both online and of one type now: by name, Bus before Van.
    EXPECT_EQ(DeviceItem(7), Tree().GetChildItem(north));
    int image = 0, selected = 0;
    Tree().GetItemImage(DeviceItem(7), image, selected);
    EXPECT_EQ(2, image);
    EXPECT_EQ("North(2/2)", Narrow(Tree().GetItemText(north)));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), north)) << "Van is online but was never ticked";
}

// With display flag 5 the online vehicles' boxes are ticked after login and after every reload. Box by
// box on the shown tree each tick pushed its state up and the control re-measured the expanded tree
// (438 s for 5,000 boxes of a fleet): they are ticked as a large status batch is, on the hidden tree,
// the parents worked out once, the tree then as it was.
TEST_F(DevTreeFeedsTest, MonitoredVehiclesAreTickedInOneBatchOnTheHiddenTree)
{
    std::vector<DevInfoRecord> fleet;
    std::vector<GPSGroupInfo> groups = {MakeGroup(2, "North", 0), MakeGroup(3, "Yard", 2)};
    for (int i = 0; i < 100; ++i)
        fleet.push_back(MakeRecord(100 + i, "F" + std::to_string(i), "Car " + std::to_string(i), 1, 1,
                                   i % 5 == 4 ? 0 : 1, i % 2 ? 2 : 3));
    MergeRecords(CDevStore::GetInstance(), fleet, groups);
    Open();
    HTREEITEM north = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 2);
    HTREEITEM yard = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 3);
    ASSERT_TRUE(north && yard);
    Tree().Expand(north, TVE_EXPAND);
    Tree().Expand(yard, TVE_EXPAND);
    ASSERT_TRUE(Tree().SelectItem(DeviceItem(101)));
    m_panel->ShowWindow(SW_SHOW);
    m_dialog.ShowWindow(SW_SHOW);
    m_events.calls.clear();
    m_events.watched = &Tree();

    m_panel->SyncMonitoredVehicles();
    EXPECT_EQ(81u, m_events.calls.size()) << "each online vehicle told once (the fixture's Van too)";
    EXPECT_EQ(0, m_events.addsWhileShown) << "ticked on the shown tree";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(i % 5 != 4, Checked(100 + i)) << i;
    // Every group holds online and offline vehicles: mixed, as box-by-box ticking left them.
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), yard));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), north));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem()));
    EXPECT_TRUE(Tree().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(Tree().GetItemState(north, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(Tree().GetItemState(yard, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(DeviceItem(101), Tree().GetSelectedItem());

    // Again: nothing changes, no vehicle is told twice.
    m_events.calls.clear();
    m_panel->SyncMonitoredVehicles();
    for (const std::string& call : m_events.calls)
        EXPECT_NE("add", call.substr(0, 3)) << call;
    m_events.watched = nullptr;
}

// A fleet's device items are made in slices from the message loop. Asked for box by box while the
// tree filled, each waiting item made its whole group out of turn inside one message: the online
// vehicles' boxes wait for the last slice. Their ticks (each one a row of the event panel, most of a
// second for a fleet) do not join that slice's message: they follow in slices of their own, one message
// each, in one batch of the event panel, and the parents' boxes are worked out once, after the last.
TEST_F(DevTreeFeedsTest, AFillingTreesBoxesAreTickedInSlicesOnceItIsFilled)
{
    const int devices = static_cast<int>(CDevTreeBuilder::kLargeTreeDevices) + 400;
    MergeFleetInTenGroups(devices);
    DevObjectMap online;
    CDevStore::GetInstance().CollectDeviceObjects(online, DEV_ONLINE_MASK_ONLINE, DEV_MASK_ALL, 0x11);
    const int onlineCount = static_cast<int>(online.size());
    const int sliceItems = CDlgDevTree::kTickSliceItems;
    ASSERT_GT(onlineCount, 2 * sliceItems);
    Open();
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    ASSERT_TRUE(registry.IsFilling(&Tree()));
    const UINT before = Tree().GetCount();

    m_panel->SyncMonitoredVehicles();
    EXPECT_EQ(before, Tree().GetCount()) << "no group made out of turn";
    EXPECT_EQ(0, m_events.adds) << "no box ticked before the tree is filled";
    MSG msg;
    for (DWORD started = GetTickCount(); registry.IsFilling(&Tree()) && GetTickCount() - started < 60000;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            Sleep(1);
    }
    ASSERT_FALSE(registry.IsFilling(&Tree()));
    EXPECT_EQ(0, m_events.adds) << "ticked inside the fill's last message";
    int slices = 0, largest = 0;
    for (DWORD started = GetTickCount(); m_events.adds < onlineCount && GetTickCount() - started < 60000;) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        const int added = m_events.adds;
        DispatchMessageW(&msg);
        if (m_events.adds > added) {
            ++slices;
            largest = std::max(largest, m_events.adds - added);
        }
    }
    DevTreeFake::Pump();
    EXPECT_EQ(onlineCount, m_events.adds) << "every online vehicle monitored";
    EXPECT_EQ(0, m_events.addsOutsideBatch);
    EXPECT_EQ(1, m_events.batches) << "the event panel told of one batch";
    EXPECT_EQ(0, m_events.m_nDepth) << "the batch ends with the last slice";
    EXPECT_GE(slices, (onlineCount + sliceItems - 1) / sliceItems);
    EXPECT_LE(largest, sliceItems);
    EXPECT_TRUE(Checked(1000));
    EXPECT_FALSE(Checked(1002));
    EXPECT_TRUE(Checked(1000 + devices - 1 - (devices - 1) % 3));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem()));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), registry.FindGroupItem(&Tree(), 15)));
}

// The ticks' last slice works out the boxes above them though a fleet's status records still wait for
// their slices: the root's box showed the ticks only once every queued record was applied too.
TEST_F(DevTreeFeedsTest, TheTicksParentsFollowTheirLastSliceWhileStatusSlicesWait)
{
    const int sliceItems = CDlgDevTree::kTickSliceItems;
    const int devices = 2 * sliceItems + 100;
    MergeFleetInTenGroups(devices);
    DevObjectMap online;
    CDevStore::GetInstance().CollectDeviceObjects(online, DEV_ONLINE_MASK_ONLINE, DEV_MASK_ALL, 0x11);
    Open();
    ASSERT_FALSE(CDevListenerRegistry::GetInstance().IsFilling(&Tree()));
    // Records that change nothing, then one that brings F2 online.
    std::vector<GPSVehiStatus> records(5 * CDlgDevTree::kStatusSliceRecords, Status("F0", 0));
    records.push_back(Status("F2", 0));
    std::vector<uint8_t> states(records.size(), 1);
    CDlgDevTree::OnStatusRecords(records.data(), states.data(), static_cast<int>(records.size()), m_panel.get());

    m_panel->SyncMonitoredVehicles();
    MSG msg;
    for (DWORD started = GetTickCount();
         m_events.adds < static_cast<int>(online.size()) && GetTickCount() - started < 60000;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            Sleep(1);
    }
    ASSERT_EQ(static_cast<int>(online.size()), m_events.adds);
    ASSERT_EQ(0, Online(1002)) << "the status records were applied before the ticks ended";
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem()));
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 12)));
    DevTreeFake::Pump();
    EXPECT_EQ(1, Online(1002));
    EXPECT_TRUE(Checked(1002));
}

// A vehicle that goes offline while a fleet's groups are still being made: once the tree is filled,
// every group above it counts it offline, the groups made before the change and those made after it.
TEST_F(DevTreeFeedsTest, ACountChangedWhileTheGroupsAreMadeShowsOnceTheTreeIsFilled)
{
    const int devices = static_cast<int>(CDevTreeBuilder::kLargeTreeDevices) + 400, depth = 50;
    std::vector<GPSGroupInfo> groups;
    for (int k = 0; k < depth; ++k)
        groups.push_back(MakeGroup(10 + k, "G" + std::to_string(k), k == 0 ? 0 : 9 + k));
    std::vector<DevInfoRecord> fleet;
    for (int i = 0; i < devices; ++i)
        fleet.push_back(MakeRecord(1000 + i, "F" + std::to_string(i), "Car " + std::to_string(i), 1, 1, 1, 10 + i % depth));
    MergeRecords(CDevStore::GetInstance(), fleet, groups);
    Open();
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    ASSERT_TRUE(registry.AreGroupsWaiting(&Tree()));
    // The deepest group's first vehicle goes offline.
    GPSAlarmInfo alarm;
    memset(&alarm, 0, sizeof(alarm));
    PutText(&alarm, 0, "F49", 32);
    alarm.wAlarmType = 67;
    m_panel->OnVehicleStatus(alarm);
    ASSERT_EQ(0, Online(1049));
    MSG msg;
    for (DWORD started = GetTickCount(); registry.IsFilling(&Tree()) && GetTickCount() - started < 60000;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(1);
    }
    ASSERT_FALSE(registry.IsFilling(&Tree()));
    DevTreeFake::Pump();
    for (int k = 0; k < depth; ++k) {
        int total = 0;
        for (int i = 0; i < devices; ++i)
            total += i % depth >= k ? 1 : 0;
        HTREEITEM item = registry.FindGroupItem(&Tree(), 10 + k);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ("G" + std::to_string(k) + "(" + std::to_string(total - 1) + "/" + std::to_string(total) + ")",
                  Narrow(Tree().GetItemText(item)));
    }
    EXPECT_EQ("All(" + std::to_string(devices - 1) + "/" + std::to_string(devices) + ")",
              Narrow(Tree().GetItemText(Tree().GetRootItem())));
}

// A status batch of a fleet is applied in slices, one per message: what else is queued for the thread
// (a probe here) is answered between them, and the records are applied in the order received. An
// online notice from outside the slices waits for every record queued before it.
TEST_F(DevTreeFeedsTest, AFleetsStatusIsAppliedInSlicesWithOtherMessagesBetween)
{
    Open();
    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0);
    const int tail = CDlgDevTree::kStatusSliceRecords + 500;
    std::vector<GPSVehiStatus> records = {Status("M7", t1)};
    std::vector<uint8_t> online = {1};
    for (int i = 1; i < tail; ++i) {
        records.push_back(Status(("X" + std::to_string(i)).c_str(), t1));
        online.push_back(1);
    }
    records.push_back(Status("D9", t1));
    online.push_back(1);

    struct Probe {
        std::vector<std::pair<int, int>> seen;  // online states of 7 and 9 when the probe ran
        static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        {
            if (message == WM_APP) {
                auto* self = reinterpret_cast<Probe*>(wParam);
                CDevStore& store = CDevStore::GetInstance();
                self->seen.push_back({store.FindById(7)->GetOnline(), store.FindById(9)->GetOnline()});
                return 0;
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    } probe;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Probe::Proc;
    wc.lpszClassName = L"VxStatusSliceProbe";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);

    CDlgDevTree::OnStatusRecords(records.data(), online.data(), static_cast<int>(records.size()), m_panel.get());
    PostMessageW(window, WM_APP, reinterpret_cast<WPARAM>(&probe), 0);
    DevTreeFake::Pump();
    ASSERT_EQ(1u, probe.seen.size());
    EXPECT_EQ(std::make_pair(1, 0), probe.seen[0]) << "the probe waited for the whole batch";
    EXPECT_EQ(1, Online(9)) << "the last slice was applied";
    EXPECT_EQ(Calls({"status M7", "alarm M7 17", "add 7/1", "status D9", "alarm D9 17", "add 9/1"}), m_events.calls);
    EXPECT_EQ("All(3/3)", Narrow(Tree().GetItemText(Tree().GetRootItem())));
    // The parents' boxes follow once the last slice is in (Van is online but was never ticked).
    EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), Tree().GetRootItem()));

    // Offline in a batch, then an offline notice before the batch's last slice: the batch's own
    // record comes first.
    m_events.calls.clear();
    uint32_t t2 = Packed(2026, 12, 14, 11, 0, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].gps.nValue0 = t2;
        online[i] = 0;
    }
    online.back() = 1;
    CDlgDevTree::OnStatusRecords(records.data(), online.data(), static_cast<int>(records.size()), m_panel.get());
    MSG msg;
    ASSERT_TRUE(
        PeekMessageW(&msg, m_panel->GetSafeHwnd(), WM_DEVTREE_STATUS_BATCH, WM_DEVTREE_STATUS_BATCH, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(0, Online(7));
    EXPECT_EQ(1, Online(9));
    GPSAlarmInfo alarm;
    memset(&alarm, 0, sizeof(alarm));
    PutText(&alarm, 0, "D9", 32);
    alarm.wAlarmType = 67;
    m_panel->OnVehicleStatus(alarm);
    DevTreeFake::Pump();
    EXPECT_EQ(0, Online(9)) << "the notice came last";
    DestroyWindow(window);
}

// Counts the calls that reach the tree control itself and name one of its items (under Wine each
// such call scans every item of the tree): installed beneath the panel's own window procedure, so that
// whatever the panel answers itself is not counted. ControlCheckIndex asks the control, not the panel.
class ItemCallCounter {
public:
    explicit ItemCallCounter(CTreeCtrl& tree) : m_tree(tree)
    {
        HWND hwnd = tree.GetSafeHwnd();
        tree.UnsubclassWindow();
        s_self = this;
        m_control = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        tree.SubclassWindow(hwnd);
    }
    ~ItemCallCounter()
    {
        HWND hwnd = m_tree.GetSafeHwnd();
        m_tree.UnsubclassWindow();
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_control));
        m_tree.SubclassWindow(hwnd);
        s_self = nullptr;
    }
    int ControlCheckIndex(HTREEITEM item) const
    {
        LRESULT state = CallWindowProcW(m_control, m_tree.GetSafeHwnd(), TVM_GETITEMSTATE,
                                        reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK);
        return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
    }
    // The item's icon as the control holds it.
    int ControlImage(HTREEITEM item) const
    {
        TVITEMW tv = {};
        tv.mask = TVIF_HANDLE | TVIF_IMAGE;
        tv.hItem = item;
        CallWindowProcW(m_control, m_tree.GetSafeHwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv.iImage;
    }
    long calls = 0;
    // The count when the first paint had ended (-1 before): the panel walks the shown rows once per paint
    // while looks wait, and X asks for paints of its own on a loaded display.
    long callsThroughFirstPaint = -1;
    // Of those: re-sorts of an item's children, sets of an item's text, and sets of anything.
    long sorts = 0;
    long texts = 0;
    long sets = 0;

private:
    static bool NamesItem(UINT message, LPARAM lParam)
    {
        switch (message) {
        case TVM_GETITEMW:
        case TVM_GETITEMA:
        case TVM_SETITEMW:
        case TVM_SETITEMA:
        case TVM_GETITEMSTATE:
        case TVM_INSERTITEMW:
        case TVM_INSERTITEMA:
        case TVM_EXPAND:
        case TVM_SORTCHILDREN:
        case TVM_SORTCHILDRENCB:
        case TVM_ENSUREVISIBLE:
        case TVM_GETITEMRECT:
            return true;
        case TVM_GETNEXTITEM:
        case TVM_SELECTITEM:
        case TVM_DELETEITEM:
            return lParam != 0 && reinterpret_cast<HTREEITEM>(lParam) != TVI_ROOT;
        default:
            return false;
        }
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            LRESULT result = CallWindowProcW(s_self->m_control, hwnd, message, wParam, lParam);
            if (s_self->callsThroughFirstPaint < 0)
                s_self->callsThroughFirstPaint = s_self->calls;
            return result;
        }
        if (NamesItem(message, lParam))
            ++s_self->calls;
        if (message == TVM_SORTCHILDRENCB)
            ++s_self->sorts;
        if (message == TVM_SETITEMW || message == TVM_SETITEMA)
            ++s_self->sets;
        if ((message == TVM_SETITEMW || message == TVM_SETITEMA) && lParam &&
            (reinterpret_cast<const TVITEMW*>(lParam)->mask & TVIF_TEXT))
            ++s_self->texts;
        return CallWindowProcW(s_self->m_control, hwnd, message, wParam, lParam);
    }
    static ItemCallCounter* s_self;
    CTreeCtrl& m_tree;
    WNDPROC m_control = nullptr;
};
ItemCallCounter* ItemCallCounter::s_self = nullptr;

// A fleet's status batch gives the tree control the icons and boxes of the rows it shows (the others
// when they show or are read) and works the parents' boxes out without reading their children from
// it: the calls that name an item grow neither with the tree (each scans all of its items) nor with
// the batch beyond the rows shown, and what the panel answers itself is what the control shows. Ten
// groups of ten vehicles that come online, beside 10 and then 150 offline ones in each group.
TEST_F(DevTreeFeedsTest, AStatusBatchsTreeCallsDoNotGrowWithTheTree)
{
    const int groups = 10, batch = 10;
    std::vector<GPSGroupInfo> groupRecords;
    for (int g = 0; g < groups; ++g)
        groupRecords.push_back(MakeGroup(10 + g, "G" + std::to_string(g), 0));
    // The fixture's vehicles, the batch's and `extras` more in each group (a merge drops what it lacks).
    auto merge = [&](int extras) {
        std::vector<DevInfoRecord> fleet = {MakeRecord(7, "M7", "Bus", 1, 4, 0, 2), MakeRecord(8, "M8", "Van", 1, 8, 1, 2),
                                            MakeRecord(9, "D9", "Gate", 3, 1, 0, 0)};
        std::vector<GPSGroupInfo> all = groupRecords;
        all.push_back(MakeGroup(2, "North", 0));
        for (int g = 0; g < groups; ++g) {
            for (int k = 0; k < batch; ++k) {
                int id = 1000 + g * batch + k;
                fleet.push_back(MakeRecord(id, "B" + std::to_string(id), "Bus " + std::to_string(id), 1, 1, 0, 10 + g));
            }
            for (int k = 0; k < extras; ++k) {
                int id = 100000 + g * 1000 + k;
                fleet.push_back(MakeRecord(id, "E" + std::to_string(id), "Car " + std::to_string(id), 1, 1, 0, 10 + g));
            }
        }
        MergeRecords(CDevStore::GetInstance(), fleet, all);
    };
    std::vector<GPSVehiStatus> records;
    for (int i = 0; i < groups * batch; ++i)
        records.push_back(Status(("B" + std::to_string(1000 + i)).c_str(), 0));
    int hour = 0;
    auto deliverAll = [&](uint8_t online) {
        ++hour;
        for (GPSVehiStatus& r : records)
            r.gps.nValue0 = Packed(2026, 12, 14, hour, 0, 0);
        Deliver(records, std::vector<uint8_t>(records.size(), online));
    };
    // The vehicles offline, then the counted batch that brings them online.
    auto countOnlineBatch = [&]() {
        deliverAll(0);
        // The tree paints the rows it shows once per batch, inside the count: whether the pump took the
        // paint or left it waiting depended on the machine's load.
        Tree().UpdateWindow();
        ItemCallCounter counter(Tree());
        {
            // One slice, as on an idle machine: a slice that ran out of time on a loaded one gives the
            // shown rows their looks once more at its end.
            FrozenTestClock frozen;
            deliverAll(1);
            Tree().UpdateWindow();
        }
        // The batch and the one paint it asks for: a paint X asks for later (an exposure that came late)
        // walks the shown rows again.
        const long calls = counter.callsThroughFirstPaint >= 0 ? counter.callsThroughFirstPaint : counter.calls;
        // A set for each row shown; for each touched group and the root: its box, its count's text
        // and its expanded flag taken off and put back for its sort.
        const long rows = static_cast<long>(Tree().GetVisibleCount()) + 1;
        EXPECT_LE(counter.sets, rows + 4 * (groups + 1)) << "a set for each vehicle of the batch";
        auto checkShown = [&] {
            HTREEITEM row = Tree().GetFirstVisibleItem();
            for (long n = 0; row && n < rows; ++n, row = Tree().GetNextVisibleItem(row)) {
                auto* device = reinterpret_cast<CDevBase*>(Tree().GetItemData(row));
                if (CDevListenerRegistry::IsDeviceImage(counter.ControlImage(row)) && device &&
                    device->GetId() >= 1000 && device->GetId() < 1000 + groups * batch)
                    EXPECT_EQ(kTreeChecked, counter.ControlCheckIndex(row)) << "shown " << device->GetId();
            }
        };
        checkShown();
        // Scrolled into view, the rows below show the batch's boxes too.
        Tree().EnsureVisible(DeviceItem(1000 + groups * batch - 1));
        Tree().UpdateWindow();
        checkShown();
        for (int i = 0; i < groups * batch; ++i) {
            HTREEITEM item = DeviceItem(1000 + i);
            EXPECT_EQ(kTreeChecked, GetTreeCheckIndex(Tree(), item)) << i;
            // Read through the tree, the item's looks are the batch's; the control holds them then.
            int image = 0, selected = 0;
            Tree().GetItemImage(item, image, selected);
            EXPECT_EQ(CDevListenerRegistry::GetDeviceIconIndex(CDevStore::GetInstance().FindById(1000 + i), 1), image);
            EXPECT_EQ(kTreeChecked, counter.ControlCheckIndex(item)) << i;
        }
        for (int g = 0; g < groups; ++g) {
            HTREEITEM item = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 10 + g);
            EXPECT_EQ(kTreeMixed, counter.ControlCheckIndex(item)) << g;
            EXPECT_EQ(kTreeMixed, GetTreeCheckIndex(Tree(), item)) << g;
        }
        EXPECT_EQ(kTreeMixed, counter.ControlCheckIndex(Tree().GetRootItem()));
        return calls;
    };

    merge(10);
    Open();
    // Shown, so that the tree paints the rows it shows.
    m_dialog.MoveWindow(0, 0, 300, 600);
    m_dialog.ShowWindow(SW_SHOW);
    m_panel->ShowWindow(SW_SHOW);
    long small = countOnlineBatch();
    merge(150);
    m_panel->Refresh();
    ASSERT_GT(Tree().GetCount(), groups * 160);
    long large = countOnlineBatch();
    // Each row shown: one call for its icon and its box; each touched group and the root: its sort (with
    // its expanded flag read, taken off and put back), its box and its count's text; the hidden tree's
    // own few.
    EXPECT_LE(small, groups * batch + 8 * (groups + 1) + 20);
    // Fewer of the large tree's shown rows are the batch's.
    EXPECT_LE(large, small) << "the calls grew with the tree";
}

// A fleet's batch comes in slices with other messages between them; the whole-tree work each change
// leaves waits for the last slice: a group whose vehicles change in the first and in the last slice is
// re-sorted once and its count's text (and the root's) set once, as for a batch of one slice.
TEST_F(DevTreeFeedsTest, ABatchInSlicesSortsAndCountsOnceAtItsEnd)
{
    std::vector<DevInfoRecord> fleet = {MakeRecord(7, "M7", "Bus", 1, 4, 0, 2), MakeRecord(8, "M8", "Van", 1, 8, 0, 2),
                                        MakeRecord(9, "D9", "Gate", 3, 1, 0, 0)};
    MergeRecords(CDevStore::GetInstance(), fleet, {MakeGroup(2, "North", 0)});
    Open();
    HTREEITEM north = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 2);
    ASSERT_NE(nullptr, north);
    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0);
    // Van first, then records of vehicles the store does not hold over two slices, then Bus.
    std::vector<GPSVehiStatus> records = {Status("M8", t1)};
    std::vector<uint8_t> online = {1};
    for (int i = 1; i < 2 * CDlgDevTree::kStatusSliceRecords + 100; ++i) {
        records.push_back(Status(("X" + std::to_string(i)).c_str(), t1));
        online.push_back(1);
    }
    records.push_back(Status("M7", t1));
    online.push_back(1);
    ItemCallCounter counter(Tree());
    Deliver(records, online);
    EXPECT_EQ(1, counter.sorts) << "North's vehicles re-sorted once";
    EXPECT_EQ(2, counter.texts) << "North's and the root's counts set once";
    EXPECT_EQ("North(2/2)", Narrow(Tree().GetItemText(north)));
    EXPECT_EQ("All(2/3)", Narrow(Tree().GetItemText(Tree().GetRootItem())));
    EXPECT_EQ(kTreeChecked, GetTreeCheckIndex(Tree(), north));
    // Both online now: Bus before Van again, by name.
    HTREEITEM first = Tree().GetChildItem(north);
    EXPECT_EQ("Bus", Narrow(Tree().GetItemText(first)));
    EXPECT_EQ("Van", Narrow(Tree().GetItemText(Tree().GetNextSiblingItem(first))));
}

// A refill forgets the items it deleted: a status for a vehicle gone from the list touches nothing, and
// its group's box follows only the vehicles still in it.
TEST_F(DevTreeFeedsTest, ARefillLeavesNoStaleItemBehind)
{
    Open();
    MergeRecords(CDevStore::GetInstance(), {MakeRecord(7, "M7", "Bus", 1, 4, 0, 2), MakeRecord(9, "D9", "Gate", 3, 1, 0, 0)},
                 {MakeGroup(2, "North", 0)});
    m_panel->Refresh();
    m_events.calls.clear();
    HTREEITEM north = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 2);
    ASSERT_NE(nullptr, north);
    EXPECT_EQ(nullptr, DeviceItem(8));

    uint32_t t1 = Packed(2026, 12, 14, 10, 0, 0);
    {
        ItemCallCounter counter(Tree());
        Deliver({Status("M8", t1)}, {1});
        EXPECT_EQ(0, counter.calls);
        EXPECT_TRUE(m_events.calls.empty());
        Deliver({Status("M7", t1)}, {1});
        EXPECT_EQ(kTreeChecked, counter.ControlCheckIndex(north)) << "the Van's box is gone with it";
        EXPECT_EQ(kTreeChecked, GetTreeCheckIndex(Tree(), north));
        EXPECT_EQ(kTreeMixed, counter.ControlCheckIndex(Tree().GetRootItem())) << "the gate stays unchecked";
    }
    EXPECT_EQ(Calls({"status M7", "alarm M7 17", "add 7/1"}), m_events.calls);
}

TEST_F(DevTreeFeedsTest, AlarmOfUnknownDeviceChangesNothing)
{
    Open();
    GPSAlarmInfo alarm;
    memset(&alarm, 0, sizeof(alarm));
    PutText(&alarm, 0, "NOPE", 32);
    alarm.wAlarmType = 17;
    m_panel->OnVehicleStatus(alarm);
    EXPECT_TRUE(m_events.calls.empty());
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(DevTreeFeedsTest, TimerWaitsForTheMapThenSyncsTheRunningChannel)
{
    m_host.mapLoaded = false;
    Open();
    m_panel->SendMessage(WM_TIMER, CDlgDevTree::kTimerFeeds, 0);
    EXPECT_EQ(0, m_panel->runningSets);
    m_host.mapLoaded = true;
    m_panel->SendMessage(WM_TIMER, CDlgDevTree::kTimerFeeds, 0);
    EXPECT_EQ(1, m_panel->runningSets);
    EXPECT_EQ(std::vector<int>({7, 8, 9}), m_panel->running);
}

// The reload the panel starts has no platform to read from here: its own failure notice comes from
// linkdesk's thread whenever that thread gets to it. A test that hands over records itself lets that
// notice through first, or it would clear the records when it came between them and their end.
static std::vector<std::pair<WPARAM, LPARAM>> g_reloadEnds;
static HWND g_reloadPanel = nullptr;
static LRESULT CALLBACK KeepReloadEnds(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && m->hwnd == g_reloadPanel && m->message == WM_DEVTREE_RELOAD_END)
        g_reloadEnds.emplace_back(m->wParam, m->lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Pumps until the failure notice of the reload numbered `generation` has been handled; false after 20 s.
static bool LetReloadFailureThrough(LPARAM generation)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        DevTreeFake::Pump();
        for (const auto& end : g_reloadEnds)
            if (end.first == 2 && end.second == generation)
                return true;
        if (::GetTickCount() - start > 20000)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

TEST_F(DevTreeFeedsTest, OnlyTheLastReloadsEndMerges)
{
    Open();
    DevInfoRecord a = MakeRecord(7, "M7", "Bus", 1, 4, 0, 2), b = MakeRecord(8, "M8", "Van", 1, 8, 1, 2);
    m_panel->SendMessage(WM_DEVTREE_LIST_CHANGED, 0, 0);
    EXPECT_EQ(Calls({"event 103 List changed"}), m_events.calls);
    CDlgDevTree::OnReloadRecord(0, reinterpret_cast<intptr_t>(&a), m_panel.get());
    CDlgDevTree::OnReloadRecord(0, reinterpret_cast<intptr_t>(&b), m_panel.get());
    CDlgDevTree::OnReloadRecord(3, 0, m_panel.get());  // posted, not yet handled
    MSG queued = {};
    ASSERT_TRUE(::PeekMessageW(&queued, m_panel->GetSafeHwnd(), WM_DEVTREE_RELOAD_END, WM_DEVTREE_RELOAD_END,
                               PM_NOREMOVE));
    // A notice restarts the reload before that end is handled; the new one has only one device so far.
    g_reloadEnds.clear();
    g_reloadPanel = m_panel->GetSafeHwnd();
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, KeepReloadEnds, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    m_panel->SendMessage(WM_DEVTREE_LIST_CHANGED, 0, 0);
    const bool through = LetReloadFailureThrough(queued.lParam + 1);
    ::UnhookWindowsHookEx(hook);
    ASSERT_TRUE(through) << "the restarted reload's own failure";
    GPSGroupInfo north = MakeGroup(2, "North", 0);
    CDlgDevTree::OnReloadRecord(1, reinterpret_cast<intptr_t>(&north), m_panel.get());
    CDlgDevTree::OnReloadRecord(0, reinterpret_cast<intptr_t>(&a), m_panel.get());
    DevTreeFake::Pump();
    EXPECT_EQ(3, CDevStore::GetInstance().GetDeviceCount()) << "the stale end merged a partial list";
    EXPECT_EQ(0u, std::count(m_host.calls.begin(), m_host.calls.end(), "report"));

    CDlgDevTree::OnReloadRecord(3, 0, m_panel.get());
    DevTreeFake::Pump();
    EXPECT_EQ(1, CDevStore::GetInstance().GetDeviceCount());
    EXPECT_EQ(Calls({"report"}), m_host.calls);
    EXPECT_EQ(Calls({"close missing"}), m_grid.calls);
    EXPECT_NE(nullptr, DeviceItem(7));
    EXPECT_EQ(nullptr, DeviceItem(8));

    // A failed reload leaves the store as it is.
    m_panel->SendMessage(WM_DEVTREE_LIST_CHANGED, 0, 0);
    CDlgDevTree::OnReloadRecord(0, reinterpret_cast<intptr_t>(&b), m_panel.get());
    CDlgDevTree::OnReloadRecord(2, 0, m_panel.get());
    DevTreeFake::Pump();
    EXPECT_EQ(1, CDevStore::GetInstance().GetDeviceCount());
}

TEST_F(DevTreeFeedsTest, MergeRequestTakesTheTemporaryStore)
{
    Open();
    CDevStore temporary;
    MergeRecords(temporary, {MakeRecord(7, "M7", "Coach", 1, 4, 0, 2), MakeRecord(11, "N11", "New", 2, 1, 1, 0)},
                 {MakeGroup(2, "North", 0)});
    m_panel->SendMessage(WM_DEVTREE_MERGE_STORE, reinterpret_cast<WPARAM>(&temporary), 0);
    EXPECT_EQ(2, CDevStore::GetInstance().GetDeviceCount());
    EXPECT_EQ("Coach", Narrow(CDevStore::GetInstance().FindById(7)->GetName()));
    EXPECT_NE(nullptr, DeviceItem(11));
    EXPECT_EQ(Calls({"purge", "add 11/1"}), m_events.calls) << "online vehicles are monitored";
    EXPECT_EQ(1, m_panel->runningSets);
}

TEST_F(DevTreeFeedsTest, RecordingFailureNamesTheChannelAndEndsTheRecording)
{
    Open();
    RealtimeAdd(7, 1, 0, 0);
    RealtimeAdd(7, 2, 0, 0);
    auto recorderOf = [](int channel) {
        for (const auto& r : DevTreeFake::Writes().recorders)
            if (std::get<1>(r.second) == channel)
                return r.first;
        return static_cast<void*>(nullptr);
    };
    void* first = recorderOf(1);
    void* second = recorderOf(2);
    std::string ch1 = Narrow(CDevStore::GetInstance().FindById(7)->GetChannelName(1));
    m_panel->SendMessage(WM_DEVTREE_RECORD_FAILED, reinterpret_cast<WPARAM>(first), -2);
    m_panel->SendMessage(WM_DEVTREE_RECORD_FAILED, reinterpret_cast<WPARAM>(second), -9);
    EXPECT_EQ(Calls({"popup Recording stopped: Bus(" + ch1 + "):No disk",
                     "popup Recording stopped: Bus(" + Narrow(CDevStore::GetInstance().FindById(7)->GetChannelName(2)) +
                         "):Write failed"}),
              m_host.calls);
    EXPECT_TRUE(DevTreeFake::Recordings().empty());
    // Posted twice: the recorder is gone and is not read again.
    m_host.calls.clear();
    m_panel->SendMessage(WM_DEVTREE_RECORD_FAILED, reinterpret_cast<WPARAM>(first), -2);
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(DevTreeFeedsTest, ChangedRecordRenamesAndGrowsChannels)
{
    Open();
    CDevBase* current = CDevStore::GetInstance().FindById(7);
    std::unique_ptr<CDevBase> updated(
        MakeDevice(Named(MakeRecord(7, "M7", "Bus 2", 1, 6, 0, 2), {"A", "", "", "", "E", "F"})));
    std::string ch1 = Narrow(updated->GetChannelName(1));
    m_panel->UpdateDeviceItem(current, updated.get());
    EXPECT_EQ("Bus 2", Narrow(Tree().GetItemText(DeviceItem(7))));
    Calls texts = ChannelTexts(7);
    ASSERT_EQ(6u, texts.size());
    EXPECT_EQ("A:0:", texts[0].substr(0, 4));
    EXPECT_EQ("E:4:7", texts[4]);
    EXPECT_EQ("F:5:7", texts[5]);
    EXPECT_EQ(Calls({"title 7/0"}), m_grid.calls);
}

TEST_F(DevTreeFeedsTest, ShrinkClosesWindowsStopsBothStreamsAndDropsPollEntries)
{
    TempFolder folder;
    CreateDirectoryW(folder.File(L"VideoPollGroup").c_str(), nullptr);
    CPollGroupStore& groups = CPollGroupStore::GetInstance();
    groups.SetUserFolder(folder.Path().c_str());
    ASSERT_TRUE(groups.CreateGroup(L"Tour"));
    ASSERT_TRUE(groups.AddEntry(L"Tour", 8, 1));
    ASSERT_TRUE(groups.AddEntry(L"Tour", 8, 5));
    ASSERT_TRUE(groups.AddEntry(L"Tour", 8, 6));
    Open();
    RealtimeAdd(8, 4, 0, 0);
    RealtimeAdd(8, 7, 1, 0);
    RealtimeAdd(8, 1, 0, 0);
    CDevBase* current = CDevStore::GetInstance().FindById(8);
    std::unique_ptr<CDevBase> updated(MakeDevice(MakeRecord(8, "M8", "Van", 1, 4, 1, 2)));
    m_panel->UpdateDeviceItem(current, updated.get());
    EXPECT_EQ(4u, ChannelTexts(8).size());
    EXPECT_EQ(Calls({"forget 8/4", "forget 8/5", "drop Tour 1", "recheck", "forget 8/6", "drop Tour 1", "recheck",
                     "forget 8/7"}),
              m_grid.calls);
    EXPECT_EQ(1u, DevTreeFake::Recordings().size()) << "channel 1's recording stays";
    EXPECT_TRUE(groups.ContainsEntry(L"Tour", 8, 1));
    EXPECT_FALSE(groups.ContainsEntry(L"Tour", 8, 5));
    EXPECT_FALSE(groups.ContainsEntry(L"Tour", 8, 6));
    EXPECT_EQ(Calls({"refill"}), m_host.calls);
}

TEST_F(DevTreeFeedsTest, RecordingNoticeOfUnknownDeviceIsIgnored)
{
    Open();
    m_panel->SendMessage(WM_DEVTREE_RECORD_CHANGED, 99, 0);
    EXPECT_TRUE(m_host.calls.empty());
}

// Over the real linkdesk: the status poll turns the fleet online, a device-change notice reloads.
class DevTreeFeedsPlatform : public DevTreeFeedsTest {
protected:
    void SetUp() override
    {
        DevTreeFeedsTest::SetUp();
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = 12;
        options.tickMs = 0;
        ASSERT_TRUE(m_platform.Start(options)) << m_platform.Error();
        ASSERT_EQ(0, LINKDESK_Initialize());
        m_initialized = true;
        ASSERT_EQ(0, LINKDESK_RegLoginMsg(&m_loginCode, &DevTreeFeedsPlatform::OnLogin));
        ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", m_platform.Port(), "", m_platform.User().c_str(),
                                          m_platform.Password().c_str(), 0));
        ASSERT_TRUE(WaitFor([this] { return m_loginCode.load() != -1; }));
        ASSERT_EQ(GPS_LOGIN_SUCCESS, m_loginCode.load());
        // The fleet in the store, every vehicle offline.
        CDevStore::GetInstance().DeleteAll();
        CFakeFleet fleet = m_platform.Fleet();
        MergeFleet(fleet, true);
        m_online = fleet.OnlineCount();
    }
    void TearDown() override
    {
        if (m_panel) {
            m_panel->DestroyWindow();
            m_panel.reset();
        }
        if (m_initialized)
            LINKDESK_UnInitialize();
        m_platform.Stop();
        DevTreeFeedsTest::TearDown();
    }
    template <typename F>
    bool WaitFor(F done)
    {
        for (int i = 0; i < 1000; ++i) {
            DevTreeFake::Pump();
            if (done())
                return true;
            Sleep(10);
        }
        return false;
    }

    static void CALLBACK OnLogin(int code, void* user)
    {
        auto* target = static_cast<std::atomic<int>*>(user);
        int expected = -1;
        target->compare_exchange_strong(expected, code);
    }

    CFakePlatform m_platform;
    std::atomic<int> m_loginCode{-1};
    bool m_initialized = false;
    int m_online = 0;
};

TEST_F(DevTreeFeedsPlatform, StatusPollAndDeviceChangeNoticeReachTheTree)
{
    Open();
    ASSERT_TRUE(WaitFor([] { return CDevStore::GetInstance().CountOnline() > 0; }));
    DevTreeFake::Pump();
    EXPECT_EQ(m_online, CDevStore::GetInstance().CountOnline());
    size_t alarms = std::count_if(m_events.calls.begin(), m_events.calls.end(),
                                  [](const std::string& c) { return c.compare(0, 6, "alarm ") == 0; });
    EXPECT_EQ(static_cast<size_t>(m_online), alarms);

    // The server says the list changed: the reload merges the platform's list (with its groups).
    CDevStore::GetInstance().DeleteAll();
    m_panel->Refresh();
    ASSERT_TRUE(m_platform.PushNotice(13));
    ASSERT_TRUE(WaitFor([] { return CDevStore::GetInstance().GetDeviceCount() == 12; }));
    ASSERT_TRUE(WaitFor([this] { return std::count(m_host.calls.begin(), m_host.calls.end(), "report") == 1; }));
    EXPECT_NE(nullptr, DeviceItem(m_platform.Fleet().Vehicles()[0].nId));
}
}
