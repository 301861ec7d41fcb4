// The poll-group tree and editor under Xvfb with a recording video grid: their effects on the store
// and its file, on the windows running a group, the drag data, the menus and the refusals.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <set>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgpollgroupedit.h"
#include "devices/dlgpollgrouptree.h"
#include "devices/leftpanehost.h"
#include "devices/pollgroupstore.h"
#include "tempfolder.h"

using namespace DevTest;
using DevTreeFake::Narrow;
using Calls = std::vector<std::string>;

namespace {
// Stands in for the video windows that run groups. Calls that change something go as text into one
// list, so a test checks their order along with their arguments.
class RecordingTourGrid : public CTourGridOps {
public:
    explicit RecordingTourGrid(CPollGroupStore& store) : m_store(store) {}
    bool IsGroupRunning(const wchar_t* name) override { return running.count(Narrow(name)) != 0; }
    void StopGroup(const wchar_t* name) override
    {
        // Whether the group was still in the store when it was stopped.
        calls.push_back("stop " + Narrow(name) + (m_store.FindByName(name) ? " held" : " gone"));
        // The group counts as stopped from here on, so a later toggle would start it again.
        running.erase(Narrow(name));
    }
    bool StartGroup(const wchar_t* name) override
    {
        // The call is recorded even when no window is free. A start does not enter the group in
        // `running`; a test that needs a running group inserts it itself.
        calls.push_back("start " + Narrow(name));
        return freeWindow;
    }
    void AddGroupEntry(const wchar_t* name, int d, int c) override
    {
        calls.push_back("add " + Narrow(name) + " " + std::to_string(d) + "/" + std::to_string(c));
    }
    void RemoveGroupEntry(const wchar_t* name, int index) override
    {
        calls.push_back("remove " + Narrow(name) + " " + std::to_string(index));
    }
    void StopFinishedGroups() override { calls.push_back("finished"); }
    int GetActiveSplitCount() override { return split; }
    void CloseActivePane() override { calls.push_back("close"); }
    void OpenAtOffset(int offset, int d, int c, int s) override
    {
        calls.push_back("open " + std::to_string(offset) + " " + std::to_string(d) + "/" + std::to_string(c) + "/" +
                        std::to_string(s));
    }

    // The names of the groups that IsGroupRunning reports, kept as narrow text like the recorded
    // calls.
    std::set<std::string> running;
    bool freeWindow = true;
    // The number of panes in the active split, and so the limit on how many entries a double-click
    // on a group opens.
    int split = 4;
    Calls calls;

private:
    // Must be the store the panels work on, or "held" and "gone" would say nothing about their
    // order of steps.
    CPollGroupStore& m_store;
};

class PaneHost : public CLeftPaneHost {
public:
    CTourGridOps* GetTourGrid() const override { return grid; }
    CTourGridOps* grid = nullptr;
};

// The tree with its message boxes, questions and editor replaced by preset answers, so that no
// test waits for a user.
class TestTree : public CDlgPollGroupTree {
public:
    TestTree(CWnd* parent, CPollGroupStore* store) : CDlgPollGroupTree(parent, store) {}
    // Messages and questions go into the same list, which shows the order in which they came up.
    void ShowMessage(int id) override { messages.push_back(id); }
    bool AskQuestion(int id) override
    {
        messages.push_back(id);
        return answer;
    }
    int RunEditor() override { return editorResult; }

    std::vector<int> messages;
    bool answer = true;
    int editorResult = 0;
};

// The editor with its prompts recorded instead of shown. Every question is answered with yes, so
// only the tree's tests cover a refusal.
class TestEditor : public CDlgPollGroupEdit {
public:
    TestEditor(CWnd* parent, CPollGroupStore* store) : CDlgPollGroupEdit(parent, store), m_store(store) {}
    void ShowMessage(int id) override { messages.push_back(id); }
    bool AskQuestion(int id) override
    {
        messages.push_back(id);
        return true;
    }
    // As the name dialog does: the group exists in the store once it ends with OK.
    CString RunGroupNameDialog() override
    {
        // An empty name plays the part of a cancelled dialog: nothing is created and the caller
        // gets an empty string.
        if (newName.IsEmpty())
            return CString();
        m_store->CreateGroup(newName);
        return newName;
    }

