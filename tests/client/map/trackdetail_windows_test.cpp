#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/dlgtrackdetail.h"
#include "core/excelexport.h"
#include "excelreadback.h"
#include "langtable.h"
#include "map/mappanelsres.h"
#include "memorydc.h"
#include "pump.h"
#include "tempfolder.h"

namespace {
const COLORREF kBar = RGB(0, 128, 0);
const int kPoints = 30;

// Records the rows the panel asks it to select.
class Parent : public CWnd {
public:
    std::vector<int> selected;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == CDlgTrackDetail::kSelectMessage) {
            selected.push_back(static_cast<int>(wParam));
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
};

// Writes its exports to the test's own file instead of asking for one.
class TestDetail : public CDlgTrackDetail {
public:
    explicit TestDetail(CWnd* parent) : CDlgTrackDetail(parent) {}
    std::wstring exportPath;
    int exports = 0;
    // The list's notices: rows whose state changed and cells it asked texts for.
    std::vector<int> changedRows;
    int cellsAsked = 0;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        if (code == LVN_ITEMCHANGED)
            changedRows.push_back(reinterpret_cast<NMLISTVIEW*>(lParam)->iItem);
        if (code == LVN_GETDISPINFOW || code == LVN_GETDISPINFOA)
            ++cellsAsked;
        return CDlgTrackDetail::OnNotify(wParam, lParam, pResult);
    }

protected:
    void ExportList(CListCtrl* list, const CString& sheetName) override
    {
        ++exports;
        const int columns = static_cast<int>(::SendMessageW(
            reinterpret_cast<HWND>(::SendMessageW(list->GetSafeHwnd(), LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
        WriteExcelFile(exportPath.c_str(), sheetName, ReadListForExcel(list, columns - 2));
    }
};

// A bus with 30 points: speed 60 km/h, fuel rising, the odometer 10 km + 100 m a point except that it
// falls back by 1 km at point 20; point 7 a long stop.
class TrackDetailWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring path = m_temp.File(L"english.ini");
        TempFolder::WriteFile(path, "[STRING]\r\n35017=Track\r\n39631=Mileage\r\n20007=Speed\r\n");
        CLangTable::GetInstance()->SetLanguageFile(path.c_str());
        CDevStore& store = CDevStore::GetInstance();
        store.DeleteAll();
        DevTest::MergeRecords(store, {DevTest::MakeRecord(41, "D41", "Bus 41", 1, 4, 1),
                                      DevTest::MakeRecord(42, "D42", "Phone 42", 2, 1, 1)});
        m_points.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            TrackPointRecord& p = m_points[i];
            memset(&p, 0, sizeof p);
            strcpy(p.szDevIdno, "D41");
            p.gps.nValue0 = DevTest::Packed(2026, 12, 15, 8, 0, i);
            p.gps.nStatus = 1u | (1u << 1);
            p.gps.nSpeed = 600u | (static_cast<uint32_t>(1000 + 100 * i) << 14);
            p.gps.nMileage = 10000 + 100 * i - (i >= 20 ? 1000 : 0);
            p.gps.nLongitude = 113500000 + i;
            p.gps.nLatitude = 22500000;
            // The fuel chart reads its word 76 bytes into the record it is given, the GPS block.
            const uint32_t fuel = static_cast<uint32_t>(5000 + 100 * i) << 14;
            memcpy(reinterpret_cast<uint8_t*>(&p.gps) + 76, &fuel, sizeof fuel);
        }
        m_points[7].gps.nStatus |= 1u << 13;
        const int32_t parked = 600;
        memcpy(m_points[7].gps.cValues48 + 4, &parked, sizeof parked);

        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"track", WS_POPUP | WS_VISIBLE, 0, 0, 900, 300, nullptr, nullptr));
        m_detail.SetPointSource([this](int i) -> const TrackPointRecord* {
            return i >= 0 && i < static_cast<int>(m_points.size()) ? &m_points[i] : nullptr;
        });
        ASSERT_TRUE(m_detail.Create(CDlgTrackDetail::IDD, &m_parent));
        m_detail.MoveWindow(0, 0, 900, 300);
        m_detail.ShowWindow(SW_SHOW);
        m_detail.exportPath = m_temp.File(L"track.xls");
    }
    void TearDown() override
    {
        m_detail.DestroyWindow();
        m_parent.DestroyWindow();
        CDevStore::GetInstance().DeleteAll();
    }
    // The messages of a query whose points all arrived, then playback from the first point.
    void Feed(int mode)
    {
        m_detail.SendMessage(CDlgTrackDetail::kVehicleMessage, 41, 0);
        m_detail.SendMessage(CDlgTrackDetail::kTotalMessage, kPoints, 0);
        for (TrackPointRecord& p : m_points)
            m_detail.SendMessage(CDlgTrackDetail::kPointMessage, reinterpret_cast<WPARAM>(&p), 0);
        m_detail.SendMessage(CDlgTrackDetail::kStartMessage, 10000, mode);
        m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, kPoints, 0);
    }
    HWND List() const { return ::GetDlgItem(m_detail.GetSafeHwnd(), IDC_TRACKDETAIL_LIST); }
    std::wstring Cell(int row, int column) const
    {
        wchar_t text[512] = {};
        ListView_GetItemText(List(), row, column, text, 512);
        return text;
    }
    bool Visible(HWND hWnd) const { return ::IsWindowVisible(hWnd) != FALSE; }
    bool TabVisible(int id) const { return Visible(::GetDlgItem(m_detail.GetSafeHwnd(), id)); }
    void ClickTab(int id) { ::SendMessageW(::GetDlgItem(m_detail.GetSafeHwnd(), id), BM_CLICK, 0, 0); }

    TempFolder m_temp;
    std::vector<TrackPointRecord> m_points;
    Parent m_parent;
    TestDetail m_detail{&m_parent};
};

