// The running main window against the fake platform, logged in through linkdesk, with the report
// plug-in (feature bit 0) and code page 936: the top bar's Reports tab, an alarm-log search over every
// terminal chosen in the plug-in's chooser, then its last page by the link under the list; the rows
// read from the list equal the platform's records, and the page shows the plug-in's colours over what
// the video page left.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "fakefleet.h"
#include "fakelogs.h"
#include "core/langconfig.h"
#include "gbktext.h"
#include "listcell.h"
#include "mainprobe.h"
#include "mainsession.h"
#include "memorydc.h"
#include "platformsession.h"
#include "pluginhost/pluginhostdlg.h"
#include "programresources.h"
#include "programsession.h"
#include "pump.h"
#include "shell/resource.h"
#include "tempfolder.h"
#include "shell/topbardlg.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {

// The plug-in's controls: the panel's chooser list, choose and search buttons, log and alarm-log
// radios and a group box; the chooser's tree; the report window's alarm list, page count, page edit
// and last-page link.
const int kChosen = 5021, kChoose = 5014, kSearch = 5006, kAlarmLogRadio = 5010, kChosenGroup = 5020;
const int kChooserTree = 5022;
const int kAlarmList = 5010, kPages = 5017, kPageEdit = 5018, kJump = 5019, kLastLink = 5021;
const COLORREF kPanelBack = RGB(222, 227, 233);

HWND FindPanel(HWND report)
{
    for (HWND child = ::GetWindow(report, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, kChosen) && ::GetDlgItem(child, kChoose))
            return child;
    return nullptr;
}

// The alarm list fills the report's height down to the paging row, 40 pixels above the bottom.
void ExpectListReachesDown(HWND report, const RECT& reportRect)
{
    RECT list = {};
    ::GetWindowRect(::GetDlgItem(report, kAlarmList), &list);
    ::MapWindowPoints(nullptr, report, reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(list.bottom, reportRect.bottom - 40);
    EXPECT_EQ(list.right, reportRect.right - 5);
}

int Rows(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring Text(HWND window, int id) { return ::ItemText(window, id); }

// The chooser runs modally inside the click on its button: a timer of this thread checks its root
// with the space key, as an operator does, and confirms once every terminal is checked.
struct ChooserDriver {
    static std::wstring s_caption;
    static bool s_confirmed;
    static BOOL CALLBACK Match(HWND window, LPARAM found)
    {
        if (UserCanActOn(window) && ::GetDlgItem(window, kChooserTree)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND chooser = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), &Match, reinterpret_cast<LPARAM>(&chooser));
        if (!chooser || s_confirmed)
            return;
        const std::wstring caption = ::WindowText(chooser);
        s_caption = caption;
        HWND tree = ::GetDlgItem(chooser, kChooserTree);
        HTREEITEM root = TreeView_GetRoot(tree);
        HTREEITEM first = root ? TreeView_GetChild(tree, root) : nullptr;
        if (!first)
            return;
        if (TreeView_GetCheckState(tree, root) != 1) {
            TreeView_SelectItem(tree, root);
            ::SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
            ::SendMessageW(tree, WM_KEYUP, VK_SPACE, 0);
            return;
        }
        for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item))
            if (TreeView_GetCheckState(tree, item) != 1)
                return;
        s_confirmed = true;
        ::PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
};
std::wstring ChooserDriver::s_caption;
bool ChooserDriver::s_confirmed = false;

class ReportSession : public ProgramSession {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8";
        CFeatureBits::GetInstance().SetMask(1);
        // The logs' day is the one the search panel's pickers start at.
        ::GetLocalTime(&m_today);
        CFakePlatform::Options options = PlatformOptions(12);
        options.logYear = m_today.wYear;
        options.logMonth = m_today.wMonth;
        options.logDay = m_today.wDay;
        options.utf8Texts = m_utf8;
        StartSession(options, {11});
        // The client's language as the program resolves it at start-up from its Lang.ini (English):
        // the host names the plug-in's language file by it.
        const std::wstring folder = std::wstring(m_data.Path()).substr(0, m_data.Path().size() - 1);
        CLangConfig::GetInstance().Init(folder.c_str(), GetProgramFolder());
        CLangConfig::GetInstance().ResolveLanguageFile();
        ASSERT_EQ(std::wstring(L"english"), std::wstring(CLangConfig::GetInstance().GetLanguageName()));
    }
    void TearDown() override
    {
        ProgramSession::TearDown();
        CFeatureBits::GetInstance().SetMask(0);
        SetDisplayFlags({});
        SetDeviceTextUtf8(false);
    }
    bool Logged(const std::string& part)
    {
        for (const std::string& line : m_platform.Log())
            if (line.find(part) != std::string::npos && line.find(" sent") != std::string::npos)
                return true;
        return false;
    }
    // The platform's rows of the day for the chosen terminals, from `start`.
    std::vector<std::string> Expected(const std::vector<std::string>& devices, uint32_t start, size_t& total)
    {
        CFakeLogs logs;
        logs.SetToday(m_today.wYear, m_today.wMonth, m_today.wDay);
        logs.SetUtf8(m_utf8);
        CFakeLogs::Query query;
        query.command = CFakeLogs::kAlarmCommand;
        query.devices = devices;
        query.begin = m_today;
        query.begin.wHour = query.begin.wMinute = query.begin.wSecond = 0;
        query.end = m_today;
        query.end.wHour = 23;
        query.end.wMinute = query.end.wSecond = 59;
        query.begin.wMilliseconds = query.end.wMilliseconds = query.begin.wDayOfWeek = query.end.wDayOfWeek = 0;
        query.start = start;
        query.count = 21;
        return logs.Answer(m_platform.Fleet(), query, total);
    }

    // The platform keeps its device texts in UTF-8 (its application information says so).
    bool m_utf8 = false;
    SYSTEMTIME m_today = {};
};

