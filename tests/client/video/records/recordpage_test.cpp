#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "devtesthelpers.h"
#include "fakeplatform.h"
#include "langtable.h"
#include "video/live/liveviewpane.h"
#include "video/records/playbackbar.h"
#include "video/records/playbackpane.h"
#include "video/records/playbacksession.h"
#include "video/records/recordconditionspanel.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordresultspanel.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchpage.h"
#include "video/records/recordsearchtext.h"
#include "video/records/recordtimeaxis.h"
#include "statuslistsort.h"
#include "core/resulttext.h"
#include "bars.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "tapedeck.h"
#include "video/core/videocommands.h"
#include "videotesthelpers.h"
#include "video/live/videownd.h"
#include "windowtext.h"

using VideoTest::PumpUntil;

namespace {
CString Text(int id) { return CString(CLangTable::GetInstance()->GetString(id).c_str()); }

// The conditions panel with its boxes and dialogs answered by the test.
class CTestConditions : public CRecordConditionsPanel {
public:
    using CRecordConditionsPanel::CRecordConditionsPanel;
    std::vector<int> messages;
    std::vector<CString> texts;
    int answer = IDOK;

protected:
    int ShowMessage(int textId, int) override
    {
        messages.push_back(textId);
        return answer;
    }
    void ShowText(LPCWSTR text) override { texts.push_back(text); }
    bool ChooseVehicle(int& deviceId, int& channel) override
    {
        deviceId = chosenId;
        channel = -1;
        return chosenId != 0;
    }

    size_t GetRowLimit() const override { return rowLimit ? rowLimit : CRecordConditionsPanel::GetRowLimit(); }

public:
    // The vehicle the vehicle button's dialog picks; 0: the dialog is cancelled.
    int chosenId = 0;
    // The rows a search lists at most; 0: the panel's own limit.
    size_t rowLimit = 0;
};

class CTestPage : public CRecordSearchPage {
public:
    using CRecordSearchPage::CRecordSearchPage;
    CTestConditions* Conditions() const { return static_cast<CTestConditions*>(GetConditions()); }

protected:
    CRecordConditionsPanel* MakeConditions() override { return new CTestConditions(this); }
};

CFakePlatform* g_platform = nullptr;

class RecordPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_platform = VideoTest::StartRecordPlatform(VideoTest::RecordPlatformOptions(VX_BARS_CLIP), "RECORD");
        ASSERT_NE(nullptr, g_platform);
    }
    static void TearDownTestSuite() { VideoTest::StopRecordPlatform(g_platform); }
    void SetUp() override
    {
        m_host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        m_page = new CTestPage(CWnd::FromHandle(m_host));
        ASSERT_TRUE(m_page->Create(m_page->m_nIDTemplate, CWnd::FromHandle(m_host)));
        m_page->ShowWindow(SW_SHOW);
        ::SetWindowPos(m_page->GetSafeHwnd(), nullptr, 0, 0, 1000, 600, SWP_NOZORDER);
        ASSERT_NE(nullptr, m_page->Conditions());
        ASSERT_NE(nullptr, m_page->GetResults());
        ASSERT_NE(nullptr, m_page->GetPlayback());
        SetDay(14);
    }
    void TearDown() override
    {
        m_page->DestroyWindow();
        delete m_page;
        DestroyWindow(m_host);
    }
    HWND Item(int id) const { return ::GetDlgItem(m_page->Conditions()->GetSafeHwnd(), id); }
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void SetDay(int day, int startSecond = 0, int endSecond = 86399)
    {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 12;
        t.wDay = static_cast<WORD>(day);
        ::SendMessageW(Item(IDC_RECCOND_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        for (auto p : {std::make_pair(IDC_RECCOND_START, startSecond), std::make_pair(IDC_RECCOND_END, endSecond)}) {
            t.wHour = static_cast<WORD>(p.second / 3600);
            t.wMinute = static_cast<WORD>(p.second % 3600 / 60);
            t.wSecond = static_cast<WORD>(p.second % 60);
            ::SendMessageW(Item(p.first), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        }
    }
    const CFakeFleet::Vehicle& Vehicle(int type, bool online, int minChannels)
    {
        static CFakeFleet fleet = g_platform->Fleet();
        for (const auto& v : fleet.Vehicles())
            if (v.nType == type && v.bOnline == online && v.nChannels >= minChannels)
                return v;
        return fleet.Vehicles().front();
    }
    // One whole search of the vehicle at the location.
    void Search(const CFakeFleet::Vehicle& v, int locationRadio)
    {
        m_page->SetVehicle(v.nId, -1);
        Click(locationRadio);
        m_page->Conditions()->OnSearchButton();
        ASSERT_TRUE(m_page->Conditions()->IsSearching() || !m_page->Conditions()->texts.empty());
        ASSERT_TRUE(PumpUntil([&] { return !m_page->Conditions()->IsSearching(); }, 30000));
        VideoTest::Pump();
    }
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < m_page->GetResults()->GetRowCount(); ++i)
            names.push_back(m_page->GetResults()->GetRow(i)->info.szFileName);
        return names;
    }
    // The shortest normal file of channel 1 of at least `seconds` among the rows.
    std::optional<RecordRow> NormalRow(uint32_t seconds)
    {
        std::optional<RecordRow> found;
        for (int i = 0; i < m_page->GetResults()->GetRowCount(); ++i) {
            const std::optional<RecordRow> row = m_page->GetResults()->GetRow(i);
            const uint32_t length = row->info.dwEnd - row->info.dwStart;
            if (row->info.dwChannel == 1 && row->info.dwRecordType == 0 && length >= seconds &&
                (!found || length < found->info.dwEnd - found->info.dwStart))
                found = row;
        }
        return found;
    }
    size_t CountLogged(const std::string& part)
    {
        size_t n = 0;
        for (const auto& line : g_platform->Log())
            n += line.find(part) != std::string::npos;
        return n;
    }
    bool Logged(const std::string& part)
    {
        for (const auto& line : g_platform->Log())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    HWND m_host = nullptr;
    CTestPage* m_page = nullptr;
};

// The axis painted into a memory picture; the colour at a point.
struct AxisPicture {
    explicit AxisPicture(CRecordTimeAxis* axis)
    {
        ::GetClientRect(axis->GetSafeHwnd(), &client);
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(dc, bitmap);
        axis->PaintTo(dc);
    }
    ~AxisPicture()
    {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
    RECT client;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The picture window shows the colour bars as they are on screen.
bool ShowsBars(HWND picture)
{
    RECT client;
    ::GetClientRect(picture, &client);
    HDC dc = ::GetDC(picture);
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP one = ::CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = ::SelectObject(memory, one);
    bool all = client.right > 0 && client.bottom > 0;
    for (const BarSample& s : kBarSamples) {
        ::BitBlt(memory, 0, 0, 1, 1, dc, s.x * client.right / kBarsWidth, s.y * client.bottom / kBarsHeight, SRCCOPY);
        const COLORREF c = ::GetPixel(memory, 0, 0);
        const int seen[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        for (int i = 0; i < 3; ++i)
            all = all && std::abs(seen[i] - s.rgb[i]) <= kColourTolerance + 15;
    }
    ::SelectObject(memory, old);
    ::DeleteObject(one);
    ::DeleteDC(memory);
    ::ReleaseDC(picture, dc);
    return all;
}

int PlayMs(CPlaybackBar* bar)
{
    int t = 0;
    STREAMHUB_PBGetPlayTime(bar->GetSession()->GetHandle(), &t);
    return t;
}

int ReceivedMs(CPlaybackBar* bar)
{
    int t = 0;
    STREAMHUB_PBGetDownTime(bar->GetSession()->GetHandle(), &t);
    return t;
}

// A picture of the asked position presented: while a seek is pending streamhub answers the asked
// position itself, so only a near position of a picture's own counts. The picture plays on from the
// key frame before the position (at most a second before it); a loaded machine may look a few seconds
// later, still far from where the playback was before the seek (two slider steps or more away).
bool PicturedAt(CPlaybackBar* bar, int64_t ms)
{
    const int t = PlayMs(bar);
    return t != ms && t >= ms - 1000 && t <= ms + 5000;
}

// The playback states the bar takes from its queue, in order.
std::vector<WPARAM> g_states;
HWND g_stateOwner = nullptr;
LRESULT CALLBACK KeepStates(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && m->hwnd == g_stateOwner && m->message == WM_PLAYBACK_STATE)
        g_states.push_back(m->wParam);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
}

// The storage server's files of the day, in order; alarm rows as warnings; bars in their rows.
TEST_F(RecordPage, AStorageSearchListsTheDaysFilesWithAlarmsAndBars)
{
    const auto& v = Vehicle(1, true, 2);
    Search(v, IDC_RECCOND_STORAGE);
    std::vector<std::string> expected;
    std::vector<int> types;
    for (const auto& f : g_platform->Recordings().Files(v, 2026, 12, 14, false))
        if (f.fileKind == 2) {
            expected.push_back(f.name);
            types.push_back(f.type);
        }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, RowNames());
    EXPECT_TRUE(Logged("storage search recordings of " + v.idno + " channel -1 type -1 2026-12-14 00:00:00-23:59:59"));
    CRecordResultsPanel* results = m_page->GetResults();
    CTimerListCtrl& list = results->GetFileList();
    ASSERT_EQ(static_cast<int>(expected.size()), list.GetItemCount());
    // The list, held while the rows poured in, is painted again by itself, alarm rows in the warning
    // colour and the others in the normal one.
    EXPECT_TRUE(PumpUntil([&] { return !results->IsListPaintHeld(); }, 5000));
    int alarms = 0, normals = 0;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        const bool alarm = results->GetRow(i)->info.dwRecordType == 1;
        (alarm ? alarms : normals) += 1;
        EXPECT_EQ(alarm ? CStatusListCtrl::StateWarning : CStatusListCtrl::StateNormal, list.GetItemState(i)) << i;
        EXPECT_EQ(alarm ? RGB(255, 0, 0) : RGB(0, 0, 0), list.StateColor(i)) << i;
    }
    EXPECT_GT(alarms, 0);
    EXPECT_GT(normals, 0);

    // Each row's last bar shows its colour.
    CRecordTimeAxis* axis = results->GetAxis();
    ASSERT_NE(nullptr, axis);
    EXPECT_EQ(v.nChannels, axis->GetRows());
    AxisPicture picture(axis);
    const CRecordAxisGeometry g = axis->Geometry();
    const int textMiddle = (g.nRight - 100) / 2;
    int checked = 0;
    for (int row = 0; row < std::min(v.nChannels, 12); ++row) {
        const auto& bars = axis->GetBars(row);
        if (bars.empty())
            continue;
        const auto& bar = bars.back();
        const RECT rect = g.BarRect(row, bar.dwStart, bar.dwEnd);
        EXPECT_EQ(g.nTop + row * g.nRowHeight, rect.top);
        int x = (rect.left + rect.right) / 2;
        if (x > textMiddle - 70 && x < textMiddle + 70)
            x = rect.left + 1;
        if (x >= rect.right)
            continue;
        EXPECT_EQ(bar.dwRecordType == 1 ? 0x000000FFu : 0x0001760Fu, picture.At(x, rect.top + 2)) << row;
        ++checked;
    }
    EXPECT_GT(checked, 0);

    // Bars added after the axis painted ask for another paint.
    HWND axisWnd = axis->GetSafeHwnd();
    ::UpdateWindow(axisWnd);
    RECT dirty{};
    ASSERT_FALSE(::GetUpdateRect(axisWnd, &dirty, FALSE));
    axis->AddRecord(0, 100, 200, 0);
    EXPECT_TRUE(::GetUpdateRect(axisWnd, &dirty, FALSE));
}

// The device lists ".mdv" files; files of several channels name their channels; an offline vehicle
// ends the search with 27033 and the platform's code.
TEST_F(RecordPage, ADeviceSearchNamesTheChannelsOfMultiChannelFiles)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_DEVICE);
    CRecordResultsPanel* results = m_page->GetResults();
    ASSERT_GT(results->GetRowCount(), 0);
    CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
    ASSERT_NE(nullptr, device);
    int multi = 0;
    for (int i = 0; i < results->GetRowCount(); ++i) {
        const std::optional<RecordRow> row = results->GetRow(i);
        const std::string name = row->info.szFileName;
        EXPECT_EQ(".mdv", name.substr(name.size() - 4));
        EXPECT_EQ(v.idno, std::string(row->info.szDevIdno));
        if (row->info.dwChannel != 98)
            continue;
        ++multi;
        const std::vector<int> channels = MaskChannels(ParseMdvChannelMask(row->info.szFileName));
        CString expected;
        if (static_cast<int>(channels.size()) >= v.nChannels)
            expected = Text(27082);
        else
            for (int c : channels)
                expected += device->GetChannelName(c);
        wchar_t shown[256] = {0};
        ListView_GetItemText(results->GetFileList().GetSafeHwnd(), i, 3, shown, 255);
        EXPECT_EQ(expected, CString(shown)) << name;
    }
    EXPECT_GE(multi, 2);

    const auto& off = Vehicle(1, false, 1);
    ASSERT_FALSE(off.bOnline);
    Search(off, IDC_RECCOND_DEVICE);
    ASSERT_EQ(1u, m_page->Conditions()->texts.size());
    EXPECT_EQ(Text(27033) + GetResultCodeText(23), m_page->Conditions()->texts[0]);
    EXPECT_EQ(Text(27009), CString([&] {
                  const std::wstring t = ::WindowText(Item(IDC_RECCOND_SEARCH));
                  return std::wstring(t);
              }().c_str()));
}

