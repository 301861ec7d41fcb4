// The device tree panel against recording implementations of the program's windows: the open
// rules, drag data, check boxes, selection fan-out, search box, counts and the key filter.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <ctime>
#include "cdialog.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevtree.h"

using namespace DevTest;
using DevTreeFake::Narrow;
using Calls = std::vector<std::string>;

namespace {
// Stands in for the panel with its two ways of talking to the user replaced: the prompt returns
// promptAnswer at once instead of waiting for a click, and message texts are collected. The
// counters let a test tell "asked and refused" from "never asked".
class TestPanel : public CDlgDevTree {
public:
    explicit TestPanel(CWnd* parent) : CDlgDevTree(parent) {}
    INT_PTR RunFocusPrompt() override
    {
        ++prompts;
        return promptAnswer;
    }
    void ShowTextMessage(const CString& text) override { messages.push_back(Narrow(text)); }

    int prompts = 0;
    INT_PTR promptAnswer = IDOK;
    Calls messages;
};

// A top-level dialog that counts what its dialog manager would end it with.
class HostDialog : public CDialog {
public:
    HostDialog() : CDialog(IDD_GROUPNAME) {}
    // Neither override calls its base, so an OK or Cancel that reaches the host leaves it open and
    // only raises the count; a test then compares ends with 0.
    void OnOK() override { ++ends; }
    void OnCancel() override { ++ends; }
    int ends = 0;
};

// Gives each test a fresh device store, recording host windows and a real dialog to hold the
// panel. The panel is not made in SetUp: a test first changes the store or the host's flags, then
// calls Open.
class DevTreePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        DevTreeFake::InstallRealtimeReads();
        DevTreeFake::Recordings().clear();
        m_host.grid = &m_grid;
        m_host.events = &m_events;
        m_host.Install();
        // The store is a singleton shared by all tests of the process, so leftovers go before the
        // default devices come in.
        CDevStore::GetInstance().DeleteAll();
        // The last four numbers of a record are type, channel count, online flag and group. Device
        // 7 is thus type 1 with three channels, online, in group 2; device 9 is type 3 with one
        // channel, offline, in group 0.
        MergeRecords(CDevStore::GetInstance(),
                     {MakeRecord(7, "M7", "Bus", 1, 3, 1, 2), MakeRecord(8, "P8", "Phone", 2, 2, 1, 2),
                      MakeRecord(9, "D9", "Gate", 3, 1, 0, 0)},
                     {MakeGroup(2, "North", 0)});
    }
    void TearDown() override
    {
        // The panel is a child of the dialog, so it goes first, while the host roles and the
        // devices it refers to still exist. The pointer is null when a test ended before Open made
        // the panel.
        if (m_panel) {
            m_panel->DestroyWindow();
            m_panel.reset();
        }
        m_dialog.DestroyWindow();
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    // Shows the dialog and the panel and starts the panel. Devices and flags that should count
    // from the start must be set before this call, and item handles can be looked up only after
    // it.
    void Open()
    {
        ASSERT_TRUE(m_dialog.Create(IDD_GROUPNAME, nullptr));
        m_dialog.MoveWindow(0, 0, 300, 600);
        m_dialog.ShowWindow(SW_SHOW);
        m_panel.reset(new TestPanel(&m_dialog));
        ASSERT_TRUE(m_panel->Create(CDlgDevTree::IDD, &m_dialog));
        m_panel->MoveWindow(0, 0, 260, 560);
        m_panel->ShowWindow(SW_SHOW);
        m_panel->Start();
        // Its sync would tick the online vehicles' boxes whenever a later pump finds it due.
        m_panel->KillTimer(CDlgDevTree::kTimerFeeds);
        // Calls recorded while the panel started are dropped, so the expectations list just what
        // the test itself caused.
        m_host.calls.clear();
        m_events.calls.clear();
    }
    CTreeCtrl& Tree() { return m_panel->GetTree(); }
    HTREEITEM DeviceItem(int id) { return CDevListenerRegistry::GetInstance().FindDeviceItem(&Tree(), id); }
    // The index is the item's position among the device's children, counted from 0. Running past
    // the last sibling gives null.
    HTREEITEM Channel(int id, int index)
    {
        HTREEITEM item = Tree().GetChildItem(DeviceItem(id));
        for (int i = 0; i < index && item; ++i)
            item = Tree().GetNextSiblingItem(item);
        return item;
    }
    // Sends the panel the notification the tree would send. NMHDR holds no position, so the
    // selected item decides what opens and a test must select it first.
    void DoubleClick()
    {
        NMHDR hdr = {Tree().GetSafeHwnd(), IDC_DEVTREE_TREE, static_cast<UINT>(NM_DBLCLK)};
        EXPECT_EQ(0, m_panel->SendMessage(WM_NOTIFY, IDC_DEVTREE_TREE, reinterpret_cast<LPARAM>(&hdr)));
    }
    // Asks the panel for an item's drag data: 0 with a filled structure on success, -1 when the
    // drag is refused. The buffer passes to the caller, which frees it here with delete[]. A
    // payload is two 32-bit integers, hence the 8 bytes; with no data, values stays empty.
    LRESULT Drag(HTREEITEM item, std::vector<int32_t>& values, UINT& format)
    {
        TreeDragData data = {nullptr, 0, 0};
        LRESULT r = m_panel->SendMessage(WM_DEVTREE_BEGIN_DRAG, reinterpret_cast<WPARAM>(item),
                                         reinterpret_cast<LPARAM>(&data));
        values.clear();
        if (data.pData && data.nSize == 8) {
            values.resize(2);
            memcpy(values.data(), data.pData, 8);
        }
        format = data.nFormat;
        delete[] data.pData;
        return r;
    }

    DevTreeFake::RecordingRoles m_host;
    DevTreeFake::RecordingGrid m_grid;
    DevTreeFake::RecordingEvents m_events;
    HostDialog m_dialog;
    // Declared last and so destroyed first, before the dialog it points to and the recorders.
    std::unique_ptr<TestPanel> m_panel;
};

