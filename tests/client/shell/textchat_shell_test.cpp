// The program's text message windows against the fake platform through linkdesk, under Xvfb: the device
// tree's seam opens them hidden-made and filled, what is typed reaches the message centre, and the
// preset texts they offer are the configuration's.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "cmenu.h"
#include "shell/configttstexts.h"
#include "devices/devlistenerregistry.h"
#include "devices/devtreehost.h"
#include "devices/dlgdevtree.h"
#include "alarms/dlgsmsmulti.h"
#include "langtable.h"
#include "mainprobe.h"
#include "mainscript.h"
#include "mainsession.h"
#include "programresources.h"
#include "programsession.h"
#include "pump.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "alarms/vehicletextdlg.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {
// Carries one search through the LPARAM of EnumThreadWindows: the caller fills in caption, the
// callback sets window, and window stays null when nothing matched. Only FindCaptionStart reads
// actable.
struct Found {
    std::wstring caption;
    HWND window = nullptr;
    bool actable = false;
};

// Takes a shown window whose caption equals the text exactly. Returning FALSE ends the
// enumeration, so the first match wins; a hidden window with the same caption is passed over.
BOOL CALLBACK FindCaption(HWND window, LPARAM lParam)
{
    Found* found = reinterpret_cast<Found*>(lParam);
    const std::wstring caption = ::WindowText(window);
    if (found->caption == caption && IsWindowVisible(window)) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// The caption is looked up by its language table id, so the result depends on the language file in
// use. EnumThreadWindows sees only the calling thread's own windows, so this must be called on the
// thread that made the window sought.
HWND VisibleWindow(int captionTextId)
{
    Found found;
    found.caption = CLangTable::GetInstance()->GetString(captionTextId);
    EnumThreadWindows(GetCurrentThreadId(), FindCaption, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

BOOL CALLBACK FindCaptionStart(HWND window, LPARAM lParam)
{
    Found* found = reinterpret_cast<Found*>(lParam);
    const std::wstring caption = ::WindowText(window);
    const bool fits = found->actable ? UserCanActOn(window) : IsWindowVisible(window) != FALSE;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (std::wstring(caption).rfind(found->caption, 0) == 0 && fits) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// A window of this thread whose caption is the text followed by "-" and a vehicle's name: one a user could
// act on (shown and enabled) for a step that acts on it, any shown one for a check that only looks.
HWND VisibleVehicleWindow(int captionTextId, bool actable = true)
{
    Found found;
    found.actable = actable;
    // The hyphen is part of the prefix, which tells two windows sharing text 61002 apart: the
    // multi SMS dialog carries the bare text and is found by VisibleWindow, a single vehicle's
    // window has the hyphen and is found here.
    found.caption = std::wstring(CLangTable::GetInstance()->GetString(captionTextId)) + L"-";
    EnumThreadWindows(GetCurrentThreadId(), FindCaptionStart, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The id of the entry with this text in the sub-menu with that text, as the menu was built; 0 none.
UINT SubMenuEntry(HMENU menu, int subMenuTextId, int entryTextId)
{
    const std::wstring subText = CLangTable::GetInstance()->GetString(subMenuTextId);
    const std::wstring entryText = CLangTable::GetInstance()->GetString(entryTextId);
    wchar_t text[128];
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        HMENU sub = GetSubMenu(menu, i);
        // Entries that open no sub-menu, and those without text, are skipped. Texts are compared
        // as the buffer holds them, at most 127 characters.
        if (!sub || !GetMenuStringW(menu, i, text, 128, MF_BYPOSITION) || subText != text)
            continue;
        for (int j = 0; j < GetMenuItemCount(sub); ++j)
            if (GetMenuStringW(sub, j, text, 128, MF_BYPOSITION) && entryText == text)
                return GetMenuItemID(sub, j);
    }
    return 0;
}

// Starts each test with English texts and eight vehicles, numbered 10001 to 10008. Eight is enough
// to include the seventh, which the chat window must leave out, and one more after it.
class TextChatSession : public ProgramSession {
protected:
    void SetUp() override
    {
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
        CFakePlatform::Options options = PlatformOptions(8);
        options.textVehicles = true;
        StartSession(options);
    }
};
}  // namespace

TEST_F(TextChatSession, TheTreesChatEntryOpensTheWindowWithEveryVehicleThatTakesTexts)
{
    // Declared outside the callback because it is compared after the main window's run is over. A
    // failing ASSERT inside the callback leaves only the callback, not the test.
    std::vector<std::string> listed;
    RunLoggedInMainWindow(m_platform, [&](MainProbe&) {
        CDevTreeHost::Get().OpenWindow(DevWindow::Chat, 1, 0);
        HWND chat = VisibleWindow(16076);
        ASSERT_NE(nullptr, chat);
        HWND list = GetDlgItem(chat, 1104);
        const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            LVITEMW item = {};
            // Only the row's lParam is asked for: it holds the device id, which the store turns
            // back into a device and its number.
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            CDevBase* device = CDevStore::GetInstance().FindById(static_cast<int>(item.lParam));
            ASSERT_NE(nullptr, device);
            char idno[64] = {};
            // Passing 63 for a buffer of 64 keeps the last byte zero. The number is made narrow
            // because the platform's bodies are bytes.
            WideCharToMultiByte(CP_ACP, 0, device->GetIdno(), -1, idno, 63, nullptr, nullptr);
            listed.push_back(idno);
        }
        SetDlgItemTextW(chat, 1000, L"Back to the depot");
        SendMessageW(GetDlgItem(chat, IDOK), BM_CLICK, 0, 0);
        // The click sends one message per listed vehicle, so the wait is for as many bodies as
        // there are rows, seven here. Leaving the callback earlier could end the run before the
        // last one arrived.
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(5).size() == listed.size(); }));
        // The transparent-data window is the other one.
        CDevTreeHost::Get().OpenWindow(DevWindow::TransparentData, 3,
                                       CDevStore::GetInstance().FindByIdno(L"10001")->GetId());
        EXPECT_NE(nullptr, VisibleWindow(16124));
    });
    // Each seventh vehicle (index 6) takes no texts.
    EXPECT_EQ((std::vector<std::string>{"10001", "10002", "10003", "10004", "10005", "10006", "10008"}), listed);
    std::vector<std::string> numbers;
    for (const std::string& body : m_platform.CameraBodies(5))
        numbers.push_back(body.substr(0, body.find('\0')));
    // Comparing the vectors checks the order too: the messages must arrive in the order of the
    // rows, one for each.
    EXPECT_EQ(listed, numbers);
}