    std::vector<int> messages;
    CString newName;

private:
    CPollGroupStore* m_store;
};

class HostDialog : public CDialog {
public:
    // Enter and Escape must not end this parent dialog while the panels in it are being tested,
    // hence the empty handlers.
    HostDialog() : CDialog(IDD_GROUPNAME) {}
    void OnOK() override {}
    void OnCancel() override {}
};

// Finds the n-th child counted from 0, or the n-th top-level item when the parent is null. With
// fewer items the walk ends on null, which is the result.
HTREEITEM Child(const CTreeCtrl& tree, HTREEITEM parent, int n)
{
    HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem();
    for (; item && n > 0; --n)
        item = tree.GetNextSiblingItem(item);
    return item;
}

// Counts direct children only; a null parent counts the top-level items.
int ChildCount(const CTreeCtrl& tree, HTREEITEM parent)
{
    int n = 0;
    for (HTREEITEM item = Child(tree, parent, 0); item; item = tree.GetNextSiblingItem(item))
        ++n;
    return n;
}

// Returns a copy that stays valid when the group is deleted later. A missing group looks the same
// as an empty one, so tests that care also ask FindByName.
std::vector<PollEntry> Entries(CPollGroupStore& store, const wchar_t* name)
{
    CPollGroup* group = store.FindByName(name);
    return group ? group->GetEntries() : std::vector<PollEntry>();
}

class PollGroupPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        DevTreeFake::InstallRealtimeReads();
        m_treeHost.Install();
        // Set before the host is installed, so that any panel opened later finds the recording
        // grid.
        m_paneHost.grid = &m_grid;
        CLeftPaneHost::Install(&m_paneHost);
        MergeDevices(true);
        CreateDirectoryW(m_folder.File(L"VideoPollGroup").c_str(), nullptr);
        m_store.SetUserFolder(m_folder.Path().c_str());
        ASSERT_TRUE(m_dialog.Create(IDD_GROUPNAME, nullptr));
        m_dialog.MoveWindow(0, 0, 700, 700);
        m_dialog.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // A test opens only some of the panels, so each handle is checked. They go before their
        // parent dialog, and all windows before the hosts are removed.
        if (m_editor.GetSafeHwnd())
            m_editor.DestroyWindow();
        if (m_tree.GetSafeHwnd())
            m_tree.DestroyWindow();
        if (m_devTree.GetSafeHwnd())
            m_devTree.DestroyWindow();
        m_dialog.DestroyWindow();
        m_store.DeleteAll();
        CLeftPaneHost::Install(nullptr);
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    // Bus 7 (4 channels), van 8 (2 channels, left out when `withVan` is false), gate 9 offline,
    // camera 20 (12 channels).
    void MergeDevices(bool withVan)
    {
        // Emptied first, so that a second call with `withVan` false really takes the van away.
        CDevStore::GetInstance().DeleteAll();
        std::vector<DevInfoRecord> records = {MakeRecord(7, "M7", "Bus", 1, 4, 1, 0),
                                              MakeRecord(9, "D9", "Gate", 1, 2, 0, 0),
                                              MakeRecord(20, "C20", "Cam", 1, 12, 1, 0)};
        if (withVan)
            records.push_back(MakeRecord(8, "P8", "Van", 1, 2, 1, 0));
        MergeRecords(CDevStore::GetInstance(), records);
    }
    void OpenTree()
    {
        ASSERT_TRUE(m_tree.Create(CDlgPollGroupTree::IDD, &m_dialog));
        m_tree.MoveWindow(0, 0, 245, 500);
        m_tree.ShowWindow(SW_SHOW);
        // Shows the groups the test made in the store before this call.
        m_tree.Refill();
    }
    void OpenEditor()
    {
        // The editor fills its trees as it is created. A group put straight into the store
        // afterwards shows only after FillTree.
        ASSERT_TRUE(m_editor.Create(CDlgPollGroupEdit::IDD, &m_dialog));
        m_editor.ShowWindow(SW_SHOW);
    }
    // The device tree's item of a device, or of one of its channels.
    HTREEITEM DeviceItem(int id, int channel = -1)
    {
        // The registry is asked for this tree by name because several trees may show the same
        // device. A device that is not listed gives null, and a channel is the child at that
        // index.
        CTreeCtrl& tree = m_editor.GetDeviceTree();
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree, id);
        return channel < 0 || !item ? item : Child(tree, item, channel);
    }
    void Click(int id)
    {
        // The press goes through the button itself, so the editor's own command handling runs.
        m_editor.GetDlgItem(id)->SendMessage(BM_CLICK, 0, 0);
        DevTreeFake::Pump();
    }
    LRESULT Notify(CWnd& panel, CTreeCtrl& tree, UINT code)
    {
        // Builds the header the tree control would send to its parent. It carries no item, so the
        // panel acts on the selection and a test must select an item first.
        NMHDR header = {tree.GetSafeHwnd(), static_cast<UINT_PTR>(::GetDlgCtrlID(tree.GetSafeHwnd())), code};
        return panel.SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    // Each group adds 36 bytes to the file and each entry 8.
    size_t FileSize() { return TempFolder::ReadFile(m_folder.File(L"VideoPollGroup\\GroupInfo.ini")).size(); }

    TempFolder m_folder;
    DevTreeFake::RecordingRoles m_treeHost;
    // The panels get this store and not the singleton, so no group reaches other tests. It is
    // declared before the grid, the tree and the editor that refer to it.
    CPollGroupStore m_store;
    RecordingTourGrid m_grid{m_store};
    PaneHost m_paneHost;
    HostDialog m_dialog;
    TestTree m_tree{&m_dialog, &m_store};
    TestEditor m_editor{&m_dialog, &m_store};
    CDlgDevTree m_devTree{&m_dialog};
};
}

