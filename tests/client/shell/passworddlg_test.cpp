/*
 * Runs the change-password dialog, the password confirmation and the settings launcher as modeless
 * windows, against a linkdesk session logged in to a fake server in the same process. Input goes
 * in as control texts and WM_COMMAND messages, and refusals come back through overridden alerts
 * that record the text. Requests leave through linkdesk's message centre, so the tests set the
 * server's reply before the click and pump messages until the answer reaches the dialog. The
 * session string given at login returns in the web address the launcher builds.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "cwinapp.h"
#include "devtesthelpers.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "langfile.h"
#include "linkdesk.h"
#include "shell/passworddlg.h"
#include "paths.h"
#include "pump.h"
#include "shell/resource.h"
#include "core/resulttext.h"
#include "shell/settingslauncher.h"
#include "tempfolder.h"
#include "urlrecorder.h"
#include "core/useroptions.h"
#include "waitfor.h"
#include "programresources.h"
#include "usersetup.h"
#include "windowtext.h"

namespace {
// The alert keeps its text and returns IDOK at once, so no box waits for a user. userInfo is set
// before the click, since the dialog asks for it through GetUserInfoNumber.
class ProbePassword : public CChangePasswordDlg {
public:
    std::vector<std::wstring> alerts;
    int userInfo = 0;

protected:
    int Alert(LPCWSTR text, int) override
    {
        alerts.push_back(text);
        return IDOK;
    }
    int GetUserInfoNumber() const override { return userInfo; }
};

class ProbeConfirm : public CPasswordConfirmDlg {
public:
    std::vector<std::wstring> alerts;

protected:
    int Alert(LPCWSTR text, int) override
    {
        alerts.push_back(text);
        return IDOK;
    }
};

struct LoginCodes {
    // Holds only the newest code; SetUp polls it until it equals GPS_LOGIN_SUCCESS.
    std::atomic<int> last{-1};
    static void CALLBACK OnCode(int code, void* user) { static_cast<LoginCodes*>(user)->last = code; }
};

// linkdesk logged in to the fake session server, its message centre running.
class PasswordDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the port exists once the server has started, and both the login
        // answer and the callback must be in place before the login, or its result could be
        // missed. The message centre starts on the logged-in session.
        ASSERT_NE(resources.module, nullptr);
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        ASSERT_TRUE(server.Start());
        server.SetLogin(CFakeSessionServer::LoginAnswer, 0, "S-7788");
        LINKDESK_RegLoginMsg(&codes, &LoginCodes::OnCode);
        ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", server.Port(), "", "operator", "pw", 0), 0);
        ASSERT_TRUE(WaitFor([&] { return codes.last == GPS_LOGIN_SUCCESS; }));
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. linkdesk holds a pointer to codes, so it is shut down here,
        // before the fixture's members are destroyed.
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        server.Stop();
    }
    void Open(CDialog& dlg, UINT id) { ASSERT_TRUE(dlg.Create(id, nullptr)); }
    static void Type(CWnd& dlg, const wchar_t* oldPw, const wchar_t* newPw, const wchar_t* confirmation)
    {
        SetDlgItemTextW(dlg.m_hWnd, 1000, oldPw);
        SetDlgItemTextW(dlg.m_hWnd, 1001, newPw);
        SetDlgItemTextW(dlg.m_hWnd, 1002, confirmation);
    }
    static bool Enabled(CWnd& dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg.m_hWnd, id)) != FALSE; }

    ProgramResources resources;
    // Gives each listed id the text "t" plus its number, so an expected "t33050" names the exact
    // language entry used.
    TestLanguage language{10001, 10003, 10525, 33036, 33037, 33038, 33043, 33044, 33045, 33046,
                          33047, 33048, 33049, 33050, 39733, 64108, 16070, 64104, 64105};
    CFakeSessionServer server;
    LoginCodes codes;
};
}  // namespace

TEST_F(PasswordDialogs, ChecksBeforeSendingAnything)
{
    // The rows pin the order of the checks. User info 2 is refused before the empty fields are
    // looked at, then come empty fields, then lengths, then the comparison. New "abc" with
    // confirmation "abcd" also differs, yet gets the length refusal t33047; three characters are
    // too few, four pass. The last row shows that "abcd" and "ABCD" count as different.
    struct Case {
        int userInfo;
        const wchar_t* oldPw;
        const wchar_t* newPw;
        const wchar_t* confirmation;
        const wchar_t* refusal;
    } cases[] = {
        {2, L"", L"", L"", L"t33050"},
        {0, L"", L"abcd", L"abcd", L"t33045"},
        {0, L"old1", L"", L"abcd", L"t33043"},
        {0, L"old1", L"abcd", L"", L"t33044"},
        {0, L"old", L"abcd", L"abcd", L"t33046"},
        {0, L"old1", L"abc", L"abcd", L"t33047"},
        {0, L"old1", L"abcd", L"abc", L"t33048"},
        {0, L"old1", L"abcd", L"abce", L"t33038"},
        {0, L"old1", L"abcd", L"ABCD", L"t33038"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.oldPw) + L"/" + c.newPw + L"/" + c.confirmation);
        ProbePassword dlg;
        dlg.userInfo = c.userInfo;
        Open(dlg, IDD_CHANGE_PASSWORD);
        Type(dlg, c.oldPw, c.newPw, c.confirmation);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        // Exactly one alert: checking stops at the first refusal.
        ASSERT_EQ(dlg.alerts.size(), 1u);
        EXPECT_EQ(dlg.alerts[0], c.refusal);
        EXPECT_FALSE(dlg.IsPending());
        EXPECT_TRUE(Enabled(dlg, IDOK));
        dlg.DestroyWindow();
    }
    // Gives a wrongly sent request time to arrive before the count is read.
    Sleep(50);
    EXPECT_EQ(server.Count(1, 9), 0) << "nothing sent";

    // The edits take 16 characters.
    ProbePassword dlg;
    Open(dlg, IDD_CHANGE_PASSWORD);
    // Typed as WM_CHAR because an edit's text limit binds typing but not SetDlgItemTextW; the 17th
    // character is dropped.
    for (int i = 0; i < 17; ++i)
        SendDlgItemMessageW(dlg.m_hWnd, 1001, WM_CHAR, 'a', 0);
    EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dlg.m_hWnd, 1001)), 16);
    dlg.DestroyWindow();
}

TEST_F(PasswordDialogs, ChangeAnsweredByTheServer)
{
    // Result 0 closes the dialog. Code 72 has a text of its own, t33037, after the prefix t10525,
    // while 5 takes the general text for its code.
    struct Case {
        uint8_t result;
        std::wstring message;
        bool closes;
    } cases[] = {
        {0, L"t33036", true},
        {72, L"t10525t33037", false},
        {5, std::wstring(L"t10525") + static_cast<LPCWSTR>(GetResultCodeText(5)), false},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        server.SetMcReply(1, 9, c.result, "");
        ProbePassword dlg;
        Open(dlg, IDD_CHANGE_PASSWORD);
        Type(dlg, L"old-pw", L"new-pw", L"new-pw");
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        ++sent;
        // SendMessage runs the click handler on the spot, so these lines see the dialog with its
        // answer still outstanding: input locked, Cancel usable.
        EXPECT_TRUE(dlg.IsPending());
        EXPECT_FALSE(Enabled(dlg, IDOK));
        EXPECT_FALSE(Enabled(dlg, 1000));
        EXPECT_TRUE(Enabled(dlg, IDCANCEL));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.alerts.empty(); }));
        EXPECT_EQ(dlg.alerts[0], c.message);
        EXPECT_FALSE(dlg.IsPending());
        if (c.closes) {
            EXPECT_FALSE(dlg.IsWindow());
        } else {
            // After a refusal the fields unlock for another try, and the window is still there to
            // be destroyed.
            EXPECT_TRUE(Enabled(dlg, IDOK));
            EXPECT_TRUE(Enabled(dlg, 1002));
            dlg.DestroyWindow();
        }
    }
    EXPECT_EQ(server.Count(1, 9), sent);
}

TEST_F(PasswordDialogs, CancelWhilePendingAndALateAnswer)
{
    server.SetMc(CFakeSessionServer::McNone);
    ProbePassword dlg;
    Open(dlg, IDD_CHANGE_PASSWORD);
    Type(dlg, L"old-pw", L"new-pw", L"new-pw");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // The request must have arrived before the cancel, as its sequence number and sender are
    // needed for the late answer below.
    ASSERT_TRUE(server.WaitCount(1, 9, 1, 5000));
    ASSERT_TRUE(dlg.IsPending());
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_FALSE(dlg.IsPending());

    // The server answers after all: nobody is told.
    auto request = server.All(1, 9).back();
    ASSERT_TRUE(server.SendRaw(FakeWire::Head(1, 10, 0, 48, request.head.wSequence), request.from));
    // The condition is never true, so messages are pumped for the whole 300 ms. The dialog object
    // is still alive without its window and would record an alert.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(dlg.alerts.empty());
}

TEST_F(PasswordDialogs, ConfirmationCaptionAndEmptyPassword)
{
    CDevStore& store = CDevStore::GetInstance();
    store.DeleteAll();
    DevTest::MergeRecords(store, {DevTest::MakeRecord(41, "D41", "Bus 41", 1, 4, 1)});
    // Value 1 of kind 14 shows as 2, so the caption counts from one. Kind 11 adds no text before
    // the device name, and device 99 is not in the store, so its caption ends after the text.
    struct Case {
        int kind;
        int value;
        int device;
        const wchar_t* caption;
    } cases[] = {
        {1, 0, 41, L"t16070-Bus 41"},  {14, 1, -1, L"t64108 2"}, {13, 3, -1, L"t64104"},
        {13, 0, 41, L"t64105-Bus 41"}, {11, 0, 41, L"-Bus 41"},  {1, 0, 99, L"t16070"},
    };
    for (const Case& c : cases) {
        ProbeConfirm dlg;
        dlg.SetTarget(c.kind, c.value);
        dlg.SetDeviceId(c.device);
        Open(dlg, IDD_PASSWORD_CONFIRM);
        const std::wstring caption = ::WindowText(dlg.m_hWnd);
        EXPECT_STREQ(caption.c_str(), c.caption) << c.kind;
        dlg.DestroyWindow();
    }
    // The store is shared by the whole process, so device 41 must not remain for later tests.
    store.DeleteAll();

    ProbeConfirm dlg;
    Open(dlg, IDD_PASSWORD_CONFIRM);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(dlg.alerts.size(), 1u);
    EXPECT_EQ(dlg.alerts[0], L"t39733");
    EXPECT_TRUE(dlg.IsWindow());
    SetDlgItemTextW(dlg.m_hWnd, 1013, L"secret");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(dlg.IsWindow());
    // Read after the window is gone, so the dialog must have copied the password out of the edit
    // before closing.
    EXPECT_EQ(dlg.GetPassword(), CString(L"secret"));
}

TEST_F(PasswordDialogs, LauncherRightsAndTheWebFrontEndInTheBrowser)
{
    SetRights("661,663");
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 700, nullptr, nullptr, nullptr, nullptr);
    CSettingsLauncherDlg launcher(CWnd::FromHandle(host));
    ASSERT_TRUE(launcher.Create(IDD_SETTINGS_LAUNCHER, CWnd::FromHandle(host)));
    launcher.ApplyRights();
    EXPECT_TRUE(Enabled(launcher, 1004));
    EXPECT_FALSE(Enabled(launcher, 1007));
    EXPECT_TRUE(Enabled(launcher, 1347));
    EXPECT_FALSE(Enabled(launcher, 1005));
    EXPECT_TRUE(Enabled(launcher, 1009));
    launcher.DestroyWindow();
    DestroyWindow(host);
    // The rights are process-wide too; this puts back the list set from no server data.
    CRightList::GetInstance().SetFromServer(nullptr, 0);

    // S-7788 is the session from SetUp's login answer, and the page name follows the address's
    // closing slash directly.
    EXPECT_EQ(CSettingsLauncherDlg::BuildWebFrontEndAddress(L"http://127.0.0.1:8080/web/"),
              CString(L"http://127.0.0.1:8080/web/login.html?userSession=S-7788"));

    // Wine's browser list points at a recorder, which writes down the address it was asked to open.
    CUrlRecorder browser;
    ASSERT_TRUE(browser.Ready());
    const CString opened = CSettingsLauncherDlg::OpenWebFrontEndAt(L"http://127.0.0.1:8080/");
    EXPECT_EQ(opened, CString(L"http://127.0.0.1:8080/login.html?userSession=S-7788"));
    // Comparing the whole record, line end included, also shows that the address was opened just
    // once.
    EXPECT_EQ(browser.Opened(), "http://127.0.0.1:8080/login.html?userSession=S-7788\n");
}
