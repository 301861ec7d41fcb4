#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "bars.h"
#include "celltesthelpers.h"
#include "clip.h"
#include "langtable.h"
#include "video/live/livecell.h"
#include "video/live/livesessionregistry.h"
#include "video/live/realtimesessionregistry.h"
#include "tempfolder.h"
#include "testclock.h"
#include "waitfor.h"

using namespace VideoTest;

namespace {
constexpr COLORREF kGrey = RGB(128, 128, 128);

bool IsYellow(COLORREF c, int tolerance = 0)
{
    return GetRValue(c) >= 255 - tolerance && GetGValue(c) >= 255 - tolerance && GetBValue(c) <= tolerance;
}

bool IsGreen(COLORREF c) { return GetGValue(c) >= 160 && GetRValue(c) < 100 && GetBValue(c) < 100; }

void Draw(CVideoCell& cell, MemoryPicture& picture) { cell.OnDraw(picture.Dc(), 352, 288, 1, 0, 0, 0); }

class Cells : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        GetServices().userFolder = m_user.Path();
        AddTestDevices();
        TempFolder::WriteFile(m_lang.File(L"lang.ini"),
                              "[STRING]\r\n16001=wait\r\n16008=close\r\n16011=sound on\r\n"
                              "16012=sound off\r\n16045=capture\r\n");
        CLangTable::GetInstance()->SetLanguageFile(m_lang.File(L"lang.ini").c_str());
    }
    void TearDown() override { EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount()); }
    TempFolder m_lang, m_user;
};

std::vector<UINT> MenuIds(HMENU menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        ids.push_back(GetMenuItemID(menu, i));
    return ids;
}
}

