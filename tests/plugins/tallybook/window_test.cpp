// The report window, its search panel and chooser in process under Xvfb: layout, paging, rows, the
// sort of a column, the panel's kinds and times, the chooser's tree, and the current window.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>
#include "ctallybookapp.h"
#include "dlgreport.h"
#include "dlgsearchoption.h"
#include "dlgserachuser.h"
#include "memorydc.h"
#include "langtable.h"
#include "pump.h"
#include "reporttext.h"
#include "tallybookres.h"
#include "windowtext.h"

namespace {

std::wstring Text(HWND window, int id)
{
    return ::ItemText(window, id);
}

// Gives a control's place in the client coordinates of its parent, the ones the layout is written
// in. MapWindowPoints takes the screen rectangle as two points, its top left and bottom right
// corners.
RECT ChildRect(HWND parent, int id)
{
    RECT rect = {};
    ::GetWindowRect(::GetDlgItem(parent, id), &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The record is zeroed first, so both texts stay terminated and the name's extension is empty.
GPSDevInfo Device(const char* idno, const char* name)
{
    GPSDevInfo device = {};
    strncpy(device.szIDNO, idno, sizeof(device.szIDNO) - 1);
    strncpy(device.szName, name, sizeof(device.szName) - 1);
    return device;
}

// Gives each test its own app with one report window inside a bare host window. The tests call the
// report's handlers directly or send it messages, and no server answers, so counts and rows come
// from the test itself.
class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second condition accepts a refused call when the wanted file is already the current
        // one, as it can be from the test before.
        ASSERT_TRUE(SetReportLanguageFile(LanguageFile(Language()).c_str()) ||
                    CLangTable::GetInstance()->GetLanguageFile() == LanguageFile(Language()));
        // The positions and pixels that the tests expect are worked out for this client area of
        // 1000 by 600, so another size breaks them.
        m_parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        m_report = m_app.OpenReport(m_parent);
        ASSERT_NE(m_report, nullptr);
        m_report->LayoutWindow();
        Pump();
    }
    // The reports are closed while their host still exists, because destroying the host would
    // destroy its child windows under the app's objects. The chooser runner belongs to the class
    // and not to a panel, so it is cleared here or it would stay set for the next test.
    void TearDown() override
    {
        m_app.CloseAll();
        ::DestroyWindow(m_parent);
        CDlgSearchOption::SetChooserRunner(nullptr);
    }
    // Reads one column from top to bottom, so a test can compare the order of the rows after a
    // sort.
    std::vector<std::wstring> Column(CXListCtrl& list, int column)
    {
        std::vector<std::wstring> texts;
        for (int row = 0; row < list.GetItemCount(); ++row)
            texts.push_back(list.GetItemText(row, column).GetString());
        return texts;
    }

    // SetUp asks for this name, and GoogleTest runs SetUp after construction, so the override of a
    // derived fixture takes effect.
    virtual const wchar_t* Language() const { return L"chinese"; }
    static std::wstring LanguageFile(const wchar_t* language)
    {
        return std::wstring(VX_SOURCE_ROOT) + L"\\plugins\\tallybook\\lang\\" + language;
    }

    CtallybookApp m_app;
    HWND m_parent = nullptr;
    // Owned by m_app and not to be used after CloseAll.
    CDlgReport* m_report = nullptr;
};

// The same window in the English client.
class EnglishReportWindow : public ReportWindow {
protected:
    const wchar_t* Language() const override { return L"english"; }
};

// An empty text counts as ASCII, so a caller that also needs a text to be there has to check that
// separately.
bool IsAscii(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Every text of a window and its children, with where it stands.
void CollectTexts(HWND window, std::vector<std::pair<int, std::wstring>>& texts)
{
    // The window comes first and then each child with everything below it, so controls inside the
    // search panel are reached as well. The control ID is kept only to name the culprit when a
    // check fails.
    texts.push_back({::GetDlgCtrlID(window), ::WindowText(window)});
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        CollectTexts(child, texts);
}

TEST_F(ReportWindow, PagingControlsFromTheMiddleOfTheListArea)
{
    // Under the list, which fills the 600-pixel page down to 40 pixels above its bottom.
    const int base = (1000 - 255) / 2, y = 570;
    const struct {
        int id, x, y, cx, cy;
    } places[] = {{IDC_REPORT_FIRST, base + 53, y, 40, 18}, {IDC_REPORT_PREV, base + 98, y, 50, 18},
                  {IDC_REPORT_NEXT, base + 153, y, 40, 18},  {IDC_REPORT_LAST, base + 198, y, 40, 18},
                  {IDC_REPORT_PAGES, base + 243, y, 120, 18}, {IDC_REPORT_PAGE, base + 368, y - 3, 40, 22},
                  {IDC_REPORT_JUMP, base + 413, y - 3, 40, 22}};
    for (const auto& place : places) {
        const RECT rect = ChildRect(m_report->m_hWnd, place.id);
        EXPECT_EQ(rect.left, place.x) << place.id;
        EXPECT_EQ(rect.top, place.y) << place.id;
        EXPECT_EQ(rect.right - rect.left, place.cx) << place.id;
        EXPECT_EQ(rect.bottom - rect.top, place.cy) << place.id;
    }
}

TEST_F(ReportWindow, PageCountAndGoToPage)
{
    // With a count of 0 even page 1 is out of range, so the call changes nothing and the current
    // page keeps its starting value of 1.
    EXPECT_EQ(m_report->GetPageCount(), 0);
    m_report->GoToPage(1);
    EXPECT_EQ(m_report->GetCurrentPage(), 1) << "before a count nothing pages";
    m_report->SetQueryKind(CDlgReport::KindAlarmLog);
    m_report->OnCountMessage(45);
    EXPECT_EQ(m_report->GetPageCount(), 3);
    EXPECT_EQ(Text(m_report->m_hWnd, IDC_REPORT_PAGES), L"总 3 页");
    // The cases build on each other, because a page out of range is ignored and not moved to the
    // nearest one. After 3, both 4 and -1 leave page 3; were -1 brought into range, the result
    // would be 1.
    const struct {
        int page;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {4, 3}, {-1, 3}, {2, 2}};
    for (const auto& c : cases) {
        m_report->GoToPage(c.page);
        EXPECT_EQ(m_report->GetCurrentPage(), c.expected) << c.page;
        EXPECT_EQ(Text(m_report->m_hWnd, IDC_REPORT_PAGE), std::to_wstring(c.expected)) << c.page;
        // Gives the count again, as the answer to a page's query would. The next case relies on
        // the page surviving this.
        m_report->OnCountMessage(45);
    }
    // Empty, zero and a page beyond the third are typed while page 2 is shown, and each leaves it
    // at 2.
    for (const wchar_t* typed : {L"", L"0", L"4"}) {
        ::SetDlgItemTextW(m_report->m_hWnd, IDC_REPORT_PAGE, typed);
        ::SendMessageW(m_report->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_REPORT_JUMP, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_report->m_hWnd, IDC_REPORT_JUMP)));
        EXPECT_EQ(m_report->GetCurrentPage(), 2) << typed;
    }
    ::SetDlgItemTextW(m_report->m_hWnd, IDC_REPORT_PAGE, L"3");
    ::SendMessageW(m_report->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_REPORT_JUMP, BN_CLICKED), 0);
    EXPECT_EQ(m_report->GetCurrentPage(), 3);
    // 21 rows just fill one page and the 22nd opens a second.
    m_report->OnCountMessage(21);
    EXPECT_EQ(Text(m_report->m_hWnd, IDC_REPORT_PAGES), L"总 1 页");
    m_report->OnCountMessage(22);
    EXPECT_EQ(m_report->GetPageCount(), 2);
}

