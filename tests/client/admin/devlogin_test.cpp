// The device login dialog under Xvfb: its opening state and the order of its OK checks.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "cwinapp.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "admin/devuserinfostore.h"
#include "admin/dlgdevlogin.h"
#include "shell/shelldevtreehost.h"
#include "tempfolder.h"
#include "langfile.h"
#include "pump.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {
// Drives the login dialog from outside, through its controls and window messages, and compares
// what it shows, stores and returns. The probe class turns the message boxes and the store write
// into lists, so OK can be pressed without a box blocking the test or the store changing. Tests
// that create the dialog themselves give it the device and pair first, then read the controls or
// the lists. The last test goes through the tree host and the real login store instead: a thread
// timer finds the dialog, notes its contents in one shared global and answers it.
struct Stored {
    int id;
    std::wstring user, password;
};

// The dialog with its boxes and the store recorded instead.
class ProbeLogin : public CDlgDevLogin {
public:
    // Two lists, because the OK checks use two kinds of box and a case must tell which one came
    // up.
    std::vector<std::wstring> alerts;
    std::vector<std::wstring> standardAlerts;
    std::vector<Stored> stored;

protected:
    // Returning at once matters: a real box would run its own loop and wait for a user who is not
    // there.
    int Alert(LPCWSTR text) override
    {
        alerts.push_back(text);
        return IDOK;
    }
    int AlertStandard(LPCWSTR text) override
    {
        standardAlerts.push_back(text);
        return IDOK;
    }
    // Reached only when the dialog decides to save, so an empty list after OK means that no write
    // was asked for.
    void StorePair(int id, const CString& user, const CString& password) override
    {
        stored.push_back(Stored{id, static_cast<LPCWSTR>(user), static_cast<LPCWSTR>(password)});
    }
};

bool Checked(HWND dlg, int id) { return SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Texts "tN", but 39734 with a place for its number.
class DevLoginDialog : public testing::Test {
protected:
    // The number's place lets a test see that the limit was really formatted in: "longer than %d"
    // must come out as "longer than 6".
    TestLanguage language{{10001, 10003, 10101, 10102, 39731, 39732, 39733, 39735, 39736}, {{39734, "longer than %d"}}};
};
}  // namespace

TEST_F(DevLoginDialog, OpensWithTheGivenPairOrAdmin)
{
    // The save box follows the password alone: the second row has no user, shows admin, and still
    // opens ticked because of "abc".
    struct Case {
        const wchar_t* user;
        const wchar_t* password;
        bool offerAll;
        const wchar_t* shownUser;
        bool saveChecked;
    } cases[] = {
        {L"", L"", false, L"admin", false},
        {L"", L"abc", true, L"admin", true},
        {L"oper", L"", false, L"oper", false},
        {L"oper", L"pw", true, L"oper", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.user) + L"/" + c.password);
        ProbeLogin dlg;
        dlg.SetDevice(77, c.user, c.password);
        dlg.SetShowApplyToAll(c.offerAll);
        ASSERT_TRUE(dlg.Create(CDlgDevLogin::IDD, nullptr));
        EXPECT_EQ(ItemText(dlg.m_hWnd, 1012), c.shownUser);
        EXPECT_EQ(ItemText(dlg.m_hWnd, 1013), c.password);
        EXPECT_EQ(Checked(dlg.m_hWnd, 1111), c.saveChecked);
        // The control's own style bit is read, since IsWindowVisible would also depend on whether
        // the dialog around it is shown.
        EXPECT_EQ((GetWindowLongW(GetDlgItem(dlg.m_hWnd, 1112), GWL_STYLE) & WS_VISIBLE) != 0, c.offerAll);
        EXPECT_EQ(ItemText(dlg.m_hWnd, 1110), L"t10101");
        EXPECT_EQ(ItemText(dlg.m_hWnd, 1111), L"t39732");
        const std::wstring caption = ::WindowText(dlg.m_hWnd);
        EXPECT_EQ(std::wstring(caption), L"t39731") << "a device the store does not know adds no name";
        // The password edit takes 6 characters, the user-name edit 10.
        EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, 1013, EM_GETLIMITTEXT, 0, 0), 6);
        EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, 1012, EM_GETLIMITTEXT, 0, 0), 10);
        dlg.DestroyWindow();
    }
}

