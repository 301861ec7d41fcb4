#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "alarms/alarmlinkrecords.h"
#include "bars.h"
#include "celltesthelpers.h"
#include "clip.h"
#include "coledatasource.h"
#include "core/dragdata.h"
#include "droptarget.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "fakesessionserver.h"
#include "linkdesk.h"
#include "video/live/livecell.h"
#include "core/resulttext.h"
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include "video/live/livesessionregistry.h"
#include "video/live/liveviewpane.h"
#include "video/pictures/pictureholder.h"
#include "devices/pollgroupstore.h"
#include "video/live/tourcell.h"
#include "shell/previewpage.h"
#include "video/live/quadviewdlg.h"
#include "video/live/singleviewdlg.h"
#include "video/live/realtimesessionregistry.h"
#include "skintitlebar.h"
#include "tempfolder.h"
#include "testclock.h"
#include "uicolorstore.h"
#include "uitheme.h"
#include "uiimage.h"
#include "video/core/videocommands.h"
#include "video/live/videownd.h"

using namespace VideoTest;

namespace {
// The program's answers of the grid cases: the live-video ones of the cell tests, the popups kept.
class GridServices : public Services {
public:
    int GetPaneWindowCount() const override { return windowCount; }
    void ShowPopupNotice(const CString& body, const CString& caption) const override
    {
        popups.push_back(std::wstring(caption.GetString()) + L"|" + body.GetString());
    }
    bool IsLiveSoundOn() const override { return soundOn; }
    void SetLiveSoundOn(bool on) const override { soundOn = on; }
    void StopSoundEverywhere() const override { ++silenced; }
    void AddModeChoice(HMENU menu, int& position, int) const override
    {
        for (UINT id : {32913u, 32914u})
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, id, L"m");
    }
    void AddRatioChoice(HMENU menu, int& position, int) const override
    {
        for (UINT id : {32910u, 32912u, 32911u})
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, id, L"r");
    }
    void AddMenuSeparator(HMENU menu, int& position) const override
    {
        if (position)
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    void AddViewTitleItem(HMENU menu, int& position) const override
    {
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, 32961, L"t");
    }
    int windowCount = 16;
    mutable std::vector<std::wstring> popups;
    mutable bool soundOn = false;
    mutable int silenced = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// ---- headless tables

TEST(VideoFrame, ThePictureKeepsItsRatioCentred)
{
    struct Case {
        RECT client;
        int ratio;
        RECT picture;
    } cases[] = {
        {{0, 0, 408, 208}, 2, {26, 4, 381, 204}},   // wide: full inner height, width 16/9 of it
        {{0, 0, 208, 408}, 2, {4, 148, 204, 260}},  // narrow: full inner width, height 9/16 of it
        {{0, 0, 408, 208}, 1, {71, 4, 337, 204}},   // 4:3 in a wide frame
        {{0, 0, 408, 208}, 0, {4, 4, 404, 204}},    // fill
        {{0, 0, 8, 8}, 2, {4, 4, 4, 4}},            // nothing inside
    };
    for (const Case& c : cases)
        EXPECT_PRED2(SameRect, c.picture, VideoWndRules::PictureRect(c.client, c.ratio))
            << Str(VideoWndRules::PictureRect(c.client, c.ratio));
}

TEST(PaneLayoutTable, SplitsPlaceTheirWindowsFromThePageOffset)
{
    struct Case {
        const char* name;
        RECT area;
        int split, first, active;
        bool maximised, column;
        std::vector<std::pair<int, RECT>> expected;
    } cases[] = {
        {"2x2 from window 4",
         {0, 0, 400, 300},
         2,
         4,
         0,
         false,
         false,
         {{4, {8, 8, 196, 146}}, {5, {204, 8, 392, 146}}, {6, {8, 154, 196, 292}}, {7, {204, 154, 392, 292}}}},
        {"split 10 wrapping past the last window",
         {0, 0, 300, 300},
         10,
         14,
         0,
         false,
         false,
         {{14, {8, 8, 196, 192}},
          {15, {204, 8, 292, 96}},
          {0, {204, 104, 292, 192}},
          {1, {8, 200, 96, 292}},
          {2, {104, 200, 196, 292}},
          {3, {204, 200, 292, 292}}}},
        {"column of four",
         {0, 0, 100, 402},
         3,
         4,
         5,
         false,
         true,
         {{4, {0, 0, 100, 100}}, {5, {0, 100, 100, 200}}, {6, {0, 200, 100, 300}}, {7, {0, 300, 100, 402}}}},
        {"maximised", {0, 0, 400, 300}, 3, 0, 5, true, false, {{5, {0, 0, 400, 299}}}},
        {"split 1", {0, 0, 400, 300}, 1, 0, 2, false, false, {{2, {0, 0, 400, 299}}}},
    };
    for (const Case& c : cases) {
        auto placed = PaneLayout::Place(c.area, c.split, c.first, 16, c.active, c.maximised, c.column);
        ASSERT_EQ(c.expected.size(), placed.size()) << c.name;
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(c.expected[i].first, placed[i].index) << c.name << " " << i;
            EXPECT_PRED2(SameRect, c.expected[i].second, placed[i].rect) << c.name << " " << Str(placed[i].rect);
        }
    }
    EXPECT_EQ(16u, PaneLayout::Place({0, 0, 800, 800}, 4, 0, 16, 0, false, false).size());
    EXPECT_TRUE(PaneLayout::Place({0, 0, 3, 3}, 4, 0, 16, 0, false, false).empty()) << "cells of no size";
}

TEST(VideoDrops, MalformedRecordsAreRefused)
{
    std::string good = DragData::EncodeVideo(63, 0);
    ASSERT_EQ(20u, good.size());
    VideoWndRules::VideoDrag drag = {};
    EXPECT_TRUE(VideoWndRules::ReadVideoDrag(good.data(), good.size(), 64, &drag));
    EXPECT_EQ(63, drag.index);
    EXPECT_FALSE(VideoWndRules::ReadVideoDrag(good.data(), 19, 64, &drag)) << "short";
    std::string index64 = DragData::EncodeVideo(64, 0);
    EXPECT_FALSE(VideoWndRules::ReadVideoDrag(index64.data(), index64.size(), 64, &drag)) << "index 64";
    std::string negative = DragData::EncodeVideo(-1, 0);
    EXPECT_FALSE(VideoWndRules::ReadVideoDrag(negative.data(), negative.size(), 64, &drag));
}

TEST(VideoCaption, LinesBreakBetweenCharactersAndAlwaysProgress)
{
    auto tenEach = [](const wchar_t*, int count) { return count * 10; };
    using Lines = std::vector<std::wstring>;
    EXPECT_EQ((Lines{L"abc", L"def"}), VideoWndRules::BreakCaption(L"abcdef", 35, tenEach));
    EXPECT_EQ((Lines{L"abcdef"}), VideoWndRules::BreakCaption(L"abcdef", 61, tenEach));
    const std::wstring pair = L"\xD83D\xDE00";
    EXPECT_EQ((Lines{L"ab", pair + L"c"}), VideoWndRules::BreakCaption(L"ab" + pair + L"c", 35, tenEach))
        << "never inside a surrogate pair";
    EXPECT_EQ((Lines{L"a", L"b", pair, L"c"}), VideoWndRules::BreakCaption(L"ab" + pair + L"c", 5, tenEach))
        << "narrower than one character: one a line";
    EXPECT_TRUE(VideoWndRules::BreakCaption(L"", 5, tenEach).empty());
}

// ---- windows