TEST_F(ReportWindow, AQueryThatFindsNoServerShowsItsFailure)
{
    m_report->QueryAlarmLog(SYSTEMTIME{}, SYSTEMTIME{}, 0, 21, 0);
    // The failure arrives through messages after the call has returned, so the test has to pump
    // until the text changes. rfind with position 0 checks only the start, because an error code
    // follows it.
    ASSERT_TRUE(PumpUntil([&] { return Text(m_report->m_hWnd, IDC_REPORT_PAGES).rfind(L"查询失败 ", 0) == 0; }))
        << "5017 shows "
        << std::string(Text(m_report->m_hWnd, IDC_REPORT_PAGES).begin(),
                       Text(m_report->m_hWnd, IDC_REPORT_PAGES).end());
}

TEST_F(ReportWindow, RowsOfEveryListWithDeviceNames)
{
    const GPSDevInfo devices[2] = {Device("10001", "bus-1"), Device("10002", "bus-2")};
    m_report->SetDevList(devices, 2);
    GPSAlarmInfo alarm = {};
    strcpy(alarm.szDevIDNO, "10002");
    // Packed as year since 2000, month, day, hour, minute and second from the lowest bits up,
    // which gives 2026-12-15 08:09:07.
    alarm.nAlarmTime = 26u | (12u << 6) | (15u << 10) | (8u << 15) | (9u << 20) | (7u << 26);
    alarm.wAlarmType = 67;
    strcpy(reinterpret_cast<char*>(alarm.cValues164), "off");
    m_report->OnAlarmRow(alarm);
    // The second row has a type without a text and the number "1000", which is only the beginning
    // of both known numbers. Its empty name shows that a device is found by its whole number and
    // not by a prefix.
    alarm.wAlarmType = 18;
    strcpy(alarm.szDevIDNO, "1000");
    m_report->OnAlarmRow(alarm);
    CXListCtrl& alarms = m_report->GetList(CDlgReport::KindAlarmLog);
    ASSERT_EQ(alarms.GetItemCount(), 2);
    // The columns are the running number, device name, time, alarm kind and the alarm's values as
    // text. A row with an unknown device or kind is still added, with those cells empty.
    const wchar_t* first[5] = {L"1", L"bus-2", L"2026-12-15 08:09:07", L"下线", L"off"};
    const wchar_t* second[5] = {L"2", L"", L"2026-12-15 08:09:07", L"", L"off"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_STREQ(alarms.GetItemText(0, column).GetString(), first[column]) << column;
        EXPECT_STREQ(alarms.GetItemText(1, column).GetString(), second[column]) << column;
    }

    UserLogRecord log = {};
    log.nUserID = 7;
    log.nFamily = 1;
    log.nSubType = 1;
    strcpy(log.szDevIDNO, "10001");
    strcpy(log.szParam1, "10.0.0.1");
    // This text must not reach the list: the detail column shows six asterisks in its place.
    strcpy(log.szParam2, "SESSION-1234");
    m_report->OnUserLogRow(log);
    CXListCtrl& logs = m_report->GetList(CDlgReport::KindUserLog);
    ASSERT_EQ(logs.GetItemCount(), 1);
    EXPECT_STREQ(logs.GetItemText(0, 0).GetString(), L"7");
    EXPECT_STREQ(logs.GetItemText(0, 2).GetString(), L"客户端登录");
    EXPECT_STREQ(logs.GetItemText(0, 3).GetString(), L"地址:10.0.0.1, 会话号:******");
    EXPECT_STREQ(logs.GetItemText(0, 4).GetString(), L"bus-1");

    TransparentDataRecord head = {};
    strcpy(head.szDevIDNO, "10001");
    // Index 2 is the day of the week and is skipped, so the day comes from the 2 at index 3.
    const uint16_t time[8] = {2026, 1, 0, 2, 3, 4, 5, 0};
    memcpy(head.wTime, time, sizeof(time));
    // The row shows as many data bytes as the head says, so this must match the array below.
    head.nLength = 3;
    const uint8_t data[3] = {0x01, 0xAB, 0x00};
    m_report->SetQueryKind(CDlgReport::KindTransparent);
    m_report->OnTransparentRow(head, data);
    CXListCtrl& transparent = m_report->GetList(CDlgReport::KindTransparent);
    EXPECT_STREQ(transparent.GetItemText(0, 0).GetString(), L"bus-1");
    EXPECT_STREQ(transparent.GetItemText(0, 1).GetString(), L"2026-01-02 03:04:05");
    EXPECT_STREQ(transparent.GetItemText(0, 2).GetString(), L"01 AB 00 ");

    // An empty list replaces the old one, after which a number known before has no name any more.
    m_report->SetDevList(nullptr, 0);
    EXPECT_STREQ(m_report->FindDeviceName("10001", 32).GetString(), L"");
}