// The rules are tried in order: a window that shows the channel, then a free window, then the
// active one. For the active window coverTip outranks cover: "prompt yes" replaces it although
// cover is 0, and "prompt no" leaves it alone although cover is 1. Only with coverTip 0 does cover
// decide, without a prompt.
TEST_F(DevTreePanelTest, OpenRules)
{
    Open();
    struct Case {
        const char* name;
        // shownIn is the number of the window that shows the channel, 0 for none; it returns in
        // the message text, as in "Window 3 shows it".
        int shownIn, freeWindows, coverTip, cover;
        INT_PTR answer;
        Calls calls;
        Calls messages;
        int prompts;
    } cases[] = {
        {"shown already", 3, 1, 1, 1, IDOK, {}, {"Window 3 shows it"}, 0},
        {"free window", 0, 1, 1, 1, IDOK, {"free 7/2/1"}, {}, 0},
        {"prompt yes", 0, 0, 1, 0, IDOK, {"active 7/2/1"}, {}, 1},
        {"prompt no", 0, 0, 1, 1, IDCANCEL, {}, {}, 1},
        {"silent replace", 0, 0, 0, 1, IDOK, {"active 7/2/1"}, {}, 0},
        {"nothing", 0, 0, 0, 0, IDOK, {}, {}, 0},
    };
    for (const Case& c : cases) {
        m_grid.calls.clear();
        m_grid.shown.clear();
        // An entry is made only for a real window number, so that 0 means absent from the map.
        if (c.shownIn)
            m_grid.shown[{7, 2, 1}] = c.shownIn;
        m_grid.freeWindows = c.freeWindows;
        m_host.coverTip = c.coverTip;
        m_host.cover = c.cover;
        m_panel->promptAnswer = c.answer;
        m_panel->prompts = 0;
        m_panel->messages.clear();
        m_panel->OpenChannel(7, 2, 1);
        EXPECT_EQ(c.calls, m_grid.calls) << c.name;
        EXPECT_EQ(c.messages, m_panel->messages) << c.name;
        EXPECT_EQ(c.prompts, m_panel->prompts) << c.name;
    }
}