TEST_F(PollGroupPanels, MovingADeviceInAddsOnlyItsMissingChannelsToStoreFileAndRunningWindows)
{
    m_store.CreateGroup(L"Yard");
    // Bus 7 has channels 0 to 3. With 0 and 2 already in the group, moving the whole device has 1
    // and 3 left to add.
    m_store.AddEntry(L"Yard", 7, 0);
    m_store.AddEntry(L"Yard", 7, 2);
    // Additions are passed on to the grid because the group is running there.
    m_grid.running.insert("Yard");
    const size_t before = FileSize();
    OpenEditor();
    CTreeCtrl& groups = m_editor.GetGroupTree();
    groups.SelectItem(Child(groups, Child(groups, nullptr, 0), 1));  // an entry: its group is meant
    m_editor.GetDeviceTree().SelectItem(DeviceItem(7));
    Click(IDC_POLLEDIT_ADD);
    // New channels are appended in channel order and not sorted in between the old ones, so the
    // indexes of the existing entries stay valid.
    EXPECT_EQ((std::vector<PollEntry>{{7, 0}, {7, 2}, {7, 1}, {7, 3}}), Entries(m_store, L"Yard"));
    // The file grows from 36 + 2 * 8 = 52 bytes to 68, so both additions were saved without a
    // separate step.
    EXPECT_EQ(before + 2 * 8, FileSize());
    EXPECT_EQ((Calls{"add Yard 7/1", "add Yard 7/3"}), m_grid.calls);
    EXPECT_EQ(4, ChildCount(groups, Child(groups, nullptr, 0)));
    EXPECT_TRUE(groups.GetItemState(Child(groups, nullptr, 0), TVIS_EXPANDED) & TVIS_EXPANDED);
    // A flag and not a counter: two entries were added and it is still 1.
    EXPECT_EQ(1, m_editor.m_nModified);
    EXPECT_TRUE(m_editor.messages.empty());
}