TEST_F(ReportWindow, AColumnSortedBothWaysByHeaderClicks)
{
    CXListCtrl& list = m_report->GetList(CDlgReport::KindAlarmLog);
    // Compared as texts these would sort as 10, 100, 2, 9. The expected 2, 9, 10, 100 needs a
    // comparison by number.
    const wchar_t* numbers[] = {L"9", L"10", L"2", L"100"};
    for (int i = 0; i < 4; ++i)
        list.InsertItem(i, numbers[i]);
    // Stands in for a click on the header by sending the report the notification that the list
    // would send. The same message sent twice sorts upwards first and then downwards.
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = list.m_hWnd;
    click.hdr.idFrom = IDC_REPORT_ALARM_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 0;
    ::SendMessageW(m_report->m_hWnd, WM_NOTIFY, IDC_REPORT_ALARM_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"2", L"9", L"10", L"100"}));
    ::SendMessageW(m_report->m_hWnd, WM_NOTIFY, IDC_REPORT_ALARM_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"100", L"10", L"9", L"2"}));
    EXPECT_EQ(list.m_wndHeader.GetSortColumn(), 0);
    EXPECT_FALSE(list.m_wndHeader.IsAscending());
}

TEST_F(ReportWindow, ListRowsAreEighteenPixelsHigh)
{
    CXListCtrl& list = m_report->GetList(CDlgReport::KindUserLog);
    list.InsertItem(0, L"a");
    list.InsertItem(1, L"b");
    // LVM_GETITEMRECT reads from the left member which rectangle is wanted, so that member has to
    // be set before the call and is overwritten by the result.
    RECT first = {LVIR_BOUNDS}, second = {LVIR_BOUNDS};
    list.SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // The distance between two tops is the full row height, wherever the first row starts below
    // the header.
    EXPECT_EQ(second.top - first.top, 18);
    // Rows alternate between white and a light shade by index, and the flag replaces that shade
    // with the blue one.
    EXPECT_EQ(CXListCtrl::RowFillColor(0, false), RGB(255, 255, 255));
    EXPECT_EQ(CXListCtrl::RowFillColor(1, false), RGB(242, 245, 249));
    EXPECT_EQ(CXListCtrl::RowFillColor(1, true), RGB(222, 242, 255));
}