TEST_F(DevTreePanelTest, DoubleClickOpensChannelsByDeviceType)
{
    Open();
    // This flag sets the last number of the opened address: the calls here end in /1, while the
    // expired devices test leaves it alone and gets /0.
    m_host.dragMainStream = 1;
    // With both cover settings off, only free windows can take a channel, and no prompt can appear
    // in the loop.
    m_host.coverTip = 0;
    m_host.cover = 0;
    struct Case {
        const char* name;
        HTREEITEM item;
        int freeWindows;
        Calls calls;
    } cases[] = {
        {"channel", Channel(7, 1), 4, {"free 7/1/1"}},
        // Channel 1 is shown already: the others go to free windows, no message in the loop.
        {"type 1 device", DeviceItem(7), 4, {"free 7/0/1", "free 7/2/1"}},
        {"type 2 device", DeviceItem(8), 4, {"free 8/0/1"}},
        {"type 3 device", DeviceItem(9), 4, {"free 9/0/1"}},
        {"group", Tree().GetParentItem(DeviceItem(7)), 4, {}},
        {"root", Tree().GetRootItem(), 4, {}},
    };
    for (const Case& c : cases) {
        m_grid.calls.clear();
        // Channel 1 of device 7 counts as shown in window 2. A type 1 device opens its remaining
        // channels, 0 and 2; the type 2 device opens channel 0 alone although it has two.
        m_grid.shown = {{{7, 1, 1}, 2}};
        m_grid.freeWindows = c.freeWindows;
        // The channel case needs its own channel not yet shown, or it would end in the "shows it"
        // message instead of a call.
        if (c.item == Channel(7, 1))
            m_grid.shown.clear();
        Tree().SelectItem(c.item);
        DoubleClick();
        EXPECT_EQ(c.calls, m_grid.calls) << c.name;
    }
    EXPECT_TRUE(m_panel->messages.empty());
    // A device without free windows replaces the active one only with PREVIDEOCOVER.
    m_grid.calls.clear();
    m_grid.shown.clear();
    m_grid.freeWindows = 0;
    m_host.cover = 1;
    Tree().SelectItem(DeviceItem(9));
    DoubleClick();
    EXPECT_EQ(Calls({"active 9/0/1"}), m_grid.calls);
    // Without the preview right nothing opens.
    m_grid.calls.clear();
    m_host.preview = false;
    // Device 9 is still selected and cover is still 1, so the same double click would open it
    // again; the missing right alone makes the difference.
    DoubleClick();
    EXPECT_TRUE(m_grid.calls.empty());
    EXPECT_EQ(1, m_host.deniedChecks);
}

TEST_F(DevTreePanelTest, ExpiredDevicesOpenNothing)
{
    DevInfoRecord expired = MakeRecord(10, "E10", "Old", 1, 2, 1, 0);
    // The record's fields are written by byte offset. The time lies 30 days back, 2,592,000
    // seconds, which no time zone shift or rounding to days can make up for. The assertion on
    // IsServiceExpired confirms that both writes took effect before the panel is tried.
    PutU8(&expired, 216, 1);
    PutI32(&expired, 220, static_cast<int32_t>(time(nullptr) - 30 * 86400));
    MergeRecords(CDevStore::GetInstance(), {expired, MakeRecord(7, "M7", "Bus", 1, 3, 1, 0)});
    ASSERT_TRUE(CDevStore::GetInstance().FindById(10)->IsServiceExpired());
    Open();
    // Free windows are available, so an empty call list comes from the expiry and not from a lack
    // of room.
    m_grid.freeWindows = 4;
    for (HTREEITEM item : {DeviceItem(10), Channel(10, 1)}) {
        Tree().SelectItem(item);
        DoubleClick();
    }
    EXPECT_TRUE(m_grid.calls.empty());
    // The counterpart: a device that has not expired opens under the same settings, which shows
    // that the double click itself works.
    Tree().SelectItem(Channel(7, 1));
    DoubleClick();
    EXPECT_EQ(Calls({"free 7/1/0"}), m_grid.calls);
}

