// The report window over the real linkdesk logged in to the fake platform, with GBK as the ANSI code
// page: the alarm log of three terminals over a day, its last page, the user log masked, transparent
// data and voltage, a second search while the first is held, a refusal and hostile rows, answers larger
// than their page or without end, and a platform whose device texts are UTF-8.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "ctallybookapp.h"
#include "reporttext.h"
#include "dlgreport.h"
#include "dlgsearchoption.h"
#include "dlgserachuser.h"
#include "fakelogs.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "gbktext.h"
#include "pump.h"
#include "reportrowtext.h"
#include "tallybookres.h"
#include "waitfor.h"
#include "windowtext.h"

namespace {

const SYSTEMTIME kBegin = FakeLoggedIn::Time(2026, 12, 14, 0, 0, 0);
const SYSTEMTIME kEnd = FakeLoggedIn::Time(2026, 12, 14, 23, 59, 59);

std::wstring PagesText(HWND report)
{
    return ::ItemText(report, IDC_REPORT_PAGES);
}

bool LogHas(CFakePlatform& platform, const std::string& part, size_t* count = nullptr)
{
    size_t n = 0;
    for (const std::string& line : platform.Log())
        if (line.find(part) != std::string::npos)
            ++n;
    if (count)
        *count = n;
    return n > 0;
}

// What a list was asked to do: F and T for its drawing held and let go, I for a row inserted.
std::string g_listCalls;
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK RecordListCalls(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETREDRAW)
        g_listCalls += wParam ? "T" : "F";
    else if (message == LVM_INSERTITEMW)
        g_listCalls += "I";
    return ::CallWindowProcW(g_listProc, hWnd, message, wParam, lParam);
}

class ReportOverPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8";
        // The Chinese client: the texts below are the Chinese language file's.
        SetReportLanguageFile((std::wstring(VX_SOURCE_ROOT) + L"\\plugins\\tallybook\\lang\\chinese").c_str());
        std::string error;
        ASSERT_TRUE(FakeLoggedIn::Start(m_platform, 6, error, [this](CFakePlatform::Options& o) {
            o.logYear = 2026;
            o.logMonth = 12;
            o.logDay = 14;
            o.utf8Texts = Utf8Session();
        })) << error;
        m_fleet = m_platform.Fleet().Vehicles();
        m_parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600,
                                     nullptr, nullptr, nullptr, nullptr);
        m_report = m_app.OpenReport(m_parent);
        ASSERT_NE(m_report, nullptr);
        std::vector<GPSDevInfo> devices;
        for (const auto& vehicle : m_fleet) {
            GPSDevInfo device = {};
            strncpy(device.szIDNO, vehicle.idno.c_str(), sizeof(device.szIDNO) - 1);
            strncpy(device.szName, vehicle.name.c_str(), sizeof(device.szName) - 1);
            devices.push_back(device);
        }
        m_report->SetDevList(devices.data(), static_cast<int>(devices.size()));
        m_report->LayoutWindow();
    }
    void TearDown() override
    {
        m_app.CloseAll();
        if (m_parent)
            ::DestroyWindow(m_parent);
        FakeLoggedIn::Stop(m_platform);
        SetWireTextUtf8(false);
    }
    // Whether the platform keeps its device texts in UTF-8 (its application information says so).
    virtual bool Utf8Session() const { return false; }
    void ChooseTerminals(size_t count)
    {
        std::vector<CSearchEntry> entries;
        for (size_t i = 0; i < count; ++i)
            entries.push_back({0, m_fleet[i].idno});
        m_report->SetSearchEntries(entries);
    }
    // The rows the platform holds for a query of the first three terminals.
    std::vector<std::string> Expected(uint16_t command, uint32_t start, size_t& total, uint32_t flag = 0)
    {
        CFakeLogs logs;
        logs.SetToday(2026, 12, 14);
        CFakeLogs::Query query;
        query.command = command;
        for (size_t i = 0; i < 3; ++i)
            query.devices.push_back(m_fleet[i].idno);
        query.flag = flag;
        query.begin = kBegin;
        query.end = kEnd;
        query.start = start;
        query.count = 21;
        return logs.Answer(m_platform.Fleet(), query, total);
    }
    bool WaitRows(int kind, int rows)
    {
        return PumpUntil(
            [&] { return m_report->GetList(kind).GetItemCount() >= rows && m_report->GetPageCount() > 0; });
    }
    // A long answer's rows come a batch at a time, slowly on a loaded machine: the wait fails when no
    // row came for a whole bound, or after four of them in all.
    bool PumpWhileRowsCome(const std::function<bool()>& done)
    {
        const ULONGLONG end = GetTickCount64() + 4 * 20000;
        for (;;) {
            const uint32_t before = m_report->GetDroppedRows();
            if (!PumpUntil([&] { return done() || m_report->GetDroppedRows() != before; }))
                return false;
            if (done())
                return true;
            if (GetTickCount64() > end)
                return false;
        }
    }
    std::wstring Notice() { return ::ItemText(m_report->m_hWnd, IDC_REPORT_NOTICE); }
    bool NoticeShown() { return ::IsWindowVisible(::GetDlgItem(m_report->m_hWnd, IDC_REPORT_NOTICE)) != FALSE; }

    CFakePlatform m_platform;
    std::vector<CFakeFleet::Vehicle> m_fleet;
    CtallybookApp m_app;
    HWND m_parent = nullptr;
    CDlgReport* m_report = nullptr;
};