// A logType of 0 means that the kind has no log type below it, so the loop checks only the radio
// button.
struct KindCase {
    int radio;
    int logType;
    int kind;
};

TEST_F(ReportWindow, SearchPanelKindsAndTimes)
{
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    ASSERT_NE(panel, nullptr);
    HWND hwnd = panel->m_hWnd;
    EXPECT_EQ(panel->GetAlarmTypeList().GetCount(), 7);
    // The panel starts with the user log, to which alarm types don't apply.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_SEARCH_ALARMTYPE)));
    const KindCase cases[] = {{IDC_SEARCH_LOG, IDC_SEARCH_USERLOG, 0},
                              {IDC_SEARCH_LOG, IDC_SEARCH_ALARMLOG, 1},
                              {IDC_SEARCH_TRANSPARENT, 0, 2},
                              {IDC_SEARCH_VOLTAGE, 0, 3}};
    for (const KindCase& c : cases) {
        // CheckDlgButton changes only the button it is given and doesn't clear the others of its
        // group, so the buttons of the previous case are unchecked by hand.
        for (int id :
             {IDC_SEARCH_LOG, IDC_SEARCH_TRANSPARENT, IDC_SEARCH_VOLTAGE, IDC_SEARCH_USERLOG, IDC_SEARCH_ALARMLOG})
            ::CheckDlgButton(hwnd, id, BST_UNCHECKED);
        ::CheckDlgButton(hwnd, c.radio, BST_CHECKED);
        if (c.logType)
            ::CheckDlgButton(hwnd, c.logType, BST_CHECKED);
        EXPECT_EQ(panel->GetQueryKind(), c.kind) << c.radio << "/" << c.logType;
        // The chooser picks users for the user log, mode 0, and terminals for the other three
        // kinds, mode 1.
        EXPECT_EQ(panel->GetChooserMode(), c.kind == 0 ? 0 : 1);
    }

    ::CheckDlgButton(hwnd, IDC_SEARCH_ALARMLOG, BST_CHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_USERLOG, BST_UNCHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_LOG, BST_CHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_VOLTAGE, BST_UNCHECKED);
    // Setting a check by code sends the panel no click, so the handler that a click would reach is
    // called here, as OnKindChanged is below.
    panel->OnLogTypeChanged();
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_SEARCH_ALARMTYPE)));
    EXPECT_EQ(Text(hwnd, IDC_SEARCH_CHOOSE), L"选择终端");
    // An entry is put in so that the change of kind has something to clear. Numbers chosen for one
    // kind must not go into a search of another.
    panel->GetChosenList().AddString(L"10001");
    ::CheckDlgButton(hwnd, IDC_SEARCH_LOG, BST_UNCHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_TRANSPARENT, BST_CHECKED);
    panel->OnKindChanged();
    EXPECT_EQ(panel->GetChosenList().GetCount(), 0);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, IDC_SEARCH_LOGTYPE_GROUP)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, IDC_SEARCH_ALARMTYPE)));
    EXPECT_EQ(Text(hwnd, IDC_SEARCH_CHOOSE), L"选择终端");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_SEARCH_ALARMTYPE)));

    // The dates carry odd times and the times carry an odd date, so a field taken from the wrong
    // picker shows. The begin must be 4 March from date1 with 7:08:09 from time1.
    SYSTEMTIME date1 = {2026, 3, 0, 4, 9, 9, 9, 9}, date2 = {2026, 3, 0, 6, 1, 1, 1, 1};
    SYSTEMTIME time1 = {2026, 1, 0, 1, 7, 8, 9, 0}, time2 = {2026, 1, 0, 1, 22, 33, 44, 0};
    const struct {
        int id;
        SYSTEMTIME* value;
    } pickers[] = {{IDC_SEARCH_BEGIN_DATE, &date1},
                   {IDC_SEARCH_END_DATE, &date2},
                   {IDC_SEARCH_BEGIN_TIME, &time1},
                   {IDC_SEARCH_END_TIME, &time2}};
    for (const auto& picker : pickers)
        ::SendMessageW(::GetDlgItem(hwnd, picker.id), DTM_SETSYSTEMTIME, GDT_VALID,
                       reinterpret_cast<LPARAM>(picker.value));
    SYSTEMTIME begin = {}, end = {};
    panel->GetTimeRange(begin, end);
    // Day of the week and milliseconds are 0 in the expected values. The comparison covers the
    // whole structure, so GetTimeRange has to clear both and not pass on what the pickers hold.
    const SYSTEMTIME wantBegin = {2026, 3, 0, 4, 7, 8, 9, 0}, wantEnd = {2026, 3, 0, 6, 22, 33, 44, 0};
    EXPECT_EQ(memcmp(&begin, &wantBegin, sizeof(begin)), 0);
    EXPECT_EQ(memcmp(&end, &wantEnd, sizeof(end)), 0);
}

