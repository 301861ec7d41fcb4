// The listener registry's trees and lists under Xvfb, read back with TVM_ and LVM_ queries.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "clistctrl.h"
#include "ctreectrl.h"
#include "devices/devlistenerregistry.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"

using namespace DevTest;

namespace {
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// "text[image]{children}"; a channel shows as "c<index>[image]", a device as its name.
std::string Describe(CTreeCtrl& tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    tree.GetItemImage(item, image, selected);
    std::string s = CDevListenerRegistry::IsChannelItem(&tree, item) ? "c" + std::to_string(tree.GetItemData(item))
                                                                     : Narrow(tree.GetItemText(item));
    s += "[" + std::to_string(image) + "]";
    HTREEITEM child = tree.GetChildItem(item);
    if (!child)
        return s;
    s += "{";
    for (bool first = true; child; child = tree.GetNextSiblingItem(child), first = false)
        s += (first ? "" : ",") + Describe(tree, child);
    return s + "}";
}

std::string Describe(CTreeCtrl& tree) { return Describe(tree, tree.GetRootItem()); }

class DevTreesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::InstallRealtimeReads();
        DevTreeFake::Recordings().clear();
        CDevStore::GetInstance().DeleteAll();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"trees", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr));
        ASSERT_TRUE(m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 400, 600), &m_parent, 1));
    }
    void TearDown() override
    {
        CDevListenerRegistry::GetInstance().Unregister(&m_tree);
        CDevListenerRegistry::GetInstance().Unregister(&m_list);
        m_parent.DestroyWindow();
        CDevStore::GetInstance().DeleteAll();
    }
    void Seed(const std::vector<DevInfoRecord>& devices, const std::vector<GPSGroupInfo>& groups = {})
    {
        MergeRecords(CDevStore::GetInstance(), devices, groups);
    }
    // Groups nested `levels` deep, each the child of the one before, a vehicle in the deepest and one at
    // the top.
    void SeedChain(int levels)
    {
        std::vector<GPSGroupInfo> groups;
        for (int g = 1; g <= levels; ++g)
            groups.push_back(MakeGroup(g, "L" + std::to_string(g), g - 1));
        Seed({MakeRecord(1, "1", "deep", 1, 1, 1, levels), MakeRecord(2, "2", "top", 1, 0, 0, 0)}, groups);
    }
    CDevBase* Device(int id) { return CDevStore::GetInstance().FindById(id); }
    void Build(int showChannels = 1, int showAlarm = 1, int alarmOnly = 0)
    {
        CDevListenerRegistry::GetInstance().RebuildTree(&m_tree, L"All", showChannels, showAlarm, alarmOnly);
    }

    CWnd m_parent;
    CTreeCtrl m_tree;
    CListCtrl m_list;
};

