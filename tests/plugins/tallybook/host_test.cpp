// The report library loaded by name through the client's own wrapper, as the report page loads it,
// over the real linkdesk and the fake platform with GBK as the ANSI code page: a search from the
// panel, its rows, a column sorted both ways, and a close while a query is held.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "pluginhost/pluginwrappers.h"
#include "pump.h"
#include "windowtext.h"

namespace {

// 5009 and 5010 are each used twice, for a list in the report window and for a check button in the
// search panel. An id need only be unique under its own parent, so the parent passed to GetDlgItem
// decides which control is meant.
const int kAlarmList = 5010, kPages = 5017, kFirst = 5020, kChosen = 5021, kSearch = 5006, kLog = 5007, kUserLog = 5009,
          kAlarmLog = 5010, kBeginDate = 5000;

// Looks only at the report's direct children and takes the one that holds both controls; null if
// there is none.
HWND FindPanel(HWND report)
{
    for (HWND child = ::GetWindow(report, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, kChosen) && ::GetDlgItem(child, kSearch))
            return child;
    return nullptr;
}

// Row and column count from 0. The row goes in the message's wParam, the column in the item. One
// character of the zeroed buffer stays out of the list's reach, so the text is always terminated.
std::wstring Cell(HWND list, int row, int column)
{
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 255;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

int Rows(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Takes the plug-in through the client's whole sequence for each test: load, initialise, language,
// open, device list, fit. The tests then work the panel's controls by messages, as a user would by
// hand.
class ReportThroughTheHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8";
        std::string error;
        ASSERT_TRUE(FakeLoggedIn::Start(m_platform, 6, error)) << error;
        m_parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600,
                                     nullptr, nullptr, nullptr, nullptr);
        // Beside the program, where the client finds it.
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH - 20);
        // The path was read with 20 characters to spare, enough for this name and its terminator
        // in place of the program's own.
        wcscpy(wcsrchr(path, L'\\') + 1, L"tallybook.dll");
        ASSERT_EQ(m_plugin.Load(path), 0);
        EXPECT_EQ(m_plugin.Initialize(), 0);
        // The English language file the build installs beside the program, named as the client names it.
        std::wstring language(path);
        language.replace(language.rfind(L'\\') + 1, std::wstring::npos, L"plugin/Report/english");
        // Set before the window is opened; the first test later expects the texts of this
        // language.
        EXPECT_EQ(m_plugin.SetLangPath(language.c_str()), 0);
        void* none = nullptr;
        EXPECT_EQ(m_plugin.OpenHandle(nullptr, &none), 1);
        ASSERT_EQ(m_plugin.OpenHandle(m_parent, &m_handle), 0);
        std::vector<GPSDevInfo> devices;
        const CFakeFleet fleet = m_platform.Fleet();
        for (const auto& vehicle : fleet.Vehicles()) {
            GPSDevInfo device = {};
            // Copies at most one character less than the field holds, and the zeroed struct
            // supplies the terminator.
            strncpy(device.szIDNO, vehicle.idno.c_str(), sizeof(device.szIDNO) - 1);
            strncpy(device.szName, vehicle.name.c_str(), sizeof(device.szName) - 1);
            devices.push_back(device);
            // Kept in the fleet's order for SearchAlarms, which puts the first few into the panel.
            m_idnos.push_back(vehicle.idno);
        }
        EXPECT_EQ(m_plugin.SetDevList(m_handle, devices.data(), static_cast<int>(devices.size())), 0);
        EXPECT_EQ(m_plugin.MoveWnd(m_handle), 0);
        m_report = static_cast<HWND>(m_handle);
        m_panel = FindPanel(m_report);
        ASSERT_NE(m_panel, nullptr);
    }
    void TearDown() override
    {
        // Null after a test that closed the report itself. The window goes before the library is
        // unloaded, since its code lives there, and the platform stops last.
        if (m_handle)
            m_plugin.CloseHandle(m_handle);
        m_plugin.UnInitialize();
        m_plugin.Unload();
        ::DestroyWindow(m_parent);
        FakeLoggedIn::Stop(m_platform);
    }
    // Setting a check button by code sends no notification, so the click on the alarm kind is sent
    // separately before the search is started. The count must not exceed the number of vehicles in
    // the fleet.
    void SearchAlarms(size_t terminals)
    {
        ::CheckDlgButton(m_panel, kLog, BST_CHECKED);
        ::CheckDlgButton(m_panel, kUserLog, BST_UNCHECKED);
        ::CheckDlgButton(m_panel, kAlarmLog, BST_CHECKED);
        ::SendMessageW(m_panel, WM_COMMAND, MAKEWPARAM(kAlarmLog, BN_CLICKED), 0);
        HWND chosen = ::GetDlgItem(m_panel, kChosen);
        for (size_t i = 0; i < terminals; ++i) {
            // Widens byte by byte, which is right for plain ASCII ids only.
            const std::wstring idno(m_idnos[i].begin(), m_idnos[i].end());
            ::SendMessageW(chosen, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(idno.c_str()));
        }
        ::SendMessageW(chosen, CB_SETCURSEL, 0, 0);
        // From yesterday: the platform's alarms of a day start in its morning, so today alone may
        // hold none yet.
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        // A FILETIME is two 32-bit halves counting 100 ns steps. Joined into one 64-bit number, a
        // day can be taken off with the borrow handled: 86400 s times 10,000,000 steps.
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= 86400ULL * 10000000ULL;
        FILETIME before = {t.LowPart, t.HighPart}, local;
        SYSTEMTIME yesterday;
        ::FileTimeToLocalFileTime(&before, &local);
        ::FileTimeToSystemTime(&local, &yesterday);
        ::SendMessageW(::GetDlgItem(m_panel, kBeginDate), DTM_SETSYSTEMTIME, GDT_VALID,
                       reinterpret_cast<LPARAM>(&yesterday));
        ::SendMessageW(m_panel, WM_COMMAND, MAKEWPARAM(kSearch, BN_CLICKED), 0);
    }

    CFakePlatform m_platform;
    CReportPlugin m_plugin;
    HWND m_parent = nullptr;
    void* m_handle = nullptr;
    HWND m_report = nullptr;
    HWND m_panel = nullptr;
    std::vector<std::string> m_idnos;
};