TEST_F(PollGroupPanels, RepeatedMoveOfAChannelWalksDownTheChannels)
{
    m_store.CreateGroup(L"Yard");
    OpenEditor();
    CTreeCtrl& groups = m_editor.GetGroupTree();
    groups.SelectItem(Child(groups, nullptr, 0));
    CTreeCtrl& devices = m_editor.GetDeviceTree();
    // Van 8 has just the channels 0 and 1, so the second press already reaches the end.
    devices.SelectItem(DeviceItem(8, 0));
    Click(IDC_POLLEDIT_ADD);
    // After an added channel the selection moves to the next one, so that repeated presses add a
    // run of channels.
    EXPECT_EQ(DeviceItem(8, 1), devices.GetSelectedItem());
    Click(IDC_POLLEDIT_ADD);
    // The last channel has no next sibling: the selection stays and a third press adds nothing.
    EXPECT_EQ(DeviceItem(8, 1), devices.GetSelectedItem());
    Click(IDC_POLLEDIT_ADD);
    EXPECT_EQ((std::vector<PollEntry>{{8, 0}, {8, 1}}), Entries(m_store, L"Yard"));
    EXPECT_EQ(2, ChildCount(groups, Child(groups, nullptr, 0)));
}

TEST_F(PollGroupPanels, EditorRefusalsAreTold)
{
    OpenEditor();
    // With no group at all, adding gives 66008 and removing gives 66010.
    Click(IDC_POLLEDIT_ADD);
    Click(IDC_POLLEDIT_REMOVE);
    EXPECT_EQ((std::vector<int>{66008, 66010}), m_editor.messages);
    m_editor.messages.clear();
    m_editor.newName = L"Yard";
    Click(IDC_POLLEDIT_NEWGROUP);
    CTreeCtrl& groups = m_editor.GetGroupTree();
    // The new group is selected at once and can take devices without a further click.
    EXPECT_EQ(Child(groups, nullptr, 0), groups.GetSelectedItem());
    EXPECT_EQ(1, m_editor.m_nModified);
    ASSERT_NE(nullptr, m_store.FindByName(L"Yard"));
    // The top item of the device tree gives nothing to add, which is refused with 66009.
    m_editor.GetDeviceTree().SelectItem(m_editor.GetDeviceTree().GetRootItem());
    Click(IDC_POLLEDIT_ADD);
    // A group exists now but none is selected. Both buttons answer 66011 instead of the two
    // messages for an empty store.
    groups.SelectItem(nullptr);
    Click(IDC_POLLEDIT_ADD);
    Click(IDC_POLLEDIT_REMOVE);
    EXPECT_EQ((std::vector<int>{66009, 66011, 66011}), m_editor.messages);
    EXPECT_TRUE(Entries(m_store, L"Yard").empty());
}

TEST_F(PollGroupPanels, RemovingAnEntryAfterADeviceVanishedTakesTheRightOne)
{
    m_store.CreateGroup(L"Yard");
    m_store.AddEntry(L"Yard", 7, 0);
    m_store.AddEntry(L"Yard", 8, 0);
    m_store.AddEntry(L"Yard", 7, 1);
    m_store.AddEntry(L"Yard", 7, 2);
    // The van goes after its entry was stored. The entry stays in the group but gets no item in
    // the tree, so item positions and entry indexes part ways.
    MergeDevices(false);
    OpenEditor();
    CTreeCtrl& groups = m_editor.GetGroupTree();
    HTREEITEM group = Child(groups, nullptr, 0);
    // The items 7/0, 7/1 and 7/2 stand for the entries 0, 2 and 3; entry 1 is the hidden van.
    ASSERT_EQ(3, ChildCount(groups, group));
    groups.SelectItem(Child(groups, group, 1));  // bus 7 channel 1, entry 2
    Click(IDC_POLLEDIT_REMOVE);
    EXPECT_EQ((std::vector<PollEntry>{{7, 0}, {8, 0}, {7, 2}}), Entries(m_store, L"Yard"));
    // The grid must be given the index in the store, 2, and not the item's position, 1.
    EXPECT_EQ((Calls{"remove Yard 2"}), m_grid.calls);
    // The next entry's item now stands for index 2.
    groups.SelectItem(Child(groups, group, 1));
    Click(IDC_POLLEDIT_REMOVE);
    // Before this press the entries were 7/0, 8/0 and 7/2. The item at position 1 had to move from
    // index 3 to 2, or the removal would miss its entry.
    EXPECT_EQ((std::vector<PollEntry>{{7, 0}, {8, 0}}), Entries(m_store, L"Yard"));
    CPollGroupStore reread;
    reread.SetUserFolder(m_folder.Path().c_str());
    // The van must be back before the load, which drops entries of unknown devices. That 8/0 then
    // appears shows that the saves kept the hidden entry.
    MergeDevices(true);
    reread.Load();
    EXPECT_EQ((std::vector<PollEntry>{{7, 0}, {8, 0}}), Entries(reread, L"Yard"));
}

