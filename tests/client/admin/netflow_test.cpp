// The traffic dialog under Xvfb against the real linkdesk and the fake platform's traffic blocks.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "adminplatform.h"
#include "cwinapp.h"
#include "devices/devstore.h"
#include "admin/dlgmonthflow.h"
#include "admin/dlgnetflowconfig.h"
#include "admin/dlgnetflowstat.h"
#include "core/excelexport.h"
#include "excelreadback.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langfile.h"
#include "linkdesk.h"
#include "pump.h"
#include "tempfolder.h"
#include "windowtext.h"

namespace {
// Replaces the message box, the clock and the modal correction dialog, so a test can drive the
// whole dialog by messages without a nested message loop ever waiting for a user.
class ProbeNetFlow : public CDlgNetFlowConfig {
public:
    std::vector<int> alerts;
    // SYSTEMTIME runs year, month, weekday, day, hour, so the day here is the 10th of December
    // 2026. The expected number of days until settlement depends on it.
    SYSTEMTIME today = {2026, 12, 2, 10, 12, 0, 0, 0};
    int correction = -1;  // what the correction dialog confirms; -1 cancelled

protected:
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
    SYSTEMTIME GetToday() const override { return today; }
    // A correction of 0 counts as confirmed, because only negative values return false. With the
    // default of -1 the dialog under test sees a cancel.
    bool RunMonthFlowDlg(int& sent) override
    {
        sent = correction;
        return correction >= 0;
    }
};

// Records the finished text instead of an id, because this dialog's Alert takes a string. The
// expected values are therefore the "t<id>" texts of the test language.
class ProbeMonthFlow : public CDlgMonthFlow {
public:
    std::vector<std::wstring> alerts;

protected:
    int Alert(LPCWSTR text) override
    {
        alerts.push_back(text);
        return IDOK;
    }
};

std::wstring Item(HWND dlg, int id)
{
    return ::ItemText(dlg, id);
}

// Exports to a file of the test's own instead of asking for one.
class ProbeNetFlowStat : public CDlgNetFlowStat {
public:
    std::wstring exportPath;

protected:
    // Runs the real list reader and file writer but takes the path from exportPath, so no file
    // chooser opens. The header's item count gives the number of columns, and the last two are
    // left out of the file.
    void ExportList(CListCtrl* list, LPCWSTR sheetName) override
    {
        HWND header = reinterpret_cast<HWND>(::SendMessageW(list->GetSafeHwnd(), LVM_GETHEADER, 0, 0));
        const int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        // A failed ASSERT returns from this function only. The test itself goes on and then fails
        // when it reads the workbook back.
        ASSERT_EQ(S_OK, WriteExcelFile(exportPath.c_str(), sheetName, ReadListForExcel(list, columns - 2)));
    }
};

// The platform is started once for the whole suite, so a block changed by one test stays changed
// for the later ones. Each test that presses OK or sends a correction therefore works on a vehicle
// index of its own: 2, 4, 6, 1 and 3. Keep new tests off those indexes, or seeded values stop
// matching.
class NetFlowDialog : public testing::Test {
protected:
    static void SetUpTestSuite() { StartAdminPlatform(platform); }
    static void TearDownTestSuite() { StopAdminPlatform(platform); }
    // Puts back the normal answers to the read (6, 38) and the set (6, 40). Without this, a
    // refusal test that stops at an ASSERT would make every later test on the shared platform fail
    // too.
    void TearDown() override
    {
        platform->SetMcAnswer(6, 38, CFakeSessionServer::kMcNormal);
        platform->SetMcAnswer(6, 40, CFakeSessionServer::kMcNormal);
    }
    // The vehicle at `index`, opened and read.
    bool Open(ProbeNetFlow& dlg, size_t index)
    {
        const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
        // The id has to be set before Create, because creating the dialog starts the read; no
        // other call here asks for it.
        dlg.SetDeviceId(v.nId);
        if (!dlg.Create(CDlgNetFlowConfig::IDD, nullptr))
            return false;
        // True means only that the dialog went idle in time. A refused read also ends idle, which
        // is why the refusal test can use Open as well.
        return PumpUntil([&] { return !dlg.IsBusy(); });
    }
    static CFakePlatform* platform;
    // Gives each listed id the text "t<id>", which the tests compare with what the controls show.
    // Ids that are only checked as numbers in the alerts, such as 68027, need no entry.
    TestLanguage language{10001, 10002, 10003, 68001, 68022, 68023, 68024, 68025, 68026, 60007, 60012, 61022, 61023,
                          10525, 68031, 68032, 68033, 68034, 68035, 68036, 35017, 39782, 68003, 68004, 68005, 68006};
};
CFakePlatform* NetFlowDialog::platform = nullptr;
}  // namespace