TEST_F(ReportWindow, LaterPagesKeepTheEntriesOfTheFirstPage)
{
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    HWND hwnd = panel->m_hWnd;
    ::CheckDlgButton(hwnd, IDC_SEARCH_USERLOG, BST_UNCHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_ALARMLOG, BST_CHECKED);
    panel->OnLogTypeChanged();
    panel->GetChosenList().AddString(L"10001");
    panel->GetChosenList().AddString(L"10002");
    // The search hands the chosen numbers to the report, which keeps its own entries. The rest of
    // the test depends on these staying apart from the panel's list.
    panel->OnSearch();
    ASSERT_EQ(m_report->GetSearchEntries().size(), 2u);
    // Stands in for the server's answer: 45 rows make 3 pages, and without a count the move to
    // page 2 below would be ignored.
    m_report->OnCountMessage(45);
    // The operator turns to another kind without searching; the next page is still the first search's.
    ::CheckDlgButton(hwnd, IDC_SEARCH_LOG, BST_UNCHECKED);
    ::CheckDlgButton(hwnd, IDC_SEARCH_TRANSPARENT, BST_CHECKED);
    panel->OnKindChanged();
    EXPECT_EQ(panel->GetChosenList().GetCount(), 0);
    m_report->GoToPage(2);
    // The report still asks for alarm logs although the panel now stands on transparent data, so a
    // page can't mix the kind of one search with the entries of another.
    EXPECT_EQ(m_report->GetQueryKind(), CDlgReport::KindAlarmLog);
    ASSERT_EQ(m_report->GetSearchEntries().size(), 2u);
    EXPECT_EQ(m_report->GetSearchEntries()[1].strDevIdno, "10002");
}

TEST_F(ReportWindow, TransparentSearchWithNothingChosenRunsTheChooserFirst)
{
    // Static, so that the lambda can count without capturing anything. It is set to 0 on each run
    // because a static keeps its value when the test is repeated.
    static int runs;
    runs = 0;
    // Takes the place of the chooser window, which would wait for a user, and adds one terminal as
    // a user would. With the list no longer empty, the search goes on and sets the report's kind.
    CDlgSearchOption::SetChooserRunner([](CDlgSearchOption* panel, int mode) {
        ++runs;
        EXPECT_EQ(mode, 1);
        panel->GetChosenList().AddString(L"10001");
    });
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    ::CheckDlgButton(panel->m_hWnd, IDC_SEARCH_LOG, BST_UNCHECKED);
    ::CheckDlgButton(panel->m_hWnd, IDC_SEARCH_VOLTAGE, BST_CHECKED);
    panel->OnKindChanged();
    panel->OnSearch();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_report->GetQueryKind(), CDlgReport::KindVoltage);
    LVCOLUMNW column = {};
    // Zeroed and offered one character less than its size, so the title is terminated however long
    // it is.
    wchar_t title[32] = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 31;
    m_report->GetList(CDlgReport::KindVoltage).SendMessage(LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(title, L"电压信息");
}

