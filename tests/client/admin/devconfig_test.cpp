// The remote configuration dialog against the real linkdesk and the fake platform's configurable
// devices, with a small panel plug-in standing in for the device's own (testpanel.cpp).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "admin/configpluginbatchops.h"
#include "pluginhost/configpluginmanager.h"
#include "cwinapp.h"
#include "devices/devstore.h"
#include "admin/devconfigtransfers.h"
#include "admin/devstatusview.h"
#include "batchprobe.h"
#include "admin/dlgdevconfig.h"
#include "admin/exchangewaitdlg.h"
#include "fakeconfigdevice.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langfile.h"
#include "linkdesk.h"
#include "paths.h"
#include "pluginhost/pluginwrappers.h"
#include "core/resulttext.h"
#include "tempfolder.h"
#include "testclock.h"
#include "tunedeckres.h"
#include "pump.h"
#include "waitfor.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {
const UINT kProbeMessage = WM_USER + 7001;

std::string PanelLog()
{
    static char text[65536];
    text[0] = 0;
    GetEnvironmentVariableA("VX_PANEL_LOG", text, sizeof(text));
    return text;
}

void ClearPanelLog() { SetEnvironmentVariableA("VX_PANEL_LOG", ""); }

bool Logged(const std::string& call) { return PanelLog().find(call + ";") != std::string::npos; }

// The dialog with its message boxes recorded instead of shown.
class ProbeConfig : public CDlgDevConfig {
public:
    std::vector<std::wstring> alerts;
    int probes = 0;
    int answer = IDOK;  // the button every message box is answered with

    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != kProbeMessage)
            return CDlgDevConfig::OnAppMessage(message, wParam, lParam, pResult);
        ++probes;
        *pResult = 0;
        return TRUE;
    }

    // For a failure's message: every alert shown, one a line.
    std::wstring AlertsShown() const
    {
        std::wstring all;
        for (const std::wstring& text : alerts)
            all += L"alert: " + text + L"\n";
        return all;
    }

protected:
    int Alert(LPCWSTR text, int) override
    {
        alerts.push_back(text);
        return answer;
    }
};

TransparentData Request(uint32_t command, const std::string& payload, uint32_t length = 0)
{
    const std::string frame = CFakeConfigDevice::Frame(command, payload);
    TransparentData t;
    memset(&t, 0, sizeof(t));
    t.nLength = length ? length : static_cast<uint32_t>(frame.size());
    memcpy(t.data, frame.data(), frame.size());
    return t;
}

typedef int(WINAPI* PanelExchangeFn)(int, TransparentData*, TransparentData*);
PanelExchangeFn PanelExchange(const wchar_t* module)
{
    HMODULE h = GetModuleHandleW(module);
    return h ? reinterpret_cast<PanelExchangeFn>(reinterpret_cast<void*>(GetProcAddress(h, "TESTPANEL_Exchange")))
             : nullptr;
}

struct LoginCode {
    static std::atomic<int>& Last()
    {
        static std::atomic<int> last{-1};
        return last;
    }
    static void CALLBACK OnCode(int code, void*) { Last() = code; }
};

class DevConfigTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempFolder;
        const std::wstring from = GetProgramFolder();
        for (const wchar_t* name : {L"tunedeck_5.dll", L"tunedeck_6.dll", L"tunedeck_default.dll"})
            ASSERT_TRUE(CopyFileW((from + L"vxtest_panel.dll").c_str(), folder->File(name).c_str(), FALSE));
        SetPluginFolder(folder->Path().c_str());
        // The dialog's temporary files are counted: other test programs of the prefix run at the same
        // time and make theirs in the shared temporary folder, so this program gets one of its own. Its
        // name holds a blank and letters no ANSI code page has, as an operator's profile folder may.
        const std::wstring temp = folder->File(L"temp \u00fcn\u00ef \u7ca4\u03a9\\");
        ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
        for (auto& kept : keptTemp) {
            wchar_t value[MAX_PATH] = {};
            kept.second = GetEnvironmentVariableW(kept.first, value, MAX_PATH) ? value : L"";
            SetEnvironmentVariableW(kept.first, temp.c_str());
        }
        platform = new CFakePlatform;
        ASSERT_TRUE(platform->Start(PlatformOptions())) << platform->Error();
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        LINKDESK_RegLoginMsg(nullptr, &LoginCode::OnCode);
        ASSERT_EQ(LINKDESK_LoginDirSvr("127.0.0.1", platform->Port(), "", platform->User().c_str(),
                                       platform->Password().c_str(), 0),
                  0);
        ASSERT_TRUE(WaitFor([] { return LoginCode::Last() != -1; }));
        ASSERT_EQ(LoginCode::Last(), GPS_LOGIN_SUCCESS);
        LINKDESK_MCStartWork();
    }
    static void TearDownTestSuite()
    {
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        LINKDESK_RegLoginMsg(nullptr, nullptr);
        LINKDESK_UnInitialize();
        platform->Stop();
        delete platform;
        CConfigPluginManager::ReleaseInstance();
        SetPluginFolder(nullptr);
        for (const auto& kept : keptTemp)
            SetEnvironmentVariableW(kept.first, kept.second.empty() ? nullptr : kept.second.c_str());
        delete folder;
    }
    void SetUp() override
    {
        ASSERT_NE(resources, nullptr);
        MergeFleet(platform->Fleet());
        platform->SetDeviceFault("all", "normal");
        ClearPanelLog();
        // The library's own time moves only when a case moves it: its time-out (an unanswered command
        // fails after some seconds) would otherwise race the fake's answer on a loaded machine, where
        // the answer may take longer than that; a case that wants the time-out moves the clock.
        TestClock::Freeze(TestClock::Now());
    }
    void TearDown() override { TestClock::Release(); }
    // The platform of the suite: its devices keep their state in the suite's folder across restarts.
    static CFakePlatform::Options PlatformOptions()
    {
        CFakePlatform::Options o;
        o.port = 0;
        o.tickMs = 0;
        o.deviceState = folder->PathA() + "devices.txt";
        return o;
    }
    // Each of these sets (" set 0x... bytes") reached the vehicle's device.
    static void ExpectSets(const CFakeFleet::Vehicle& v, std::initializer_list<const char*> sets)
    {
        const std::vector<std::string> log = platform->Log();
        for (const char* set : sets)
            EXPECT_NE(std::find(log.begin(), log.end(), "device " + v.idno + set), log.end()) << set;
    }
    // An online vehicle of the panel's class 1 and this sub-type, not `other`.
    static CFakeFleet::Vehicle Vehicle(uint8_t subType, const std::string& other = "")
    {
        const CFakeFleet fleet = platform->Fleet();
        for (const auto& v : fleet.Vehicles())
            if (v.bOnline && v.cClass == 1 && v.cSubType == subType && v.idno != other)
                return v;
        ADD_FAILURE() << "no online vehicle of sub-type " << int(subType);
        return CFakeFleet::Vehicle();
    }
    // The dialog opened modeless for the vehicle, its panel shown (the panel's first read done).
    static bool Open(ProbeConfig& dlg, const CFakeFleet::Vehicle& v, int encoding = 0)
    {
        dlg.SetDeviceId(v.nId);
        dlg.SetEncodingParams(encoding);
        if (!dlg.Create(CDlgDevConfig::IDD, nullptr))
            return false;
        return PumpUntil([&] { return dlg.GetPanelWnd() != nullptr; });
    }

    // The dialog opened for the vehicle, its panel handed to `use`, then closed; no message shown meanwhile.
    static void WithPanel(const CFakeFleet::Vehicle& v, const std::function<void(HWND panel)>& use)
    {
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v));
        use(dlg.GetPanelWnd());
        EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
        dlg.DestroyWindow();
    }

    // The panels installed beside the program instead of the stand-in, for a scope.
    struct InstalledPanels {
        InstalledPanels()
        {
            CConfigPluginManager::ReleaseInstance();
            SetPluginFolder(nullptr);
        }
        ~InstalledPanels()
        {
            CConfigPluginManager::ReleaseInstance();
            SetPluginFolder(folder->Path().c_str());
        }
    };

    static TempFolder* folder;
    static CFakePlatform* platform;
    // The temporary-folder variables as they were before the suite.
    static std::pair<const wchar_t*, std::wstring> keptTemp[2];
    HMODULE resources = LoadLibraryExW((std::wstring(GetProgramFolder()) + L"vexra.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    struct Resources {
        explicit Resources(HMODULE h) { AfxSetResourceHandle(h); }
        ~Resources() { AfxSetResourceHandle(nullptr); }
    } useResources{resources};
    TestLanguage language{10003, 10525, 60007, 60013, 60014, 60024, 60025, 60027, 60040, 60041, 60042, 39927,
                          50007, 60001, 60002, 60004, 60005, 60006, 60008, 60010, 60011, 60012, 60017, 60018,
                          60021, 60022, 60026, 60033, 60034, 60035, 22700, 22701, 40008, 63012};

public:
    ~DevConfigTest() override
    {
        if (resources)
            FreeLibrary(resources);
    }
};
TempFolder* DevConfigTest::folder;
std::pair<const wchar_t*, std::wstring> DevConfigTest::keptTemp[2] = {{L"TMP", L""}, {L"TEMP", L""}};
CFakePlatform* DevConfigTest::platform;
}  // namespace

