// The push-to-talk intercom under Xvfb: our control (plugin/BKTalkBack/BKPttX.ocx beside the test)
// registered and hosted by the dialog, logging in to the fake PTT server; the dialog without a usable
// control file; the connect checks with their message and focus.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "fakepttserver.h"
#include "langfile.h"
#include "memorydc.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "video/control/pttintercomdlg.h"
#include "video/control/pttintercomres.h"
#include "pttsample.h"
#include "tempfolder.h"
#include "video/core/videosettings.h"
#include "videotesthelpers.h"
#include "windowtext.h"
#include "userwindows.h"

using VideoTest::Pump;
using VideoTest::PumpUntil;

namespace {
// The tests drive the intercom dialog by its window messages and watch the result from four sides:
// the fake server's log, the control's log file, the settings kept in memory and the pixels of the
// control's panel. The fixture starts the server first, because the stored settings need its port,
// and then each test creates the dialog, which loads those settings. Connecting and joining finish
// only while messages are pumped, so their effects are awaited rather than checked at once.
// Message boxes are answered by a timer, since the click that opens one does not return before it
// closes.
const char kPassword[] = "s3cr3t-Pw";

// Stands in for the settings store and counts the saves, so a test can tell a connect that kept
// its values from one that was stopped. The overridden methods are const, which is why both
// members are mutable.
class PttSettings : public CVideoSettings {
public:
    void LoadPttSettings(PttIntercomSettings& settings) const override { settings = stored; }
    void SavePttSettings(const PttIntercomSettings& settings) const override
    {
        stored = settings;
        ++saves;
    }
    mutable PttIntercomSettings stored;
    mutable int saves = 0;
};

std::wstring ControlLogPath() { return std::wstring(GetProgramFolder()) + L"plugin\\BKTalkBack\\BKPttX.log"; }

std::vector<std::string> ControlLog()
{
    std::vector<std::string> lines;
    std::string text = TempFolder::ReadFile(ControlLogPath());
    size_t start = 0, end;
    // Only lines ended by CR LF are returned; a last piece without that ending is left out.
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::wstring Text(HWND window)
{
    return ::WindowText(window);
}

// The messages of the skinned boxes that show while it lives, each answered with OK.
class BoxAnswerer {
public:
    // With no window given, Windows ignores the id passed in and returns a new one, which the
    // destructor needs to stop the timer.
    BoxAnswerer() { m_timer = SetTimer(nullptr, 0, 30, Tick); }
    ~BoxAnswerer() { KillTimer(nullptr, m_timer); }
    // Static because the timer callback receives no object. The messages therefore outlive the
    // answerer and have to be cleared before the next use.
    static std::vector<std::wstring> s_messages;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM) -> BOOL {
                // FromHandlePermanent gives null for windows without a lasting MFC object, and
                // dynamic_cast passes that null on, so other windows of the thread are skipped.
                auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(h));
                if (box && UserCanActOn(h)) {
                    s_messages.push_back(box->GetMessageText().GetString());
                    // Posted rather than sent, so the box closes after the enumeration has ended
                    // and not in the middle of it.
                    PostMessageW(h, WM_COMMAND, IDOK, 0);
                }
                return TRUE;
            },
            0);
    }
    UINT_PTR m_timer;
};
std::vector<std::wstring> BoxAnswerer::s_messages;