TEST_F(DevTreesTest, BuildsRootGroupsDevicesAndChannels)
{
    Seed({MakeRecord(10, "B10", "Bus", 1, 2, 1, 2), MakeRecord(11, "X11", "Lost", 1, 1, 1, 77),
          MakeRecord(12, "C12", "Car", 3, 1, 1, 0), MakeRecord(13, "M13", "Phone", 2, 1, 0, 1)},
         {MakeGroup(1, "North", 0), MakeGroup(2, "Depot", 1), MakeGroup(3, "Orphan", 99)});
    struct Case {
        int channels;
        const char* expected;
    } cases[] = {
        {1, "All[0]{North[1]{Depot[1]{Bus[2]{c0[7],c1[7]}},Phone[13]{c0[7]}},Orphan[1],Lost[2]{c0[7]},Car[17]{c0[7]}}"},
        {0, "All[0]{North[1]{Depot[1]{Bus[2]},Phone[13]},Orphan[1],Lost[2],Car[17]}"},
    };
    for (const Case& c : cases) {
        Build(c.channels);
        EXPECT_EQ(c.expected, Describe(m_tree)) << c.channels;
    }
    // Device 11 and group 3 hang below unknown groups: below the root, found like any other.
    EXPECT_NE(nullptr, CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree, 11));
    EXPECT_NE(nullptr, CDevListenerRegistry::GetInstance().FindGroupItem(&m_tree, 3));
    HTREEITEM bus = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree, 10);
    ASSERT_NE(nullptr, bus);
    // Item data: the objects themselves, channel indexes; the root is selected and expanded.
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(Device(10)), m_tree.GetItemData(bus));
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(CDevStore::GetInstance().FindGroup(2)),
              m_tree.GetItemData(m_tree.GetParentItem(bus)));
    EXPECT_EQ(m_tree.GetRootItem(), m_tree.GetSelectedItem());
    EXPECT_TRUE(m_tree.GetItemState(m_tree.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(DevTreesTest, KindTestsGoByImages)
{
    Seed({MakeRecord(10, "B10", "Bus", 1, 1, 1, 1)}, {MakeGroup(1, "North", 0)});
    Build();
    HTREEITEM root = m_tree.GetRootItem();
    HTREEITEM group = m_tree.GetChildItem(root);
    HTREEITEM device = m_tree.GetChildItem(group);
    HTREEITEM channel = m_tree.GetChildItem(device);
    struct Case {
        HTREEITEM item;
        bool root, group, device, channel;
    } cases[] = {
        {root, true, false, false, false},
        {group, false, true, false, false},
        {device, false, false, true, false},
        {channel, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.root, CDevListenerRegistry::IsRootItem(&m_tree, c.item));
        EXPECT_EQ(c.group, CDevListenerRegistry::IsGroupItem(&m_tree, c.item));
        EXPECT_EQ(c.device, CDevListenerRegistry::IsDeviceTreeItem(&m_tree, c.item));
        EXPECT_EQ(c.channel, CDevListenerRegistry::IsChannelItem(&m_tree, c.item));
    }
    // A channel image whose selected image differs is no channel item.
    m_tree.SetItemImage(channel, 9, 8);
    EXPECT_FALSE(CDevListenerRegistry::IsChannelItem(&m_tree, channel));
}

TEST_F(DevTreesTest, SortsGroupsFirstThenOnlineTypeAndName)
{
    Seed({MakeRecord(1, "1", "zeta", 1, 0, 0, 0), MakeRecord(2, "2", "beta", 3, 0, 1, 0),
          MakeRecord(3, "3", "alpha", 1, 0, 1, 0), MakeRecord(4, "4", "Beta", 3, 0, 1, 0),
          MakeRecord(5, "5", "mob", 2, 0, 1, 0)},
         {MakeGroup(9, "b", 0), MakeGroup(8, "a", 0), MakeGroup(7, "B", 0)});
    Build(0);
    // Groups by name (upper case first by code unit), then online devices by type, then offline.
    EXPECT_EQ("All[0]{B[1],a[1],b[1],alpha[2],mob[12],Beta[17],beta[17],zeta[3]}", Describe(m_tree));

    CDevBase* mdvr = Device(3);
    CDevBase* dvs = Device(2);
    CDevBase* offline = Device(1);
    auto data = [](CDevBase* d) { return reinterpret_cast<LPARAM>(d); };
    EXPECT_LT(CDevListenerRegistry::CompareTreeItems(data(dvs), data(offline)), 0);
    EXPECT_LT(CDevListenerRegistry::CompareTreeItems(data(mdvr), data(dvs)), 0);
    EXPECT_GT(CDevListenerRegistry::CompareTreeItems(data(dvs), data(mdvr)), 0);
    LPARAM group = reinterpret_cast<LPARAM>(CDevStore::GetInstance().FindGroup(9));
    EXPECT_LT(CDevListenerRegistry::CompareTreeItems(group, data(mdvr)), 0);
    EXPECT_GT(CDevListenerRegistry::CompareTreeItems(data(mdvr), group), 0);
}

TEST_F(DevTreesTest, DeviceAndChannelIcons)
{
    Seed({MakeRecord(1, "1", "m", 1, 0, 1), MakeRecord(2, "2", "p", 2, 0, 1), MakeRecord(3, "3", "d", 3, 0, 1)});
    struct Case {
        int id, online, alarm, showAlarm, icon;
    } cases[] = {
        {1, 0, 0, 1, 3},  {1, 1, 0, 1, 2},  {1, 1, 1, 1, 4},  {1, 1, 1, 0, 2},  {1, 0, 1, 1, 3},  {2, 0, 0, 1, 13},
        {2, 1, 0, 1, 12}, {2, 1, 1, 1, 14}, {3, 0, 0, 1, 16}, {3, 1, 0, 1, 17}, {3, 1, 1, 1, 18}, {3, 1, 1, 0, 17},
    };
    for (const Case& c : cases) {
        CDevBase* d = Device(c.id);
        d->SetOnline(c.online);
        d->SetAlarmFlag(c.alarm);
        EXPECT_EQ(c.icon, CDevListenerRegistry::GetDeviceIconIndex(d, c.showAlarm))
            << c.id << " " << c.online << c.alarm << c.showAlarm;
    }

    auto& rec = DevTreeFake::Recordings();
    rec[{1, 0, 0}] = {1, 1, L"a"};
    rec[{1, 1, 0}] = {0, 1, L"b"};
    rec[{1, 2, 0}] = {1, 0, L"c"};
    // Only on the main stream: still shown (the sub stream's entry wins when both run).
    rec[{1, 3, 1}] = {1, 1, L"d"};
    rec[{1, 4, 1}] = {1, 1, L"e"};
    rec[{1, 4, 0}] = {0, 0, L"f"};
    const int expected[] = {9, 10, 11, 9, 10, 7};
    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ(expected[ch], CDevListenerRegistry::GetChannelIconIndex(Device(1), ch)) << ch;
}

TEST_F(DevTreesTest, AlarmIconOffInRebuildThenUpdateShowsIt)
{
    Seed({MakeRecord(1, "1", "m", 1, 2, 1)});
    Device(1)->SetAlarmFlag(1);
    Build(1, 0);
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree, 1);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("All[0]{m[2]{c0[7],c1[7]}}", Describe(m_tree));
    DevTreeFake::Recordings()[{1, 1, 0}] = {1, 1, L"x"};
    EXPECT_EQ(0, CDevListenerRegistry::GetInstance().UpdateDeviceItem(&m_tree, Device(1), 0));
    EXPECT_EQ("All[0]{m[4]{c0[7],c1[9]}}", Describe(m_tree));
}

TEST_F(DevTreesTest, UpdateWithStatusKeepsSiblingOrderElseResorts)
{
    Seed({MakeRecord(1, "1", "a", 1, 0, 1), MakeRecord(2, "2", "b", 1, 0, 1)});
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 0, 1, &m_parent, 0);
    registry.RebuildAll();
    EXPECT_EQ("All[0]{a[2],b[2]}", Describe(m_tree));
    Device(1)->SetOnline(0);
    EXPECT_EQ(1, registry.UpdateDeviceItem(&m_tree, Device(1), 1));
    EXPECT_EQ("All[0]{a[3],b[2]}", Describe(m_tree));
    // Icon unchanged: nothing to sort, even with status 0.
    EXPECT_EQ(0, registry.UpdateDeviceItem(&m_tree, Device(1), 0));
    EXPECT_EQ("All[0]{a[3],b[2]}", Describe(m_tree));
    Device(1)->SetOnline(1);
    registry.UpdateDeviceItem(&m_tree, Device(1), 0);
    Device(1)->SetOnline(0);
    HTREEITEM selected = registry.FindDeviceItem(&m_tree, 2);
    m_tree.SelectItem(selected);
    registry.NotifyDeviceChanged(Device(1), 0, 0);
    EXPECT_EQ("All[0]{b[2],a[3]}", Describe(m_tree));
    EXPECT_EQ(selected, m_tree.GetSelectedItem());
    EXPECT_EQ(0, registry.UpdateDeviceItem(&m_tree, Device(99), 0));
}