class Utf8ReportSession : public ReportSession {
protected:
    void SetUp() override
    {
        m_utf8 = true;
        ReportSession::SetUp();
    }
};

std::wstring Utf8(const char* bytes, size_t size)
{
    const int length = static_cast<int>(strnlen(bytes, size));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, length, &text[0], length + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}
}  // namespace

TEST_F(ReportSession, TheReportsTabSearchesTheFleetsAlarmsAndShowsTheLastPage)
{
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        // The video page with its device tree on the screen first.
        ::RedrawWindow(main.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        CTopBarDlg* top = main.GetTopBar();
        ASSERT_NE(nullptr, top);
        HWND tab = ::GetDlgItem(top->m_hWnd, IDC_TOP_REPORT);
        ASSERT_TRUE(tab && ::IsWindowVisible(tab)) << "display flag 11 shows the Reports tab";
        ::SendMessageW(top->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TOP_REPORT, BN_CLICKED), reinterpret_cast<LPARAM>(tab));
        CReportHostDlg* host = main.GetReportHost();
        ASSERT_NE(nullptr, host);
        HWND report = static_cast<HWND>(host->GetHandle());
        ASSERT_TRUE(report && ::IsWindowVisible(report)) << "feature bit 0 loads the report plug-in";
        HWND panel = FindPanel(report);
        ASSERT_NE(nullptr, panel);
        ::UpdateWindow(main.m_hWnd);
        Pump();

        // Where the device tree stood: the plug-in's colours. The host paints nothing of its own, so
        // what another page left there stays unless the plug-in's windows cover it.
        ::ShowWindow(report, SW_HIDE);
        ::UpdateWindow(host->m_hWnd);
        HDC dc = ::GetDC(host->m_hWnd);
        HBRUSH other = ::CreateSolidBrush(RGB(255, 0, 255));
        const RECT left = {0, 0, 245, 600};
        ::FillRect(dc, &left, other);
        ::ReleaseDC(host->m_hWnd, dc);
        ::DeleteObject(other);
        ::ShowWindow(report, SW_SHOW);
        ::UpdateWindow(report);
        Pump();
        RECT group = {};
        ::GetClientRect(::GetDlgItem(panel, kChosenGroup), &group);
        EXPECT_EQ(ShownPixel(::GetDlgItem(panel, kChosenGroup), group.left + 3, group.bottom - 5), kPanelBack);
        RECT panelRect = {};
        ::GetClientRect(panel, &panelRect);
        EXPECT_EQ(ShownPixel(panel, 100, panelRect.bottom - 10), kPanelBack);
        RECT reportRect = {};
        ::GetClientRect(report, &reportRect);
        ASSERT_GT(reportRect.bottom, 480);
        ExpectListReachesDown(report, reportRect);

        // The alarm log, its chooser of terminals with the root checked.
        ::SendMessageW(::GetDlgItem(panel, kAlarmLogRadio), BM_CLICK, 0, 0);
        ChooserDriver::s_confirmed = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &ChooserDriver::Tick);
        ::PostMessageW(::GetDlgItem(panel, kChoose), BM_CLICK, 0, 0);
        HWND chosen = ::GetDlgItem(panel, kChosen);
        const bool picked = PumpUntil([&] { return ::SendMessageW(chosen, CB_GETCOUNT, 0, 0) > 0; });
        ::KillTimer(nullptr, timer);
        ASSERT_TRUE(picked) << "the chooser confirmed nothing";
        EXPECT_EQ(ChooserDriver::s_caption, L"Choose devices");
        std::vector<std::string> devices;
        const int count = static_cast<int>(::SendMessageW(chosen, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t idno[64] = {};
            ::SendMessageW(chosen, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(idno));
            devices.push_back(std::string(idno, idno + wcslen(idno)));
        }
        EXPECT_EQ(devices.size(), m_platform.Fleet().Vehicles().size()) << "every terminal of the fleet";

        // The search: the first page and the page count of the platform's total.
        size_t total = 0;
        Expected(devices, 0, total);
        ASSERT_GT(total, 21u);
        const int pages = static_cast<int>((total + 20) / 21);
        ::SendMessageW(::GetDlgItem(panel, kSearch), BM_CLICK, 0, 0);
        HWND list = ::GetDlgItem(report, kAlarmList);
        ASSERT_TRUE(PumpUntil([&] { return Logged("start row 0, row count 21") && Rows(list) == 21; }));
        const std::wstring pagesText = std::to_wstring(pages) + L" pages in all";
        ASSERT_TRUE(PumpUntil([&] { return Text(report, kPages) == pagesText; })) << Text(report, kPages).size();

        // The last page by the mouse: the pointer over the link, then the button.
        RECT link = {};
        ::GetWindowRect(::GetDlgItem(report, kLastLink), &link);
        ::MapWindowPoints(nullptr, report, reinterpret_cast<POINT*>(&link), 2);
        const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
        ::SendMessageW(report, WM_MOUSEMOVE, 0, at);
        ::SendMessageW(report, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(report, WM_LBUTTONUP, 0, at);
        const uint32_t start = 21u * static_cast<uint32_t>(pages - 1);
        size_t lastTotal = 0;
        const std::vector<std::string> rows = Expected(devices, start, lastTotal);
        ASSERT_FALSE(rows.empty());
        ASSERT_TRUE(PumpUntil([&] {
            return Logged("start row " + std::to_string(start) + ", row count 21") &&
                   Rows(list) == static_cast<int>(rows.size());
        }));
        EXPECT_EQ(Text(report, kPageEdit), std::to_wstring(pages));

        // The rows read from the list, field by field against the platform's records.
        const CFakeFleet fleet = m_platform.Fleet();
        for (size_t i = 0; i < rows.size(); ++i) {
            const GPSAlarmInfo* alarm = reinterpret_cast<const GPSAlarmInfo*>(rows[i].data());
            const int row = static_cast<int>(i);
            std::wstring name;
            for (const auto& vehicle : fleet.Vehicles())
                if (vehicle.idno == alarm->szDevIDNO)
                    name = Gbk(vehicle.name.c_str(), vehicle.name.size());
            EXPECT_EQ(ListCellText(list, row, 0), std::to_wstring(i + 1));
            EXPECT_EQ(ListCellText(list, row, 1), name) << i;
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            EXPECT_EQ(swscanf(ListCellText(list, row, 2).c_str(), L"%d-%d-%d %d:%d:%d", &year, &month, &day, &hour,
                              &minute, &second),
                      6)
                << i;
            EXPECT_EQ(CFakeFleet::PackTime(year, month, day, hour, minute, second), alarm->nAlarmTime) << i;
            EXPECT_EQ(ListCellText(list, row, 4), Gbk(reinterpret_cast<const char*>(alarm->cValues164), 256)) << i;
        }

        // To the video page and back: the same window with its rows, in its own colours.
        for (int id : {IDC_TOP_VIDEO, IDC_TOP_REPORT})
            ::SendMessageW(top->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(top->m_hWnd, id)));
        ::UpdateWindow(main.m_hWnd);
        Pump();
        EXPECT_EQ(static_cast<HWND>(host->GetHandle()), report);
        EXPECT_TRUE(::IsWindowVisible(report));
        EXPECT_EQ(Rows(list), static_cast<int>(rows.size()));
        EXPECT_EQ(ShownPixel(panel, 100, panelRect.bottom - 10), kPanelBack);
        ExpectListReachesDown(report, reportRect);
    });
}

