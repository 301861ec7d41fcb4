// The fuel calibration page under Xvfb against the real linkdesk and the fake platform's fuel tables.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "adminplatform.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "admin/dlgoilpage.h"
#include "admin/dlgoilvalue.h"
#include "devices/dlgselectdevices.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langfile.h"
#include "linkdesk.h"
#include "pump.h"
#include "windowtext.h"

namespace {

class ProbeStat : public CDlgOilStat {
public:
    std::vector<int> alerts;
    std::vector<int> chosen;  // what the device choice answers
    bool realChooser = false;  // the page's own chooser, run modally, instead

    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }

protected:
    bool ChooseDevices(std::vector<int>& ids) override
    {
        if (realChooser)
            return CDlgOilStat::ChooseDevices(ids);
        ids = chosen;
        return true;
    }
};

class ProbePage : public CDlgOilPage {
public:
    int closed = 0;
    ProbeStat* Stat() { return static_cast<ProbeStat*>(GetStatPanel()); }
    void ClosePage(int result) override { closed = result; }

protected:
    CDlgOilStat* MakeStatPanel() override { return new ProbeStat; }
};

// Cancels the device chooser once it is the enabled modal window in front (its owner disabled), once.
class ChooserCancel {
public:
    ChooserCancel() : m_timer(SetTimer(nullptr, 0, 20, Tick)) { s_cancelled = 0; }
    ~ChooserCancel() { KillTimer(nullptr, m_timer); }
    static int Cancelled() { return s_cancelled; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_cancelled)
            return;
        HWND front = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL {
                HWND owner = GetWindow(window, GW_OWNER);
                if (!IsWindowVisible(window) || !IsWindowEnabled(window) || !owner || IsWindowEnabled(owner) ||
                    !dynamic_cast<CDlgSelectDevices*>(CWnd::FromHandlePermanent(window)))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&front));
        if (!front)
            return;
        ++s_cancelled;
        PostMessageW(front, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(front, IDCANCEL)));
    }

    inline static int s_cancelled = 0;
    UINT_PTR m_timer;
};

std::wstring Item(HWND dlg, int id)
{
    return ::ItemText(dlg, id);
}

std::string Field(const std::string& record, size_t offset, size_t width)
{
    std::string f = record.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

class FuelPage : public testing::Test {
protected:
    static void SetUpTestSuite() { StartAdminPlatform(platform, 12); }
    static void TearDownTestSuite() { StopAdminPlatform(platform); }
    void TearDown() override
    {
        platform->Refuse(6, 54, 0);
        platform->Refuse(6, 56, 0);
        platform->Hold(6, 56, nullptr);
        if (page.GetSafeHwnd())
            page.DestroyWindow();
    }
    // The page made and its download ended.
    bool Open()
    {
        if (!page.Create(CDlgOilPage::IDD, nullptr))
            return false;
        page.ShowWindow(SW_SHOW);
        return PumpUntil([&] { return !page.Stat()->IsDownloading(); });
    }
    const CFakeFleet::Vehicle& Vehicle(size_t index) { return vehicles.at(index); }
    // The vehicle chosen in the tree panel, as the operator clicks it.
    bool Choose(size_t index)
    {
        CDragCheckTreeCtrl& tree = page.GetTreePanel().GetTree();
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree, Vehicle(index).nId);
        if (!item || !tree.SelectItem(item))
            return false;
        Pump();
        return page.Stat()->GetDeviceId() == Vehicle(index).nId;
    }
    // The page opened with the fuel tables' download held until `release` is set, the vehicle chosen
    // while its record is still on the way.
    bool OpenWhileRecordsHeld(HANDLE release, size_t index)
    {
        platform->Hold(6, 56, release);
        if (!page.Create(CDlgOilPage::IDD, nullptr))
            return false;
        page.ShowWindow(SW_SHOW);
        return Choose(index) && page.Stat()->IsDownloading();
    }
    std::vector<std::pair<std::wstring, std::wstring>> Table()
    {
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        for (const FuelPoint& p : page.Stat()->GetRows())
            rows.emplace_back(static_cast<LPCWSTR>(p.strScale), static_cast<LPCWSTR>(p.strVolume));
        return rows;
    }
    // Every number of the fleet, in ascending byte order.
    std::vector<std::string> SortedNumbers()
    {
        std::vector<std::string> numbers;
        for (const auto& v : vehicles)
            numbers.push_back(v.idno);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    void Click(HWND dlg, int id) { ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void CopyUntouchedWhileItsRecordIsOnTheWay(bool cancel);

    static CFakePlatform* platform;
    std::vector<CFakeFleet::Vehicle> vehicles = platform->Fleet().Vehicles();
    TestLanguage language{10001, 10003, 10034, 10036, 11003, 27086, 27087, 27088, 27089, 27090,
                          27091, 27092, 30022, 30023, 39012, 39664, 39803, 60002, 60003, 69515};
    ProbePage page;
};
CFakePlatform* FuelPage::platform = nullptr;
}  // namespace

TEST_F(FuelPage, DownloadedTablesShowPerDevice)
{
    ASSERT_TRUE(Open());
    HWND stat = page.Stat()->m_hWnd;
    EXPECT_EQ(Item(stat, 1252), L"t60003");
    EXPECT_EQ(page.Stat()->GetRecords().GetCount(), vehicles.size());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(stat, IDOK))) << "no device shown yet";
    // Vehicle 3 carries a seeded table: scales 13, 23, 33, 43; volumes 15, 27, 39, 51; 90 s and 6 l.
    ASSERT_TRUE(Choose(3));
    const std::vector<std::pair<std::wstring, std::wstring>> seeded = {
        {L"13", L"15"}, {L"23", L"27"}, {L"33", L"39"}, {L"43", L"51"}};
    EXPECT_EQ(Table(), seeded);
    EXPECT_EQ(Item(stat, 1196), L"90");
    EXPECT_EQ(Item(stat, 1001), L"6");
    for (int id : {1451, 1004, 1014, IDOK, IDCANCEL})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(stat, id))) << id;
    // Vehicle 1 has no table.
    ASSERT_TRUE(Choose(1));
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(Item(stat, 1196), L"30");
    EXPECT_EQ(Item(stat, 1001), L"2");
    // The group above is no device: the buttons go off, the table stays.
    page.Stat()->SelectDevice(-1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(stat, 1451)));
    EXPECT_TRUE(platform->FuelSets().empty()) << "nothing sent while looking";
}