TEST_F(TrackDetailWindowTest, RowsShowThePointsWithTripAndTotalWhateverTheOrderTheyAreDrawnIn)
{
    Feed(0);
    ASSERT_EQ(kPoints, ListView_GetItemCount(List()));
    // Bottom up first, then top down: the same texts.
    std::vector<std::wstring> upward(kPoints), downward(kPoints);
    for (int i = kPoints - 1; i >= 0; --i)
        upward[i] = Cell(i, 3);
    for (int i = 0; i < kPoints; ++i)
        downward[i] = Cell(i, 3);
    EXPECT_EQ(upward, downward);
    const struct {
        int row;
        const wchar_t* mileage;
    } cases[] = {
        {0, L"Mileage:0.00/10.00 km"},  {5, L"Mileage:0.50/10.50 km"},
        {19, L"Mileage:1.90/11.90 km"}, {20, L"Mileage:1.90/11.90 km"},  // the odometer fell by 1 km: nothing added
        {21, L"Mileage:2.00/12.00 km"}, {29, L"Mileage:2.80/12.80 km"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(std::wstring::npos, downward[c.row].find(c.mileage)) << c.row << " " << downward[c.row];
        EXPECT_EQ(std::to_wstring(c.row + 1), Cell(c.row, 0));
        EXPECT_EQ(std::to_wstring(c.row), Cell(c.row, 6));
    }
    // The row state colours the row: the long stop at 7, every other row online.
    for (int i = 0; i < kPoints; ++i)
        EXPECT_EQ(i == 7 ? CStatusListCtrl::StateConfirmedWarning : CStatusListCtrl::StateOnline,
                  m_detail.GetList().GetItemState(i))
            << i;

    // Mode 1: each point's own reading.
    m_detail.SendMessage(CDlgTrackDetail::kStartMessage, 10000, 1);
    EXPECT_EQ(0, ListView_GetItemCount(List()));  // emptied until rows are pushed again
    m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, kPoints, 0);
    EXPECT_NE(std::wstring::npos, Cell(20, 3).find(L"Mileage:11.00 km"));
}

TEST_F(TrackDetailWindowTest, PositionSelectsTheRowAndAClickedRowAsksForItsPoint)
{
    Feed(0);
    m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, 12, reinterpret_cast<LPARAM>(&m_points[12]));
    EXPECT_EQ(12, ListView_GetNextItem(List(), -1, LVNI_SELECTED));
    m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, 3, reinterpret_cast<LPARAM>(&m_points[3]));
    EXPECT_EQ(3, ListView_GetNextItem(List(), -1, LVNI_SELECTED));

    RECT r = {};
    ListView_GetItemRect(List(), 5, &r, LVIR_BOUNDS);
    const LPARAM at = MAKELPARAM(40, (r.top + r.bottom) / 2);
    ::SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(List(), WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(PumpUntil([&] { return !m_parent.selected.empty(); }));
    EXPECT_EQ(std::vector<int>{5}, m_parent.selected);

    // Released points: the list empties and nothing is read from them any more.
    m_detail.SendMessage(CDlgTrackDetail::kReleaseMessage, 0, 0);
    EXPECT_EQ(0, ListView_GetItemCount(List()));
    m_points.clear();
    m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, 3, 0);
    EXPECT_EQ(L"", Cell(1, 0));
}