// Start not before the end: 27029, the focus on the end picker and nothing sent; the radios' interlocks.
TEST_F(RecordPage, RefusalsAndInterlocks)
{
    const auto& v = Vehicle(1, true, 2);
    m_page->SetVehicle(v.nId, -1);
    ::SetForegroundWindow(m_host);
    SetDay(14, 36000, 36000);
    const size_t logged = g_platform->Log().size();
    m_page->Conditions()->OnSearchButton();
    EXPECT_EQ(std::vector<int>{27029}, m_page->Conditions()->messages);
    EXPECT_FALSE(m_page->Conditions()->IsSearching());
    EXPECT_EQ(Item(IDC_RECCOND_END), ::GetFocus());
    Sleep(200);
    EXPECT_EQ(logged, g_platform->Log().size());

    CRecordConditionsPanel* c = m_page->Conditions();
    Click(IDC_RECCOND_LOCAL);
    EXPECT_EQ(3, c->GetLocation());
    Click(IDC_RECCOND_PICTURE);
    EXPECT_EQ(1, c->GetFileType());
    EXPECT_EQ(1, c->GetLocation());
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(Item(IDC_RECCOND_DEVICE), BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(Item(IDC_RECCOND_LOCAL), BM_GETCHECK, 0, 0));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_RECCOND_LOCAL)));
    Click(IDC_RECCOND_VIDEO);
    EXPECT_EQ(2, c->GetFileType());
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_RECCOND_LOCAL)));
    Click(IDC_RECCOND_STORAGE);
    ::ShowWindow(Item(IDC_RECCOND_DEVLOG), SW_SHOW);
    Click(IDC_RECCOND_DEVLOG);
    EXPECT_EQ(4, c->GetFileType());
    EXPECT_EQ(1, c->GetLocation());
    for (int id : {IDC_RECCOND_STORAGE, IDC_RECCOND_LOCAL, IDC_RECCOND_DOWNLOAD})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_RECCOND_DEVICE)));
}

// A channel the local recorder wrote a few seconds of is found on the local disk with its path,
// times and size.
TEST_F(RecordPage, ALocalSearchFindsWhatTheRecorderWrote)
{
    const auto& v = Vehicle(1, true, 3);
    wchar_t relative[64];
    _snwprintf(relative, 64, L"\\vexra\\recpage%lu_127.0.0.1\\", GetCurrentProcessId());
    relative[63] = 0;
    ASSERT_EQ(0, TAPEDECK_Initialize(0, relative, 0, 0, 0));
    std::wstring idno(v.idno.begin(), v.idno.end());
    void* rec = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(idno.c_str(), v.nId, 2, 0, &rec));
    for (int i = 0; i <= 100; ++i)
        TAPEDECK_InputRecData(rec, "frame", 5, i % 25 ? VideoTest::kPicture : VideoTest::kKey, 5000000u + i * 40000u, 0);
    wchar_t path[MAX_PATH] = {0};
    ASSERT_TRUE(PumpUntil([&] { return TAPEDECK_GetFileName(rec, path) == 0 && path[0]; }));
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(rec));
    SYSTEMTIME now;
    GetLocalTime(&now);
    SetDay(now.wDay);
    SYSTEMTIME date = now;
    date.wHour = date.wMinute = date.wSecond = 0;
    ::SendMessageW(Item(IDC_RECCOND_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    Search(v, IDC_RECCOND_LOCAL);
    CRecordResultsPanel* results = m_page->GetResults();
    ASSERT_EQ(1, results->GetRowCount());
    const std::optional<RecordRow> row = results->GetRow(0);
    EXPECT_STREQ(path, row->szWidePath);
    EXPECT_EQ(3u, row->dwLocation);
    EXPECT_EQ(2u, row->info.dwChannel);
    EXPECT_EQ(v.idno, std::string(row->info.szDevIdno));  // the searched vehicle's, written by the panel
    EXPECT_EQ(4u, row->info.dwEnd - row->info.dwStart);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, row->info.dwSize);
    wchar_t shown[300] = {0};
    ListView_GetItemText(results->GetFileList().GetSafeHwnd(), 0, 6, shown, 299);
    EXPECT_STREQ(path, shown);
    DeleteFileW(path);
    TAPEDECK_UnInitialize();
}