TEST(DevConfigPluginNumber, ByClassSubTypeFlagAndFeatureBit)
{
    const struct {
        int devClass, subType, flag;
        bool feature0;
        int number;
    } cases[] = {
        {1, 5, 0, false, 5}, {1, 5, 1, true, 5},    {1, 6, 0, false, 0},  {1, 6, 1, false, 6},
        {1, 6, 0, true, 0},  {1, 6, 1, true, 6},    {2, 6, 0, false, 6},  {2, 6, 1, true, 6},
        {2, 3, 0, false, 3}, {6, 6, 0, false, 106}, {6, 5, 1, true, 106}, {0, 6, 0, false, 0},
        {0, 6, 1, true, 5},  {3, 5, 0, false, 0},   {3, 5, 0, true, 5},   {7, 0, 1, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgDevConfig::ChoosePluginNumber(c.devClass, c.subType, c.flag, c.feature0), c.number)
            << c.devClass << "/" << c.subType << "/" << c.flag << "/" << c.feature0;
}

TEST(ExchangeWait, AnEndBeforeTheWindowOrWithoutItsPostStillEndsTheWait)
{
    // Ended before the window exists: the wait closes as soon as it opens.
    CExchangeWaitDlg early;
    early.Arm();
    early.End();
    const ULONGLONG start = GetTickCount64();
    std::atomic<bool> over{false};
    // A guard that ends a hung wait, so a failure fails instead of hanging.
    std::thread guard([&] {
        for (int i = 0; i < 200 && !over; ++i)
            Sleep(50);
        if (!over)
            early.End();
    });
    early.DoModal();
    over = true;
    guard.join();
    EXPECT_LT(GetTickCount64() - start, 5000u);

    // Ended from another thread by the flag alone (its post failed): the wait still closes.
    CExchangeWaitDlg late;
    late.Arm();
    over = false;
    std::thread ender([&] {
        Sleep(300);
        late.MarkEnded();
        for (int i = 0; i < 200 && !over; ++i)
            Sleep(50);
        if (!over)
            late.End();
    });
    const ULONGLONG begun = GetTickCount64();
    late.DoModal();
    over = true;
    ender.join();
    EXPECT_LT(GetTickCount64() - begun, 5000u);
}

TEST_F(DevConfigTest, OpensWithTheDevicesPanelAndCarriesItsFrames)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    EXPECT_TRUE(Logged("tunedeck_5.dll:SetConfigFunction(set)"));
    EXPECT_TRUE(Logged("tunedeck_5.dll:read=1," + v.name)) << PanelLog();
    EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
    EXPECT_EQ(CConfigPluginManager::Instance().GetCurrent(), dlg.GetPlugin());

    // 800 x 570, the panel's area 1 pixel in, 30 below the top and 10 above the bottom.
    RECT window = {}, client = {}, area = {};
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 800);
    EXPECT_EQ(window.bottom - window.top, 570);
    dlg.GetClientRect(&client);
    HWND box = GetDlgItem(dlg.m_hWnd, 1198);
    GetWindowRect(box, &area);
    MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_EQ(area.left, 1);
    EXPECT_EQ(area.top, 30);
    EXPECT_EQ(area.right, client.right - 1);
    EXPECT_EQ(area.bottom, client.bottom - 10);
    EXPECT_EQ(GetParent(dlg.GetPanelWnd()), box);
    for (int id : {1004, 1005, IDCANCEL, 1201, 1089, 1090})
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg.m_hWnd, id))) << id;

    // A write and a read through the panel's callback: each answered, one command handle at a time.
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    ASSERT_NE(exchange, nullptr);
    const LINKDESK_HANDLE first = dlg.GetCommandHandle();
    EXPECT_NE(first, nullptr);
    const std::string power("\1\1\0\1\1", 5);
    TransparentData in = Request(0x6500, power), out = {};
    EXPECT_EQ(exchange(TUNEDECK_MODE_SET, &in, &out), 1);
    EXPECT_EQ(platform->DeviceBlock(v.idno, 0x6600), power);
    const LINKDESK_HANDLE second = dlg.GetCommandHandle();
    EXPECT_NE(second, nullptr);
    in = Request(0x6600, "");
    memset(&out, 0, sizeof(out));
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 1);
    EXPECT_EQ(out.nLength, 16u + 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data) + 14, 5), power);
    EXPECT_NE(dlg.GetCommandHandle(), second);
    const auto transcript = platform->DeviceTranscript(v.idno);
    ASSERT_GE(transcript.size(), 3u);
    EXPECT_EQ(transcript[transcript.size() - 2].nMode, -1);
    EXPECT_EQ(transcript[transcript.size() - 2].dwCommand, 0x6500u);

    // Closing leaves no handle, no callback and no current panel.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.GetCommandHandle(), nullptr);
    EXPECT_TRUE(Logged("tunedeck_5.dll:SetConfigFunction(null)"));
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), -1);
    EXPECT_EQ(CConfigPluginManager::Instance().GetCurrent(), nullptr);
    EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
}

TEST_F(DevConfigTest, ASlowDeviceIsWaitedForWhileTheDialogKeepsHandlingMessages)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "slow 3000"));
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    ASSERT_NE(exchange, nullptr);
    // One message before the exchange, one posted from elsewhere while the animation shows.
    dlg.PostMessage(kProbeMessage, 0, 0);
    const HWND hDlg = dlg.m_hWnd;
    const size_t before = platform->DeviceTranscript(v.idno).size();
    std::thread poster([&] {
        WaitFor([&] { return platform->DeviceTranscript(v.idno).size() > before; });
        Sleep(1000);
        PostMessageW(hDlg, kProbeMessage, 0, 0);
    });
    TransparentData in = Request(0x2000, ""), out = {};
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 1);
    poster.join();
    EXPECT_GE(GetTickCount64() - start, 2500u);
    EXPECT_EQ(dlg.probes, 2) << "the messages posted before and during the wait were handled";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data) + 14, v.name.size()), v.name);
    EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
    dlg.DestroyWindow();
}

TEST_F(DevConfigTest, ASilentDeviceFailsOnceAfterTheLibrarysTimeOut)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "silent"));
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    ASSERT_NE(exchange, nullptr);
    const size_t before = platform->DeviceTranscript(v.idno).size();
    FrozenTestClock clock;
    std::atomic<bool> done{false};
    // Time moves only once the request has reached the device.
    std::thread mover([&] {
        WaitFor([&] { return done || platform->DeviceTranscript(v.idno).size() > before; });
        while (!done) {
            TestClock::Advance(1000);
            Sleep(20);
        }
    });
    TransparentData in = Request(0x2000, ""), out = {};
    const int result = exchange(TUNEDECK_MODE_GET, &in, &out);
    done = true;
    mover.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(dlg.alerts.size(), 1u);
    EXPECT_EQ(dlg.alerts[0], std::wstring(FormatResultMessage(101)));
    EXPECT_EQ(dlg.GetErrorCode(), 101);
    EXPECT_EQ(out.nLength, 0u);
    dlg.DestroyWindow();
}

TEST_F(DevConfigTest, RefusalsAndOverlongLengthsFailWithOneMessageAndCopyNothing)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    ASSERT_NE(exchange, nullptr);

    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "refuse 36"));
    TransparentData in = Request(0x2000, ""), out = {};
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 0);
    ASSERT_EQ(dlg.alerts.size(), 1u);
    EXPECT_EQ(dlg.alerts[0], L"t10525t39927");

    // An answer claiming more than 1024 bytes is not copied: the panel's buffer stays as it was.
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "longlen"));
    memset(&out, 0x5A, sizeof(out));
    const TransparentData untouched = out;
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 0);
    ASSERT_EQ(dlg.alerts.size(), 2u);
    EXPECT_EQ(dlg.alerts[1], L"t60041");
    EXPECT_EQ(memcmp(&out, &untouched, sizeof(out)), 0);

    // A request claiming more than 1024 bytes is not sent.
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "normal"));
    const size_t sent = platform->DeviceTranscript(v.idno).size();
    TransparentData overlong = Request(0x2000, "", 1025);
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &overlong, &out), 0);
    ASSERT_EQ(dlg.alerts.size(), 3u);
    EXPECT_EQ(dlg.alerts[2], L"t60040");
    Sleep(200);
    EXPECT_EQ(platform->DeviceTranscript(v.idno).size(), sent);
    dlg.DestroyWindow();
}

TEST_F(DevConfigTest, SubTypeSixGetsTheDefaultPanelUnlessTheEncodingEntryOpensIt)
{
    const CFakeFleet::Vehicle v = Vehicle(6);
    {
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v, 0));
        EXPECT_TRUE(Logged("tunedeck_default.dll:read=1," + v.name)) << PanelLog();
        dlg.DestroyWindow();
    }
    ClearPanelLog();
    {
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v, 1));
        EXPECT_TRUE(Logged("tunedeck_6.dll:read=1," + v.name)) << PanelLog();
        dlg.DestroyWindow();
    }
}

