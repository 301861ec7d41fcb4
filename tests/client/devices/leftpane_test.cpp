// The left pane and its tab bar under Xvfb: the rectangles of the layout, the tab buttons switching
// pages, the my-map tab by right, and what the pane passes to the control panel.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgleftpane.h"
#include "devices/dlglefttabbar.h"
#include "devices/dlgpollgrouptree.h"
#include "devices/leftpanehost.h"
#include "devices/pollgroupstore.h"
#include "tempfolder.h"

using namespace DevTest;
using Calls = std::vector<std::string>;

namespace {
// An empty child standing for the control panel; it records what the tab bar passes on.
class RecordingControlPanel : public CLeftControlPanel {
public:
    // IDD_LEFTPANE only lends a dialog template, so the recorder is a real child window that the
    // bar can place and show.
    explicit RecordingControlPanel(CWnd* parent) : CLeftControlPanel(IDD_LEFTPANE, parent) {}
    void SetPtzSwitchState(int a, int b, int c) override
    {
        calls.push_back("ptz " + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c));
    }
    void SetStatusDevice(int id) override { calls.push_back("status " + std::to_string(id)); }
    void ApplySettings() override { calls.push_back("settings"); }
    Calls calls;
};

// Stands in for the application around the pane. The overrides are const, so the fields they write
// are mutable; a test sets the switches here and reads back what the pane stored.
class PaneHost : public CLeftPaneHost {
public:
    CLeftControlPanel* CreateControlPanel(CWnd* tabBar) const override
    {
        // Once Create succeeds this host never deletes the panel: it goes with the pane's windows,
        // and the pointer kept here is only for looking at the recorded calls. Each new pane
        // overwrites it.
        panel = new RecordingControlPanel(tabBar);
        if (!panel->Create(IDD_LEFTPANE, tabBar)) {
            delete panel;
            panel = nullptr;
        }
        return panel;
    }
    CDialog* CreateMyMapPage(CWnd* tabBar) const override
    {
        auto* page = new CDialog(IDD_LEFTPANE, tabBar);
        if (!page->Create(IDD_LEFTPANE, tabBar)) {
            delete page;
            return nullptr;
        }
        return page;
    }
    bool IsExtendedAreaShown() const override { return extended; }
    void SetExtendedAreaSwitch(bool on) const override { extended = on; }
    bool GetLayoutTest(int index) const override { return tests[index]; }
    // Only index 0 can be switched on, so a pane that asked for another index would find it off.
    bool GetServerSwitch(int index) const override { return index == 0 && switch0; }

    mutable RecordingControlPanel* panel = nullptr;
    mutable bool extended = false;
    bool tests[4] = {false, false, false, false};
    bool switch0 = true;
};

class TreeHost : public DevTreeFake::RecordingRoles {
public:
    // Right 611 is the one steered by the tests; all other ids get the answer of the recording
    // settings.
    bool HasRight(int id) const override { return id == 611 ? right611 : RecordingSettings::HasRight(id); }
    bool right611 = true;
};

class HostDialog : public CDialog {
public:
    // OnOK and OnCancel are empty because the base versions would end the dialog on Enter or
    // Escape, while the fixture destroys it itself.
    HostDialog() : CDialog(IDD_GROUPNAME) {}
    void OnOK() override {}
    void OnCancel() override {}
};

