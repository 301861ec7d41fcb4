#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include "apppaths.h"
#include "bars.h"
#include "celltesthelpers.h"
#include "clientapp.h"
#include "clip.h"
#include "cwinapp.h"
#include "devtreehost.h"
#include "livecell.h"
#include "liveprogram.h"
#include "liveviewpane.h"
#include "mainprobe.h"
#include "paths.h"
#include "quadviewdlg.h"
#include "shellservices.h"
#include "tempfolder.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "useroptions.h"
#include "videownd.h"
#include "programresources.h"

using namespace VideoTest;

namespace {
COLORREF Pixel(HWND wnd, int x, int y)
{
    HDC dc = GetDC(wnd);
    MemoryPicture one(1, 1, RGB(0, 0, 0));
    BitBlt(one.Dc(), 0, 0, 1, 1, dc, x, y, SRCCOPY);
    ReleaseDC(wnd, dc);
    return one.Pixel(0, 0);
}

// The bars clip played on for as long as a test runs, at 25 pictures a second.
FakeRtspScript BarsScript()
{
    FakeRtspScript script;
    script.loops = 1000;
    script.frameIntervalMs = 40;
    return script;
}

bool ShowsBars(HWND picture)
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
}  // namespace

// The program's answer to the device tree is the preview page's grid: a channel the tree opens plays
// in the running main window, found by the tree afterwards.
TEST(VideoGridInTheProgram, TheDeviceTreesChannelPlaysInTheMainWindow)
{
    LiveProgram program;
    ASSERT_TRUE(program.Start(BarsScript(), ReadFileBytes(VX_BARS_CLIP)));
    EXPECT_EQ(IDOK, program.Run([](MainProbe& main) {
        CVideoGridOps* ops = CDevTreeHost::Get().GetVideoGrid();
        ASSERT_NE(nullptr, ops);
        CQuadViewDlg* grid = main.GetVideoGrid();
        ASSERT_EQ(static_cast<CVideoGridOps*>(grid), ops);
        EXPECT_TRUE(grid->IsWindowVisible());
        ASSERT_TRUE(ops->OpenInFreeWindow(7, 0, 0));
        EXPECT_EQ(1, ops->FindChannelWindow(7, 0, 0));
        CVideoWnd* wnd = grid->GetActivePane()->GetWindow(0);
        EXPECT_TRUE(PumpUntil([&] { return ShowsBars(wnd->GetPictureHwnd()); })) << "live video in window 1";
        grid->CloseChannelAll(7, 0);
        EXPECT_FALSE(wnd->HasVideo());
    }));
}

// The main window's two services to the grid's panes: a new preview close time renews the open
// time of every playing window, and the operator's idle notice closes the video.
TEST(VideoGridInTheProgram, ANewCloseTimeRenewsTheClocksAndTheIdleNoticeClosesTheVideo)
{
    LiveProgram program;
    ASSERT_TRUE(program.Start(BarsScript(), ReadFileBytes(VX_BARS_CLIP)));
    EXPECT_EQ(IDOK, program.Run([](MainProbe& main) {
        CQuadViewDlg* grid = main.GetVideoGrid();
        ASSERT_TRUE(grid->OpenChannelInFreeWindow(7, 0, 0));
        CVideoWnd* wnd = grid->GetActivePane()->GetWindow(0);
        ASSERT_TRUE(wnd->HasVideo());
        const uint32_t opened = wnd->GetLiveCell()->GetOpenTick();
        ASSERT_TRUE(PumpUntil([&] { return GetTickNow() - opened >= 100; }));
        main.RestartCloseClocksAll();
        EXPECT_GE(wnd->GetLiveCell()->GetOpenTick() - opened, 100u) << "renewed";

        main.SendMessage(CMainDlg::kIdleMessage);
        EXPECT_FALSE(wnd->HasVideo()) << "closed after the idle time";
    }));
}