// A track of 100,000 rows: the played position moves the selection from one row to another and the
// list draws the rows in view, whatever the number of rows.
TEST_F(TrackDetailWindowTest, PositionOverALongTrackTouchesOnlyTheRowsInView)
{
    const int kRows = 100000;
    m_detail.SetPointSource([this](int i) -> const TrackPointRecord* {
        return i >= 0 && i < kRows ? &m_points[i % kPoints] : nullptr;
    });
    m_detail.SendMessage(CDlgTrackDetail::kStartMessage, 10000, 1);
    m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, kRows, 0);
    ASSERT_EQ(kRows, ListView_GetItemCount(List()));
    for (int played : {50000, kRows - 1}) {
        m_detail.changedRows.clear();
        m_detail.cellsAsked = 0;
        m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, played, 0);
        ::UpdateWindow(List());
        EXPECT_EQ(played, ListView_GetNextItem(List(), -1, LVNI_SELECTED));
        EXPECT_EQ(-1, ListView_GetNextItem(List(), played, LVNI_SELECTED));
        EXPECT_EQ(played, ListView_GetNextItem(List(), -1, LVNI_FOCUSED));
        // The row selected before and the row selected now change; never every row at once.
        for (int row : m_detail.changedRows)
            EXPECT_TRUE(row == played || row == 50000) << played << ": row " << row;
        const int perPage = ListView_GetCountPerPage(List());
        EXPECT_LE(m_detail.cellsAsked, 4 * (perPage + 2) * TrackDetailTexts::kColumns) << played;
    }
}

// Counts the row counts the list is given.
int g_rowCountsGiven = 0;
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK CountingListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LVM_SETITEMCOUNT)
        ++g_rowCountsGiven;
    return CallWindowProcW(g_listProc, hWnd, message, wParam, lParam);
}