class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        m_services.userFolder = m_user.Path();
        m_services.events = m_events.Wnd();
        CVideoServices::Install(&m_services);
        AddTestDevices();
        TempFolder::WriteFile(m_lang.File(L"lang.ini"),
                              "[STRING]\r\n16001=wait\r\n16004=lost\r\n16033=failed\r\n"
                              "31066=Video\r\n16119=Tour \r\n39690=Alarm preview\r\n");
        CLangTable::GetInstance()->SetLanguageFile(m_lang.File(L"lang.ini").c_str());
        m_host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 820, 660, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        m_hostWnd.Attach(m_host);
    }
    void TearDown() override
    {
        m_pane.reset();
        m_hostWnd.Detach();
        DestroyWindow(m_host);
        CRealtimeSessionRegistry::GetInstance().RemoveAll();
        CVideoServices::Install(&GetServices());
        Pump();
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
        for (const MSG& m : m_events.Messages(WM_EVENT_RECORD))
            CEventRecordPool::GetInstance().Release(reinterpret_cast<EventRecord*>(m.wParam));
    }
    // The single-view window on the host; its pane is checked by the caller.
    std::unique_ptr<CSingleViewDlg> MakeSingleView()
    {
        std::unique_ptr<CSingleViewDlg> single(new CSingleViewDlg(&m_hostWnd));
        EXPECT_TRUE(single->Create(single->m_nIDTemplate, &m_hostWnd));
        return single;
    }
    CLiveViewPane& MakePane(int kind = 0, int number = 1)
    {
        m_pane.reset(new CLiveViewPane(kind, number));
        EXPECT_TRUE(m_pane->Create(&m_hostWnd));
        m_pane->MoveWindow(0, 0, 802, 642, TRUE);
        m_pane->ShowWindow(SW_SHOW);
        Pump();
        return *m_pane;
    }
    // A pixel of a window as it is on screen.
    static COLORREF Pixel(HWND wnd, int x, int y)
    {
        HDC dc = GetDC(wnd);
        MemoryPicture one(1, 1, RGB(0, 0, 0));
        BitBlt(one.Dc(), 0, 0, 1, 1, dc, x, y, SRCCOPY);
        ReleaseDC(wnd, dc);
        return one.Pixel(0, 0);
    }
    static bool ShowsBars(HWND picture)
    {
        RECT client;
        GetClientRect(picture, &client);
        for (const BarSample& s : kBarSamples) {
            COLORREF c = Pixel(picture, s.x * client.right / 352, s.y * client.bottom / 288);
            const int rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            if (!ColourNear(rgb, s.rgb, kColourTolerance + 15))
                return false;
        }
        return true;
    }
    static FakeRtspScript Endless()
    {
        FakeRtspScript script;
        script.loops = 1000;
        script.frameIntervalMs = 40;
        return script;
    }
    // A drop notice as the frame's drop target sends it.
    static LRESULT DropOn(CVideoWnd* wnd, UINT format, const void* data, size_t size, UINT message = WM_DROP_DROP)
    {
        COleDataSource source;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
        source.CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
        COleDataObject object;
        object.Attach(source.GetInterface(), FALSE);
        COleDropInfo info;
        info.m_pDataObject = &object;
        return wnd->GetFrame()->SendMessage(message, reinterpret_cast<WPARAM>(&info), 0);
    }

    GridServices m_services;
    TempFolder m_lang, m_user;
    MessageSink m_events;
    HWND m_host = nullptr;
    CWnd m_hostWnd;
    std::unique_ptr<CLiveViewPane> m_pane;
};

// Sixteen windows at split 3 from the start; split 10 shows windows 0-5 and pages forward to 6; a
// split that hides the active window makes window 0 active; the current split changes nothing.
TEST_F(Grid, SplitsAndPaging)
{
    CLiveViewPane& pane = MakePane();
    ASSERT_EQ(16, pane.GetWindowCount());
    EXPECT_EQ(3, pane.GetSplit());
    EXPECT_EQ(-1, pane.GetGrid().GetActive());
    pane.SelectWindow(8);
    EXPECT_TRUE(pane.GetWindow(8)->IsSelected());
    pane.SetSplit(10);
    EXPECT_EQ(0, pane.GetGrid().GetActive()) << "window 8 is not among the six";
    EXPECT_FALSE(pane.GetWindow(8)->IsSelected());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i < 6, pane.GetWindow(i)->IsWindowVisible() != FALSE) << i;
    pane.Page(true);
    EXPECT_EQ(6, pane.GetFirst());
    EXPECT_EQ(6, pane.GetGrid().GetActive()) << "the active window left the page";
    EXPECT_TRUE(pane.GetWindow(6)->IsWindowVisible());
    EXPECT_FALSE(pane.GetWindow(0)->IsWindowVisible());
    pane.SetSplit(10);
    EXPECT_EQ(6, pane.GetFirst()) << "the current split changes nothing";
    pane.SetSplit(4);
    pane.Page(true);
    EXPECT_EQ(0, pane.GetFirst()) << "all sixteen shown: no paging";
    pane.Page(true, true);
    EXPECT_EQ(0, pane.GetFirst()) << "sixteen forward wraps to 0";

    pane.SelectWindow(1);
    pane.SetColumnMode(true);
    EXPECT_EQ(0, pane.GetFirst());
    pane.Page(false);
    EXPECT_EQ(12, pane.GetFirst()) << "four back from 0";
    EXPECT_EQ(12, pane.GetGrid().GetActive());
    pane.SetColumnMode(false);
    pane.SelectWindow(1);
    pane.ToggleMaximise();
    EXPECT_TRUE(pane.GetGrid().IsMaximised());
    pane.Page(true);
    EXPECT_EQ(2, pane.GetGrid().GetActive());
    EXPECT_TRUE(pane.GetWindow(2)->IsWindowVisible());
    EXPECT_FALSE(pane.GetWindow(1)->IsWindowVisible());
}