// In the node format the first number is the kind of item, 1 root, 2 group, 3 device, and the
// second its id, 0 for the root. The channel format carries device id and channel index instead,
// so {7, 2} means something different in each and the receiver must look at the format first.
TEST_F(DevTreePanelTest, DragDataForEveryItemKind)
{
    Open();
    // Registering the same name again returns the same format number, so the test gets the panel's
    // value from the name alone.
    const UINT node = RegisterClipboardFormatW(L"V_DEV_NODE_DRAG");
    const UINT channel = RegisterClipboardFormatW(L"V_DEV_CHN_DRAG");
    struct Case {
        const char* name;
        HTREEITEM item;
        UINT format;
        std::vector<int32_t> values;
    } cases[] = {
        {"root", Tree().GetRootItem(), node, {1, 0}},
        {"group", Tree().GetParentItem(DeviceItem(7)), node, {2, 2}},
        {"device", DeviceItem(8), node, {3, 8}},
        {"channel", Channel(7, 2), channel, {7, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> values;
        UINT format = 0;
        EXPECT_EQ(0, Drag(c.item, values, format)) << c.name;
        EXPECT_EQ(c.format, format) << c.name;
        EXPECT_EQ(c.values, values) << c.name;
    }
    m_host.preview = false;
    std::vector<int32_t> values;
    UINT format = 0;
    EXPECT_EQ(-1, Drag(DeviceItem(7), values, format));
    EXPECT_TRUE(values.empty());
}

// State image 1 is unchecked and 3 is checked. The root's tick reaches device 7, then the group's
// untick clears it again; device 8 is ticked last by itself. Four changes give exactly four calls,
// though the first two altered several items.
TEST_F(DevTreePanelTest, CheckBoxesTellTheEventPanel)
{
    Open();
    CDragCheckTreeCtrl& tree = m_panel->GetTree();
    auto set = [&](HTREEITEM item, int index) {
        tree.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(index), TVIS_STATEIMAGEMASK, TRUE);
    };
    HTREEITEM group = tree.GetParentItem(DeviceItem(7));
    set(tree.GetRootItem(), 3);
    set(group, 1);
    set(DeviceItem(9), 1);
    set(DeviceItem(8), 3);
    // The root's and the group's states were pushed to their devices without announcing each.
    EXPECT_EQ(kTreeUnchecked, GetTreeCheckIndex(tree, DeviceItem(7)));
    EXPECT_EQ(kTreeChecked, GetTreeCheckIndex(tree, DeviceItem(8)));
    // Channels have no box, and the state pushed down from the root and the group does not give
    // them one.
    EXPECT_EQ(kTreeNoCheck, GetTreeCheckIndex(tree, Channel(7, 0)));
    // A channel announces nothing, whatever its state.
    set(Channel(7, 0), 3);
    EXPECT_EQ(Calls({"all", "group- 2", "remove 9", "add 8/1"}), m_events.calls);
}

TEST_F(DevTreePanelTest, FlagFiveOffLeavesNoCheckBoxes)
{
    // Must be off before Open, because the panel decides about check boxes while it is being set
    // up.
    m_host.flag5 = false;
    Open();
    CTreeCtrl& tree = Tree();
    // The boxes could come from the image list, the tree style or an item's state bits, so each is
    // checked separately.
    EXPECT_EQ(0, tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE));
    EXPECT_EQ(0u, tree.GetStyle() & TVS_CHECKBOXES);
    for (HTREEITEM item : {tree.GetRootItem(), tree.GetParentItem(DeviceItem(7)), DeviceItem(7)})
        EXPECT_EQ(0u, tree.GetItemState(item, TVIS_STATEIMAGEMASK));
}

TEST_F(DevTreePanelTest, SelectionFansOutToTheOtherWindows)
{
    Open();
    Tree().SelectItem(Channel(7, 1));
    Tree().SelectItem(DeviceItem(8));
    Tree().SelectItem(Tree().GetRootItem());
    // The root stands for no device, so the third selection adds nothing to either list.
    EXPECT_EQ(Calls({"map 7", "map 8"}), m_events.calls);
    // The search window gets the channel index as well: 1 for the selected channel, -1 when the
    // device itself is selected.
    EXPECT_EQ(Calls({"track 7", "search 7/1", "status 7", "track 8", "search 8/-1", "status 8"}), m_host.calls);
}