TEST_F(DevConfigTest, ADeviceGoneFromTheStoreIsNotSentToAndTheDialogCloses)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    ASSERT_NE(exchange, nullptr);
    CFakeFleet without = platform->Fleet();
    without.Remove(static_cast<size_t>(without.Find(v.idno)));
    MergeFleet(without);
    ASSERT_EQ(CDevStore::GetInstance().FindById(v.nId), nullptr);
    const size_t sent = platform->DeviceTranscript(v.idno).size();
    TransparentData in = Request(0x2000, ""), out = {};
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 0);
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 0);
    // One notice that the device is gone, however many exchanges the panel still asks for (another notice of
    // the panel's own may come beside it in a slow run).
    ASSERT_FALSE(dlg.alerts.empty());
    EXPECT_EQ(1, std::count_if(dlg.alerts.begin(), dlg.alerts.end(), [](const auto& a) { return a == L"t60042"; }));
    EXPECT_TRUE(PumpUntil([&] { return !dlg.GetSafeHwnd(); }));
    EXPECT_EQ(platform->DeviceTranscript(v.idno).size(), sent);
    if (dlg.GetSafeHwnd())
        dlg.DestroyWindow();
}

namespace {
// The first window below `root` that `match` takes, or null.
HWND FindBelow(HWND root, const std::function<bool(HWND)>& match)
{
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } search{&match, nullptr};
    EnumChildWindows(
        root,
        [](HWND child, LPARAM value) -> BOOL {
            auto* s = reinterpret_cast<Search*>(value);
            if (!(*s->match)(child))
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control somewhere below a window, by its id.
HWND FindControl(HWND root, int id)
{
    return FindBelow(root, [id](HWND child) { return GetDlgCtrlID(child) == id; });
}

// The panel's first page's list somewhere below the panel's window.
HWND FindList(HWND panel) { return FindControl(panel, 1003); }

std::wstring Cell(HWND list, int row, int column)
{
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}
}  // namespace

TEST_F(DevConfigTest, TheRealPanelsShowTheDevicesInformation)
{
    const InstalledPanels installed;
    const struct {
        uint8_t subType;
        const wchar_t* module;
    } cases[] = {{5, L"tunedeck_5.dll"}, {6, L"tunedeck_default.dll"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subType);
        const CFakeFleet::Vehicle v = Vehicle(c.subType);
        const size_t before = platform->DeviceTranscript(v.idno).size();
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v, 0));
        EXPECT_NE(GetModuleHandleW(c.module), nullptr);
        const auto transcript = platform->DeviceTranscript(v.idno);
        ASSERT_GT(transcript.size(), before);
        EXPECT_EQ(transcript[before].dwCommand, 0x2000u);
        HWND list = FindList(dlg.GetPanelWnd());
        ASSERT_NE(list, nullptr);
        ASSERT_GE(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
        EXPECT_EQ(Cell(list, 0, 1), std::wstring(v.name.begin(), v.name.end()));
        EXPECT_EQ(Cell(list, 1, 1), std::wstring(L"SN") + std::wstring(v.idno.begin(), v.idno.end()) + L"A");
        EXPECT_EQ(Cell(list, 4, 1), std::to_wstring(v.nChannels));
        EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
        dlg.DestroyWindow();
        EXPECT_EQ(CConfigPluginManager::Instance().GetCurrent(), nullptr);
    }
}

namespace {
std::wstring TextOf(HWND control)
{
    return ::WindowText(control);
}

// Selects the tree's pages in turn, as clicks would, until the page shown (the dialog itself stays
// hidden) holds this control; that page, or null. Pages come and go in the tree, and some controls' ids recur on other pages.
HWND ShowPageWith(HWND panel, int controlId)
{
    HWND tree = FindControl(panel, 2000);
    if (!tree)
        return nullptr;
    for (HTREEITEM item = TreeView_GetChild(tree, TreeView_GetRoot(tree)); item;
         item = TreeView_GetNextSibling(tree, item)) {
        TreeView_SelectItem(tree, item);
        HWND control = FindBelow(panel, [controlId](HWND child) {
            return GetDlgCtrlID(child) == controlId && (GetWindowLongW(GetParent(child), GWL_STYLE) & WS_VISIBLE);
        });
        if (control)
            return GetParent(control);
    }
    return nullptr;
}

void PressSet(HWND panel)
{
    HWND set = FindControl(panel, 2001);
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(2001, BN_CLICKED), reinterpret_cast<LPARAM>(set));
}

LRESULT ComboData(HWND combo, LRESULT index) { return SendMessageW(combo, CB_GETITEMDATA, index, 0); }

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A text of a page's control; the page is the one holding the control `page`.
struct PageText {
    int page;
    int control;
    std::wstring text;
};

// Each control shows its text.
void ExpectTexts(HWND panel, std::initializer_list<PageText> texts)
{
    for (const PageText& t : texts) {
        HWND page = ShowPageWith(panel, t.page);
        ASSERT_NE(page, nullptr) << t.page;
        EXPECT_EQ(TextOf(FindControl(page, t.control)), t.text) << t.control;
    }
}

// A control of each page the cases read.
const int kNormalPage = 1456, k3gPage = 1814, kAudioPage = 1019, kPowerPage = 2015, kWifiPage = 1818,
          kPortBindPage = 2037, kNetworkPage = 1076;
}  // namespace