class PttIntercom : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog hosts an ActiveX control, so OLE has to be running on this thread before any
        // test creates the dialog.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        CVideoSettings::Install(&m_settings);
        // The tests compare the control's log exactly, so lines from an earlier run must be gone.
        DeleteFileW(ControlLogPath().c_str());
        m_server.SetAccount("7001", kPassword);
        ASSERT_TRUE(m_server.Start());
        // The port is known only once the server has started, so this must come after Start.
        m_settings.stored = SamplePttSettings(std::to_wstring(m_server.Port()).c_str(), L"s3cr3t-Pw");
        BoxAnswerer::s_messages.clear();
    }
    void TearDown() override
    {
        // The dialog goes first, while the server, the settings and OLE that it uses are still
        // there. The handle is null if the test never created the dialog or has already destroyed
        // it.
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
        m_server.Stop();
        CVideoSettings::Install(nullptr);
        OleUninitialize();
    }
    HWND Item(int id) const { return GetDlgItem(m_dlg.m_hWnd, id); }
    void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    bool ServerLogged(const std::string& line)
    {
        // The whole log is searched, so a line written earlier also satisfies the wait; a repeated
        // step needs a line that differs from the first.
        return PumpUntil([&] { return Contains(m_server.Log(), line); }, 30000);
    }
    // The colour of the panel's pixel, drawn now into a memory picture.
    COLORREF PanelPixel(int x, int y)
    {
        HWND host = Item(IDC_PTT_CONTROL);
        HWND panel = GetWindow(host, GW_CHILD);
        // The picture has the size of the control's place in the dialog, 599 by 73. Its magenta
        // start colour is none of the lamp colours, so a spot left unpainted cannot pass for a
        // lamp.
        MemoryDC picture(599, 73, RGB(255, 0, 255));
        // WM_PRINTCLIENT makes the panel draw into the given DC, so the check does not depend on
        // what is visible on the screen.
        SendMessageW(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.dc()), PRF_CLIENT);
        return picture.Pixel(x, y);
    }

    // Each listed id gets a text the tests can recognise, such as "t69220" for 69220.
    TestLanguage m_lang{69220, 69221, 69223, 69224, 10528, 10001, 10102, 10107, 16109, 21006, 39907, 61026, 70163};
    PttSettings m_settings;
    CFakePttServer m_server;
    CPttIntercomDlg m_dlg;
};

// The lamps are read at fixed points of the panel: (13, 18) for the serial port, (13, 38) for the
// server, (13, 58) for the login and (345, 18) for the group.
const COLORREF kLampOff = RGB(110, 120, 130);
const COLORREF kLampOn = RGB(60, 200, 90);
const COLORREF kLampFailed = RGB(220, 60, 50);

TEST_F(PttIntercom, TheControlLogsInJoinsAndLeavesWithTheCallsInOrderAndNoPassword)
{
    ASSERT_TRUE(m_dlg.Create(CPttIntercomDlg::IDD, nullptr));
    m_dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(m_dlg.IsControlReady());
    EXPECT_EQ(L"t69220", Text(m_dlg.m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_PTT_CONNECT)));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_PTT_GROUP)));
    EXPECT_EQ(L"", Text(Item(IDC_PTT_MESSAGE)));
    EXPECT_EQ(L"t16109ID", Text(Item(IDC_PTT_DEVICE_LABEL)));
    EXPECT_EQ(L"COM", Text(Item(IDC_PTT_SERIAL_LABEL)));
    EXPECT_EQ(L"s3cr3t-Pw", Text(Item(IDC_PTT_PASSWORD))) << "the stored settings are shown";
    EXPECT_EQ(L"7001", Text(Item(IDC_PTT_DEVICE_ID)));

    HWND host = Item(IDC_PTT_CONTROL);
    ASSERT_NE(nullptr, host);
    RECT place;
    GetWindowRect(host, &place);
    // Screen coordinates become dialog coordinates; the two corners of the rectangle are mapped as
    // two points.
    MapWindowPoints(nullptr, m_dlg.m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(1, place.left);
    EXPECT_EQ(27, place.top);
    EXPECT_EQ(600, place.right);
    EXPECT_EQ(100, place.bottom);
    ASSERT_NE(nullptr, GetWindow(host, GW_CHILD)) << "the control's own window";
    EXPECT_EQ(kLampOff, PanelPixel(13, 58)) << "not logged in yet";

    HWND ports = Item(IDC_PTT_SERIAL_PORT);
    ASSERT_EQ(32, SendMessageW(ports, CB_GETCOUNT, 0, 0));
    // First, middle and last entry: index i shows COM followed by i + 1 and carries i + 1 as its
    // data, so index 2 is COM3.
    for (int i : {0, 2, 31}) {
        wchar_t item[16] = {};
        SendMessageW(ports, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(L"COM" + std::to_wstring(i + 1), item);
        EXPECT_EQ(i + 1, SendMessageW(ports, CB_GETITEMDATA, i, 0));
    }
    SendMessageW(ports, CB_SETCURSEL, 2, 0);

    Click(IDC_PTT_CONNECT);
    ASSERT_TRUE(ServerLogged("ptt login 7001 (Cab 7) group 9 accepted"));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_PTT_GROUP)));
    EXPECT_EQ(1, m_settings.saves) << "the values are kept after a connect";
    EXPECT_EQ(CString(L"s3cr3t-Pw"), m_settings.stored.strPassword);
    EXPECT_TRUE(PumpUntil([&] { return PanelPixel(13, 58) == kLampOn; })) << "the panel shows the login";
    EXPECT_TRUE(IsWindow(m_dlg.m_hWnd));
    EXPECT_EQ(L"t69223", Text(Item(IDC_PTT_GROUP)));

    // One button both joins and leaves: its text changes from t69223 to t69224 while joined, and
    // the next click leaves the group.
    Click(IDC_PTT_GROUP);
    ASSERT_TRUE(ServerLogged("ptt join 7001 group 9"));
    EXPECT_TRUE(m_dlg.IsJoined());
    EXPECT_EQ(L"t69224", Text(Item(IDC_PTT_GROUP)));
    EXPECT_TRUE(PumpUntil([&] { return PanelPixel(345, 18) == kLampOn; })) << "the panel shows the group joined";
    Click(IDC_PTT_GROUP);
    ASSERT_TRUE(ServerLogged("ptt leave 7001 group 9"));
    EXPECT_FALSE(m_dlg.IsJoined());
    EXPECT_EQ(L"t69223", Text(Item(IDC_PTT_GROUP)));

    const std::string port = std::to_string(m_server.Port());
    // The exact list pins the order of the calls as well as their values. The first two lines come
    // from creating the dialog, the 3 in the third is the COM3 chosen above, and the password
    // appears as three stars.
    EXPECT_EQ((std::vector<std::string>{"12 put 0", "11 put 120", "13 (3, 115200)",
                                        "14 (\"127.0.0.1\", " + port + ", \"7001\", \"***\", \"Cab 7\", \"9\")",
                                        "15 ()", "16 ()", "18 (\"\", \"7001\")", "19 (\"7001\")"}),
              ControlLog());
    EXPECT_EQ(std::string::npos, TempFolder::ReadFile(ControlLogPath()).find(kPassword));
    for (const std::string& line : m_server.Log())
        EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;

    // Cancel only hides: the control and its connection stay until the dialog goes.
    SendMessageW(m_dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(m_dlg.m_hWnd));
    ASSERT_TRUE(IsWindow(m_dlg.m_hWnd));
    // Pumping gives a wrongly sent logout the chance to show before its absence is checked.
    Pump();
    EXPECT_FALSE(Contains(m_server.Log(), "ptt logout 7001"));
    m_dlg.DestroyWindow();
    EXPECT_TRUE(ServerLogged("ptt logout 7001"));
}