TEST_F(ReportOverPlatform, AlarmLogOfThreeTerminalsOverADayAndItsLastPage)
{
    size_t total = 0;
    const std::vector<std::string> rows = Expected(CFakeLogs::kAlarmCommand, 0, total);
    ASSERT_GT(total, 21u) << "a day of three terminals fills more than a page";
    const int pages = static_cast<int>((total + 20) / 21);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(WaitRows(CDlgReport::KindAlarmLog, static_cast<int>(rows.size())));
    EXPECT_EQ(PagesText(m_report->m_hWnd), L"总 " + std::to_wstring(pages) + L" 页");
    CXListCtrl& list = m_report->GetList(CDlgReport::KindAlarmLog);
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const GPSAlarmInfo* alarm = reinterpret_cast<const GPSAlarmInfo*>(rows[i].data());
        const int row = static_cast<int>(i);
        std::wstring name;
        for (const auto& vehicle : m_fleet)
            if (vehicle.idno == alarm->szDevIDNO)
                name = Gbk(vehicle.name.c_str(), vehicle.name.size());
        EXPECT_EQ(std::wstring(list.GetItemText(row, 0).GetString()), std::to_wstring(i + 1));
        EXPECT_EQ(std::wstring(list.GetItemText(row, 1).GetString()), name) << i;
        EXPECT_STREQ(list.GetItemText(row, 2).GetString(), PackedTimeText(alarm->nAlarmTime).GetString()) << i;
        EXPECT_STREQ(list.GetItemText(row, 3).GetString(),
                     AlarmKindText(static_cast<int16_t>(alarm->wAlarmType)).GetString())
            << i;
        EXPECT_EQ(std::wstring(list.GetItemText(row, 4).GetString()),
                  Gbk(reinterpret_cast<const char*>(alarm->cValues164), 256))
            << i;
    }

    // "末页": the last page's start row and row count go to the platform.
    m_report->GoToPage(pages);
    const std::string asked = "start row " + std::to_string(21 * (pages - 1)) + ", row count 21";
    ASSERT_TRUE(PumpUntil([&] { return LogHas(m_platform, asked); })) << asked;
    size_t lastTotal = 0;
    const std::vector<std::string> last = Expected(CFakeLogs::kAlarmCommand, 21u * static_cast<uint32_t>(pages - 1),
                                                   lastTotal);
    ASSERT_TRUE(WaitRows(CDlgReport::KindAlarmLog, static_cast<int>(last.size())));
    EXPECT_EQ(m_report->GetCurrentPage(), pages);

    // "跳" with 0 asks nothing.
    size_t before = 0, after = 0;
    LogHas(m_platform, "query alarmlog", &before);
    ::SetDlgItemTextW(m_report->m_hWnd, IDC_REPORT_PAGE, L"0");
    ::SendMessageW(m_report->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_REPORT_JUMP, BN_CLICKED), 0);
    Pump();
    LogHas(m_platform, "query alarmlog", &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m_report->GetCurrentPage(), pages);
}