TEST_F(DevLoginDialog, OkChecksInOrder)
{
    // A null alert means that box must stay away. "abcdefg" has seven characters, which the
    // user-name edit accepts but OK refuses, through the standard box. With the save box clear,
    // "abcdef" still closes the dialog but stores nothing.
    struct Case {
        const wchar_t* user;
        const wchar_t* password;
        bool save;
        const wchar_t* alert;          // skinned box
        const wchar_t* standardAlert;  // the standard box
        bool stores;
        bool closes;
    } cases[] = {
        {L"ad_min", L"", true, L"t39735", nullptr, false, false},
        {L"admin", L"p-w", true, L"t39735", nullptr, false, false},
        // Characters are checked before emptiness, emptiness before length.
        {L"", L"p_w", true, L"t39735", nullptr, false, false},
        {L"admin", L"", true, L"t39733", nullptr, false, false},
        {L"", L"abc", true, L"t39733", nullptr, false, false},
        {L"abcdefg", L"abc", true, nullptr, L"longer than 6", false, false},
        {L"abcdef", L"abc", true, nullptr, nullptr, true, true},
        {L"abcdef", L"abc", false, nullptr, nullptr, false, true},
        // The pair it opened with is not written again.
        {L"oper", L"pw", true, nullptr, nullptr, false, true},
        {L"oper", L"pw2", true, nullptr, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.user) + L"/" + c.password);
        ProbeLogin dlg;
        // Each case opens with the same pair, which makes oper/pw the unchanged one and oper/pw2 a
        // change that has to be stored.
        dlg.SetDevice(77, L"oper", L"pw");
        ASSERT_TRUE(dlg.Create(CDlgDevLogin::IDD, nullptr));
        SetDlgItemTextW(dlg.m_hWnd, 1012, c.user);
        // The edit itself stops at 6 characters; longer texts come only from elsewhere.
        SendDlgItemMessageW(dlg.m_hWnd, 1013, EM_LIMITTEXT, 32, 0);
        SetDlgItemTextW(dlg.m_hWnd, 1013, c.password);
        // Set in both directions, because opening with a password has already ticked the box.
        SendDlgItemMessageW(dlg.m_hWnd, 1111, BM_SETCHECK, c.save ? BST_CHECKED : BST_UNCHECKED, 0);
        // Sent, not posted, so the OK checks have run when this returns; the pump then handles
        // whatever they posted.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        Pump();
        EXPECT_EQ(dlg.alerts.size(), c.alert ? 1u : 0u);
        // The count check above does not stop the test, so the list may be empty here and must not
        // be indexed.
        if (c.alert && !dlg.alerts.empty()) {
            EXPECT_EQ(dlg.alerts[0], c.alert);
        }
        EXPECT_EQ(dlg.standardAlerts.size(), c.standardAlert ? 1u : 0u);
        if (c.standardAlert && !dlg.standardAlerts.empty()) {
            EXPECT_NE(dlg.standardAlerts[0].find(c.standardAlert), std::wstring::npos) << dlg.standardAlerts[0];
        }
        // This one stops the test on a wrong count, because the first entry is read next.
        ASSERT_EQ(dlg.stored.size(), c.stores ? 1u : 0u);
        if (c.stores) {
            EXPECT_EQ(dlg.stored[0].id, 77);
            EXPECT_EQ(dlg.stored[0].user, c.user);
            EXPECT_EQ(dlg.stored[0].password, c.password);
        }
        // A refused OK must leave the returned user name empty; an accepted one fills it even when
        // nothing was stored.
        EXPECT_EQ(dlg.GetUserName(), c.closes ? CString(c.user) : CString());
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }
}

