/*
 * Runs the real main window and checks its layout, painting, page switching, full screen, keys and
 * maximising. Each test first sets the work area, and where needed flags, rights or devices,
 * because the window takes its size and contents from them when it is made. It then gives a
 * MainProbe a body and calls Run, which executes the body against the live window and returns
 * kMarker after a normal end. An ASSERT inside a body leaves only that body, so the checks after
 * Run still happen. Work area, options and stores outlive a window, so tests set what they rely
 * on.
 */
#include "mainwindowfixture.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/dlgtrackplayback.h"
#include "map/mappanelsres.h"
#include "langtable.h"
#include "uifonts.h"
#include "windowtext.h"

TEST_F(MainWindow, BarsAndPagesFollowTheWorkAreaAndTheCornersAreRounded)
{
    // The second area does not start at the origin, which catches code that mixes up screen and
    // client coordinates.
    const RECT areas[2] = {{0, 0, 1280, 1000}, {100, 50, 1000, 650}};
    for (const RECT& workArea : areas) {
        SCOPED_TRACE(Describe(workArea));
        // SystemParametersInfoW takes a pointer to non-const data, so the constant area is copied.
        // The last argument 0 neither stores the change in the user profile nor broadcasts it.
        RECT set = workArea;
        ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
        MainProbe probe;
        // Capturing by reference is fine here, since Run executes the body before this pass of the
        // loop ends.
        probe.body = [&workArea](MainProbe& main) {
            RECT window = {};
            main.GetWindowRect(&window);
            EXPECT_TRUE(EqualRect(&window, &workArea)) << Describe(window);
            const int w = workArea.right - workArea.left;
            const int h = workArea.bottom - workArea.top;
            ASSERT_NE(nullptr, main.GetTopBar());
            ASSERT_NE(nullptr, main.GetStatusBar());
            ASSERT_NE(nullptr, main.GetPreviewPage());
            RECT top = ChildRect(&main, main.GetTopBar());
            RECT page = ChildRect(&main, main.GetPreviewPage());
            RECT bottom = ChildRect(&main, main.GetStatusBar());
            // A frame of one pixel stays free around the three children, which meet without gaps:
            // 68 pixels of top bar, 22 of status bar, the page in between. For the 900 x 600 area
            // that gives {1, 1, 899, 69}, {1, 69, 899, 577} and {1, 577, 899, 599}.
            RECT expectTop = {1, 1, w - 1, 69}, expectPage = {1, 69, w - 1, h - 23},
                 expectBottom = {1, h - 23, w - 1, h - 1};
            EXPECT_TRUE(EqualRect(&top, &expectTop)) << Describe(top);
            EXPECT_TRUE(EqualRect(&page, &expectPage)) << Describe(page);
            EXPECT_TRUE(EqualRect(&bottom, &expectBottom)) << Describe(bottom);
            // The track and record pages and the single view's pane are made when first needed, in their
            // places.
            EXPECT_EQ(nullptr, main.GetPageWindow(4));
            // GetPageWindow and FindTrackPlaybackPanel only look, while GetTrackPlaybackPanel and
            // GetRecordSearchPanel below make the page. The null checks therefore have to come
            // before those calls.
            EXPECT_EQ(nullptr, main.FindTrackPlaybackPanel());
            EXPECT_EQ(nullptr, main.GetPageWindow(5));
            EXPECT_EQ(nullptr, main.GetSingleView()->GetMadePane());
            RECT track = ChildRect(&main, main.GetTrackPlaybackPanel());
            RECT record = ChildRect(&main, main.GetRecordSearchPanel());
            EXPECT_TRUE(EqualRect(&track, &expectPage) && EqualRect(&record, &expectPage));
            // Making a page must not bring it to the front: the preview page stays the visible
            // one.
            EXPECT_TRUE(main.GetPreviewPage()->IsWindowVisible());
            EXPECT_FALSE(main.GetTrackPlaybackPanel()->IsWindowVisible());
            EXPECT_FALSE(main.GetRecordSearchPanel()->IsWindowVisible());
            EXPECT_FALSE(main.GetSingleView()->IsWindowVisible());

            // The restore rectangle leaves an eighth of the width free on each side and a sixth of
            // the height above and below. A full-screen client area of 1280 x 960 would give {160,
            // 160, 1120, 800}.
            const int fw = GetSystemMetrics(SM_CXFULLSCREEN), fh = GetSystemMetrics(SM_CYFULLSCREEN);
            RECT restore = main.GetTopBar()->GetRestoreRect();
            RECT expectRestore = {fw / 8, fh / 6, fw - fw / 8, fh - fh / 6};
            EXPECT_TRUE(EqualRect(&restore, &expectRestore)) << Describe(restore);
            EXPECT_TRUE(main.GetTopBar()->IsMaximized());

            // Rounded corners: the main window all four, the top bar the upper two, the status bar the
            // lower two.
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            // GetWindowRgn copies into a region that must already exist, and returns ERROR when
            // the window has none. Its coordinates start at the window's own upper left corner, so
            // the work area's offset plays no part.
            ASSERT_NE(ERROR, GetWindowRgn(main.m_hWnd, region));
            EXPECT_FALSE(PtInRegion(region, 0, 0));
            EXPECT_FALSE(PtInRegion(region, w - 1, h - 1));
            EXPECT_TRUE(PtInRegion(region, 3, 3));
            EXPECT_TRUE(PtInRegion(region, w / 2, 0));
            ASSERT_NE(ERROR, GetWindowRgn(main.GetTopBar()->m_hWnd, region));
            EXPECT_FALSE(PtInRegion(region, 0, 0));
            // The bar is w - 2 wide and 68 high, so its last column is w - 3 and its last row 67.
            EXPECT_FALSE(PtInRegion(region, w - 3, 0));
            EXPECT_TRUE(PtInRegion(region, 0, 67));
            EXPECT_TRUE(PtInRegion(region, w - 3, 67));
            ASSERT_NE(ERROR, GetWindowRgn(main.GetStatusBar()->m_hWnd, region));
            EXPECT_TRUE(PtInRegion(region, 0, 0));
            EXPECT_TRUE(PtInRegion(region, w - 3, 0));
            // The status bar is 22 high, which makes 21 its last row.
            EXPECT_FALSE(PtInRegion(region, 0, 21));
            EXPECT_FALSE(PtInRegion(region, w - 3, 21));
            // The window keeps its own region; this copy belongs to the test and is freed here.
            DeleteObject(region);
        };
        EXPECT_EQ(kMarker, Run(probe));
        // The probe object outlives its window, so its getters must return null afterwards rather
        // than pointers to destroyed panels.
        EXPECT_EQ(nullptr, probe.GetTopBar()) << "the panels go with the window";
        EXPECT_EQ(nullptr, probe.GetPreviewPage());
    }
}