TEST_F(PollGroupPanels, DeletingARunningGroupStopsItFirst)
{
    m_store.CreateGroup(L"Yard");
    m_store.CreateGroup(L"Gate");
    m_grid.running.insert("Yard");
    OpenTree();
    CTreeCtrl& tree = m_tree.GetTree();
    // Without a selection the command deletes nothing and answers 66011.
    tree.SelectItem(nullptr);
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_DELETE, 0);
    EXPECT_EQ((std::vector<int>{66011}), m_tree.messages);
    m_tree.messages.clear();

    tree.SelectItem(Child(tree, nullptr, 1));
    // The first answer is no, so the group must still be there; only the second command deletes
    // it.
    m_tree.answer = false;
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_DELETE, 0);
    EXPECT_NE(nullptr, m_store.FindByName(L"Gate"));
    m_tree.answer = true;
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_DELETE, 0);
    EXPECT_EQ(nullptr, m_store.FindByName(L"Gate"));

    tree.SelectItem(Child(tree, nullptr, 0));
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_DELETE, 0);
    // "Gate" is asked about twice with 66015. "Yard" is running and gets the question 66014
    // instead.
    EXPECT_EQ((std::vector<int>{66015, 66015, 66014}), m_tree.messages);
    // "held" shows that the windows were stopped while the group was still in the store, where
    // StopGroup can look it up by name.
    EXPECT_EQ((Calls{"stop Yard held"}), m_grid.calls);
    EXPECT_EQ(0, m_store.GetGroupCount());
    EXPECT_EQ(nullptr, tree.GetRootItem());
}

TEST_F(PollGroupPanels, DoubleClickOnAGroupFillsTheActivePaneWithItsFirstOnlineEntries)
{
    m_store.CreateGroup(L"Cams");
    m_store.AddEntry(L"Cams", 9, 0);  // offline: skipped
    // Ten channels are online, more than the four panes of the split, so the limit is put to the
    // test.
    for (int c = 0; c < 10; ++c)
        m_store.AddEntry(L"Cams", 20, c);
    m_store.CreateGroup(L"Dark");
    m_store.AddEntry(L"Dark", 9, 0);
    m_store.AddEntry(L"Dark", 9, 1);
    OpenTree();
    CTreeCtrl& tree = m_tree.GetTree();
    tree.SelectItem(Child(tree, nullptr, 0));
    EXPECT_EQ(0, Notify(m_tree, tree, NM_DBLCLK));
    // The pane is closed first, then filled. Offsets count only the online entries, so the skipped
    // gate leaves no gap and camera channel 0 gets offset 0.
    EXPECT_EQ((Calls{"close", "open 0 20/0/0", "open 1 20/1/0", "open 2 20/2/0", "open 3 20/3/0"}), m_grid.calls);
    m_grid.calls.clear();
    tree.SelectItem(Child(tree, nullptr, 1));
    Notify(m_tree, tree, NM_DBLCLK);
    // With every entry offline the active pane is still closed, and nothing is opened in it.
    EXPECT_EQ((Calls{"close"}), m_grid.calls);
    m_grid.calls.clear();
    m_treeHost.preview = false;
    tree.SelectItem(Child(tree, nullptr, 0));
    Notify(m_tree, tree, NM_DBLCLK);
    // Without the preview right the refusal comes before the close, so the pane keeps its picture.
    EXPECT_TRUE(m_grid.calls.empty());
    EXPECT_EQ(1, m_treeHost.deniedChecks);
}