TEST_F(DevTreePanelTest, CountsFollowOnlineDevicesAndKeepNamesWithParentheses)
{
    std::vector<DevInfoRecord> devices;
    // In both groups the devices with i below 3 are online, three of seven, so the root shows
    // 6/14. Devices 7, 8 and 9 from SetUp are not in this list and do not count: the total is 14,
    // not 17.
    for (int i = 0; i < 7; ++i)
        devices.push_back(MakeRecord(100 + i, "N" + std::to_string(i), "V" + std::to_string(i), 1, 1, i < 3, 5));
    for (int i = 0; i < 7; ++i)
        devices.push_back(MakeRecord(200 + i, "S" + std::to_string(i), "W" + std::to_string(i), 1, 1, i < 3, 6));
    MergeRecords(CDevStore::GetInstance(), devices, {MakeGroup(5, "A (north)", 0), MakeGroup(6, "South", 0)});
    Open();
    HTREEITEM a = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 5);
    HTREEITEM south = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 6);
    EXPECT_EQ("A (north)(3/7)", Narrow(Tree().GetItemText(a)));
    EXPECT_EQ("South(3/7)", Narrow(Tree().GetItemText(south)));
    EXPECT_EQ("All(6/14)", Narrow(Tree().GetItemText(Tree().GetRootItem())));

    // One more online device for each group turns 3/7 into 4/8. The old count has to be replaced
    // without touching the name: cutting "A (north)(3/7)" at its first parenthesis would lose
    // "(north)".
    devices.push_back(MakeRecord(107, "N7", "V7", 1, 1, 1, 5));
    devices.push_back(MakeRecord(207, "S7", "W7", 1, 1, 1, 6));
    MergeRecords(CDevStore::GetInstance(), devices, {MakeGroup(5, "A (north)", 0), MakeGroup(6, "South", 0)});
    CDevListenerRegistry::GetInstance().RebuildAll();
    m_panel->NotifyDeviceChanged(CDevStore::GetInstance().FindById(107), 0, 0);
    // The rebuild makes the items anew, so the group handles are looked up again rather than
    // reused.
    a = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 5);
    south = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 6);
    EXPECT_EQ("A (north)(4/8)", Narrow(Tree().GetItemText(a)));
    EXPECT_EQ("South(4/8)", Narrow(Tree().GetItemText(south)));
}

// Groups on a ring of parents hang below the root by its lowest id, a device in a group the list does
// not hold below the root: the counts follow the items, each device counted once up to the root.
TEST_F(DevTreePanelTest, CountsFollowTheItemsOfARingAndOfUnknownGroups)
{
    // Groups 5 and 6 name each other as parent, and no group 77 exists for device 31. Device 30
    // sits in group 6, so its state shows in R6, in R5 above it and once in the root.
    MergeRecords(CDevStore::GetInstance(),
                 {MakeRecord(7, "M7", "Bus", 1, 3, 1, 2), MakeRecord(8, "P8", "Phone", 2, 2, 1, 2),
                  MakeRecord(9, "D9", "Gate", 3, 1, 0, 0), MakeRecord(30, "X30", "Ringed", 1, 1, 1, 6),
                  MakeRecord(31, "Y31", "Stray", 1, 1, 1, 77)},
                 {MakeGroup(2, "North", 0), MakeGroup(5, "R5", 6), MakeGroup(6, "R6", 5)});
    Open();
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    HTREEITEM r5 = registry.FindGroupItem(&Tree(), 5);
    HTREEITEM r6 = registry.FindGroupItem(&Tree(), 6);
    ASSERT_NE(nullptr, r5);
    ASSERT_EQ(r5, Tree().GetParentItem(r6));
    EXPECT_EQ(Tree().GetRootItem(), Tree().GetParentItem(r5));
    EXPECT_EQ(Tree().GetRootItem(), Tree().GetParentItem(DeviceItem(31)));
    // Of the five devices only 9 is offline.
    EXPECT_EQ("All(4/5)", Narrow(Tree().GetItemText(Tree().GetRootItem())));
    // The steps build on each other: 30 goes offline (4 to 3), then 31 (3 to 2, with the ring
    // unchanged), then 30 comes back (2 to 3).
    const struct {
        int id;
        int online;
        const char* r5;
        const char* r6;
        const char* root;
    } steps[] = {
        {30, 0, "R5(0/1)", "R6(0/1)", "All(3/5)"},
        {31, 0, "R5(0/1)", "R6(0/1)", "All(2/5)"},
        {30, 1, "R5(1/1)", "R6(1/1)", "All(3/5)"},
    };
    for (const auto& step : steps) {
        CDevBase* device = CDevStore::GetInstance().FindById(step.id);
        // This changes the device only; the item texts follow with NotifyDeviceChanged. No rebuild
        // happens in between, so r5 and r6 stay valid.
        device->SetOnline(step.online);
        m_panel->NotifyDeviceChanged(device, 0, 0);
        EXPECT_EQ(step.r5, Narrow(Tree().GetItemText(r5))) << step.id;
        EXPECT_EQ(step.r6, Narrow(Tree().GetItemText(r6))) << step.id;
        EXPECT_EQ(step.root, Narrow(Tree().GetItemText(Tree().GetRootItem()))) << step.id;
    }
}

