// The running main window against the fake platform, logged in through linkdesk: poll groups made in
// the editor survive a restart of the window, a control command whose vehicle a device-list merge took
// away while the password dialog was open sends nothing, and a device-change notice (alarm 131)
// renames the vehicle's tree items and its video windows' titles.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "cmenu.h"
#include "video/control/controlpanel.h"
#include "cwinapp.h"
#include "devices/devicecommands.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/dlgdevtree.h"
#include "devices/dlglefttabbar.h"
#include "devices/dlgpollgrouptree.h"
#include "langtable.h"
#include "video/live/liveviewpane.h"
#include "messageboxdlg.h"
#include "mainprobe.h"
#include "mainsession.h"
#include "mainscript.h"
#include "platformsession.h"
#include "devices/pollgroupstore.h"
#include "shell/popupmenubuilder.h"
#include "programresources.h"
#include "programsession.h"
#include "video/control/pttintercomdlg.h"
#include "video/live/quadviewdlg.h"
#include "shell/shellservices.h"
#include "video/control/talkpanel.h"
#include "tempfolder.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "videotesthelpers.h"
#include "video/live/videownd.h"
#include "video/control/voicesessions.h"
#include "userwindows.h"

using VideoTest::PumpUntil;

namespace {
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out.push_back(text[i] < 128 ? static_cast<char>(text[i]) : '?');
    return out;
}

struct DialogSearch {
    int controlId;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<DialogSearch*>(param);