// Fast mode pushes a batch of rows a slice: the counts that come close together reach the list as one,
// the latest; the played position and an export see every row pushed so far.
TEST_F(TrackDetailWindowTest, RowCountsInQuickSuccessionReachTheListAsOne)
{
    const int kRows = 50000;
    m_detail.SetPointSource([this](int i) -> const TrackPointRecord* {
        return i >= 0 && i < kRows ? &m_points[i % kPoints] : nullptr;
    });
    g_listProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(List(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingListProc)));
    g_rowCountsGiven = 0;
    m_detail.SendMessage(CDlgTrackDetail::kStartMessage, 10000, 1);
    const int before = g_rowCountsGiven;  // emptying the list is one
    for (int rows = 1000; rows <= kRows; rows += 1000)
        m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, rows, 0);
    EXPECT_LE(g_rowCountsGiven - before, 2);
    EXPECT_TRUE(PumpUntil([&] { return ListView_GetItemCount(List()) == kRows; }));
    EXPECT_LE(g_rowCountsGiven - before, 3);

    // A count still waiting is given before the position that needs it.
    m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, kRows + 1000, 0);
    m_detail.SendMessage(CDlgTrackDetail::kRowCountMessage, kRows + 2000, 0);
    m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, kRows + 1999, 0);
    EXPECT_EQ(kRows + 2000, ListView_GetItemCount(List()));
    EXPECT_EQ(kRows + 1999, ListView_GetNextItem(List(), -1, LVNI_SELECTED));
    ::SetWindowLongPtrW(List(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
}

TEST_F(TrackDetailWindowTest, TabsAndTheVehicleTypeChooseWhatIsShown)
{
    CDlgTrackDetail& d = m_detail;
    // At start the list alone, the chart tabs hidden.
    EXPECT_TRUE(Visible(List()));
    EXPECT_FALSE(TabVisible(IDC_TRACKDETAIL_TAB_SPEED));
    EXPECT_FALSE(TabVisible(IDC_TRACKDETAIL_TAB_OIL));
    d.SendMessage(CDlgTrackDetail::kVehicleMessage, 41, 0);
    EXPECT_TRUE(TabVisible(IDC_TRACKDETAIL_TAB_SPEED));
    EXPECT_TRUE(TabVisible(IDC_TRACKDETAIL_TAB_OIL));
    const struct {
        int tab;
        bool list, speed, oil;
    } cases[] = {{IDC_TRACKDETAIL_TAB_SPEED, false, true, false},
                 {IDC_TRACKDETAIL_TAB_OIL, false, false, true},
                 {IDC_TRACKDETAIL_TAB_LIST, true, false, false}};
    for (const auto& c : cases) {
        ClickTab(c.tab);
        EXPECT_EQ(c.list, Visible(List())) << c.tab;
        EXPECT_EQ(c.speed, Visible(d.GetSpeedChart().GetSafeHwnd())) << c.tab;
        EXPECT_EQ(c.oil, Visible(d.GetOilChart().GetSafeHwnd())) << c.tab;
    }
    // Another type of vehicle while a chart shows: the chart tabs go and the list comes back.
    ClickTab(IDC_TRACKDETAIL_TAB_OIL);
    d.SendMessage(CDlgTrackDetail::kVehicleMessage, 42, 0);
    EXPECT_FALSE(TabVisible(IDC_TRACKDETAIL_TAB_SPEED));
    EXPECT_FALSE(TabVisible(IDC_TRACKDETAIL_TAB_OIL));
    EXPECT_TRUE(Visible(List()));
    EXPECT_EQ(CDlgTrackDetail::kTabList, d.GetActiveTab());
}

TEST_F(TrackDetailWindowTest, ChartsDrawTheBarsUpToThePlayedPoint)
{
    Feed(0);
    ClickTab(IDC_TRACKDETAIL_TAB_SPEED);
    m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, 10, 0);
    for (CTrendChartWnd* chart : {static_cast<CTrendChartWnd*>(&m_detail.GetSpeedChart()),
                                  static_cast<CTrendChartWnd*>(&m_detail.GetOilChart())}) {
        SCOPED_TRACE(chart == &m_detail.GetSpeedChart() ? "speed" : "fuel");
        RECT c = {};
        chart->GetClientRect(&c);
        ASSERT_GT(c.right, 200);
        const CTrendChartWnd::Plot p = CTrendChartWnd::GetPlot(c);
        MemoryDC dc(c.right, c.bottom, RGB(1, 2, 3));
        chart->Draw(dc.dc());
        for (int i : {1, 5, 10})
            EXPECT_EQ(kBar, dc.Pixel(20 + i * (p.x1 - p.x0) / kPoints, p.y2 - 2)) << i;
        for (int i : {11, 20, 29})
            EXPECT_NE(kBar, dc.Pixel(20 + i * (p.x1 - p.x0) / kPoints, p.y2 - 2)) << i;
    }
    // Released: no bars at all.
    m_detail.SendMessage(CDlgTrackDetail::kReleaseMessage, 0, 0);
    RECT c = {};
    m_detail.GetSpeedChart().GetClientRect(&c);
    const CTrendChartWnd::Plot p = CTrendChartWnd::GetPlot(c);
    MemoryDC dc(c.right, c.bottom, RGB(1, 2, 3));
    m_detail.GetSpeedChart().Draw(dc.dc());
    EXPECT_NE(kBar, dc.Pixel(20 + (p.x1 - p.x0) / kPoints, p.y2 - 2));

    // Fast mode: the whole track at once.
    m_detail.SendMessage(CDlgTrackDetail::kTotalMessage, kPoints, 0);
    std::vector<TrackPointRecord*> all;
    for (TrackPointRecord& point : m_points)
        all.push_back(&point);
    m_detail.SetChartPoints(all);
    m_detail.SendMessage(CDlgTrackDetail::kPositionMessage, kPoints - 1, 0);
    MemoryDC fast(c.right, c.bottom, RGB(1, 2, 3));
    m_detail.GetSpeedChart().Draw(fast.dc());
    EXPECT_EQ(kBar, fast.Pixel(20 + 29 * (p.x1 - p.x0) / kPoints, p.y2 - 2));
}

TEST_F(TrackDetailWindowTest, ExportWritesTheRowsToASheet)
{
    Feed(0);
    m_detail.SendMessage(CDlgTrackDetail::kExportMessage, 0, 0);
    ASSERT_EQ(1, m_detail.exports);
    ReadBack book = ReadWorkbook(m_detail.exportPath);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(L"Track", book.sheet);
    for (int row : {0, 7, 20, 29}) {
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(Cell(row, column), book.cells[std::make_pair(row + 1, column)]) << row << " " << column;
    }
    EXPECT_EQ(0u, book.cells.count(std::make_pair(1, 6)));  // the id and state columns stay out
    EXPECT_EQ(0u, book.cells.count(std::make_pair(kPoints + 1, 0)));
}
}  // namespace