TEST_F(DevTreesTest, AlarmOnlyTreeGainsAndLosesDevices)
{
    Seed({MakeRecord(1, "1", "a", 1, 1, 1, 5), MakeRecord(2, "2", "b", 1, 1, 1, 0)}, {MakeGroup(5, "G", 0)});
    Device(2)->SetAlarmFlag(1);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"Alarms", 1, 1, &m_parent, 1);
    registry.RebuildAll();
    EXPECT_EQ("Alarms[0]{G[1],b[4]{c0[7]}}", Describe(m_tree));

    Device(1)->SetAlarmFlag(1);
    registry.NotifyDeviceChanged(Device(1), 1, 0);
    EXPECT_EQ("Alarms[0]{G[1]{a[4]},b[4]{c0[7]}}", Describe(m_tree));
    Device(1)->SetAlarmFlag(0);
    registry.NotifyDeviceChanged(Device(1), 1, 0);
    Device(2)->SetAlarmFlag(0);
    registry.NotifyDeviceChanged(Device(2), 1, 0);
    EXPECT_EQ("Alarms[0]{G[1]}", Describe(m_tree));
    // Found again after it left: the index follows the removals.
    Device(2)->SetAlarmFlag(1);
    registry.NotifyDeviceChanged(Device(2), 1, 0);
    EXPECT_EQ("Alarms[0]{G[1],b[4]}", Describe(m_tree));
}