// Another vehicle, file type and location chosen while a search runs change none of its rows.
TEST_F(RecordPage, RowsKeepTheConditionsOfTheSearchThatFoundThem)
{
    const auto& v = Vehicle(1, true, 2);
    const CFakeFleet fleet = g_platform->Fleet();
    const CFakeFleet::Vehicle* other = nullptr;
    for (const auto& w : fleet.Vehicles())
        if (w.nId != v.nId && w.nType == 1)
            other = &w;
    ASSERT_NE(nullptr, other);
    m_page->SetVehicle(v.nId, -1);
    Click(IDC_RECCOND_VIDEO);
    Click(IDC_RECCOND_STORAGE);
    CTestConditions* c = m_page->Conditions();
    c->OnSearchButton();
    ASSERT_TRUE(c->IsSearching());
    // Before any row came in: the rows are all listed after the changes.
    c->chosenId = other->nId;
    Click(IDC_RECCOND_CHOOSE);
    Click(IDC_RECCOND_PICTURE);
    Click(IDC_RECCOND_DEVICE);
    ASSERT_EQ(other->nId, c->GetDeviceId());
    ASSERT_EQ(1, c->GetFileType());
    ASSERT_TRUE(PumpUntil([&] { return !c->IsSearching(); }, 30000));
    VideoTest::Pump();
    CRecordResultsPanel* results = m_page->GetResults();
    ASSERT_GT(results->GetRowCount(), 0);
    int bars = 0;
    for (int row = 0; row < CRecordTimeAxis::kBarChannels; ++row)
        bars += static_cast<int>(results->GetAxis()->GetBars(row).size());
    EXPECT_GT(bars, 0);
    EXPECT_EQ(v.nChannels, results->GetAxis()->GetRows());
    for (int i = 0; i < results->GetRowCount(); ++i) {
        const std::optional<RecordRow> row = results->GetRow(i);
        EXPECT_EQ(v.idno, std::string(row->info.szDevIdno)) << i;
        EXPECT_EQ(2u, row->dwFileType) << i;
        EXPECT_EQ(2u, row->dwLocation) << i;
    }
    c->chosenId = 0;
}

// A status of a stopped search is dropped: the next search runs on.
TEST_F(RecordPage, AStaleSearchStatusEndsNothing)
{
    const auto& v = Vehicle(1, true, 2);
    m_page->SetVehicle(v.nId, -1);
    Click(IDC_RECCOND_STORAGE);
    CTestConditions* c = m_page->Conditions();
    c->OnSearchButton();
    ASSERT_TRUE(c->IsSearching());
    ::PostMessageW(c->GetSafeHwnd(), WM_RECORD_SEARCH_STATUS, 1, 5);  // as the library would have
    c->answer = IDOK;
    c->OnSearchButton();  // stop
    EXPECT_FALSE(c->IsSearching());
    c->OnSearchButton();  // and again
    ASSERT_TRUE(c->IsSearching());
    VideoTest::Pump();
    EXPECT_TRUE(c->texts.empty());
    ASSERT_TRUE(PumpUntil([&] { return !c->IsSearching(); }, 30000));
    EXPECT_TRUE(c->texts.empty());
    EXPECT_GT(m_page->GetResults()->GetRowCount(), 0);
}

// Playback from a row, a menu entry and the axis; pause, key frames, a seek, a stale state.
// A start that fails stops the playback before it: its handle is closed and the bar says stopped.
TEST_F(RecordPage, AFailedStartStopsTheFormerPlaybackFirst)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_DEVICE);
    CRecordResultsPanel* results = m_page->GetResults();
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    ASSERT_NE(nullptr, bar);
    const std::optional<RecordRow> normal = NormalRow(60);
    ASSERT_TRUE(normal);
    results->OpenRecord(&*normal);
    ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    ASSERT_NE(0u, bar->GetSession()->GetHandle());
    // No temporary folder: the playback's cache cannot be made, so the next start fails.
    wchar_t tmp[MAX_PATH] = {0}, temp[MAX_PATH] = {0};
    ::GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    ::GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", L"Z:\\no\\such\\folder");
    ::SetEnvironmentVariableW(L"TEMP", L"Z:\\no\\such\\folder");
    results->OpenRecord(&*normal);
    ::SetEnvironmentVariableW(L"TMP", tmp[0] ? tmp : nullptr);
    ::SetEnvironmentVariableW(L"TEMP", temp[0] ? temp : nullptr);
    EXPECT_EQ(CPlaybackBar::kStopped, bar->GetState());
    EXPECT_EQ(0u, bar->GetSession()->GetHandle()) << "the former playback's handle is closed";
}

TEST_F(RecordPage, PlaysFromRowsMenuAndAxis)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_DEVICE);
    CRecordResultsPanel* results = m_page->GetResults();
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    ASSERT_NE(nullptr, bar);
    std::optional<RecordRow> normal;
    std::optional<RecordRow> masked;
    for (int i = 0; i < results->GetRowCount(); ++i) {
        const std::optional<RecordRow> row = results->GetRow(i);
        if (!normal && row->info.dwChannel == 1 && row->info.dwEnd - row->info.dwStart > 600)
            normal = row;
        if (!masked && row->info.dwChannel == 98 && MaskChannels(ParseMdvChannelMask(row->info.szFileName)).size() >= 2)
            masked = row;
    }
    ASSERT_TRUE(normal);
    ASSERT_TRUE(masked);

    results->OpenRecord(&*normal);
    EXPECT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    EXPECT_TRUE(PumpUntil([&] { return Logged("playback of " + v.idno + " " + std::string(normal->info.szFileName) +
                                              " channel 1 from 0 ms"); }));
    CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
    CVideoWnd* window = m_page->GetPlaybackPane()->GetWindow(0);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(device->GetName() + L" - " + device->GetChannelName(1), window->GetTitleStrip()->GetCenterText());
    EXPECT_TRUE(PumpUntil([&] { return !bar->GetCurrentText().IsEmpty() && bar->GetSlider().GetProgressPos() > 0; }));
    EXPECT_TRUE(PumpUntil([&] { return ShowsBars(window->GetPictureHwnd()); })) << "the file's pictures";

    // Pause holds the position.
    bar->OnPlayButton();
    EXPECT_EQ(CPlaybackBar::kPaused, bar->GetState());
    int before = 0, after = 0;
    // A picture the decoder was presenting as the pause came may still land: then it holds.
    ASSERT_TRUE(PumpUntil([&] {
        STREAMHUB_PBGetPlayTime(bar->GetSession()->GetHandle(), &before);
        VideoTest::PumpUntil([] { return false; }, 300);
        STREAMHUB_PBGetPlayTime(bar->GetSession()->GetHandle(), &after);
        return before == after;
    }));
    VideoTest::PumpUntil([] { return false; }, 1200);
    STREAMHUB_PBGetPlayTime(bar->GetSession()->GetHandle(), &after);
    EXPECT_EQ(before, after);
    bar->OnPlayButton();
    EXPECT_EQ(CPlaybackBar::kPlaying, bar->GetState());

    // Key frames only reach the platform as a control.
    bar->OnKeyFramesButton();
    EXPECT_TRUE(PumpUntil([&] { return Logged("playback of " + v.idno + ": key frames only (21)"); }));
    bar->OnKeyFramesButton();

    // A seek beyond what was received asks once for the new position.
    bar->GetSlider().SetPos(90);
    bar->SeekToSlider();
    const int64_t expectedMs = CPlaybackSession::SeekMs(90, normal->info.dwEnd - normal->info.dwStart, 100);
    EXPECT_TRUE(PumpUntil([&] { return Logged(" channel 1 from " + std::to_string(expectedMs) + " ms"); }));

    // The second entry of a 0x0A-like file's menu plays the second channel of its mask.
    const std::vector<int> channels = MaskChannels(ParseMdvChannelMask(masked->info.szFileName));
    results->ShowTab(CRecordResultsPanel::kViewFiles);
    for (int i = 0; i < results->GetRowCount(); ++i)
        if (strcmp(results->GetRow(i)->info.szFileName, masked->info.szFileName) == 0) {
            ListView_SetItemState(results->GetFileList().GetSafeHwnd(), i, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(results->GetFileList().GetSafeHwnd(), i, FALSE);
        }
    HMENU menu = results->BuildRowMenu();
    ASSERT_NE(nullptr, menu);
    ::DestroyMenu(menu);
    EXPECT_TRUE(results->RunCommand(ID_RECORD_PLAY_CHANNEL_FIRST + 1));
    EXPECT_TRUE(PumpUntil([&] { return Logged(std::string(masked->info.szFileName) + " channel " +
                                              std::to_string(channels[1]) + " from 0 ms"); }));

    // A double-click on the axis plays the covering file from the clicked second.
    const uint32_t second = normal->info.dwStart + 120;
    results->SendMessage(WM_RECORD_AXIS_DBLCLK, second, 1);
    EXPECT_TRUE(PumpUntil([&] { return Logged(std::string(normal->info.szFileName) + " channel 1 from 120000 ms"); }));

    // A state posted by the playback that was stopped ends nothing.
    ::PostMessageW(bar->GetSafeHwnd(), WM_PLAYBACK_STATE, PLAYBACK_FAILED, 0);
    results->OpenRecord(&*normal);
    VideoTest::Pump();
    EXPECT_EQ(CPlaybackBar::kPlaying, bar->GetState());

    // Stop, then Play replays the record from its start.
    const size_t plays = g_platform->Log().size();
    bar->StopPlayback();
    EXPECT_EQ(CPlaybackBar::kStopped, bar->GetState());
    bar->OnPlayButton();
    EXPECT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    EXPECT_TRUE(PumpUntil([&] {
        auto log = g_platform->Log();
        return std::any_of(log.begin() + static_cast<std::ptrdiff_t>(plays), log.end(), [&](const std::string& l) {
            return l.find(std::string(normal->info.szFileName) + " channel 1 from 0 ms") != std::string::npos;
        });
    }));
    bar->StopPlayback();
}