TEST_F(TextChatSession, ThePresetTextsAreTheConfigurationsSlots)
{
    // CConfigTtsTexts keeps no texts of its own as far as a caller can tell: what is set through
    // it is read from the settings, and slot 0 set in the settings is read through it.
    CConfigTtsTexts texts;
    texts.Set(2, L"Call the depot");
    texts.Set(7, L"none");
    EXPECT_EQ(L"Call the depot", std::wstring(GetAppSettings().GetTtsText(2)));
    GetAppSettings().SetTtsText(0, L"Come back");
    EXPECT_EQ(L"Come back", std::wstring(texts.Get(0)));
    // Slot 7 was set to "none" above, yet reads back empty: that word stands for a slot without a
    // text.
    EXPECT_EQ(L"", std::wstring(texts.Get(7)));
    // An empty text clears a slot that held one, here the text stored in slot 2 at the start.
    texts.Set(2, L"");
    EXPECT_EQ(L"", std::wstring(GetAppSettings().GetTtsText(2)));
}

TEST_F(TextChatSession, TheTreesSmsCommandsReachTheVehiclesSimNumber)
{
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CDevBase* device = CDevStore::GetInstance().FindByIdno(L"10001");
        ASSERT_NE(nullptr, device);
        const CDevTreeHost& host = CDevTreeHost::Get();
        // The same call is made twice. It answers false while the device has no target entry, and
        // true once SetMultiSmsTarget has listed it with its login.
        EXPECT_FALSE(host.ShowMultiSms(0, device));
        host.SetMultiSmsTarget(device, L"admin", L"s3cret");
        EXPECT_TRUE(host.ShowMultiSms(0, device)) << "listed already";
        HWND dialog = VisibleWindow(61002);
        ASSERT_NE(nullptr, dialog);
        // The window found by its caption must be the very dialog the main window owns, not
        // another with the same text.
        EXPECT_EQ(main.GetDialogs().GetMultiSmsDlg()->GetSafeHwnd(), dialog);
        SetDlgItemTextW(dialog, 1000, L"5");
        SetDlgItemTextW(dialog, 1001, L"10");
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == 1; }));
        // A successful send hides the dialog. This has to be checked inside the callback, while
        // the program's windows still exist.
        EXPECT_FALSE(IsWindowVisible(dialog));
    });
    const std::string body = m_platform.CameraBodies(62)[0];
    // The body has fixed places: the SIM number starts at byte 36 and the command text at byte 68,
    // each closed by a zero byte where the string built from the pointer ends. The fields 5 and 10
    // typed above become "REBOOT:5,10" behind the login pair.
    EXPECT_EQ("*admin,s3cret,0,110,REBOOT:5,10", std::string(body.c_str() + 68));
    EXPECT_EQ("13910000000", std::string(body.c_str() + 36));
}