// No radio on COM32: the panel shows the port missing (red), and the login goes on regardless.
TEST_F(PttIntercom, AMissingSerialPortIsShownNotFatalAndConnectingAgainLogsInAgain)
{
    ASSERT_TRUE(m_dlg.Create(CPttIntercomDlg::IDD, nullptr));
    SendMessageW(Item(IDC_PTT_SERIAL_PORT), CB_SETCURSEL, 31, 0);
    Click(IDC_PTT_CONNECT);
    ASSERT_TRUE(ServerLogged("ptt login 7001 (Cab 7) group 9 accepted"));
    EXPECT_TRUE(PumpUntil([&] { return PanelPixel(13, 18) == kLampFailed; })) << "the serial port's lamp";
    // The new alias makes the second login line differ from the first, so the wait below cannot be
    // met by the earlier login.
    SetWindowTextW(Item(IDC_PTT_ALIAS), L"Cab 8");
    Click(IDC_PTT_CONNECT);
    ASSERT_TRUE(ServerLogged("ptt login 7001 (Cab 8) group 9 accepted"));
    EXPECT_TRUE(ServerLogged("ptt logout 7001")) << "the first connection ended";
    // Each of the two connects saves, although the serial port failed.
    EXPECT_EQ(2, m_settings.saves);
    EXPECT_EQ(CString(L"Cab 8"), m_settings.stored.strMsName);
}

TEST_F(PttIntercom, AWrongPasswordIsRefusedByTheServerAndNeverLogged)
{
    // Changed before the dialog is created, because the dialog shows the values it loads from the
    // store. The server's account still has the other password, so it refuses.
    m_settings.stored.strPassword = L"wrong-one";
    ASSERT_TRUE(m_dlg.Create(CPttIntercomDlg::IDD, nullptr));
    SendMessageW(Item(IDC_PTT_SERIAL_PORT), CB_SETCURSEL, 4, 0);
    Click(IDC_PTT_CONNECT);
    ASSERT_TRUE(ServerLogged("ptt login 7001 refused"));
    EXPECT_TRUE(PumpUntil([&] { return PanelPixel(13, 38) == kLampFailed; })) << "the server lamp is red";
    // The refusal turns only the server lamp red; the login lamp stays off.
    EXPECT_EQ(kLampOff, PanelPixel(13, 58));
    EXPECT_EQ(std::string::npos, TempFolder::ReadFile(ControlLogPath()).find("wrong-one"));
}