TEST_F(ReportOverPlatform, UserLogRowsNeverShowPasswordsOrSessions)
{
    m_report->SetSearchEntries({{1, ""}, {2, ""}, {3, ""}});
    m_report->QueryUserLog(kBegin, kEnd, 0, 21);
    ASSERT_TRUE(WaitRows(CDlgReport::KindUserLog, 21));
    CXListCtrl& list = m_report->GetList(CDlgReport::KindUserLog);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::wstring detail = list.GetItemText(row, 3).GetString();
        EXPECT_EQ(detail.find(L"pw-"), std::wstring::npos) << row;
        EXPECT_EQ(detail.find(L"S-"), std::wstring::npos) << row;
    }
    // Every page of the day: the masked ones among them.
    bool masked = false;
    for (int page = 1; page <= m_report->GetPageCount() && !masked; ++page) {
        if (page > 1) {
            m_report->GoToPage(page);
            ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() > 0; }));
        }
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const std::wstring detail = list.GetItemText(row, 3).GetString();
            EXPECT_EQ(detail.find(L"pw-"), std::wstring::npos) << row;
            EXPECT_EQ(detail.find(L"S-"), std::wstring::npos) << row;
            masked = masked || detail.find(L"******") != std::wstring::npos;
        }
    }
    EXPECT_TRUE(masked);
}

TEST_F(ReportOverPlatform, TransparentDataAndVoltageRows)
{
    for (int kind : {CDlgReport::KindTransparent, CDlgReport::KindVoltage}) {
        size_t total = 0;
        const std::vector<std::string> rows = Expected(CFakeLogs::kTransparentCommand, 0, total,
                                                       kind == CDlgReport::KindVoltage ? 1 : 0);
        ASSERT_FALSE(rows.empty());
        ChooseTerminals(3);
        m_report->SetQueryKind(kind);
        m_report->QueryTransparent(kBegin, kEnd, 0, 21);
        ASSERT_TRUE(WaitRows(kind, static_cast<int>(rows.size())));
        CXListCtrl& list = m_report->GetList(kind);
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            const TransparentDataRecord* head = reinterpret_cast<const TransparentDataRecord*>(rows[i].data());
            const uint8_t* data = reinterpret_cast<const uint8_t*>(rows[i].data()) + sizeof(TransparentDataRecord);
            const uint32_t length = static_cast<uint32_t>(rows[i].size() - sizeof(TransparentDataRecord));
            const CString want = kind == CDlgReport::KindVoltage ? VoltageText(data, length)
                                                                 : HexBytesText(data, length);
            EXPECT_STREQ(list.GetItemText(static_cast<int>(i), 1).GetString(),
                         RowSystemTimeText(head->wTime).GetString());
            EXPECT_STREQ(list.GetItemText(static_cast<int>(i), 2).GetString(), want.GetString()) << kind << "/" << i;
        }
        m_report->OnCountMessage(0);
    }
}