TEST_F(ReportThroughTheHost, ASearchFromThePanelAndAColumnSortedBothWays)
{
    SearchAlarms(3);
    HWND list = ::GetDlgItem(m_report, kAlarmList);
    // The rows arrive through the message queue, so the test has to pump while it waits. At least
    // two are needed for an order to be seen.
    ASSERT_TRUE(PumpUntil([&] { return Rows(list) > 1; }));
    // The ending is 13 characters long and something must stand before it, so an empty or bare
    // label does not pass.
    ASSERT_TRUE(PumpUntil([&] {
        const std::wstring pages = ::ItemText(m_report, kPages);
        return pages.size() > 13 && pages.compare(pages.size() - 13, 13, L" pages in all") == 0;
    }));
    EXPECT_EQ(::ItemText(m_report, kFirst), L"First");
    EXPECT_TRUE(::IsWindowVisible(list));
    // A header click as the list would report it, with the list as sender and column 2 as the one
    // clicked.
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = kAlarmList;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 2;
    // The same notification is sent twice: the first click sorts upwards, the second on the same
    // column turns the order round.
    for (bool ascending : {true, false}) {
        ::SendMessageW(m_report, WM_NOTIFY, kAlarmList, reinterpret_cast<LPARAM>(&click));
        for (int row = 1; row < Rows(list); ++row) {
            const std::wstring before = Cell(list, row - 1, 2), after = Cell(list, row, 2);
            // Neighbours may be equal, as several alarms can share a value in this column.
            EXPECT_TRUE(ascending ? before <= after : before >= after) << row;
        }
    }
}

TEST_F(ReportThroughTheHost, ClosingWhileAQueryIsHeldReturnsAndNothingFollows)
{
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_platform.Hold(4, 3, release);
    SearchAlarms(2);
    // Waits until the platform has logged the query, so that the close really meets one under way
    // and not one still to be sent.
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& line : m_platform.Log())
            if (line.find("query alarmlog") != std::string::npos)
                return true;
        return false;
    }));
    EXPECT_EQ(m_plugin.CloseHandle(m_handle), 0);
    // Keeps TearDown from closing the handle again through a library that is already unloaded.
    m_handle = nullptr;
    EXPECT_FALSE(::IsWindow(m_report));
    EXPECT_EQ(m_plugin.UnInitialize(), 0);
    // The library is gone before the event is set, so the held answer is released only when there
    // is no code left to receive it.
    m_plugin.Unload();
    ::SetEvent(release);
    m_platform.Hold(4, 3, nullptr);
    // Nothing of the closed query arrives at the unloaded library's window.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1000;) {
        // Pumps for a second to give a late message its chance; one sent to a window procedure in
        // the unloaded library would crash here. The unsigned subtraction stays right when the
        // tick count wraps.
        Pump();
        Sleep(20);
    }
    ::CloseHandle(release);
}
}  // namespace