TEST_F(DevTreesTest, ListListenerPurgesVanishedRowsAndSetsIcons)
{
    Seed({MakeRecord(3, "3", "c", 1, 0, 1), MakeRecord(4, "4", "d", 1, 0, 1), MakeRecord(5, "5", "e", 2, 0, 1)});
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &m_parent, 2));
    m_list.InsertColumn(0, L"name", LVCFMT_LEFT, 100);
    for (int id = 3; id <= 5; ++id) {
        int row = m_list.InsertItem(m_list.GetItemCount(), L"row");
        m_list.SetItemData(row, id);
    }
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterList(&m_list, &m_parent);
    Seed({MakeRecord(5, "5", "e", 2, 0, 0)});
    Device(5)->SetOnline(0);
    registry.NotifyDeviceChanged(Device(5), 0, 0);
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = 2;
    m_list.SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(13, item.iImage);
    // Rows of gone devices stay until the listener is rebuilt.
    EXPECT_EQ(3, m_list.GetItemCount());
    registry.RebuildAll();
    ASSERT_EQ(1, m_list.GetItemCount());
    EXPECT_EQ(5u, m_list.GetItemData(0));
    size_t before = registry.GetListenerCount();
    registry.Unregister(&m_list);
    registry.Unregister(&m_list);
    EXPECT_EQ(before - 1, registry.GetListenerCount());
}

TEST_F(DevTreesTest, RegisteringIndexesAnExistingTree)
{
    Seed({MakeRecord(1, "1", "a", 1, 0, 1, 4)}, {MakeGroup(4, "G", 0)});
    Build(0);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    HTREEITEM walked = registry.FindDeviceItem(&m_tree, 1);
    HTREEITEM group = registry.FindGroupItem(&m_tree, 4);
    ASSERT_NE(nullptr, walked);
    registry.RegisterTree(&m_tree, L"All", 0, 1, &m_parent, 0);
    EXPECT_EQ(walked, registry.FindDeviceItem(&m_tree, 1));
    EXPECT_EQ(group, registry.FindGroupItem(&m_tree, 4));
}

TEST_F(DevTreesTest, CheckBoxTreesGiveRootGroupsAndDevicesABoxButNotChannels)
{
    Seed({MakeRecord(1, "1", "a", 1, 1, 1, 4)}, {MakeGroup(4, "G", 0)});
    HIMAGELIST states = ImageList_Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 4);
    m_tree.SetImageList(states, TVSIL_STATE);
    Build();
    HTREEITEM root = m_tree.GetRootItem();
    HTREEITEM group = m_tree.GetChildItem(root);
    HTREEITEM device = m_tree.GetChildItem(group);
    EXPECT_EQ(INDEXTOSTATEIMAGEMASK(1), m_tree.GetItemState(root, TVIS_STATEIMAGEMASK));
    EXPECT_EQ(INDEXTOSTATEIMAGEMASK(1), m_tree.GetItemState(group, TVIS_STATEIMAGEMASK));
    EXPECT_EQ(INDEXTOSTATEIMAGEMASK(1), m_tree.GetItemState(device, TVIS_STATEIMAGEMASK));
    EXPECT_EQ(0u, m_tree.GetItemState(m_tree.GetChildItem(device), TVIS_STATEIMAGEMASK));
    m_tree.SetImageList(static_cast<HIMAGELIST>(nullptr), TVSIL_STATE);
    ImageList_Destroy(states);
}

