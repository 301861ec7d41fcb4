// The selection dialogs, the group name dialog and the focus prompt, created modeless and driven by
// the messages a user's clicks send.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevselecttree.h"
#include "devices/dlggroupname.h"
#include "devices/dlgselectdevices.h"
#include "devices/focusprompt.h"
#include "devices/pollgroupstore.h"
#include "tempfolder.h"

using namespace DevTest;

namespace {
// Overrides the dialog's message call to keep the text ids in order, so a test can compare exactly
// which refusals a click led to.
template <class Dialog>
class Recorded : public Dialog {
public:
    using Dialog::Dialog;
    void ShowMessage(int textId) override { messages.push_back(textId); }
    std::vector<int> messages;
};

// A parent that counts message 7430 and keeps the list it names.
class ListParent : public CWnd {
public:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult) override
    {
        if (message != WM_DEVSELECT_DEVICES_ADDED)
            return FALSE;
        ++count;
        // The pointer itself is kept, so a test can check that the message names its own vector
        // and not a copy.
        list = reinterpret_cast<std::vector<int>*>(wParam);
        *pResult = 0;
        return TRUE;
    }
    int count = 0;
    std::vector<int>* list = nullptr;
};

// Plays the plug-in whose batch window the selection tree opens. It keeps what it was given and
// answers with values the test can change; the defaults let a batch run go ahead.
class FakePlugin : public CBatchConfigOps {
public:
    int SaveLocalCfgFile(LPCWSTR path, int flag) override
    {
        saved = path;
        savedFlag = flag;
        // Asked during the call, because the dialog deletes the file afterwards and the test could
        // no longer tell that it had been there.
        fileExistedWhileRunning = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
        return saveResult;
    }
    int ActivePage() override { return active; }
    void RunBatchConfig(const std::vector<int>& devices, LPCWSTR, LPCWSTR text) override
    {
        // Every run is appended, so the list's size also counts the runs.
        ran.push_back(devices);
        deviceText = text;
    }
    int saveResult = 1;
    int active = 1;
    int savedFlag = 0;
    bool fileExistedWhileRunning = false;
    std::wstring saved;
    std::wstring deviceText;
    std::vector<std::vector<int>> ran;
};