    if (UserCanActOn(hwnd) && GetDlgItem(hwnd, s->controlId)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A top-level dialog of this thread a user could act on (shown and enabled) that holds the control.
HWND FindDialogWith(int controlId)
{
    DialogSearch search = {controlId, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ItemText(HWND tree, HTREEITEM item)
{
    wchar_t text[128] = {};
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 128;
    TreeView_GetItem(tree, &tv);
    return Narrow(CString(text));
}

int CountLines(CFakePlatform& platform, const std::string& line)
{
    auto log = platform.Log();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

class DeviceTreeSession : public ProgramSession {
protected:
    void SetUp() override
    {
        CFakePlatform::Options options = PlatformOptions(40);
        options.clips = {VX_BARS_CLIP_PATH};
        StartSession(options);
        ASSERT_TRUE(VideoTest::StartStreamhub());
    }
    void TearDown() override
    {
        ProgramSession::TearDown();
        CPollGroupStore::GetInstance().DeleteAll();
    }
    // One start of the program's main window as after a login: logged in, the device list merged,
    // then the window with the body inside its loop.
    void RunMainWindow(const std::function<void(MainProbe&)>& body) { RunLoggedInMainWindow(m_platform, body); }
    // A vehicle of the fleet with named channels (not a mobile terminal) and at least two of them.
    size_t VehicleWithChannels()
    {
        const CFakeFleet fleet = m_platform.Fleet();
        for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
            if (fleet.Vehicles()[i].nType != 2 && fleet.Vehicles()[i].nChannels >= 2)
                return i;
        return 0;
    }
};
}  // namespace

// A group made in the poll-group editor (its name dialog, a device's channels added with ">>") is
// saved in the session's folder and is there again when the main window starts the next time.
TEST_F(DeviceTreeSession, APollGroupMadeInTheEditorIsThereAfterARestart)
{
    const CFakeFleet fleet = m_platform.Fleet();
    const CFakeFleet::Vehicle vehicle = fleet.Vehicles()[VehicleWithChannels()];
    RunMainWindow([&](MainProbe& main) {
        CDlgPollGroupTree* groups = main.GetLeftTabBar() ? main.GetLeftTabBar()->GetPollGroupPage() : nullptr;
        ASSERT_NE(nullptr, groups);
        CDevBase* device = CDevStore::GetInstance().FindById(vehicle.nId);
        ASSERT_NE(nullptr, device);
        Script script({
            [] {
            HWND editor = FindDialogWith(IDC_POLLEDIT_NEWGROUP);
            if (editor)
                PostClick(editor, IDC_POLLEDIT_NEWGROUP);
            return editor != nullptr;
            },
            [] {
            HWND name = FindDialogWith(IDC_GROUPNAME_EDIT);
            if (!name)
                return false;
            SetDlgItemTextW(name, IDC_GROUPNAME_EDIT, L"Depot tour");
            PostClick(name, IDC_GROUPNAME_OK);
            return true;
        },
                      [device] {
            HWND editor = FindDialogWith(IDC_POLLEDIT_NEWGROUP);
            if (!editor || FindDialogWith(IDC_GROUPNAME_EDIT))
                return false;
            HWND devices = GetDlgItem(editor, IDC_POLLEDIT_DEVICES);
            HWND groupTree = GetDlgItem(editor, IDC_POLLEDIT_GROUPS);
            HTREEITEM item = FindItemByData(devices, TreeView_GetRoot(devices), reinterpret_cast<LPARAM>(device));
            HTREEITEM group = TreeView_GetRoot(groupTree);
            if (!item || !group)
                return false;
            TreeView_SelectItem(devices, item);
            TreeView_SelectItem(groupTree, group);
            PostClick(editor, IDC_POLLEDIT_ADD);
            return true;
        },
            [] {
            HWND editor = FindDialogWith(IDC_POLLEDIT_NEWGROUP);
            if (editor)
                PostMessageW(editor, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return editor != nullptr;
            },
            });
        groups->SendMessage(WM_COMMAND, MAKEWPARAM(ID_POLLGROUP_EDIT, 0), 0);
        EXPECT_TRUE(script.Done()) << "the editor script stopped at step " << script.Next();
        CPollGroup* made = CPollGroupStore::GetInstance().FindByName(L"Depot tour");
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(vehicle.nChannels, made->GetCount());
    });

    // The program again: the groups come from the session's file alone.
    CPollGroupStore::GetInstance().DeleteAll();
    RunMainWindow([&](MainProbe& main) {
        CDlgPollGroupTree* groups = main.GetLeftTabBar()->GetPollGroupPage();
        ASSERT_NE(nullptr, groups);
        std::vector<CString> names;
        groups->ListGroupNames(names);
        ASSERT_EQ(1u, names.size()) << "the group is gone after the restart";
        EXPECT_EQ("Depot tour", Narrow(names[0]));
        CPollGroup* loaded = CPollGroupStore::GetInstance().FindByName(L"Depot tour");
        ASSERT_NE(nullptr, loaded);
        ASSERT_EQ(vehicle.nChannels, loaded->GetCount());
        EXPECT_EQ(PollEntry(vehicle.nId, vehicle.nChannels - 1), loaded->GetEntry(vehicle.nChannels - 1));
    });
    EXPECT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((CAppPaths::GetInstance().GetLoginFolder(L"operator", L"127.0.0.1") +
                                  L"\\VideoPollGroup\\GroupInfo.ini")
                                     .GetString()));
}

// Cut oil asks for the password in a modal dialog. A device-list reload handled meanwhile removes the
// vehicle: the command goes nowhere (the freed device was read, or another vehicle got it). A vehicle
// that stays gets its command.
TEST_F(DeviceTreeSession, AVehicleMergedAwayWhileThePasswordDialogIsOpenGetsNoCommand)
{
    const CFakeFleet fleet = m_platform.Fleet();
    const int kept = fleet.Vehicles()[1].nId;
    const int removed = fleet.Vehicles()[0].nId;
    RunMainWindow([&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        auto select = [tree](int id) {
            HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), id);
            return item && tree->GetTree().SelectItem(item);
        };
        auto confirm = [] {
            HWND dialog = FindDialogWith(1013);
            if (!dialog)
                return false;
            SetDlgItemTextW(dialog, 1013, L"pw");
            PostClick(dialog, IDOK);
            return true;
        };
        const std::string sent = "message centre (2/7)";

        // A vehicle that stays: its command reaches the platform.
        ASSERT_TRUE(select(kept));
        {
            Script script({confirm});
            tree->SendMessage(WM_COMMAND, ID_DEV_CUT_OIL, 0);
            EXPECT_TRUE(script.Done());
        }
        EXPECT_TRUE(PumpUntil([&] { return CountLines(m_platform, sent) == 1; }));

        ASSERT_TRUE(select(removed));
        bool merged = false;
        Script script({
            [this] {
            if (!FindDialogWith(1013))
                return false;
            m_platform.RemoveVehicle(0);
            return true;
            },
            [&merged, removed] {
            // The reload's merge runs in the dialog's loop.
            merged = CDevStore::GetInstance().FindById(removed) == nullptr;
            return merged;
        },
                      confirm,
            });
        tree->SendMessage(WM_COMMAND, ID_DEV_CUT_OIL, 0);
        EXPECT_TRUE(script.Done()) << "stopped at step " << script.Next();
        EXPECT_TRUE(merged);
        // Whatever was sent has reached the platform by the time a keepalive-free round trip has.
        PumpUntil([] { return false; }, 1500);
        EXPECT_EQ(1, CountLines(m_platform, sent)) << "a command went out after the vehicle was gone";
    });
}

// The platform renames a vehicle and one of its channels: its tree item, the channel's item and the
// titles of the video windows showing its channels follow the notice.
TEST_F(DeviceTreeSession, ADeviceChangeNoticeRenamesTheTreeItemsAndTheWindowTitles)
{
    const size_t index = VehicleWithChannels();
    const CFakeFleet::Vehicle vehicle = m_platform.Fleet().Vehicles()[index];
    RunMainWindow([&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        CQuadViewDlg* grid = main.GetVideoGrid();
        ASSERT_TRUE(tree && grid && grid->GetActivePane());
        CLiveViewPane* pane = grid->GetActivePane();
        ASSERT_TRUE(grid->OpenInFreeWindow(vehicle.nId, 0, 0));
        ASSERT_TRUE(grid->OpenInFreeWindow(vehicle.nId, 1, 0));
        auto title = [pane](int channel) {
            for (int i = 0; i < pane->GetWindowCount(); ++i) {
                CVideoWnd* wnd = pane->GetWindow(i);
                int device = 0, shown = -1;
                if (wnd && wnd->IsLive() && wnd->GetChannel(&device, &shown) && shown == channel)
                    return Narrow(wnd->GetTitleStrip()->GetCenterText());
            }
            return std::string("(no window)");
        };
        const std::string before0 = vehicle.name + " - " + vehicle.channelNames[0];
        const std::string before1 = vehicle.name + " - " + vehicle.channelNames[1];
        ASSERT_TRUE(PumpUntil([&] { return title(0) == before0 && title(1) == before1; })) << title(0);

        m_platform.RenameVehicle(index, "Tanker 7", 0, "Bow camera");
        HWND treeWnd = tree->GetTree().GetSafeHwnd();
        auto deviceItem = [&] {
            return CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), vehicle.nId);
        };
        EXPECT_TRUE(PumpUntil([&] { return ItemText(treeWnd, deviceItem()) == "Tanker 7"; }))
            << ItemText(treeWnd, deviceItem());
        HTREEITEM first = TreeView_GetChild(treeWnd, deviceItem());
        EXPECT_EQ("Bow camera", ItemText(treeWnd, first));
        EXPECT_EQ(vehicle.channelNames[1], ItemText(treeWnd, TreeView_GetNextSibling(treeWnd, first)));
        EXPECT_TRUE(PumpUntil([&] {
            return title(0) == "Tanker 7 - Bow camera" && title(1) == "Tanker 7 - " + vehicle.channelNames[1];
        })) << title(0)
            << " / " << title(1);
        pane->CloseAllVideo();
    });
}