namespace {
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

std::string Narrow(const wchar_t* text)
{
    char out[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

RECT ClientOnScreen(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}
}  // namespace

// Every page of the real panels, shown in the room the dialog gives the panel and the panel gives the
// page, lies whole inside it: no control of a page reaches past the page's edges (where it would be
// cut), nor the page past the panel's.
TEST_F(DevConfigTest, EveryPageOfTheRealPanelsFitsTheRoomThePanelGivesIt)
{
    const InstalledPanels installed;
    for (uint8_t subType : {5, 6}) {
        SCOPED_TRACE(subType);
        WithPanel(Vehicle(subType), [&](HWND panel) {
            HWND tree = FindControl(panel, 2000);
            ASSERT_NE(tree, nullptr);
            const RECT room = ClientOnScreen(panel);
            int pages = 0;
            for (HTREEITEM item = TreeView_GetChild(tree, TreeView_GetRoot(tree)); item;
                 item = TreeView_GetNextSibling(tree, item)) {
                TreeView_SelectItem(tree, item);
                wchar_t label[128] = {};
                TVITEMW tv = {};
                tv.mask = TVIF_TEXT;
                tv.hItem = item;
                tv.pszText = label;
                tv.cchTextMax = 127;
                SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                // The label, or the tree place where a panel without its language file shows none.
                const std::string name = "page " + std::to_string(pages + 1) + " '" + Narrow(label) + "'";
                // The page shown: the panel's visible child dialog.
                HWND page = nullptr;
                for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                    wchar_t cls[16] = {};
                    GetClassNameW(child, cls, 15);
                    if (Shown(child) && lstrcmpW(cls, L"#32770") == 0)
                        page = child;
                }
                ASSERT_NE(page, nullptr) << name;
                ++pages;
                RECT placed = {};
                GetWindowRect(page, &placed);
                EXPECT_TRUE(Inside(placed, room)) << name << ": page " << Describe(placed) << " in " << Describe(room);
                const RECT area = ClientOnScreen(page);
                for (HWND control = GetWindow(page, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
                    if (!Shown(control))
                        continue;
                    RECT r = {};
                    GetWindowRect(control, &r);
                    wchar_t text[128] = {};
                    GetWindowTextW(control, text, 127);
                    EXPECT_TRUE(Inside(r, area)) << name << ": control " << GetDlgCtrlID(control) << " '" << Narrow(text)
                                                 << "' " << Describe(r) << " outside the page " << Describe(area);
                }
            }
            EXPECT_GE(pages, 10);
        });
    }
}

TEST_F(DevConfigTest, TheWifiAndPortBindingPagesShowTheDeviceSearchAndKeepTheirSets)
{
    const InstalledPanels installed;
    // A vehicle of its own: its device keeps the changes for the run.
    const CFakeFleet::Vehicle v = Vehicle(6, Vehicle(6).idno);
    const std::string link = platform->DeviceBlock(v.idno, 0x5900);
    const std::string ports = platform->DeviceBlock(v.idno, 0x6800);
    ASSERT_EQ(link.size(), 99u);
    ASSERT_EQ(ports.size(), 136u);
    const unsigned registration = static_cast<uint8_t>(ports[0]) | static_cast<uint8_t>(ports[1]) << 8;
    WithPanel(v, [&](HWND panel) {
        HWND page = nullptr;

        page = ShowPageWith(panel, kWifiPage);
        ASSERT_NE(page, nullptr);
        HWND ssid = FindControl(page, 1818);
        ASSERT_NE(ssid, nullptr);
        EXPECT_EQ(TextOf(ssid), Wide(link.substr(0, link.find('\0'))));
        // The search lists the vehicle's access points.
        HWND search = FindControl(page, 1839);
        SendMessageW(GetParent(search), WM_COMMAND, MAKEWPARAM(1839, BN_CLICKED), reinterpret_cast<LPARAM>(search));
        HWND list = FindControl(page, 1829);
        const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        EXPECT_GE(rows, 3);
        for (int row = 0; row < rows; ++row)
            EXPECT_FALSE(Cell(list, row, 0).empty()) << row;
        SetWindowTextW(ssid, L"yard-ap-2");
        PressSet(panel);

        page = ShowPageWith(panel, kPortBindPage);
        ASSERT_NE(page, nullptr);
        HWND edit = FindControl(page, 2037);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(TextOf(edit), std::to_wstring(registration));
        SetWindowTextW(edit, L"50123");
        PressSet(panel);
    });
    ExpectSets(v, {" set 0x5800 91 bytes", " set 0x5A00 99 bytes", " set 0x6700 136 bytes"});
    const std::vector<std::string> log = platform->Log();
    auto scanned = [&v](const std::string& line) {
        return line.find("device " + v.idno + " ") == 0 && line.find(" 0x5600") != std::string::npos;
    };
    EXPECT_NE(std::find_if(log.begin(), log.end(), scanned), log.end());

    // Opened again, the pages read the changes back.
    WithPanel(v, [&](HWND panel) {
        ExpectTexts(panel, {{kWifiPage, 1818, L"yard-ap-2"}, {kPortBindPage, 2037, L"50123"}});
    });
}

TEST_F(DevConfigTest, ThePagesShowTheDeviceAndTheirSetsLastAcrossOpeningsAndRestarts)
{
    const InstalledPanels installed;
    // Not the vehicle the other cases read: this one's device keeps the changes for the run.
    const CFakeFleet::Vehicle v = Vehicle(5, Vehicle(5).idno);
    const std::string before = platform->DeviceBlock(v.idno, 0x2000);
    const std::string mobile = platform->DeviceBlock(v.idno, 0x5100);
    const std::string power = platform->DeviceBlock(v.idno, 0x6600);
    const std::string audio = platform->DeviceBlock(v.idno, 0x1500);
    ASSERT_EQ(mobile.size(), 38u);
    const LRESULT otherOperator = mobile[37] == 2 ? 0 : 2;
    const bool lowPower = power[0] == 1;
    WithPanel(v, [&](HWND panel) {
        HWND page = nullptr;

        page = ShowPageWith(panel, kNormalPage);
        ASSERT_NE(page, nullptr);
        HWND name = FindControl(page, 1456);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(TextOf(name), Wide(before.substr(0, before.find('\0'))));
        SetWindowTextW(name, L"Night bus 7");
        PressSet(panel);

        page = ShowPageWith(panel, k3gPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(FindControl(page, 1807)), Wide(mobile.substr(2, mobile.find('\0', 2) - 2)));
        EXPECT_EQ(TextOf(FindControl(page, 1814)), Wide(mobile.substr(20, mobile.find('\0', 20) - 20)));
        HWND operatorList = FindControl(page, 2036);
        ASSERT_NE(operatorList, nullptr);
        const LRESULT shown = SendMessageW(operatorList, CB_GETCURSEL, 0, 0);
        ASSERT_GE(shown, 0);
        EXPECT_EQ(ComboData(operatorList, shown), mobile[37]);
        for (LRESULT i = 0; i < SendMessageW(operatorList, CB_GETCOUNT, 0, 0); ++i)
            if (ComboData(operatorList, i) == otherOperator)
                SendMessageW(operatorList, CB_SETCURSEL, i, 0);
        SendMessageW(GetParent(operatorList), WM_COMMAND, MAKEWPARAM(2036, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(operatorList));
        PressSet(panel);

        page = ShowPageWith(panel, kAudioPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SendMessageW(FindControl(page, 2002), BM_GETCHECK, 0, 0), audio[0] ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(SendMessageW(FindControl(page, 1019), CB_GETCURSEL, 0, 0), audio[7]);

        page = ShowPageWith(panel, kPowerPage);
        ASSERT_NE(page, nullptr);
        HWND normal = FindControl(page, IDC_ENERGY_NORMAL), low = FindControl(page, IDC_ENERGY_LOW);
        ASSERT_TRUE(normal && low);
        EXPECT_EQ(SendMessageW(low, BM_GETCHECK, 0, 0), lowPower ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(SendMessageW(normal, BM_GETCHECK, 0, 0), lowPower ? BST_UNCHECKED : BST_CHECKED);
        SendMessageW(low, BM_SETCHECK, lowPower ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(normal, BM_SETCHECK, lowPower ? BST_CHECKED : BST_UNCHECKED, 0);
        PressSet(panel);
    });
    ExpectSets(v, {" set 0x2100 231 bytes", " set 0x5200 38 bytes", " set 0x6500 5 bytes"});

    // Opened again, the panel reads the changes back.
    WithPanel(v, [&](HWND panel) {
        ExpectTexts(panel, {{kNormalPage, 1456, L"Night bus 7"}});
        HWND page = ShowPageWith(panel, k3gPage);
        ASSERT_NE(page, nullptr);
        HWND operatorList = FindControl(page, 2036);
        EXPECT_EQ(ComboData(operatorList, SendMessageW(operatorList, CB_GETCURSEL, 0, 0)), otherOperator);
        page = ShowPageWith(panel, kPowerPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SendMessageW(FindControl(page, IDC_ENERGY_LOW), BM_GETCHECK, 0, 0), lowPower ? BST_UNCHECKED : BST_CHECKED);
    });

    // A platform started on the state file serves them too.
    CFakePlatform again;
    ASSERT_TRUE(again.Start(PlatformOptions())) << again.Error();
    const std::string info = again.DeviceBlock(v.idno, 0x2000);
    EXPECT_EQ(info.substr(0, info.find('\0')), "Night bus 7");
    EXPECT_EQ(again.DeviceBlock(v.idno, 0x5100)[37], otherOperator);
    EXPECT_EQ(again.DeviceBlock(v.idno, 0x6600)[0], lowPower ? 0 : 1);
    again.Stop();
}

namespace {
// A control of the serial ports page and of the data-centre page.
const int kSerialPage = 1216, kCentrePage = 1933;

void Choose(HWND page, int id, int index)
{
    HWND list = FindControl(page, id);
    SendMessageW(list, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}
}  // namespace

TEST_F(DevConfigTest, TheNetworkPagesHttpPortAndTimeServerLastAcrossOpenings)
{
    const InstalledPanels installed;
    const CFakeFleet::Vehicle v = Vehicle(5, Vehicle(5).idno);
    const std::string net = platform->DeviceBlock(v.idno, 0x0500);
    ASSERT_EQ(net.size(), 220u);
    const int port = static_cast<uint8_t>(net[218]) | static_cast<uint8_t>(net[219]) << 8;
    const int newPort = port == 8080 ? 8081 : 8080;
    WithPanel(v, [&](HWND panel) {
        HWND page = ShowPageWith(panel, kNetworkPage);
        ASSERT_NE(page, nullptr);
        HWND portEdit = FindControl(page, 1076);
        EXPECT_EQ(TextOf(portEdit), std::to_wstring(port));
        SetWindowTextW(portEdit, std::to_wstring(newPort).c_str());
        SetWindowTextW(FindControl(page, 1118), L"time.depot.example");
        PressSet(panel);
    });
    ExpectSets(v, {" set 0x0600 220 bytes", " set 0x1000 84 bytes"});

    // Opened again, the page reads them back.
    WithPanel(v, [&](HWND panel) {
        ExpectTexts(panel,
                    {{kNetworkPage, 1076, std::to_wstring(newPort)}, {kNetworkPage, 1118, L"time.depot.example"}});
    });
}

TEST_F(DevConfigTest, SerialAndDataCentreSetsLastAcrossOpenings)
{
    const InstalledPanels installed;
    const CFakeFleet::Vehicle v = Vehicle(5, Vehicle(5).idno);
    const std::string serial = platform->DeviceBlock(v.idno, 0x0B00);
    const std::string centres = platform->DeviceBlock(v.idno, 0x3300);
    ASSERT_EQ(serial.size(), 210u);
    ASSERT_EQ(centres.size(), 728u);
    const int address = static_cast<uint8_t>(serial[40]) == 200 ? 201 : 200;
    const int port = static_cast<uint8_t>(centres[104 + 3]) | static_cast<uint8_t>(centres[104 + 4]) << 8;
    const int newPort = port == 7100 ? 7101 : 7100;
    WithPanel(v, [&](HWND panel) {
        HWND page = ShowPageWith(panel, kSerialPage);
        ASSERT_NE(page, nullptr);
        ASSERT_GT(SendMessageW(FindControl(page, 1216), CB_GETCOUNT, 0, 0), 0);
        HWND addressEdit = FindControl(page, 1238);
        EXPECT_EQ(TextOf(addressEdit), std::to_wstring(static_cast<uint8_t>(serial[40])));
        SetWindowTextW(addressEdit, std::to_wstring(address).c_str());
        PressSet(panel);

        page = ShowPageWith(panel, kCentrePage);
        ASSERT_NE(page, nullptr);
        Choose(page, 1933, 1);
        EXPECT_EQ(TextOf(FindControl(page, 1094)), std::to_wstring(port));
        SetWindowTextW(FindControl(page, 1094), std::to_wstring(newPort).c_str());
        PressSet(panel);
    });
    ExpectSets(v, {" set 0x0C00 210 bytes", " set 0x3200 104 bytes at record 1"});
    // Only the chosen centre's port changed.
    std::string expected = centres;
    expected[104 + 3] = static_cast<char>(newPort & 0xFF);
    expected[104 + 4] = static_cast<char>(newPort >> 8);
    EXPECT_EQ(platform->DeviceBlock(v.idno, 0x3300), expected);

    // Opened again, the panel reads them back.
    WithPanel(v, [&](HWND panel) {
        ExpectTexts(panel, {{kSerialPage, 1238, std::to_wstring(address)}});
        HWND page = ShowPageWith(panel, kCentrePage);
        ASSERT_NE(page, nullptr);
        Choose(page, 1933, 1);
        EXPECT_EQ(TextOf(FindControl(page, 1094)), std::to_wstring(newPort));
    });
}

TEST_F(DevConfigTest, EncodingAndAlarmPagesKeepTheirSetsAcrossOpenings)
{
    const InstalledPanels installed;
    // The vehicle whose device keeps its changes for the run (the cases above change other blocks).
    const CFakeFleet::Vehicle v = Vehicle(5, Vehicle(5).idno);
    // A control of the encoding page and of the alarm input page.
    const int kEncodingPage = 1049, kAlarmPage = 1264;
    const std::initializer_list<PageText> changes = {{kEncodingPage, 1049, L"1536"}, {kAlarmPage, 1082, L"Side door"}};
    WithPanel(v, [&](HWND panel) {
        for (const PageText& change : changes) {
            HWND page = ShowPageWith(panel, change.page);
            ASSERT_NE(page, nullptr) << change.page;
            SetWindowTextW(FindControl(page, change.control), change.text.c_str());
            PressSet(panel);
        }
    });
    ExpectSets(v, {" set 0x1800 152 bytes at record 0", " set 0x1200 81 bytes at record 0",
                   " set 0x2600 248 bytes at record 0"});
    const std::string streams = platform->DeviceBlock(v.idno, 0x1700);
    ASSERT_EQ(streams.size(), 608u);
    EXPECT_EQ(uint8_t(streams[73]) | uint8_t(streams[74]) << 8, 1536);

    // Opened again, both pages read the changes back.
    WithPanel(v, [&](HWND panel) { ExpectTexts(panel, changes); });
}

namespace {
// A control of the record schedule page, of the maintenance page and of the record search page.
const int kRecordPage = 1405, kMaintenancePage = 1495, kRecordSearchPage = 1563;

// The week editor the record page opens modally on this thread, found from a second thread once it
// shows, given one span and confirmed with OK.
class CWeekEditorDriver {
public:
    CWeekEditorDriver(int fromHour, int toHour) : m_uiThread(GetCurrentThreadId())
    {
        m_worker = std::thread([this, fromHour, toHour] {
            HWND editor = nullptr;
            m_found = WaitFor([&] { return (editor = Find()) != nullptr; });
            if (!m_found)
                return;
            SetHour(editor, 1204, fromHour);
            SetHour(editor, 1205, toHour);
            SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(editor, IDOK)));
        });
    }
    // True when the editor showed and was confirmed.
    bool Finish()
    {
        m_worker.join();
        return m_found;
    }

private:
    HWND Find() const
    {
        HWND found = nullptr;
        EnumThreadWindows(
            m_uiThread,
            [](HWND window, LPARAM value) -> BOOL {
                if (!UserCanActOn(window) || !GetDlgItem(window, 1194) || !GetDlgItem(window, 1204))
                    return TRUE;
                *reinterpret_cast<HWND*>(value) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static void SetHour(HWND editor, int id, int hour)
    {
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        time.wHour = WORD(hour);
        time.wMinute = time.wSecond = time.wMilliseconds = 0;
        SendDlgItemMessageW(editor, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    DWORD m_uiThread;
    std::atomic<bool> m_found{false};
    std::thread m_worker;
};

// Whether a schedule bar, painted into a memory DC, shows a recording at that hour (its lowest filled row).
bool BarFilledAt(HWND bar, int hour)
{
    RECT client = {};
    GetClientRect(bar, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const int x = int(double(client.right) * hour / 24);
    const bool filled = GetPixel(dc, x, client.bottom - 2) == 0x578B2E;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return filled;
}

void Click(HWND parent, int id)
{
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

std::string ComboText(HWND combo)
{
    wchar_t text[64] = {};
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR)
        SendMessageW(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return std::string(text, text + wcslen(text));
}

uint32_t U32At(const std::string& block, size_t at)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k)
        v |= uint32_t(uint8_t(block[at + k])) << (8 * k);
    return v;
}
}  // namespace

TEST_F(DevConfigTest, ARecordDayFromTheWeekEditorAndTheRestartHourLastAcrossOpenings)
{
    const InstalledPanels installed;
    const CFakeFleet::Vehicle v = Vehicle(5, Vehicle(5).idno);
    const std::string schedule = platform->DeviceBlock(v.idno, 0x1D00);
    ASSERT_EQ(schedule.size(), 836u);
    // Channel 1 records on weekdays only: its Sunday is free for a span of 09:00-17:00.
    WithPanel(v, [&](HWND panel) {
        HWND page = ShowPageWith(panel, kRecordPage);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(SendMessageW(FindControl(page, 1030), CB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(BarFilledAt(FindControl(page, 1405), 13));
        CWeekEditorDriver editor(9, 17);
        Click(page, IDC_RECORD_DAY_SET_SUNDAY);
        ASSERT_TRUE(editor.Finish());
        EXPECT_TRUE(BarFilledAt(FindControl(page, 1405), 13));
        EXPECT_FALSE(BarFilledAt(FindControl(page, 1405), 8));
        PressSet(panel);

        page = ShowPageWith(panel, kMaintenancePage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ComboText(FindControl(page, 1012)), "03:00");
        SendMessageW(FindControl(page, 1012), CB_SETCURSEL, 5, 0);
        PressSet(panel);
    });
    ExpectSets(v, {" set 0x1E00 836 bytes", " set 0x1C00 9 bytes"});
    // The device keeps channel 1's Sunday as the editor set it, the rest as it was, and 05:00.
    const std::string kept = platform->DeviceBlock(v.idno, 0x1D00);
    ASSERT_EQ(kept.size(), 836u);
    EXPECT_EQ(kept.substr(1, 6), std::string("\x09\0\0\x11\0\0", 6));
    EXPECT_EQ(kept[29], 1);
    EXPECT_EQ(kept.substr(30), schedule.substr(30));
    EXPECT_EQ(U32At(platform->DeviceBlock(v.idno, 0x1B00), 5), 5u * 3600u);

    // Opened again, both pages read them back.
    WithPanel(v, [&](HWND panel) {
        HWND page = ShowPageWith(panel, kRecordPage);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(BarFilledAt(FindControl(page, 1405), 13));
        EXPECT_TRUE(BarFilledAt(FindControl(page, 1406), 13));
        page = ShowPageWith(panel, kMaintenancePage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ComboText(FindControl(page, 1012)), "05:00");
    });
}

TEST_F(DevConfigTest, ARecordSearchListsTheDevicesRecordingsOfTheChosenDay)
{
    const InstalledPanels installed;
    const CFakeFleet::Vehicle v = Vehicle(5);
    const size_t before = platform->DeviceTranscript(v.idno).size();
    SYSTEMTIME day = {};
    GetLocalTime(&day);
    const std::vector<CFakeRecordings::File> files = platform->Recordings().Search(v, day.wYear, day.wMonth, day.wDay,
                                                                                   true, 2, 1, -1, 8 * 3600, 12 * 3600);
    // More than one batch of six.
    ASSERT_GT(files.size(), 6u);
    WithPanel(v, [&](HWND panel) {
        HWND page = ShowPageWith(panel, kRecordSearchPage);
        ASSERT_NE(page, nullptr);
        SendMessageW(FindControl(page, 1030), CB_SETCURSEL, 1, 0);
        SYSTEMTIME t = day;
        t.wMinute = t.wSecond = t.wMilliseconds = 0;
        t.wHour = 8;
        SendMessageW(FindControl(page, 1555), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        SendMessageW(FindControl(page, 1556), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        t.wHour = 12;
        SendMessageW(FindControl(page, 1557), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        Click(panel, 1004);
        HWND list = FindControl(page, 1558);
        ASSERT_TRUE(PumpUntil([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= LRESULT(files.size()); }));
        ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), LRESULT(files.size()));
        for (size_t row = 0; row < files.size(); ++row) {
            const std::string& path = files[row].name;
            EXPECT_EQ(Cell(list, int(row), 0), Wide(path.substr(path.rfind('/') + 1))) << row;
            EXPECT_EQ(Cell(list, int(row), 3), std::to_wstring(files[row].size)) << row;
        }
    });
    // One request a batch of six.
    const auto transcript = platform->DeviceTranscript(v.idno);
    const auto batches = std::count_if(transcript.begin() + std::min(before, transcript.size()), transcript.end(),
                                       [](const CFakeConfigDevice::Request& r) { return r.dwCommand == 0x2D00; });
    EXPECT_EQ(size_t(batches), (files.size() + 5) / 6);
}

namespace {
typedef int(WINAPI* PanelTransferFn)(int, const char*);
PanelTransferFn PanelTransfer(const wchar_t* module)
{
    HMODULE h = GetModuleHandleW(module);
    return h ? reinterpret_cast<PanelTransferFn>(reinterpret_cast<void*>(GetProcAddress(h, "TESTPANEL_TransferFile")))
             : nullptr;
}

// The configuration file with the block of this read command replaced by `bytes` (same size).
std::string WithBlock(const std::string& conf, uint16_t getCommand, const std::string& bytes)
{
    std::string out, line;
    size_t at = 0;
    while (at < conf.size()) {
        const size_t end = conf.find('\n', at);
        line = conf.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? conf.size() : end + 1;
        if (line.compare(0, 6, "block ") == 0 && strtoul(line.c_str() + 6, nullptr, 16) == getCommand) {
            line = line.substr(0, line.find(' ', 6) + 1);
            for (unsigned char c : bytes) {
                char hex[3];
                snprintf(hex, sizeof(hex), "%02X", c);
                line += hex;
            }
        }
        out += line + "\n";
    }
    return out;
}
}  // namespace

TEST(DevConfigWriteData, GapsAreZeroFilledEarlierOffsetsWrittenOverAndTheCapHolds)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"out.conf");
    CDevConfigTransfers transfers(nullptr);
    EXPECT_EQ(transfers.WriteData("abc", 3, 0), 0);  // no file open
    ASSERT_TRUE(transfers.OpenOutput(path.c_str()));
    const uint32_t cap = CDevConfigTransfers::kMaxConfigBytes;
    const struct {
        uint32_t offset;
        std::string data;
        int written;
        size_t size;  // of the file after the write
    } steps[] = {
        {0, "ABCD", 4, 4},       {10, "XY", 2, 12},             // a gap: zeros from 4 to 9
        {2, "q", 1, 12},                                        // back inside: written over, nothing cut
        {12, "Z", 1, 13},                                       // right at the end
        {cap - 2, "ok", 2, cap},                                // up to the cap exactly
        {cap - 1, "no", 0, cap},                                // one byte beyond
        {cap, "n", 0, cap},      {0xFFFFFFF0u, "far", 0, cap},  // never filled towards a wild offset
    };
    for (const auto& s : steps) {
        EXPECT_EQ(transfers.WriteData(s.data.data(), static_cast<int>(s.data.size()), s.offset), s.written)
            << s.offset;
        WIN32_FILE_ATTRIBUTE_DATA a = {};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a));
        EXPECT_EQ(a.nFileSizeLow, s.size) << s.offset;
    }
    transfers.CloseOutput();
    const std::string file = TempFolder::ReadFile(path);
    ASSERT_EQ(file.size(), cap);
    EXPECT_EQ(file.substr(0, 13), std::string("ABqD\0\0\0\0\0\0XYZ", 13));
    EXPECT_EQ(file.substr(cap - 2), "ok");
    EXPECT_EQ(file.find_first_not_of('\0', 13), cap - 2);
}

TEST_F(DevConfigTest, TheFileCallbackExportsTheDevicesConfigurationAndImportsAChangedOne)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    PanelTransferFn transfer = PanelTransfer(L"tunedeck_5.dll");
    ASSERT_NE(transfer, nullptr);

    // Export: the file is the device's configuration as the platform holds it.
    const std::string exported = folder->PathA() + "exported.conf";
    EXPECT_EQ(transfer(0, exported.c_str()), 1);
    ASSERT_EQ(dlg.alerts.size(), 1u);
    EXPECT_EQ(dlg.alerts[0], L"t60035");
    const std::string conf = TempFolder::ReadFile(exported.c_str());
    EXPECT_EQ(conf, platform->DeviceConf(v.idno));
    EXPECT_NE(conf.find("device=" + v.idno + "\n"), std::string::npos);
    EXPECT_EQ(dlg.GetDownloadHandle(), nullptr);

    // Import of a changed file: the device applies it, and the next read through the panel sees it.
    const std::string power("\1\0\1\0\1", 5);
    ASSERT_NE(platform->DeviceBlock(v.idno, 0x6600), power);
    const std::string changed = WithBlock(conf, 0x6600, power);
    ASSERT_NE(changed, conf);
    const std::string imported = folder->PathA() + "changed.conf";
    TempFolder::WriteFile(std::wstring(imported.begin(), imported.end()), changed);
    EXPECT_EQ(transfer(1, imported.c_str()), 1);
    ASSERT_EQ(dlg.alerts.size(), 2u);
    EXPECT_EQ(dlg.alerts[1], L"t60034");
    EXPECT_EQ(platform->DeviceBlock(v.idno, 0x6600), power);
    EXPECT_EQ(dlg.GetUploadHandle(), nullptr);
    EXPECT_EQ(dlg.GetSetHandle(), nullptr);
    PanelExchangeFn exchange = PanelExchange(L"tunedeck_5.dll");
    TransparentData in = Request(0x6600, ""), out = {};
    EXPECT_EQ(exchange(TUNEDECK_MODE_GET, &in, &out), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data) + 14, 5), power);

    // A broken file is refused by the device whole: one failure message, nothing changed.
    const std::string broken = folder->PathA() + "broken.conf";
    TempFolder::WriteFile(std::wstring(broken.begin(), broken.end()), WithBlock(changed, 0x6600, "\2\2"));
    const std::string before = platform->DeviceConf(v.idno);
    EXPECT_EQ(transfer(1, broken.c_str()), 0);
    ASSERT_EQ(dlg.alerts.size(), 3u);
    EXPECT_EQ(dlg.alerts[2], FormatResultMessage(CFakeConfigDevice::kBadRequest).GetString());
    EXPECT_EQ(platform->DeviceConf(v.idno), before);

    // A file that is not there fails before anything is sent.
    EXPECT_EQ(transfer(1, (folder->PathA() + "missing.conf").c_str()), 0);
    ASSERT_EQ(dlg.alerts.size(), 4u);
    EXPECT_EQ(dlg.alerts[3], L"t22701");
    dlg.DestroyWindow();
}

// The operator's imported file outlives the dialog. An export that fails, is held past its deadline or
// is stopped with Escape leaves the file it was aimed at as it was; one that succeeds replaces it, and
// nothing is left beside it.
TEST_F(DevConfigTest, DirectTransfersKeepTheOperatorsFilesAndASilentOneEndsAtItsDeadlineOrOnEscape)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    // The panel names the operator's files to the host in the ANSI code page: they lie in a folder it can
    // spell, which this program's temporary folder is not.
    struct Files {
        std::wstring path = folder->File(L"direct\\");
        Files() { CreateDirectoryW(path.c_str(), nullptr); }
        ~Files() { TempFolder::RemoveTree(path); }
        std::wstring File(const std::wstring& name) const { return path + name; }
        std::string PathA() const { return folder->PathA() + "direct\\"; }
    } files;
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    PanelTransferFn transfer = PanelTransfer(L"tunedeck_5.dll");
    ASSERT_NE(transfer, nullptr);
    const std::string conf = platform->DeviceConf(v.idno);
    const std::wstring mine = files.File(L"mine.conf"), target = files.File(L"target.conf");
    TempFolder::WriteFile(mine, conf);
    EXPECT_EQ(transfer(1, files.PathA().append("mine.conf").c_str()), 1);
    EXPECT_EQ(TempFolder::ReadFile(mine), conf);

    const std::string targetA = files.PathA() + "target.conf";
    TempFolder::WriteFile(target, "an earlier export");
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "refuse 36"));
    EXPECT_EQ(transfer(0, targetA.c_str()), 0);
    platform->SetDeviceFault(v.idno, "normal");
    EXPECT_EQ(TempFolder::ReadFile(target), "an earlier export");

    // A download held by the platform: the deadline ends it with the no-answer message.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Download, release);
    dlg.SetTransferDeadline(1500);
    const size_t alerts = dlg.alerts.size();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(transfer(0, targetA.c_str()), 0);
    EXPECT_LT(GetTickCount64() - start, 30000u);
    ASSERT_EQ(dlg.alerts.size(), alerts + 1);
    EXPECT_EQ(dlg.alerts.back(), std::wstring(FormatResultMessage(LINKDESK_FAIL_NO_ANSWER)));
    EXPECT_EQ(dlg.GetDownloadHandle(), nullptr);
    EXPECT_EQ(TempFolder::ReadFile(target), "an earlier export");

    // Escape stops the wait at once, without a message.
    dlg.SetTransferDeadline(600000);
    std::thread escape([&] {
        if (WaitFor([&] { return dlg.GetWaitWindow() != nullptr; }))
            PostMessageW(dlg.GetWaitWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(transfer(0, targetA.c_str()), 0);
    escape.join();
    EXPECT_EQ(dlg.alerts.size(), alerts + 1);
    EXPECT_EQ(dlg.GetDownloadHandle(), nullptr);
    EXPECT_EQ(TempFolder::ReadFile(target), "an earlier export");
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Download, nullptr);
    SetEvent(release);

    EXPECT_EQ(transfer(0, targetA.c_str()), 1);
    EXPECT_EQ(TempFolder::ReadFile(target), conf);
    WIN32_FIND_DATAW found;
    std::vector<std::wstring> names;
    HANDLE h = FindFirstFileW(files.File(L"*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"mine.conf", L"target.conf"}));
    dlg.DestroyWindow();
    EXPECT_EQ(TempFolder::ReadFile(mine), conf);
    CloseHandle(release);
}

namespace {
// Our file-mode panel installed under the stand-in's names, for a scope; then the stand-in's folder again.
struct FilePanels {
    TempFolder panels;
    std::wstring restore;
    explicit FilePanels(const std::wstring& standIns) : restore(standIns)
    {
        const std::wstring from = GetProgramFolder();
        for (const wchar_t* name : {L"tunedeck_5.dll", L"tunedeck_default.dll"})
            EXPECT_TRUE(CopyFileW((from + L"tunedeck_106.dll").c_str(), panels.File(name).c_str(), FALSE));
        CConfigPluginManager::ReleaseInstance();
        SetPluginFolder(panels.Path().c_str());
    }
    ~FilePanels()
    {
        CConfigPluginManager::ReleaseInstance();
        SetPluginFolder(restore.c_str());
    }
};

// The dialog's temporary files in the user's temporary folder.
std::vector<std::wstring> TemporaryFiles()
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((std::wstring(folder) + L"qev*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

void Press(CDlgDevConfig& dlg, int id) { SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The edit box of a named field of our file panel.
HWND FieldEdit(HWND panel, const wchar_t* key)
{
    HWND label = FindBelow(panel, [key](HWND child) {
        const std::wstring text = ::WindowText(child);
        return GetDlgCtrlID(child) >= 1000 && GetDlgCtrlID(child) < 2000 && wcscmp(text.c_str(), key) == 0;
    });
    return label ? GetDlgItem(panel, GetDlgCtrlID(label) + 1000) : nullptr;
}

struct Release {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Release()
    {
        SetEvent(event);
        CloseHandle(event);
    }
};
}  // namespace

TEST_F(DevConfigTest, FileModeSendsOnlyAChangeAndClosesOnceTheDeviceAppliedIt)
{
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    EXPECT_TRUE(dlg.IsFileMode());
    for (int id : {1004, 1005, IDCANCEL, 1170, 1201})
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(dlg.m_hWnd, id), GWL_STYLE) & WS_VISIBLE) << id;
    EXPECT_EQ(TemporaryFiles().size(), before.size() + 2);
    EXPECT_EQ(TempFolder::ReadFile(dlg.GetPathA()), platform->DeviceConf(v.idno));
    HWND clock = FieldEdit(dlg.GetPanelWnd(), L"clock");
    ASSERT_NE(clock, nullptr);

    // Nothing changed: only the hint, nothing sent.
    const size_t stored = platform->ConfigFiles().StoredCount();
    Press(dlg, 1005);
    ASSERT_EQ(dlg.alerts, std::vector<std::wstring>{L"t60027"});
    EXPECT_EQ(dlg.GetUploadHandle(), nullptr);
    EXPECT_EQ(platform->ConfigFiles().StoredCount(), stored);

    // A change goes up, the device applies it, and the dialog closes after saying so.
    SetWindowTextW(clock, L"3600");
    Press(dlg, 1005);
    // While it runs, a press stops it: the button says so.
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60033");
    ASSERT_TRUE(PumpUntil([&] { return !dlg.GetSafeHwnd(); }, 20000));
    ASSERT_EQ(dlg.alerts.size(), 2u);
    EXPECT_EQ(dlg.alerts[1], L"t60008");
    EXPECT_NE(platform->DeviceConf(v.idno).find("\nclock=3600\n"), std::string::npos);
    EXPECT_EQ(platform->ConfigFiles().StoredCount(), stored + 1);
    EXPECT_EQ(TemporaryFiles(), before);
}

TEST_F(DevConfigTest, FileModeStopsTheUploadAndTheSetAndGoesOnWithTheKeptName)
{
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    const CFakeFleet::Vehicle v = Vehicle(5);
    ProbeConfig dlg;
    ASSERT_TRUE(Open(dlg, v));
    HWND clock = FieldEdit(dlg.GetPanelWnd(), L"clock");
    ASSERT_NE(clock, nullptr);
    SetWindowTextW(clock, L"-7200");
    CFakeConfigFiles& files = platform->ConfigFiles();

    // Stopped while the file goes up; the next press sends it again without asking the panel.
    Release upload;
    files.Hold(CFakeConfigFiles::Stage::Receive, upload.event);
    Press(dlg, 1005);
    EXPECT_NE(dlg.GetUploadHandle(), nullptr);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60033");
    Press(dlg, 1005);
    EXPECT_EQ(dlg.GetUploadHandle(), nullptr);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), L"t60011");
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60007");
    files.Hold(CFakeConfigFiles::Stage::Receive, nullptr);
    SetEvent(upload.event);

    // Stopped while the device applies (at 37 %); the next press sets again from the kept name.
    Release apply;
    files.Hold(CFakeConfigFiles::Stage::Apply, apply.event);
    Press(dlg, 1005);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60033");
    ASSERT_TRUE(PumpUntil([&] { return ItemText(dlg.m_hWnd, 1170) == L"t6002637%"; }, 20000))
        << ItemText(dlg.m_hWnd, 1170);
    const std::string kept = dlg.GetDestName();
    EXPECT_FALSE(kept.empty());
    const int sends = files.SendConnections();
    Press(dlg, 1005);
    EXPECT_EQ(dlg.GetSetHandle(), nullptr);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), L"t60010");
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60007");
    files.Hold(CFakeConfigFiles::Stage::Apply, nullptr);
    SetEvent(apply.event);
    Press(dlg, 1005);
    EXPECT_NE(dlg.GetSetHandle(), nullptr);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1005), L"t60033");
    EXPECT_EQ(dlg.GetUploadHandle(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.GetSafeHwnd(); }, 20000));
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"t60008"});
    EXPECT_EQ(files.SendConnections(), sends + 1);  // the set alone, nothing sent again
    EXPECT_EQ(std::string(dlg.GetDestName()), kept);
    EXPECT_NE(platform->DeviceConf(v.idno).find("\nclock=-7200\n"), std::string::npos);
    EXPECT_EQ(TemporaryFiles(), before);
}