// Each test starts with devices 17 and 18 online in group 4 and device 19 offline without a group.
// The device store is one object for the whole process, so it is emptied before and after each
// test.
class DevTreeDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        m_host.Install();
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(),
                     {MakeRecord(17, "B17", "Bus", 1, 3, 1, 4), MakeRecord(18, "C18", "Car", 1, 1, 1, 4),
                      MakeRecord(19, "D19", "Van", 1, 1, 0, 0)},
                     {MakeGroup(4, "North", 0)});
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    }
    void TearDown() override
    {
        // Windows destroys the windows owned by m_parent along with it, so none of them outlives
        // the roles and devices taken away next.
        m_parent.DestroyWindow();
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    static HTREEITEM DeviceItem(CTreeCtrl& tree, int id)
    {
        return CDevListenerRegistry::GetInstance().FindDeviceItem(&tree, id);
    }
    // SendMessage returns only after the handler has run, so the results can be checked on the
    // next line without pumping messages.
    static void Press(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Sets an item's box to checked. With `push` TRUE a group's tick is passed on to its devices;
    // with FALSE the group alone changes, a state the check mode test needs.
    static void Check(CCheckTreeCtrl& tree, HTREEITEM item, BOOL push)
    {
        tree.SetItemCheckStateEx(item, INDEXTOSTATEIMAGEMASK(kTreeChecked), TVIS_STATEIMAGEMASK, push);
    }

    DevTreeFake::RecordingRoles m_host;
    ListParent m_parent;
};

// Selection mode takes the one selected item: a channel gives its device and channel number, a
// device gives channel -1, and a group is refused.
TEST_F(DevTreeDialogsTest, SelectionModeGivesDeviceAndChannel)
{
    struct Case {
        const char* name;
        int channel;  // -1: the device item
        int device, chosen;
    } cases[] = {{"channel 2", 2, 17, 2}, {"device", -1, 17, -1}};
    for (const Case& c : cases) {
        Recorded<CDlgSelectDevices> dlg(&m_parent);
        // Set before Create, because the missing check boxes are tested as soon as the window
        // exists.
        dlg.m_nCheckMode = 0;
        ASSERT_TRUE(dlg.Create(CDlgSelectDevices::IDD, &m_parent));
        CCheckTreeCtrl& tree = dlg.GetTree();
        EXPECT_EQ(0, tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE)) << "no check boxes in selection mode";
        HTREEITEM item = DeviceItem(tree, 17);
        // Channel items carry their zero-based number as item data. For channel 2 the walk passes
        // 0 and 1 and keeps the third child; for -1 the condition fails at once and `item` stays
        // the device.
        for (HTREEITEM ch = tree.GetChildItem(item); c.channel >= 0 && ch; ch = tree.GetNextSiblingItem(ch))
            if (static_cast<int>(tree.GetItemData(ch)) == c.channel)
                item = ch;
        tree.SelectItem(item);
        // Counted while the dialog is open: closing it must take exactly one listener out of the
        // registry, or later store changes would reach a tree that is gone.
        size_t listeners = CDevListenerRegistry::GetInstance().GetListenerCount();
        Press(dlg, IDOK);
        EXPECT_FALSE(::IsWindow(dlg.GetSafeHwnd())) << c.name;
        // The window is destroyed but the dialog object lives on the stack, so its results can
        // still be read.
        EXPECT_EQ(c.device, dlg.m_nDevId) << c.name;
        EXPECT_EQ(c.chosen, dlg.m_nChannel) << c.name;
        EXPECT_EQ(listeners - 1, CDevListenerRegistry::GetInstance().GetListenerCount()) << c.name;
        EXPECT_TRUE(dlg.messages.empty());
    }
    // Root or group selected: text 10018, the dialog stays.
    Recorded<CDlgSelectDevices> dlg(&m_parent);
    dlg.m_nCheckMode = 0;
    ASSERT_TRUE(dlg.Create(CDlgSelectDevices::IDD, &m_parent));
    // The parent of device 17's item is group 4, which names no device, so OK must leave the
    // dialog open with its message.
    dlg.GetTree().SelectItem(dlg.GetTree().GetParentItem(DeviceItem(dlg.GetTree(), 17)));
    Press(dlg, IDOK);
    EXPECT_EQ(std::vector<int>({10018}), dlg.messages);
    EXPECT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
    dlg.DestroyWindow();
}

// m_nCheckMode keeps its default here, which gives the tree check boxes. The result comes from the
// devices' own boxes, not from the group's.
TEST_F(DevTreeDialogsTest, CheckModeCollectsOnlyCheckedDevices)
{
    Recorded<CDlgSelectDevices> dlg(&m_parent);
    ASSERT_TRUE(dlg.Create(CDlgSelectDevices::IDD, &m_parent));
    CCheckTreeCtrl& tree = dlg.GetTree();
    EXPECT_NE(0, tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE));
    // A checked group whose devices are not checked counts for nothing.
    Check(tree, tree.GetParentItem(DeviceItem(tree, 17)), FALSE);
    Press(dlg, IDOK);
    EXPECT_TRUE(dlg.m_vecDevices.empty());

    Recorded<CDlgSelectDevices> again(&m_parent);
    ASSERT_TRUE(again.Create(CDlgSelectDevices::IDD, &m_parent));
    // Device 19 is ticked directly, 17 and 18 through their group. The expected list is 17, 18, 19
    // although 19 was ticked first, so the result does not follow the order of the clicks.
    Check(again.GetTree(), DeviceItem(again.GetTree(), 19), TRUE);
    Check(again.GetTree(), again.GetTree().GetParentItem(DeviceItem(again.GetTree(), 17)), TRUE);
    Press(again, IDOK);
    EXPECT_EQ(std::vector<int>({17, 18, 19}), again.m_vecDevices);
}