TEST_F(PttIntercom, AnEmptyFieldStopsTheConnectWithTheMessageAndTheFocusOnIt)
{
    struct Case {
        const char* name;
        int serialPort;  // item index, -1 none
        // Null where no field is emptied, as in the case that lacks only the serial port.
        CString PttIntercomSettings::*emptied;
        int focused;
    } cases[] = {
        {"no serial port", -1, nullptr, IDC_PTT_SERIAL_PORT},
        {"group id", 0, &PttIntercomSettings::strGroupId, IDC_PTT_GROUP_ID},
        {"password", 1, &PttIntercomSettings::strPassword, IDC_PTT_PASSWORD},
        {"server", 1, &PttIntercomSettings::strIp, IDC_PTT_SERVER},
    };
    for (const Case& c : cases) {
        // The emptied field is put back at the end of the round; otherwise it would still be
        // missing in the next case and could be the one reported.
        PttIntercomSettings kept = m_settings.stored;
        if (c.emptied)
            (m_settings.stored.*c.emptied).Empty();
        BoxAnswerer::s_messages.clear();
        ASSERT_TRUE(m_dlg.Create(CPttIntercomDlg::IDD, nullptr)) << c.name;
        m_dlg.ShowWindow(SW_SHOW);
        SendMessageW(Item(IDC_PTT_SERIAL_PORT), CB_SETCURSEL, c.serialPort, 0);
        {
            // The answerer has to exist before the click, because the click is sent and waits
            // until the box is closed.
            BoxAnswerer answerer;
            Click(IDC_PTT_CONNECT);
        }
        EXPECT_EQ(std::vector<std::wstring>{L"t10528"}, BoxAnswerer::s_messages) << c.name;
        HWND focus = GetFocus();
        // In a combo box the focus may sit on its inner edit window, so the parent of the focused
        // window is accepted too.
        EXPECT_TRUE(focus == Item(c.focused) || GetParent(focus) == Item(c.focused)) << c.name;
        EXPECT_EQ(0, m_settings.saves) << c.name << ": nothing is saved";
        EXPECT_FALSE(IsWindowEnabled(Item(IDC_PTT_GROUP))) << c.name;
        // These two lines come from creating the dialog; a connect would add more.
        EXPECT_EQ((std::vector<std::string>{"12 put 0", "11 put 120"}), ControlLog()) << c.name << ": nothing is sent";
        m_dlg.DestroyWindow();
        // The next round compares the log exactly again, so this round's lines must not remain.
        DeleteFileW(ControlLogPath().c_str());
        m_settings.stored = kept;
    }
    // Checked after all the cases: none of the stopped connects reached the server.
    EXPECT_TRUE(m_server.Log().empty());
}

TEST_F(PttIntercom, WithoutAUsableControlFileTheDialogSaysSoAndBothButtonsStayDisabled)
{
    TempFolder empty;
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring files[] = {
        empty.File(L"plugin\\BKTalkBack\\BKPttX.ocx"),  // missing
        std::wstring(system) + L"\\version.dll",        // no registration exports
    };
    for (const std::wstring& file : files) {
        // Each file gets its own dialog instead of the fixture's, and the path is set before
        // Create, where the control is loaded.
        CPttIntercomDlg dlg;
        dlg.SetControlFile(file.c_str());
        ASSERT_TRUE(dlg.Create(CPttIntercomDlg::IDD, nullptr));
        EXPECT_FALSE(dlg.IsControlReady());
        EXPECT_EQ(L"t69221", Text(GetDlgItem(dlg.m_hWnd, IDC_PTT_MESSAGE)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_PTT_CONNECT)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_PTT_GROUP)));
        // Enter still reaches the connect handler: nothing happens.
        SendMessageW(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0, m_settings.saves);
        dlg.DestroyWindow();
    }
    // SetUp deleted the log, so an empty one shows that no control ran for either file.
    EXPECT_TRUE(ControlLog().empty());
}
}  // namespace