// Whatever the parents a server sends, every device of the store gets exactly one item, and so does
// every group but one with the root's own id: what no walk from the root reaches hangs below the root
// (a ring of parents by its lowest id), and the root's and the groups' counts add up to the store's.
TEST_F(DevTreesTest, EveryDeviceAndGroupGetsOneItemWhateverItsParents)
{
    const struct {
        const char* name;
        std::vector<GPSGroupInfo> groups;
        std::vector<DevInfoRecord> devices;
        const char* expected;
    } cases[] = {
        {"a parent the list does not hold",
         {MakeGroup(1, "A", 99), MakeGroup(2, "B", 1)},
         {MakeRecord(1, "1", "d1", 1, 0, 1, 2)},
         "All(1/1)[0]{A(1/1)[1]{B(1/1)[1]{d1[2]}}}"},
        {"a ring of parents with a group below it",
         {MakeGroup(6, "R6", 5), MakeGroup(5, "R5", 6), MakeGroup(7, "G7", 6)},
         {MakeRecord(1, "1", "d6", 1, 0, 1, 6), MakeRecord(2, "2", "d7", 1, 0, 0, 7)},
         "All(1/2)[0]{R5(1/2)[1]{R6(1/2)[1]{G7(0/1)[1]{d7[3]},d6[2]}}}"},
        {"a group that is its own parent",
         {MakeGroup(8, "Self", 8)},
         {MakeRecord(1, "1", "d8", 1, 0, 1, 8)},
         "All(1/1)[0]{Self(1/1)[1]{d8[2]}}"},
        {"devices in groups the list does not hold",
         {MakeGroup(1, "A", 0)},
         {MakeRecord(1, "1", "d1", 1, 0, 1, 1), MakeRecord(2, "2", "d42", 1, 0, 1, 42)},
         "All(2/2)[0]{A(1/1)[1]{d1[2]},d42[2]}"},
        {"a list with no groups",
         {},
         {MakeRecord(1, "1", "d1", 1, 0, 1, 1), MakeRecord(2, "2", "d2", 1, 0, 0, 2)},
         "All(1/2)[0]{d1[2],d2[3]}"},
        {"a group with the root's id",
         {MakeGroup(0, "Zero", 0), MakeGroup(1, "A", 0)},
         {MakeRecord(1, "1", "d0", 1, 0, 1, 0), MakeRecord(2, "2", "d1", 1, 0, 1, 1)},
         "All(2/2)[0]{A(1/1)[1]{d1[2]},d0[2]}"},
        {"a group with the root's id below a group",
         {MakeGroup(1, "A", 0), MakeGroup(0, "Zero", 1)},
         {MakeRecord(1, "1", "d0", 1, 0, 1, 0), MakeRecord(2, "2", "d1", 1, 0, 1, 1)},
         "All(2/2)[0]{A(1/1)[1]{d1[2]},d0[2]}"},
    };
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 0, 1, &m_parent, 0);
    registry.ShowTreeCounts(&m_tree);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevStore::GetInstance().DeleteAll();
        Seed(c.devices, c.groups);
        registry.RebuildAll();
        EXPECT_EQ(c.expected, Describe(m_tree));
        const CDevTreeListener* listener = registry.FindTreeListener(&m_tree);
        ASSERT_NE(nullptr, listener);
        EXPECT_EQ(static_cast<size_t>(CDevStore::GetInstance().GetDeviceCount()), listener->m_deviceItems.size());
        for (const auto& d : c.devices)
            EXPECT_NE(nullptr, registry.FindDeviceItem(&m_tree, d.nID)) << d.nID;
    }
}