// The tree's SMS sub-menu in the running program: its SMS window entry asks the vehicle's device
// login, whose "apply to the other vehicles" makes the pair the tree's shared login; the restart
// command to a second vehicle then asks none and carries the pair, and a send clears it, so the
// device number command to a third vehicle asks again.
TEST_F(TextChatSession, TheTreesSmsMenuAsksTheDeviceLoginUntilItIsAppliedToAll)
{
    // Counts each login dialog a script step meets, wanted or not, so the total at the end also
    // shows that the second vehicle caused none.
    int logins = 0;
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        // Makes a vehicle the tree's current item, which the menu and the commands below work on.
        // It answers false when the store does not know the number or the tree has no item for it.
        auto select = [&](const wchar_t* idno) {
            CDevBase* device = CDevStore::GetInstance().FindByIdno(idno);
            HTREEITEM item =
                device ? CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), device->GetId()) : nullptr;
            return item && tree->GetTree().SelectItem(item);
        };
        // The SMS window offers to apply the login to the other vehicles; the one-device command not.
        auto login = [&](bool offered) {
            // Builds a script step. The flag is captured by value because the step outlives this
            // call, the counter by reference so that all steps share it. The step answers false
            // until the dialog can be acted on, which leaves the script waiting at it.
            return [&logins, offered] {
                HWND dialog = VisibleVehicleWindow(39731);
                if (!dialog)
                    return false;
                ++logins;
                EXPECT_EQ(offered, IsWindowVisible(GetDlgItem(dialog, 1112)) != FALSE);
                SetDlgItemTextW(dialog, 1012, L"admin");
                SetDlgItemTextW(dialog, 1013, L"s3cret");
                CheckDlgButton(dialog, 1112, offered ? BST_CHECKED : BST_UNCHECKED);
                // The click is posted, not sent, so the step returns to the script before the
                // dialog handles the button and closes.
                PostClick(dialog, IDOK);
                return true;
            };
        };
        ASSERT_TRUE(select(L"10001"));
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        ASSERT_GT(tree->BuildItemMenu(menu.GetSafeHmenu()), 0);
        // The command ids are read from the menu as it was built for this vehicle, so the test
        // also fails if one of the three entries is not offered.
        const UINT smsWindow = SubMenuEntry(menu.GetSafeHmenu(), 61002, 47500);
        const UINT restart = SubMenuEntry(menu.GetSafeHmenu(), 61002, 16074);
        const UINT number = SubMenuEntry(menu.GetSafeHmenu(), 61002, 61011);
        ASSERT_TRUE(smsWindow && restart && number);
        {
            // The script must exist before the command is sent: SendMessage returns only when the
            // command is done, and the login dialog has to be answered in the meantime. That is
            // also why Done can be checked straight after.
            Script script({login(true)});
            tree->SendMessage(WM_COMMAND, smsWindow, 0);
            EXPECT_TRUE(script.Done());
        }
        CDialog* window = main.GetDialogs().GetSmsWindowDlg();
        ASSERT_TRUE(window && window->IsWindowVisible());
        // Opened from one vehicle the window lists that vehicle alone; opened from the root, as a
        // later test does, it lists all eight.
        EXPECT_EQ(1, static_cast<int>(window->SendDlgItemMessage(1104, LVM_GETITEMCOUNT, 0, 0)));
        // The ticked box 1112 is what sets this flag, and the restart command below relies on it.
        EXPECT_TRUE(tree->GetSharedLoginFlag());
        window->SetDlgItemText(1000, L"Call the depot");
        window->SendDlgItemMessage(IDOK, BM_CLICK, 0, 0);
        // A text typed in the SMS window travels as message 3, while the device commands below
        // travel as message 62, so the two are counted apart.
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(3).size() == 1; }));

        ASSERT_TRUE(select(L"10002"));
        {
            // Nothing may ask here: a login dialog would be counted and refused.
            Script script({[&] {
                HWND dialog = VisibleVehicleWindow(39731);
                if (dialog) {
                    ++logins;
                    PostClick(dialog, IDCANCEL);
                }
                // Never reports success, so the step stays in force for as long as the command
                // runs. For the same reason Done is not checked for this script.
                return false;
            }});
            tree->SendMessage(WM_COMMAND, restart, 0);
        }
        HWND multi = main.GetDialogs().GetMultiSmsDlg()->GetSafeHwnd();
        ASSERT_TRUE(IsWindowVisible(multi));
        SetDlgItemTextW(multi, 1000, L"5");
        SetDlgItemTextW(multi, 1001, L"10");
        SendMessageW(GetDlgItem(multi, IDOK), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == 1; }));
        EXPECT_FALSE(tree->GetSharedLoginFlag()) << "the send cleared the shared login";

        ASSERT_TRUE(select(L"10003"));
        {
            Script script({login(false), [] {
                               HWND dialog = VisibleVehicleWindow(61002);
                               // Control 1014 must be showing as well as the window before the new
                               // number is typed into it.
                               if (!dialog || !IsWindowVisible(GetDlgItem(dialog, 1014)))
                                   return false;
                               SetDlgItemTextW(dialog, 1014, L"20003");
                               PostClick(dialog, IDOK);
                               return true;
                           }});
            tree->SendMessage(WM_COMMAND, number, 0);
            EXPECT_TRUE(script.Done()) << "stopped at step " << script.Next();
        }
        // The count includes the restart command sent before, so the device number command is the
        // second body.
        ASSERT_TRUE(WaitFor([&] { return m_platform.CameraBodies(62).size() == 2; }));
    });
    // One login for 10001 and one for 10003; 10002 used the shared pair.
    EXPECT_EQ(2, logins);
    const std::vector<std::string> sms = m_platform.CameraBodies(3);
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ("13910000000", std::string(sms[0].c_str() + 36));
    const std::vector<std::string> commands = m_platform.CameraBodies(62);
    ASSERT_EQ(2u, commands.size());
    // The SIM numbers run with the vehicles: 10001 has the one ending in 0, 10002 in 1 and 10003
    // in 2. Each command therefore went to the vehicle selected when it was given.
    EXPECT_EQ("13910000001", std::string(commands[0].c_str() + 36));
    EXPECT_EQ("*admin,s3cret,0,110,REBOOT:5,10", std::string(commands[0].c_str() + 68));
    EXPECT_EQ("13910000002", std::string(commands[1].c_str() + 36));
    EXPECT_EQ("*admin,s3cret,0,110,SETNUM:20003", std::string(commands[1].c_str() + 68));
}