// A seek to a part already received asks the platform for nothing; beyond it one request with the new
// position; near the end everything arrives (1027) and then the playback ends (1025).
TEST_F(RecordPage, SeeksInsideAndBeyondTheReceivedPart)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_STORAGE);
    const std::optional<RecordRow> row = NormalRow(600);
    ASSERT_TRUE(row);
    const int64_t span = row->info.dwEnd - row->info.dwStart;
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    const std::string asked = "playback of " + v.idno + " " + std::string(row->info.szFileName) + " channel 1 from ";
    m_page->GetResults()->OpenRecord(&*row);
    ASSERT_TRUE(PumpUntil([&] { return PlayMs(bar) > 0; }));

    // Two slider steps ahead of the picture, once that much has arrived. The picture holds meanwhile: on
    // a loaded machine the stream may come in little faster than it plays.
    bar->OnPlayButton();
    ASSERT_EQ(CPlaybackBar::kPaused, bar->GetState());
    const int position = static_cast<int>(PlayMs(bar) * 100 / (span * 1000)) + 2;
    ASSERT_TRUE(PumpUntil([&] { return CPlaybackSession::SeekMs(position, span, 100) + 2000 < ReceivedMs(bar); },
                          60000))
        << PlayMs(bar) << " " << ReceivedMs(bar);
    bar->OnPlayButton();
    ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    const size_t requests = CountLogged(asked);
    bar->GetSlider().SetPos(position);
    bar->SeekToSlider();
    const int64_t inside = CPlaybackSession::SeekMs(position, span, 100);
    EXPECT_TRUE(PumpUntil([&] { return PicturedAt(bar, inside); })) << inside;
    EXPECT_EQ(requests, CountLogged(asked));

    const int64_t beyond = CPlaybackSession::SeekMs(60, span, 100);
    bar->GetSlider().SetPos(60);
    bar->SeekToSlider();
    EXPECT_TRUE(PumpUntil([&] { return PicturedAt(bar, beyond); })) << beyond;
    EXPECT_EQ(requests + 1, CountLogged(asked));
    EXPECT_EQ(1u, CountLogged(asked + std::to_string(beyond) + " ms"));

    g_states.clear();
    g_stateOwner = bar->GetSafeHwnd();
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, KeepStates, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    bar->GetSlider().SetPos(99);
    bar->SeekToSlider();
    EXPECT_TRUE(PumpUntil([&] { return bar->GetState() == CPlaybackBar::kStopped; }, 60000));
    ::UnhookWindowsHookEx(hook);
    EXPECT_EQ((std::vector<WPARAM>{PLAYBACK_RECEIVED, PLAYBACK_ENDED}), g_states);
    EXPECT_EQ(0, bar->GetSlider().GetPos());
}