TEST_F(FuelPage, EditCopyToTwoDevicesAndOkSendsEveryRecordInOrder)
{
    ASSERT_TRUE(Open());
    HWND stat = page.Stat()->m_hWnd;
    ASSERT_TRUE(Choose(0));
    // Vehicle 0: scales 10..40, volumes 12..48. A point through the value dialog, one refused.
    Click(stat, 1451);
    CDlgOilValue* value = page.Stat()->GetValueDlg();
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->IsWindowVisible());
    SetDlgItemTextW(value->m_hWnd, 1000, L"25");
    SetDlgItemTextW(value->m_hWnd, 1001, L"30.5");
    Click(value->m_hWnd, IDOK);
    EXPECT_EQ(Item(value->m_hWnd, 1000), L"") << "emptied for the next point";
    SetDlgItemTextW(value->m_hWnd, 1000, L"20");
    SetDlgItemTextW(value->m_hWnd, 1001, L"20");
    Click(value->m_hWnd, IDOK);
    EXPECT_EQ(page.Stat()->alerts, std::vector<int>{27089});
    EXPECT_EQ(Item(value->m_hWnd, 1000), L"20") << "a refused point stays typed";
    Click(value->m_hWnd, IDCANCEL);
    EXPECT_FALSE(value->IsWindowVisible());
    // The first row deleted; the row now in its place is selected.
    ListView_SetItemState(GetDlgItem(stat, 1257), 0, LVIS_SELECTED, LVIS_SELECTED);
    Click(stat, 1004);
    const std::vector<std::pair<std::wstring, std::wstring>> edited = {
        {L"20", L"24"}, {L"25", L"30.5"}, {L"30", L"36"}, {L"40", L"48"}};
    ASSERT_EQ(Table(), edited);
    EXPECT_EQ(ListView_GetNextItem(GetDlgItem(stat, 1257), -1, LVNI_SELECTED), 0);
    SetDlgItemTextW(stat, 1196, L"45");
    SetDlgItemTextW(stat, 1001, L"7");
    // Copied to vehicles 4 and 5, then everything sent.
    page.Stat()->chosen = {Vehicle(4).nId, Vehicle(5).nId};
    Click(stat, 1014);
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    EXPECT_EQ(page.closed, IDOK);
    EXPECT_EQ(Item(stat, 1252), L"t39012");
    const auto sets = platform->FuelSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], SortedNumbers());
    for (size_t index : {0u, 4u, 5u}) {
        const std::string record = platform->FuelRecord(Vehicle(index).idno);
        EXPECT_EQ(Field(record, 0, 32), Vehicle(index).idno);
        EXPECT_EQ(Field(record, 40, 512), "20,25,30,40") << index;
        EXPECT_EQ(Field(record, 552, 512), "24,30.5,36,48") << index;
        uint32_t seconds = 0, litres = 0;
        memcpy(&seconds, record.data() + 32, 4);
        memcpy(&litres, record.data() + 36, 4);
        EXPECT_EQ(seconds, 45u);
        EXPECT_EQ(litres, 7u);
    }
    // Vehicle 6 was neither shown nor chosen: its downloaded table went back as it came.
    EXPECT_EQ(platform->FuelRecord(Vehicle(6).idno), CFakePlatform::SeedFuelRecord(6, Vehicle(6).idno));
}