// Groups nested 10,000 deep (a list of about 1 MB) build, count, index and search without the
// thread's own stack: each walk keeps its own.
TEST_F(DevTreesTest, GroupsTenThousandDeepBuildCountIndexAndSearch)
{
    const int levels = 10000;
    SeedChain(levels);
    Build(1);
    HTREEITEM deep = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree, 1);
    ASSERT_NE(nullptr, deep) << "found by a walk of the tree";
    int depth = 0;
    for (HTREEITEM up = m_tree.GetParentItem(deep); up; up = m_tree.GetParentItem(up))
        ++depth;
    EXPECT_EQ(levels + 1, depth);
    EXPECT_NE(nullptr, m_tree.GetChildItem(deep)) << "its channel";

    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 1, 1, &m_parent, 0);
    EXPECT_EQ(deep, registry.FindDeviceItem(&m_tree, 1)) << "indexed";
    EXPECT_NE(nullptr, registry.FindGroupItem(&m_tree, levels));
    registry.ShowTreeCounts(&m_tree);
    registry.RebuildAll();
    EXPECT_EQ(CString(L"All(1/2)"), m_tree.GetItemText(m_tree.GetRootItem()));
    HTREEITEM bottom = registry.FindGroupItem(&m_tree, levels);
    ASSERT_NE(nullptr, bottom);
    EXPECT_EQ(CString(L"L10000(1/1)"), m_tree.GetItemText(bottom));
    EXPECT_EQ(levels, static_cast<int>(registry.FindTreeListener(&m_tree)->m_groupItems.size()));
}

// A chain of groups 30,000 deep rebuilds and goes with its window. The tree control deletes an item's
// children by recursion: a chain that deep took the deletion past the thread's stack, and the program
// did not end after its main window was closed.
TEST_F(DevTreesTest, GroupsThirtyThousandDeepRebuildAndGoWithTheirWindow)
{
    const int levels = 30000;
    SeedChain(levels);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 1, 1, &m_parent, 0);
    auto depthOfDeep = [&] {
        int depth = 0;
        HTREEITEM deep = registry.FindDeviceItem(&m_tree, 1);
        for (HTREEITEM up = deep ? m_tree.GetParentItem(deep) : nullptr; up; up = m_tree.GetParentItem(up))
            ++depth;
        return depth;
    };
    registry.RebuildAll();
    EXPECT_EQ(levels + 1, depthOfDeep());
    registry.RebuildAll();
    EXPECT_EQ(levels + 1, depthOfDeep()) << "the second rebuild deleted the first one's items";
    EXPECT_EQ(static_cast<UINT>(1 + levels + 2 + 1), m_tree.GetCount()) << "root, groups, devices, a channel";
    registry.Unregister(&m_tree);
    m_tree.DestroyWindow();
    EXPECT_EQ(nullptr, m_tree.GetSafeHwnd());
}