TEST_F(DevConfigTest, ClosingDuringTheDownloadAsksAndKeepsItUnlessConfirmed)
{
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    const CFakeFleet::Vehicle v = Vehicle(5);
    Release download;
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Download, download.event);
    ProbeConfig dlg;
    dlg.SetDeviceId(v.nId);
    ASSERT_TRUE(dlg.Create(CDlgDevConfig::IDD, nullptr));
    EXPECT_NE(dlg.GetDownloadHandle(), nullptr);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), L"t60001");
    dlg.answer = IDCANCEL;
    Press(dlg, IDCANCEL);
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"t60022"});
    ASSERT_TRUE(dlg.GetSafeHwnd());
    EXPECT_NE(dlg.GetDownloadHandle(), nullptr);
    dlg.answer = IDOK;
    Press(dlg, IDCANCEL);
    EXPECT_EQ(dlg.alerts.size(), 2u);
    EXPECT_TRUE(PumpUntil([&] { return !dlg.GetSafeHwnd(); }));
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Download, nullptr);
    EXPECT_EQ(dlg.GetPanelWnd(), nullptr);
    EXPECT_EQ(TemporaryFiles(), before);
}

// The data server drops the download halfway once: the library connects again and the panel opens on
// the whole file, with nothing shown.
TEST_F(DevConfigTest, ADownloadBrokenHalfwayIsReadAgainWhole)
{
    std::string answer;
    for (const char* bad : {"download", "download bend", "download breaks"}) {
        EXPECT_TRUE(platform->Command(bad, answer));
        EXPECT_EQ(answer, "download break | normal") << bad;
    }
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    const CFakeFleet::Vehicle v = Vehicle(5);
    CFakeConfigFiles& files = platform->ConfigFiles();
    const int connections = files.DownloadConnections();
    ASSERT_TRUE(platform->Command("download break", answer));
    EXPECT_EQ(answer, "");
    {
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v));
        EXPECT_EQ(files.DownloadConnections() - connections, 2);
        EXPECT_EQ(TempFolder::ReadFile(dlg.GetPathA()), platform->DeviceConf(v.idno));
        EXPECT_TRUE(dlg.alerts.empty()) << dlg.AlertsShown();
        EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), L"");
        dlg.DestroyWindow();
    }
    // Once only: the next download reads on one connection.
    {
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v));
        EXPECT_EQ(files.DownloadConnections() - connections, 3);
        EXPECT_EQ(TempFolder::ReadFile(dlg.GetPathA()), platform->DeviceConf(v.idno));
        dlg.DestroyWindow();
    }
    EXPECT_EQ(TemporaryFiles(), before);
}