TEST_F(FuelPage, AFailedSendKeepsThePageForAnotherTry)
{
    ASSERT_TRUE(Open());
    HWND stat = page.Stat()->m_hWnd;
    ASSERT_TRUE(Choose(2));
    const size_t before = platform->FuelSets().size();
    platform->Refuse(6, 54, 1);
    Click(stat, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !page.Stat()->IsSending(); }));
    EXPECT_EQ(page.closed, 0);
    EXPECT_EQ(Item(stat, 1252), L"t69515");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(stat, IDOK)));
    EXPECT_EQ(platform->FuelSets().size(), before);
    platform->Refuse(6, 54, 0);
    Click(stat, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    EXPECT_EQ(page.closed, IDOK);
    ASSERT_EQ(platform->FuelSets().size(), before + 1);
    EXPECT_EQ(platform->FuelSets().back(), SortedNumbers());
}

TEST_F(FuelPage, AFailedDownloadSendsOnlyTheTablesTheOperatorChanged)
{
    platform->Refuse(6, 56, 1);
    ASSERT_TRUE(Open());
    HWND stat = page.Stat()->m_hWnd;
    EXPECT_EQ(Item(stat, 1252), L"t60002");
    EXPECT_EQ(page.Stat()->GetRecords().GetCount(), 0u);
    // Vehicle 7 edited, vehicle 8 only looked at: only the edited one is sent.
    ASSERT_TRUE(Choose(7));
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(Item(stat, 1196), L"30");
    EXPECT_EQ(Item(stat, 1001), L"2");
    ASSERT_TRUE(page.Stat()->AddPoint(L"5", L"50"));
    ASSERT_TRUE(page.Stat()->AddPoint(L"9", L"10"));
    EXPECT_FALSE(page.Stat()->AddPoint(L"7", L"60")) << "the table falls";
    ASSERT_TRUE(Choose(8));
    EXPECT_TRUE(Table().empty());
    const std::string eighth = platform->FuelRecord(Vehicle(8).idno);
    const size_t before = platform->FuelSets().size();
    Click(stat, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    const auto sets = platform->FuelSets();
    ASSERT_EQ(sets.size(), before + 1);
    EXPECT_EQ(sets.back(), std::vector<std::string>{Vehicle(7).idno});
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(7).idno), 40, 512), "5,9");
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(7).idno), 552, 512), "50,10");
    EXPECT_EQ(platform->FuelRecord(Vehicle(8).idno), eighth);
}

// A vehicle shown while the download is held shows the defaults; its record, once it arrives, is
// shown instead, and neither leaving it nor OK puts the defaults over it.
TEST_F(FuelPage, AVehicleShownBeforeItsRecordArrivedKeepsItsTable)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(OpenWhileRecordsHeld(release, 3));
    HWND stat = page.Stat()->m_hWnd;
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(Item(stat, 1196), L"30");
    platform->Hold(6, 56, nullptr);
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return !page.Stat()->IsDownloading(); }));
    const std::vector<std::pair<std::wstring, std::wstring>> seeded = {
        {L"13", L"15"}, {L"23", L"27"}, {L"33", L"39"}, {L"43", L"51"}};
    EXPECT_EQ(Table(), seeded);
    EXPECT_EQ(Item(stat, 1196), L"90");
    ASSERT_TRUE(Choose(1));
    Click(stat, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(3).idno), 40, 512), "13,23,33,43");
    CloseHandle(release);
}

TEST_F(FuelPage, DeletingTheLastRowSelectsTheNewLast)
{
    ASSERT_TRUE(Open());
    HWND stat = page.Stat()->m_hWnd;
    ASSERT_TRUE(Choose(9));
    HWND list = GetDlgItem(stat, 1257);
    ASSERT_EQ(ListView_GetItemCount(list), 4);
    ListView_SetItemState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    Click(stat, 1004);
    EXPECT_EQ(ListView_GetItemCount(list), 3);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 2);
    // Without a selection nothing goes.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    Click(stat, 1004);
    EXPECT_EQ(ListView_GetItemCount(list), 3);
}