// A session whose platform keeps device texts in UTF-8, with vehicle names that the ANSI code page here
// (GBK) cannot spell: the report's rows name the vehicles as the device tree does and show the alarm
// texts as the platform wrote them.
TEST_F(Utf8ReportSession, TheReportShowsTheTreesNamesAndTheAlarmTextsWhole)
{
    // "Ölwagen-粤A·00031" and "한국 버스 7" in UTF-8.
    const std::string names[2] = {
        "\xC3\x96lwagen-\xE7\xB2\xA4"
        "A\xC2\xB7"
        "00031",
        "\xED\x95\x9C\xEA\xB5\xAD \xEB\xB2\x84\xEC\x8A\xA4 7"};
    for (size_t i = 0; i < 2; ++i) {
        const std::wstring wide = Utf8(names[i].c_str(), names[i].size());
        BOOL lost = FALSE;
        char ansi[64] = {};
        ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, &lost);
        ASSERT_TRUE(lost) << "the ANSI code page spells the name: the case shows nothing";
        m_platform.RenameVehicle(i, names[i]);
    }
    // What the login takes from the application information's byte 296.
    SetDeviceTextUtf8(true);
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CTopBarDlg* top = main.GetTopBar();
        ASSERT_NE(nullptr, top);
        ::SendMessageW(top->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TOP_REPORT, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(top->m_hWnd, IDC_TOP_REPORT)));
        CReportHostDlg* host = main.GetReportHost();
        ASSERT_NE(nullptr, host);
        HWND report = static_cast<HWND>(host->GetHandle());
        ASSERT_TRUE(report && ::IsWindowVisible(report));
        HWND panel = FindPanel(report);
        ASSERT_NE(nullptr, panel);
        ::SendMessageW(::GetDlgItem(panel, kAlarmLogRadio), BM_CLICK, 0, 0);
        ChooserDriver::s_confirmed = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &ChooserDriver::Tick);
        ::PostMessageW(::GetDlgItem(panel, kChoose), BM_CLICK, 0, 0);
        HWND chosen = ::GetDlgItem(panel, kChosen);
        const bool picked = PumpUntil([&] { return ::SendMessageW(chosen, CB_GETCOUNT, 0, 0) > 0; });
        ::KillTimer(nullptr, timer);
        ASSERT_TRUE(picked) << "the chooser confirmed nothing";
        std::vector<std::string> devices;
        const int count = static_cast<int>(::SendMessageW(chosen, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t idno[64] = {};
            ::SendMessageW(chosen, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(idno));
            devices.push_back(std::string(idno, idno + wcslen(idno)));
        }
        ASSERT_EQ(devices.size(), m_platform.Fleet().Vehicles().size());
        ::SendMessageW(::GetDlgItem(panel, kSearch), BM_CLICK, 0, 0);
        HWND list = ::GetDlgItem(report, kAlarmList);
        ASSERT_TRUE(PumpUntil([&] { return Logged("start row 0, row count 21") && Rows(list) == 21; }));

        // The first page holds every vehicle's morning online notice; then the first page with a text
        // outside ASCII, reached by the page edit and its button.
        size_t total = 0;
        Expected(devices, 0, total);
        const int pages = static_cast<int>((total + 20) / 21);
        ASSERT_TRUE(PumpUntil([&] { return Text(report, kPages) == std::to_wstring(pages) + L" pages in all"; }));
        int page = 0;
        for (int p = 2; p <= pages && !page; ++p) {
            for (const std::string& row : Expected(devices, 21u * static_cast<uint32_t>(p - 1), total))
                if (static_cast<unsigned char>(row[164]) >= 0x80)
                    page = p;
        }
        std::vector<std::string> rows;
        ASSERT_NE(page, 0) << "no alarm text of the day outside ASCII";
        for (int p : {1, page}) {
            rows = Expected(devices, 21u * static_cast<uint32_t>(p - 1), total);
            if (p > 1) {
                ::SetDlgItemTextW(report, kPageEdit, std::to_wstring(p).c_str());
                ::SendMessageW(report, WM_COMMAND, MAKEWPARAM(kJump, BN_CLICKED), 0);
            }
            const std::string asked = "start row " + std::to_string(21 * (p - 1)) + ", row count 21";
            ASSERT_TRUE(PumpUntil([&] { return Logged(asked) && Rows(list) == static_cast<int>(rows.size()); })) << p;
            for (size_t i = 0; i < rows.size(); ++i) {
                const GPSAlarmInfo* alarm = reinterpret_cast<const GPSAlarmInfo*>(rows[i].data());
                CDevBase* device = CDevStore::GetInstance().FindByIdno(CString(alarm->szDevIDNO));
                ASSERT_NE(device, nullptr) << i;
                const int row = static_cast<int>(i);
                EXPECT_EQ(ListCellText(list, row, 1), std::wstring(device->GetName().GetString())) << p << "/" << i;
                EXPECT_EQ(ListCellText(list, row, 4), Utf8(reinterpret_cast<const char*>(alarm->cValues164), 256))
                    << p << "/" << i;
            }
        }
        // The renamed vehicles, as the tree shows them.
        const CFakeFleet fleet = m_platform.Fleet();
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(std::wstring(CDevStore::GetInstance()
                                       .FindByIdno(CString(fleet.Vehicles()[i].idno.c_str()))
                                       ->GetName()
                                       .GetString()),
                      Utf8(names[i].c_str(), names[i].size()));
    });
}