TEST_F(ReportOverPlatform, ASecondSearchWhileTheFirstIsHeldShowsOnlyItsOwnRows)
{
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_platform.Hold(4, CFakeLogs::kAlarmCommand, release);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(m_platform, "query alarmlog"); }));
    m_platform.Hold(4, CFakeLogs::kAlarmCommand, nullptr);
    // Only the online notices: every row of the answer is one.
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 17);
    ::SetEvent(release);
    CXListCtrl& list = m_report->GetList(CDlgReport::KindAlarmLog);
    ASSERT_TRUE(WaitRows(CDlgReport::KindAlarmLog, 3));
    // Late rows of the first search would arrive now.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1500;) {
        Pump();
        Sleep(20);
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    for (int row = 0; row < list.GetItemCount(); ++row)
        EXPECT_STREQ(list.GetItemText(row, 3).GetString(), L"上线") << row;
    EXPECT_EQ(m_report->GetPageCount(), 1);
    ::CloseHandle(release);
}

TEST_F(ReportOverPlatform, ARefusedQueryShowsItsFailure)
{
    m_platform.Refuse(4, CFakeLogs::kAlarmCommand, 5);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(PumpUntil([&] { return PagesText(m_report->m_hWnd).rfind(L"查询失败 ", 0) == 0; }));
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 0);
}

TEST_F(ReportOverPlatform, HostileRowsAreCutAndShown)
{
    m_platform.SetHostileLogs(true);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(WaitRows(CDlgReport::KindAlarmLog, 21));
    CXListCtrl& alarms = m_report->GetList(CDlgReport::KindAlarmLog);
    for (int row = 0; row < alarms.GetItemCount(); ++row)
        EXPECT_LE(alarms.GetItemText(row, 4).GetLength(), 256) << row;
    m_report->SetQueryKind(CDlgReport::KindTransparent);
    m_report->QueryTransparent(kBegin, kEnd, 0, 21);
    ASSERT_TRUE(WaitRows(CDlgReport::KindTransparent, 1));
    CXListCtrl& data = m_report->GetList(CDlgReport::KindTransparent);
    for (int row = 0; row < data.GetItemCount(); ++row)
        EXPECT_LE(data.GetItemText(row, 2).GetLength(), 10164 * 3) << row;
}
// A server that answers a page with 5,000 rows: the page takes its 21, the rest is dropped and the page
// says how many; the user log and the transparent data alike.
TEST_F(ReportOverPlatform, AnOversizedAnswerFillsOnlyItsPageAndSaysTheRestWasDropped)
{
    m_platform.SetLogPageRows(5000);
    const struct {
        int kind, family;
    } kinds[] = {{CDlgReport::KindAlarmLog, CReportQueries::FamilyAlarm},
                 {CDlgReport::KindUserLog, CReportQueries::FamilyUserLog},
                 {CDlgReport::KindTransparent, CReportQueries::FamilyTransparent}};
    for (const auto& k : kinds) {
        if (k.kind == CDlgReport::KindUserLog) {
            m_report->SetSearchEntries({{1, ""}, {2, ""}, {3, ""}});
            m_report->QueryUserLog(kBegin, kEnd, 0, 21);
        } else if (k.kind == CDlgReport::KindAlarmLog) {
            ChooseTerminals(3);
            m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
        } else {
            ChooseTerminals(3);
            m_report->SetQueryKind(k.kind);
            m_report->QueryTransparent(kBegin, kEnd, 0, 21);
        }
        EXPECT_FALSE(NoticeShown()) << "a new page starts without a notice";
        ASSERT_TRUE(PumpWhileRowsCome([&] {
            return !m_report->GetQueries().IsAnswering(k.family) && m_report->GetDroppedRows() == 5000 - 21;
        })) << k.kind
            << ": " << m_report->GetList(k.kind).GetItemCount() << " rows, " << m_report->GetDroppedRows()
            << " dropped";
        Pump();
        EXPECT_EQ(m_report->GetList(k.kind).GetItemCount(), 21) << k.kind;
        EXPECT_FALSE(m_report->IsAnswerCut());
        // A family whose count is less than a page: its 21 rows belie the count, which the notice says.
        const uint32_t total = m_report->GetTotalRows();
        EXPECT_EQ(m_report->IsCountAtOdds(), total < 21) << k.kind;
        EXPECT_EQ(Notice(), total < 21 ? L"行数与计数 " + std::to_wstring(total) + L" 不符"
                                       : std::wstring(L"超出本页的 4979 行已丢弃"))
            << k.kind;
        EXPECT_TRUE(NoticeShown());
    }
    // An answer as asked again: no notice.
    m_platform.SetLogPageRows(0);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_report->GetQueries().IsAnswering(CReportQueries::FamilyAlarm); }));
    Pump();
    EXPECT_EQ(m_report->GetDroppedRows(), 0u);
    EXPECT_FALSE(NoticeShown());
}