TEST_F(DevLoginDialog, ApplyToAllIsReadAfterOk)
{
    ProbeLogin dlg;
    dlg.SetDevice(5, L"u1", L"p1");
    dlg.SetShowApplyToAll(true);
    ASSERT_TRUE(dlg.Create(CDlgDevLogin::IDD, nullptr));
    SendDlgItemMessageW(dlg.m_hWnd, 1112, BM_SETCHECK, BST_CHECKED, 0);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // By now OK may have closed the window, so the answers have to come from the dialog object and
    // not from its controls.
    EXPECT_TRUE(dlg.GetApplyToAll());
    EXPECT_EQ(dlg.GetPassword(), CString(L"p1"));
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
}

namespace {
// What the login dialog showed when the timer found it, and the dialog closed with OK.
struct ShownLogin {
    std::wstring caption, user, password;
    bool save = false, offered = false;
};
// A timer callback has no parameter for the caller's data, so the findings travel through this
// global; the test resets it before the dialog runs.
ShownLogin g_shown;
// The login dialog among this thread's windows: by its caption, not by activation, which another
// program on the shared display may take away meanwhile.
BOOL CALLBACK FindLoginDialog(HWND window, LPARAM found)
{
    // Only the first six characters count, so "t39731-Cab 41" matches as well as the bare title.
    if (!UserCanActOn(window) || ::WindowText(window).compare(0, 6, L"t39731") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    // Ends the enumeration, keeping the first match.
    return FALSE;
}

// Runs on the test's own thread, called from the message loop of the open dialog.
void CALLBACK AnswerLogin(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dlg = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindLoginDialog, reinterpret_cast<LPARAM>(&dlg));
    // No caption means the dialog is not up yet: the timer stays alive and looks again at its next
    // tick.
    const std::wstring caption = ::WindowText(dlg);
    if (caption.empty())
        return;
    // Stopped before answering, so a later tick cannot read the dialog again or post a second OK.
    KillTimer(nullptr, timer);
    g_shown.caption = caption;
    g_shown.user = ItemText(dlg, 1012);
    g_shown.password = ItemText(dlg, 1013);
    g_shown.save = Checked(dlg, 1111);
    g_shown.offered = (GetWindowLongW(GetDlgItem(dlg, 1112), GWL_STYLE) & WS_VISIBLE) != 0;
    // Posted so that this callback has returned before the dialog handles OK and begins to close.
    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}
}  // namespace

// The tree's login for SMS commands opens prefilled from the login store.
TEST_F(DevLoginDialog, TheHostPrefillsFromTheStore)
{
    TempFolder data;
    DevTest::MergeRecords(CDevStore::GetInstance(), {DevTest::MakeRecord(41, "V41", "Cab 41", 1, 1)});
    CDevUserInfoStore& store = CDevUserInfoStore::GetInstance();
    // The store is shared by the whole process, so pairs left by other tests go first. The pair
    // under test is set after the load.
    store.Clear();
    store.Load(CString(data.Path().c_str()));
    store.Set(41, L"drv", L"pw41");
    CShellDevTreeHost host;
    CString user, password;
    // Starts true so that the false expected below can only come from the host writing it.
    bool applyToAll = true;
    g_shown = ShownLogin();
    // Must be started before the login runs, since that call returns only once the dialog has been
    // answered. Without a window, the timer's messages reach the callback through the thread's
    // message loop.
    SetTimer(nullptr, 0, 50, &AnswerLogin);
    ASSERT_TRUE(host.RunDeviceLogin(CDevStore::GetInstance().FindById(41), user, password, applyToAll));
    // A device the store knows adds a dash and its name to the title.
    EXPECT_EQ(g_shown.caption, L"t39731-Cab 41");
    EXPECT_EQ(g_shown.user, L"drv");
    EXPECT_EQ(g_shown.password, L"pw41");
    EXPECT_TRUE(g_shown.save);
    EXPECT_TRUE(g_shown.offered);
    EXPECT_EQ(user, CString(L"drv"));
    EXPECT_EQ(password, CString(L"pw41"));
    // The box was offered but never ticked, so offering it must not count as a yes.
    EXPECT_FALSE(applyToAll);
    // Both stores outlive this test; device 41 and its pair would otherwise still be there for the
    // next one.
    store.Clear();
    CDevStore::GetInstance().DeleteAll();
}