// A device at the bottom of groups 10,000 deep changes the count of every group above it: the texts
// are set on a quiet tree, in seconds, where one at a time on the shown tree took minutes.
TEST_F(DevTreePanelTest, ACountChangeTenThousandGroupsDeepIsQuick)
{
    const int levels = 10000;
    std::vector<GPSGroupInfo> groups;
    // Each group's parent is the one before it and group 1 has parent 0, which makes a single
    // chain with the device in the last group.
    for (int g = 1; g <= levels; ++g)
        groups.push_back(MakeGroup(g, "L" + std::to_string(g), g - 1));
    CDevStore::GetInstance().DeleteAll();
    MergeRecords(CDevStore::GetInstance(), {MakeRecord(40, "Z40", "Deep", 1, 2, 1, levels)}, groups);
    Open();
    HTREEITEM top = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), 1);
    HTREEITEM bottom = CDevListenerRegistry::GetInstance().FindGroupItem(&Tree(), levels);
    ASSERT_NE(nullptr, bottom);
    HTREEITEM selected = Tree().GetSelectedItem();
    CDevBase* device = CDevStore::GetInstance().FindById(40);
    device->SetOnline(0);
    const DWORD started = GetTickCount();
    m_panel->NotifyDeviceChanged(device, 0, 0);
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    const DWORD took = GetTickCount() - started;
    // A wide limit: it lets slow machines pass and still catches an update that takes minutes.
    EXPECT_LT(took, 30000u);
    EXPECT_EQ("L1(0/1)", Narrow(Tree().GetItemText(top)));
    EXPECT_EQ("L10000(0/1)", Narrow(Tree().GetItemText(bottom)));
    EXPECT_EQ("All(0/1)", Narrow(Tree().GetItemText(Tree().GetRootItem())));
    // Whatever was switched off for the bulk update must be back: the root still expanded, the
    // tree visible and the selection where it was.
    EXPECT_TRUE(Tree().GetItemState(Tree().GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(::IsWindowVisible(Tree().GetSafeHwnd()));
    EXPECT_EQ(selected, Tree().GetSelectedItem());
}

TEST_F(DevTreePanelTest, SearchBoxListsMatchesAndSelectsTheDevice)
{
    Open();
    CComboBox& box = m_panel->GetSearchBox();
    // The combo box's edit field is a child window of its own. Characters go to it one by one as
    // WM_CHAR, so the panel sees the same change notices as with real typing.
    HWND edit = ::GetWindow(box.GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(nullptr, edit);
    ::SetFocus(edit);
    for (wchar_t ch : std::wstring(L" 8"))
        ::SendMessageW(edit, WM_CHAR, ch, 0);
    // The leading blank does not count: " 8" finds the device with code P8 and no other.
    ASSERT_EQ(1, box.GetCount());
    CString entry;
    box.GetLBText(0, entry);
    EXPECT_EQ("Phone(P8)", Narrow(entry));
    EXPECT_EQ(8u, box.GetItemData(0));
    box.SetCurSel(0);
    // SetCurSel sends no notification to the parent, so the test sends the one a user's choice
    // would cause.
    m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVTREE_SEARCH, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    EXPECT_EQ(DeviceItem(8), Tree().GetSelectedItem());
    // Moving the selection away first shows that CBN_SELENDOK selects the device by itself and
    // does not just find it still selected.
    Tree().SelectItem(Tree().GetRootItem());
    m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVTREE_SEARCH, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    EXPECT_EQ(DeviceItem(8), Tree().GetSelectedItem());
    EXPECT_TRUE(m_panel->GetTree().IsItemChecked(DeviceItem(8)));
    box.ShowDropDown(FALSE);

    // Nothing matches: an empty list; losing the focus keeps the typed text.
    box.SetWindowText(L"");
    // The 8 alone would match device 8; the x after it must empty the list again.
    for (wchar_t ch : std::wstring(L"8x"))
        ::SendMessageW(edit, WM_CHAR, ch, 0);
    EXPECT_EQ(0, box.GetCount());
    box.ShowDropDown(FALSE);
    m_panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVTREE_SEARCH, CBN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    CString typed;
    box.GetWindowText(typed);
    EXPECT_EQ("8x", Narrow(typed));
}

// A dialog manager turns these keys into Cancel and OK, which would end the host or hide the panel
// while the user is only typing.
TEST_F(DevTreePanelTest, EscapeAndReturnInTheSearchBoxKeepThePanel)
{
    Open();
    HWND edit = ::GetWindow(m_panel->GetSearchBox().GetSafeHwnd(), GW_CHILD);
    ::SetFocus(edit);
    // The keys are posted, not sent, because only messages taken from the queue pass through
    // PreTranslateMessage and the dialog's key handling; the pump then runs them before the next
    // key.
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        ::PostMessageW(edit, WM_KEYDOWN, key, 0);
        DevTreeFake::Pump();
    }
    EXPECT_EQ(0, m_dialog.ends);
    EXPECT_TRUE(::IsWindowVisible(m_panel->GetSafeHwnd()));
}

TEST_F(DevTreePanelTest, RecordingNoticeRefreshesTheChannelIcons)
{
    Open();
    int image = -1, selected = -1;
    // Added after Open, so the tree cannot know of it yet: the channel keeps image 7 until the
    // notice makes the panel read the recordings again.
    DevTreeFake::Recordings()[{7, 2, 0}] = {1, 1, L"r"};
    Tree().GetItemImage(Channel(7, 2), image, selected);
    EXPECT_EQ(7, image);
    m_panel->SendMessage(WM_DEVTREE_RECORD_CHANGED, 7, 0);
    Tree().GetItemImage(Channel(7, 2), image, selected);
    EXPECT_EQ(9, image);
    // The image for the selected state has to change too, or the icon would go back to the old one
    // when the channel is clicked.
    EXPECT_EQ(9, selected);
    // An unknown device is ignored.
    EXPECT_EQ(0, m_panel->SendMessage(WM_DEVTREE_RECORD_CHANGED, 99, 0));
}

TEST_F(DevTreePanelTest, RecordingTipShowsTheFileOfTheChannelUnderTheCursor)
{
    DevTreeFake::Recordings()[{7, 0, 1}] = {1, 1, L"C:\\rec\\bus-0.grec"};
    Open();
    HTREEITEM item = Channel(7, 0);
    // TVM_GETITEMRECT fails for an item under a collapsed parent, so the channel is brought into
    // view first.
    Tree().EnsureVisible(item);
    RECT rect = {};
    // The message expects the item handle in the first bytes of the rectangle that it then
    // overwrites with the result. The handle must therefore be copied in again before the second
    // query.
    memcpy(&rect, &item, sizeof(item));
    ASSERT_TRUE(Tree().SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
    MSG msg = {};
    msg.hwnd = Tree().GetSafeHwnd();
    msg.message = WM_MOUSEMOVE;
    // A point 4 pixels inside the item's text, in the tree's client coordinates, as a real mouse
    // message would carry it.
    msg.lParam = MAKELPARAM(rect.left + 4, rect.top + 4);
    m_panel->PreTranslateMessage(&msg);
    CToolTipCtrl& tip = m_panel->GetTipWindow();
    wchar_t text[MAX_PATH] = {};
    TOOLINFOW ti = {};
    // Common controls before version 6 reject the full structure size; the V2 size works with
    // both.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_panel->GetSafeHwnd();
    // The owner window and this id together name the tool, so both must match what the panel
    // registered or no text comes back.
    ti.uId = 1;
    ti.lpszText = text;
    tip.SendMessage(TTM_GETTEXTW, MAX_PATH, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(L"C:\\rec\\bus-0.grec", text);
    EXPECT_TRUE(::IsWindowVisible(tip.GetSafeHwnd()));
    // Over the device item: no recording, the tip goes.
    HTREEITEM device = DeviceItem(9);
    memcpy(&rect, &device, sizeof(device));
    Tree().SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    msg.lParam = MAKELPARAM(rect.left + 4, rect.top + 4);
    m_panel->PreTranslateMessage(&msg);
    EXPECT_FALSE(::IsWindowVisible(tip.GetSafeHwnd()));
}
}