RECT ChildRect(CWnd* child)
{
    // GetWindowRect gives screen coordinates. MapWindowPoints turns them into the parent's client
    // coordinates, taking the RECT as two points, hence the count of 2.
    RECT r = {};
    ::GetWindowRect(child->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, ::GetParent(child->GetSafeHwnd()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Gives left, top, width and height, so edges 1, 1, 244, 699 become {1, 1, 243, 698}. A vector can
// be compared and printed by EXPECT_EQ, which a RECT cannot.
std::vector<int> Rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

class LeftPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        DevTreeFake::InstallRealtimeReads();
        // Both hosts must be installed before Open, because the bar gets its control panel and its
        // my-map page from the pane host.
        m_treeHost.Install();
        CLeftPaneHost::Install(&m_paneHost);
        // The device and group stores are singletons shared with other tests, so they are emptied
        // here and again in TearDown.
        CDevStore::GetInstance().DeleteAll();
        MergeRecords(CDevStore::GetInstance(), {MakeRecord(7, "M7", "Bus", 1, 3, 1, 0)});
        CreateDirectoryW(m_folder.File(L"VideoPollGroup").c_str(), nullptr);
        CPollGroupStore::GetInstance().DeleteAll();
        CPollGroupStore::GetInstance().SetUserFolder(m_folder.Path().c_str());
    }
    void TearDown() override
    {
        // Windows go before the hosts and stores they use, and the pane before its parent. A test
        // may have destroyed the pane already, so its handle is checked first.
        if (m_pane.GetSafeHwnd())
            m_pane.DestroyWindow();
        m_dialog.DestroyWindow();
        CPollGroupStore::GetInstance().DeleteAll();
        // The singleton outlives this test, so it must not keep pointing at the test's own folder.
        CPollGroupStore::GetInstance().SetUserFolder(L"");
        CLeftPaneHost::Install(nullptr);
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    // The ASSERT macros need a function returning void, so the bar is handed over through m_bar.
    void Open(int height = 700)
    {
        ASSERT_TRUE(m_dialog.Create(IDD_GROUPNAME, nullptr));
        m_dialog.MoveWindow(0, 0, 400, height + 40);
        m_dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_pane.Create(CDlgLeftPane::IDD, &m_dialog));
        m_pane.MoveWindow(0, 0, 245, height);
        m_pane.ShowWindow(SW_SHOW);
        m_bar = m_pane.GetTabBar();
        ASSERT_NE(nullptr, m_bar);
    }
    int VisiblePage()
    {
        // IsWindowVisible is true only when the parents are shown too, which is why Open shows
        // both the dialog and the pane. The result is -1 when no page is visible.
        int visible = -1;
        for (int i = 0; i < 3; ++i) {
            if (m_bar->GetPage(i)->IsWindowVisible()) {
                EXPECT_EQ(-1, visible) << "two pages shown";
                visible = i;
            }
        }
        return visible;
    }
    std::vector<int> Toggled()
    {
        return {m_bar->GetTabButton(0).IsToggled(), m_bar->GetTabButton(1).IsToggled(),
                m_bar->GetTabButton(2).IsToggled()};
    }

    // Members are destroyed in reverse order, so the folder and the hosts outlive the dialog and
    // the pane declared after them.
    TempFolder m_folder;
    TreeHost m_treeHost;
    PaneHost m_paneHost;
    HostDialog m_dialog;
    CDlgLeftPane m_pane;
    CDlgLeftTabBar* m_bar = nullptr;
};
}

TEST_F(LeftPaneTest, TabBarFillsThePaneAndOwnsEveryPage)
{
    Open();
    // The pane is 245 by 700 and the bar leaves one pixel free on each side: 245 - 2 = 243 and 700
    // - 2 = 698.
    EXPECT_EQ((std::vector<int>{1, 1, 243, 698}), Rect(ChildRect(m_bar)));
    ASSERT_NE(nullptr, m_bar->GetDeviceTreePage());
    ASSERT_NE(nullptr, m_bar->GetPollGroupPage());
    ASSERT_NE(nullptr, m_bar->GetMyMapPage());
    // The poll-group page must share the bar's own device tree page, since it opens a
    // double-clicked entry through that tree.
    EXPECT_EQ(m_bar->GetDeviceTreePage(), m_bar->GetPollGroupPage()->GetDeviceTreePanel());
    ASSERT_EQ(m_paneHost.panel, m_bar->GetControlPanel());
    EXPECT_EQ(m_bar, m_paneHost.panel->GetPanelOwner());
    EXPECT_EQ(0, VisiblePage());
    EXPECT_EQ((std::vector<int>{1, 0, 0}), Toggled());
    for (int i = 0; i < 3; ++i) {
        RECT r = ChildRect(&m_bar->GetTabButton(i));
        // The buttons stand 69 pixels apart, so their left edges are 5, 74 and 143.
        EXPECT_EQ(5 + 69 * i, r.left);
        EXPECT_EQ(5, r.top);
    }
}

TEST_F(LeftPaneTest, LayoutPlacesPagesAndControlPanelByTheSwitches)
{
    // client height 698 (the pane's 700 less its frame), width 243
    struct Case {
        // The state expected after the toggle, not before it.
        bool extended;
        bool tests[4];
        // The page top stays at 26 and the two heights always add up to 672, so the panel starts
        // where the pages end: 26 + 651 = 677, and 651 + 21 = 672.
        std::vector<int> pages;
        std::vector<int> panel;
    } cases[] = {
        {false, {false, false, false, false}, {0, 26, 243, 672}, {0, 698, 243, 0}},
        {false, {false, true, false, false}, {0, 26, 243, 651}, {0, 677, 243, 21}},
        {false, {true, true, true, true}, {0, 26, 243, 651}, {0, 677, 243, 21}},
        // exactly one test on: the panel's row is 22 shorter and the pages gain it
        {true, {false, false, true, false}, {0, 26, 243, 490}, {0, 516, 243, 182}},
        {true, {true, false, false, true}, {0, 26, 243, 468}, {0, 494, 243, 204}},
        {true, {false, false, false, false}, {0, 26, 243, 468}, {0, 494, 243, 204}},
    };
    Open();
    for (const Case& c : cases) {
        // ToggleLayoutFlag flips the host's switch, so it is preset to the opposite value and
        // lands on the one the case names.
        m_paneHost.extended = !c.extended;
        for (int i = 0; i < 4; ++i)
            m_paneHost.tests[i] = c.tests[i];
        m_pane.ToggleLayoutFlag();
        EXPECT_EQ(c.extended, m_paneHost.extended);
        // Hidden pages are checked as well: they are laid out together with the visible one.
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(c.pages, Rect(ChildRect(m_bar->GetPage(page)))) << "page " << page;
        EXPECT_EQ(c.panel, Rect(ChildRect(m_paneHost.panel)));
        if (c.extended)
            EXPECT_TRUE(m_paneHost.panel->IsWindowVisible());
    }
}