TEST_F(NetFlowDialog, ReadShowsTheBlockAndAnUnchangedSetSendsItBack)
{
    const size_t index = 2;
    const std::string idno = platform->Fleet().Vehicles()[index].idno;
    // The block the platform starts with for this index. It is the reference for the byte
    // comparison at the end, so no earlier test may have altered the vehicle.
    const std::string seeded = CFakePlatform::SeedNetFlowBlock(index);
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, index));
    EXPECT_EQ(Item(dlg.m_hWnd, 1282), L"t68022");
    EXPECT_EQ(Item(dlg.m_hWnd, 1000), L"14.25");
    EXPECT_EQ(Item(dlg.m_hWnd, 1001), L"120.25");
    // What is left of the month: the limit of 500 less the 120.25 used gives 379.75.
    EXPECT_EQ(Item(dlg.m_hWnd, 1002), L"379.75");
    // Today the 10th, settlement day 3 of a 31-day month.
    EXPECT_EQ(Item(dlg.m_hWnd, 1004), L"25");
    EXPECT_EQ(Item(dlg.m_hWnd, 1006), L"102") << "the daily limit 102.5 shown whole";
    EXPECT_EQ(Item(dlg.m_hWnd, 1005), L"500");
    // Settlement day 3 has already passed on the 10th, so the 25 days above run into the next
    // month: 31 - 10 + 3 + 1.
    EXPECT_EQ(Item(dlg.m_hWnd, 1007), L"3");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDOK)));
    // OK with nothing changed: the block goes back byte for byte, 102.5 included.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // SendMessage returns when the set has been started. Its answer arrives through the message
    // loop, so the status text and the platform's block are checked only once the dialog is idle.
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    EXPECT_TRUE(dlg.alerts.empty());
    EXPECT_EQ(Item(dlg.m_hWnd, 1282), L"t68025");
    EXPECT_EQ(platform->NetFlowBlock(idno), seeded);
    dlg.DestroyWindow();
}

// The group boxes and labels paint on the dialog's white body, never filled black.
TEST_F(NetFlowDialog, GroupBoxesAndLabelsAreWhite)
{
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, 2));
    HDC dc = GetDC(dlg.m_hWnd);
    for (int id : {1283, 1286, 1405, 1273, 1288, 1403}) {
        // Sends the colour messages a control's own painting would cause. Both kinds are tried on
        // each id, so it does not matter which one a group box or label uses.
        for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}) {
            const HBRUSH brush = reinterpret_cast<HBRUSH>(
                dlg.SendMessage(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(dlg.m_hWnd, id))));
            // GetObject reads the colour out of the returned brush, which also proves that the
            // dialog handed back a valid GDI object and not null.
            LOGBRUSH colour = {};
            ASSERT_NE(0, GetObjectW(brush, sizeof colour, &colour)) << id;
            EXPECT_EQ(RGB(255, 255, 255), colour.lbColor) << id;
            // The brush fills only the area behind the control. Opaque text is drawn on the DC's
            // background colour, so that has to be white too or the labels would show coloured
            // boxes.
            EXPECT_EQ(RGB(255, 255, 255), GetBkColor(dc)) << id;
        }
    }
    ReleaseDC(dlg.m_hWnd, dc);
    dlg.DestroyWindow();
}

