/*
 * Drives the card panel plug-in through its exports, against a fake platform that is started and
 * logged in once for the whole suite. Each test gets a fresh host window; opening a handle puts
 * the panel into it as a child, which the tests then find, click and paint from outside. Downloads
 * run in the background, so their effect is read from the platform's log by waiting for line
 * counts to rise. The log is shared by all tests, which is why counts are compared with one taken
 * beforehand.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "cardtrace.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "pump.h"
#include "tempfolder.h"
#include "waitfor.h"

namespace {
// Both texts must equal the platform's log lines to the letter, since Lines compares whole lines.
// The pair of numbers is the one the tests pass to Hold.
const char kUserList[] = "download userlist (6/52)";
const char kGivenUp[] = "held request (6/52) given up by the client";

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// cardtrace.dll as the client loads it: by name, its seven exports bound by name.
class CardtracePanel : public ::testing::Test {
protected:
    // The login comes before the library is loaded, and a failed assertion leaves the remaining
    // steps undone.
    static void SetUpTestSuite()
    {
        platform = new CFakePlatform;
        std::string error;
        ASSERT_TRUE(FakeLoggedIn::Start(*platform, 5, error)) << error;
        module = LoadLibraryW(L"cardtrace.dll");
        ASSERT_NE(module, nullptr);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CardtraceTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(module);
        FakeLoggedIn::Stop(*platform);
        delete platform;
    }
    void SetUp() override
    {
        // This export and RFID_UnInitialize are bound with CARDTRACE_CDECL, the others with
        // CARDTRACE_API. A pointer type with the wrong calling convention can upset the stack on
        // 32-bit x86.
        ASSERT_EQ(0, Export<int(CARDTRACE_CDECL*)()>("RFID_Initialize")());
        host = CreateWindowW(L"CardtraceTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 10,
                             640, 420, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
    }
    // Goes backwards through SetUp: the panel is closed through its own export while its host
    // still exists, then the host goes, then the plug-in is uninitialised. Pump handles what
    // messages are left before the next test.
    void TearDown() override
    {
        if (handle)
            Close();
        DestroyWindow(host);
        Export<int(CARDTRACE_CDECL*)()>("RFID_UnInitialize")();
        Pump();
    }

    // Gives null for a name the library does not export, so a test unsure of one checks it before
    // the call.
    template <typename Fn>
    static Fn Export(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    int Open(HWND parent, void** into)
    {
        return Export<int(CARDTRACE_API*)(HWND, void**)>("RFID_OpenHandle")(parent, into);
    }
    // The member is cleared before the call, so a test that closes its panel itself does not have
    // TearDown close it a second time, whatever the export returned.
    int Close()
    {
        void* h = handle;
        handle = nullptr;
        return Export<int(CARDTRACE_API*)(void*)>("RFID_CloseHandle")(h);
    }
    // The panel is the host's only child, so the first child is the panel, and null means that
    // none is open.
    HWND Panel() const { return GetWindow(host, GW_CHILD); }
    void Click(int id)
    {
        // Sends what a real button sends its parent: id and notification code in one parameter,
        // the button's handle in the other. The handler has run when this returns; Pump then
        // delivers whatever it posted.
        SendMessageW(Panel(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Panel(), id)));
        Pump();
    }
    static size_t Lines(const std::string& text)
    {
        const std::vector<std::string> log = platform->Log();
        return static_cast<size_t>(std::count(log.begin(), log.end(), text));
    }
    // The panel's client area painted into a memory DC: the colour at (x, y).
    COLORREF PixelAt(int x, int y)
    {
        RECT client = {};
        GetClientRect(Panel(), &client);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen DC, because a fresh memory DC holds a 1 by 1 monochrome bitmap and
        // one compatible with it would have no colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(Panel(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        const COLORREF colour = GetPixel(dc, x, y);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return colour;
    }

    static CFakePlatform* platform;
    static HMODULE module;
    HWND host = nullptr;
    void* handle = nullptr;
};
CFakePlatform* CardtracePanel::platform;
HMODULE CardtracePanel::module;

TEST_F(CardtracePanel, NullArgumentsAndPaths)
{
    auto theme = Export<int(CARDTRACE_API*)(const char*)>("RFID_SetThemePath");
    auto lang = Export<int(CARDTRACE_API*)(const char*)>("RFID_SetLangPath");
    // The two path setters differ on null: the theme path refuses it with 1, the language path
    // takes it with 0. A language path of 300 characters, longer than MAX_PATH, is accepted too.
    EXPECT_EQ(theme(nullptr), 1);
    EXPECT_EQ(lang(nullptr), 0);
    EXPECT_EQ(theme("C:\\theme"), 0);
    EXPECT_EQ(lang(std::string(300, 'x').c_str()), 0);
    void* h = nullptr;
    EXPECT_EQ(Open(nullptr, &h), 1);
    EXPECT_EQ(Open(host, nullptr), 1);
    // A refused open must leave the caller's variable alone and create no window in the host.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
    EXPECT_EQ(Export<int(CARDTRACE_API*)(void*)>("RFID_CloseHandle")(nullptr), 1);
    EXPECT_EQ(Export<int(CARDTRACE_API*)(void*)>("RFID_MoveWnd")(nullptr), 1);
}

// A closed handle, or one the plug-in never made, is refused, never used.
TEST_F(CardtracePanel, AClosedOrForeignHandleIsRefused)
{
    auto move = Export<int(CARDTRACE_API*)(void*)>("RFID_MoveWnd");
    auto close = Export<int(CARDTRACE_API*)(void*)>("RFID_CloseHandle");
    void* first = nullptr;
    ASSERT_EQ(Open(host, &first), 0);
    EXPECT_EQ(move(first), 0);
    EXPECT_EQ(close(first), 0);
    EXPECT_EQ(move(first), 1);
    EXPECT_EQ(close(first), 1);
    // A readable address that is not a panel: it must be turned down because it is unknown, not
    // because reading it fails.
    int foreign = 0;
    EXPECT_EQ(move(&foreign), 1);
    EXPECT_EQ(close(&foreign), 1);
    // A later panel is unaffected.
    ASSERT_EQ(Open(host, &handle), 0);
    EXPECT_EQ(move(handle), 0);
}

TEST_F(CardtracePanel, ARedPanelOverTheHostThatOkAndCancelLeaveOpen)
{
    ASSERT_EQ(Open(host, &handle), 0);
    ASSERT_NE(handle, nullptr);
    Pump();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Panel()));
    RECT hostClient = {}, panel = {};
    GetClientRect(host, &hostClient);
    GetClientRect(Panel(), &panel);
    EXPECT_EQ(panel.right, hostClient.right);
    EXPECT_EQ(panel.bottom, hostClient.bottom);
    EXPECT_EQ(PixelAt(20, panel.bottom - 20), RGB(255, 0, 0));
    // OK asks for nothing and Cancel asks for the user list, so the two clicks together add one
    // line to the log.
    const size_t before = Lines(kUserList);
    Click(IDOK);
    EXPECT_TRUE(IsWindow(Panel()));
    Click(IDCANCEL);
    EXPECT_TRUE(IsWindow(Panel()));
    EXPECT_TRUE(WaitFor([&] { return Lines(kUserList) == before + 1; }, 30000));
    // The host grows; the panel follows when told.
    MoveWindow(host, 10, 10, 800, 600, TRUE);
    // Windows does not resize a child along with its parent, so the panel keeps its old size until
    // this call.
    EXPECT_EQ(Export<int(CARDTRACE_API*)(void*)>("RFID_MoveWnd")(handle), 0);
    GetClientRect(host, &hostClient);
    GetClientRect(Panel(), &panel);
    EXPECT_EQ(panel.right, hostClient.right);
    EXPECT_EQ(panel.bottom, hostClient.bottom);
    // The host became 160 wider and 180 higher, so this point lies outside the panel's former area
    // and shows that the new part is painted.
    EXPECT_EQ(PixelAt(hostClient.right - 5, hostClient.bottom - 5), RGB(255, 0, 0));
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
}

TEST_F(CardtracePanel, ASecondCancelClosesTheHeldDownloadFirst)
{
    // Manual reset and unsignalled: a request under Hold stays unanswered until SetEvent, and that
    // one signal lets through every request waiting on it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(6, 52, release);
    ASSERT_EQ(Open(host, &handle), 0);
    const size_t asked = Lines(kUserList), given = Lines(kGivenUp);
    Click(IDCANCEL);
    // The second click has to wait for this line, otherwise there might be no download under way
    // for it to close.
    ASSERT_TRUE(WaitFor([&] { return Lines(kUserList) == asked + 1; }, 30000));
    Click(IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return Lines(kUserList) == asked + 2; }, 30000));
    // Only the first request is given up; the second is still held, and TearDown closes the panel
    // afterwards.
    EXPECT_TRUE(WaitFor([&] { return Lines(kGivenUp) == given + 1; }, 10000));
    // The hold is lifted before the event is set, so later requests for this pair are answered at
    // once.
    platform->Hold(6, 52, nullptr);
    SetEvent(release);
    CloseHandle(release);
}

TEST_F(CardtracePanel, ClosingDuringAHeldDownloadReturnsAndEndsIt)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(6, 52, release);
    ASSERT_EQ(Open(host, &handle), 0);
    const size_t asked = Lines(kUserList), given = Lines(kGivenUp);
    Click(IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return Lines(kUserList) == asked + 1; }, 30000));
    // The download's connection is gone once the close returned (a download left running would hold it
    // until its 30 s receive limit): nothing can call back into the panel.
    EXPECT_EQ(Close(), 0);
    // The 10 s wait is well below the 30 s receive limit, so a download that merely ran out of
    // time would come too late to pass.
    EXPECT_TRUE(WaitFor([&] { return Lines(kGivenUp) == given + 1; }, 10000));
    platform->Hold(6, 52, nullptr);
    SetEvent(release);
    CloseHandle(release);
}
}  // namespace

// A language file in a folder whose name the ANSI code page cannot spell (a user's profile, a program
// folder) reaches the panel through the wide export.
TEST_F(CardtracePanel, TheWideLanguagePathKeepsLettersTheCodePageLacks)
{
    wchar_t moduleFolder[MAX_PATH] = {};
    GetModuleFileNameW(module, moduleFolder, MAX_PATH - 32);
    // Ends the string just after the last backslash, which leaves the folder with its separator.
    wcsrchr(moduleFolder, L'\\')[1] = 0;
    const std::wstring installed = std::wstring(moduleFolder) + L"StudentMgr\\";
    const std::wstring name = L"j\u0119zyk \u0142\u0105ka";
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a letter could be quietly replaced by a similar one and not be
    // reported as lost. The assertion stops the test on a code page that can spell the name, where
    // it would prove nothing.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0, nullptr, &lost);
    ASSERT_TRUE(lost) << "the folder's name must hold a letter outside the ANSI code page";
    TempFolder temp;
    const std::wstring folder = temp.File(name) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((installed + L"english").c_str(), (folder + L"english").c_str(), FALSE));
    auto lang = Export<int(CARDTRACE_API*)(const wchar_t*)>("RFID_SetLangPathW");
    ASSERT_NE(lang, nullptr);
    // The installed Chinese file goes first, so an English OK afterwards can only come from the
    // copy in the oddly named folder, not from a text kept from the round before.
    const struct {
        std::wstring file;
        const wchar_t* ok;
    } cases[] = {{installed + L"chinese", L"确定"}, {folder + L"english", L"OK"}};
    for (const auto& c : cases) {
        EXPECT_EQ(lang(c.file.c_str()), 0);
        ASSERT_EQ(Open(host, &handle), 0);
        wchar_t text[32] = {};
        GetDlgItemTextW(Panel(), IDOK, text, 31);
        EXPECT_STREQ(text, c.ok);
        EXPECT_EQ(Close(), 0);
    }
}

// The buttons take their texts from the language file the host names (the one the build installs
// beside the program), in each language.
TEST_F(CardtracePanel, TheButtonsSpeakTheHostsLanguage)
{
    char folder[MAX_PATH] = {};
    GetModuleFileNameA(module, folder, MAX_PATH - 32);
    strrchr(folder, '\\')[1] = 0;
    const struct {
        const char* language;
        const wchar_t* ok;
        const wchar_t* cancel;
    } cases[] = {{"chinese", L"确定", L"取消"}, {"english", L"OK", L"Cancel"}};
    for (const auto& c : cases) {
        // The path is set before the panel is opened, and each language gets a panel of its own.
        // The forward slash does no harm, as Windows file calls take both kinds.
        EXPECT_EQ(Export<int(CARDTRACE_API*)(const char*)>("RFID_SetLangPath")(
                      (std::string(folder) + "StudentMgr/" + c.language).c_str()),
                  0);
        ASSERT_EQ(Open(host, &handle), 0);
        wchar_t text[32] = {};
        GetDlgItemTextW(Panel(), IDOK, text, 31);
        EXPECT_STREQ(text, c.ok) << c.language;
        GetDlgItemTextW(Panel(), IDCANCEL, text, 31);
        EXPECT_STREQ(text, c.cancel) << c.language;
        EXPECT_EQ(Close(), 0);
    }
}