TEST_F(DevConfigTest, RefusedTransfersFailOnceWithTheirTexts)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    {
        // Direct mode: a set the device refuses fails the import; the device keeps its state.
        ProbeConfig dlg;
        ASSERT_TRUE(Open(dlg, v));
        PanelTransferFn transfer = PanelTransfer(L"tunedeck_5.dll");
        ASSERT_NE(transfer, nullptr);
        const std::string path = folder->PathA() + "refused.conf";
        const std::string conf = platform->DeviceConf(v.idno);
        TempFolder::WriteFile(std::wstring(path.begin(), path.end()), conf);
        ASSERT_TRUE(platform->SetDeviceFault(v.idno, "refuse 2"));
        EXPECT_EQ(transfer(1, path.c_str()), 0);
        EXPECT_EQ(transfer(0, path.c_str()), 0);
        ASSERT_EQ(dlg.alerts.size(), 2u);
        EXPECT_EQ(dlg.alerts[0], FormatResultMessage(2).GetString());
        EXPECT_EQ(dlg.alerts[1], FormatResultMessage(2).GetString());
        EXPECT_EQ(dlg.GetSetHandle(), nullptr);
        EXPECT_EQ(dlg.GetDownloadHandle(), nullptr);
        platform->SetDeviceFault(v.idno, "normal");
        dlg.DestroyWindow();
    }
    // File mode: a download refused with 36 says the device is offline or busy, and the dialog closes
    // without leaving its temporary files.
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "refuse 36"));
    ProbeConfig dlg;
    dlg.SetDeviceId(v.nId);
    ASSERT_TRUE(dlg.Create(CDlgDevConfig::IDD, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return !dlg.GetSafeHwnd(); }, 20000));
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"t10525t63012"});
    platform->SetDeviceFault(v.idno, "normal");
    EXPECT_EQ(TemporaryFiles(), before);
}