TEST_F(ReportWindow, TheChooserOfTerminals)
{
    const GPSDevInfo devices[3] = {Device("10001", "bus-1"), Device("10002", "bus-2"), Device("10003", "bus-3")};
    m_report->SetDevList(devices, 3);
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    CDlgSerachUser chooser(panel, panel, 1);
    // Created without a modal loop, so the test can work on the tree and press OK itself.
    ASSERT_TRUE(chooser.Create(IDD_SEARCH_USER, panel));
    CTreeCtrl& tree = chooser.GetTree();
    HTREEITEM root = chooser.GetRootItem();
    EXPECT_STREQ(tree.GetItemText(root).GetString(), L"所有终端");
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item))
        items.push_back(item);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_STREQ(tree.GetItemText(items[2]).GetString(), L"bus-3");
    // A click on the root checks all terminals with it.
    chooser.OnClickTree(root);
    for (HTREEITEM item : items)
        EXPECT_TRUE(tree.GetCheck(item));
    // The root stays checked as long as one terminal is. Unchecking the second leaves two, and
    // only when the first and third go as well does the root lose its check.
    chooser.OnClickTree(items[1]);
    EXPECT_TRUE(tree.GetCheck(root));
    chooser.OnClickTree(items[0]);
    chooser.OnClickTree(items[2]);
    EXPECT_FALSE(tree.GetCheck(root)) << "the last checked terminal unchecked";
    // The third is checked before the first, yet the result below is 10001 and then 10003: the
    // chosen list follows the order of the tree and not of the clicks.
    chooser.OnClickTree(items[2]);
    chooser.OnClickTree(items[0]);
    ::SendMessageW(chooser.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    CComboBox& chosen = panel->GetChosenList();
    ASSERT_EQ(chosen.GetCount(), 2);
    CString text;
    chosen.GetLBText(0, text);
    EXPECT_STREQ(text.GetString(), L"10001");
    chosen.GetLBText(1, text);
    EXPECT_STREQ(text.GetString(), L"10003");
    EXPECT_EQ(chosen.GetCurSel(), 0);
    // OK may already have destroyed the window, so it is destroyed here only if it still exists.
    if (chooser.m_hWnd)
        chooser.DestroyWindow();
}

TEST(ReportApp, ClosingAnotherWindowKeepsTheCurrentOne)
{
    CtallybookApp app;
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                    nullptr, nullptr);
    CDlgReport* first = app.OpenReport(parent);
    CDlgReport* second = app.OpenReport(parent);
    ASSERT_TRUE(first && second);
    // The window opened last is the current one. Closing the first must not touch that, and
    // closing the second leaves none.
    EXPECT_EQ(app.GetCurrentReport(), second);
    app.CloseReport(first);
    EXPECT_EQ(app.GetCurrentReport(), second);
    EXPECT_EQ(app.FindReport(second->m_hWnd), second);
    app.CloseReport(second);
    EXPECT_EQ(app.GetCurrentReport(), nullptr);
    // Without a parent window no report is made.
    EXPECT_EQ(app.OpenReport(nullptr), nullptr);
    ::DestroyWindow(parent);
}
}  // namespace

