/*
 * Drives the login dialog from the test's thread while its modal loop runs on another. A test
 * starts a fake server, stores its port in the settings, opens the dialog, types and clicks
 * through window messages, then polls for the outcome: the recorded texts, the busy state, the
 * platform's log or m_result, which stays -100 until DoModal returns. A successful login runs a
 * chain of downloads that fill the process-wide stores before the dialog ends with IDOK. Those
 * stores, the settings and linkdesk's one login slot outlive a test, so the fixture resets what
 * the next one depends on.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>
#include "map/alarmshieldset.h"
#include "urlrecorder.h"
#include "core/apppaths.h"
#include "devices/devbase.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "devices/devstore.h"
#include "shell/dlglogin.h"
#include "fakeplatform.h"
#include "fakesessionserver.h"
#include "langtable.h"
#include "linkdesk.h"
#include "shell/maindlg.h"
#include "map/mapmarkerstore.h"
#include "paths.h"
#include "portdlg.h"
#include "shell/resource.h"
#include "shell/savedlogins.h"
#include "shell/shelluiservices.h"
#include "tempfolder.h"
#include "testwatchdog.h"
#include "shell/upgradepromptdlg.h"
#include "core/useroptions.h"
#include "waitfor.h"
#include "windowtext.h"
#include "userwindows.h"

// The login dialog from the program's own template, on a login thread of its own, against the fake
// platform in this process and the real linkdesk. Language texts are "T<id>", so a shown text names
// its id.
namespace {
// A registry key of the tests' own, deleted before and after each test, which keeps saved logins
// from passing between tests.
const wchar_t kProfileKey[] = L"vexra-login-test";
// The ids written to the language file. A test that expects T(id) needs its id in this list.
const int kTextIds[] = {10002, 10003, 10101, 10102, 10103, 10107, 10108, 10110, 10115, 10118, 10119,
                        10120, 10122, 10124, 10131, 10132, 10137, 10139, 10140, 50008, 61026};
// The dialog and the platform both start from this version, so a test meets the newer-client or
// upgrade branch by moving one side: 8 against 7 ends the client, 6 against 7 offers the upgrade.
const uint32_t kServerVersion = 7;

// Cuts the last character without looking at it, so it is for folder paths that end in a slash.
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

std::wstring T(int id) { return L"T" + std::to_wstring(id); }

// The login dialog with its message box and version source replaced: texts are recorded.
class ProbeLogin : public CDlgLogin {
public:
    // Returns a copy made under the lock: the dialog's thread may add a text while the test is
    // still looking at the result.
    std::vector<std::wstring> Texts()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_texts;
    }
    size_t TextCount() { return Texts().size(); }
    void ClearTexts()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_texts.clear();
    }
    // Atomic because the test's thread sets it and the dialog's thread reads it.
    std::atomic<int> clientVersion{static_cast<int>(kServerVersion)};
    // Runs as the dialog's window goes, before its own clean-up.
    std::function<void()> beforeDestroy;

protected:
    void OnDestroy() override
    {
        if (beforeDestroy)
            beforeDestroy();
        CDlgLogin::OnDestroy();
    }
    int GetClientVersion() override { return clientVersion; }
    // Returns at once where a message box would wait for an answer, so the dialog goes on to its
    // idle state by itself.
    void ShowText(LPCWSTR text) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_texts.push_back(text);
    }

private:
    std::mutex m_mutex;
    std::vector<std::wstring> m_texts;
};

class LoginRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loaded as data, the program gives its dialog templates and pictures without any of its
        // code being run.
        s_resources = LoadLibraryExW((std::wstring(GetProgramFolder()) + L"vexra.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
        AfxSetResourceHandle(s_resources);
        LINKDESK_Initialize();
    }
    static void TearDownTestSuite()
    {
        // The reverse of the set-up: linkdesk stops first, and the resource handle is cleared
        // before the module behind it is freed.
        LINKDESK_UnInitialize();
        AfxSetResourceHandle(nullptr);
        FreeLibrary(s_resources);
    }

    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no dialog is opened
        // without its template.
        ASSERT_NE(nullptr, s_resources);
        // Cleared here as well as in the teardown, in case an earlier run was broken off before it
        // could clean up.
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kProfileKey).c_str());
        m_app.SetRegistryKey(kProfileKey);
        m_app.m_pMainWnd = &m_main;
        m_app.SetMainWindowReady();
        CAppPaths::GetInstance().SetFolders(NoSlash(m_data.Path()).c_str(), GetProgramFolder());
        GetAppSettings().Init(NoSlash(m_data.Path()).c_str(), GetProgramFolder());
        GetAppSettings().SetDownloadPath(m_data.File(L"DOWNLOAD_FILE\\").c_str());
        GetAppSettings().SetCapturePath(m_data.File(L"CAPTURE_IMAGE\\").c_str());
        // The settings object is shared, and the automatic login test leaves this at 1; the next
        // dialog could then log in before its test has typed anything.
        GetAppSettings().SetAutoLogin(0);
        std::string texts = "[STRING]\r\n";
        for (int id : kTextIds)
            texts += std::to_string(id) + "=T" + std::to_string(id) + "\r\n";
        TempFolder::WriteFile(m_data.File(L"texts.ini"), texts);
        CLangTable::GetInstance()->SetLanguageFile(m_data.File(L"texts.ini").c_str());
        CUiServices::Install(&m_services);
    }

    void TearDown() override
    {
        // The thread is still joinable when a test left the dialog open or failed before Ended
        // succeeded. It uses members of this fixture and must be over before they are destroyed.
        if (m_thread.joinable()) {
            // A prompt a failed test left open goes first: the exit posted under it was seen to wait
            // for ever.
            CloseOwnedWindows();
            if (m_dialog.GetSafeHwnd())
                ::PostMessageW(m_dialog.GetSafeHwnd(), WM_COMMAND, IDC_LOGIN_EXIT, 0);
            // Joining a dialog that does not end would block for good, so the run is given up
            // before the join.
            if (!WaitFor([this] { return m_result != -100; }, kEndMs))
                TestWatchdog::Abandon("the login dialog did not end within 60 s of its exit");
            m_thread.join();
        }
        // Comes after the join, when the dialog can no longer start a login of its own.
        LINKDESK_LogoutDirSvr();
        CUiServices::Install(nullptr);
        m_app.m_pMainWnd = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kProfileKey).c_str());
    }

    bool StartPlatform(int fleet = 40, bool duplicateFirst = false)
    {
        // Port 0 lets the system choose a free port, which is read back after the start and stored
        // for the dialog. m_switches and m_serverVersion are copied here, so a test must change
        // them before this call.
        CFakePlatform::Options options;
        options.duplicateFirst = duplicateFirst;
        options.displayFlags[11] = 1;
        options.serverSwitches = m_switches;
        options.port = 0;
        options.fleet = fleet;
        options.serverVersion = m_serverVersion;
        options.tickMs = 0;
        if (!m_platform.Start(options))
            return false;
        GetAppSettings().SetDirPort(m_platform.Port());
        return true;
    }

    // The dialog on its own thread, as the login thread runs it; true once it is shown.
    bool OpenDialog()
    {
        // Set back before the thread starts: in a test that opens the dialog more than once, the
        // last result would otherwise look like the end of the new one.
        m_result = -100;
        m_thread = std::thread([this] {
            // As the login thread: OLE for the upgrade prompt's browser.
            OleInitialize(nullptr);
            // The result is visible to the test slightly before the thread is over; the join in
            // Ended covers the OLE clean-up after it.
            m_result = static_cast<int>(m_dialog.DoModal());
            OleUninitialize();
        });
        // Waits for a visible window and not just a handle, since the handle exists while the
        // dialog is still setting itself up.
        return WaitFor([this] { return m_dialog.GetSafeHwnd() && ::IsWindowVisible(m_dialog.GetSafeHwnd()); });
    }
    HWND Dlg() { return m_dialog.GetSafeHwnd(); }
    HWND Item(int id) { return ::GetDlgItem(Dlg(), id); }
    // Setting the text sends a message to the dialog's thread and waits for it, so what was typed
    // is in place before a click posted afterwards.
    void Type(int id, const std::wstring& text) { ::SetDlgItemTextW(Dlg(), id, text.c_str()); }
    std::wstring ItemText(int id)
    {
        return ::ItemText(Dlg(), id);
    }
    // Posted, not sent: a click can open a prompt with its own modal loop, and a sent one would
    // hold the test until that closed. The click has not yet taken effect on return, so callers
    // wait for a state they can see.
    void Click(int id)
    {
        ::PostMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    void TypeLogin(const std::wstring& user, const std::wstring& password, const std::wstring& server = L"127.0.0.1")
    {
        Type(IDC_LOGIN_USER, user);
        Type(IDC_LOGIN_PASSWORD, password);
        Type(IDC_LOGIN_SERVER, server);
    }
    std::wstring PlatformUser() const { return std::wstring(m_platform.User().begin(), m_platform.User().end()); }
    std::wstring PlatformPassword() const
    {
        return std::wstring(m_platform.Password().begin(), m_platform.Password().end());
    }
    // Opens the dialog as a client of that version and logs in with the platform's own account.
    bool OpenAndLogIn(int clientVersion = static_cast<int>(kServerVersion))
    {
        m_dialog.clientVersion = clientVersion;
        if (!OpenDialog())
            return false;
        TypeLogin(PlatformUser(), PlatformPassword());
        Click(IDOK);
        return true;
    }
    // Cancels every other window the dialog's thread shows (a prompt, a box) and waits until none shows.
    void CloseOwnedWindows()
    {
        // Without a dialog window there is no thread to search, and nothing to close.
        HWND dialog = Dlg();
        if (!dialog)
            return;
        const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        // The callback captures nothing, as a Windows callback must, so the dialog to skip and the
        // list to fill reach it as one pair through the LPARAM.
        auto others = [&] {
            std::pair<HWND, std::vector<HWND>> found(dialog, {});
            EnumThreadWindows(
                thread,
                [](HWND hwnd, LPARAM param) {
                    auto* f = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(param);
                    if (hwnd != f->first && ::IsWindowVisible(hwnd))
                        f->second.push_back(hwnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            return found.second;
        };
        // The windows are collected before the first cancel is posted, so one that closes does not
        // disturb the search. The wait afterwards searches afresh on each try.
        for (HWND other : others())
            ::PostMessageW(other, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(WaitFor([&] { return others().empty(); })) << "a window of the login thread stayed open";
    }
    // The upgrade prompt once the dialog's thread shows it; null when it does not within kPromptMs.
    HWND WaitPrompt()
    {
        const DWORD thread = GetWindowThreadProcessId(Dlg(), nullptr);
        HWND found = nullptr;
        // Recognises the prompt by its C++ class, not its title: a window without such an object
        // casts to null and is passed over. TRUE goes on to the next window, FALSE ends the search
        // at the match.
        auto find = [](HWND hwnd, LPARAM param) -> BOOL {
            if (!dynamic_cast<CUpgradePromptDlg*>(CWnd::FromHandlePermanent(hwnd)) || !UserCanActOn(hwnd))
                return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        };
        // The wait's own result is not needed: after a timeout found is still null, which the
        // callers check.
        WaitFor(
            [&] {
                EnumThreadWindows(thread, find, reinterpret_cast<LPARAM>(&found));
                return found != nullptr;
            },
            kPromptMs);
        return found;
    }
    // Ended, with its result.
    bool Ended(DWORD ms = kEndMs)
    {
        // After a success the thread is joined and the teardown has nothing left to end. After a
        // timeout it stays joinable, and the teardown takes over.
        if (!WaitFor([this] { return m_result != -100; }, ms))
            return false;
        m_thread.join();
        return true;
    }
    // Idle: not busy, the inputs enabled and the button back to logging in.
    bool IsIdle()
    {
        // The button's text is part of the test because the same button cancels while busy: it
        // reads 10003 then and 10103 once a new login can start.
        return !m_dialog.IsBusy() && ::IsWindowEnabled(Item(IDC_LOGIN_USER)) &&
               ::IsWindowEnabled(Item(IDC_LOGIN_PASSWORD)) && ItemText(IDOK) == T(10103);
    }
    // Keeps the log lines that begin with one of three words, in the order the platform wrote
    // them; 9, 6 and 7 are the lengths of those beginnings. A refusal stands right after the
    // download it answers, and one test relies on that.
    std::vector<std::string> Downloads()
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_platform.Log())
            if (line.compare(0, 9, "download ") == 0 || line.compare(0, 6, "login ") == 0 ||
                line.compare(0, 7, "refused") == 0)
                lines.push_back(line);
        return lines;
    }

    // Logging in runs the downloads on other threads; the upgrade prompt makes a browser control.
    // Both were seen to take over 10 s on a loaded machine.
    static const DWORD kEndMs = 60000;
    static const DWORD kPromptMs = 60000;
    static HMODULE s_resources;
    CShellUiServices m_services;
    TempFolder m_data;
    CClientApp m_app;
    CMainDlg m_main;  // no window: what the hand-over reaches is its events and login server
    CFakePlatform m_platform;
    ProbeLogin m_dialog;
    std::thread m_thread;
    std::atomic<int> m_result{-100};
    // With 1 the chain ends with the map table; with 0 that download is left out.
    uint32_t m_switches = 1;
    uint32_t m_serverVersion = kServerVersion;
};
HMODULE LoginRoad::s_resources = nullptr;
}  // namespace

TEST_F(LoginRoad, AutoLoginRunsTheDownloadsInOrderFillsTheStoresAndHandsOver)
{
    ASSERT_TRUE(StartPlatform());
    const std::wstring user = PlatformUser();
    const std::wstring password = PlatformPassword();
    // What a former login left: the user and server first in their lists, a saved login, AUTO_LOGIN.
    CString saved;
    // The saved login is put second, behind an entry that has two parts where a login has three.
    // The dialog must get past the odd one to find it, and afterwards one entry is left.
    ASSERT_TRUE(SavedLogins::Make(user.c_str(), password.c_str(), L"127.0.0.1", saved));
    m_app.WriteProfileString(L"Ostrel-Pallux-User", L"#1", user.c_str());
    m_app.WriteProfileString(L"Ostrel-Pallux-IP", L"#1", L"127.0.0.1");
    m_app.WriteProfileString(L"user-psw-ip", L"#1", L"odd,entry");
    m_app.WriteProfileString(L"user-psw-ip", L"#2", saved);
    GetAppSettings().SetAutoLogin(1);

    ASSERT_TRUE(OpenDialog());
    ASSERT_TRUE(Ended()) << "logged in and handed over without a key";
    EXPECT_EQ(IDOK, m_result);
    EXPECT_TRUE(m_dialog.Texts().empty());

    // The numbers in brackets are the pair that Refuse and Hold take to pick a download, so (2/32)
    // is the device list in the tests below too.
    const std::vector<std::string> expected = {"login " + m_platform.User() + " accepted",
                                               "download appinfo (6/17)",
                                               "download userinfo (6/49)",
                                               "download devices (2/32)",
                                               "download alarmshield (6/3)",
                                               "download maptab (6/21)"};
    EXPECT_EQ(expected, Downloads());

    // The stores.
    EXPECT_EQ(static_cast<int>(m_platform.Fleet().Vehicles().size()), CDevStore::GetInstance().GetDeviceCount());
    EXPECT_EQ(kServerVersion, m_app.GetAppInfo().dwClientVersion);
    EXPECT_EQ(80u, m_app.GetAppInfo().dwWebPort);
    EXPECT_TRUE(CServerSwitches::GetInstance().HasSwitch0());
    EXPECT_EQ(0, CRightList::GetInstance().GetAllRights());
    EXPECT_TRUE(CUserInfoExtra::GetInstance().IsReceived());
    EXPECT_EQ(1, m_app.GetUserInfoNumber());
    EXPECT_TRUE(CClientOptions::GetInstance().GetFlag11()) << "the display flags the server sent";
    EXPECT_FALSE(CClientOptions::GetInstance().GetFlag12());
    EXPECT_EQ(std::set<int32_t>{45}, CAlarmShieldSet::GetInstance().GetTypes());
    std::vector<MapMarkerRecord> points, areas;
    CMapMarkerStore::GetInstance().CopyPoints(points);
    CMapMarkerStore::GetInstance().CopyAreas(areas);
    ASSERT_EQ(7u, points.size()) << "shape kind 1 goes to the points: three and the four extinguisher points";
    ASSERT_EQ(1u, areas.size());
    EXPECT_STREQ("Depot yard", areas[0].szName);

    // The profile, config.ini and the per-login folder.
    EXPECT_EQ(CString(L"127.0.0.1"), m_app.GetProfileString(L"Ostrel-Pallux-IP", L"#1", L""));
    EXPECT_EQ(CString(user.c_str()), m_app.GetProfileString(L"Ostrel-Pallux-User", L"#1", L""));
    CString first = m_app.GetProfileString(L"user-psw-ip", L"#1", L"");
    EXPECT_EQ(CString(L""), m_app.GetProfileString(L"user-psw-ip", L"#2", L"")) << "one entry; the odd one is gone";
    // Looking the entry up by user and server gives the password back, so the entry is still
    // usable although the password cannot be read in it.
    CString password2, server2;
    EXPECT_TRUE(SavedLogins::Find({first}, user.c_str(), L"127.0.0.1", password2, server2));
    EXPECT_EQ(CString(password.c_str()), password2);
    EXPECT_EQ(std::wstring::npos, std::wstring(first.GetString()).find(password)) << "never in the clear";
    wchar_t text[64] = {};
    GetPrivateProfileStringW(L"CONFIG", L"QEV_LONGINNAME", L"", text, 64, GetAppSettings().GetPath());
    EXPECT_EQ(user, text);
    GetPrivateProfileStringW(L"CONFIG", L"DirSvr", L"", text, 64, GetAppSettings().GetPath());
    EXPECT_EQ(std::wstring(L"127.0.0.1"), text);
    EXPECT_EQ(1, GetAppSettings().GetAutoLogin());
    EXPECT_TRUE(FileExists(CAppPaths::GetInstance().GetLoginFolder(user.c_str(), L"127.0.0.1")));
    EXPECT_EQ(m_dialog.GetUserFolder(), CAppPaths::GetInstance().GetLoginFolder(user.c_str(), L"127.0.0.1"));
    EXPECT_EQ(CString(L"127.0.0.1"), m_main.GetLoginServer());
    EXPECT_EQ(CString(L"127.0.0.1"), m_app.GetLoggedInServer());
    EXPECT_FALSE(m_main.IsLoginCancelled()) << "the main window was told: logged in";
}

namespace {
// Counts a call whatever its code. The counter is atomic because the test polls it while linkdesk
// may call from another thread.
void CALLBACK CountCodes(int, void* user) { ++*static_cast<std::atomic<int>*>(user); }
}  // namespace

TEST_F(LoginRoad, WithoutTheMapSwitchTheChainEndsAfterTheAlarmShield)
{
    m_switches = 0;
    ASSERT_TRUE(StartPlatform());
    ASSERT_TRUE(OpenAndLogIn());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDOK, m_result);
    const std::vector<std::string> expected = {"login " + m_platform.User() + " accepted", "download appinfo (6/17)",
                                               "download userinfo (6/49)", "download devices (2/32)",
                                               "download alarmshield (6/3)"};
    EXPECT_EQ(expected, Downloads());
}

TEST_F(LoginRoad, AfterTheHandOverTheLoginSlotStaysTheMainWindows)
{
    ASSERT_TRUE(StartPlatform());
    // The main window takes linkdesk's one login slot once told the login succeeded, which may be
    // before the dialog's window is gone.
    std::atomic<int> mainCodes{0};
    // Takes the slot just before the dialog's own clean-up. If that clean-up emptied the slot
    // without asking who holds it, the count would stay 0 after the notice below.
    m_dialog.beforeDestroy = [&] { LINKDESK_RegLoginMsg(&mainCodes, CountCodes); };
    ASSERT_TRUE(OpenAndLogIn());
    ASSERT_TRUE(Ended());
    ASSERT_EQ(IDOK, m_result);
    ASSERT_TRUE(m_platform.PushNotice(6));  // the session is gone: linkdesk reports it
    EXPECT_TRUE(WaitFor([&] { return mainCodes > 0; })) << "the main window hears a lost connection";
    // Gives the slot up before mainCodes goes out of scope, as linkdesk holds its address.
    LINKDESK_RegLoginMsg(nullptr, nullptr);
}

TEST_F(LoginRoad, EachLoginCodeGivesItsTextThenIdle)
{
    // A server that never answers: the codes come from the test, as linkdesk's callback posts them.
    CFakeSessionServer silent;
    silent.SetLogin(CFakeSessionServer::LoginSilent);
    ASSERT_TRUE(silent.Start(0));
    GetAppSettings().SetDirPort(silent.Port());
    ASSERT_TRUE(OpenDialog());
    // Codes 1, 7, 11 and 99 share the general text 10120, the others have their own. Code 4 gives
    // 10119, the same text that a wrong password brings from the platform.
    struct Case {
        int code;
        int text;
    } cases[] = {{1, 10120}, {3, 10118}, {4, 10119},  {5, 10122},  {7, 10120},
                 {8, 10131}, {9, 10132}, {10, 50008}, {11, 10120}, {99, 10120}};
    for (const Case& c : cases) {
        TypeLogin(L"someone", L"pw");
        Click(IDOK);
        // The code may be posted only once the dialog is busy, as one that arrives while idle is
        // ignored.
        ASSERT_TRUE(WaitFor([this] { return m_dialog.IsBusy(); })) << c.code;
        EXPECT_EQ(T(10003), ItemText(IDOK));
        EXPECT_FALSE(::IsWindowEnabled(Item(IDC_LOGIN_USER)));
        // Texts of earlier cases are still in the list, so a higher count is what marks this
        // case's text.
        const size_t before = m_dialog.TextCount();
        ::PostMessageW(Dlg(), WM_LOGIN_RESULT, static_cast<WPARAM>(c.code), 0);
        ASSERT_TRUE(WaitFor([&] { return m_dialog.TextCount() > before; })) << c.code;
        EXPECT_EQ(T(c.text), m_dialog.Texts().back()) << c.code;
        EXPECT_TRUE(WaitFor([this] { return IsIdle(); })) << c.code;
    }
    // 2, a lost connection, changes nothing; a code while idle changes nothing either.
    Click(IDOK);
    ASSERT_TRUE(WaitFor([this] { return m_dialog.IsBusy(); }));
    // Taken before code 2 and compared after code 4, so one count shows that the lost connection,
    // the cancel and the late code each added no text.
    const size_t shown = m_dialog.TextCount();
    ::PostMessageW(Dlg(), WM_LOGIN_RESULT, 2, 0);
    ::SendMessageW(Dlg(), WM_NULL, 0, 0);
    EXPECT_TRUE(m_dialog.IsBusy());
    Click(IDOK);  // the button cancels while busy
    ASSERT_TRUE(WaitFor([this] { return IsIdle(); }));
    ::PostMessageW(Dlg(), WM_LOGIN_RESULT, 4, 0);
    ::SendMessageW(Dlg(), WM_NULL, 0, 0);
    EXPECT_EQ(shown, m_dialog.TextCount());
    EXPECT_TRUE(IsIdle());

    // Empty inputs are refused before anything is sent.
    TypeLogin(L"  ", L"pw");
    // Blanks count as empty: two spaces as the user give 10108, and one space as the server gives
    // 10110.
    Click(IDOK);
    ASSERT_TRUE(WaitFor([&] { return m_dialog.TextCount() == shown + 1; }));
    EXPECT_EQ(T(10108), m_dialog.Texts().back());
    TypeLogin(L"someone", L"pw", L" ");
    Click(IDOK);
    ASSERT_TRUE(WaitFor([&] { return m_dialog.TextCount() == shown + 2; }));
    EXPECT_EQ(T(10110), m_dialog.Texts().back());
    EXPECT_FALSE(m_dialog.IsBusy());
}

TEST_F(LoginRoad, AWrongPasswordIsRefusedByThePlatform)
{
    ASSERT_TRUE(StartPlatform());
    ASSERT_TRUE(OpenDialog());
    TypeLogin(PlatformUser(), L"not-the-password");
    Click(IDOK);
    ASSERT_TRUE(WaitFor([this] { return m_dialog.TextCount() == 1; }));
    EXPECT_EQ(T(10119), m_dialog.Texts()[0]);
    EXPECT_TRUE(WaitFor([this] { return IsIdle(); }));
    // A refused login must not switch on the automatic one.
    EXPECT_EQ(0, GetAppSettings().GetAutoLogin());
}

TEST_F(LoginRoad, AFailedDownloadAtEachStepGives10124AndIdle)
{
    ASSERT_TRUE(StartPlatform());
    // linkdesk keeps this setting for the process, so it is put back to 2 once the refused
    // downloads are done.
    LINKDESK_SetRecntCount(1);
    ASSERT_TRUE(OpenDialog());
    const std::wstring user = PlatformUser();
    const std::wstring password = PlatformPassword();
    // The steps stand in the order of the chain, so each round has to get through the earlier
    // downloads again before it meets its own refusal. One dialog serves the five rounds, which
    // also shows that it can log in again after a failure.
    const std::pair<uint8_t, uint16_t> steps[] = {{6, 17}, {6, 49}, {2, 32}, {6, 3}, {6, 21}};
    for (const auto& step : steps) {
        m_platform.Refuse(step.first, step.second, 5);
        const size_t before = m_dialog.TextCount();
        TypeLogin(user, password);
        Click(IDOK);
        ASSERT_TRUE(WaitFor([&] { return m_dialog.TextCount() > before; })) << step.second;
        EXPECT_EQ(T(10124), m_dialog.Texts().back()) << step.second;
        EXPECT_TRUE(WaitFor([this] { return IsIdle(); })) << step.second;
        // Lifts the refusal, or the next round would stop here and not reach its own step.
        m_platform.Refuse(step.first, step.second, 0);
    }
    LINKDESK_SetRecntCount(2);
    std::vector<std::string> refused;
    std::vector<std::string> log = Downloads();
    // The line before a refusal names the refused download. Starting at 1 keeps i - 1 inside the
    // list.
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i] == "refused with 5")
            refused.push_back(log[i - 1]);
    const std::vector<std::string> expected = {"download appinfo (6/17)", "download userinfo (6/49)",
                                               "download devices (2/32)", "download alarmshield (6/3)",
                                               "download maptab (6/21)"};
    EXPECT_EQ(expected, refused);
}

TEST_F(LoginRoad, CancelDuringTheDeviceListLeavesTheStoreAsItWas)
{
    // A fleet of 12 must differ from the count already stored, or a list wrongly taken over could
    // not be told from an untouched store; the check below makes sure of it.
    ASSERT_TRUE(StartPlatform(12));
    // A manual-reset event, not set at first: the platform keeps back the device list until the
    // test sets it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_platform.Hold(2, 32, release);
    const int before = CDevStore::GetInstance().GetDeviceCount();
    ASSERT_NE(12, before);
    ASSERT_TRUE(OpenAndLogIn());
    // When the device list is the last line, its request has arrived and its answer is being held,
    // so the chain is known to be in the middle of that step.
    ASSERT_TRUE(WaitFor([this] {
        std::vector<std::string> log = Downloads();
        return !log.empty() && log.back() == "download devices (2/32)";
    }));
    EXPECT_TRUE(m_dialog.IsLoaderRunning());
    // linkdesk's own relogin reports 0 again: the running chain goes on alone.
    ::PostMessageW(Dlg(), WM_LOGIN_RESULT, 0, 0);
    ::SendMessageW(Dlg(), WM_NULL, 0, 0);
    ::Sleep(300);
    // A second chain would begin with the application record again, so one such line means that
    // the repeated 0 started none.
    int appInfos = 0;
    for (const std::string& line : Downloads())
        appInfos += line == "download appinfo (6/17)";
    EXPECT_EQ(1, appInfos);
    Click(IDOK);
    ASSERT_TRUE(WaitFor([this] { return IsIdle(); }));
    // The answer is still held at this point, so the cancel ended the loader without waiting for
    // it.
    EXPECT_FALSE(m_dialog.IsLoaderRunning());
    // Lets the answer go after the cancel; the short pause gives it time to arrive, and the store
    // must not take it.
    SetEvent(release);
    m_platform.Hold(2, 32, nullptr);
    ::Sleep(200);
    ::SendMessageW(Dlg(), WM_NULL, 0, 0);
    EXPECT_EQ(before, CDevStore::GetInstance().GetDeviceCount());
    EXPECT_TRUE(m_dialog.Texts().empty());
    CloseHandle(release);
}

TEST_F(LoginRoad, AVehicleListedTwiceKeepsItsFirstRecord)
{
    ASSERT_TRUE(StartPlatform(9, true));
    ASSERT_TRUE(OpenAndLogIn());
    ASSERT_TRUE(Ended());
    ASSERT_EQ(IDOK, m_result);
    // Nine vehicles with the first sent twice make ten records, but still nine devices.
    EXPECT_EQ(9, CDevStore::GetInstance().GetDeviceCount());
    // A copy of the fleet, so the reference to its first vehicle stays valid to the end of the
    // test.
    const CFakeFleet fleet = m_platform.Fleet();
    const CFakeFleet::Vehicle& first = fleet.Vehicles().front();
    CDevStore& store = CDevStore::GetInstance();
    store.Lock();
    CDevBase* device = store.FindById(static_cast<int>(first.nId));
    const CString name = device ? device->GetName() : CString(L"<none>");
    store.Unlock();
    EXPECT_EQ(std::wstring(first.name.begin(), first.name.end()), std::wstring(name.GetString()));
}

// A device list whose counts disagree with its body, or an application answer without its whole
// record, is a failed download: the login says 10124 and goes idle, the device store keeps what it
// held. (Taken as success, the first logged in to part of the fleet, or none of it, and the second
// read version 0 and quit as newer than the server.)
TEST_F(LoginRoad, AnAnswerThatDoesNotHoldWhatItAnnouncesGives10124AndNoLogin)
{
    // One fault to a case: -1 leaves the application record whole, so the first case gets as far
    // as its short device list.
    const struct {
        const char* name;
        bool cutList;
        int appInfoBytes;
    } cases[] = {
        {"a device list one device short", true, -1},
        {"an application record of 100 bytes", false, 100},
        {"no application record", false, 0},
    };
    LINKDESK_SetRecntCount(1);
    const int before = CDevStore::GetInstance().GetDeviceCount();
    ASSERT_NE(12, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a platform of its own, so the account is read from this one and not from
        // the fixture's. The dialog has ended before the platform goes out of scope.
        CFakePlatform platform;
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = 12;
        options.serverVersion = kServerVersion;
        options.tickMs = 0;
        options.cutDeviceList = c.cutList;
        options.appInfoBytes = c.appInfoBytes;
        ASSERT_TRUE(platform.Start(options));
        GetAppSettings().SetDirPort(platform.Port());
        ASSERT_TRUE(OpenDialog());
        TypeLogin(std::wstring(platform.User().begin(), platform.User().end()),
                  std::wstring(platform.Password().begin(), platform.Password().end()));
        Click(IDOK);
        // Waits for an end as well as a text: a dialog that logs in or quits then fails the next
        // check at once instead of running into the timeout.
        ASSERT_TRUE(WaitFor([&] { return m_dialog.TextCount() > 0 || m_result != -100; }));
        ASSERT_EQ(-100, m_result) << "the dialog stays";
        EXPECT_EQ(T(10124), m_dialog.Texts().back());
        EXPECT_TRUE(WaitFor([this] { return IsIdle(); }));
        EXPECT_EQ(before, CDevStore::GetInstance().GetDeviceCount());
        Click(IDC_LOGIN_EXIT);
        ASSERT_TRUE(Ended());
        // The same dialog object is opened for the next case, where more than 0 texts has to mean
        // that case's text.
        m_dialog.ClearTexts();
    }
    LINKDESK_SetRecntCount(2);
}

TEST_F(LoginRoad, ALoginThatCannotStartSays10120AndIdles)
{
    ASSERT_TRUE(OpenDialog());
    // With WinSock down in this process no socket can be made: linkdesk refuses to start the login.
    int started = 0;
    // Each success undoes one start of WinSock, and the call fails when none is left. After three
    // starts the loop counts 3, and three starts below restore the same depth.
    while (WSACleanup() == 0)
        ++started;
    TypeLogin(L"someone", L"pw");
    Click(IDOK);
    // The outcome is kept and checked after WinSock is back, so a failure here does not leave the
    // later tests without sockets.
    const bool shown = WaitFor([this] { return m_dialog.TextCount() == 1; });
    WSADATA wsa;
    for (int i = 0; i < started; ++i)
        WSAStartup(MAKEWORD(2, 2), &wsa);
    ASSERT_TRUE(shown) << "never left busy";
    EXPECT_EQ(T(10120), m_dialog.Texts()[0]);
    EXPECT_TRUE(WaitFor([this] { return IsIdle(); }));
}

TEST_F(LoginRoad, APlainSavedLoginIsFilledInAndWrittenBackProtected)
{
    // The dialog fills in the first user and the first server; the saved entry, written as user,
    // password and server, matches both and so supplies the password.
    m_app.WriteProfileString(L"Ostrel-Pallux-User", L"#1", L"anna");
    m_app.WriteProfileString(L"Ostrel-Pallux-IP", L"#1", L"10.9.9.9");
    m_app.WriteProfileString(L"user-psw-ip", L"#1", L"anna,plainpw,10.9.9.9");
    ASSERT_TRUE(OpenDialog());
    ASSERT_TRUE(WaitFor([this] { return ItemText(IDC_LOGIN_PASSWORD) == L"plainpw"; }));
    CFlatButton* remember = dynamic_cast<CFlatButton*>(CWnd::FromHandlePermanent(Item(IDC_LOGIN_REMEMBER)));
    ASSERT_NE(nullptr, remember);
    EXPECT_TRUE(remember->m_bChecked);
    // Read straight after opening: the entry is rewritten without a login having been made.
    CString stored = m_app.GetProfileString(L"user-psw-ip", L"#1", L"");
    EXPECT_EQ(std::wstring::npos, std::wstring(stored.GetString()).find(L"plainpw"));
    CString password, server;
    ASSERT_TRUE(SavedLogins::Find({stored}, L"anna", L"10.9.9.9", password, server));
    EXPECT_EQ(CString(L"plainpw"), password);
}

TEST_F(LoginRoad, ThePortDialogsNumberIsTheOneThatLogsIn)
{
    CFakeSessionServer silent;
    silent.SetLogin(CFakeSessionServer::LoginSilent);
    std::atomic<int> logins{0};
    // Counts the login requests that reach this server, which proves the port in use better than
    // the number on the screen. The server stays silent, so the dialog remains busy.
    silent.SetObserver([&](const CFakeSessionServer::Datagram& d, int) {
        if (d.head.cType == 1 && d.head.wCommand == 1)
            ++logins;
    });
    ASSERT_TRUE(silent.Start(0));
    // Must differ from the server's port, or the login would arrive even if the port dialog
    // changed nothing: normally 6605, and 6606 when the server was given 6605.
    GetAppSettings().SetDirPort(silent.Port() == 6605 ? 6606 : 6605);  // a stale port to start from
    ASSERT_TRUE(OpenDialog());
    const DWORD thread = GetWindowThreadProcessId(Dlg(), nullptr);
    Click(IDC_LOGIN_PORTSET);
    HWND port = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        EnumThreadWindows(
            thread,
            [](HWND hwnd, LPARAM found) {
            // Found by class as in WaitPrompt, because the port dialog is another window of the
            // same thread.
            if (dynamic_cast<CPortDlg*>(CWnd::FromHandlePermanent(hwnd)) && UserCanActOn(hwnd)) {
                *reinterpret_cast<HWND*>(found) = hwnd;
                return FALSE;
            }
            return TRUE;
            },
            reinterpret_cast<LPARAM>(&port));
        return port != nullptr;
    }));
    ::SetDlgItemTextW(port, 1001, std::to_wstring(silent.Port()).c_str());
    ::PostMessageW(port, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return ItemText(IDC_LOGIN_PORT) == std::to_wstring(silent.Port()); }));
    EXPECT_EQ(static_cast<int>(silent.Port()), GetAppSettings().GetDirPort());
    TypeLogin(L"someone", L"pw");
    Click(IDOK);
    EXPECT_TRUE(WaitFor([&] { return logins > 0; })) << "the login went to the port just chosen";
    // The button cancels now, which leaves an idle dialog for the teardown to close.
    Click(IDOK);
    EXPECT_TRUE(WaitFor([this] { return IsIdle(); }));
}

TEST_F(LoginRoad, WithFeatureBit5TheDialogFillsItsPlaceAndMovesItsControls)
{
    CFeatureBits::GetInstance().SetMask(1u << 5);
    const bool opened = OpenDialog();
    // Cleared before the check on opening, so that a failure does not leave the bit set for later
    // tests.
    CFeatureBits::GetInstance().SetMask(0);
    ASSERT_TRUE(opened);
    RECT window;
    ::GetWindowRect(Dlg(), &window);
    EXPECT_EQ(0, window.left);
    EXPECT_EQ(0, window.top);
    EXPECT_EQ(1095, window.right - window.left);
    EXPECT_EQ(678, window.bottom - window.top);
    RECT client;
    ::GetClientRect(Dlg(), &client);
    // Turns the control's screen rectangle into the dialog's client coordinates, in which the
    // expected places are worked out; the rectangle is mapped as its two corner points.
    auto placeOf = [this](int id) {
        RECT r;
        ::GetWindowRect(Item(id), &r);
        ::MapWindowPoints(nullptr, Dlg(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The user box from its template place by (width / 3 - 20, height / 4 - 20), 3 pixels taller.
    RECT templ = {74, 48, 74 + 140, 48 + 80};
    ::MapDialogRect(Dlg(), &templ);
    const RECT user = placeOf(IDC_LOGIN_USER);
    // templ has been turned from dialog units into pixels by now. With a client width of 1095 the
    // box moves right by 365 - 20 = 345 pixels.
    EXPECT_EQ(templ.left + client.right / 3 - 20, user.left);
    // The corner buttons along the top edge: settings, minimise, close, each as large as minimise.
    const RECT min = placeOf(IDC_LOGIN_MIN);
    const int w = min.right - min.left;
    EXPECT_EQ(client.right - 2 * w, min.left);
    EXPECT_EQ(client.right - w, placeOf(IDC_LOGIN_CLOSE).left);
    EXPECT_EQ(client.right - 3 * w, placeOf(IDC_LOGIN_PORTSET).left);
    EXPECT_EQ(0, placeOf(IDC_LOGIN_CLOSE).top);
}

TEST_F(LoginRoad, EnterLogsInAndEscEndsTheDialog)
{
    // A server that does not answer keeps the login running, so the busy state that Enter brings
    // can be seen and Esc meets a dialog in the middle of a login.
    CFakeSessionServer silent;
    silent.SetLogin(CFakeSessionServer::LoginSilent);
    ASSERT_TRUE(silent.Start(0));
    GetAppSettings().SetDirPort(silent.Port());
    ASSERT_TRUE(OpenDialog());
    TypeLogin(L"someone", L"pw");
    ::PostMessageW(Item(IDC_LOGIN_PASSWORD), WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(Item(IDC_LOGIN_PASSWORD), WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(WaitFor([this] { return m_dialog.IsBusy(); })) << "Enter is the login button";
    ::PostMessageW(Item(IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(Item(IDOK), WM_KEYUP, VK_ESCAPE, 0);
    // Esc was sent to the login button because the input boxes are disabled during a login. It
    // ends the dialog, where a click on that button would just cancel.
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDCANCEL, m_result);
}

TEST_F(LoginRoad, TheCheckBoxesFollowEachOther)
{
    ASSERT_TRUE(OpenDialog());
    auto checked = [this](int id) {
        CFlatButton* box = dynamic_cast<CFlatButton*>(CWnd::FromHandlePermanent(Item(id)));
        return box && box->m_bChecked;
    };
    // BM_CLICK presses and releases the button on the dialog's own thread in one go: sent one by one, the
    // two could let the thread hear another program on the shared display take the focus in between,
    // which ends the press without a click.
    auto click = [this](int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); };
    // With an empty profile and automatic login off, both boxes start unticked; the steps below
    // build on that.
    ASSERT_FALSE(checked(IDC_LOGIN_REMEMBER));
    ASSERT_FALSE(checked(IDC_LOGIN_AUTO));
    click(IDC_LOGIN_AUTO);
    EXPECT_TRUE(checked(IDC_LOGIN_AUTO));
    EXPECT_TRUE(checked(IDC_LOGIN_REMEMBER)) << "auto login ticks remember";
    click(IDC_LOGIN_AUTO);
    EXPECT_FALSE(checked(IDC_LOGIN_AUTO));
    EXPECT_TRUE(checked(IDC_LOGIN_REMEMBER)) << "unticking auto login changes nothing else";
    click(IDC_LOGIN_AUTO);
    // Both boxes are ticked before this click, so it shows that remember takes auto login with it.
    click(IDC_LOGIN_REMEMBER);
    EXPECT_FALSE(checked(IDC_LOGIN_REMEMBER));
    EXPECT_FALSE(checked(IDC_LOGIN_AUTO)) << "unticking remember unticks auto login";
    click(IDC_LOGIN_REMEMBER);
    EXPECT_TRUE(checked(IDC_LOGIN_REMEMBER));
    // Ticking remember again does not bring auto login back.
    EXPECT_FALSE(checked(IDC_LOGIN_AUTO));
}

TEST_F(LoginRoad, AClientNewerThanTheServerOpensTheDownloadPageAndEnds)
{
    ASSERT_TRUE(StartPlatform());
    // Takes the place of the browser, and has to be ready before the login that opens the page.
    CUrlRecorder browser;
    ASSERT_TRUE(browser.Ready());

    ASSERT_TRUE(OpenAndLogIn(kServerVersion + 1));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDCANCEL, m_result);
    ASSERT_EQ(1u, m_dialog.TextCount());
    EXPECT_EQ(T(10137), m_dialog.Texts()[0]);
    const std::string opened = browser.Opened();
    // The shell drops the scheme's own port 80 from the address.
    EXPECT_TRUE(opened == "http://127.0.0.1:80/download.html\n" || opened == "http://127.0.0.1/download.html\n")
        << opened;
    std::vector<std::string> log = Downloads();
    // Guards the call to back, which needs at least one line.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("download appinfo (6/17)", log.back()) << "nothing more is downloaded";
}

TEST_F(LoginRoad, AnOlderClientOffersTheUpgradeAndLaterGoesOnLoggingIn)
{
    ASSERT_TRUE(StartPlatform());
    const std::wstring upgradeLog = std::wstring(GetProgramFolder()) + L"Upgrade\\Upgrade.log";
    ASSERT_TRUE(FileExists((std::wstring(GetProgramFolder()) + L"Upgrade\\Upgrade.exe").c_str()));
    // Removed first, so that a log found at the end can only come from this run; declining must
    // leave none.
    DeleteFileW(upgradeLog.c_str());

    // Later: the prompt ends with IDCANCEL and the downloads go on.
    ASSERT_TRUE(OpenAndLogIn(kServerVersion - 1));
    HWND prompt = WaitPrompt();
    ASSERT_NE(nullptr, prompt);
    ::PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDOK, m_result) << "logged in with the older client";
    EXPECT_FALSE(FileExists(upgradeLog.c_str()));
}

// A test that ends with the prompt still open (as one that fails before answering it): the teardown
// closes the prompt and the dialog ends.
TEST_F(LoginRoad, APromptLeftOpenIsClosedBeforeTheDialogEnds)
{
    ASSERT_TRUE(StartPlatform());
    ASSERT_TRUE(OpenAndLogIn(kServerVersion - 1));
    ASSERT_NE(nullptr, WaitPrompt());
}

TEST_F(LoginRoad, OkOnTheUpgradePromptStartsTheUpgradeProgramWithItsArgument)
{
    ASSERT_TRUE(StartPlatform());
    const std::wstring upgradeLog = std::wstring(GetProgramFolder()) + L"Upgrade\\Upgrade.log";
    DeleteFileW(upgradeLog.c_str());
    ASSERT_TRUE(OpenAndLogIn(kServerVersion - 1));
    HWND prompt = WaitPrompt();
    ASSERT_NE(nullptr, prompt);
    ::PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDCANCEL, m_result) << "the client ends for the upgrade";
    std::string logged;
    // The upgrade program is a process of its own and writes its log in its own time, so an empty
    // read means not yet.
    ASSERT_TRUE(WaitFor([&] {
        logged = TempFolder::ReadFile(upgradeLog);
        return !logged.empty();
    }));
    // The program's argument is one string with semicolons between its parts. The platform's port
    // differs from run to run and is therefore put into the expected text here.
    EXPECT_EQ("test_login_windows.exe;vexra;127.0.0.1," + std::to_string(m_platform.Port()) + ";vexra;80\r\n", logged);
    std::vector<std::string> log = Downloads();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("download appinfo (6/17)", log.back()) << "nothing more is downloaded";
    DeleteFileW(upgradeLog.c_str());
}

TEST_F(LoginRoad, AServerVersionAboveTwoToTheThirtyFirstIsNewerNotOlder)
{
    // Read as a signed number it would be negative: the client would call itself the newer one and end.
    m_serverVersion = 0x80000001u;
    ASSERT_TRUE(StartPlatform());
    ASSERT_TRUE(OpenAndLogIn(static_cast<int>(kServerVersion)));
    HWND prompt = WaitPrompt();
    ASSERT_NE(nullptr, prompt) << "the upgrade is offered";
    EXPECT_TRUE(m_dialog.Texts().empty()) << "no newer-client notice";
    ::PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(IDOK, m_result) << "declined, the login goes on";
}

TEST_F(LoginRoad, WhileALoginRunsTheButtonReadsCancelAndAfterTheCancelLogInAgain)
{
    CFakeSessionServer silent;
    silent.SetLogin(CFakeSessionServer::LoginSilent);
    ASSERT_TRUE(silent.Start(0));
    GetAppSettings().SetDirPort(silent.Port());
    ASSERT_TRUE(OpenDialog());
    // The button keeps a caption of its own for drawing, apart from the window text that IsIdle
    // reads. The test follows the caption, as that is what the user sees.
    auto* button = dynamic_cast<CImageButton*>(CWnd::FromHandlePermanent(Item(IDOK)));
    ASSERT_NE(nullptr, button);
    // What the button draws, once the dialog's thread has painted it (read after a round trip to
    // that thread; the two texts are of one short length, so the caption's storage never moves).
    auto drawn = [&] {
        ::SendMessageW(Dlg(), WM_NULL, 0, 0);
        return std::wstring(static_cast<LPCWSTR>(button->GetCaption()));
    };
    // Waits for the first text before logging in, so the change to 10003 is seen as a change.
    ASSERT_TRUE(WaitFor([&] { return drawn() == T(10103); }));
    TypeLogin(L"someone", L"pw");
    Click(IDOK);
    ASSERT_TRUE(WaitFor([this] { return m_dialog.IsBusy(); }));
    EXPECT_TRUE(WaitFor([&] { return drawn() == T(10003); }))
        << "reads " << std::string(drawn().begin(), drawn().end());
    Click(IDOK);
    ASSERT_TRUE(WaitFor([this] { return IsIdle(); }));
    // Idle is reached first and the drawn text checked after it: the caption, too, must go back to
    // logging in.
    EXPECT_TRUE(WaitFor([&] { return drawn() == T(10103); }));
}