namespace {
struct StatusAnswer {
    std::atomic<bool> done{false};
    int result = -1;
    std::string idno;
    std::vector<uint8_t> record;
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user)
    {
        StatusAnswer* self = static_cast<StatusAnswer*>(user);
        self->result = answer->nResult;
        if (answer->nValue1)
            self->idno = reinterpret_cast<const char*>(answer->nValue1);
        if (answer->nResult == 0 && answer->nValue2) {
            const uint8_t* r = reinterpret_cast<const uint8_t*>(answer->nValue2);
            self->record.assign(r, r + CDevStatusView::kRecordBytes);
        }
        LINKDESK_MCReleaseMsg(answer);
        self->done = true;
    }
};
}  // namespace

TEST_F(DevConfigTest, TheDevicesStatusAnswerCarriesItsVersionChannelsAndDisks)
{
    const CFakeFleet::Vehicle v = Vehicle(5);
    StatusAnswer answer;
    ASSERT_EQ(LINKDESK_MCReadDevStatus(v.idno.c_str(), &answer, &StatusAnswer::OnAnswer), 0);
    ASSERT_TRUE(WaitFor([&] { return answer.done.load(); }));
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(answer.idno, v.idno);
    ASSERT_EQ(answer.record.size(), CDevStatusView::kRecordBytes);
    CDevStatusView view;
    view.Read(answer.record.data(), v.nChannels);
    const std::string info = platform->DeviceBlock(v.idno, 0x2000);
    const std::string version = info.substr(104, 41);
    const std::string text = version.substr(0, version.find('\0'));
    EXPECT_EQ(view.version, std::wstring(text.begin(), text.end()));
    EXPECT_EQ(view.channelCount, static_cast<uint8_t>(info[145]));
    ASSERT_EQ(view.disks.size(), 2u);
    EXPECT_EQ(view.disks[0].first, L"32.00");
    EXPECT_EQ(view.disks[0].second, L"12.34");
    EXPECT_EQ(view.machineType, 1);
    EXPECT_TRUE(view.wireless);

    // Switched to count 127 disks: the record still holds 8 at most.
    ASSERT_TRUE(platform->SetDeviceFault(v.idno, "disks127"));
    StatusAnswer many;
    ASSERT_EQ(LINKDESK_MCReadDevStatus(v.idno.c_str(), &many, &StatusAnswer::OnAnswer), 0);
    ASSERT_TRUE(WaitFor([&] { return many.done.load(); }));
    platform->SetDeviceFault(v.idno, "normal");
    ASSERT_EQ(many.record.size(), CDevStatusView::kRecordBytes);
    CDevStatusView manyView;
    manyView.Read(many.record.data(), v.nChannels);
    EXPECT_EQ(manyView.diskCount, 127);
    EXPECT_EQ(manyView.disks.size(), 8u);
}