// Changes two fields and checks that the rest of the 108-byte block survives. The dialog has to
// patch the block it read and not build a new one from its controls.
TEST_F(NetFlowDialog, EditedFieldsAreSentAndOpaqueBytesKept)
{
    const size_t index = 4;
    const std::string idno = platform->Fleet().Vehicles()[index].idno;
    const std::string seeded = CFakePlatform::SeedNetFlowBlock(index);
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, index));
    SetDlgItemTextW(dlg.m_hWnd, 1006, L"250");
    SetDlgItemTextW(dlg.m_hWnd, 1007, L"20");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    const std::string kept = platform->NetFlowBlock(idno);
    // Checked with ASSERT because the copy below reads exactly 108 bytes and would run past the
    // end of a shorter string.
    ASSERT_EQ(kept.size(), 108u);
    NetFlowBlock block;
    memcpy(&block, kept.data(), 108);
    EXPECT_EQ(block.fDayLimit, 250.0f);
    EXPECT_EQ(block.fMonthLimit, 500.0f);
    EXPECT_EQ(block.nSettleDay, 20);
    // Bytes 32 to 63 are cOpaque1. The next comparison covers the last 44 bytes, from 64 on: the
    // two usage figures and cOpaque2.
    EXPECT_EQ(kept.substr(32, 32), seeded.substr(32, 32));
    EXPECT_EQ(kept.substr(64), seeded.substr(64));
    dlg.DestroyWindow();
}

// Each case spoils a single field in a fresh dialog and expects exactly one alert and no request.
// Vehicle 6 is therefore still unchanged when the final part turns monitoring off.
TEST_F(NetFlowDialog, OkChecksInOrderWhileMonitoring)
{
    struct Case {
        int field;
        const wchar_t* text;
        int alert;
    } cases[] = {
        {1007, L"0", 68027},
        {1007, L"32", 68027},
        {1005, L"", 68042},
        {1006, L"1024001", 68043},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        ProbeNetFlow dlg;
        ASSERT_TRUE(Open(dlg, 6));
        SetDlgItemTextW(dlg.m_hWnd, c.field, c.text);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        // Handles whatever the click may have posted, so a request that started late would still
        // show up in IsBusy.
        Pump();
        EXPECT_EQ(dlg.alerts, std::vector<int>{c.alert});
        EXPECT_FALSE(dlg.IsBusy()) << "nothing sent";
        dlg.DestroyWindow();
    }
    // Monitoring off: nothing checked, a settlement day of 45 goes out as 1.
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, 6));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog learns of the new choice only by reading
    // the combo box when OK is pressed.
    SendDlgItemMessageW(dlg.m_hWnd, 1281, CB_SETCURSEL, 0, 0);
    SetDlgItemTextW(dlg.m_hWnd, 1007, L"45");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    EXPECT_TRUE(dlg.alerts.empty());
    NetFlowBlock block;
    // The string returned here is a temporary that lives until the end of this statement, so the
    // bytes have to be copied out within it.
    memcpy(&block, platform->NetFlowBlock(platform->Fleet().Vehicles()[6].idno).data(), 108);
    EXPECT_EQ(block.nSettleDay, 1);
    EXPECT_EQ(block.nMonitor, 0);
    dlg.DestroyWindow();
}

TEST_F(NetFlowDialog, RefusalsShowInTheStatusLine)
{
    // Has to be set before Open, since the read goes out while the dialog is being created.
    platform->SetMcAnswer(6, 38, 5);
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, 1));
    // Only the first six characters are compared, which allows further text after the "t68023".
    EXPECT_EQ(Item(dlg.m_hWnd, 1282).compare(0, 6, L"t68023"), 0) << Item(dlg.m_hWnd, 1282);
    // Without a block there is nothing to patch and send back, so OK stays off until a read
    // succeeds.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDOK)));
    platform->SetMcAnswer(6, 38, CFakeSessionServer::kMcNormal);
    // The set is already refused while the next read runs. That read still succeeds, which shows
    // that the two answers are independent.
    platform->SetMcAnswer(6, 40, 7);
    // Command 3 reads again in the open dialog, and the status goes from the refusal to "t68022".
    dlg.SendMessage(WM_COMMAND, 3, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    EXPECT_EQ(Item(dlg.m_hWnd, 1282), L"t68022");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    EXPECT_EQ(Item(dlg.m_hWnd, 1282).compare(0, 6, L"t68026"), 0) << Item(dlg.m_hWnd, 1282);
    // After a refused set the button has its normal caption and is enabled again, so the user can
    // retry without reading first.
    EXPECT_EQ(Item(dlg.m_hWnd, IDOK), L"t60007");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDOK)));
    dlg.DestroyWindow();
}