// Every SetWindowPos that reaches a window of this thread (its WM_WINDOWPOSCHANGING), by window.
class PositionLog {
public:
    PositionLog()
    {
        s_log = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~PositionLog()
    {
        UnhookWindowsHookEx(m_hook);
        s_log = nullptr;
    }
    PositionLog(const PositionLog&) = delete;
    PositionLog& operator=(const PositionLog&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    // The flags of each call the window received, in order.
    std::vector<UINT> Of(HWND wnd) const
    {
        auto at = m_calls.find(wnd);
        return at == m_calls.end() ? std::vector<UINT>() : at->second;
    }
    // The calls received by the windows inside this one.
    size_t Inside(HWND wnd) const
    {
        size_t n = 0;
        for (const auto& c : m_calls)
            if (IsChild(wnd, c.first))
                n += c.second.size();
        return n;
    }
    // The most calls that moved or sized one window inside this one (a region set moves nothing).
    size_t MostMovesInside(HWND wnd) const
    {
        size_t most = 0;
        for (const auto& c : m_calls) {
            if (!IsChild(wnd, c.first))
                continue;
            size_t n = 0;
            for (UINT flags : c.second)
                n += (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) ? 1 : 0;
            most = std::max(most, n);
        }
        return most;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_log && m->message == WM_WINDOWPOSCHANGING)
            s_log->m_calls[m->hwnd].push_back(reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static PositionLog* s_log;
    HHOOK m_hook = nullptr;
    std::map<HWND, std::vector<UINT>> m_calls;
};
PositionLog* PositionLog::s_log = nullptr;

RECT RectIn(HWND parent, HWND wnd)
{
    RECT r;
    GetWindowRect(wnd, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A split of a 64-window pane from 8 x 8 to 4 x 4 and back moves each window whose place changes
// once, hides or shows the others without moving them or laying out their insides, leaves the button
// bar alone, and every shown window ends at its place with its frame and picture laid out inside it.
TEST_F(Grid, ASplitMovesOnlyTheWindowsWhosePlaceChanges)
{
    m_services.windowCount = 64;
    CLiveViewPane& pane = MakePane();
    ASSERT_EQ(64, pane.GetWindowCount());
    pane.SetSplit(8);
    Pump();
    RECT area;
    GetClientRect(pane.GetSafeHwnd(), &area);
    InflateRect(&area, -1, -1);
    area.left += 1;
    area.top += 25;  // the button bar's row
    std::vector<HWND> bar;
    for (HWND child = GetWindow(pane.GetSafeHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        bool cell = false;
        for (int i = 0; i < 64; ++i)
            cell = cell || pane.GetWindow(i)->GetSafeHwnd() == child;
        if (!cell)
            bar.push_back(child);
    }
    ASSERT_FALSE(bar.empty());
    struct Step {
        int split, shown;
    } steps[] = {{4, 16}, {8, 64}, {4, 16}};
    for (const Step& step : steps) {
        std::vector<RECT> before(64);
        std::vector<bool> wasShown(64);
        for (int i = 0; i < 64; ++i) {
            before[i] = RectIn(pane.GetSafeHwnd(), pane.GetWindow(i)->GetSafeHwnd());
            wasShown[i] = pane.GetWindow(i)->IsWindowVisible() != FALSE;
        }
        PositionLog log;
        ASSERT_TRUE(log.Hooked());
        pane.SetSplit(step.split);
        UpdateWindow(pane.GetSafeHwnd());
        SCOPED_TRACE("to split " + std::to_string(step.split));
        for (HWND button : bar)
            EXPECT_TRUE(log.Of(button).empty()) << "a bar button whose place did not change was set again";
        std::vector<PaneLayout::Placement> placed = PaneLayout::Place(area, step.split, 0, 64, 0, false, false);
        ASSERT_EQ(static_cast<size_t>(step.shown), placed.size());
        std::vector<bool> shown(64, false);
        for (const PaneLayout::Placement& p : placed) {
            shown[p.index] = true;
            CVideoWnd* wnd = pane.GetWindow(p.index);
            const RECT at = RectIn(pane.GetSafeHwnd(), wnd->GetSafeHwnd());
            EXPECT_PRED2(SameRect, p.rect, at) << p.index << ": " << Str(at);
            EXPECT_TRUE(wnd->IsWindowVisible()) << p.index;
            const size_t calls = log.Of(wnd->GetSafeHwnd()).size();
            if (SameRect(before[p.index], p.rect)) {
                EXPECT_EQ(wasShown[p.index] ? 0u : 1u, calls) << p.index << " kept its place";
                EXPECT_EQ(0u, log.Inside(wnd->GetSafeHwnd())) << p.index << " kept its size: no inner layout";
            } else {
                EXPECT_EQ(1u, calls) << p.index << " moved";
                // The strip, the frame, the picture and its play button: each moved once.
                EXPECT_EQ(1u, log.MostMovesInside(wnd->GetSafeHwnd())) << p.index;
            }
            // The frame fills the window below the strip; the picture is the frame's inner rectangle.
            RECT client, frameClient;
            wnd->GetClientRect(&client);
            HWND frame = wnd->GetFrame()->GetSafeHwnd();
            const RECT frameAt = RectIn(wnd->GetSafeHwnd(), frame);
            EXPECT_EQ(client.right, frameAt.right) << p.index;
            EXPECT_EQ(client.bottom, frameAt.bottom) << p.index;
            GetClientRect(frame, &frameClient);
            const RECT pictureAt = RectIn(frame, wnd->GetFrame()->GetPicture().GetSafeHwnd());
            EXPECT_PRED2(SameRect, VideoWndRules::PictureRect(frameClient, wnd->GetRatio()), pictureAt)
                << p.index << ": " << Str(pictureAt);
        }
        for (int i = 0; i < 64; ++i) {
            if (shown[i])
                continue;
            HWND wnd = pane.GetWindow(i)->GetSafeHwnd();
            EXPECT_FALSE(IsWindowVisible(wnd)) << i;
            EXPECT_EQ(0u, log.Inside(wnd)) << i << " is hidden: nothing inside it is laid out";
            const std::vector<UINT> calls = log.Of(wnd);
            EXPECT_EQ(wasShown[i] ? 1u : 0u, calls.size()) << i;
            for (UINT flags : calls)
                EXPECT_EQ(static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW),
                          flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW))
                    << i << " is hidden where it is";
        }
    }
}

// A split sets each window of the grid at most once: a tile's strip, frame and picture are laid out
// by their moves alone, their rounded edges painted rather than cut by a window region (setting one
// is a further window set under Wine, each time the part's size changes).
TEST_F(Grid, ASplitSetsEachWindowOfTheGridOnceAndNoRegion)
{
    m_services.windowCount = 64;
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(8);
    Pump();
    for (int split : {4, 8, 4}) {
        SCOPED_TRACE("to split " + std::to_string(split));
        PositionLog log;
        ASSERT_TRUE(log.Hooked());
        pane.SetSplit(split);
        UpdateWindow(pane.GetSafeHwnd());
        for (int i = 0; i < 64; ++i) {
            CVideoWnd* wnd = pane.GetWindow(i);
            const HWND parts[] = {wnd->GetSafeHwnd(), wnd->GetTitleStrip()->GetSafeHwnd(),
                                  wnd->GetFrame()->GetSafeHwnd(), wnd->GetPictureHwnd()};
            for (HWND part : parts) {
                EXPECT_LE(log.Of(part).size(), 1u) << i << ": window " << GetDlgCtrlID(part) << " set again";
                HRGN region = CreateRectRgn(0, 0, 0, 0);
                EXPECT_EQ(ERROR, GetWindowRgn(part, region)) << i << ": window " << GetDlgCtrlID(part);
                DeleteObject(region);
            }
        }
    }
}

// The parts of a tile show the rounded edges they had under their window regions: the strip and the
// frame leave a pixel of the tile's colour along the tile's sides (and the strip's top) and at their
// corners, the picture area a column and a row of the frame's colour at its right and bottom and a
// pixel at each corner, over a playing picture as over the idle one, in the selected frame's colour
// for the selected window.
TEST_F(Grid, TheTilesPartsKeepTheirRoundedEdges)
{
    // The style's own colours (the tests' store is all black), put back at the end.
    struct ThemeColours {
        explicit ThemeColours(LPCWSTR folder) : saved(CUiColorStore::GetInstance())
        {
            CUiTheme theme(folder);
            CUiColorStore::GetInstance().LoadColors(theme);
        }
        ~ThemeColours() { CUiColorStore::GetInstance() = saved; }
        const CUiColorStore saved;
    } themed(m_user.Path().c_str());
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless(), 0, ReadFileBytes(VX_BARS_CLIP)));
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(2);
    ASSERT_EQ(1, pane.OpenInFreeWindow(7, 0, 0));
    pane.SelectWindow(0);
    ASSERT_TRUE(PumpUntil([&] { return ShowsBars(pane.GetWindow(0)->GetPictureHwnd()); })) << "window 0 plays";
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    const COLORREF tile = colours.GetColor(24);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i == 0 ? "playing, selected" : "idle");
        CVideoWnd* wnd = pane.GetWindow(i);
        const COLORREF strip = colours.GetColor(i == 0 ? 25 : 26), view = colours.GetVideoViewColor(i == 0);
        ASSERT_NE(tile, strip);
        ASSERT_NE(tile, view);
        const HWND cell = wnd->GetSafeHwnd();
        RECT client;
        GetClientRect(cell, &client);
        const int w = client.right, h = client.bottom;
        // The strip, 24 high, across the tile's top.
        EXPECT_EQ(tile, Pixel(cell, 5, 0)) << "the strip's top row";
        EXPECT_EQ(tile, Pixel(cell, 0, 12)) << "the strip's left column";
        EXPECT_EQ(tile, Pixel(cell, w - 1, 12)) << "the strip's right column";
        EXPECT_EQ(tile, Pixel(cell, 1, 1)) << "the strip's top left corner";
        EXPECT_EQ(tile, Pixel(cell, w - 2, 1)) << "the strip's top right corner";
        EXPECT_EQ(strip, Pixel(cell, 2, 1));
        EXPECT_EQ(strip, Pixel(cell, w - 3, 1));
        EXPECT_EQ(strip, Pixel(cell, 3, 3));
        // The frame, below it to the tile's bottom.
        EXPECT_EQ(tile, Pixel(cell, 0, h / 2)) << "the frame's left column";
        EXPECT_EQ(tile, Pixel(cell, w - 1, h / 2)) << "the frame's right column";
        EXPECT_EQ(tile, Pixel(cell, w / 2, h - 1)) << "the frame's bottom row";
        EXPECT_EQ(tile, Pixel(cell, 1, h - 2)) << "the frame's bottom left corner";
        EXPECT_EQ(tile, Pixel(cell, w - 2, h - 2)) << "the frame's bottom right corner";
        EXPECT_EQ(view, Pixel(cell, 2, h - 2));
        EXPECT_EQ(view, Pixel(cell, w - 3, h - 2));
        EXPECT_EQ(view, Pixel(cell, 1, h / 2));
        // The picture area inside the frame.
        const HWND picture = wnd->GetPictureHwnd();
        RECT area;
        GetClientRect(picture, &area);
        const int pw = area.right, ph = area.bottom;
        ASSERT_GT(pw, 8);
        ASSERT_GT(ph, 8);
        for (POINT p : {POINT{0, 0}, POINT{pw - 2, 0}, POINT{0, ph - 2}, POINT{pw - 2, ph - 2}})
            EXPECT_EQ(view, Pixel(picture, p.x, p.y)) << "the picture's corner " << p.x << "," << p.y;
        EXPECT_EQ(view, Pixel(picture, pw - 1, ph / 2)) << "the picture's right column";
        EXPECT_EQ(view, Pixel(picture, pw / 2, ph - 1)) << "the picture's bottom row";
        for (POINT p : {POINT{1, 0}, POINT{0, 1}, POINT{pw - 3, 0}, POINT{pw - 2, ph - 3}})
            EXPECT_NE(view, Pixel(picture, p.x, p.y)) << "the picture at " << p.x << "," << p.y;
    }
    pane.CloseAllVideo();
    servers.Stop();
}

