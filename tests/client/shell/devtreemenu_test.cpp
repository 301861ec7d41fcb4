// The device tree's context menu built by the program's menu builders and read back from the menu,
// per item kind and device state; its commands by their effects: control words at the session fake,
// local recordings in the registry seam, the SMS login and the windows asked for.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "cdialog.h"
#include "core/clientconfig.h"
#include "cmenu.h"
#include "devices/devicecommands.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevtree.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "langfile.h"
#include "linkdesk.h"
#include "shell/popupmenubuilder.h"
#include "devices/realtimereads.h"
#include "shell/shelldevtreehost.h"
#include "serverrights.h"
#include "tempfolder.h"
#include "core/useroptions.h"

using namespace DevTest;
using DevTreeFake::Narrow;
using Calls = std::vector<std::string>;

namespace {
// Assertions read a text back as "t" and its id, such as t16077, sometimes with a formatted value
// after it, as in "t39704 64". A test that expects a further text needs its id in this list.
const std::initializer_list<int> kTextIds = {
    11003, 16007, 16008, 16015, 16016, 16066, 16067, 16079, 16098, 16068, 16069, 16096, 16097, 16080,
    16100, 16078, 68000, 68001, 64007, 16076, 16070, 16071, 16072, 16073, 16074, 16075, 67000, 64100,
    64101, 64102, 64103, 64104, 64105, 64108, 64109, 20013, 10026, 33031, 16077, 39704, 61021, 68030,
    10525, 50007, 61002, 61011, 61012, 61013, 61014, 47500};

// The menu's command ids in order, "-" for a separator, a sub-menu's in brackets.
std::string Commands(HMENU menu)
{
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += " ";
        // For an item that opens a sub-menu, GetMenuState puts the number of sub-menu entries in
        // the high byte. The device's SMS sub-menu has eight, which gives 0x0800, the value of
        // MF_SEPARATOR. The sub-menu test below must therefore come before the separator test, or
        // that sub-menu would be written as "-".
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i))
            out += "[" + Commands(sub) + "]";
        else
            out += (state & MF_SEPARATOR) ? std::string("-") : std::to_string(GetMenuItemID(menu, i));
    }
    return out;
}

// The SMS sub-menu of a device and of a group or the root.
#define SMS_DEVICE "[32917 32919 32920 - 32918 32921 - 47500]"
// Both lists are macros rather than constants so that they join the neighbouring string literals
// in the case tables at compile time.
#define SMS_GROUP "[32917 32919 32920 - 47500]"

// Reads at most 63 characters. The zeroed buffer makes a position without text give an empty
// string.
std::string TextAt(HMENU menu, int position)
{
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return Narrow(CString(text));
}

// Sets each flag byte to 1 through the same entry the server's data takes, so no display option
// hides a menu entry.
void SetAllDisplayFlags()
{
    uint8_t flags[CClientOptions::kFlagCount];
    memset(flags, 1, sizeof(flags));
    CClientOptions::GetInstance().SetFromServer(flags, sizeof(flags));
}

// Handed to the menu builder as its recording query, so its signature must match that hook. It
// looks up with count() because operator[] would insert the missing key and change the number of
// recordings that tests assert.
bool IsRecording(int device, int channel, int kind)
{
    return DevTreeFake::Recordings().count(std::make_tuple(device, channel, kind)) != 0;
}

