// The track-in-fence dialog over the real linkdesk and the fake platform: the visits of the ticked
// vehicles to an area over a day, the second OK that stops, and a refused query.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devtreefakes.h"
#include "map/dlgfencetrackquery.h"
#include "devices/dlgvehiclepicker.h"
#include "fakegeoqueries.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fleetstore.h"
#include "map/geoqueryres.h"
#include "langtable.h"
#include "loggedinsuite.h"
#include "map/mappanelsres.h"
#include "maptestpump.h"
#include "waitfor.h"
#include "core/resulttext.h"

namespace {

class TestFence : public CDlgFenceTrackQuery {
public:
    using CDlgFenceTrackQuery::CDlgFenceTrackQuery;
    std::vector<int> messages;
    std::vector<std::wstring> texts;
    int rowMessages = 0;
    void SetMaxRows(uint32_t most) { m_nMaxRows = most; }
    uint32_t GetMaxRows() const { return m_nMaxRows; }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == CFenceTrackQuery::kRowMessage)
            ++rowMessages;
        return CDlgFenceTrackQuery::OnAppMessage(message, wParam, lParam, pResult);
    }

protected:
    void ShowMessage(int textId) override { messages.push_back(textId); }
    void ShowText(const CString& text) override { texts.push_back(text.GetString()); }
};

const SYSTEMTIME kDayStart = FakeLoggedIn::Time(2026, 12, 14, 0, 0, 0);
const SYSTEMTIME kDayEnd = FakeLoggedIn::Time(2026, 12, 14, 23, 59, 59);

std::string List(const std::vector<double>& values)
{
    std::string list;
    for (double v : values) {
        char text[32];
        snprintf(text, sizeof text, "%f", v);
        list += (list.empty() ? "" : ",") + std::string(text);
    }
    return list;
}

std::wstring Text(int id) { return CLangTable::GetInstance()->GetString(id); }

std::wstring Cell(CListCtrl& list, int row, int column) { return list.GetItemText(row, column).GetString(); }

// "%04d-%02d-%02d %02d:%02d:%02d" of a packed time, read here bit by bit.
std::wstring PackedText(uint32_t packed)
{
    wchar_t text[32];
    _snwprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", 2000 + (packed & 0x3F), (packed >> 6) & 0xF,
               (packed >> 10) & 0x1F, (packed >> 15) & 0x1F, (packed >> 20) & 0x3F, (packed >> 26) & 0x3F);
    return text;
}

class FenceQueryWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartLoggedInSuite(platform, 6);
    }
    static void TearDownTestSuite()
    {
        StopLoggedInSuite(platform);
    }
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
        ASSERT_TRUE(dialog.Create(CDlgFenceTrackQuery::IDD, &parent));
        dialog.ShowWindow(SW_SHOW);
        // An area of about a kilometre around where the first vehicle is at the day's last point, so
        // that one visit is still under way when the range ends.
        const CFakeFleet fleet = platform->Fleet();
        const CFakeFleet::Vehicle& first = fleet.Vehicles()[0];
        const CFakeRoutes::State end = fleet.Routes().At(first.nRoute, static_cast<uint32_t>(
                                                                           CFakeTracks::Seconds(kDayEnd) - 9));
        const double lon = end.nLongitude / 1e6, lat = end.nLatitude / 1e6;
        query.longitudes = {lon - 0.005, lon + 0.005, lon + 0.005, lon - 0.005};
        query.latitudes = {lat - 0.005, lat - 0.005, lat + 0.005, lat + 0.005};
        query.begin = kDayStart;
        query.end = kDayEnd;
        MapMarkerRecord fence = {};
        fence.nType = 4;
        strcpy(fence.szColor, "00FF00");
        SetFence(fence);
        SetRange(kDayStart, kDayEnd);
    }
    void SetFence(MapMarkerRecord& fence)
    {
        strcpy(fence.szLongitude, List(query.longitudes).c_str());
        strcpy(fence.szLatitude, List(query.latitudes).c_str());
        dialog.SetFence(fence);
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        parent.DestroyWindow();
        DevTreeFake::Pump();
    }
    void SetRange(const SYSTEMTIME& start, const SYSTEMTIME& end)
    {
        for (int id : {IDC_FENCE_START_DATE, IDC_FENCE_START_TIME})
            ::SendDlgItemMessageW(dialog.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        for (int id : {IDC_FENCE_END_DATE, IDC_FENCE_END_TIME})
            ::SendDlgItemMessageW(dialog.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
    }
    void ClickOk() { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    int FenceRequests()
    {
        int n = 0;
        for (const std::string& line : platform->Log())
            if (line.rfind("fence query of ", 0) == 0)
                ++n;
        return n;
    }
    // The fake's own rows for the ticked vehicles, in the order the tree asks for them.
    std::vector<std::string> ExpectedRows(const std::vector<int>& ids)
    {
        std::vector<std::string> rows;
        const CFakeFleet fleet = platform->Fleet();
        for (int id : ids)
            for (const CFakeFleet::Vehicle& v : fleet.Vehicles())
                if (v.nId == id)
                    CFakeGeoQueries::FenceVisits(fleet.Routes(), v.nRoute, static_cast<uint32_t>(id), query,
                                                 [&](const std::string& row) { rows.push_back(row); });
        return rows;
    }

    static CFakePlatform* platform;
    CDialog parent{IDD_FIXED_GPS};
    TestFence dialog;
    CFakeGeoQueries::FenceQuery query;
};
CFakePlatform* FenceQueryWindow::platform = nullptr;

uint32_t U32(const std::string& row, size_t at)
{
    uint32_t v;
    memcpy(&v, row.data() + at, 4);
    return v;
}

}  // namespace

TEST_F(FenceQueryWindow, TickedVehiclesOverADayGiveTheFakesRowsOneWithoutAnExit)
{
    EXPECT_EQ(Text(27009), std::wstring(dialog.GetOkCaption().GetString()));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, IDCANCEL)));
    std::vector<int> ticked;
    ASSERT_NE(nullptr, dialog.GetVehicleTree());
    dialog.GetVehicleTree()->WalkTree(ticked);
    EXPECT_EQ(platform->Fleet().Vehicles().size(), ticked.size()) << "the root starts checked";
    const std::vector<std::string> expected = ExpectedRows(ticked);
    ASSERT_GE(expected.size(), 2u);
    int withoutExit = 0;
    for (const std::string& row : expected)
        withoutExit += U32(row, 8) == 0;
    ASSERT_EQ(1, withoutExit);

    const int before = FenceRequests();
    ClickOk();
    EXPECT_TRUE(dialog.IsQueryRunning());
    EXPECT_EQ(Text(27026), std::wstring(dialog.GetOkCaption().GetString()));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsQueryRunning(); }));
    EXPECT_EQ(Text(27009), std::wstring(dialog.GetOkCaption().GetString()));
    EXPECT_EQ(before + 1, FenceRequests());
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_TRUE(dialog.texts.empty());

    CStatusListCtrl& list = dialog.GetResultList();
    ASSERT_EQ(static_cast<int>(expected.size()), list.GetItemCount());
    const CFakeFleet fleet = platform->Fleet();
    for (int i = 0; i < list.GetItemCount(); ++i) {
        const std::string& row = expected[static_cast<size_t>(i)];
        EXPECT_EQ(std::to_wstring(i + 1), Cell(list, i, 0));
        std::wstring name;
        for (const CFakeFleet::Vehicle& v : fleet.Vehicles())
            if (static_cast<uint32_t>(v.nId) == U32(row, 0))
                name.assign(v.name.begin(), v.name.end());
        EXPECT_EQ(name, Cell(list, i, 1)) << i;
        EXPECT_EQ(PackedText(U32(row, 4)), Cell(list, i, 2)) << i;
        EXPECT_FALSE(Cell(list, i, 3).empty());
        const bool exited = U32(row, 8) != 0;
        EXPECT_EQ(exited ? PackedText(U32(row, 8)) : L"", Cell(list, i, 4)) << i;
        EXPECT_EQ(exited, !Cell(list, i, 5).empty()) << i;
        // Every cell shows whole: its text and the cell's indent fit the column.
        for (int column = 0; column < 6; ++column)
            EXPECT_LE(list.GetStringWidth(Cell(list, i, column).c_str()) + 6, list.GetColumnWidth(column))
                << "row " << i << " column " << column;
    }
    // The area's lists went out as the record holds them, as shape type 0.
    bool logged = false;
    for (const std::string& line : platform->Log())
        logged |= line.find("shape 0, 4 corners: " + std::to_string(expected.size()) + " visits") != std::string::npos;
    EXPECT_TRUE(logged);
}