// An answer that never ends is cut once it has brought its bound of rows beyond the page: the client
// closes it (the platform's stream ends), the page keeps its 21 rows and says the answer was cut.
// A finite answer as long as that is cut the same way and told the same: cut, not endless.
TEST_F(ReportOverPlatform, AnAnswerWithoutEndIsCutAtItsBoundWithANotice)
{
    for (uint32_t rows : {CFakePlatform::kEndlessLogRows, 100000u}) {
        SCOPED_TRACE(rows);
        m_platform.SetLogPageRows(rows);
        size_t answersBefore = 0;
        LogHas(m_platform, "log answer of ", &answersBefore);
        ChooseTerminals(3);
        m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
        ASSERT_TRUE(PumpWhileRowsCome([&] { return m_report->IsAnswerCut(); }))
            << m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount() << " rows";
        EXPECT_FALSE(m_report->HasRunningQuery());
        ASSERT_TRUE(PumpUntil([&] {
            size_t answers = 0;
            LogHas(m_platform, "log answer of ", &answers);
            return answers > answersBefore;
        })) << "the platform still sends";
        EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 21);
        EXPECT_EQ(m_report->GetDroppedRows(), CReportQueries::kMostRowsBeyondPage);
        EXPECT_EQ(Notice(), L"应答已在 10021 行后截断");
        EXPECT_TRUE(NoticeShown());
    }
}

// A count that lies: the page box and the pages follow the latest count, and the page says that its
// rows and the count disagree, whichever way.
TEST_F(ReportOverPlatform, ACountThatDisagreesWithTheRowsIsToldAndThePagesFollowIt)
{
    size_t total = 0;
    Expected(CFakeLogs::kAlarmCommand, 0, total);
    ASSERT_GT(total, 21u);
    ASSERT_LT(total, 987u) << "the last page of a count of 1000 lies beyond the rows";
    auto ask = [&](int page) {
        if (page == 1) {
            ChooseTerminals(3);
            m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
        } else {
            m_report->GoToPage(page);
        }
        EXPECT_TRUE(PumpUntil([&] { return !m_report->GetQueries().IsAnswering(CReportQueries::FamilyAlarm); }));
        Pump();
    };
    auto pageBox = [&] { return ::ItemText(m_report->m_hWnd, IDC_REPORT_PAGE); };
    // Count 3 with 5,000 rows: the page takes its 21, counts the rest as dropped and says that the
    // count disagrees.
    m_platform.SetLogPageRows(5000);
    m_platform.SetLogCount(3);
    ask(1);
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 21);
    EXPECT_EQ(m_report->GetPageCount(), 1);
    EXPECT_EQ(m_report->GetDroppedRows(), 4979u);
    EXPECT_TRUE(m_report->IsCountAtOdds());
    EXPECT_EQ(Notice(), L"行数与计数 3 不符");
    EXPECT_TRUE(NoticeShown());

    // Count 10,000,000 on the first page, then 5 for the last page it made.
    m_platform.SetLogPageRows(0);
    m_platform.SetLogCount(10000000);
    ask(1);
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 21);
    ASSERT_EQ(m_report->GetPageCount(), 476191);
    EXPECT_FALSE(m_report->IsCountAtOdds());
    EXPECT_FALSE(NoticeShown());
    m_platform.SetLogCount(5);
    ask(476191);
    EXPECT_TRUE(LogHas(m_platform, "start row 9999990, row count 21"));
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 0);
    EXPECT_EQ(PagesText(m_report->m_hWnd), L"总 1 页");
    EXPECT_EQ(m_report->GetCurrentPage(), 1);
    EXPECT_EQ(pageBox(), L"1");
    EXPECT_TRUE(m_report->IsCountAtOdds());
    EXPECT_EQ(Notice(), L"行数与计数 5 不符");
    EXPECT_TRUE(NoticeShown());

    // A count above the rows: the last page it makes comes back empty once the answer ended.
    m_platform.SetLogCount(1000);
    ask(1);
    ASSERT_EQ(m_report->GetPageCount(), 48);
    EXPECT_FALSE(m_report->IsCountAtOdds());
    ask(48);
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 0);
    EXPECT_EQ(m_report->GetCurrentPage(), 48);
    EXPECT_TRUE(m_report->IsCountAtOdds());
    EXPECT_EQ(Notice(), L"行数与计数 1000 不符");

    // A true count again: no notice.
    m_platform.SetLogCount(CFakePlatform::kTrueLogCount);
    ask(1);
    EXPECT_FALSE(m_report->IsCountAtOdds());
    EXPECT_FALSE(NoticeShown());
}