namespace {
// Lets the window erase its background into a bitmap and reads one pixel, so the result doesn't
// depend on what is on the screen or covers the window. The point must lie within 1100 by 700.
COLORREF ErasedPixel(HWND window, int x, int y)
{
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made to match the screen and not the memory DC, which holds a monochrome bitmap at first and
    // would give one without colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 1100, 700);
    // The old bitmap is kept to be selected again before the new one is deleted, because a bitmap
    // can't be deleted while a DC holds it.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
    const COLORREF pixel = ::GetPixel(memory, x, y);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

TEST_F(ReportWindow, WhiteBehindTheListsAndBlueGreyBehindThePanel)
{
    EXPECT_EQ(ErasedPixel(m_report->m_hWnd, 600, 560), RGB(255, 255, 255));
    EXPECT_EQ(ErasedPixel(m_report->GetSearchPanel()->m_hWnd, 100, 560), RGB(222, 227, 233));
}
}  // namespace

namespace {
// What another page left on the screen must not stay inside the panel's group boxes and radio buttons
// when the report window shows over it.
TEST_F(ReportWindow, ThePanelCoversWhatWasShownBeforeIt)
{
    HWND panel = m_report->GetSearchPanel()->m_hWnd;
    // The report is hidden and the host repainted first, so that the colour below lands on the
    // host's own surface and isn't painted over by messages still waiting.
    m_report->ShowWindow(SW_HIDE);
    ::UpdateWindow(m_parent);
    Pump();
    HDC dc = ::GetDC(m_parent);
    // Magenta appears in none of the expected colours, so a spot that the panel fails to paint
    // can't pass by chance.
    HBRUSH other = ::CreateSolidBrush(RGB(255, 0, 255));
    const RECT area = {0, 0, 245, 600};
    ::FillRect(dc, &area, other);
    ::ReleaseDC(m_parent, dc);
    ::DeleteObject(other);
    m_report->ShowWindow(SW_SHOW);
    ::UpdateWindow(m_report->m_hWnd);
    Pump();
    for (int id : {IDC_SEARCH_CHOSEN_GROUP, IDC_SEARCH_KIND_GROUP, IDC_SEARCH_ALARMTYPE_GROUP}) {
        HWND group = ::GetDlgItem(panel, id);
        RECT r = {};
        ::GetClientRect(group, &r);
        // The point lies inside the frame near the lower left corner, clear of the group's title
        // and border line.
        EXPECT_EQ(ShownPixel(group, r.left + 3, r.bottom - 5), RGB(222, 227, 233)) << id;
    }
    for (int id : {IDC_SEARCH_LOG, IDC_SEARCH_ALARMLOG}) {
        HWND radio = ::GetDlgItem(panel, id);
        RECT r = {};
        ::GetClientRect(radio, &r);
        // The right end at half height is away from the button's circle, where only the background
        // should show.
        EXPECT_EQ(ShownPixel(radio, r.right - 2, (r.top + r.bottom) / 2), RGB(222, 227, 233)) << id;
    }
}
}  // namespace

// Each paging link and the page count, also of a long report or a failure's code, shows its English
// text whole in the font it draws with.
TEST_F(EnglishReportWindow, ThePagingTextsFitTheirWidths)
{
    HDC dc = ::GetDC(m_report->m_hWnd);
    // An ASSERT in the lambda leaves only the lambda, so the controls after a failing one are
    // still checked.
    auto expectFits = [&](int id) {
        HWND control = ::GetDlgItem(m_report->m_hWnd, id);
        ASSERT_NE(control, nullptr) << id;
        const std::wstring text = Text(m_report->m_hWnd, id);
        ASSERT_FALSE(text.empty()) << id;
        // A DC from GetDC starts with the system font, so the control's own font has to be
        // selected or the measured width would be that of other letters.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        RECT client = {};
        ::GetClientRect(control, &client);
        EXPECT_LE(size.cx, client.right) << std::string(text.begin(), text.end());
    };
    for (int id : {IDC_REPORT_FIRST, IDC_REPORT_PREV, IDC_REPORT_NEXT, IDC_REPORT_LAST})
        expectFits(id);
    m_report->SetQueryKind(CDlgReport::KindAlarmLog);
    // 21 rows a page make this exactly 9999 pages, the widest number with four digits.
    m_report->OnCountMessage(21 * 9999);
    ASSERT_EQ(m_report->GetPageCount(), 9999);
    expectFits(IDC_REPORT_PAGES);
    // The failure text takes the place of the page count in the same control, so it has to fit the
    // same 120 pixels.
    m_report->OnQueryFailed(10060);
    expectFits(IDC_REPORT_PAGES);
    ::ReleaseDC(m_report->m_hWnd, dc);
}

// The notice under the list, left of the paging row, holds what became of rows beyond a page in at most
// its two lines: the largest counts a page's answer can bring.
TEST_F(EnglishReportWindow, TheRowNoticeFitsLeftOfThePagingRow)
{
    HWND notice = ::GetDlgItem(m_report->m_hWnd, IDC_REPORT_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(::IsWindowVisible(notice)) << "no notice before a page";
    const RECT place = ChildRect(m_report->m_hWnd, IDC_REPORT_NOTICE);
    const RECT list = ChildRect(m_report->m_hWnd, IDC_REPORT_ALARM_LIST);
    const RECT first = ChildRect(m_report->m_hWnd, IDC_REPORT_FIRST);
    EXPECT_EQ(place.left, list.left);
    EXPECT_GT(place.top, list.bottom);
    EXPECT_LT(place.right, first.left);
    RECT client = {};
    ::GetClientRect(m_report->m_hWnd, &client);
    EXPECT_LE(place.bottom, client.bottom);
    HDC dc = ::GetDC(notice);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(notice, WM_GETFONT, 0, 0)));
    // Puts the number into the text by replacing "%d". The second check is needed because EXPECT
    // goes on after a failure, and replacing at npos would throw.
    auto filled = [](int id, int number) {
        std::wstring text = ReportText(id).GetString();
        const size_t at = text.find(L"%d");
        EXPECT_NE(at, std::wstring::npos) << id;
        if (at != std::wstring::npos)
            text.replace(at, 2, std::to_wstring(number));
        return text;
    };
    const std::wstring texts[] = {filled(150, 99999999), filled(151, 10021), filled(152, 2147483647)};
    for (const std::wstring& text : texts) {
        // The width is given and the height is left to DT_CALCRECT, which wraps the text at words
        // and returns the height it needs. A single word wider than the place widens the
        // rectangle, which is why the width is checked as well.
        RECT need = {0, 0, place.right - place.left, 0};
        ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_LE(need.right, place.right - place.left) << std::string(text.begin(), text.end());
        EXPECT_LE(need.bottom, place.bottom - place.top) << std::string(text.begin(), text.end());
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(notice, dc);
}

TEST_F(EnglishReportWindow, EveryLabelColumnAndChoiceIsEnglish)
{
    std::vector<std::pair<int, std::wstring>> texts;
    // Covers the texts of the report, the panel and all their controls, but not column titles and
    // list entries, which aren't window texts and are read further down.
    CollectTexts(m_report->m_hWnd, texts);
    for (const auto& t : texts)
        EXPECT_TRUE(IsAscii(t.second)) << "control " << t.first;
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    ASSERT_NE(panel, nullptr);
    const struct {
        HWND window;
        int id;
        const wchar_t* text;
    } labels[] = {
        {m_report->m_hWnd, IDC_REPORT_FIRST, L"First"},     {m_report->m_hWnd, IDC_REPORT_LAST, L"Last"},
        {m_report->m_hWnd, IDC_REPORT_JUMP, L"Go"},         {panel->m_hWnd, IDC_SEARCH_TIME_GROUP, L"Search time"},
        {panel->m_hWnd, IDC_SEARCH_START, L"Search"},       {panel->m_hWnd, IDC_SEARCH_ALARMLOG, L"Alarm log"},
        {panel->m_hWnd, IDC_SEARCH_CHOOSE, L"Choose users"}};
    for (const auto& label : labels)
        EXPECT_EQ(Text(label.window, label.id), label.text) << label.id;
    for (CXListCtrl* list : {&m_report->GetList(CDlgReport::KindUserLog), &m_report->GetList(CDlgReport::KindAlarmLog),
                             &m_report->GetList(CDlgReport::KindTransparent)}) {
        HWND header = reinterpret_cast<HWND>(list->SendMessage(LVM_GETHEADER, 0, 0));
        const int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        // Without this a list that has no columns would pass, since the loop below would have
        // nothing to check.
        ASSERT_GT(columns, 0);
        for (int i = 0; i < columns; ++i) {
            wchar_t title[64] = {};
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT;
            column.pszText = title;
            column.cchTextMax = 63;
            list->SendMessage(LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
            // The title must be there as well as be ASCII, because an empty one would pass
            // IsAscii.
            EXPECT_TRUE(title[0] != 0 && IsAscii(title)) << "column " << i;
        }
    }
    HWND combo = ::GetDlgItem(panel->m_hWnd, IDC_SEARCH_ALARMTYPE);
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // The same seven entries as in the Chinese panel, so a text missing from the English file
    // can't drop a choice unnoticed.
    ASSERT_EQ(count, 7);
    for (int i = 0; i < count; ++i) {
        wchar_t item[64] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_TRUE(item[0] != 0 && IsAscii(item)) << "alarm type " << i;
    }
}