TEST_F(MainWindow, PaintsOffScreenAndTheStatusBarsCornersShowWhatLiesBehind)
{
    RECT set = {0, 0, 800, 600};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        RECT client = {};
        main.GetClientRect(&client);
        // The bitmap starts in a colour of its own, so a pixel the window failed to paint would
        // still show it.
        MemoryDC back(client.right, client.bottom, RGB(1, 2, 3));
        main.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(back.dc()), PRF_CLIENT);
        const COLORREF mainBack = CUiColorStore::GetInstance().GetColor(2);
        EXPECT_EQ(mainBack, back.Pixel(client.right / 2, client.bottom / 2));
        // The window region does not clip a drawing into memory, so even the rounded corner has
        // the background colour here.
        EXPECT_EQ(mainBack, back.Pixel(0, 0));

        // What the screen shows of the strip is its drawing clipped by its window region: the lower
        // corners are cut away (what lies behind shows there), its middle is the bar. Other test
        // programs share the display, so the clipping is drawn into memory rather than read back.
        CWnd* strip = main.GetStatusBar();
        RECT bar = {};
        strip->GetWindowRect(&bar);
        const int width = bar.right - bar.left;
        const int height = bar.bottom - bar.top;
        const COLORREF behind = RGB(1, 2, 3);
        // The strip is drawn twice: once unclipped as the reference, and once through its window
        // region as the screen would show it.
        MemoryDC drawn(width, height, behind);
        strip->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(drawn.dc()), PRF_CLIENT);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(strip->GetSafeHwnd(), region)) << "the strip has a window region";
        MemoryDC shown(width, height, behind);
        // SelectClipRgn works with a copy of the region, so the handle can be deleted afterwards.
        // It must be selected before the drawing, as clipping affects only later output.
        SelectClipRgn(shown.dc(), region);
        strip->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.dc()), PRF_CLIENT);
        DeleteObject(region);
        const int last = height - 1;
        // Column 30 lies clear of the rounding, so both drawings must agree there.
        EXPECT_EQ(drawn.Pixel(30, last), shown.Pixel(30, last)) << "the strip's own bottom row";
        // The unclipped drawing does reach the corner. Without this check the next two would also
        // pass if the strip had simply not painted there.
        EXPECT_NE(behind, drawn.Pixel(0, last));
        EXPECT_EQ(behind, shown.Pixel(0, last)) << "the lower left corner is not the strip";
        EXPECT_EQ(behind, shown.Pixel(width - 1, last)) << "the lower right corner is not the strip";
        EXPECT_EQ(drawn.Pixel(0, 0), shown.Pixel(0, 0)) << "the upper corners are square";
        EXPECT_EQ(drawn.Pixel(width - 1, 0), shown.Pixel(width - 1, 0));
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST_F(MainWindow, TheTrackPageIsMadeWhenFirstShownWithTheVehicleChosenBefore)
{
    // The vehicle has to be in the store before it is chosen, because a choice of an unknown
    // device is ignored, as the end of the body shows.
    DevTest::MergeRecords(CDevStore::GetInstance(), {DevTest::MakeRecord(7, "D7", "bus 7", 1, 4)});
    RECT set = {0, 0, 1024, 768};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        EXPECT_EQ(nullptr, main.FindTrackPlaybackPanel()) << "not made by the login";
        // A vehicle picked in the tree while the page is unmade is kept for it.
        main.SetTrackVehicle(7);
        EXPECT_EQ(nullptr, main.FindTrackPlaybackPanel());
        CTopBarDlg* top = main.GetTopBar();
        // The command is sent and not posted, so the page exists and is laid out when the call
        // returns.
        top->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_TRACK, BN_CLICKED), 0);
        CDlgTrackHost* track = main.FindTrackPlaybackPanel();
        ASSERT_NE(nullptr, track) << "made when shown";
        EXPECT_EQ(track, main.GetPageWindow(4));
        EXPECT_TRUE(track->IsWindowVisible());
        EXPECT_FALSE(main.GetPreviewPage()->IsWindowVisible());
        RECT page = ChildRect(&main, track);
        // The same place the preview page has: in a 1024 x 768 window it reaches from below the
        // top bar to 768 - 23 = 745.
        RECT expect = {1, 69, 1023, 768 - 23};
        EXPECT_TRUE(EqualRect(&page, &expect)) << "laid out at once: " << Describe(page);
        CDlgTrackPlayback* panel = track->GetPlaybackPanel();
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ(7, panel->GetVehicle());
        EXPECT_EQ(L"bus 7", ::ItemText(panel->m_hWnd, IDC_TRKPLAY_VEHICLE));
        // Once made, a choice goes straight to the page.
        main.SetTrackVehicle(-5);
        EXPECT_EQ(7, panel->GetVehicle()) << "an unknown device is ignored";
        EXPECT_EQ(track, main.GetTrackPlaybackPanel()) << "asked for again, the same page";
    };
    EXPECT_EQ(kMarker, Run(probe));
    EXPECT_EQ(nullptr, probe.FindTrackPlaybackPanel()) << "the page goes with the window";
    // The store is shared by the whole process, so the test vehicle is removed, and only after the
    // window that uses it is gone.
    CDevStore::GetInstance().DeleteAll();
}