// A large fleet's tree is made a slice at a time from the message loop, its groups as well as its
// devices (a fleet of 100,000 or a chain of groups thousands deep kept the window from answering for
// seconds in one message): the rebuild returns with the root alone, a message posted then is handled
// before the groups are made, and at the end every group hangs below its parent's item and every
// device has its item.
TEST_F(DevTreesTest, ALargeFleetsGroupsAndDevicesAreMadeBetweenMessages)
{
    const int groupCount = 3000, devices = 4200;
    std::vector<GPSGroupInfo> groups;
    for (int g = 1; g <= groupCount; ++g)
        groups.push_back(MakeGroup(g, "G" + std::to_string(g), g <= 5 ? 0 : g / 2));
    std::vector<DevInfoRecord> records;
    for (int id = 1; id <= devices; ++id)
        records.push_back(MakeRecord(id, "N" + std::to_string(id), "V" + std::to_string(id), 1, 1, id % 2,
                                     1 + (id * 7) % groupCount));
    Seed(records, groups);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 1, 1, &m_parent, 0);
    registry.ShowTreeCounts(&m_tree);
    registry.RebuildAll();
    EXPECT_TRUE(registry.IsFilling(&m_tree));
    EXPECT_EQ(1u, m_tree.GetCount()) << "the groups wait for the message loop";
    EXPECT_EQ(CString(L"All(2100/4200)"), m_tree.GetItemText(m_tree.GetRootItem()));
    const UINT probe = WM_APP + 67;
    ASSERT_TRUE(PostMessageW(m_parent.GetSafeHwnd(), probe, 0, 0));
    UINT countAtProbe = 0;
    bool probed = false;
    MSG msg;
    for (DWORD started = GetTickCount(); registry.IsFilling(&m_tree) && GetTickCount() - started < 60000;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == probe && !probed) {
                probed = true;
                countAtProbe = m_tree.GetCount();
            }
            DispatchMessageW(&msg);
        }
        Sleep(1);
    }
    EXPECT_TRUE(probed);
    EXPECT_LT(countAtProbe, static_cast<UINT>(1 + groupCount)) << "the probe waited for every group";
    ASSERT_FALSE(registry.IsFilling(&m_tree));
    EXPECT_EQ(static_cast<UINT>(1 + groupCount + devices), m_tree.GetCount());
    const CDevTreeListener* listener = registry.FindTreeListener(&m_tree);
    ASSERT_EQ(static_cast<size_t>(groupCount), listener->m_groupItems.size());
    for (int g = 1; g <= groupCount; ++g) {
        const int parent = g <= 5 ? 0 : g / 2;
        HTREEITEM above = parent ? listener->m_groupItems.at(parent) : m_tree.GetRootItem();
        ASSERT_EQ(above, m_tree.GetParentItem(listener->m_groupItems.at(g))) << g;
    }
    for (int id = 1; id <= devices; id += 97) {
        HTREEITEM item = listener->m_deviceItems.at(id);
        ASSERT_NE(nullptr, item) << id;
        EXPECT_EQ(listener->m_groupItems.at(1 + (id * 7) % groupCount), m_tree.GetParentItem(item)) << id;
    }
    EXPECT_EQ(CString(L"All(2100/4200)"), m_tree.GetItemText(m_tree.GetRootItem()));
    EXPECT_TRUE(m_tree.GetItemState(m_tree.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

// A tree of more than 4,096 devices makes its device items a slice at a time from the message loop, and
// a device's channel items when the device first expands: each would cost the tree control a scan of
// every item made before it. Until then the device shows its expand button; the items it gets are the
// ones a small tree makes at once. Its groups stay closed.
TEST_F(DevTreesTest, ALargeTreeMakesADevicesChannelsWhenItFirstExpands)
{
    const int devices = 4100;
    std::vector<DevInfoRecord> records;
    for (int id = 1; id <= devices; ++id)
        records.push_back(MakeRecord(id, "N" + std::to_string(id), "V" + std::to_string(id), 1, 3, 1, 1 + id % 10));
    std::vector<GPSGroupInfo> groups;
    for (int g = 1; g <= 10; ++g)
        groups.push_back(MakeGroup(g, "G" + std::to_string(g), 0));
    Seed(records, groups);
    DevTreeFake::Recordings()[{5, 1, 0}] = {1, 1, L"x"};
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RegisterTree(&m_tree, L"All", 1, 1, &m_parent, 0);
    registry.ShowTreeCounts(&m_tree);
    registry.RebuildAll();
    // The root at once, with the counts of all the devices; the groups and then the devices a slice at a
    // time from the message loop, each counted meanwhile.
    EXPECT_EQ(1, m_tree.GetCount());
    EXPECT_TRUE(registry.IsFilling(&m_tree));
    EXPECT_EQ(static_cast<size_t>(devices), registry.FindTreeListener(&m_tree)->m_deviceItems.size());
    EXPECT_EQ(CString(L"All(4100/4100)"), m_tree.GetItemText(m_tree.GetRootItem()));
    // Asked for, a waiting device is made at once with its group; a group that expands makes its own.
    HTREEITEM asked = registry.FindDeviceItem(&m_tree, 12);
    ASSERT_NE(nullptr, asked);
    EXPECT_EQ(CString(L"V12"), m_tree.GetItemText(asked));
    HTREEITEM second = registry.FindGroupItem(&m_tree, 2);
    m_tree.Expand(second, TVE_EXPAND);
    EXPECT_EQ(1 + 10 + 2 * 410, m_tree.GetCount());
    EXPECT_EQ(410, [&] {
        int n = 0;
        for (HTREEITEM child = m_tree.GetChildItem(second); child; child = m_tree.GetNextSiblingItem(child))
            ++n;
        return n;
    }());
    MSG msg;
    for (DWORD started = GetTickCount(); registry.IsFilling(&m_tree) && GetTickCount() - started < 30000;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(1);
    }
    EXPECT_FALSE(registry.IsFilling(&m_tree));
    EXPECT_EQ(1 + 10 + devices, m_tree.GetCount()) << "no channel items yet";
    EXPECT_EQ(CString(L"All(4100/4100)"), m_tree.GetItemText(m_tree.GetRootItem()));
    // Expanded, every item would be measured as the tree shows: the groups wait for the operator.
    EXPECT_TRUE(m_tree.GetItemState(m_tree.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
    HTREEITEM group = registry.FindGroupItem(&m_tree, 1);
    ASSERT_NE(nullptr, group);
    EXPECT_FALSE(m_tree.GetItemState(group, TVIS_EXPANDED) & TVIS_EXPANDED);
    auto children = [&](HTREEITEM item) {
        TVITEMW tv = {};
        tv.mask = TVIF_CHILDREN;
        tv.hItem = item;
        m_tree.GetItem(&tv);
        return tv.cChildren;
    };
    HTREEITEM five = registry.FindDeviceItem(&m_tree, 5);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(nullptr, m_tree.GetChildItem(five));
    EXPECT_EQ(1, children(five)) << "the expand button shows";

    m_tree.Expand(five, TVE_EXPAND);
    EXPECT_EQ("V5[2]{c0[7],c1[9],c2[7]}", Describe(m_tree, five));
    EXPECT_TRUE(m_tree.GetItemState(five, TVIS_EXPANDED) & TVIS_EXPANDED);
    m_tree.Expand(five, TVE_COLLAPSE);
    m_tree.Expand(five, TVE_EXPAND);
    EXPECT_EQ("V5[2]{c0[7],c1[9],c2[7]}", Describe(m_tree, five)) << "made once";

    // A channel item made meanwhile (a channel change) gives way to the whole set, in order.
    HTREEITEM six = registry.FindDeviceItem(&m_tree, 6);
    TVINSERTSTRUCTW ins = {};
    ins.hParent = six;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(L"Channel 3");
    ins.item.iImage = ins.item.iSelectedImage = 7;
    ins.item.lParam = 2;
    m_tree.InsertItem(&ins);
    m_tree.Expand(six, TVE_EXPAND);
    EXPECT_EQ("V6[2]{c0[7],c1[7],c2[7]}", Describe(m_tree, six));

    // The icons of channels not made yet are nothing to update; once made they follow the registry.
    HTREEITEM seven = registry.FindDeviceItem(&m_tree, 7);
    DevTreeFake::Recordings()[{7, 0, 0}] = {0, 1, L"y"};
    registry.NotifyDeviceChanged(Device(7), 0, 0);
    EXPECT_EQ(nullptr, m_tree.GetChildItem(seven));
    m_tree.Expand(seven, TVE_EXPAND);
    EXPECT_EQ("V7[2]{c0[10],c1[7],c2[7]}", Describe(m_tree, seven));
    DevTreeFake::Recordings().erase({7, 0, 0});
    registry.NotifyDeviceChanged(Device(7), 0, 0);
    EXPECT_EQ("V7[2]{c0[7],c1[7],c2[7]}", Describe(m_tree, seven));
}
}