// A capture that fails (no picture yet) leaves no file of its own behind in the temporary folder.
TEST_F(RecordPage, AFailedCaptureLeavesNoFile)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_STORAGE);
    const std::optional<RecordRow> row = NormalRow(60);
    ASSERT_TRUE(row);
    RecordRow missing = *row;
    strcpy(missing.info.szFileName, "/nowhere/none.grec");
    TempFolder temp;
    wchar_t saved[MAX_PATH] = {0};
    const DWORD hadTmp = ::GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", temp.Path().c_str());
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    m_page->GetResults()->OpenRecord(&missing);
    ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    bar->OnCaptureButton();
    ::SetEnvironmentVariableW(L"TMP", hadTmp ? saved : nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((temp.Path() + L"Ost*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find) << CString(found.cFileName).GetString();
    if (find != INVALID_HANDLE_VALUE)
        ::FindClose(find);
    EXPECT_TRUE(PumpUntil([&] { return bar->GetState() == CPlaybackBar::kStopped; }));
}

// The download-server and device-log choices follow the user's rights.
TEST_F(RecordPage, RightsShowTheDownloadServerAndDeviceLogChoices)
{
    struct Case {
        bool downloadServer, devLog;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    VideoTest::Services& services = VideoTest::GetServices();
    for (const Case& c : cases) {
        services.downloadServer = c.downloadServer;
        services.devLogOpen = c.devLog;
        m_page->ApplyRights();
        EXPECT_EQ(c.downloadServer, ::IsWindowVisible(Item(IDC_RECCOND_DOWNLOAD)) != FALSE) << c.downloadServer;
        EXPECT_EQ(c.devLog, ::IsWindowVisible(Item(IDC_RECCOND_DEVLOG)) != FALSE) << c.devLog;
    }
    services.downloadServer = false;
    services.devLogOpen = false;
}

// Escape and Return in the bar are let through by it and, as the message loop hands them round,
// neither close it nor stop the playback.
TEST_F(RecordPage, EscapeAndReturnInTheBarKeepItPlaying)
{
    const auto& v = Vehicle(1, true, 3);
    Search(v, IDC_RECCOND_STORAGE);
    const std::optional<RecordRow> row = NormalRow(60);
    ASSERT_TRUE(row);
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    m_page->GetResults()->OpenRecord(&*row);
    ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        for (HWND target : {bar->GetSlider().GetSafeHwnd(), bar->GetSafeHwnd()}) {
            ::SetFocus(target);
            MSG msg = {target, WM_KEYDOWN, key, 1, ::GetTickCount(), {0, 0}};
            // The bar itself lets the key through, without the dialog manager's Enter and Esc.
            EXPECT_FALSE(bar->PreTranslateMessage(&msg)) << key;
            if (!CWnd::WalkPreTranslateTree(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            VideoTest::Pump();
            EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd())) << key;
            EXPECT_TRUE(::IsWindowVisible(m_page->GetSafeHwnd())) << key;
            EXPECT_EQ(CPlaybackBar::kPlaying, bar->GetState()) << key;
        }
    }
    bar->StopPlayback();
}

// The panel's own colour inside its group boxes, where the controls paint only their frames: whatever
// was on the screen there before is painted over when the panel is shown again.
TEST_F(RecordPage, TheConditionsPanelPaintsInsideItsGroupBoxes)
{
    HWND panel = m_page->Conditions()->GetSafeHwnd();
    const COLORREF back = CUiColorStore::GetInstance().GetRecordSearchColor();
    struct Case {
        int box;
        RECT free;  // in dialog units: inside the box, under no control
    } cases[] = {{IDC_RECCOND_LOCATION_BOX, {130, 140, 131, 141}},
                 {IDC_RECCOND_TYPE_BOX, {130, 240, 131, 241}},
                 {IDC_RECCOND_FILE_BOX, {60, 205, 61, 206}}};
    for (const Case& c : cases) {
        RECT r = c.free;
        ::MapDialogRect(panel, &r);
        POINT at = {r.left, r.top};
        HWND box = ::GetDlgItem(panel, c.box);
        ASSERT_NE(nullptr, box);
        ::MapWindowPoints(panel, box, &at, 1);
        // The previous page's pixels, as they are left behind on the screen.
        HDC dc = ::GetDC(box);
        RECT client;
        ::GetClientRect(box, &client);
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(dc, &client, red);
        ::DeleteObject(red);
        ::ReleaseDC(box, dc);
        EXPECT_EQ(RGB(255, 0, 0), VideoTest::DcPixel(box, at.x, at.y)) << c.box;
        ::RedrawWindow(m_page->GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        VideoTest::Pump();
        EXPECT_EQ(back, VideoTest::DcPixel(box, at.x, at.y)) << c.box;
    }
}

// The position slider shows the bar behind it as the bar is now: what another page left on the screen
// where the slider sits, before the page was first shown or between two showings, never stays inside it.
TEST_F(RecordPage, ThePositionSliderShowsTheBarBehindIt)
{
    CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
    HWND slider = bar->GetSlider().GetSafeHwnd();
    ASSERT_NE(nullptr, slider);
    const COLORREF back = CUiColorStore::GetInstance().GetColor(46);
    RECT client;
    ::GetClientRect(slider, &client);
    ASSERT_GT(client.right, 4);
    ASSERT_GT(client.bottom, 4);
    const POINT corners[] = {{1, 1}, {client.right - 2, 1}, {1, client.bottom - 2}, {client.right - 2, client.bottom - 2}};
    // The bar's own pixel left of the slider: the look the slider must show.
    RECT place;
    ::GetWindowRect(slider, &place);
    POINT beside = {place.left - 2, place.top + 1};
    ::ScreenToClient(bar->GetSafeHwnd(), &beside);
    ASSERT_GE(beside.x, 0);
    for (COLORREF former : {RGB(255, 0, 255), RGB(0, 255, 0)}) {
        ASSERT_NE(back, former);
        m_page->ShowWindow(SW_HIDE);
        VideoTest::Pump();
        // The other page's pixels, as they are left behind on the screen.
        HDC dc = ::GetDC(m_host);
        RECT all;
        ::GetClientRect(m_host, &all);
        HBRUSH brush = ::CreateSolidBrush(former);
        ::FillRect(dc, &all, brush);
        ::DeleteObject(brush);
        ::ReleaseDC(m_host, dc);
        POINT corner = {place.left + 1, place.top + 1};
        ::ScreenToClient(m_host, &corner);
        ASSERT_EQ(former, VideoTest::DcPixel(m_host, corner.x, corner.y));

        m_page->ShowWindow(SW_SHOW);
        VideoTest::Pump();
        EXPECT_EQ(back, VideoTest::DcPixel(bar->GetSafeHwnd(), beside.x, beside.y));
        for (const POINT& p : corners)
            EXPECT_EQ(back, VideoTest::DcPixel(slider, p.x, p.y)) << former << " at " << p.x << "," << p.y;
        // A redraw of the slider alone, later in the session, still shows the bar.
        ::RedrawWindow(slider, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        VideoTest::Pump();
        for (const POINT& p : corners)
            EXPECT_EQ(back, VideoTest::DcPixel(slider, p.x, p.y)) << former << " redrawn at " << p.x << "," << p.y;
    }
}

// The same page in the English client: the device-log radio has a caption of its own.
class EnglishRecordPage : public RecordPage {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH));
        RecordPage::SetUp();
    }
    void TearDown() override
    {
        RecordPage::TearDown();
        CLangTable::ReleaseInstance();
    }
};

TEST_F(EnglishRecordPage, TheDeviceLogRadioHasItsCaption)
{
    EXPECT_EQ(L"Device log", ::WindowText(Item(IDC_RECCOND_DEVLOG)));
    EXPECT_EQ(L"Pictures", ::WindowText(Item(IDC_RECCOND_PICTURE)));
}

// A server whose answer never ends: the list stops at the row limit, the search is ended there with
// the operator told, and nothing more comes in; the next search starts afresh.
TEST_F(EnglishRecordPage, AnAnswerWithoutEndStopsAtTheRowLimitWithANotice)
{
    const auto& v = Vehicle(1, true, 2);
    CTestConditions* c = m_page->Conditions();
    c->rowLimit = 5000;
    struct Ordinary {
        ~Ordinary() { g_platform->SetEndlessSearches(false); }
    } ordinary;
    g_platform->SetEndlessSearches(true);
    m_page->SetVehicle(v.nId, -1);
    Click(IDC_RECCOND_STORAGE);
    c->OnSearchButton();
    ASSERT_TRUE(c->IsSearching());
    ASSERT_TRUE(PumpUntil([&] { return !c->IsSearching(); }, 30000)) << m_page->GetResults()->GetRowCount();
    EXPECT_EQ(5000, m_page->GetResults()->GetRowCount());
    ASSERT_EQ(1u, c->texts.size());
    EXPECT_EQ(CString(L"The list stopped at 5000 files: the search was ended there."), c->texts[0]);
    EXPECT_TRUE(PumpUntil([&] { return Logged("search of " + v.idno + ": the client left the answer"); }));
    // The search ended (its thread posts nothing more once stopped): what could still come is a status
    // or a batch of files already queued, so everything queued is handled before the counts are read.
    EXPECT_TRUE(PumpUntil([] {
        MSG queued;
        return !PeekMessageW(&queued, nullptr, WM_RECORD_SEARCH_STATUS, WM_RECORD_FOUND, PM_NOREMOVE);
    }));
    EXPECT_EQ(5000, m_page->GetResults()->GetRowCount());
    EXPECT_EQ(5000, m_page->GetResults()->GetFileList().GetItemCount());
    EXPECT_EQ(1u, c->texts.size());

    g_platform->SetEndlessSearches(false);
    Search(v, IDC_RECCOND_STORAGE);
    EXPECT_GT(m_page->GetResults()->GetRowCount(), 0);
    EXPECT_LT(m_page->GetResults()->GetRowCount(), 5000);
    EXPECT_EQ(1u, c->texts.size());
}

// Only a file beyond the row limit cuts the list: an answer of exactly as many files as the limit,
// then its end, is listed whole with nothing to tell; one file more is cut at the limit and told.
TEST_F(EnglishRecordPage, TheLimitIsToldOnlyWhenAFileBeyondItCame)
{
    const auto& v = Vehicle(1, true, 2);
    CTestConditions* c = m_page->Conditions();
    SetDay(14, 0, 3 * 3600);
    Search(v, IDC_RECCOND_STORAGE);
    const int day = m_page->GetResults()->GetRowCount();
    // The day's answer comes in one piece: its rows are listed in one batch, before its end is read.
    ASSERT_GT(day, 2);
    ASSERT_LE(day, 256);
    ASSERT_TRUE(c->texts.empty());
    struct Case {
        int limit;
        int listed;
        bool told;
    };
    const Case cases[] = {{day, day, false}, {day - 1, day - 1, true}, {day + 1, day, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        c->texts.clear();
        c->rowLimit = static_cast<size_t>(k.limit);
        m_page->SetVehicle(v.nId, -1);
        c->OnSearchButton();
        ASSERT_TRUE(PumpUntil([&] { return !c->IsSearching(); }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return !m_page->GetResults()->IsListPaintHeld(); }, 5000));
        VideoTest::Pump();
        EXPECT_EQ(k.listed, m_page->GetResults()->GetRowCount());
        if (k.told) {
            CString text;
            text.Format(L"The list stopped at %d files: the search was ended there.", k.limit);
            ASSERT_EQ(1u, c->texts.size());
            EXPECT_EQ(text, c->texts[0]);
        } else {
            EXPECT_TRUE(c->texts.empty()) << (c->texts.empty() ? "" : CStringA(c->texts[0].GetString()).GetString());
        }
    }
}

namespace {
// The results panel with the record player answered by the test; its parent counts the playback
// requests.
class CTestResults : public CRecordResultsPanel {
public:
    using CRecordResultsPanel::CRecordResultsPanel;
    std::vector<CString> played;

protected:
    CString LocatePlayer() override { return L"C:\\player\\player.exe"; }
    bool RunPlayer(const CString&, const CString& commandLine) override
    {
        played.push_back(commandLine);
        return true;
    }
};

std::vector<int> g_playChannels;
LRESULT CALLBACK CountPlays(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RECORD_PLAY && wParam)
        g_playChannels.push_back(reinterpret_cast<PlayRequest*>(wParam)->nChannel);
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

RecordRow* AxisRow(uint32_t fileType, uint32_t location, uint32_t channel, const wchar_t* localPath)
{
    auto* row = new RecordRow();
    strcpy(row->info.szFileName, "/rec/a.grec");
    strcpy(row->info.szDevIdno, "AXIS1");
    row->info.dwYear = 2026;
    row->info.dwMonth = 12;
    row->info.dwDay = 14;
    row->info.dwStart = 100;
    row->info.dwEnd = 200;
    row->info.dwChannel = channel;
    row->dwFileType = fileType;
    row->dwLocation = location;
    if (localPath)
        wcscpy(row->szWidePath, localPath);
    return row;
}
}

// Where bars of a row overlap, the one that came last shows, as if each were filled in turn; a bar
// past the day's end reaches the edge; a row's bars stay in their row.
TEST(RecordAxis, OverlappingBarsShowTheLastThatCame)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CountPlays;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vx_test_bars_host";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_TRUE(host);
    {
        CTestResults results(CWnd::FromHandle(host));
        ASSERT_TRUE(results.Create(results.m_nIDTemplate, CWnd::FromHandle(host)));
        ::SetWindowPos(results.GetSafeHwnd(), nullptr, 0, 0, 800, 400, SWP_NOZORDER);
        CRecordTimeAxis* axis = results.GetAxis();
        ASSERT_NE(nullptr, axis);
        const struct {
            uint32_t channel, start, end, type;
        } bars[] = {{1, 0, 36000, 0}, {1, 18000, 54000, 1}, {1, 30000, 40000, 0}, {2, 80000, 0xFFFFFFF0u, 1},
                    {2, 60000, 82000, 0}};
        for (const auto& b : bars)
            axis->AddRecord(static_cast<int>(b.channel), b.start, b.end, b.type);
        AxisPicture picture(axis);
        const CRecordAxisGeometry g = axis->Geometry();
        auto at = [&](int row, uint32_t second) {
            const RECT r = g.BarRect(row, second, second);
            return picture.At(r.left, r.top + 2);
        };
        const COLORREF normal = 0x0001760F, alarm = 0x000000FF;
        const struct {
            int row;
            uint32_t second;
            COLORREF colour;
        } cases[] = {{1, 9000, normal},  {1, 20000, alarm},  {1, 35000, normal}, {1, 45000, alarm},
                     {2, 70000, normal}, {2, 81000, normal}, {2, 84000, alarm}};
        for (const auto& c : cases)
            EXPECT_EQ(c.colour, at(c.row, c.second)) << c.row << " " << c.second;
        EXPECT_EQ(alarm, picture.At(picture.client.right - 1, g.BarRect(2, 0, 0).top + 2)) << "to the edge";
        for (int row : {0, 3})
            EXPECT_NE(alarm, at(row, 20000)) << row;
        results.DestroyWindow();
    }
    DestroyWindow(host);
}