// Rows never come a window message each: a page's rows wait together until the window's thread takes
// them, and go into the list with its drawing held.
TEST_F(ReportOverPlatform, APageReachesTheListInOneBatchWithDrawingHeld)
{
    g_listCalls.clear();
    HWND list = m_report->GetList(CDlgReport::KindAlarmLog).m_hWnd;
    g_listProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordListCalls)));
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    // The whole answer arrives while this thread runs no loop.
    ASSERT_TRUE(WaitFor([&] { return !m_report->GetQueries().IsAnswering(CReportQueries::FamilyAlarm); }));
    int messages = 0;
    MSG msg;
    // The report's own messages (WM_USER + 4097 to + 4101).
    while (::PeekMessageW(&msg, m_report->m_hWnd, WM_USER + 4097, WM_USER + 4101, PM_REMOVE)) {
        ++messages;
        ::DispatchMessageW(&msg);
    }
    ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
    EXPECT_EQ(m_report->GetList(CDlgReport::KindAlarmLog).GetItemCount(), 21);
    EXPECT_EQ(messages, 1) << "rows and count together";
    EXPECT_EQ(g_listCalls, "F" + std::string(21, 'I') + "T");
    EXPECT_GT(m_report->GetPageCount(), 1);
}

// A platform whose device texts are UTF-8, told to the plug-in as the host does: alarm texts and device
// names show whole, a long name continued in the record's extension as the device tree joins it. The
// ANSI code page here (GBK) would read the same bytes as other letters.
class ReportOverUtf8Platform : public ReportOverPlatform {
protected:
    bool Utf8Session() const override { return true; }
};