// The SMS window entry on the tree's root lists every vehicle the text windows take, asking no login.
TEST_F(TextChatSession, TheTreesSmsWindowEntryOnTheRootListsEveryVehicle)
{
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        ASSERT_TRUE(tree->GetTree().SelectItem(tree->GetTree().GetRootItem()));
        tree->SendMessage(WM_COMMAND, CDlgDevTree::kSmsWindowCommand, 0);
        CDialog* window = main.GetDialogs().GetSmsWindowDlg();
        ASSERT_TRUE(window && window->IsWindowVisible());
        // Passing false widens the search to any shown login window, even a disabled one, so a
        // dialog the user could not act on would fail the check too.
        EXPECT_EQ(nullptr, VisibleVehicleWindow(39731, false));
        const size_t expected = CVehicleTextDlg::CollectVehicleIds(1, 0).size();
        // The fixed 8 keeps the next comparison from passing on two empty lists. It includes the
        // seventh vehicle, which the chat window leaves out.
        EXPECT_EQ(8u, expected);
        EXPECT_EQ(expected, static_cast<size_t>(window->SendDlgItemMessage(1104, LVM_GETITEMCOUNT, 0, 0)));
    });
}

TEST(SmsHelpDocuments, BothLanguagesDocumentsLieBesideTheProgram)
{
    for (LPCWSTR language : {L"english", L"chinese"}) {
        const CString path = CDlgSmsMulti::HelpPath(GetProgramFolder(), language);
        // A missing file gives INVALID_FILE_ATTRIBUTES, and a folder of that name does not count
        // as a document. The path is printed on failure to show which language lacks its file.
        const DWORD attributes = GetFileAttributesW(path);
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            << static_cast<LPCWSTR>(path);
    }
}