// The windows of this thread that received WM_PAINT while installed.
class PaintLog {
public:
    PaintLog()
    {
        s_log = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~PaintLog()
    {
        UnhookWindowsHookEx(m_hook);
        s_log = nullptr;
    }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    bool Painted(HWND wnd) const { return m_painted.count(wnd) != 0; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_log && m->message == WM_PAINT)
            s_log->m_painted[m->hwnd] = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static PaintLog* s_log;
    HHOOK m_hook = nullptr;
    std::map<HWND, bool> m_painted;
};
PaintLog* PaintLog::s_log = nullptr;

// A split repaints the grid's windows and, of the button bar, only the two split buttons whose
// checked state changed: the other buttons of the bar are left as they are drawn.
TEST_F(Grid, ASplitRepaintsTheGridAndOnlyTheSplitButtonsOfTheBar)
{
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(4);
    Pump();
    for (const int split : {2, 4}) {
        SCOPED_TRACE("to split " + std::to_string(split));
        const int old = pane.GetSplit();
        PaintLog log;
        ASSERT_TRUE(log.Hooked());
        pane.SetSplit(split);
        UpdateWindow(pane.GetSafeHwnd());
        int others = 0, splitButtons = 0;
        for (HWND child = GetWindow(pane.GetSafeHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            bool cell = false;
            for (int i = 0; i < pane.GetWindowCount(); ++i)
                cell = cell || pane.GetWindow(i)->GetSafeHwnd() == child;
            if (cell || !IsWindowVisible(child))
                continue;
            const int code = CPaneButtonBar::SplitOfCommand(static_cast<UINT>(GetDlgCtrlID(child)));
            if (code == old || code == split) {
                ++splitButtons;
                EXPECT_TRUE(log.Painted(child)) << "split button " << code << " shows its new state";
            } else {
                ++others;
                EXPECT_FALSE(log.Painted(child)) << "bar button " << GetDlgCtrlID(child) << " was repainted";
            }
        }
        EXPECT_EQ(2, splitButtons);
        EXPECT_GT(others, 0);
        for (int i = 0; i < PaneLayout::SplitWindows(split); ++i) {
            CVideoWnd* wnd = pane.GetWindow(i);
            EXPECT_TRUE(log.Painted(wnd->GetTitleStrip()->GetSafeHwnd())) << i;
            EXPECT_TRUE(log.Painted(wnd->GetFrame()->GetSafeHwnd())) << i;
            EXPECT_TRUE(log.Painted(wnd->GetPictureHwnd())) << i;
        }
    }
}

// The messages of the given kinds that each window of this thread received while installed.
class MessageLog {
public:
    MessageLog()
    {
        s_log = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~MessageLog()
    {
        UnhookWindowsHookEx(m_hook);
        s_log = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    int Count(HWND wnd, UINT message) const
    {
        auto at = m_counts.find({wnd, message});
        return at == m_counts.end() ? 0 : at->second;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_log)
            ++s_log->m_counts[{m->hwnd, m->message}];
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static MessageLog* s_log;
    HHOOK m_hook = nullptr;
    std::map<std::pair<HWND, UINT>, int> m_counts;
};
MessageLog* MessageLog::s_log = nullptr;

// A split paints each part of a shown window once, with no frame paint or erase before it (each a
// further message to dozens of windows), and the window under its parts not at all.
TEST_F(Grid, ASplitPaintsEachPartOnceWithoutEraseOrFramePaint)
{
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(4);
    Pump();
    for (const int split : {2, 4}) {
        SCOPED_TRACE("to split " + std::to_string(split));
        MessageLog log;
        ASSERT_TRUE(log.Hooked());
        pane.SetSplit(split);
        UpdateWindow(pane.GetSafeHwnd());
        for (int i = 0; i < PaneLayout::SplitWindows(split); ++i) {
            CVideoWnd* wnd = pane.GetWindow(i);
            EXPECT_EQ(0, log.Count(wnd->GetSafeHwnd(), WM_PAINT)) << i;
            for (HWND part : {wnd->GetTitleStrip()->GetSafeHwnd(), wnd->GetFrame()->GetSafeHwnd(), wnd->GetPictureHwnd()}) {
                EXPECT_EQ(1, log.Count(part, WM_PAINT)) << i << ": window " << GetDlgCtrlID(part);
                EXPECT_EQ(0, log.Count(part, WM_NCPAINT)) << i << ": window " << GetDlgCtrlID(part);
                EXPECT_EQ(0, log.Count(part, WM_ERASEBKGND)) << i << ": window " << GetDlgCtrlID(part);
            }
        }
    }
}

// Calls a function at the first window set (WM_WINDOWPOSCHANGING) of this thread while installed.
class FirstSetHook {
public:
    explicit FirstSetHook(std::function<void()> atFirst) : m_atFirst(std::move(atFirst))
    {
        s_hook = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~FirstSetHook()
    {
        UnhookWindowsHookEx(m_hook);
        s_hook = nullptr;
    }
    FirstSetHook(const FirstSetHook&) = delete;
    FirstSetHook& operator=(const FirstSetHook&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    bool Called() const { return m_bCalled; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_hook && !s_hook->m_bCalled && m->message == WM_WINDOWPOSCHANGING) {
            s_hook->m_bCalled = true;
            s_hook->m_atFirst();
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static FirstSetHook* s_hook;
    HHOOK m_hook = nullptr;
    bool m_bCalled = false;
    std::function<void()> m_atFirst;
};
FirstSetHook* FirstSetHook::s_hook = nullptr;

// While a split lays the grid out, the playing windows put no picture on screen (a picture drawn
// into a window being moved costs the move dearly under Wine); once the grid is laid out they draw
// again, every one.
TEST_F(Grid, ASplitHoldsThePicturesWhileTheGridIsLaidOut)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless(), 0, ReadFileBytes(VX_BARS_CLIP)));
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(2);
    for (int channel = 0; channel < 4; ++channel)
        ASSERT_EQ(1, pane.OpenInFreeWindow(7, channel, 0));
    auto drawn = [&] {
        std::vector<long long> counts;
        for (int i = 0; i < 4; ++i)
            counts.push_back(pane.GetWindow(i)->GetLiveCell()->GetDrawnCount());
        return counts;
    };
    auto allAdvanced = [&](const std::vector<long long>& from) {
        const std::vector<long long> now = drawn();
        for (int i = 0; i < 4; ++i)
            if (now[i] <= from[i])
                return false;
        return true;
    };
    const std::vector<long long> none(4, 0);
    ASSERT_TRUE(PumpUntil([&] { return allAdvanced(none); })) << "every channel draws";
    for (int split : {4, 2}) {
        SCOPED_TRACE("to split " + std::to_string(split));
        bool drewDuringLayout = false;
        FirstSetHook hook([&] {
            // Inside the layout: 25 pictures a second a channel are due, none may reach the screen (the
            // players wait up to a second).
            const std::vector<long long> before = drawn();
            drewDuringLayout = WaitFor([&] { return drawn() != before; }, 300);
        });
        ASSERT_TRUE(hook.Hooked());
        const std::vector<long long> before = drawn();
        pane.SetSplit(split);
        ASSERT_TRUE(hook.Called()) << "the split set no window";
        EXPECT_FALSE(drewDuringLayout) << "a picture was drawn while the grid was laid out";
        EXPECT_TRUE(PumpUntil([&] { return allAdvanced(before); })) << "every channel draws after the layout";
    }
    pane.CloseAllVideo();
    servers.Stop();
}

// A pane at split 2 fed four channels by the RTSP fake shows the bars in every picture area; channel 2
// opens in window 2; a recording window's number turns red; a server refusal gives event 104, a popup
// and an idle window with its play button.
TEST_F(Grid, FourChannelsShowTheBars)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless(), 0, ReadFileBytes(VX_BARS_CLIP)));
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(2);
    EXPECT_EQ(1, pane.OpenInFreeWindow(7, 2, 0));
    EXPECT_TRUE(pane.GetWindow(2)->IsLive()) << "channel 2 opens window 2";
    EXPECT_EQ(CVideoWnd::kIdle, pane.GetWindow(0)->GetMode());
    for (int channel : {0, 1, 3})
        EXPECT_EQ(1, pane.OpenInFreeWindow(7, channel, 0));
    EXPECT_EQ(0, pane.OpenInFreeWindow(8, 0, 0)) << "no visible window is free";
    for (int i = 0; i < 4; ++i) {
        int device = 0, channel = 0;
        EXPECT_EQ(1, pane.GetWindow(i)->GetChannel(&device, &channel));
        EXPECT_EQ(i, channel);
        int number = 0;
        EXPECT_EQ(1, pane.FindWindow(7, i, 0, &number));
        EXPECT_EQ(i + 1, number);
    }
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (!ShowsBars(pane.GetWindow(i)->GetPictureHwnd()))
                return false;
        return true;
    })) << "the bars in each picture area";

    // The window number, red while the channel records.
    CVideoStatusBar* strip = pane.GetWindow(1)->GetTitleStrip();
    RECT client;
    strip->GetClientRect(&client);
    auto hasRed = [&] {
        MemoryPicture picture(client.right, client.bottom, RGB(255, 255, 255));
        strip->DrawInto(picture.Dc(), client);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < client.bottom; ++y) {
                COLORREF c = picture.Pixel(x, y);
                if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(hasRed());
    CRealtimeSessionRegistry::GetInstance().Add(7, 1, 0, 0);
    ASSERT_EQ(1, CRealtimeSessionRegistry::GetInstance().Contains(7, 1, 0));
    EXPECT_TRUE(hasRed()) << "the number turns red while recording";
    CRealtimeSessionRegistry::GetInstance().RemoveAll();

    pane.CloseAllVideo();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(pane.GetWindow(i)->HasVideo());
    servers.Stop();
}