namespace {
// The configuration dialog whose device selection checks `devices` and, as its OK does, saves the
// panel's parameters into a file of its own and opens the batch window, here modeless for the test.
class SelectingConfig : public ProbeConfig {
public:
    std::vector<int> devices;
    std::vector<int> list;
    std::unique_ptr<CConfigPluginBatchOps> ops;
    std::unique_ptr<BatchProbe> batch;
    std::string selectionFile;
    int selections = 0;

protected:
    void RunDeviceSelection(CBatchConfigOps& given) override
    {
        ++selections;
        wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"qevclientbmp", 0, file);
        if (given.SaveLocalCfgFile(file, 1) && given.ActivePage()) {
            selectionFile = TempFolder::ReadFile(file);
            ops.reset(new CConfigPluginBatchOps(GetPlugin(), this));
            list = devices;
            batch.reset(new BatchProbe(ops.get(), &list, this));
            batch->PrepareParamFile(file, GetPathB());
            batch->Create(CDlgBatchConfig::IDD, this);
        }
        DeleteFileW(file);
    }
};

void PressIn(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::string InfoLine(const std::string& conf)
{
    const size_t at = conf.find("\nblock 0x2000 ");
    return at == std::string::npos ? std::string() : conf.substr(at, conf.find('\n', at + 1) - at);
}
}  // namespace

TEST_F(DevConfigTest, SavingToSeveralDevicesSendsTheChangesOrTheWholeFileEachDeviceKeepingItsIdentity)
{
    const FilePanels panels(folder->Path());
    const auto before = TemporaryFiles();
    const CFakeFleet::Vehicle v = Vehicle(5), w = Vehicle(5, v.idno);
    const std::string ownInfo = InfoLine(platform->DeviceConf(w.idno));
    ASSERT_FALSE(ownInfo.empty());
    ASSERT_NE(ownInfo, InfoLine(platform->DeviceConf(v.idno)));
    {
        SelectingConfig dlg;
        dlg.devices = {v.nId, w.nId};
        ASSERT_TRUE(Open(dlg, v));
        // The dialog's buttons and lines lie below the panel's area, where a click reaches them.
        RECT area = {};
        GetWindowRect(GetDlgItem(dlg.m_hWnd, 1198), &area);
        for (int id : {1004, 1005, IDCANCEL, 1170, 1201}) {
            RECT r = {}, both = {};
            GetWindowRect(GetDlgItem(dlg.m_hWnd, id), &r);
            EXPECT_FALSE(IntersectRect(&both, &r, &area)) << id;
            EXPECT_GT(r.bottom, r.top) << id;
        }
        HWND clock = FieldEdit(dlg.GetPanelWnd(), L"clock");
        ASSERT_NE(clock, nullptr);
        SetWindowTextW(clock, L"2468");
        Press(dlg, 1004);
        ASSERT_EQ(dlg.selections, 1);
        ASSERT_TRUE(dlg.batch && dlg.batch->GetSafeHwnd());
        // The selection's own file is the whole configuration for several devices.
        EXPECT_EQ(dlg.selectionFile.rfind("device=*\n", 0), 0u);
        EXPECT_NE(dlg.selectionFile.find("\nclock=2468\n"), std::string::npos);
        EXPECT_NE(dlg.selectionFile.find("\nblock 0x2000 "), std::string::npos);
        HWND batch = dlg.batch->m_hWnd;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(batch, 1202)));

        // The changed parameters: the change alone goes up, and both devices take it.
        PressIn(batch, 1202);
        PressIn(batch, 1199);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.batch->alerts.empty(); }, 30000));
        EXPECT_EQ(dlg.batch->alerts, std::vector<std::wstring>{L"t60008"});
        EXPECT_EQ(platform->ConfigFiles().Stored(dlg.batch->Run().GetDestName()), "device=*\nclock=2468\n");
        for (const auto& x : {v, w})
            EXPECT_NE(platform->DeviceConf(x.idno).find("\nclock=2468\n"), std::string::npos) << x.idno;

        // All parameters: the whole file goes up; the other device keeps its own information block.
        SetWindowTextW(clock, L"1357");
        PressIn(batch, 1203);
        PressIn(batch, 1199);
        ASSERT_TRUE(PumpUntil([&] { return dlg.batch->alerts.size() == 2; }, 30000));
        const std::string whole = platform->ConfigFiles().Stored(dlg.batch->Run().GetDestName());
        EXPECT_EQ(whole.rfind("device=*\nclock=1357\n", 0), 0u);
        EXPECT_NE(whole.find("\nblock 0x2000 "), std::string::npos);
        EXPECT_NE(platform->DeviceConf(w.idno).find("\nclock=1357\n"), std::string::npos);
        EXPECT_EQ(InfoLine(platform->DeviceConf(w.idno)), ownInfo);
        PressIn(batch, IDCANCEL);
        EXPECT_FALSE(dlg.batch->GetSafeHwnd());
        dlg.DestroyWindow();
    }
    {
        // Nothing changed: only all parameters can go, and that mode is chosen already.
        SelectingConfig dlg;
        dlg.devices = {w.nId};
        ASSERT_TRUE(Open(dlg, v));
        Press(dlg, 1004);
        ASSERT_TRUE(dlg.batch && dlg.batch->GetSafeHwnd());
        HWND batch = dlg.batch->m_hWnd;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(batch, 1202)));
        EXPECT_EQ(IsDlgButtonChecked(batch, 1203), BST_CHECKED);
        dlg.batch->DestroyWindow();
        dlg.DestroyWindow();
    }
    EXPECT_EQ(TemporaryFiles(), before);
}