TEST_F(LeftPaneTest, TabButtonsShowTheirPage)
{
    Open();
    // My map and devices are each pressed twice, because a press on the active tab must leave it
    // toggled rather than release it.
    struct Step {
        int button;
        int page;
        std::vector<int> toggled;
    } steps[] = {{IDC_LEFTTAB_POLLGROUPS, 1, {0, 1, 0}},
                 {IDC_LEFTTAB_MYMAP, 2, {0, 0, 1}},
                 {IDC_LEFTTAB_MYMAP, 2, {0, 0, 1}},
                 {IDC_LEFTTAB_DEVICES, 0, {1, 0, 0}},
                 {IDC_LEFTTAB_DEVICES, 0, {1, 0, 0}}};
    for (const Step& s : steps) {
        m_bar->GetDlgItem(s.button)->SendMessage(BM_CLICK, 0, 0);
        DevTreeFake::Pump();
        EXPECT_EQ(s.page, VisiblePage()) << "button " << s.button;
        EXPECT_EQ(s.toggled, Toggled()) << "button " << s.button;
    }
}

TEST_F(LeftPaneTest, UpdateTabsStartsThePagesAndHidesMyMapWithoutItsRight)
{
    CPollGroupStore& store = CPollGroupStore::GetInstance();
    store.CreateGroup(L"Gate");
    store.AddEntry(L"Gate", 7, 2);
    // The group file was written by the two calls above. Emptying the store clears only the
    // memory, so the "Gate" item seen below must have been read back from the file.
    store.DeleteAll();
    // My map shows only when the right, the server switch and flag5 all hold; each later case
    // turns off exactly one of them.
    struct Case {
        bool right611;
        bool switch0;
        bool flag5;
        bool myMapShown;
    } cases[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
    for (const Case& c : cases) {
        m_treeHost.right611 = c.right611;
        m_treeHost.flag5 = c.flag5;
        m_paneHost.switch0 = c.switch0;
        Open();
        m_pane.UpdateTabs();
        CDragCheckTreeCtrl& devices = m_bar->GetDeviceTreePage()->GetTree();
        EXPECT_NE(nullptr, devices.GetRootItem());
        CDragCheckTreeCtrl& groups = m_bar->GetPollGroupPage()->GetTree();
        ASSERT_NE(nullptr, groups.GetRootItem());
        EXPECT_EQ(L"Gate", CString(groups.GetItemText(groups.GetRootItem())));
        // Every Open makes a new panel with an empty list, so one "settings" means UpdateTabs
        // applied the settings once.
        EXPECT_EQ((Calls{"settings"}), m_paneHost.panel->calls);
        EXPECT_EQ(c.myMapShown, m_bar->GetTabButton(2).IsWindowVisible() != FALSE);
        if (!c.myMapShown)
            EXPECT_FALSE(m_bar->GetMyMapPage()->IsWindowVisible());
        // The same pane and dialog objects are created again in the next round, so their windows
        // must be gone first, the child before its parent.
        m_pane.DestroyWindow();
        m_dialog.DestroyWindow();
        store.DeleteAll();
    }
}

TEST_F(LeftPaneTest, StatusAndPtzStatesReachTheControlPanel)
{
    Open();
    m_bar->SetStatusDevice(7);
    m_bar->SetPtzSwitchState(1, 0, 3);
    EXPECT_EQ((Calls{"status 7", "ptz 1/0/3"}), m_paneHost.panel->calls);
}

TEST_F(LeftPaneTest, DestroyingThePaneFreesThePages)
{
    Open();
    // The handles are taken beforehand because the page and panel objects cannot be asked once the
    // pane is destroyed.
    HWND tree = m_bar->GetDeviceTreePage()->GetSafeHwnd();
    HWND panel = m_paneHost.panel->GetSafeHwnd();
    m_pane.DestroyWindow();
    EXPECT_FALSE(::IsWindow(tree));
    EXPECT_FALSE(::IsWindow(panel));
    EXPECT_EQ(nullptr, m_pane.GetTabBar());
}