// A title wider than a small cell's strip (a 64-window grid) follows the window number, cut short,
// instead of running under the number from both sides.
TEST_F(Grid, ALongTitleInANarrowStripLeavesTheWindowNumberWhole)
{
    CLiveViewPane& pane = MakePane();
    CVideoStatusBar* strip = pane.GetWindow(0)->GetTitleStrip();
    ASSERT_FALSE(strip->GetLeftText().IsEmpty());
    RECT client;
    strip->GetClientRect(&client);
    auto numberArea = [&](int width, const wchar_t* title) {
        strip->SetCenterText(title);
        RECT narrow = client;
        narrow.right = width;
        MemoryPicture picture(narrow.right, narrow.bottom, RGB(255, 255, 255));
        strip->DrawInto(picture.Dc(), narrow);
        std::vector<COLORREF> pixels;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < narrow.bottom; ++y)
                pixels.push_back(picture.Pixel(x, y));
        return pixels;
    };
    for (int width : {115, 160, 300}) {
        const std::vector<COLORREF> alone = numberArea(width, L"");
        EXPECT_EQ(alone, numberArea(width, L"Bus 120 - Front 1 - 3 KB/S - a title longer than the strip")) << width;
        EXPECT_EQ(alone, numberArea(width, L"Bus 120")) << width;
    }
}

TEST_F(Grid, ARefusedChannelGivesEvent104APopupAndAnIdleWindow)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless(), 2));
    CLiveViewPane& pane = MakePane();
    pane.SelectWindow(0);
    ASSERT_EQ(1, pane.OpenInActiveWindow(7, 1, 0));
    CVideoWnd* wnd = pane.GetWindow(0);
    EXPECT_TRUE(wnd->IsLive());
    ASSERT_TRUE(PumpUntil([&] { return !wnd->HasVideo(); }));
    auto events = m_events.Messages(WM_EVENT_RECORD);
    ASSERT_EQ(1u, events.size());
    EventRecord* record = reinterpret_cast<EventRecord*>(events[0].wParam);
    EXPECT_EQ(104, record->nKind);
    EXPECT_EQ(1, record->nHighlight);
    EXPECT_EQ(L"Bus 7(Rear):lost", std::wstring(record->strText.GetString()));
    ASSERT_EQ(1u, m_services.popups.size());
    EXPECT_EQ(L"Video|Bus 7(Rear):lost", m_services.popups[0]);
    EXPECT_EQ(CVideoWnd::kIdle, wnd->GetMode());
    EXPECT_TRUE(wnd->GetFrame()->GetPicture().GetPlayButton().IsWindowVisible()) << "the play button";
    servers.Stop();
}

// Drops: a channel from the device tree opens in the window; a window dropped on another swaps the two
// and their remembered-channel files follow; a window onto itself, a short record and other pane kinds
// are refused.
TEST_F(Grid, DropsOpenChannelsAndSwapWindows)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CLiveViewPane& pane = MakePane(0, 1);
    const int32_t channel[2] = {7, 3};
    EXPECT_EQ(1, DropOn(pane.GetWindow(0), CDragFormats::GetInstance().GetDevChnDragFormat(), channel, 8));
    ASSERT_TRUE(pane.GetWindow(0)->IsShowing(7, 3, 0));
    EXPECT_EQ(0, pane.GetGrid().GetActive()) << "the drop selects the window";
    EXPECT_EQ(0, DropOn(pane.GetWindow(1), CDragFormats::GetInstance().GetDevChnDragFormat(), channel, 7))
        << "short record";
    EXPECT_FALSE(pane.GetWindow(1)->HasVideo());

    std::string self = DragData::EncodeVideo(0, 0);
    EXPECT_EQ(DROPEFFECT_NONE, DropOn(pane.GetWindow(0), CDragFormats::GetInstance().GetVideoDragFormat(), self.data(),
                                      self.size(), WM_DROP_DRAGOVER))
        << "onto itself";
    std::string otherKind = DragData::EncodeVideo(0, 1);
    EXPECT_EQ(DROPEFFECT_NONE, DropOn(pane.GetWindow(1), CDragFormats::GetInstance().GetVideoDragFormat(),
                                      otherKind.data(), otherKind.size(), WM_DROP_DRAGOVER))
        << "from the single-view host";
    std::vector<char> nodeDrag(8, 0);
    EXPECT_EQ(DROPEFFECT_NONE, DropOn(pane.GetWindow(1), RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"), nodeDrag.data(),
                                      nodeDrag.size(), WM_DROP_DRAGOVER));

    CVideoWnd* moved = pane.GetWindow(0);
    EXPECT_EQ(1, DropOn(pane.GetWindow(1), CDragFormats::GetInstance().GetVideoDragFormat(), self.data(), self.size()));
    EXPECT_EQ(moved, pane.GetWindow(1)) << "the windows swapped";
    EXPECT_EQ(1, moved->GetIndex());
    EXPECT_EQ(L"2", std::wstring(moved->GetTitleStrip()->GetLeftText().GetString()));
    EXPECT_EQ(1, pane.GetGrid().GetActive());
    auto remembered = [&](const wchar_t* name) { return TempFolder::ReadFile(m_user.File(name)); };
    std::string second = remembered(L"real_1_2");
    ASSERT_EQ(12u, second.size());
    int32_t values[3];
    memcpy(values, second.data(), 12);
    EXPECT_EQ(7, values[0]);
    EXPECT_EQ(3, values[1]);
    std::string first = remembered(L"real_1_1");
    ASSERT_EQ(12u, first.size());
    memcpy(values, first.data(), 12);
    EXPECT_NE(7, values[0]) << "window 1 no longer remembers the channel";
    pane.CloseAllVideo();
    servers.Stop();
}