// The window's thread is busy while the whole answer arrives: the rows wait for it in one batch, not a
// message each, and every one of them is listed.
TEST_F(FenceQueryWindow, AnAnswerThatArrivesWhileTheWindowIsBusyComesInOneBatch)
{
    std::vector<int> ticked;
    dialog.GetVehicleTree()->WalkTree(ticked);
    // Of a few areas along the first vehicle's day, the one it enters most often.
    const CFakeFleet fleet = platform->Fleet();
    const CFakeFleet::Vehicle& first = fleet.Vehicles()[0];
    CFakeGeoQueries::FenceQuery best = query;
    size_t most = 0;
    for (int hour = 1; hour < 24; hour += 2)
        for (double half : {0.002, 0.005, 0.01}) {
            const CFakeRoutes::State at = fleet.Routes().At(
                first.nRoute, static_cast<uint32_t>(CFakeTracks::Seconds(kDayStart) + hour * 3600));
            const double lon = at.nLongitude / 1e6, lat = at.nLatitude / 1e6;
            query.longitudes = {lon - half, lon + half, lon + half, lon - half};
            query.latitudes = {lat - half, lat - half, lat + half, lat + half};
            const size_t rows = ExpectedRows(ticked).size();
            if (rows > most) {
                most = rows;
                best = query;
            }
        }
    query = best;
    MapMarkerRecord fence = dialog.GetFence();
    SetFence(fence);
    const std::vector<std::string> expected = ExpectedRows(ticked);
    ASSERT_GE(expected.size(), 8u);

    ClickOk();
    ASSERT_TRUE(dialog.IsQueryRunning());
    // Not pumped until the end has been posted behind the rows.
    MSG msg;
    const DWORD start = GetTickCount();
    while (!PeekMessageW(&msg, dialog.m_hWnd, CFenceTrackQuery::kStatusMessage, CFenceTrackQuery::kStatusMessage,
                         PM_NOREMOVE)) {
        ASSERT_LT(GetTickCount() - start, 30000u) << "no end";
        Sleep(5);
    }
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsQueryRunning(); }));
    EXPECT_EQ(1, dialog.rowMessages);
    CStatusListCtrl& list = dialog.GetResultList();
    ASSERT_EQ(static_cast<int>(expected.size()), list.GetItemCount());
    for (int i = 0; i < list.GetItemCount(); ++i) {
        EXPECT_EQ(std::to_wstring(i + 1), Cell(list, i, 0));
        EXPECT_EQ(PackedText(U32(expected[static_cast<size_t>(i)], 4)), Cell(list, i, 2)) << i;
    }
    EXPECT_TRUE(dialog.texts.empty()) << (dialog.texts.empty() ? std::string() : std::string(dialog.texts[0].begin(), dialog.texts[0].end()));
}

// A column click orders the visits by that column's texts, again the other way; each row keeps its
// number, and the picked row stays picked wherever it goes.
TEST_F(FenceQueryWindow, AColumnClickOrdersTheVisitsAndThePickMovesWithThem)
{
    ClickOk();
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsQueryRunning(); }));
    CStatusListCtrl& list = dialog.GetResultList();
    const int count = list.GetItemCount();
    ASSERT_GE(count, 3);
    std::vector<std::wstring> rows;  // number, name and entry time of each listed row
    for (int i = 0; i < count; ++i)
        rows.push_back(Cell(list, i, 0) + L"|" + Cell(list, i, 1) + L"|" + Cell(list, i, 2));
    const int picked = count - 1;
    ListView_SetItemState(list.m_hWnd, picked, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = list.m_hWnd;
        click.hdr.idFrom = IDC_FENCE_RESULTS;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = 2;
        dialog.SendMessage(WM_NOTIFY, IDC_FENCE_RESULTS, reinterpret_cast<LPARAM>(&click));
        ASSERT_EQ(count, list.GetItemCount());
        std::vector<std::wstring> now;
        for (int i = 0; i < count; ++i) {
            now.push_back(Cell(list, i, 0) + L"|" + Cell(list, i, 1) + L"|" + Cell(list, i, 2));
            if (i > 0) {
                const std::wstring above = Cell(list, i - 1, 2), here = Cell(list, i, 2);
                EXPECT_TRUE(ascending ? above <= here : above >= here) << i;
            }
        }
        std::vector<std::wstring> same = now, before = rows;
        std::sort(same.begin(), same.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(before, same) << "the rows keep their numbers and texts";
        ASSERT_EQ(1, list.GetSelectedCount());
        EXPECT_EQ(rows[static_cast<size_t>(picked)], now[static_cast<size_t>(list.GetNextItem(-1, LVNI_SELECTED))]);
    }
}