// The program's answers, with the windows of later subsystems recorded.
class MenuHost : public CShellDevTreeHost {
public:
    // Logs the request before the simulated modal loop runs, so the call is on record even if the
    // hook deletes the vehicle. The password is filled in on cancel too; the caller has to go by
    // the returned value.
    bool RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const override
    {
        calls.push_back("password " + std::to_string(kind) + "/" + std::to_string(parameter) + "/" +
                        std::to_string(deviceId));
        password = L"ctl-pw";
        Modal();
        return confirm;
    }
    bool RunGpsIntervalDlg(int& interval) const override
    {
        calls.push_back("interval");
        // The 30 entered here is the third value checked in the GPS interval message.
        interval = 30;
        Modal();
        return true;
    }
    void RunSmsDevice(CDevBase* device, const CString&, const CString&, int variant) const override
    {
        calls.push_back("sms device " + std::to_string(device->GetId()) + " " + std::to_string(variant));
    }
    // What other messages do while a modal dialog runs its loop.
    void Modal() const
    {
        if (duringModal)
            duringModal();
    }
    // Empty by default, so dialogs return at once. A test sets it to change the device store at
    // the moment a real dialog would be pumping messages.
    std::function<void()> duringModal;
    // Logs the window's number and its three raw arguments. Their meaning depends on the window:
    // "window 12 3/8/0" has device 8 second, after a 3 for a device selection, while "window 3
    // 7/3/1" starts with device 7.
    void OpenWindow(DevWindow window, int a, int b, int c) const override
    {
        calls.push_back("window " + std::to_string(static_cast<int>(window)) + " " + std::to_string(a) + "/" +
                        std::to_string(b) + "/" + std::to_string(c));
    }
    // The result tells the caller that the device is already in the window. A device in the listed
    // set gets no login and no target call afterwards.
    bool ShowMultiSms(int variant, CDevBase* device) const override
    {
        calls.push_back("sms " + std::to_string(variant) + " " + std::to_string(device->GetId()));
        return listed.count(device->GetId()) != 0;
    }
    void SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const override
    {
        calls.push_back("target " + std::to_string(device->GetId()) + " " + Narrow(user) + ":" + Narrow(password));
    }
    // The applyToAll argument works both ways: it arrives telling whether the choice is offered
    // and leaves telling whether it was taken. Setting applyAll in a test therefore has no effect
    // on a login that does not offer it.
    bool RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const override
    {
        calls.push_back("login " + std::to_string(device->GetId()));
        user = L"u";
        password = L"p";
        // Ticked only where the box was offered.
        applyToAll = applyToAll && applyAll;
        Modal();
        return true;
    }
    CVideoGridOps* GetVideoGrid() const override { return grid; }
    bool confirm = true;
    bool applyAll = false;
    CVideoGridOps* grid = nullptr;
    std::set<int> listed;
    // Mutable because the host's overrides are const yet have to log.
    mutable Calls calls;
};

// The real tree panel with its outward steps replaced by logs, so that no message box or tracked
// menu waits for a user and no program is started. OnCommand is made public so tests can see its
// return value.
class MenuPanel : public CDlgDevTree {
public:
    explicit MenuPanel(CWnd* parent) : CDlgDevTree(parent) {}
    using CDlgDevTree::OnCommand;
    void ShowTextMessage(const CString& text) override { messages.push_back(Narrow(text)); }
    // The menu is turned into text at once, so the log does not depend on how long the menu handle
    // lives.
    void TrackMenu(HMENU menu) override { tracked.push_back(Commands(menu)); }
    void SetRunningDevices(const DevRecordMap&) override {}
    bool RunShellOpen(const CString& file, const CString& parameters) override
    {
        shell.push_back(Narrow(file) + "|" + Narrow(parameters));
        return true;
    }
    Calls messages;
    Calls tracked;
    Calls shell;
};

// Receives the login result through a plain callback, with the object itself as the user pointer.
// The value is atomic because the test polls it while the library may report from another thread.
struct LoginCode {
    std::atomic<int> code{-1};
    static void CALLBACK OnCode(int value, void* user)
    {
        // The exchange succeeds only while the code is still -1, so the first result is kept and
        // later ones are ignored. The local is needed because a failed exchange overwrites its
        // expected value.
        int expected = -1;
        static_cast<LoginCode*>(user)->code.compare_exchange_strong(expected, value);
    }
};

// MakeRecord takes no ability, kind or sub-type, so these are written into the raw record at their
// byte offsets afterwards. Kind 1 with sub 4 gives the protocol 1 sub-type 4 vehicle of the menu
// cases.
DevInfoRecord Device(int id, const char* idno, int type, int online, int ability, int channels, int kind, int sub,
                     int parent)
{
    DevInfoRecord r = MakeRecord(id, idno, std::string("car ") + idno, type, channels, online, parent);
    PutI32(&r, 100, ability);
    PutU8(&r, 200, static_cast<uint8_t>(kind));
    PutU8(&r, 203, static_cast<uint8_t>(sub));
    return r;
}