// The overlay on a decoded picture: no selection before a picture size is known; the selection
// scaled from window to picture pixels and drawn as a yellow 1-pixel rectangle; a window without area
// leaves it; the status text in green in the middle.
TEST_F(Cells, TheOverlayIsDrawnInPictureCoordinates)
{
    TestOwner owner;
    CVideoCell cell;
    cell.SetOwner(&owner);
    RECT selection = {100, 100, 300, 200}, client = {0, 0, 704, 576};
    cell.SetSelectRect(selection, client);
    {
        MemoryPicture picture(352, 288, kGrey);
        Draw(cell, picture);
        EXPECT_EQ(kGrey, picture.Pixel(50, 75)) << "no selection before the first picture";
    }
    cell.SetSelectRect(selection, client);
    RECT empty = {0, 0, 0, 576};
    cell.SetSelectRect({0, 0, 10, 10}, empty);  // no area: unchanged
    {
        MemoryPicture picture(352, 288, kGrey);
        Draw(cell, picture);
        struct {
            int x, y;
            bool yellow;
        } points[] = {{50, 75, true},  {149, 75, true},  {100, 50, true},   {100, 99, true}, {100, 75, false},
                      {49, 75, false}, {150, 75, false}, {100, 100, false}, {5, 5, false}};
        for (const auto& p : points)
            EXPECT_EQ(p.yellow, IsYellow(picture.Pixel(p.x, p.y))) << p.x << "," << p.y;
    }
    cell.SetSelectStyle(1);
    {
        MemoryPicture picture(352, 288, kGrey);
        Draw(cell, picture);
        EXPECT_FALSE(IsYellow(picture.Pixel(100, 50)));
        int changed = 0;
        for (int x = 50; x < 150; ++x)
            changed += picture.Pixel(x, 50) != kGrey;
        EXPECT_GT(changed, 30) << "a focus rectangle along the top edge";
    }
    cell.ClearSelectRect();
    cell.SetStatusText(L"CONNECTING");
    MemoryPicture picture(352, 288, kGrey);
    Draw(cell, picture);
    int left = 352, right = -1, top = 288, bottom = -1;
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 352; ++x)
            if (IsGreen(picture.Pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "green text";
    EXPECT_NEAR(176, (left + right) / 2, 12);
    EXPECT_NEAR(144, (top + bottom) / 2, 12);
    EXPECT_EQ(kGrey, picture.Pixel(100, 50)) << "the selection was cleared";
}

// The status text goes to the window's text line until the first picture, which clears that line once.
// Statuses: -2 and -9 post 5120 with the cell; 0, positive and below -11 clear the text; the rest keep it.
TEST_F(Cells, StatusCodesPostOrClearAsTheyShould)
{
    TestOwner owner;
    CVideoCell cell;
    cell.SetOwner(&owner);
    cell.SetStatusText(L"a");
    {
        MemoryPicture picture(352, 288, kGrey);
        Draw(cell, picture);
    }
    cell.SetStatusText(L"b");
    cell.SetStatusText(L"c");
    EXPECT_EQ((std::vector<std::wstring>{L"a", L""}), owner.Captions());

    struct {
        int code;
        bool posts;
        bool clears;
    } cases[] = {
        {-2, true, false},  {-9, true, false},  {0, false, true},    {5, false, true},   {-12, false, true},
        {-1, false, false}, {-4, false, false}, {-11, false, false}, {-5, false, false},
    };
    for (const auto& c : cases) {
        cell.SetStatusText(L"x");
        size_t before = owner.notify.Messages(WM_VIDEO_CELL_STATUS).size();
        cell.OnStreamStatus(c.code);
        Pump();
        auto posted = owner.notify.Messages(WM_VIDEO_CELL_STATUS);
        ASSERT_EQ(before + (c.posts ? 1 : 0), posted.size()) << c.code;
        if (c.posts) {
            EXPECT_EQ(reinterpret_cast<WPARAM>(&cell), posted.back().wParam);
            EXPECT_EQ(c.code, static_cast<int>(posted.back().lParam));
        }
        EXPECT_EQ(c.clears ? L"" : L"x", std::wstring(cell.GetStatusText().GetString())) << c.code;
    }
}

// A live cell over the whole chain: the RTSP fake's colour bars through streamhub, the session, the
// cell, framecodec and the player into a plain window, with the selection on top; captures; closing
// leaves no session.
TEST_F(Cells, ALiveCellShowsTheBarsWithItsOverlay)
{
    LiveServers servers;
    FakeRtspScript script;
    script.loops = 100;
    script.frameIntervalMs = 40;
    ASSERT_TRUE(servers.Start(script, 0, ReadFileBytes(VX_BARS_CLIP)));
    TestOwner owner;
    CLiveCell cell;
    cell.SetOwner(&owner);
    ASSERT_EQ(1, cell.Open(7, 0, 0));
    EXPECT_EQ(1, cell.GetStreamType());
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 0, 1));
    ASSERT_TRUE(PumpUntil([&] { return cell.IsFrameDrawn() != 0; }));
    ASSERT_TRUE(PumpUntil([&] {
        for (const BarSample& s : kBarSamples) {
            COLORREF c = owner.Pixel(s.x, s.y);
            const int rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            if (!ColourNear(rgb, s.rgb, kColourTolerance))
                return false;
        }
        return true;
    })) << "the bars";
    auto captions = owner.Captions();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(L"wait", captions.front());
    EXPECT_EQ(L"", captions.back());
    EXPECT_EQ(L"", std::wstring(cell.GetStatusText().GetString()));

    cell.SetSelectRect({40, 20, 300, 250}, {0, 0, 352, 288});
    EXPECT_TRUE(PumpUntil([&] { return IsYellow(owner.Pixel(120, 20), 60) && IsYellow(owner.Pixel(40, 150), 60); }));

    TempFolder shots;
    ASSERT_EQ(1, cell.CaptureBMP(shots.File(L"a.bmp").c_str()));
    EXPECT_EQ("BM", TempFolder::ReadFile(shots.File(L"a.bmp")).substr(0, 2));
    ASSERT_EQ(1, cell.CaptureJPEG(shots.File(L"a.jpg").c_str()));
    EXPECT_EQ("\xFF\xD8", TempFolder::ReadFile(shots.File(L"a.jpg")).substr(0, 2));
    EXPECT_EQ(0, cell.CaptureBMP(L"Z:\\no\\such\\folder\\x.bmp"));
    int rate = -1;
    EXPECT_EQ(1, cell.GetFlowRate(&rate));

    EXPECT_EQ(1, cell.Close());
    EXPECT_FALSE(cell.IsOpen());
    EXPECT_EQ(0, cell.CloseChannel());
    servers.Stop();
}