TEST_F(MainWindow, TabsSwitchPagesAndPagesSixAndSevenAreMadeOnFirstUse)
{
    // Set before the window is made. Flag 5 decides below which layout the Map and Video tabs
    // choose.
    SetDisplayFlags({4, 5, 11, 12});
    RECT set = {0, 0, 1024, 768};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        CClientOptions& options = CClientOptions::GetInstance();
        CTopBarDlg* top = main.GetTopBar();
        // Sends the top bar the notification a button press produces. SendMessage returns after
        // the handler is done, so the checks can follow directly without pumping messages.
        auto click = [top](int id) { top->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
        // Taken while the preview page is laid out, as the reference for the place of a page made
        // later.
        RECT page = ChildRect(&main, main.GetPreviewPage());

        click(IDC_TOP_TRACK);
        EXPECT_EQ(4, options.GetLayoutMode());
        EXPECT_TRUE(main.GetTrackPlaybackPanel()->IsWindowVisible());
        EXPECT_FALSE(main.GetPreviewPage()->IsWindowVisible());
        // Tabs are numbered from the left, Map 0, Video 1, Track 2, which is not the numbering of
        // the layout modes.
        EXPECT_TRUE(top->GetTab(2)->IsToggled());

        // GetReportHost only looks, so it can show that the page is not there before the first
        // click.
        EXPECT_EQ(nullptr, main.GetReportHost());
        click(IDC_TOP_REPORT);
        CReportHostDlg* report = main.GetReportHost();
        ASSERT_NE(nullptr, report) << "made on first use";
        EXPECT_EQ(report, main.GetPageWindow(6));
        EXPECT_TRUE(report->IsWindowVisible());
        RECT reportRect = ChildRect(&main, report);
        EXPECT_TRUE(EqualRect(&reportRect, &page)) << "laid out at once: " << Describe(reportRect);
        EXPECT_FALSE(main.GetTrackPlaybackPanel()->IsWindowVisible());

        EXPECT_EQ(nullptr, main.GetRfidHost());
        click(IDC_TOP_BUS);
        ASSERT_NE(nullptr, main.GetRfidHost());
        EXPECT_TRUE(main.GetRfidHost()->IsWindowVisible());
        EXPECT_FALSE(report->IsWindowVisible());
        click(IDC_TOP_REPORT);
        // The same pointer comes back, so switching away hides the page and neither destroys nor
        // remakes it.
        EXPECT_EQ(report, main.GetReportHost()) << "later switches only show it";
        EXPECT_TRUE(report->IsWindowVisible());

        click(IDC_TOP_RECORD);
        EXPECT_EQ(5, options.GetLayoutMode());
        EXPECT_TRUE(main.GetRecordSearchPanel()->IsWindowVisible());
        EXPECT_FALSE(report->IsWindowVisible());

        click(IDC_TOP_MAP);  // display flag 5: the map-and-video layout
        EXPECT_EQ(3, options.GetLayoutMode());
        EXPECT_TRUE(main.GetPreviewPage()->IsWindowVisible());
        EXPECT_FALSE(main.GetRecordSearchPanel()->IsWindowVisible());
        EXPECT_TRUE(top->GetTab(0)->IsToggled());
        // Video chooses mode 2 and Map mode 3. Both belong to the preview page, so only the mode
        // and the pressed tab change.
        click(IDC_TOP_VIDEO);
        EXPECT_EQ(2, options.GetLayoutMode());
        EXPECT_TRUE(main.GetPreviewPage()->IsWindowVisible()) << "0 to 3 are one page";
        EXPECT_TRUE(top->GetTab(1)->IsToggled());
        EXPECT_FALSE(top->GetTab(0)->IsToggled());
        for (int mode : {0, 1}) {
            SetDisplayFlags({});
            // Mode 4 is put in before each click, so that a 0 afterwards can only come from the
            // click.
            options.SetLayoutMode(4);
            click(IDC_TOP_MAP);
            EXPECT_EQ(0, options.GetLayoutMode()) << "without display flag 5 both go to page 0";
            options.SetLayoutMode(4);
            click(IDC_TOP_VIDEO);
            EXPECT_EQ(0, options.GetLayoutMode());
            (void)mode;
        }
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST_F(MainWindow, TabRowWithFlagsElevenAndTwelveAndTheWindowButtons)
{
    RECT set = {0, 0, 1200, 800};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    // The program's English captions, the longest of which ("Bus management") outgrew the tab.
    CLangTable::ReleaseInstance();
    // The table was released just before, so it starts without texts of an earlier test. A missing
    // file stops the test here, as the width checks mean nothing without the real captions.
    ASSERT_TRUE(CLangTable::GetInstance()->SetLanguageFile((std::wstring(GetProgramFolder()) + L"Language\\english").c_str()));
    // In these rows Map goes with display flag 5, and Report and Bus with 11 and 12, while Video
    // and Other are there even with no flags and no rights. The settings menu is expected in the
    // rows that have right 661 or 664.
    struct Case {
        std::initializer_list<int> flags;
        const char* rights;
        int visible[7];  // Map, Video, Track, Record, Report, Bus, Other
        bool settingsMenu;
    } cases[] = {
        {{4, 5, 11, 12}, "631,641,661", {1, 1, 1, 1, 1, 1, 1}, true},
        {{4, 5}, "631,641,664", {1, 1, 1, 1, 0, 0, 1}, true},
        {{4, 11, 12}, "641", {0, 1, 0, 1, 1, 1, 1}, false},
        {{}, "", {0, 1, 0, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        // Flags and rights come before Run, so that the top bar is built with them.
        SetDisplayFlags(c.flags);
        SetRights(c.rights);
        MainProbe probe;
        probe.body = [&c](MainProbe& main) {
            CTopBarDlg* top = main.GetTopBar();
            RECT client = {};
            top->GetClientRect(&client);
            // The row centred, 6 pixels apart, each tab its picture's width (the narrowest tab's) or as
            // wide as its caption needs.
            std::vector<RECT> shown;
            for (int i = 0; i < 7; ++i) {
                CImageButton* tab = top->GetTab(i);
                EXPECT_EQ(c.visible[i] != 0, tab->IsWindowVisible() != FALSE) << "tab " << i;
                if (c.visible[i])
                    shown.push_back(ChildRect(top, tab));
            }
            ASSERT_FALSE(shown.empty());
            LONG picture = shown[0].right - shown[0].left;
            for (const RECT& rc : shown)
                picture = std::min(picture, rc.right - rc.left);
            // When the space left over is odd, the two sides cannot be equal, so a difference of
            // one pixel is allowed.
            EXPECT_LE(std::abs(shown.front().left - (client.right - shown.back().right)), 1) << "centred";
            for (size_t k = 0; k < shown.size(); ++k) {
                EXPECT_EQ(9, shown[k].top);
                if (k > 0)
                    EXPECT_EQ(shown[k - 1].right + 6, shown[k].left);
            }
            // i counts all tabs and k only the visible ones, which keeps each rectangle paired
            // with its own tab when hidden ones lie between.
            for (int i = 0, k = 0; i < 7; ++i) {
                if (!c.visible[i])
                    continue;
                const RECT& rc = shown[k++];
                CImageButton* tab = top->GetTab(i);
                CString caption;
                tab->GetWindowText(caption);
                HDC dc = ::GetDC(tab->m_hWnd);
                // The caption is measured in the bold font, because another font would give
                // another width. The old font goes back into the DC before it is released.
                HGDIOBJ old = ::SelectObject(dc, CUiFonts::GetBoldFont());
                SIZE extent = {};
                ::GetTextExtentPoint32W(dc, caption, caption.GetLength(), &extent);
                ::SelectObject(dc, old);
                ::ReleaseDC(tab->m_hWnd, dc);
                EXPECT_FALSE(caption.IsEmpty()) << "tab " << i;
                const LONG width = rc.right - rc.left;
                // The text starts at kTabTextX, and its end must stay at least two pixels clear of
                // the tab's right edge.
                EXPECT_LE(CTopBarDlg::kTabTextX + extent.cx, width - 2) << "tab " << i << " cuts its caption";
                EXPECT_TRUE(width == picture || width == CTopBarDlg::kTabTextX + extent.cx + CTopBarDlg::kTabTextMargin)
                    << "tab " << i << " wider than it needs";
            }
            const int ids[4] = {IDC_TOP_RESTART, IDC_TOP_MIN, IDC_TOP_MAX, IDC_TOP_EXIT};
            for (int i = 0; i < 4; ++i) {
                RECT rc = ChildRect(top, top->GetDlgItem(ids[i]));
                // The four buttons stand 18 pixels apart at the right end. The bar is 1198 wide
                // here, which puts them at 1126, 1144, 1162 and 1180.
                EXPECT_EQ(client.right - 72 + 18 * i, rc.left);
                EXPECT_EQ(4, rc.top);
            }
            EXPECT_EQ(c.settingsMenu, top->GetDlgItem(IDC_TOP_SETTINGS_MENU)->IsWindowVisible() != FALSE);
            EXPECT_FALSE(top->GetDlgItem(IDC_TOP_HELP_MENU)->IsWindowVisible());
            EXPECT_TRUE(top->GetDlgItem(IDC_TOP_SYSTEM_MENU)->IsWindowVisible());
        };
        EXPECT_EQ(kMarker, Run(probe));
    }
    // Drops the English table, so that later tests do not find its captions.
    CLangTable::ReleaseInstance();
}

TEST_F(MainWindow, TwoFullScreenSwitchesGiveBackThePlacement)
{
    RECT set = {0, 0, 900, 700};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        // A restored window somewhere else first, as a drag leaves it.
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_MAX, BN_CLICKED), 0);
        // The position differs from the restore rectangle, so falling back to that default after
        // full screen would be noticed. SWP_NOSIZE makes the two zeros for the size count for
        // nothing.
        main.SetWindowPos(nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        WINDOWPLACEMENT before = {};
        main.GetWindowPlacement(&before);
        RECT windowBefore = {};
        main.GetWindowRect(&windowBefore);
        // The placement, the window rectangle and the page's place are kept separately, because
        // each could come back wrong while the others are right.
        RECT pageBefore = ChildRect(&main, main.GetPreviewPage());

        main.ToggleFullScreen();
        // Handles messages still waiting, so that the checks see the finished layout.
        Pump();
        EXPECT_TRUE(CClientOptions::GetInstance().IsFullScreen());
        EXPECT_FALSE(main.GetTopBar()->IsWindowVisible());
        EXPECT_FALSE(main.GetStatusBar()->IsWindowVisible());
        RECT client = {};
        main.GetClientRect(&client);
        RECT page = ChildRect(&main, main.GetPreviewPage());
        // In full screen the page takes the whole client area, including the one-pixel frame and
        // the room of both bars.
        EXPECT_TRUE(EqualRect(&page, &client)) << "the page covers the window: " << Describe(page);

        main.ToggleFullScreen();
        Pump();
        EXPECT_FALSE(CClientOptions::GetInstance().IsFullScreen());
        WINDOWPLACEMENT after = {};
        main.GetWindowPlacement(&after);
        RECT windowAfter = {};
        main.GetWindowRect(&windowAfter);
        // The show state is compared as well, since equal rectangles alone would not reveal a
        // window that came back maximised instead of restored.
        EXPECT_EQ(before.showCmd, after.showCmd);
        EXPECT_TRUE(EqualRect(&before.rcNormalPosition, &after.rcNormalPosition)) << Describe(after.rcNormalPosition);
        EXPECT_TRUE(EqualRect(&windowBefore, &windowAfter)) << Describe(windowAfter);
        EXPECT_TRUE(main.GetTopBar()->IsWindowVisible());
        EXPECT_TRUE(main.GetStatusBar()->IsWindowVisible());
        RECT pageAfter = ChildRect(&main, main.GetPreviewPage());
        EXPECT_TRUE(EqualRect(&pageBefore, &pageAfter)) << Describe(pageAfter);
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST_F(MainWindow, EscapeAndEnterNeverCloseItAndLeaveFullScreen)
{
    RECT set = {0, 0, 800, 600};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    for (bool fullScreen : {false, true}) {
        MainProbe probe;
        // The body only queues the keys, and they are handled after it returns. The window must
        // therefore not end with the body; the kEnd message posted last ends it.
        probe.endAfterBody = false;
        probe.body = [fullScreen](MainProbe& main) {
            if (fullScreen)
                main.ToggleFullScreen();
            // The keys go to the window itself and to a button inside it, since the dialog's
            // handling of Escape and Enter also covers its child controls.
            HWND targets[2] = {main.m_hWnd, main.GetTopBar()->GetDlgItem(IDC_TOP_MAP)->m_hWnd};
            for (HWND target : targets) {
                for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
                    // Posted and not sent, because a dialog turns these keys into cancel and
                    // default button commands in the message loop, which sent messages bypass.
                    PostMessageW(target, WM_KEYDOWN, key, 0);
                    PostMessageW(target, WM_KEYUP, key, 0);
                }
            }
            // Posted messages are taken in order, so all the keys are handled before the end is
            // asked for.
            main.PostMessage(kEnd);
        };
        EXPECT_EQ(kMarker, Run(probe)) << "no key ended the main window";
        // In the second pass this shows that the keys left full screen and did not switch it on
        // again; in the first, that they never entered it.
        EXPECT_FALSE(CClientOptions::GetInstance().IsFullScreen()) << fullScreen;
    }
}

TEST_F(MainWindow, AResizeWhileMinimisedChangesNothing)
{
    RECT set = {0, 0, 1000, 700};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        RECT pageBefore = ChildRect(&main, main.GetPreviewPage());
        RECT barBefore = ChildRect(&main, main.GetStatusBar());
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_MIN, BN_CLICKED), 0);
        Pump();
        // Without the minimised state the size message below would be an ordinary resize and would
        // prove nothing.
        ASSERT_TRUE(main.IsIconic());
        // A made-up size of 300 x 200 arrives while the window is minimised. The page area must
        // keep the 1000 x 700 of the full window.
        main.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
        EXPECT_EQ(main.GetPageArea().right, 1000);
        EXPECT_EQ(main.GetPageArea().bottom, 700);
        main.ShowWindow(SW_RESTORE);
        Pump();
        // After restoring, the children must stand where they were, so the ignored size has left
        // no trace in the layout either.
        RECT pageAfter = ChildRect(&main, main.GetPreviewPage());
        RECT barAfter = ChildRect(&main, main.GetStatusBar());
        EXPECT_TRUE(EqualRect(&pageBefore, &pageAfter)) << Describe(pageAfter);
        EXPECT_TRUE(EqualRect(&barBefore, &barAfter)) << Describe(barAfter);
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST_F(MainWindow, MaximiseSwitchesBetweenWorkAreaAndRestoreRectangle)
{
    RECT set = {0, 0, 1100, 800};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [&set](MainProbe& main) {
        CTopBarDlg* top = main.GetTopBar();
        // The point lies in the top bar's own area. A drag would show as mouse capture held by the
        // bar, and a maximised window must not start one.
        top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_NE(top->m_hWnd, GetCapture()) << "no drag while maximised";
        top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));

        // A double click on the bar switches like the maximise button, here from the work area to
        // the restore rectangle.
        top->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_FALSE(top->IsMaximized());
        RECT window = {};
        main.GetWindowRect(&window);
        RECT restore = top->GetRestoreRect();
        EXPECT_TRUE(EqualRect(&window, &restore)) << Describe(window);
        const int w = restore.right - restore.left;
        RECT bar = ChildRect(&main, main.GetStatusBar());
        // The status bar ends one pixel before the new right edge, so the children were laid out
        // again for the smaller window.
        EXPECT_EQ(w - 1, bar.right) << "the layout follows";

        top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_EQ(top->m_hWnd, GetCapture()) << "a restored window is dragged";
        // Releasing the button must give the capture back, or the bar would go on receiving the
        // mouse messages meant for other windows.
        top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));
        EXPECT_EQ(nullptr, GetCapture());

        // The way back goes through the button, which covers both triggers, and must give exactly
        // the work area set at the start.
        top->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_MAX, BN_CLICKED), 0);
        EXPECT_TRUE(top->IsMaximized());
        main.GetWindowRect(&window);
        EXPECT_TRUE(EqualRect(&window, &set)) << Describe(window);
    };
    EXPECT_EQ(kMarker, Run(probe));
}