// Sets up a real panel over process-wide singletons, which is why both ends of a test reset the
// store, rights and host. Group 2 holds device 7 (online), 8 (offline), 9 (a DVS) and 10
// (expired); its subgroup 3 holds the mobile terminal 11.
class DevTreeMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_language.reset(new TestLanguage(kTextIds));
        // Init gets the data folder without its last character, while the program folder is passed
        // as it is.
        GetAppSettings().Init(m_data.Path().substr(0, m_data.Path().size() - 1).c_str(), m_program.Path().c_str());
        GetAppSettings().SetDownloadPath(m_data.File(L"DOWNLOAD_FILE\\").c_str());
        GetAppSettings().SetCapturePath(m_data.File(L"CAPTURE_IMAGE\\").c_str());
        GrantAllRights();
        // With the mask at 0 the fee entry 33004 is shown for groups and talk is not offered for
        // an offline device. Setting bit 0 removes the former, setting bit 1 adds the latter.
        CFeatureBits::GetInstance().SetMask(0);
        SetSwitches(0xFFFFFFFFu);
        SetAllDisplayFlags();
        DevTreeFake::InstallRealtimeReads();
        DevTreeFake::InstallRealtimeWrites();
        // The recordings are shared by the whole process, so entries left by an earlier test would
        // count towards the limit of 64.
        DevTreeFake::Recordings().clear();
        SetPopupMenuSessionQueries({nullptr, nullptr, IsRecording});
        // The host is installed before the panel exists, so whatever the panel asks during
        // creation and start already reaches the fake.
        CDevTreeHost::Install(&m_host);
        CDevStore::GetInstance().DeleteAll();
        // Device 10 is online like device 7 but carries a set flag at byte 216 and a time 40 days
        // back (86400 * 40 = 3456000 seconds) at 220. That alone must empty its menu and keep it
        // out of group commands.
        DevInfoRecord expired = Device(10, "E10", 1, 1, 0xE, 4, 0, 0, 2);
        PutU8(&expired, 216, 1);
        PutI32(&expired, 220, static_cast<int32_t>(time(nullptr) - 86400 * 40));
        MergeRecords(CDevStore::GetInstance(),
                     {Device(7, "M7", 1, 1, 0xE, 4, 1, 4, 2), Device(8, "M8", 1, 0, 0xE, 4, 0, 0, 2),
                      Device(9, "D9", 3, 1, 0xE, 2, 0, 0, 2), expired, Device(11, "P11", 2, 1, 0, 1, 0, 0, 3)},
                     {MakeGroup(2, "North", 0), MakeGroup(3, "South", 2)});
        ASSERT_TRUE(m_dialog.Create(IDD_GROUPNAME, nullptr));
        m_panel.reset(new MenuPanel(&m_dialog));
        ASSERT_TRUE(m_panel->Create(CDlgDevTree::IDD, &m_dialog));
        m_panel->Start();
        ASSERT_TRUE(m_popup.CreatePopupMenu());
    }
    void TearDown() override
    {
        // The panel goes first, while the host and the devices its tree refers to still exist. The
        // language, created first in SetUp, is released last.
        m_panel->DestroyWindow();
        m_panel.reset();
        m_dialog.DestroyWindow();
        CDevTreeHost::Install(nullptr);
        SetPopupMenuSessionQueries({nullptr, nullptr, nullptr});
        CDevStore::GetInstance().DeleteAll();
        SetRights({});
        m_language.reset();
    }
    CTreeCtrl& Tree() { return m_panel->GetTree(); }
    HTREEITEM DeviceItem(int id) { return CDevListenerRegistry::GetInstance().FindDeviceItem(&Tree(), id); }
    // With the default channel the loop never starts and the device item is selected. Otherwise
    // the children are searched for the one whose item data equals the channel number; if none
    // matches, the device item stays the choice.
    void Select(int id, int channel = -1)
    {
        HTREEITEM item = DeviceItem(id);
        for (HTREEITEM c = Tree().GetChildItem(item); channel >= 0 && c; c = Tree().GetNextSiblingItem(c))
            if (static_cast<int>(Tree().GetItemData(c)) == channel)
                item = c;
        // A fatal assertion in a helper leaves only the helper. The calling test goes on with the
        // earlier selection, and is still reported as failed.
        ASSERT_NE(nullptr, item);
        Tree().SelectItem(item);
    }
    void SelectGroup(int id)
    {
        auto* listener = CDevListenerRegistry::GetInstance().FindTreeListener(&Tree());
        // Membership is checked before the lookup below because operator[] on a map would insert
        // an empty item for an unknown group.
        ASSERT_TRUE(listener && listener->m_groupItems.count(id));
        Tree().SelectItem(listener->m_groupItems[id]);
    }
    // Reuses one popup for every case, so it is emptied first. DeleteMenu also destroys a
    // sub-menu, and position 0 is taken each time because the remaining entries move up.
    std::string Build()
    {
        while (m_popup.GetMenuItemCount() > 0)
            m_popup.DeleteMenu(0, MF_BYPOSITION);
        int count = m_panel->BuildItemMenu(m_popup.GetSafeHmenu());
        // The builder's returned count has to match the menu's top-level entries, separators
        // included; entries inside the SMS sub-menu do not count.
        EXPECT_EQ(m_popup.GetMenuItemCount(), count);
        return Commands(m_popup.GetSafeHmenu());
    }
    // SendMessage returns after the handler has finished, so the logs can be checked on the next
    // line.
    void Command(UINT id) { m_panel->SendMessage(WM_COMMAND, id, 0); }

    TempFolder m_data;
    TempFolder m_program;
    std::unique_ptr<TestLanguage> m_language;
    // Declared before the panel and so destroyed after it, which keeps the host alive for as long
    // as the panel object.
    MenuHost m_host;
    CDialog m_dialog{IDD_GROUPNAME};
    std::unique_ptr<MenuPanel> m_panel;
    CMenu m_popup;
};