TEST_F(NetFlowDialog, MonthCorrectionSendsAWholeNumber)
{
    const size_t index = 3;
    const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
    // One value over the limit of 10240, one malformed and one empty. The check runs inside the
    // click, so the alert is there without pumping and nothing is pending.
    for (const wchar_t* refused : {L"10240.5", L"1.2.3", L""}) {
        ProbeMonthFlow dlg;
        dlg.SetDeviceId(v.nId);
        ASSERT_TRUE(dlg.Create(CDlgMonthFlow::IDD, nullptr));
        SetDlgItemTextW(dlg.m_hWnd, 1000, refused);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"t68035"}) << refused;
        EXPECT_FALSE(dlg.IsPending());
        dlg.DestroyWindow();
    }
    ProbeMonthFlow dlg;
    dlg.SetDeviceId(v.nId);
    ASSERT_TRUE(dlg.Create(CDlgMonthFlow::IDD, nullptr));
    SetDlgItemTextW(dlg.m_hWnd, 1000, L"12.5");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // No messages have been pumped since the click, so the request must still be open here.
    EXPECT_TRUE(dlg.IsPending());
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsPending(); }));
    EXPECT_TRUE(dlg.IsConfirmed());
    // The field accepts 12.5 but the correction travels as a whole number, so the fraction is cut
    // off: 12 is sent and the platform's block then holds 12.0.
    EXPECT_EQ(dlg.GetSentValue(), 12);
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"t68031"});
    NetFlowBlock block;
    memcpy(&block, platform->NetFlowBlock(v.idno).data(), 108);
    EXPECT_EQ(block.fUsedThisMonth, 12.0f);
    dlg.DestroyWindow();
}

// The probe answers in place of the correction dialog, so nothing reaches the platform. The new
// figures can only come from the value handed back: 12.00 used and 500 - 12 = 488.00 left.
TEST_F(NetFlowDialog, AfterACorrectionTheFieldsShowTheValueSent)
{
    ProbeNetFlow dlg;
    ASSERT_TRUE(Open(dlg, 5));
    dlg.correction = 12;
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED), 0);
    EXPECT_EQ(Item(dlg.m_hWnd, 1001), L"12.00");
    EXPECT_EQ(Item(dlg.m_hWnd, 1002), L"488.00");
    dlg.DestroyWindow();
}