// One format's data as another program offers it: every GetData hands over a copy of the whole block,
// counted.
class CountingDataObject : public IDataObject {
public:
    CountingDataObject(UINT format, const std::string& bytes) : m_format(format), m_bytes(bytes) {}
    int reads = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IDataObject ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        ++reads;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
        memcpy(GlobalLock(block), m_bytes.data(), m_bytes.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format && format->cfFormat == m_format && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    UINT m_format;
    std::string m_bytes;
};

// A 16 MB "V_VIDEO_DRAG" block from another program is read once when the drag enters a window, not
// at each of its moves over it; a new drag is read anew; the record at its front still swaps the
// windows when dropped.
TEST_F(Grid, AHugeDragFromAnotherProgramIsReadOncePerDrag)
{
    CLiveViewPane& pane = MakePane(0, 1);
    std::string block(16u << 20, 'x');
    std::string record = DragData::EncodeVideo(0, 0);
    memcpy(&block[0], record.data(), record.size());
    CountingDataObject source(CDragFormats::GetInstance().GetVideoDragFormat(), block);
    COleDataObject object;
    object.Attach(&source, FALSE);
    COleDropInfo info;
    info.m_pDataObject = &object;
    CVideoWnd* target = pane.GetWindow(1);
    auto send = [&](UINT message) {
        return target->GetFrame()->SendMessage(message,
                                               message == WM_DROP_DRAGLEAVE ? 0 : reinterpret_cast<WPARAM>(&info), 0);
    };
    EXPECT_EQ(DROPEFFECT_COPY, send(WM_DROP_DRAGENTER));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(DROPEFFECT_COPY, send(WM_DROP_DRAGOVER)) << i;
    EXPECT_EQ(1, source.reads) << "read when the drag entered, not at every move";
    send(WM_DROP_DRAGLEAVE);
    EXPECT_EQ(DROPEFFECT_COPY, send(WM_DROP_DRAGENTER));
    send(WM_DROP_DRAGOVER);
    EXPECT_EQ(2, source.reads) << "a new drag is read anew";
    CVideoWnd* moved = pane.GetWindow(0);
    EXPECT_EQ(1, send(WM_DROP_DROP));
    EXPECT_EQ(moved, pane.GetWindow(1)) << "the record at the block's front swapped the windows";
}

// A dropped pair names a device and one of its channels; any other channel number (another program
// may drop any) opens nothing, and no live session starts.
TEST_F(Grid, ADroppedChannelTheDeviceDoesNotHaveOpensNothing)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CLiveViewPane& pane = MakePane(0, 1);
    CVideoWnd* wnd = pane.GetWindow(0);
    for (int32_t channel : {4, -1, 0x7fffffff, static_cast<int32_t>(0x80000000)}) {
        const int32_t pair[2] = {7, channel};
        DropOn(wnd, CDragFormats::GetInstance().GetDevChnDragFormat(), pair, 8);
        EXPECT_FALSE(wnd->HasVideo()) << channel;
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount()) << channel;
    }
    const int32_t last[2] = {7, 3};
    EXPECT_EQ(1, DropOn(wnd, CDragFormats::GetInstance().GetDevChnDragFormat(), last, 8));
    EXPECT_TRUE(wnd->IsShowing(7, 3, 0)) << "the device's last channel";
    pane.CloseAllVideo();
    servers.Stop();
}

// The single-view rule: the active idle window, then windows 0-3; with all four busy they are reused
// in turn 0, 1, 2, 3, 0.
TEST_F(Grid, AutoPlacementRotatesThroughTheFirstFour)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CLiveViewPane& pane = MakePane(1, 0);
    pane.SetSplit(2);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(1, pane.OpenChannelAuto(7, channel, 0, 1, 30));
    EXPECT_EQ(4, pane.GetGrid().CountVideoInFirstFour());
    EXPECT_EQ(0, pane.OpenChannelAuto(7, 2, 0, 1, 30)) << "shown already";
    const int pairs[5][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {7, 0}};
    const int expectWindow[5] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expectWindow[i], pane.GetGrid().GetRotation()) << i;
        ASSERT_EQ(1, pane.OpenChannelAuto(pairs[i][0], pairs[i][1], 0, 1, 30));
        EXPECT_TRUE(pane.GetWindow(expectWindow[i])->IsShowing(pairs[i][0], pairs[i][1], 0)) << i;
    }
    pane.CloseAllVideo();
    servers.Stop();
}

// The still picture: nothing before a load, the picture stretched, a second load replaces it.
TEST(PictureHolder, DrawsTheLastLoadedPictureStretched)
{
    ASSERT_TRUE(StartGdiPlus());
    TempFolder folder;
    auto writeBmp = [&](const wchar_t* name, COLORREF colour) {
        MemoryPicture picture(4, 4, colour);
        std::wstring path = folder.File(name);
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof(header);
        header.biWidth = 4;
        header.biHeight = 4;
        header.biPlanes = 1;
        header.biBitCount = 24;
        std::string pixels;
        for (int y = 3; y >= 0; --y)
            for (int x = 0; x < 4; ++x) {
                COLORREF c = picture.Pixel(x, y);
                pixels += static_cast<char>(GetBValue(c));
                pixels += static_cast<char>(GetGValue(c));
                pixels += static_cast<char>(GetRValue(c));
            }
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(file) + sizeof(header);
        file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
        std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
        bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
        bytes += pixels;
        TempFolder::WriteFile(path, bytes);
        return path;
    };
    std::wstring red = writeBmp(L"red.bmp", RGB(255, 0, 0)), blue = writeBmp(L"blue.bmp", RGB(0, 0, 255));
    CPictureHolder holder;
    MemoryPicture target(40, 30, RGB(0, 255, 0));
    holder.Draw(target.Dc(), {0, 0, 40, 30});
    EXPECT_EQ(RGB(0, 255, 0), target.Pixel(20, 15)) << "nothing before a picture";
    holder.Load(red.c_str());
    holder.Draw(target.Dc(), {0, 0, 40, 30});
    EXPECT_EQ(RGB(255, 0, 0), target.Pixel(35, 25)) << "stretched over the rectangle";
    holder.Load(blue.c_str());
    holder.Draw(target.Dc(), {0, 0, 40, 30});
    EXPECT_EQ(RGB(0, 0, 255), target.Pixel(20, 15));
    holder.Load(folder.File(L"missing.bmp").c_str());
    MemoryPicture after(40, 30, RGB(0, 255, 0));
    holder.Draw(after.Dc(), {0, 0, 40, 30});
    EXPECT_EQ(RGB(0, 255, 0), after.Pixel(20, 15)) << "a failed load leaves no picture";
}
}

namespace {
// The preview page makes the four-pane grid; the device tree's requests reach the current tab's pane
// through the grid's operations, and the live pictures show in the windows they open.
TEST_F(Grid, ThePreviewPagesGridOpensWhatTheDeviceTreeAsks)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless(), 0, ReadFileBytes(VX_BARS_CLIP)));
    CPreviewPage page(&m_hostWnd);
    ASSERT_TRUE(page.Create(page.m_nIDTemplate, &m_hostWnd));
    page.MoveWindow(0, 0, 820, 660, TRUE);
    page.ShowWindow(SW_SHOW);
    Pump();
    CQuadViewDlg* grid = page.GetVideoGrid();
    ASSERT_NE(nullptr, grid);
    RECT rect;
    grid->GetWindowRect(&rect);
    m_hostWnd.ScreenToClient(&rect);
    EXPECT_EQ(246, rect.left) << "right of the left pane";
    EXPECT_EQ(820, rect.right);
    CVideoGridOps* ops = grid;
    EXPECT_EQ(0, ops->FindChannelWindow(7, 1, 0));
    ASSERT_TRUE(ops->OpenInFreeWindow(7, 1, 0));
    CLiveViewPane* pane = grid->GetActivePane();
    ASSERT_EQ(grid->GetPane(0), pane);
    EXPECT_EQ(1, pane->GetPaneNumber());
    EXPECT_EQ(2, ops->FindChannelWindow(7, 1, 0)) << "channel 1 opened in window 2";
    EXPECT_EQ(0, ops->FindChannelWindow(7, 1, 1)) << "not on the main stream";
    ASSERT_TRUE(PumpUntil([&] { return ShowsBars(pane->GetWindow(1)->GetPictureHwnd()); }));

    // The other tabs' panes are made when first shown, in the state the others were given.
    EXPECT_EQ(nullptr, grid->GetMadePane(2));
    grid->SetColumnModeAll(true);
    grid->SelectTab(2);
    ASSERT_NE(nullptr, grid->GetMadePane(2));
    EXPECT_TRUE(grid->GetMadePane(2)->IsColumnMode());
    EXPECT_TRUE(grid->GetMadePane(2)->IsWindowVisible());
    EXPECT_EQ(nullptr, grid->GetMadePane(1));
    EXPECT_EQ(grid->GetPane(2), grid->GetActivePane());
    EXPECT_FALSE(grid->GetPane(0)->IsWindowVisible());
    EXPECT_EQ(0, ops->FindChannelWindow(7, 1, 0)) << "the new tab's pane shows nothing";
    int number = 0;
    EXPECT_EQ(1, grid->FindChannelAnyPane(7, 1, 0, &number));
    EXPECT_EQ(2, number);
    grid->CloseChannelAll(7, 1);
    EXPECT_FALSE(pane->GetWindow(1)->HasVideo());
    page.DestroyWindow();
    servers.Stop();
}
}