TEST_F(DevTreeMenuTest, EntriesPerItemKindAndDeviceState)
{
    struct Case {
        const char* what;
        int device;   // 0: group 2; -1: root
        int channel;  // -1: the device item
        int features;
        // These are the rights granted, not the ones withheld. Since an empty list means all of
        // them, the case without rights passes {1}, a right that brings up none of the other
        // channel entries.
        std::initializer_list<int> rights;  // empty: all
        const char* commands;
    };
    const Case cases[] = {
        // Online MDVR with every ability, protocol 1 sub-type 4.
        {"online mdvr",
         7,
         -1,
         0,
         {},
         "32965 32821 32869 32883 - 32908 - 32898 - 32894 32895 - 32896 32897 - 32899 32900 - " SMS_DEVICE
         " - 32994 32995 32996 32997 - 33007 - 32949 32950 32933 - 32915 32903"},
        // Offline: no picture preview, listen, recording, upgrade, commands, GPS or parameters; SMS is
        // for vehicles the network does not reach.
        {"offline mdvr", 8, -1, 0, {}, SMS_DEVICE " - 32949 32950 32903"},
        {"offline mdvr, talk feature", 8, -1, 1 << 1, {}, "32821 - " SMS_DEVICE " - 32949 32950 32903"},
        {"offline mdvr without right 656", 8, -1, 0, {652, 654}, "32949 32950 32903"},
        // A DVS never shows device commands, traffic or the GPS interval.
        {"dvs",
         9,
         -1,
         0,
         {},
         "32965 32821 32869 32883 - 32908 - 32898 - 32894 32895 - 32896 32897 - 32899 32900 - " SMS_DEVICE
         " - 32915 32903"},
        {"expired", 10, -1, 0, {}, ""},
        // A mobile terminal has no vehicle information.
        {"mobile", 11, -1, 0, {},
         "32965 32821 32869 32883 - 32908 - 32899 32900 - " SMS_DEVICE " - 33007 - 32949 32950 32933 - 32915"},
        {"channel", 7, 2, 0, {}, "32818 32798 32821 32869 32880 32935 32996 32997"},
        // The device command pair of protocol 1 sub-type 4 needs nothing else.
        {"channel without rights", 7, 2, 0, {1}, "32996 32997"},
        {"channel of offline device", 8, 1, 0, {}, ""},
        {"group", 0, -1, 0, {}, "32898 - " SMS_GROUP " - 32908 - 32949 33004"},
        {"root", -1, -1, 0, {}, "32898 - " SMS_GROUP " - 32908 - 32949 33004"},
        {"group, fee feature off", 0, -1, 1, {}, "32898 - " SMS_GROUP " - 32908 - 32949"},
        {"group without right 656", 0, -1, 0, {653, 654}, "32908 - 32949 33004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFeatureBits::GetInstance().SetMask(static_cast<uint32_t>(c.features));
        // Mask and rights are set again for every case, so no case depends on the one before it.
        if (c.rights.size())
            SetRights(c.rights);
        else
            GrantAllRights();
        if (c.device > 0)
            Select(c.device, c.channel);
        else if (c.device == 0)
            SelectGroup(2);
        else
            Tree().SelectItem(Tree().GetRootItem());
        EXPECT_EQ(c.commands, Build());
    }
}

TEST_F(DevTreeMenuTest, ChannelEntriesFollowTheWindowsAndRecordings)
{
    // Every pane query answers yes here, so the menu is built as if the channel were on screen.
    struct Grid : DevTreeFake::RecordingGrid {
        bool AnyPaneShows(int, int, int) override { return true; }
    } shown;
    shown.shown[std::make_tuple(7, 2, 0)] = 1;
    m_host.grid = &shown;
    // The comma in the file name matters: Explorer splits its arguments at commas, so the path has
    // to arrive in quotes, as the expected parameters show.
    DevTreeFake::Recordings()[std::make_tuple(7, 2, 0)] = {1, 1, L"C:\\rec\\a,b.264"};
    Select(7, 2);
    // The idle channel in the table above starts with 32818 and has 32880. With the channel shown
    // and recording, 32837 and 32882 stand in their places and 32901 is added.
    EXPECT_EQ("32837 32798 32821 32869 32882 32901 32935 32996 32997", Build());
    // Position 5 counts from zero and is the entry 32901.
    EXPECT_EQ("t16077", TextAt(m_popup.GetSafeHmenu(), 5));
    Command(ID_DEV_RECORD_FOLDER);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_EQ(1u, m_panel->shell.size());
    EXPECT_EQ(Narrow(CString(windows)) + "\\explorer.exe| /select,\"C:\\rec\\a,b.264\"", m_panel->shell[0]);
    // The grid is a local of this test, while the panel lives until TearDown, so the pointer is
    // dropped before the grid is destroyed.
    m_host.grid = nullptr;
}

// Device 10 is expired and yields an empty menu, so tracking must not be reached at all. Device 8
// then shows that the same message does track a menu with entries.
TEST_F(DevTreeMenuTest, RightClickTracksOnlyAMenuWithEntries)
{
    Select(10);
    m_panel->SendMessage(WM_DEVTREE_RIGHT_CLICK, 0, 0);
    EXPECT_TRUE(m_panel->tracked.empty());
    Select(8);
    m_panel->SendMessage(WM_DEVTREE_RIGHT_CLICK, 0, 0);
    EXPECT_EQ(Calls({SMS_DEVICE " - 32949 32950 32903"}), m_panel->tracked);
}

// The SMS sub-menu's texts, and each of its entries, as the menu holds its id, reaching its command.
TEST_F(DevTreeMenuTest, TheSmsSubMenuOffersTheCommandsAndTheSmsWindow)
{
    struct Case {
        const char* what;
        int device;  // 0: group 2; -1: root
        // Where the sub-menu sits in the popup: first for the offline device, third for a group or
        // the root, after 32898 and a separator.
        int position;
        const char* texts;
        Calls calls;
    };
    // The calls are listed in menu order, one run per entry. For device 8, variants 0, 1 and 2
    // each ask the window, log in and set the target; the two device messages log in and then
    // open; the last entry opens window 12. The login recurs because applyAll is off.
    const Case cases[] = {
        {"offline device",
         8,
         0,
         "t16074 t61013 t61014 - t61011 t61012 - t47500",
         {"sms 0 8", "login 8", "target 8 u:p", "sms 1 8", "login 8", "target 8 u:p", "sms 2 8", "login 8",
          "target 8 u:p", "login 8", "sms device 8 0", "login 8", "sms device 8 1", "window 12 3/8/0"}},
        // Only online vehicles of the group and its subgroup take the commands.
        {"group",
         0,
         2,
         "t16074 t61013 t61014 - t47500",
         {"sms 0 7", "login 7", "target 7 u:p", "sms 0 9", "login 9", "target 9 u:p", "sms 1 7", "login 7",
          "target 7 u:p", "sms 1 9", "login 9", "target 9 u:p", "sms 2 7", "login 7", "target 7 u:p", "sms 2 9",
          "login 9", "target 9 u:p", "window 12 2/2/0"}},
        {"root", -1, 2, "t16074 t61013 t61014 - t47500", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.calls.clear();
        if (c.device > 0)
            Select(c.device);
        else if (c.device == 0)
            SelectGroup(2);
        else
            Tree().SelectItem(Tree().GetRootItem());
        Build();
        HMENU popup = m_popup.GetSafeHmenu();
        EXPECT_EQ("t61002", TextAt(popup, c.position));
        HMENU sms = GetSubMenu(popup, c.position);
        ASSERT_NE(nullptr, sms);
        std::string texts;
        // The ids come from the menu rather than from constants, so an entry whose id reaches no
        // handler shows up as a missing call.
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(sms); ++i) {
            const bool separator = (GetMenuState(sms, i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
            texts += (i ? " " : "") + (separator ? std::string("-") : TextAt(sms, i));
            if (!separator)
                ids.push_back(GetMenuItemID(sms, i));
        }
        EXPECT_EQ(c.texts, texts);
        // The root's expected calls are left empty in the table because just its last entry is run
        // and checked here.
        if (c.device < 0) {
            // The root: the SMS window takes every vehicle.
            Command(ids.back());
            EXPECT_EQ(Calls({"window 12 1/0/0"}), m_host.calls);
            continue;
        }
        for (UINT id : ids)
            Command(id);
        EXPECT_EQ(c.calls, m_host.calls);
    }
}

// The login of a device selection offers to serve the further vehicles; ticked, the next command
// to another vehicle asks for none and carries the pair.
TEST_F(DevTreeMenuTest, ALoginAppliedToAllServesTheNextVehicle)
{
    m_host.applyAll = true;
    Select(8);
    Command(ID_DEV_SMS_VEHICLES);
    EXPECT_TRUE(m_panel->GetSharedLoginFlag());
    Select(7);
    Command(ID_DEV_SMS_VEHICLES_NETWORK);
    EXPECT_EQ(Calls({"sms 0 8", "login 8", "target 8 u:p", "sms 2 7", "target 7 u:p"}), m_host.calls);
}

TEST_F(DevTreeMenuTest, RecordingStopsAtSixtyFourEntries)
{
    // Device 100 is not in the store, which shows that the limit counts recordings of every device
    // and not just the selected one.
    for (int i = 0; i < 62; ++i)
        DevTreeFake::Recordings()[std::make_tuple(100, i, 0)] = {1, 1, L"x"};
    Select(7);
    Command(ID_DEV_RECORD_ALL);  // four channels: two fit
    EXPECT_EQ(64u, DevTreeFake::Recordings().size());
    // 62 + 2 reaches 64, and the two channels that no longer fit give one message between them.
    EXPECT_EQ(Calls({"t39704 64"}), m_panel->messages);
    Select(7, 3);
    Command(ID_DEV_RECORD);
    EXPECT_EQ(64u, DevTreeFake::Recordings().size());
    EXPECT_EQ(2u, m_panel->messages.size());
    // Stopping channel 0 brings the count to 63, which also proves it was one of the two that
    // fitted. Channel 3, refused just before, can then start.
    Select(7, 0);
    Command(ID_DEV_RECORD_STOP);
    EXPECT_EQ(63u, DevTreeFake::Recordings().size());
    Select(7, 3);
    Command(ID_DEV_RECORD);
    EXPECT_TRUE(IsRecording(7, 3, 0));
}

TEST_F(DevTreeMenuTest, SharedLoginServesAGroupWithoutAsking)
{
    SelectGroup(2);
    Command(ID_DEV_SMS_VEHICLES);
    // Online MDVRs and DVSs of group 2 and its subgroup, not expired; without the shared flag each asks.
    EXPECT_EQ(Calls({"sms 0 7", "login 7", "target 7 u:p", "sms 0 9", "login 9", "target 9 u:p"}), m_host.calls);
    m_host.calls.clear();
    // The flag and the login pair are set apart from each other; with both in place the group
    // command uses "shared:pw" and opens no login.
    m_panel->SetSharedLoginFlag(true);
    m_panel->SetSharedLogin(L"shared", L"pw");
    // Device 9 is reported as already in the window, so the expected log ends at "sms 1 9" with no
    // target after it.
    m_host.listed = {9};
    Command(ID_DEV_SMS_VEHICLES_CENTRE);
    EXPECT_EQ(Calls({"sms 1 7", "target 7 shared:pw", "sms 1 9"}), m_host.calls);
    EXPECT_TRUE(m_panel->messages.empty()) << "the duplicate message is for a device selection only";
    Select(9);
    Command(ID_DEV_SMS_VEHICLES_CENTRE);
    EXPECT_EQ(Calls({"t61021"}), m_panel->messages);
}

TEST_F(DevTreeMenuTest, StatisticsWithoutDevicesSaySo)
{
    // Device 8 is offline, which leaves the statistics nothing to work on.
    Select(8);
    Command(ID_DEV_TRAFFIC_STATS);
    EXPECT_EQ(Calls({"t68030"}), m_panel->messages);
}

TEST_F(DevTreeMenuTest, WindowsOfOtherSubsystemsAreAskedForTheSelection)
{
    SelectGroup(2);
    Command(ID_DEV_CHAT);
    Tree().SelectItem(Tree().GetRootItem());
    Command(ID_DEV_UPGRADE);
    Select(7, 1);
    Command(ID_DEV_LISTEN);
    Select(7);
    Command(ID_DEV_LISTEN);
    Command(ID_DEV_PARAM);
    // A group is passed as 2 and its id, the root as 1 and 0. For listening, the last number is
    // the channel, or 98 when the whole device is selected, as in the control words.
    EXPECT_EQ(Calls({"window 6 2/2/0", "window 10 1/0/0", "window 3 7/3/1", "window 3 7/3/98", "window 9 7/0/0"}),
              m_host.calls);
}

// The commands no menu offers are answered as handled and have no effect; an id the tree does not know
// is left to the dialog.
TEST_F(DevTreeMenuTest, CommandsNoMenuOffersAreTakenAndDoNothing)
{
    Select(7);
    // OnCommand is called directly because its result is what tells a command taken without effect
    // from one left to the dialog.
    for (UINT id : {ID_DEV_UNUSED_32876, ID_DEV_UNUSED_32879, ID_DEV_UNUSED_33002, ID_DEV_UNUSED_32825,
                    ID_DEV_UNUSED_32925, ID_DEV_UNUSED_32884, ID_DEV_UNUSED_32885})
        EXPECT_TRUE(m_panel->OnCommand(id, 0)) << id;
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_TRUE(m_panel->messages.empty());
    EXPECT_TRUE(m_panel->shell.empty());
    const UINT kUnknownCommand = 40000;
    EXPECT_FALSE(m_panel->OnCommand(kUnknownCommand, 0));
}

// Control commands reach the session fake with the password entered.
class DevTreeControlTest : public DevTreeMenuTest {
protected:
    // Adds a logged-in library session against a fake server on the loopback address. The callback
    // is registered before the login so that its result cannot be missed, and the wait is bounded:
    // 1000 rounds of 10 ms, about ten seconds.
    void SetUp() override
    {
        DevTreeMenuTest::SetUp();
        ASSERT_EQ(0, LINKDESK_Initialize());
        ASSERT_TRUE(m_session.Start());
        ASSERT_EQ(0, LINKDESK_RegLoginMsg(&m_code, &LoginCode::OnCode));
        ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", m_session.Port(), "", "operator", "pw", 0));
        for (int i = 0; i < 1000 && m_code.code.load() == -1; ++i)
            Sleep(10);
        ASSERT_EQ(GPS_LOGIN_SUCCESS, m_code.code.load());
        ASSERT_EQ(0, LINKDESK_MCStartWork());
    }
    // The reverse of the set-up: the library stops before the server it talks to, and the panel is
    // taken down last.
    void TearDown() override
    {
        LINKDESK_MCStopWork();
        LINKDESK_UnInitialize();
        m_session.Stop();
        DevTreeMenuTest::TearDown();
    }
    // Returns the control word of the count-th control message, counting from 1 over the whole
    // test, and checks vehicle and password text on the way. The body starts at byte 48, with the
    // vehicle's number first, the word at 32 and the password text at 292.
    uint32_t SentWord(int count)
    {
        EXPECT_TRUE(m_session.WaitCount(2, 7, count, 5000));
        auto all = m_session.All(2, 7);
        // The failed wait above does not end the function, so this keeps the index in range. The
        // value returned equals none of the expected words.
        if (static_cast<int>(all.size()) < count)
            return 0xFFFFFFFFu;
        const std::string& bytes = all[static_cast<size_t>(count - 1)].bytes;
        EXPECT_EQ("M7", std::string(bytes.c_str() + 48));
        EXPECT_EQ("CA546B82E05D24465CDE50B7A77D8BCB", std::string(bytes.c_str() + 48 + 292));
        return FakeWire::GetU32(bytes, 48 + 32);
    }
    CFakeSessionServer m_session;
    LoginCode m_code;
};

TEST_F(DevTreeMenuTest, AGpsIntervalTheLibraryRefusesIsShown)
{
    // Not logged in: the library refuses the submission (101) and the operator is told.
    Select(7);
    Command(ID_DEV_GPS_INTERVAL);
    EXPECT_EQ(Calls({"interval"}), m_host.calls);
    // Two texts are joined into a single message.
    EXPECT_EQ(Calls({"t10525t50007"}), m_panel->messages);
}

TEST_F(DevTreeControlTest, TheGpsIntervalGoesOutAsFiveValues)
{
    Select(7);
    Command(ID_DEV_GPS_INTERVAL);
    ASSERT_TRUE(m_session.WaitCount(2, 15, 1, 5000));
    const std::string bytes = m_session.All(2, 15)[0].bytes;
    // The last of the four values starts at 80 + 4 * 3 = 92 and ends at 96, the least length the
    // reads below need.
    ASSERT_GE(bytes.size(), 96u);
    EXPECT_EQ("M7", std::string(bytes.c_str() + 48));
    const uint32_t expected[] = {1, 0, 30, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], FakeWire::GetU32(bytes, 80 + 4 * i)) << i;
    EXPECT_TRUE(m_panel->messages.empty());
}

TEST_F(DevTreeControlTest, ControlWordsCarryTheChannelOrTheParameter)
{
    Select(7);
    Command(ID_DEV_POWER_OFF);
    EXPECT_EQ(3u, SentWord(1));
    Select(7, 2);
    Command(ID_DEV_DEVICE_RECORD);
    // The low 16 bits hold the command and the high 16 bits the channel or parameter: channel 2
    // with command 9 is 131081. A whole device goes out as channel 98, and the second disk as
    // parameter 1 of command 14.
    EXPECT_EQ((2u << 16) | 9, SentWord(2));
    Select(7);
    Command(ID_DEV_DEVICE_RECORD);
    EXPECT_EQ((98u << 16) | 9, SentWord(3));
    Command(ID_DEV_FORMAT_DISK2);
    EXPECT_EQ((1u << 16) | 14, SentWord(4));
    // The confirmation gets the command and its parameter but not the channel: both recording
    // commands log 9/0/7, while formatting logs 14/1/7.
    EXPECT_EQ(Calls({"password 3/0/7", "password 9/0/7", "password 9/0/7", "password 14/1/7"}), m_host.calls);
    // Cancelled at the password: nothing sent. Without right 656 the power handler sends nothing.
    m_host.confirm = false;
    Command(ID_DEV_POWER_ON);
    SetRights({621});
    m_host.confirm = true;
    // The handler is called directly, past the menu and the command routing, so its own check of
    // the right is what gets tested.
    m_panel->OnPowerOn(CDevStore::GetInstance().FindById(7));
    // A message that must not come cannot be waited for, so a short pause gives a wrongly sent one
    // time to arrive before the count.
    Sleep(200);
    EXPECT_EQ(4, m_session.Count(2, 7));
}

// A device-list merge handled while a modal dialog of a command runs (the password, the GPS interval,
// the SMS login) deletes the selected vehicle: the command is not sent and no window gets it, where
// the freed device was read or another vehicle got its block.
TEST_F(DevTreeControlTest, AVehicleMergedAwayDuringTheCommandsDialogGetsNothing)
{
    const std::vector<DevInfoRecord> without = {Device(8, "M8", 1, 0, 0xE, 4, 0, 0, 2)};
    const std::vector<DevInfoRecord> with = {Device(7, "M7", 1, 1, 0xE, 4, 1, 4, 2), without[0]};
    // Sends the panel a merge from a store on the stack. The address stays valid because
    // SendMessage returns only after the merge was handled; posting the message would leave a
    // dangling pointer.
    auto merge = [this](const std::vector<DevInfoRecord>& devices) {
        CDevStore temporary;
        MergeRecords(temporary, devices, {MakeGroup(2, "North", 0)});
        m_panel->SendMessage(WM_DEVTREE_MERGE_STORE, reinterpret_cast<WPARAM>(&temporary), 0);
    };
    // The first two go through the password dialog, the third through the interval dialog and the
    // last two through the SMS login, so each kind of dialog is interrupted.
    const UINT commands[] = {ID_DEV_CUT_OIL, ID_DEV_POWER_OFF, ID_DEV_GPS_INTERVAL, ID_DEV_SMS_DEVICE_NUMBER,
                             ID_DEV_SMS_VEHICLES};
    for (UINT command : commands) {
        SCOPED_TRACE(command);
        // The previous round deleted vehicle 7, so it is merged back and selected anew before each
        // command.
        merge(with);
        Select(7);
        m_host.calls.clear();
        m_host.duringModal = [&] { merge(without); };
        Command(command);
        m_host.duringModal = nullptr;
        // Also proves that the dialog ran: without it the hook would not have removed the vehicle
        // and the checks below would pass for nothing.
        EXPECT_EQ(nullptr, CDevStore::GetInstance().FindById(7));
        // Looks for the prefixes of calls that hand a vehicle on. Entries such as "password" or
        // "login" are allowed because they are logged before the merge.
        for (const std::string& call : m_host.calls)
            EXPECT_TRUE(call.rfind("target", 0) != 0 && call.rfind("sms device", 0) != 0) << call;
    }
    Sleep(300);
    EXPECT_EQ(0, m_session.Count(2, 7)) << "control commands";
    EXPECT_EQ(0, m_session.Count(2, 15)) << "GPS intervals";
}
}