TEST_F(DevTreeDialogsTest, SearchComboListsNamesAndStaysClosedWithoutMatches)
{
    Recorded<CDlgSelectDevices> dlg(&m_parent);
    ASSERT_TRUE(dlg.Create(CDlgSelectDevices::IDD, &m_parent));
    CComboBox& box = dlg.GetSearchBox();
    // The combo box's edit field is its child window. Characters sent there act as typing, so the
    // combo box sends its own change notices to the dialog.
    HWND edit = ::GetWindow(box.GetSafeHwnd(), GW_CHILD);
    for (wchar_t ch : std::wstring(L"zz "))
        ::SendMessageW(edit, WM_CHAR, ch, 0);
    EXPECT_EQ(0, box.GetCount());
    EXPECT_EQ(0, box.SendMessage(CB_GETDROPPEDSTATE));
    // A number matches as well; the entry shows the name.
    box.SetWindowText(L" B1");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELECT_SEARCH, CBN_EDITCHANGE),
                    reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    ASSERT_EQ(1, box.GetCount());
    CString text;
    box.GetLBText(0, text);
    EXPECT_EQ("Bus", DevTreeFake::Narrow(text));
    box.ShowDropDown(FALSE);
    // SetCurSel sends no selection notice either, so the next message is what makes the dialog
    // select the device in its tree.
    box.SetCurSel(0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELECT_SEARCH, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(box.GetSafeHwnd()));
    EXPECT_EQ(DeviceItem(dlg.GetTree(), 17), dlg.GetTree().GetSelectedItem());
    dlg.DestroyWindow();
}

TEST_F(DevTreeDialogsTest, SelectTreeSendsTheOutsideListOnce)
{
    // The list already holds both devices that get ticked, and 18 is ticked before 17. It must
    // still read 17, 18 at the end: nothing entered twice and no click order.
    std::vector<int> outside = {17, 18};
    CDlgDevSelectTree dlg(&m_parent);
    dlg.m_pOutsideList = &outside;
    ASSERT_TRUE(dlg.Create(CDlgDevSelectTree::IDD, &m_parent));
    CCheckTreeCtrl& tree = dlg.GetTree();
    Check(tree, DeviceItem(tree, 18), TRUE);
    Check(tree, DeviceItem(tree, 17), TRUE);
    Press(dlg, IDOK);
    EXPECT_EQ(1, m_parent.count);
    EXPECT_EQ(&outside, m_parent.list);
    EXPECT_EQ(std::vector<int>({17, 18}), outside);

    // Nothing checked: no message.
    CDlgDevSelectTree none(&m_parent);
    none.m_pOutsideList = &outside;
    ASSERT_TRUE(none.Create(CDlgDevSelectTree::IDD, &m_parent));
    Press(none, IDOK);
    EXPECT_EQ(1, m_parent.count);
}

// Follows the temporary parameter file through three endings: a batch run, a page that is not
// active, and Cancel. The file must exist while the plug-in saves into it and be gone once the
// dialog has closed.
TEST_F(DevTreeDialogsTest, SelectTreeRunsTheBatchWindowAndDeletesItsTemporaryFile)
{
    TempFolder folder;
    std::wstring given = folder.File(L"param.cfg");
    FakePlugin plugin;
    CDlgDevSelectTree dlg(&m_parent);
    dlg.m_pPlugin = &plugin;
    dlg.PrepareParamFile(given.c_str(), L"Bus and Car");
    // The name is copied out before the dialog closes, as it is needed afterwards to look for the
    // deleted file.
    CString temp = dlg.GetParamFile();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(given.c_str()));
    EXPECT_NE(-1, temp.Find(L"qev"));
    ASSERT_TRUE(dlg.Create(CDlgDevSelectTree::IDD, &m_parent));
    Check(dlg.GetTree(), DeviceItem(dlg.GetTree(), 19), TRUE);
    Press(dlg, IDOK);
    EXPECT_EQ(std::wstring(temp), plugin.saved);
    EXPECT_EQ(1, plugin.savedFlag);
    EXPECT_TRUE(plugin.fileExistedWhileRunning);
    ASSERT_EQ(1u, plugin.ran.size());
    EXPECT_EQ(std::vector<int>({19}), plugin.ran[0]);
    EXPECT_EQ(L"Bus and Car", plugin.deviceText);
    // Together with fileExistedWhileRunning this fixes the order: the plug-in saves first, then
    // the file is deleted.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp));
    // No outside list was given, so the parent must not be told of added devices.
    EXPECT_EQ(0, m_parent.count);

    // A page that is not active: no batch window; Cancel deletes the file as well.
    plugin.active = 0;
    CDlgDevSelectTree inactive(&m_parent);
    inactive.m_pPlugin = &plugin;
    inactive.PrepareParamFile(given.c_str(), L"x");
    ASSERT_TRUE(inactive.Create(CDlgDevSelectTree::IDD, &m_parent));
    Check(inactive.GetTree(), DeviceItem(inactive.GetTree(), 19), TRUE);
    Press(inactive, IDOK);
    // The size is still 1 from the first dialog: with ActivePage at 0 the ticked device starts no
    // second run.
    EXPECT_EQ(1u, plugin.ran.size());
    // This dialog has no plug-in at all, so the cleanup on Cancel must not depend on one.
    CDlgDevSelectTree cancelled(&m_parent);
    cancelled.PrepareParamFile(given.c_str(), L"x");
    CString cancelledFile = cancelled.GetParamFile();
    ASSERT_TRUE(cancelled.Create(CDlgDevSelectTree::IDD, &m_parent));
    Press(cancelled, IDCANCEL);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cancelledFile));
}