TEST_F(FenceQueryWindow, OkWhileTheQueryRunsStopsItWithNoMessage)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->Hold(4, 18, release);
    ClickOk();
    ASSERT_TRUE(dialog.IsQueryRunning());
    ASSERT_TRUE(PumpUntil([&] { return FenceRequests() >= 0 && dialog.IsQueryRunning(); }));
    ClickOk();
    EXPECT_FALSE(dialog.IsQueryRunning());
    EXPECT_EQ(Text(27009), std::wstring(dialog.GetOkCaption().GetString()));
    platform->Hold(4, 18, nullptr);
    SetEvent(release);
    // Nothing of the stopped query arrives later.
    for (int i = 0; i < 20; ++i)
        DevTreeFake::Pump();
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_TRUE(dialog.texts.empty());
    EXPECT_EQ(0, dialog.GetResultList().GetItemCount());
    CloseHandle(release);
}

TEST_F(FenceQueryWindow, ARefusedQueryShowsTheFailureWithTheServersReason)
{
    platform->Refuse(4, 18, 5);
    ClickOk();
    ASSERT_TRUE(PumpUntil([&] { return !dialog.texts.empty(); }));
    platform->Refuse(4, 18, 0);
    EXPECT_EQ(Text(27033) + GetResultCodeText(5).GetString(), dialog.texts[0]);
    EXPECT_FALSE(dialog.IsQueryRunning());
    EXPECT_EQ(Text(27009), std::wstring(dialog.GetOkCaption().GetString()));
    EXPECT_TRUE(dialog.messages.empty());
}

TEST_F(FenceQueryWindow, NothingIsSentWithoutAVehicleOrWithAnEmptyRange)
{
    const int before = FenceRequests();
    SetRange(kDayEnd, kDayStart);
    ClickOk();
    EXPECT_EQ(std::vector<int>{27029}, dialog.messages);
    EXPECT_FALSE(dialog.IsQueryRunning());

    dialog.messages.clear();
    SetRange(kDayStart, kDayEnd);
    CDragCheckTreeCtrl& tree = dialog.GetVehicleTree()->GetTree();
    tree.SetItemCheckState(tree.GetRootItem(), INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK, TRUE);
    std::vector<int> ticked;
    dialog.GetVehicleTree()->WalkTree(ticked);
    ASSERT_TRUE(ticked.empty());
    ClickOk();
    EXPECT_EQ(std::vector<int>{60020}, dialog.messages);
    EXPECT_FALSE(dialog.IsQueryRunning());
    for (int i = 0; i < 5; ++i)
        DevTreeFake::Pump();
    EXPECT_EQ(before, FenceRequests());
}

namespace {
// The fake answers every fence query with visits that never end, until the test is over.
struct EndlessVisits {
    explicit EndlessVisits(CFakePlatform* p) : platform(p) { platform->SetFenceVisits(CFakePlatform::kEndlessRows); }
    ~EndlessVisits() { platform->SetFenceVisits(0); }
    // How many rows the fake sent before the client ended the answer; -1 while it goes on.
    long long Sent() const
    {
        long long sent = -1;
        for (const std::string& line : platform->Log())
            if (line.rfind("fence answer of ", 0) == 0)
                sent = strtoll(line.c_str() + strlen("fence answer of "), nullptr, 10);
        return sent;
    }
    CFakePlatform* platform;
};
}  // namespace