// A double-click on the axis plays a server's recording remotely, opens a local one with the record
// player and plays no device log.
TEST(RecordAxis, ADoubleClickPlaysOnlyTheServersRecordings)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CountPlays;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vx_test_axis_host";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_TRUE(host);
    {
        CTestResults results(CWnd::FromHandle(host));
        ASSERT_TRUE(results.Create(results.m_nIDTemplate, CWnd::FromHandle(host)));
        results.SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(AxisRow(RECORD_FILE_DEVLOG, 1, 0, nullptr)), 0);
        results.SendMessage(WM_RECORD_FOUND,
                            reinterpret_cast<WPARAM>(AxisRow(RECORD_FILE_VIDEO, 3, 1, L"C:\\rec\\local.264")), 0);
        results.SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(AxisRow(RECORD_FILE_VIDEO, 2, 2, nullptr)), 0);
        ASSERT_EQ(3, results.GetRowCount());
        g_playChannels.clear();
        for (int row = 0; row < 3; ++row)
            results.SendMessage(WM_RECORD_AXIS_DBLCLK, 150, row);
        EXPECT_EQ(std::vector<int>{2}, g_playChannels);
        ASSERT_EQ(1u, results.played.size());
        EXPECT_NE(-1, results.played[0].Find(L"C:\\rec\\local.264"));
        results.DestroyWindow();
    }
    DestroyWindow(host);
}

namespace {
// The results panel in a host window, its file tab shown, and the steps the operator takes on it.
struct ResultsHost {
    explicit ResultsHost(const wchar_t* className)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CountPlays;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        host = CreateWindowExW(0, className, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, nullptr,
                               wc.hInstance, nullptr);
        results.reset(new CTestResults(CWnd::FromHandle(host)));
        made = host && results->Create(results->m_nIDTemplate, CWnd::FromHandle(host));
        if (!made)
            return;
        results->ShowWindow(SW_SHOW);
        ::SetWindowPos(results->GetSafeHwnd(), nullptr, 0, 0, 800, 400, SWP_NOZORDER);
        results->ShowTab(CRecordResultsPanel::kViewFiles);
        list = results->GetFileList().GetSafeHwnd();
    }
    ~ResultsHost()
    {
        if (made)
            results->DestroyWindow();
        results.reset();
        if (host)
            DestroyWindow(host);
    }
    void Found(RecordRow* row) { results->SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(row), 0); }
    bool Listed() { return PumpUntil([&] { return !results->IsListPaintHeld(); }); }
    void ClickColumn(int column)
    {
        NMLISTVIEW click = {};
        click.hdr.hwndFrom = list;
        click.hdr.idFrom = IDC_RECRES_FILES;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = column;
        results->SendMessage(WM_NOTIFY, IDC_RECRES_FILES, reinterpret_cast<LPARAM>(&click));
    }
    // The text a line of the list shows in a column.
    std::wstring Line(int item, int column = 6)
    {
        wchar_t text[300] = {0};
        ListView_GetItemText(list, item, column, text, 299);
        return text;
    }
    HWND host = nullptr;
    HWND list = nullptr;
    bool made = false;
    std::unique_ptr<CTestResults> results;
};
}  // namespace

// A hundred thousand rows go into the file list and out again at a cost that does not grow with the
// list: the list asks for the texts of the rows it shows, which are those of the rows kept, in start
// order, alarms as warnings; a column click orders them and the rows follow.
TEST(RecordResultsScale, AHundredThousandRowsListAndClearQuickly)
{
    ResultsHost h(L"vx_test_scale_host");
    ASSERT_TRUE(h.made);
    CTestResults& results = *h.results;
    HWND list = h.list;
    // The list keeps no rows of its own: it asks for the texts of the rows it shows, so a row costs the
    // same whatever the list holds (the record-search benchmark measures that time).
    ASSERT_TRUE(::GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDATA);
    const int kRows = 100000;
    for (int round = 0; round < 2; ++round) {
        std::vector<RecordRow*> rows;
        for (int i = 0; i < kRows; ++i) {
            RecordRow* row = AxisRow(RECORD_FILE_VIDEO, 2, static_cast<uint32_t>(i % 4), nullptr);
            // Every tenth row arrives out of order.
            const int at = i % 10 == 9 ? i - 5 : i;
            row->info.dwStart = static_cast<uint32_t>(at) * 86000u / kRows;
            row->info.dwEnd = row->info.dwStart + 60;
            row->info.dwRecordType = i % 7 == 0 ? 1 : 0;
            snprintf(row->info.szFileName, sizeof(row->info.szFileName), "/rec/%06d.grec", i);
            rows.push_back(row);
        }
        results.SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
        for (int i = 0; i < kRows; ++i) {
            results.SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(rows[static_cast<size_t>(i)]), 0);
            // As the search page would between its batches.
            if (i % 256 == 255)
                VideoTest::Pump();
        }
        VideoTest::Pump();
    }
    ASSERT_EQ(kRows, results.GetRowCount());
    ASSERT_EQ(kRows, results.GetFileList().GetItemCount());
    uint32_t last = 0;
    for (int i = 0; i < kRows; ++i) {
        ASSERT_LE(last, results.GetRow(i)->info.dwStart) << i;
        last = results.GetRow(i)->info.dwStart;
    }
    for (int i : {0, kRows / 2, kRows - 1}) {
        const std::optional<RecordRow> row = results.GetRow(i);
        wchar_t name[300] = {0};
        ListView_GetItemText(list, i, 6, name, 299);
        EXPECT_EQ(CString(row->info.szFileName), CString(name)) << i;
        EXPECT_EQ(row->info.dwRecordType == 1 ? CStatusListCtrl::StateWarning : CStatusListCtrl::StateNormal,
                  results.GetFileList().GetItemState(i))
            << i;
    }
    // Selected rows are the rows shown there.
    ListView_SetItemState(list, kRows - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(results.GetSelectedRecord());
    EXPECT_STREQ(results.GetRow(kRows - 1)->info.szFileName, results.GetSelectedRecord()->info.szFileName);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);

    // A click on the file name column orders by name, again the other way.
    for (bool ascending : {true, false}) {
        h.ClickColumn(6);
        EXPECT_EQ(ascending ? L"/rec/000000.grec" : L"/rec/099999.grec", h.Line(0));
        EXPECT_EQ(CString(h.Line(0).c_str()), CString(results.GetRow(0)->info.szFileName));
    }
}