TEST_F(DevTreeDialogsTest, GroupNameTrimsAndRefusesEmptyAndUsedNames)
{
    TempFolder folder;
    CreateDirectoryW(folder.File(L"VideoPollGroup").c_str(), nullptr);
    CPollGroupStore store(&CDevStore::GetInstance());
    store.SetUserFolder(folder.Path().c_str());
    // The order of the cases matters: the first stores \"Yard\", trimmed from \"  Yard  \", and
    // the third is refused because that name is then in use. Blanks alone count as empty.
    struct Case {
        const wchar_t* typed;
        std::vector<int> messages;
        bool ended;
        const char* name;
    } cases[] = {
        {L"  Yard  ", {}, true, "Yard"},
        {L"   ", {66000}, false, ""},
        {L"Yard", {66001}, false, ""},
    };
    for (const Case& c : cases) {
        Recorded<CDlgGroupName> dlg(&m_parent, &store);
        ASSERT_TRUE(dlg.Create(CDlgGroupName::IDD, &m_parent));
        EXPECT_EQ(31, dlg.SendDlgItemMessage(IDC_GROUPNAME_EDIT, EM_GETLIMITTEXT));
        dlg.SetDlgItemText(IDC_GROUPNAME_EDIT, c.typed);
        Press(dlg, IDC_GROUPNAME_OK);
        EXPECT_EQ(c.messages, dlg.messages) << c.name;
        EXPECT_EQ(c.ended, !::IsWindow(dlg.GetSafeHwnd())) << c.name;
        EXPECT_EQ(c.name, DevTreeFake::Narrow(dlg.m_strName));
        // A refused name leaves the dialog open, so its window is closed here before the object
        // goes out of scope.
        if (::IsWindow(dlg.GetSafeHwnd()))
            dlg.DestroyWindow();
    }
    // One group after three attempts shows that neither refused name was stored.
    EXPECT_EQ(1, store.GetGroupCount());
    EXPECT_NE(nullptr, store.FindByName(L"Yard"));
}

// An answer is stored only when the don't-ask box is ticked: OK then gives tip 0 and cover 1,
// Cancel tip 0 and cover 0. Without the tick both settings stay as they were.
TEST_F(DevTreeDialogsTest, FocusPromptRemembersTheAnswer)
{
    struct Case {
        int button;
        bool dontAsk;
        int tip, cover;
    } cases[] = {
        {IDOK, true, 0, 1},
        {IDCANCEL, true, 0, 0},
        {IDOK, false, 1, 7},
        {IDCANCEL, false, 1, 7},
    };
    for (const Case& c : cases) {
        m_host.coverTip = 1;
        // Neither answer stores 7, so finding 7 afterwards proves that the cover setting was not
        // written. Both values are set anew each round, because the case before may have changed
        // them.
        m_host.cover = 7;
        CFocusPromptDlg dlg(&m_parent);
        ASSERT_TRUE(dlg.Create(IDD_FOCUSPROMPT, &m_parent));
        dlg.CheckDlgButton(IDC_FOCUS_CHECK, c.dontAsk ? BST_CHECKED : BST_UNCHECKED);
        Press(dlg, c.button);
        EXPECT_EQ(c.tip, m_host.coverTip) << c.button << c.dontAsk;
        EXPECT_EQ(c.cover, m_host.cover) << c.button << c.dontAsk;
    }
}
}