namespace {
// An alarm linkage that opens one channel shows it maximised; a second switches to the 2 x 2 split;
// a channel shown already only renews its close clock; cancel hides the window and closes its video.
TEST_F(Grid, TheSingleViewShowsLinkedChannels)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    std::unique_ptr<CSingleViewDlg> view = MakeSingleView();
    CSingleViewDlg& single = *view;
    CLiveViewPane* pane = single.GetPane();
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(1, pane->GetKind());
    EXPECT_EQ(2, pane->GetSplit());
    single.ShowChannel(7, 0, 0, 1, 30);
    EXPECT_TRUE(single.IsWindowVisible());
    EXPECT_TRUE(pane->GetGrid().IsMaximised());
    EXPECT_TRUE(pane->GetWindow(0)->IsShowing(7, 0, 0));
    single.ShowChannel(7, 0, 0, 1, 30);
    EXPECT_EQ(1, pane->GetGrid().CountVideoInFirstFour()) << "shown already";
    single.ShowChannel(8, 1, 0, 1, 30);
    EXPECT_EQ(2, pane->GetGrid().CountVideoInFirstFour());
    EXPECT_FALSE(pane->GetGrid().IsMaximised());
    EXPECT_EQ(2, pane->GetSplit());
    single.CloseChannel(8, 1);
    EXPECT_EQ(1, pane->GetGrid().CountVideoInFirstFour());
    single.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(single.IsWindowVisible());
    EXPECT_EQ(0, pane->GetGrid().CountVideoInFirstFour());
    single.DestroyWindow();
    servers.Stop();
}
}

namespace {
// The linkage entry decides the preview: its stream type (0 main, 1 sub) and, with its auto-close
// flag, a window that closes itself once its seconds have passed on the library tick; without the
// flag it stays. The skinned title bar shows the window's title, and its close button hides the
// window and closes its video.
TEST_F(Grid, TheSingleViewFollowsTheLinkageEntryAndClosesFromItsTitleBar)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    std::unique_ptr<CSingleViewDlg> view = MakeSingleView();
    CSingleViewDlg& single = *view;
    CLiveViewPane* pane = single.GetPane();
    ASSERT_NE(nullptr, pane);
    AlarmLinkEntry entry = {};
    entry.nPreview = 1;
    entry.nStreamType = 1;
    entry.nAutoClose = 1;
    entry.wAutoCloseSeconds = 5;
    AlarmLinkEntry stays = entry;
    stays.nStreamType = 0;
    stays.nAutoClose = 0;
    FrozenTestClock clock(100000);
    single.ShowChannel(7, 0, &entry);
    single.ShowChannel(7, 1, &stays);
    int closing = 0, staying = 0;
    EXPECT_EQ(1, pane->FindWindow(7, 0, 0, &closing)) << "stream type 1: the sub stream";
    EXPECT_EQ(0, pane->FindWindow(7, 0, 1, nullptr));
    EXPECT_EQ(1, pane->FindWindow(7, 1, 1, &staying)) << "stream type 0: the main stream";
    ASSERT_GT(closing, 0);
    ASSERT_GT(staying, 0);
    auto checkClose = [&](uint32_t ms) {
        TestClock::Advance(ms);
        pane->SendMessage(WM_TIMER, CLiveViewPane::kTimerAutoClose, 0);
    };
    checkClose(4999);
    EXPECT_TRUE(pane->GetWindow(closing - 1)->HasVideo()) << "before its 5 seconds";
    checkClose(1);
    EXPECT_FALSE(pane->GetWindow(closing - 1)->HasVideo()) << "closed after its 5 seconds";
    EXPECT_TRUE(pane->GetWindow(staying - 1)->HasVideo());
    checkClose(3600 * 1000);
    EXPECT_TRUE(pane->GetWindow(staying - 1)->HasVideo()) << "no auto-close flag: it stays";

    CSkinTitleBar* bar = single.GetTitleBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsWindowVisible());
    RECT barRect, paneRect;
    bar->GetWindowRect(&barRect);
    pane->GetWindowRect(&paneRect);
    single.ScreenToClient(&barRect);
    single.ScreenToClient(&paneRect);
    EXPECT_EQ(30, barRect.bottom - barRect.top);
    EXPECT_EQ(30, paneRect.top) << "the pane lies below the 30-pixel title bar";
    CString title;
    single.GetWindowText(title);
    EXPECT_STREQ(L"Alarm preview", title.GetString());
    ASSERT_TRUE(bar->GetCloseButton().IsWindowVisible());
    bar->GetCloseButton().SendMessage(BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !single.IsWindowVisible(); })) << "the close button hides the window";
    EXPECT_EQ(0, pane->GetGrid().CountVideoInFirstFour());
    single.DestroyWindow();
    servers.Stop();
}
}

namespace {
// PTZ on an idle active window warns once within 5 s; no request goes out.
TEST_F(Grid, PtzWithoutVideoWarnsOnceInFiveSeconds)
{
    CLiveViewPane& pane = MakePane();
    pane.SelectWindow(0);
    EXPECT_EQ(0, pane.SendPtz(1, 0, 5));
    EXPECT_EQ(0, pane.SendPtz(1, 0, 5));
    ASSERT_EQ(1u, m_services.popups.size());
    EXPECT_EQ(0u, m_services.popups[0].find(L"Video|"));
}
}

namespace {
std::atomic<int> g_loginCode{-1};
void CALLBACK OnLoginCode(int code, void*) { g_loginCode = code; }

// PTZ of a live window goes to the message centre; a refused answer shows its result text as a popup.
TEST_F(Grid, ARefusedPtzAnswerShowsItsPopup)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CFakeSessionServer session;
    ASSERT_TRUE(session.Start());
    session.SetMcReply(2, 9, 5, "");
    ASSERT_EQ(0, LINKDESK_Initialize());
    LINKDESK_RegLoginMsg(nullptr, OnLoginCode);
    g_loginCode = -1;
    ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", session.Port(), "", "operator", "pw", 0));
    ASSERT_TRUE(PumpUntil([] { return g_loginCode.load() == GPS_LOGIN_SUCCESS; }));
    ASSERT_EQ(0, LINKDESK_MCStartWork());

    CLiveViewPane& pane = MakePane();
    pane.SelectWindow(0);
    ASSERT_EQ(1, pane.OpenInActiveWindow(7, 1, 0));
    EXPECT_EQ(1, pane.SendPtz(1, 0, 5));
    ASSERT_TRUE(PumpUntil([&] { return !m_services.popups.empty(); }));
    EXPECT_EQ(L"Video|" + std::wstring(FormatResultMessage(5).GetString()), m_services.popups[0]);
    ASSERT_TRUE(session.WaitCount(2, 9, 1, 5000));

    pane.CloseAllVideo();
    m_pane.reset();
    EXPECT_EQ(0, LINKDESK_MCStopWork());
    LINKDESK_RegLoginMsg(nullptr, nullptr);
    EXPECT_EQ(0, LINKDESK_UnInitialize());
    session.Stop();
    servers.Stop();
}
}

namespace {
// The sound button: off -> the active window's sound on and the switch on; on -> every pane silenced
// and the switch off. A window whose sound is on already is left alone.
TEST_F(Grid, TheSoundButtonSwitchesLiveSound)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CLiveViewPane& pane = MakePane();
    pane.SelectWindow(0);
    ASSERT_EQ(1, pane.OpenInActiveWindow(7, 0, 0));
    CVideoWnd* wnd = pane.GetWindow(0);
    pane.OnSoundButton();
    EXPECT_TRUE(m_services.soundOn);
    EXPECT_EQ(1, wnd->GetContent().GetCurrentCell()->GetSoundFlag());
    EXPECT_EQ(1, m_services.silenced) << "the other panes fall silent first";
    wnd->PlaySound();
    EXPECT_EQ(1, m_services.silenced) << "sound on already: nothing";
    pane.OnSoundButton();
    EXPECT_FALSE(m_services.soundOn);
    EXPECT_EQ(2, m_services.silenced);
    pane.CloseAllVideo();
    servers.Stop();
}
}