// With feature bit 1 a vehicle's talk opens the push-to-talk intercom: made on the first talk, shown
// again (not made again) by the next, only hidden by Cancel, and gone with the main window. Without
// the bit there is no intercom.
TEST_F(DeviceTreeSession, TalkWithFeatureBitOneOpensTheIntercomMadeOnceThatCancelOnlyHides)
{
    auto intercoms = [] {
        std::vector<CPttIntercomDlg*> found;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM p) -> BOOL {
                if (auto* dlg = dynamic_cast<CPttIntercomDlg*>(CWnd::FromHandlePermanent(h)))
                    reinterpret_cast<std::vector<CPttIntercomDlg*>*>(p)->push_back(dlg);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    const int id = m_platform.Fleet().Vehicles()[0].nId;
    for (uint32_t mask : {0u, 2u}) {
        CFeatureBits::GetInstance().SetMask(mask);
        RunMainWindow([&](MainProbe& main) {
            CDlgDevTree* tree = main.GetDeviceTreePanel();
            ASSERT_NE(nullptr, tree);
            HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), id);
            ASSERT_TRUE(item && tree->GetTree().SelectItem(item));
            EXPECT_TRUE(intercoms().empty()) << "not made before the first talk";
            if (mask == 0) {
                // The talk goes to the control panel's voice page, whose start fails here, without
                // a sound device, with its box.
                int boxes = 0;
                {
                    VideoTest::BoxWatcher watcher([&](HWND) { ++boxes; });
                    tree->SendMessage(WM_COMMAND, ID_DEV_TALK, 0);
                }
                EXPECT_EQ(1, boxes);
                EXPECT_TRUE(intercoms().empty());
                return;
            }
            tree->SendMessage(WM_COMMAND, ID_DEV_TALK, 0);
            std::vector<CPttIntercomDlg*> first = intercoms();
            ASSERT_EQ(1u, first.size());
            EXPECT_TRUE(first[0]->IsWindowVisible());
            EXPECT_EQ(main.m_hWnd, GetWindow(first[0]->m_hWnd, GW_OWNER));
            first[0]->SendMessage(WM_COMMAND, IDCANCEL, 0);
            EXPECT_FALSE(first[0]->IsWindowVisible());
            ASSERT_EQ(first, intercoms()) << "hidden, not destroyed";
            tree->SendMessage(WM_COMMAND, ID_DEV_TALK, 0);
            EXPECT_EQ(first, intercoms()) << "the same dialog again";
            EXPECT_TRUE(first[0]->IsWindowVisible());
        });
        EXPECT_TRUE(intercoms().empty()) << "gone with the main window";
    }
    CFeatureBits::GetInstance().SetMask(0);
}