TEST_F(PollGroupPanels, DoubleClickOnAnEntryOpensItThroughTheDeviceTree)
{
    // This grid belongs to the device tree and is separate from m_grid, so a call recorded here
    // proves that the entry was opened through that tree.
    DevTreeFake::RecordingGrid videoGrid;
    videoGrid.freeWindows = 1;
    m_treeHost.grid = &videoGrid;
    ASSERT_TRUE(m_devTree.Create(CDlgDevTree::IDD, &m_dialog));
    m_store.CreateGroup(L"Yard");
    m_store.AddEntry(L"Yard", 8, 0);
    m_store.AddEntry(L"Yard", 7, 2);
    // The hidden van is entry 0, so the first item of the group stands for entry 1, which is 7/2.
    // Taking the position as the index would open 8/0.
    MergeDevices(false);
    OpenTree();
    m_tree.SetDeviceTreePanel(&m_devTree);
    CTreeCtrl& tree = m_tree.GetTree();
    tree.SelectItem(Child(tree, Child(tree, nullptr, 0), 0));
    Notify(m_tree, tree, NM_DBLCLK);
    EXPECT_EQ((Calls{"free 7/2/0"}), videoGrid.calls);
}

TEST_F(PollGroupPanels, DragsCarryTheEntryOrTheGroupName)
{
    // The longest name the store keeps: 31 bytes, with the closing zero making up the 32 bytes of
    // drag data.
    const std::wstring name31(31, L'n');
    m_store.CreateGroup(name31.c_str());
    m_store.AddEntry(name31.c_str(), 7, 3);
    OpenTree();
    CTreeCtrl& tree = m_tree.GetTree();
    HTREEITEM group = Child(tree, nullptr, 0);
    struct Case {
        HTREEITEM item;
        // A group drags its name in 32 bytes. An entry drags two 32-bit numbers with the low byte
        // first, here device 7 and channel 3.
        std::string bytes;
        // The two kinds of drag use different formats, so a drop target can tell a name from an
        // entry.
        UINT format;
    } cases[] = {
        {group, std::string(31, 'n') + std::string(1, '\0'), ::RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG")},
        {Child(tree, group, 0), std::string("\x07\0\0\0\x03\0\0\0", 8), m_treeHost.GetDevChnDragFormat()},
    };
    for (const Case& c : cases) {
        TreeDragData drag = {nullptr, 0, 0};
        // The handler fills the struct behind LPARAM and returns 0 when the drag may start, or -1
        // when it is refused.
        EXPECT_EQ(0, m_tree.SendMessage(WM_DEVTREE_BEGIN_DRAG, reinterpret_cast<WPARAM>(c.item),
                                        reinterpret_cast<LPARAM>(&drag)));
        ASSERT_NE(nullptr, drag.pData);
        // The size is passed along because the data contains zero bytes, at which a plain C string
        // would end.
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(drag.pData), drag.nSize));
        EXPECT_EQ(c.format, drag.nFormat);
        // The buffer belongs to whoever sent the message and was allocated as an array.
        delete[] drag.pData;
    }
    // A longer name (an item text the store never cut) still drags 31 bytes and a zero.
    BYTE data[32];
    MakeGroupDragData(std::wstring(40, L'x').c_str(), data);
    EXPECT_EQ(std::string(31, 'x') + std::string(1, '\0'), std::string(reinterpret_cast<char*>(data), 32));
    m_treeHost.preview = false;
    TreeDragData drag = {nullptr, 0, 0};
    EXPECT_EQ(-1, m_tree.SendMessage(WM_DEVTREE_BEGIN_DRAG, reinterpret_cast<WPARAM>(group),
                                     reinterpret_cast<LPARAM>(&drag)));
    // A refused drag allocates nothing, so there is no buffer to free here.
    EXPECT_EQ(nullptr, drag.pData);
}