TEST_F(ReportOverUtf8Platform, AlarmTextsAndDeviceNamesShowWhole)
{
    SetWireTextUtf8(true);
    const struct {
        const char* utf8;
        const wchar_t* name;
    } names[3] = {{"\xE7\xB2\xA4"
                   "A\xC2\xB7"
                   "00031",
                   L"粤A·00031"},
                  {"\xE5\x86\xB7\xE9\x93\xBE\xE8\xBF\x90\xE8\xBE\x93\xE8\xBD\xA6\xE8\xBE\x86\xE7\xB2\xA4"
                   "B\xC2\xB7"
                   "A1234\xE5\x8F\xB7",
                   L"冷链运输车辆粤B·A1234号"},
                  {"\xC3\x96lwagen 3", L"Ölwagen 3"}};
    std::vector<GPSDevInfo> devices;
    std::map<std::string, std::wstring> byNumber;
    for (size_t i = 0; i < 3; ++i) {
        GPSDevInfo device = {};
        strncpy(device.szIDNO, m_fleet[i].idno.c_str(), sizeof(device.szIDNO) - 1);
        const std::string name = names[i].utf8;
        memcpy(device.szName, name.data(), std::min<size_t>(31, name.size()));
        if (name.size() > 31)
            memcpy(device.szNameEx, name.data() + 31, name.size() - 31);
        devices.push_back(device);
        byNumber[m_fleet[i].idno] = names[i].name;
    }
    m_report->SetDevList(devices.data(), static_cast<int>(devices.size()));
    size_t total = 0;
    const std::vector<std::string> rows = Expected(CFakeLogs::kAlarmCommand, 0, total);
    ChooseTerminals(3);
    m_report->QueryAlarmLog(kBegin, kEnd, 0, 21, 0);
    ASSERT_TRUE(WaitRows(CDlgReport::KindAlarmLog, static_cast<int>(rows.size())));
    CXListCtrl& list = m_report->GetList(CDlgReport::KindAlarmLog);
    bool speeding = false;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::wstring text = list.GetItemText(row, 4).GetString();
        // The platform's texts of this day in UTF-8: ASCII ones, and the door, emergency, speeding and
        // voltage alarms in Chinese.
        for (const wchar_t* known : {L"车门打开", L"紧急报警", L"超速报警", L"电压过低"})
            speeding = speeding || text == known;
        for (wchar_t c : text)
            EXPECT_TRUE(c < 0x80 || (c >= 0x4E00 && c <= 0x9FFF)) << row << ": " << static_cast<int>(c);
    }
    EXPECT_TRUE(speeding) << "a Chinese alarm text among the day's";
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::wstring name = list.GetItemText(row, 1).GetString();
        bool known = false;
        for (const auto& entry : byNumber)
            known = known || name == entry.second;
        EXPECT_TRUE(known) << row;
    }
    // The chooser of terminals lists the names whole and searches by the numbers as the records hold them.
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    CDlgSerachUser chooser(panel, panel, 1);
    ASSERT_TRUE(chooser.Create(IDD_SEARCH_USER, panel));
    CTreeCtrl& tree = chooser.GetTree();
    std::vector<std::wstring> shown;
    for (HTREEITEM item = tree.GetChildItem(chooser.GetRootItem()); item; item = tree.GetNextSiblingItem(item))
        shown.push_back(tree.GetItemText(item).GetString());
    EXPECT_EQ(shown, (std::vector<std::wstring>{names[0].name, names[1].name, names[2].name}));
    chooser.DestroyWindow();
}

TEST_F(ReportOverPlatform, TheChooserOfUsersDownloadsThemAndFillsTheList)
{
    CDlgSearchOption* panel = m_report->GetSearchPanel();
    CDlgSerachUser chooser(panel, panel, 0);
    ASSERT_TRUE(chooser.Create(IDD_SEARCH_USER, panel));
    CTreeCtrl& tree = chooser.GetTree();
    const HTREEITEM root = chooser.GetRootItem();
    EXPECT_STREQ(tree.GetItemText(root).GetString(), L"所有用户");
    auto children = [&] {
        std::vector<HTREEITEM> items;
        for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item))
            items.push_back(item);
        return items;
    };
    ASSERT_TRUE(PumpUntil([&] { return children().size() == 6; }));
    EXPECT_TRUE(LogHas(m_platform, "download userlist (6/52)"));
    // The third user's name is GBK on the wire.
    EXPECT_STREQ(tree.GetItemText(children()[2]).GetString(), L"调度员");
    chooser.OnClickTree(children()[1]);
    chooser.OnClickTree(children()[2]);
    ::SendMessageW(chooser.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    CComboBox& chosen = panel->GetChosenList();
    ASSERT_EQ(chosen.GetCount(), 2);
    EXPECT_EQ(chosen.GetItemData(0), 2u);
    EXPECT_EQ(chosen.GetItemData(1), 3u);
    if (chooser.m_hWnd)
        chooser.DestroyWindow();
}
}  // namespace