// The voice requests of the tree, the menus and the main window all reach the control panel's voice
// page: listen and its stop from the tree, the menu's stop entry while listening, the question before
// live sound (kept or stopped), a talk request (alarm 127) put to the operator and, confirmed, a talk
// that here, without a sound device, fails with its box.
TEST_F(DeviceTreeSession, VoiceRequestsOfTheTreeAndTheMainWindowReachTheVoicePage)
{
    SetDisplayFlags({8, 9, 10});
    CLangTable::GetInstance()->SetLanguageFile((std::wstring(GetProgramFolder()) + L"Language\\english").c_str());
    const CFakeFleet::Vehicle vehicle = m_platform.Fleet().Vehicles()[VehicleWithChannels()];
    RunMainWindow([&](MainProbe& main) {
        CControlPanel* panel = main.GetControlPanel();
        ASSERT_NE(nullptr, panel);
        CTalkPanel* page = panel->GetVoicePage();
        ASSERT_NE(nullptr, page);
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), vehicle.nId);
        ASSERT_TRUE(item && tree->GetTree().SelectItem(item));
        CDevBase* device = CDevStore::GetInstance().FindById(vehicle.nId);
        ASSERT_NE(nullptr, device);

        tree->SendMessage(WM_COMMAND, ID_DEV_LISTEN, 0);
        EXPECT_TRUE(page->IsRunning());
        EXPECT_TRUE(GetListenSession().IsListeningTo(vehicle.nId, CTalkPanel::kNoChannel));
        EXPECT_EQ(CControlPanel::kVoiceTab, panel->GetCurrentTab());
        auto menuIds = [&] {
            CMenu menu;
            menu.CreatePopupMenu();
            int position = 0;
            CPopupMenuBuilder::GetInstance().PopupMenuAddListen(&menu, position, CTalkPanel::kNoChannel, device);
            std::vector<int> ids;
            for (int i = 0; i < menu.GetMenuItemCount(); ++i)
                ids.push_back(static_cast<int>(menu.GetMenuItemID(i)));
            menu.DestroyMenu();
            return ids;
        };
        if (device->GetOnline())
            EXPECT_EQ((std::vector<int>{32868}), menuIds()) << "the menu offers the stop";

        std::vector<std::wstring> boxes;
        auto keepText = [&](HWND box) {
            auto* dlg = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box));
            boxes.push_back(dlg ? dlg->GetMessageText().GetString() : L"?");
        };
        {
            VideoTest::BoxWatcher watcher(keepText, [](HWND) { return IDCANCEL; });
            EXPECT_EQ(0, main.GetViewCommands().GetTalkPanelState()) << "the operator keeps the listen";
        }
        EXPECT_EQ(1u, boxes.size());
        EXPECT_TRUE(page->IsRunning());
        tree->SendMessage(WM_COMMAND, ID_DEV_LISTEN_STOP, 0);
        EXPECT_FALSE(page->IsRunning());
        EXPECT_FALSE(GetListenSession().IsOpen());
        if (device->GetOnline())
            EXPECT_EQ((std::vector<int>{32869}), menuIds());
        EXPECT_EQ(1, main.GetViewCommands().GetTalkPanelState()) << "nothing runs: no question";

        tree->SendMessage(WM_COMMAND, ID_DEV_LISTEN, 0);
        ASSERT_TRUE(page->IsRunning());
        {
            VideoTest::BoxWatcher watcher(keepText);
            EXPECT_EQ(1, main.GetViewCommands().GetTalkPanelState());
        }
        EXPECT_FALSE(page->IsRunning());
        EXPECT_EQ(2u, boxes.size());

        // A talk request at 13:05:09, put to the operator; declined, nothing starts.
        boxes.clear();
        auto request = [&](int answer) {
            uint8_t* block = AlarmBlock(vehicle.idno.c_str(), 127);
            reinterpret_cast<GPSAlarmInfo*>(block)->nAlarmTime = (13u << 15) | (5u << 20) | (9u << 26);
            VideoTest::BoxWatcher watcher(keepText, [answer](HWND) { return answer; });
            main.SendMessage(CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(block));
            PumpUntil([&] { return boxes.size() >= (answer == IDOK ? 2u : 1u); }, 15000);
        };
        request(IDCANCEL);
        ASSERT_EQ(1u, boxes.size()) << Narrow(boxes.back().c_str());
        EXPECT_NE(std::wstring::npos, boxes[0].find(L"13:05:09")) << "[" << Narrow(boxes[0].c_str()) << "]";
        EXPECT_NE(std::wstring::npos, boxes[0].find(device->GetName().GetString())) << Narrow(boxes[0].c_str());
        EXPECT_FALSE(page->IsRunning());
        EXPECT_EQ(CTalkPanel::kListen, page->GetMode()) << "no talk tried";

        boxes.clear();
        request(IDOK);
        ASSERT_EQ(2u, boxes.size()) << "the question, then the talk's failure";
        EXPECT_EQ(CTalkPanel::kTalk, page->GetMode());
        EXPECT_EQ(vehicle.nId, page->GetTargetDevice());
        EXPECT_FALSE(page->IsRunning());
    });
}
