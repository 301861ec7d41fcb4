#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include "alarms/alarmlinkstore.h"
#include "core/apppaths.h"
#include "bars.h"
#include "celltesthelpers.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "clip.h"
#include "cwinapp.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devtreehost.h"
#include "devices/dlgdevtree.h"
#include "video/live/livecell.h"
#include "liveprogram.h"
#include "video/live/liveviewpane.h"
#include "mainprobe.h"
#include "paths.h"
#include "video/live/quadviewdlg.h"
#include "video/live/realtimesessionregistry.h"
#include "shell/shellservices.h"
#include "video/live/singleviewdlg.h"
#include "tempfolder.h"
#include "testclock.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "video/core/videocommands.h"
#include "video/live/videownd.h"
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

// The device tree's double-click on a channel item, with the stream of the program's setting.
void DoubleClickChannel(CDlgDevTree* tree, int deviceId, int channel, int mainStream)
{
    GetAppSettings().SetDragMainStream(mainStream);
    CTreeCtrl& items = tree->GetTree();
    HTREEITEM item = items.GetChildItem(CDevListenerRegistry::GetInstance().FindDeviceItem(&items, deviceId));
    for (int i = 0; item && i < channel; ++i)
        item = items.GetNextSiblingItem(item);
    ASSERT_NE(nullptr, item);
    ASSERT_TRUE(CDevListenerRegistry::IsChannelItem(&items, item));
    items.SelectItem(item);
    NMHDR hdr = {items.GetSafeHwnd(), IDC_DEVTREE_TREE, static_cast<UINT>(NM_DBLCLK)};
    tree->SendMessage(WM_NOTIFY, IDC_DEVTREE_TREE, reinterpret_cast<LPARAM>(&hdr));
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
        main.GetViewCommands().RestartCloseClocksAll();
        EXPECT_GE(wnd->GetLiveCell()->GetOpenTick() - opened, 100u) << "renewed";

        main.SendMessage(CMainDlg::kIdleMessage);
        EXPECT_FALSE(wnd->HasVideo()) << "closed after the idle time";
    }));
}

// Window 1 plays a channel on the main stream; the tree opens it again on the sub stream, in window 2.
// Window 1 keeps playing it under its title, answers for it (the tree finds it there) and records
// that device's channel.
TEST(VideoGridInTheProgram, ASecondViewOfAChannelLeavesTheFirstWindowsDeviceAndTitle)
{
    LiveProgram program;
    ASSERT_TRUE(program.Start(BarsScript(), ReadFileBytes(VX_BARS_CLIP)));
    EXPECT_EQ(IDOK, program.Run([](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        CQuadViewDlg* grid = main.GetVideoGrid();
        CLiveViewPane* pane = grid->GetActivePane();
        CVideoWnd* first = pane->GetWindow(0);
        CVideoWnd* second = pane->GetWindow(1);
        // The platform's answer for a user with every right (all-rights value 0): the tree may preview.
        const uint32_t allRights[2] = {0, 0};
        CRightList::GetInstance().SetFromServer(allRights, sizeof allRights);
        DoubleClickChannel(tree, 7, 0, 1);
        ASSERT_TRUE(first->IsShowing(7, 0, 1));
        DoubleClickChannel(tree, 7, 0, 0);
        ASSERT_TRUE(second->IsShowing(7, 0, 0)) << "the sub stream in the next free window";
        Pump();

        int device = 0, channel = -1;
        EXPECT_EQ(1, first->GetChannel(&device, &channel));
        EXPECT_EQ(7, device);
        EXPECT_EQ(0, channel);
        EXPECT_TRUE(first->IsShowing(7, 0, 1));
        EXPECT_STREQ(L"Bus 7 - Front", first->GetTitleStrip()->GetCenterText().GetString());
        EXPECT_STREQ(L"Bus 7 - Front", second->GetTitleStrip()->GetCenterText().GetString());
        CVideoGridOps* ops = grid;
        EXPECT_EQ(1, ops->FindChannelWindow(7, 0, 1)) << "the tree finds the main stream in window 1";
        EXPECT_TRUE(PumpUntil([&] { return ShowsBars(first->GetPictureHwnd()); })) << "window 1 still plays";

        // Recording from window 1 records device 7's channel, not device 0's.
        pane->SelectWindow(0);
        EXPECT_TRUE(first->RunCommand(ID_DEV_RECORD));
        CRealtimeSessionRegistry& recordings = CRealtimeSessionRegistry::GetInstance();
        EXPECT_EQ(1, recordings.Contains(7, 0, 1));
        EXPECT_EQ(0, recordings.Contains(0, 0, 1));
        recordings.RemoveAll();
        pane->CloseAllVideo();
        GetAppSettings().SetDragMainStream(0);
        CRightList::GetInstance().SetFromServer(nullptr, 0);
    }));
}

// An alarm whose linkage entry previews a channel on the sub stream with a 5-second auto-close: the
// running main window's preview plays that stream and closes it once 5 seconds have passed on the
// library tick; the same alarm with the flag cleared leaves the preview open.
TEST(VideoGridInTheProgram, AnAlarmPreviewPlaysTheEntrysStreamAndClosesAfterItsSeconds)
{
    LiveProgram program;
    ASSERT_TRUE(program.Start(BarsScript(), ReadFileBytes(VX_BARS_CLIP)));
    EXPECT_EQ(IDOK, program.Run([](MainProbe& main) {
        CSingleViewDlg* single = main.GetSingleView();
        ASSERT_NE(nullptr, single);
        CLiveViewPane* pane = single->GetPane();
        AlarmLinkRecord record = {};
        record.nArmed = 1;
        record.nWindowEnd = 86399;
        AlarmLinkEntry& entry = record.entries[0];  // type 19
        entry.nPreview = 1;
        entry.nChannel = 1;
        entry.nStreamType = 1;
        entry.nAutoClose = 1;
        entry.wAutoCloseSeconds = 5;
        PutLinkRecord(7, record);
        FrozenTestClock clock(50000);
        main.SendMessage(CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(AlarmBlock("DEV", 19)));
        EXPECT_TRUE(single->IsWindowVisible());
        int number = 0;
        ASSERT_EQ(1, pane->FindWindow(7, 1, 0, &number)) << "the entry's sub stream";
        CVideoWnd* wnd = pane->GetWindow(number - 1);
        EXPECT_TRUE(PumpUntil([&] { return ShowsBars(wnd->GetPictureHwnd()); })) << "the preview plays";
        TestClock::Advance(4000);
        pane->SendMessage(WM_TIMER, CLiveViewPane::kTimerAutoClose, 0);
        EXPECT_TRUE(wnd->HasVideo());
        TestClock::Advance(1000);
        pane->SendMessage(WM_TIMER, CLiveViewPane::kTimerAutoClose, 0);
        EXPECT_FALSE(wnd->HasVideo()) << "closed after the entry's 5 seconds";

        entry.nAutoClose = 0;
        PutLinkRecord(7, record);
        main.SendMessage(CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(AlarmBlock("DEV", 19)));
        ASSERT_EQ(1, pane->FindWindow(7, 1, 0, &number));
        TestClock::Advance(3600 * 1000);
        pane->SendMessage(WM_TIMER, CLiveViewPane::kTimerAutoClose, 0);
        EXPECT_TRUE(pane->GetWindow(number - 1)->HasVideo()) << "without the flag the preview stays";
        pane->CloseAllVideo();
        CAlarmLinkStore::GetInstance().Clear();
    }));
}