// Offline vehicles are asked but get no row, while DVS devices (nType 3) are not asked at all.
// That is why the asked count and the expected rows are kept apart.
TEST_F(NetFlowDialog, StatisticsListOnlineDevicesAndNeverAskADvs)
{
    const CFakeFleet fleet = platform->Fleet();
    std::map<int, DevInfoRecord> devices;
    std::vector<std::string> expectedNames, dvs;
    size_t asked = 0;
    for (size_t i = 0; i < fleet.Vehicles().size() && i < 12; ++i) {
        const CFakeFleet::Vehicle& v = fleet.Vehicles()[i];
        CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
        ASSERT_NE(device, nullptr);
        devices[v.nId] = *device->GetDeviceInfo();
        if (v.nType == 3) {
            dvs.push_back(v.idno);
            continue;
        }
        ++asked;
        if (v.bOnline)
            expectedNames.push_back(v.name);
    }
    // The record is a copy of a real one, so only its id is unknown. Counting it would make
    // GetAskedCount one higher than expected.
    devices[999999] = devices.begin()->second;  // gone from the store: skipped
    ASSERT_FALSE(dvs.empty());
    // Together with the check above, this makes sure that the sample holds both a DVS and an
    // offline vehicle. Without them the test would pass while proving nothing.
    ASSERT_LT(expectedNames.size(), asked) << "the fleet's first vehicles hold an offline one";
    // The platform's log already holds reads made by earlier tests, so only entries from this
    // position on are examined.
    const size_t logBefore = platform->Log().size();
    CDlgNetFlowStat dlg;
    dlg.SetDevices(devices);
    ASSERT_TRUE(dlg.Create(CDlgNetFlowStat::IDD, nullptr));
    EXPECT_EQ(dlg.GetAskedCount(), asked);
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetPendingCount() == 0; }));
    CStatusListCtrl& list = dlg.GetList();
    ASSERT_EQ(static_cast<size_t>(list.GetItemCount()), expectedNames.size());
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::string& name = expectedNames[static_cast<size_t>(row)];
        // Widening char by char is right only for ASCII names. The rows are expected in the order
        // of the fleet's vehicles.
        EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(list.GetItemText(row, 0))), std::wstring(name.begin(), name.end()));
        // The month limit, which no other test in the suite changes; they edit only the daily
        // limit, the settlement day and the month's usage.
        EXPECT_EQ(list.GetItemText(row, 4), CString(L"500.00"));
    }
    const std::vector<std::string> log = platform->Log();
    for (size_t i = logBefore; i < log.size(); ++i)
        for (const std::string& number : dvs)
            EXPECT_EQ(log[i].find("netflow read " + number), std::string::npos) << log[i];
    dlg.DestroyWindow();
}

TEST_F(NetFlowDialog, TheStatisticsExportReadsBack)
{
    const CFakeFleet fleet = platform->Fleet();
    std::map<int, DevInfoRecord> devices;
    std::vector<std::string> names;
    // Takes the first four vehicles that are online and not DVS, so each device handed to the
    // dialog ends up as one row.
    for (size_t i = 0; i < fleet.Vehicles().size() && names.size() < 4; ++i) {
        const CFakeFleet::Vehicle& v = fleet.Vehicles()[i];
        if (v.nType == 3 || !v.bOnline)
            continue;
        devices[v.nId] = *CDevStore::GetInstance().FindById(v.nId)->GetDeviceInfo();
        names.push_back(v.name);
    }
    TempFolder folder;
    ProbeNetFlowStat dlg;
    dlg.exportPath = folder.File(L"traffic.xls");
    dlg.SetDevices(devices);
    ASSERT_TRUE(dlg.Create(CDlgNetFlowStat::IDD, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetPendingCount() == 0; }));
    ASSERT_EQ(static_cast<size_t>(dlg.GetList().GetItemCount()), names.size());
    // The export runs inside this SendMessage, so the file is complete when the call returns.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1089, BN_CLICKED), 0);
    ReadBack book = ReadWorkbook(dlg.exportPath);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(L"t35017", book.sheet);
    const wchar_t* const captions[] = {L"t39782", L"t68003", L"t68004", L"t68005", L"t68006"};
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(captions[c], (book.cells[{0, c}])) << c;
    // Asks with count because indexing a map with a missing key would add an empty cell and hide
    // the difference.
    EXPECT_EQ(0u, book.cells.count({0, 5})) << "the hidden columns stay out";
    // Row 0 of the sheet holds the captions, so list row 0 is found in sheet row 1.
    for (int row = 0; row < dlg.GetList().GetItemCount(); ++row) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(std::wstring(dlg.GetList().GetItemText(row, c).GetString()), (book.cells[{row + 1, c}]))
                << row << "," << c;
    }
    std::vector<std::wstring> exported;
    for (size_t row = 1; row <= names.size(); ++row)
        exported.push_back(book.cells[{static_cast<int>(row), 0}]);
    std::vector<std::wstring> expected;
    for (const std::string& n : names)
        expected.push_back(std::wstring(n.begin(), n.end()));
    // Both sides are sorted, so this checks that the same names were exported without relying on
    // their order.
    std::sort(exported.begin(), exported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, exported);
    EXPECT_EQ(L"500.00", (book.cells[{1, 4}]));
    dlg.DestroyWindow();
}