namespace {
RecordRow* NamedRow(const char* name, uint32_t start, uint32_t channel)
{
    RecordRow* row = AxisRow(RECORD_FILE_VIDEO, 2, channel, nullptr);
    snprintf(row->info.szFileName, sizeof(row->info.szFileName), "%s", name);
    row->info.dwStart = start;
    row->info.dwEnd = start + 60;
    return row;
}

// The names of the rows the list shows selected, in list order, and the focused row's name.
std::vector<std::string> SelectedNames(CTestResults& results)
{
    std::vector<std::string> names;
    HWND list = results.GetFileList().GetSafeHwnd();
    for (int i = -1; (i = ListView_GetNextItem(list, i, LVNI_SELECTED)) >= 0;)
        names.push_back(results.GetRow(i)->info.szFileName);
    return names;
}

std::string FocusedName(CTestResults& results)
{
    const int i = ListView_GetNextItem(results.GetFileList().GetSafeHwnd(), -1, LVNI_FOCUSED);
    return i >= 0 && results.GetRow(i) ? results.GetRow(i)->info.szFileName : "";
}
}  // namespace

// The rows the operator selected stay selected, and the focused one focused, whatever comes: a column
// click that orders the rows anew, or a row found later that goes in above them. Download, play and
// delete act on the records the operator picked.
TEST(RecordResultsScale, TheSelectedRecordsStayTheOperatorsThroughSortsAndLateRows)
{
    ResultsHost h(L"vx_test_pick_host");
    ASSERT_TRUE(h.made);
    CTestResults& results = *h.results;
    HWND list = h.list;
    auto pick = [&](std::vector<int> items, int focus) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int i : items)
            ListView_SetItemState(list, i, LVIS_SELECTED, LVIS_SELECTED);
        ListView_SetItemState(list, focus, LVIS_FOCUSED, LVIS_FOCUSED);
    };

    // Ten rows in start order; their names and channels run in other orders.
    results.SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "/rec/%d.grec", (i * 7) % 10);
        h.Found(NamedRow(name, static_cast<uint32_t>(100 + 10 * i), static_cast<uint32_t>((i * 3) % 4)));
    }
    ASSERT_TRUE(h.Listed());
    ASSERT_EQ(10, results.GetFileList().GetItemCount());
    // One row picked (as a click picks it), then the name column clicked, twice, then the channel's.
    pick({3}, 3);
    ASSERT_EQ("/rec/1.grec", FocusedName(results));
    for (int column : {6, 6, 3}) {
        SCOPED_TRACE(column);
        h.ClickColumn(column);
        EXPECT_EQ(std::vector<std::string>{"/rec/1.grec"}, SelectedNames(results));
        EXPECT_EQ("/rec/1.grec", FocusedName(results));
        ASSERT_TRUE(results.GetSelectedRecord());
        EXPECT_STREQ("/rec/1.grec", results.GetSelectedRecord()->info.szFileName);
    }
    // Several rows picked for a download, then ordered by name.
    h.ClickColumn(6);
    pick({2, 5, 8}, 5);
    const std::vector<std::string> several = SelectedNames(results);
    ASSERT_EQ(3u, several.size());
    const std::string focused = FocusedName(results);
    for (int column : {3, 0, 6}) {
        SCOPED_TRACE(column);
        h.ClickColumn(column);
        std::vector<std::string> now = SelectedNames(results), wanted = several;
        std::sort(now.begin(), now.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(wanted, now);
        EXPECT_EQ(focused, FocusedName(results));
    }

    // A new search in start order: rows found later that start earlier go in above the picked ones.
    results.SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
    h.Found(NamedRow("/rec/s1.grec", 100, 0));
    h.Found(NamedRow("/rec/s2.grec", 200, 1));
    h.Found(NamedRow("/rec/s3.grec", 300, 2));
    ASSERT_TRUE(h.Listed());
    pick({1}, 1);
    h.Found(NamedRow("/rec/s0.grec", 50, 3));
    // Before the list counts the new row, what is selected is still the operator's row.
    ASSERT_TRUE(results.GetSelectedRecord());
    EXPECT_STREQ("/rec/s2.grec", results.GetSelectedRecord()->info.szFileName);
    ASSERT_TRUE(h.Listed());
    EXPECT_EQ(std::vector<std::string>{"/rec/s2.grec"}, SelectedNames(results));
    EXPECT_EQ("/rec/s2.grec", FocusedName(results));
    EXPECT_STREQ("/rec/s2.grec", results.GetSelectedRecord()->info.szFileName);
    // Two picked, and rows come above, between and below them in one batch.
    pick({1, 3}, 3);
    ASSERT_EQ((std::vector<std::string>{"/rec/s1.grec", "/rec/s3.grec"}), SelectedNames(results));
    h.Found(NamedRow("/rec/a.grec", 20, 0));
    h.Found(NamedRow("/rec/b.grec", 250, 0));
    h.Found(NamedRow("/rec/c.grec", 400, 0));
    ASSERT_TRUE(h.Listed());
    EXPECT_EQ((std::vector<std::string>{"/rec/s1.grec", "/rec/s3.grec"}), SelectedNames(results));
    EXPECT_EQ("/rec/s3.grec", FocusedName(results));
    EXPECT_STREQ("/rec/s1.grec", results.GetSelectedRecord()->info.szFileName);
}

namespace {
// LVM_SETITEMSTATE messages sent to one window of this thread while it lives.
class SetStateCounter {
public:
    explicit SetStateCounter(HWND target)
    {
        s_target = target;
        s_count = 0;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &SetStateCounter::Hook, nullptr, GetCurrentThreadId());
    }
    ~SetStateCounter()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        s_target = nullptr;
    }
    SetStateCounter(const SetStateCounter&) = delete;
    SetStateCounter& operator=(const SetStateCounter&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent && sent->hwnd == s_target && sent->message == LVM_SETITEMSTATE)
            ++s_count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_target = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook;
};

}  // namespace