void FuelPage::CopyUntouchedWhileItsRecordIsOnTheWay(bool cancel)
{
    const std::string seed6 = CFakePlatform::SeedFuelRecord(6, Vehicle(6).idno);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(OpenWhileRecordsHeld(release, 6));
    HWND stat = page.Stat()->m_hWnd;
    EXPECT_TRUE(Table().empty());
    const size_t before = platform->FuelSets().size();
    if (cancel) {
        page.Stat()->realChooser = true;
        {
            ChooserCancel canceller;
            Click(stat, 1014);
            EXPECT_EQ(ChooserCancel::Cancelled(), 1);
        }
        page.Stat()->realChooser = false;
        EXPECT_EQ(page.closed, 0);
        platform->Hold(6, 56, nullptr);
        SetEvent(release);
        ASSERT_TRUE(PumpUntil([&] { return !page.Stat()->IsDownloading(); }));
        ASSERT_TRUE(Choose(6));
        EXPECT_EQ(Table().size(), 4u) << "the record that arrived is shown";
        ASSERT_TRUE(Choose(1));
        Click(stat, IDOK);
    } else {
        page.Stat()->chosen = {Vehicle(11).nId};
        Click(stat, 1014);
    }
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    EXPECT_EQ(page.closed, IDOK);
    ASSERT_EQ(platform->FuelSets().size(), before + 1);
    EXPECT_EQ(platform->FuelRecord(Vehicle(6).idno), seed6);
    if (!cancel) {
        // The chosen vehicle got the table shown: the defaults, no points.
        const std::string eleventh = platform->FuelRecord(Vehicle(11).idno);
        EXPECT_EQ(Field(eleventh, 40, 512), "");
        uint32_t seconds = 0;
        memcpy(&seconds, eleventh.data() + 32, 4);
        EXPECT_EQ(seconds, 30u);
    }
    platform->Hold(6, 56, nullptr);
    SetEvent(release);
    CloseHandle(release);
}

// Copy while the shown vehicle's record is still on the way, its table untouched: the shown vehicle's
// table stays the platform's whether the chooser (the modal dialog in front) is cancelled or returns
// vehicles; the chosen ones get what was shown.
TEST_F(FuelPage, CopyingAnUntouchedTableBeforeItsRecordArrivedAndCancellingLeavesThatRecordAlone)
{
    CopyUntouchedWhileItsRecordIsOnTheWay(true);
}

TEST_F(FuelPage, CopyingAnUntouchedTableBeforeItsRecordArrivedToAVehicleLeavesThatRecordAlone)
{
    CopyUntouchedWhileItsRecordIsOnTheWay(false);
}

// The reverse: a vehicle edited while its record is still on the way keeps the operator's table. The
// record that arrives later neither shows over it nor goes out in its place with OK. (Last in the file:
// it leaves vehicle 3 with a table of its own at the platform.)
TEST_F(FuelPage, AnEditMadeBeforeTheRecordArrivedIsNeverReplaced)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Vehicle 3 edited and left; vehicle 10 edited and still shown when its record comes.
    ASSERT_TRUE(OpenWhileRecordsHeld(release, 3));
    HWND stat = page.Stat()->m_hWnd;
    ASSERT_TRUE(page.Stat()->AddPoint(L"5", L"50"));
    ASSERT_TRUE(page.Stat()->AddPoint(L"9", L"10"));
    SetDlgItemTextW(stat, 1196, L"45");
    ASSERT_TRUE(Choose(10));
    ASSERT_TRUE(page.Stat()->AddPoint(L"2", L"4"));
    platform->Hold(6, 56, nullptr);
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return !page.Stat()->IsDownloading(); }));
    const std::vector<std::pair<std::wstring, std::wstring>> ten = {{L"2", L"4"}};
    EXPECT_EQ(Table(), ten);
    ASSERT_TRUE(Choose(3));
    const std::vector<std::pair<std::wstring, std::wstring>> three = {{L"5", L"50"}, {L"9", L"10"}};
    EXPECT_EQ(Table(), three);
    EXPECT_EQ(Item(stat, 1196), L"45");
    // An untouched vehicle shows what arrived for it.
    ASSERT_TRUE(Choose(6));
    EXPECT_EQ(Table().size(), 4u);
    Click(stat, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return page.closed != 0; }));
    EXPECT_EQ(page.closed, IDOK);
    EXPECT_TRUE(page.Stat()->alerts.empty());
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(3).idno), 40, 512), "5,9");
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(3).idno), 552, 512), "50,10");
    uint32_t seconds = 0;
    memcpy(&seconds, platform->FuelRecord(Vehicle(3).idno).data() + 32, 4);
    EXPECT_EQ(seconds, 45u);
    EXPECT_EQ(Field(platform->FuelRecord(Vehicle(10).idno), 40, 512), "2");
    EXPECT_EQ(platform->FuelRecord(Vehicle(6).idno), CFakePlatform::SeedFuelRecord(6, Vehicle(6).idno));
    CloseHandle(release);
}