// An answer that never ends is listed up to the bound: the query is ended there, the answer's
// connection closed, and the operator told how many rows were listed and how many more refused.
TEST_F(FenceQueryWindow, AnEndlessAnswerStopsAtTheBoundWithANotice)
{
    // The product's bound, lowered so that the case lists a few thousand rows, not a hundred thousand.
    EXPECT_EQ(dialog.GetMaxRows(), CFenceTrackQuery::kMaxRows);
    const int most = 3000;
    dialog.SetMaxRows(most);
    EndlessVisits endless(platform);
    ClickOk();
    ASSERT_TRUE(dialog.IsQueryRunning());
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsQueryRunning(); }, 120000));
    EXPECT_EQ(dialog.GetResultList().GetItemCount(), most);
    ASSERT_EQ(dialog.texts.size(), 1u);
    const std::wstring told = dialog.texts[0];
    wchar_t head[200];
    _snwprintf(head, 200, Text(69115).c_str(), most, 0);
    const std::wstring before = head;
    const std::wstring start = before.substr(0, before.find(L'('));
    EXPECT_EQ(told.substr(0, start.size()), start);
    const long long refused = wcstoll(told.c_str() + start.size() + 1, nullptr, 10);
    EXPECT_GE(refused, 1);
    EXPECT_EQ(Text(27009), std::wstring(dialog.GetOkCaption().GetString()));
    EXPECT_TRUE(dialog.messages.empty());
    // The fake saw its answer ended by the client.
    ASSERT_TRUE(PumpUntil([&] { return endless.Sent() >= 0; }));
    EXPECT_GE(endless.Sent(), most + refused);
}

// Pumps in slices of at most 50 ms until `done` holds: draining the queue would list a whole
// answer in one go (the list's timer is always due), and the case would act only after it ended.
bool PumpSlicesUntil(const std::function<bool()>& done, DWORD ms = 30000)
{
    return WaitFor(
        [&] {
        const DWORD start = GetTickCount();
        MSG msg;
        while (GetTickCount() - start < 50 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return done();
        },
        ms);
}

// The fake's log has its answer's end since `logged` lines.
bool AnswerEnded(CFakePlatform* platform, size_t logged)
{
    const auto log = platform->Log();
    for (size_t i = logged; i < log.size(); ++i)
        if (log[i].rfind("fence answer of ", 0) == 0)
            return true;
    return false;
}

// Closing the dialog while an endless answer is listed ends the query: the answer's connection is
// closed at once, not left to flow unseen, and nothing of it is told or listed afterwards.
TEST_F(FenceQueryWindow, ClosingTheDialogEndsARunningQuery)
{
    EndlessVisits endless(platform);
    const size_t logged = platform->Log().size();
    ClickOk();
    ASSERT_TRUE(PumpSlicesUntil([&] { return dialog.GetResultList().GetItemCount() > 0; }));
    ASSERT_TRUE(dialog.IsQueryRunning());
    ASSERT_FALSE(AnswerEnded(platform, logged));
    // The title bar's close, as the dialog manager turns it into Cancel.
    ASSERT_TRUE(dialog.IsWindowEnabled());
    dialog.SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpSlicesUntil([&] { return !dialog.IsWindowVisible(); }));
    EXPECT_FALSE(dialog.IsQueryRunning());
    EXPECT_TRUE(PumpSlicesUntil([&] { return AnswerEnded(platform, logged); }));
    const int listed = dialog.GetResultList().GetItemCount();
    EXPECT_LT(listed, static_cast<int>(CFenceTrackQuery::kMaxRows));
    for (int i = 0; i < 20; ++i)
        DevTreeFake::Pump();
    EXPECT_EQ(dialog.GetResultList().GetItemCount(), listed) << "nothing listed after the close";
    EXPECT_TRUE(dialog.texts.empty());
}

// The dialog destroyed while an endless answer flows (the main window closing) ends the answer's
// connection without waiting on it.
TEST_F(FenceQueryWindow, DestroyingTheDialogEndsARunningQuery)
{
    EndlessVisits endless(platform);
    const size_t logged = platform->Log().size();
    ClickOk();
    ASSERT_TRUE(PumpSlicesUntil([&] { return dialog.GetResultList().GetItemCount() > 0; }));
    ASSERT_FALSE(AnswerEnded(platform, logged));
    const DWORD start = GetTickCount();
    dialog.DestroyWindow();
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_TRUE(PumpSlicesUntil([&] { return AnswerEnded(platform, logged); }));
    EXPECT_TRUE(dialog.texts.empty());
}