// A column click sets the pick again by what differs from the list's own, never row by row: every
// row picked needs no call but the focus, all but three at most the three moved off and on; the
// picked files stay the operator's whichever way the rows are ordered.
TEST(RecordResultsScale, ALargePickIsSetAgainAsAWholeAfterAColumnClick)
{
    ResultsHost h(L"vx_test_bigpick_host");
    ASSERT_TRUE(h.made);
    const int kRows = 3000;
    h.results->SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
    for (int i = 0; i < kRows; ++i) {
        char name[32];
        snprintf(name, sizeof name, "/rec/%05d.grec", (i * 7919) % kRows);
        h.Found(NamedRow(name, static_cast<uint32_t>(i * 20), static_cast<uint32_t>(i % 4)));
    }
    ASSERT_TRUE(h.Listed());
    ASSERT_EQ(kRows, ListView_GetItemCount(h.list));
    struct Case {
        const char* name;
        std::vector<int> unpicked;  // every other row picked; {-1}: only rows 5 and 9 picked
        int most;                   // LVM_SETITEMSTATE calls a click may take
    };
    const Case cases[] = {
        {"every row", {}, 1},
        {"all but three", {0, 1500, 2999}, 7},
        {"two", {-1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool few = !c.unpicked.empty() && c.unpicked[0] < 0;
        ListView_SetItemState(h.list, -1, few ? 0 : LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
        if (few) {
            ListView_SetItemState(h.list, 5, LVIS_SELECTED, LVIS_SELECTED);
            ListView_SetItemState(h.list, 9, LVIS_SELECTED, LVIS_SELECTED);
        } else {
            for (int i : c.unpicked)
                ListView_SetItemState(h.list, i, 0, LVIS_SELECTED);
        }
        ListView_SetItemState(h.list, 9, LVIS_FOCUSED, LVIS_FOCUSED);
        std::vector<std::string> picked = SelectedNames(*h.results), unpicked;
        for (int i : c.unpicked)
            if (i >= 0)
                unpicked.push_back(h.results->GetRow(i)->info.szFileName);
        const std::string focused = FocusedName(*h.results);
        std::sort(picked.begin(), picked.end());
        for (int column : {6, 6, 3, 0}) {
            SCOPED_TRACE(column);
            SetStateCounter counter(h.list);
            ASSERT_TRUE(counter.Hooked());
            h.ClickColumn(column);
            EXPECT_LE(counter.Count(), c.most);
            std::vector<std::string> now = SelectedNames(*h.results);
            std::sort(now.begin(), now.end());
            EXPECT_TRUE(now == picked) << now.size() << " picked, " << picked.size() << " wanted";
            for (const std::string& name : unpicked)
                EXPECT_FALSE(std::binary_search(now.begin(), now.end(), name)) << name;
            EXPECT_EQ(focused, FocusedName(*h.results));
        }
    }
}

// While found rows wait for the list (the paint hold), a line's index means the row the line shows:
// clicks on the lines pick the rows the operator read there, also after a paint or after something
// read the selection (as Play and the menu do); once listed, those rows stay picked.
TEST(RecordResultsScale, AClickWhileRowsWaitPicksTheLineItShows)
{
    ResultsHost h(L"vx_test_waitclick_host");
    ASSERT_TRUE(h.made);
    struct Case {
        const char* name;
        bool readSelection;          // the selection read after the row came, before the clicks
        std::vector<int> clicks;     // lines clicked, the first alone, the others with Ctrl
    };
    const Case cases[] = {
        {"two clicks with a paint between", false, {1, 3}},
        {"a click after the selection was read", true, {2}},
        {"three quick clicks", false, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.results->SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
        for (int i = 1; i <= 4; ++i) {
            char name[32];
            snprintf(name, sizeof name, "/rec/w%d.grec", i);
            h.Found(NamedRow(name, static_cast<uint32_t>(100 * i), 0));
        }
        ASSERT_TRUE(h.Listed());
        ::UpdateWindow(h.list);
        std::vector<std::wstring> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(h.Line(i));
        ASSERT_EQ(L"/rec/w1.grec", shown[0]);
        // A row found that starts before all of them: it waits for the list.
        h.Found(NamedRow("/rec/w0.grec", 50, 0));
        ASSERT_TRUE(h.results->IsListPaintHeld());
        if (c.readSelection) {
            EXPECT_FALSE(h.results->GetSelectedRecord());
        }
        std::vector<std::string> wanted;
        bool first = true;
        for (int line : c.clicks) {
            // What the line shows when it is clicked is what it showed before the row came.
            EXPECT_EQ(shown[static_cast<size_t>(line)], h.Line(line)) << line;
            if (first)
                ListView_SetItemState(h.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_SetItemState(h.list, line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            first = false;
            ::UpdateWindow(h.list);
            ASSERT_TRUE(h.results->GetSelectedRecord());
            wanted.push_back(CStringA(shown[static_cast<size_t>(line)].c_str()).GetString());
            const int focus = ListView_GetNextItem(h.list, -1, LVNI_FOCUSED);
            ASSERT_TRUE(h.results->GetRow(focus));
            EXPECT_EQ(wanted.back(), h.results->GetRow(focus)->info.szFileName);
            EXPECT_STREQ(wanted.front().c_str(), h.results->GetSelectedRecord()->info.szFileName);
        }
        ASSERT_TRUE(h.Listed());
        ASSERT_EQ(5, ListView_GetItemCount(h.list));
        EXPECT_EQ(L"/rec/w0.grec", h.Line(0));
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(wanted, SelectedNames(*h.results));
    }
}

namespace {
// Record sizes whose texts order otherwise than their numbers, halfway values and the ends.
const uint32_t kSizes[] = {0, 1, 65536, 196608, 327680, 1048576, 9437184, 10485760, 10485759, 524288,
                           299893, 104857600, 4294967295u, 4294901760u, 1048064, 1048065, 12345678};
}  // namespace

// A column click orders the rows as the texts the list shows compare (the status list's order:
// numbers as numbers, texts by the list's comparison, equal texts in the order they stood), for every
// column, from rows whose sizes, times and names order otherwise than their numbers do.
TEST(RecordResultsScale, AColumnClickOrdersTheRowsAsTheirTexts)
{
    ResultsHost h(L"vx_test_textorder_host");
    ASSERT_TRUE(h.made);
    const char* const names[] = {"/rec/b.grec", "/rec/B.grec", "/rec/a-b.grec", "/rec/ab.grec", "/rec/a_b.grec",
                                 "/rec/10.grec", "/rec/9.grec", "/REC/z.grec", "rec/x y.grec", "/rec/b.grec",
                                 "/rec/co-op.grec", "/rec/coop.grec", "/rec/~x.grec", "/rec/[x].grec",
                                 "/rec/a.b.grec", "/rec/Ab.grec"};
    struct Case {
        const char* name;
        const char* odd;  // one more name of the batch: a number, a date-time, beyond ASCII; none
        uint32_t oddStart;
    };
    const Case cases[] = {{"plain names", nullptr, 0},
                          {"a name that is a number", "12345", 0},
                          {"a name that is a date-time", "26-12-14 10:00:00", 0},
                          {"a name beyond ASCII", "/rec/\xe9t\xe9.grec", 0},
                          {"a start with three digits of hours", nullptr, 100 * 3600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.results->SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
        int n = 0;
        for (int round = 0; round < 3; ++round) {
            for (const char* name : names) {
                RecordRow* row = NamedRow(name, static_cast<uint32_t>(3600 * ((n * 5) % 24) + (n * 37) % 60),
                                          static_cast<uint32_t>(n % 3));
                row->info.dwEnd = row->info.dwStart + static_cast<uint32_t>((n * 13) % 3) * 60;
                row->info.dwSize = kSizes[static_cast<size_t>(n) % (sizeof(kSizes) / sizeof(kSizes[0]))];
                row->info.dwRecordType = static_cast<uint32_t>(n % 2);
                row->info.dwLocation = static_cast<uint32_t>(n % 3);
                row->dwFileType = n % 5 == 0 ? RECORD_FILE_PICTURE : RECORD_FILE_VIDEO;
                if (n % 4 == 0)
                    strcpy(row->info.szDevIdno, "AXIS2");
                if (n % 7 == 3) {
                    // A local file: its wide path is what the list shows.
                    row->dwLocation = RECORD_LOCATION_LOCAL;
                    std::wstring path = L"D:\\rec\\" + std::to_wstring(n % 11) + L"-";
                    for (const char* p = name + 1; *p; ++p)
                        path += static_cast<wchar_t>(static_cast<unsigned char>(*p));
                    wcsncpy(row->szWidePath, path.c_str(), 259);
                }
                h.Found(row);
                ++n;
            }
        }
        if (c.odd)
            h.Found(NamedRow(c.odd, 500, 0));
        if (c.oddStart)
            h.Found(NamedRow("/rec/late.grec", c.oddStart, 1));
        ASSERT_TRUE(h.Listed());
        const int count = ListView_GetItemCount(h.list);
        for (int column = 0; column <= 6; ++column) {
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(column * 10 + pass);
                // The texts as they stand, each row known by its place in the store order.
                std::vector<CString> texts;
                std::vector<std::wstring> before;
                for (int i = 0; i < count; ++i) {
                    texts.push_back(h.Line(i, column).c_str());
                    before.push_back(h.Line(i, 0) + L"|" + h.Line(i, 6) + L"|" + h.Line(i, 3) + L"|" +
                                     h.Line(i, 5) + L"|" + h.Line(i, 1));
                }
                h.ClickColumn(column);
                // The first click on a column orders ascending, the next one the other way.
                const bool ascending = h.results->GetFileList().m_bAscending != FALSE;
                EXPECT_EQ(pass == 0, ascending);
                std::vector<std::wstring> wanted;
                for (int i : StatusSortOrder(texts, ascending))
                    wanted.push_back(before[static_cast<size_t>(i)]);
                std::vector<std::wstring> now;
                for (int i = 0; i < count; ++i)
                    now.push_back(h.Line(i, 0) + L"|" + h.Line(i, 6) + L"|" + h.Line(i, 3) + L"|" + h.Line(i, 5) +
                                  L"|" + h.Line(i, 1));
                ASSERT_EQ(wanted, now);
            }
        }
    }
}