// The remembered channel of a main preview window: written on open, read back by the next cell of that
// place; files of unknown devices or of the wrong size are ignored; other panes keep no file. Opening
// the channel on screen with the other stream changes nothing.
TEST_F(Cells, ALiveCellRemembersItsChannelInMainPanesOnly)
{
    TestOwner owner;
    CLiveCell cell;
    cell.SetOwner(&owner);
    cell.SetRememberPlace(0, 2, 3);
    std::wstring path = m_user.File(L"real_2_4");
    EXPECT_EQ(path, cell.GetRememberPath());
    EXPECT_EQ(0, cell.Open(999, 0, 1)) << "unknown device";
    ASSERT_EQ(1, cell.Open(7, 1, 1));
    EXPECT_EQ(std::string("\x07\0\0\0\x01\0\0\0\x01\0\0\0", 12), TempFolder::ReadFile(path));
    EXPECT_EQ(1, cell.Open(7, 1, 0));
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 1, 0));
    EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 1, 1));
    EXPECT_EQ(1, cell.GetMainStream());

    CLiveCell next;
    next.SetRememberPlace(0, 2, 3);
    next.LoadLast();
    int device = 0, channel = 0;
    next.GetDeviceChannel(&device, &channel);
    EXPECT_EQ(7, device);
    EXPECT_EQ(1, channel);
    EXPECT_EQ(1, next.GetMainStream());
    EXPECT_TRUE(next.HasDevice());

    const std::string unknown("\xE7\x03\0\0\0\0\0\0\0\0\0\0", 12), shorter("\x08\0\0\0\0\0\0", 7);
    for (const std::string& bytes : {unknown, shorter}) {
        TempFolder::WriteFile(path, bytes);
        CLiveCell other;
        other.SetRememberPlace(0, 2, 3);
        other.LoadLast();
        other.GetDeviceChannel(&device, &channel);
        EXPECT_EQ(0, device);
    }
    CLiveCell single;
    single.SetOwner(&owner);
    single.SetRememberPlace(1, 2, 3);
    EXPECT_TRUE(single.GetRememberPath().empty());
    DeleteFileW(path.c_str());
    ASSERT_EQ(1, single.Open(8, 0, 1));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    single.Close();
    cell.SaveLast();

    // Forgetting another channel keeps it; so does forgetting this one while the cell plays it (another
    // window opened its other stream); once closed, forgetting it clears the file and the title.
    cell.Forget(7, 2);
    EXPECT_EQ(std::string("\x07\0\0\0\x01\0\0\0\x01\0\0\0", 12), TempFolder::ReadFile(path));
    size_t titles = owner.Titles().size();
    cell.Forget(7, 1);
    EXPECT_EQ(std::string("\x07\0\0\0\x01\0\0\0\x01\0\0\0", 12), TempFolder::ReadFile(path));
    cell.GetDeviceChannel(&device, &channel);
    EXPECT_EQ(7, device) << "a playing cell keeps its device";
    EXPECT_EQ(titles, owner.Titles().size()) << "and its title";
    cell.CloseChannel();
    cell.Forget(7, 1);
    EXPECT_EQ(std::string("\0\0\0\0\0\0\0\0\x01\0\0\0", 12), TempFolder::ReadFile(path));
    ASSERT_EQ(titles + 1, owner.Titles().size());
    EXPECT_EQ(L"", owner.Titles().back());
    cell.Close();
}

// Titles: device and channel names, with a group in front, empty for an unknown device.
TEST_F(Cells, TitlesNameTheChannel)
{
    TestOwner owner;
    CVideoCell cell;
    cell.SetOwner(&owner);
    cell.SetChannelTitle(7, 1, nullptr);
    cell.SetChannelTitle(7, 2, L"Depot");
    cell.SetChannelTitle(-1, 0, nullptr);
    cell.SetChannelTitle(999, 0, L"Depot");
    cell.SetTourTitle(L"Depot");
    EXPECT_EQ((std::vector<std::wstring>{L"Bus 7 - Rear", L" Depot - Bus 7 - Door", L"", L"", L" Depot "}),
              owner.Titles());
}

// The menu entries of an open live cell, the sound entry by its state and the operator's right, and
// whether the channel records.
TEST_F(Cells, ALiveCellsMenuAndRecordingState)
{
    TestOwner owner;
    CLiveCell cell;
    cell.SetOwner(&owner);
    HMENU menu = CreatePopupMenu();
    int position = 0;
    cell.AppendMenuItems(menu, position);
    EXPECT_EQ(0, position) << "nothing while closed";
    ASSERT_EQ(1, cell.Open(7, 3, 0));
    cell.AppendMenuItems(menu, position);
    EXPECT_EQ((std::vector<UINT>{32818, 32819, 0, 32820, 0}), MenuIds(menu));
    EXPECT_EQ(5, position);
    cell.PlaySound(0);
    EXPECT_EQ(1, cell.GetSoundFlag());
    HMENU second = CreatePopupMenu();
    position = 0;
    cell.AppendMenuItems(second, position);
    EXPECT_EQ(32870u, GetMenuItemID(second, 1));
    GetServices().rights = false;
    HMENU third = CreatePopupMenu();
    position = 0;
    cell.AppendMenuItems(third, position);
    EXPECT_EQ((std::vector<UINT>{32818, 0, 32820, 0}), MenuIds(third));
    DestroyMenu(menu);
    DestroyMenu(second);
    DestroyMenu(third);

    EXPECT_EQ(0, cell.IsRecording());
    CRealtimeSessionRegistry::GetInstance().Add(7, 3, 0, 0);
    EXPECT_EQ(1, cell.IsRecording());
    CRealtimeSessionRegistry::GetInstance().Remove(7, 3, 0);
    EXPECT_EQ(0, cell.IsRecording());
    cell.Close();
    EXPECT_EQ(0, cell.GetSoundFlag()) << "closing turns the sound flag off";

    // Reopening starts the stored channel again and stamps the open tick.
    TestClock::Freeze(5000);
    EXPECT_EQ(1, cell.Reopen());
    EXPECT_EQ(5000u, cell.GetOpenTick());
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 3, 1));
    TestClock::Release();
    cell.Close();
}