namespace {
// Item ids of a menu: a popup as -1, a separator as 0.
std::vector<int> MenuTable(HMENU menu)
{
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        ids.push_back(GetSubMenu(menu, i) ? -1 : static_cast<int>(GetMenuItemID(menu, i)));
    return ids;
}

// The window menu by mode and pane: idle, live, column mode, the playback pane.
TEST_F(Grid, TheWindowMenuByMode)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    CLiveViewPane& pane = MakePane();
    CVideoWnd* wnd = pane.GetWindow(0);
    auto table = [&](CVideoWnd* w) {
        HMENU menu = CreatePopupMenu();
        w->BuildMenu(menu);
        std::vector<int> ids = MenuTable(menu);
        DestroyMenu(menu);
        return ids;
    };
    using T = std::vector<int>;
    EXPECT_EQ((T{-1, 0, -1, 0, 32961}), table(wnd)) << "idle, no tour group";
    EXPECT_EQ(0, pane.GetGrid().GetActive()) << "the menu's window becomes active";
    HMENU menu = CreatePopupMenu();
    wnd->BuildMenu(menu);
    EXPECT_EQ((T{32913, 32914}), MenuTable(GetSubMenu(menu, 0)));
    EXPECT_EQ((T{32910, 32912, 32911}), MenuTable(GetSubMenu(menu, 2)));
    DestroyMenu(menu);

    ASSERT_EQ(1, pane.OpenInActiveWindow(7, 0, 0));
    T live = table(wnd);
    ASSERT_GE(live.size(), 5u);
    EXPECT_EQ(32818, live[0]) << "the live cell's items first";
    EXPECT_EQ((T{-1, 0, -1, 0, 32961}), T(live.end() - 5, live.end()));

    pane.SetColumnMode(true);
    T column = table(wnd);
    ASSERT_GE(column.size(), 5u);
    EXPECT_EQ((T{0, 32777, 32775, 0, 32961}), T(column.end() - 5, column.end()));
    pane.SetColumnMode(false);

    EXPECT_TRUE(wnd->RunCommand(ID_VIDEO_CLOSE));
    EXPECT_FALSE(wnd->HasVideo());
    EXPECT_FALSE(wnd->RunCommand(12345));
    servers.Stop();
}

// The cells' threads post texts far faster than the main thread applies them: a burst of 1,000
// captions and titles leaves one message of each kind queued, one repaint of the picture area and the
// last texts shown; a text posted again unchanged repaints nothing.
TEST_F(Grid, ABurstOfPostedTextsIsAppliedOnceWithTheLastText)
{
    CLiveViewPane& pane = MakePane();
    pane.SetSplit(2);
    Pump();
    CVideoWnd* wnd = pane.GetWindow(0);
    CVideoCellOwner* owner = &wnd->GetContent();
    HWND picture = wnd->GetPictureHwnd();
    ASSERT_FALSE(wnd->HasVideo());
    ASSERT_FALSE(GetUpdateRect(picture, nullptr, FALSE));
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i) {
            owner->PostCaptionText(CString(L"caption ") + std::to_wstring(i).c_str());
            owner->PostTitle(CString(L"title ") + std::to_wstring(i).c_str());
        }
    });
    poster.join();
    // Everything queued, dispatched here so that the texts and the picture's paints are counted.
    auto drain = [&](int* captions, int* titles, int* paints) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == wnd->GetSafeHwnd() && msg.message == WM_VIDEO_CAPTION_TEXT)
                ++*captions;
            if (msg.hwnd == wnd->GetSafeHwnd() && msg.message == WM_VIDEO_TITLE_TEXT)
                ++*titles;
            if (msg.hwnd == picture && msg.message == WM_PAINT)
                ++*paints;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    int captions = 0, titles = 0, paints = 0;
    drain(&captions, &titles, &paints);
    EXPECT_EQ(1, captions);
    EXPECT_EQ(1, titles);
    EXPECT_EQ(1, paints);
    // An idle window shows the title as its caption.
    EXPECT_STREQ(L"title 999", wnd->GetFrame()->GetPicture().GetCaption().GetString());

    // The same text again: applied, nothing to repaint.
    owner->PostTitle(L"title 999");
    owner->PostCaptionText(L"title 999");
    captions = titles = paints = 0;
    drain(&captions, &titles, &paints);
    EXPECT_EQ(1, captions);
    EXPECT_EQ(1, titles);
    EXPECT_EQ(0, paints);
    EXPECT_STREQ(L"title 999", wnd->GetFrame()->GetPicture().GetCaption().GetString());

    // A new text repaints again, and the message slot is free once applied.
    owner->PostCaptionText(L"last");
    captions = titles = paints = 0;
    drain(&captions, &titles, &paints);
    EXPECT_EQ(1, captions);
    EXPECT_EQ(1, paints);
    EXPECT_STREQ(L"last", wnd->GetFrame()->GetPicture().GetCaption().GetString());
}

// The device tree's tour calls after a device lost channels reach the tour cells of every pane: the
// entry index leaves only the windows touring that group, and a group emptied in the store stops the
// windows touring it while the others go on.
TEST_F(Grid, TheDeviceTreesTourCallsReachTheToursOfEveryPane)
{
    CPollGroupStore& groups = CPollGroupStore::GetInstance();
    ASSERT_TRUE(groups.CreateGroup(L"Depot"));
    ASSERT_TRUE(groups.CreateGroup(L"Yard"));
    for (const auto& pair : {std::make_pair(7, 0), std::make_pair(7, 1), std::make_pair(8, 0)}) {
        ASSERT_TRUE(groups.AddEntry(L"Depot", pair.first, pair.second));
        ASSERT_TRUE(groups.AddEntry(L"Yard", pair.first, pair.second));
    }
    CPreviewPage page(&m_hostWnd);
    ASSERT_TRUE(page.Create(page.m_nIDTemplate, &m_hostWnd));
    page.MoveWindow(0, 0, 820, 660, TRUE);
    page.ShowWindow(SW_SHOW);
    Pump();
    CQuadViewDlg* grid = page.GetVideoGrid();
    ASSERT_NE(nullptr, grid);
    CVideoWnd* depotFirst = grid->GetPane(0)->GetWindow(0);
    CVideoWnd* depotThird = grid->GetPane(2)->GetWindow(3);
    CVideoWnd* yard = grid->GetPane(0)->GetWindow(1);
    ASSERT_EQ(1, grid->GetPane(0)->GetWindows().StartTourGroupAt(L"Depot", 0));
    ASSERT_EQ(1, grid->GetPane(2)->GetWindows().StartTourGroupAt(L"Depot", 3));
    ASSERT_EQ(1, grid->GetPane(0)->GetWindows().StartTourGroupAt(L"Yard", 1));
    CVideoGridOps* ops = grid;

    ops->DropTourIndex(L"Depot", 1);
    EXPECT_EQ(2, depotFirst->GetTourCell()->GetPairCount());
    EXPECT_EQ(2, depotThird->GetTourCell()->GetPairCount());
    EXPECT_EQ(3, yard->GetTourCell()->GetPairCount()) << "another group keeps its pairs";
    ops->RecheckTourGroups();
    for (CVideoWnd* wnd : {depotFirst, depotThird, yard})
        EXPECT_EQ(CVideoWnd::kTour, wnd->GetMode()) << "no group is empty";

    for (const auto& pair : {std::make_pair(7, 0), std::make_pair(7, 1), std::make_pair(8, 0)})
        ASSERT_TRUE(groups.RemoveEntry(L"Depot", pair.first, pair.second));
    ops->RecheckTourGroups();
    EXPECT_EQ(CVideoWnd::kIdle, depotFirst->GetMode());
    EXPECT_EQ(CVideoWnd::kIdle, depotThird->GetMode());
    EXPECT_EQ(CVideoWnd::kTour, yard->GetMode());
    page.DestroyWindow();
    groups.DeleteGroup(L"Depot");
    groups.DeleteGroup(L"Yard");
}
}