TEST_F(PollGroupPanels, MenuAndStartStopFollowTheGroupsState)
{
    m_store.CreateGroup(L"Yard");
    m_store.AddEntry(L"Yard", 7, 0);
    OpenTree();
    CTreeCtrl& tree = m_tree.GetTree();
    HTREEITEM group = Child(tree, nullptr, 0);
    // Selects the item first, because BuildMenu goes by the selection, and returns the command ids
    // in menu order.
    auto menuOf = [&](HTREEITEM item) {
        tree.SelectItem(item);
        CMenu menu;
        menu.CreatePopupMenu();
        m_tree.BuildMenu(menu);
        std::vector<UINT> ids;
        for (int i = 0; i < ::GetMenuItemCount(menu.GetSafeHmenu()); ++i)
            ids.push_back(::GetMenuItemID(menu.GetSafeHmenu(), i));
        return ids;
    };
    EXPECT_EQ((std::vector<UINT>{32943}), menuOf(Child(tree, group, 0)));
    // The 0 is a separator, which has no command id.
    EXPECT_EQ((std::vector<UINT>{32943, 32945, 0, 32823}), menuOf(group));

    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_TOGGLE, 0);
    // The recording grid does not mark the group as running after the first start, so the second
    // toggle tries to start it again. With no free window, that ends in message 66020.
    m_grid.freeWindow = false;
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_TOGGLE, 0);
    EXPECT_EQ((std::vector<int>{66020}), m_tree.messages);
    // Now the grid reports the group as running, so the same command stops it. The group itself
    // stays in the store.
    m_grid.running.insert("Yard");
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_TOGGLE, 0);
    EXPECT_EQ((Calls{"start Yard", "start Yard", "stop Yard held"}), m_grid.calls);

    m_grid.calls.clear();
    m_tree.editorResult = 0;
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_EDIT, 0);
    EXPECT_TRUE(m_grid.calls.empty());
    // Changes the store the way an edit would. The result 1 then makes the tree have finished
    // groups stopped, while the result 0 above left the grid alone.
    m_store.CreateGroup(L"Gate");
    m_tree.editorResult = 1;
    m_tree.SendMessage(WM_COMMAND, ID_POLLGROUP_EDIT, 0);
    EXPECT_EQ((Calls{"finished"}), m_grid.calls);
    std::vector<CString> names;
    m_tree.ListGroupNames(names);
    // The names come in the order the groups were created, not sorted by name.
    EXPECT_EQ((std::vector<CString>{L"Yard", L"Gate"}), names);
}

TEST_F(PollGroupPanels, EditorMenuOffersWhatTheSelectionAllows)
{
    OpenEditor();
    auto menuIds = [&] {
        CMenu menu;
        menu.CreatePopupMenu();
        m_editor.BuildGroupMenu(menu);
        std::vector<UINT> ids;
        for (int i = 0; i < ::GetMenuItemCount(menu.GetSafeHmenu()); ++i)
            ids.push_back(::GetMenuItemID(menu.GetSafeHmenu(), i));
        return ids;
    };
    // With nothing selected, only the command that needs no selection is offered.
    EXPECT_EQ((std::vector<UINT>{32944}), menuIds());
    m_store.CreateGroup(L"Yard");
    m_store.AddEntry(L"Yard", 7, 0);
    // The group went straight into the store while the editor was open, so its tree has to be
    // filled by hand.
    m_store.FillTree(m_editor.GetGroupTree());
    CTreeCtrl& groups = m_editor.GetGroupTree();
    groups.SelectItem(Child(groups, nullptr, 0));
    // A selected group adds 32945 in front of 32944; a selected entry adds 32946 after it instead.
    EXPECT_EQ((std::vector<UINT>{32945, 32944}), menuIds());
    groups.SelectItem(Child(groups, Child(groups, nullptr, 0), 0));
    EXPECT_EQ((std::vector<UINT>{32944, 32946}), menuIds());
    // The entry is still selected from the step before, and the command sent here is the one its
    // menu would send.
    m_editor.SendMessage(WM_COMMAND, ID_POLLGROUP_REMOVE, 0);
    EXPECT_TRUE(Entries(m_store, L"Yard").empty());
}
