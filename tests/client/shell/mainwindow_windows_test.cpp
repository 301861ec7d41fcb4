#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <string>
#include "dlgfencetrackquery.h"
#include "apppaths.h"
#include "clientapp.h"
#include "controlpanel.h"
#include "dlgdevlist.h"
#include "dlgdevtree.h"
#include "dlgleftpane.h"
#include "dlglogin.h"
#include "dlglefttabbar.h"
#include "fakehttpserver.h"
#include "imagebutton.h"
#include "langconfig.h"
#include "liveviewpane.h"
#include "quadviewdlg.h"
#include "cwinapp.h"
#include "devstore.h"
#include "devtesthelpers.h"
#include "dlgtrackhost.h"
#include "dlgtrackplayback.h"
#include "mappanelsres.h"
#include "langfile.h"
#include "maindlg.h"
#include "memorydc.h"
#include "paths.h"
#include "pluginhostdlg.h"
#include "previewpage.h"
#include "recordsearchpage.h"
#include "resource.h"
#include "shellcommands.h"
#include "shellservices.h"
#include "singleviewdlg.h"
#include "statbardlg.h"
#include "tempfolder.h"
#include "topbardlg.h"
#include "toursetupdlg.h"
#include "uicolorstore.h"
#include "useroptions.h"
#include "videopanelsres.h"
#include "pump.h"
#include "waitfor.h"
#include "programresources.h"
#include "usersetup.h"

namespace {
const UINT kRunBody = WM_APP + 21;
const UINT kEnd = WM_APP + 22;
const int kMarker = 77;

// The templates, the icon and the menu come from the program itself, loaded as data.
// The main window run modally as the program runs it, logged in before it starts; the body runs
// inside the modal loop once the initialisation is done, then the window ends with a marker
// (unless the body leaves the end to later posted messages).
class MainProbe : public CMainDlg {
public:
    std::function<void(MainProbe&)> body;
    bool endAfterBody = true;
    BOOL OnInitDialog() override
    {
        BOOL result = CMainDlg::OnInitDialog();
        PostMessage(kRunBody);
        return result;
    }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kRunBody) {
            Pump();
            if (body)
                body(*this);
            if (endAfterBody)
                EndDialog(kMarker);
            return TRUE;
        }
        if (message == kEnd) {
            EndDialog(kMarker);
            return TRUE;
        }
        return CMainDlg::OnAppMessage(message, wParam, lParam, pResult);
    }
};

RECT ChildRect(CWnd* parent, CWnd* child)
{
    RECT rc = {};
    child->GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    return rc;
}

std::string Describe(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, resources.module);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &savedWorkArea, 0);
        CAppPaths::GetInstance().SetFolders(std::wstring(data.Path()).substr(0, data.Path().size() - 1).c_str(),
                                            GetProgramFolder());
        CUiColorStore::GetInstance().LoadColors();
        SetDisplayFlags({});
        CClientOptions::GetInstance().SetLayoutMode(0);
        CClientOptions::GetInstance().SetEventListFlag(1);
        CRightList::GetInstance().SetFromServer(nullptr, 0);
    }
    void TearDown() override
    {
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &savedWorkArea, 0);
        if (CClientOptions::GetInstance().IsFullScreen())
            CClientOptions::GetInstance().ToggleFullScreen();
    }
    INT_PTR Run(MainProbe& probe)
    {
        probe.SignalLogin(1);
        return probe.DoModal();
    }

    ProgramResources resources;
    TempFolder data;
    RECT savedWorkArea = {};
};
}  // namespace

TEST_F(MainWindow, BarsAndPagesFollowTheWorkAreaAndTheCornersAreRounded)
{
    const RECT areas[2] = {{0, 0, 1280, 1000}, {100, 50, 1000, 650}};
    for (const RECT& workArea : areas) {
        SCOPED_TRACE(Describe(workArea));
        RECT set = workArea;
        ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
        MainProbe probe;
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
            RECT expectTop = {1, 1, w - 1, 69}, expectPage = {1, 69, w - 1, h - 23},
                 expectBottom = {1, h - 23, w - 1, h - 1};
            EXPECT_TRUE(EqualRect(&top, &expectTop)) << Describe(top);
            EXPECT_TRUE(EqualRect(&page, &expectPage)) << Describe(page);
            EXPECT_TRUE(EqualRect(&bottom, &expectBottom)) << Describe(bottom);
            // The track and record pages and the single view's pane are made when first needed, in their
            // places.
            EXPECT_EQ(nullptr, main.GetPageWindow(4));
            EXPECT_EQ(nullptr, main.FindTrackPlaybackPanel());
            EXPECT_EQ(nullptr, main.GetPageWindow(5));
            EXPECT_EQ(nullptr, main.GetSingleView()->GetMadePane());
            RECT track = ChildRect(&main, main.GetTrackPlaybackPanel());
            RECT record = ChildRect(&main, main.GetRecordSearchPanel());
            EXPECT_TRUE(EqualRect(&track, &expectPage) && EqualRect(&record, &expectPage));
            EXPECT_TRUE(main.GetPreviewPage()->IsWindowVisible());
            EXPECT_FALSE(main.GetTrackPlaybackPanel()->IsWindowVisible());
            EXPECT_FALSE(main.GetRecordSearchPanel()->IsWindowVisible());
            EXPECT_FALSE(main.GetSingleView()->IsWindowVisible());

            const int fw = GetSystemMetrics(SM_CXFULLSCREEN), fh = GetSystemMetrics(SM_CYFULLSCREEN);
            RECT restore = main.GetTopBar()->GetRestoreRect();
            RECT expectRestore = {fw / 8, fh / 6, fw - fw / 8, fh - fh / 6};
            EXPECT_TRUE(EqualRect(&restore, &expectRestore)) << Describe(restore);
            EXPECT_TRUE(main.GetTopBar()->IsMaximized());

            // Rounded corners: the main window all four, the top bar the upper two, the status bar the
            // lower two.
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            ASSERT_NE(ERROR, GetWindowRgn(main.m_hWnd, region));
            EXPECT_FALSE(PtInRegion(region, 0, 0));
            EXPECT_FALSE(PtInRegion(region, w - 1, h - 1));
            EXPECT_TRUE(PtInRegion(region, 3, 3));
            EXPECT_TRUE(PtInRegion(region, w / 2, 0));
            ASSERT_NE(ERROR, GetWindowRgn(main.GetTopBar()->m_hWnd, region));
            EXPECT_FALSE(PtInRegion(region, 0, 0));
            EXPECT_FALSE(PtInRegion(region, w - 3, 0));
            EXPECT_TRUE(PtInRegion(region, 0, 67));
            EXPECT_TRUE(PtInRegion(region, w - 3, 67));
            ASSERT_NE(ERROR, GetWindowRgn(main.GetStatusBar()->m_hWnd, region));
            EXPECT_TRUE(PtInRegion(region, 0, 0));
            EXPECT_TRUE(PtInRegion(region, w - 3, 0));
            EXPECT_FALSE(PtInRegion(region, 0, 21));
            EXPECT_FALSE(PtInRegion(region, w - 3, 21));
            DeleteObject(region);
        };
        EXPECT_EQ(kMarker, Run(probe));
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
        MemoryDC back(client.right, client.bottom, RGB(1, 2, 3));
        main.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(back.dc()), PRF_CLIENT);
        const COLORREF mainBack = CUiColorStore::GetInstance().GetColor(2);
        EXPECT_EQ(mainBack, back.Pixel(client.right / 2, client.bottom / 2));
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
        MemoryDC drawn(width, height, behind);
        strip->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(drawn.dc()), PRF_CLIENT);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(strip->GetSafeHwnd(), region)) << "the strip has a window region";
        MemoryDC shown(width, height, behind);
        SelectClipRgn(shown.dc(), region);
        strip->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.dc()), PRF_CLIENT);
        DeleteObject(region);
        const int last = height - 1;
        EXPECT_EQ(drawn.Pixel(30, last), shown.Pixel(30, last)) << "the strip's own bottom row";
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
        top->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_TRACK, BN_CLICKED), 0);
        CDlgTrackHost* track = main.FindTrackPlaybackPanel();
        ASSERT_NE(nullptr, track) << "made when shown";
        EXPECT_EQ(track, main.GetPageWindow(4));
        EXPECT_TRUE(track->IsWindowVisible());
        EXPECT_FALSE(main.GetPreviewPage()->IsWindowVisible());
        RECT page = ChildRect(&main, track);
        RECT expect = {1, 69, 1023, 768 - 23};
        EXPECT_TRUE(EqualRect(&page, &expect)) << "laid out at once: " << Describe(page);
        CDlgTrackPlayback* panel = track->GetPlaybackPanel();
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ(7, panel->GetVehicle());
        wchar_t name[64] = {};
        ::GetDlgItemTextW(panel->m_hWnd, IDC_TRKPLAY_VEHICLE, name, 64);
        EXPECT_STREQ(L"bus 7", name);
        // Once made, a choice goes straight to the page.
        main.SetTrackVehicle(-5);
        EXPECT_EQ(7, panel->GetVehicle()) << "an unknown device is ignored";
        EXPECT_EQ(track, main.GetTrackPlaybackPanel()) << "asked for again, the same page";
    };
    EXPECT_EQ(kMarker, Run(probe));
    EXPECT_EQ(nullptr, probe.FindTrackPlaybackPanel()) << "the page goes with the window";
    CDevStore::GetInstance().DeleteAll();
}

TEST_F(MainWindow, TabsSwitchPagesAndPagesSixAndSevenAreMadeOnFirstUse)
{
    SetDisplayFlags({4, 5, 11, 12});
    RECT set = {0, 0, 1024, 768};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        CClientOptions& options = CClientOptions::GetInstance();
        CTopBarDlg* top = main.GetTopBar();
        auto click = [top](int id) { top->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
        RECT page = ChildRect(&main, main.GetPreviewPage());

        click(IDC_TOP_TRACK);
        EXPECT_EQ(4, options.GetLayoutMode());
        EXPECT_TRUE(main.GetTrackPlaybackPanel()->IsWindowVisible());
        EXPECT_FALSE(main.GetPreviewPage()->IsWindowVisible());
        EXPECT_TRUE(top->GetTab(2)->IsToggled());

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
        click(IDC_TOP_VIDEO);
        EXPECT_EQ(2, options.GetLayoutMode());
        EXPECT_TRUE(main.GetPreviewPage()->IsWindowVisible()) << "0 to 3 are one page";
        EXPECT_TRUE(top->GetTab(1)->IsToggled());
        EXPECT_FALSE(top->GetTab(0)->IsToggled());
        for (int mode : {0, 1}) {
            SetDisplayFlags({});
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
        SetDisplayFlags(c.flags);
        SetRights(c.rights);
        MainProbe probe;
        probe.body = [&c](MainProbe& main) {
            CTopBarDlg* top = main.GetTopBar();
            RECT client = {};
            top->GetClientRect(&client);
            RECT mapRect = ChildRect(top, top->GetTab(0));
            const int tabWidth = mapRect.right - mapRect.left;
            int count = 0;
            for (int v : c.visible)
                count += v;
            int x = (client.right - 6 * (count - 1) - count * tabWidth) / 2;
            for (int i = 0; i < 7; ++i) {
                CImageButton* tab = top->GetTab(i);
                EXPECT_EQ(c.visible[i] != 0, tab->IsWindowVisible() != FALSE) << "tab " << i;
                if (!c.visible[i])
                    continue;
                RECT rc = ChildRect(top, tab);
                EXPECT_EQ(x, rc.left) << "tab " << i;
                EXPECT_EQ(9, rc.top) << "tab " << i;
                EXPECT_EQ(tabWidth, rc.right - rc.left);
                x += tabWidth + 6;
            }
            const int ids[4] = {IDC_TOP_RESTART, IDC_TOP_MIN, IDC_TOP_MAX, IDC_TOP_EXIT};
            for (int i = 0; i < 4; ++i) {
                RECT rc = ChildRect(top, top->GetDlgItem(ids[i]));
                EXPECT_EQ(client.right - 72 + 18 * i, rc.left);
                EXPECT_EQ(4, rc.top);
            }
            EXPECT_EQ(c.settingsMenu, top->GetDlgItem(IDC_TOP_SETTINGS_MENU)->IsWindowVisible() != FALSE);
            EXPECT_FALSE(top->GetDlgItem(IDC_TOP_HELP_MENU)->IsWindowVisible());
            EXPECT_TRUE(top->GetDlgItem(IDC_TOP_SYSTEM_MENU)->IsWindowVisible());
        };
        EXPECT_EQ(kMarker, Run(probe));
    }
}

TEST_F(MainWindow, TwoFullScreenSwitchesGiveBackThePlacement)
{
    RECT set = {0, 0, 900, 700};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        // A restored window somewhere else first, as a drag leaves it.
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_MAX, BN_CLICKED), 0);
        main.SetWindowPos(nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        WINDOWPLACEMENT before = {};
        main.GetWindowPlacement(&before);
        RECT windowBefore = {};
        main.GetWindowRect(&windowBefore);
        RECT pageBefore = ChildRect(&main, main.GetPreviewPage());

        main.ToggleFullScreen();
        Pump();
        EXPECT_TRUE(CClientOptions::GetInstance().IsFullScreen());
        EXPECT_FALSE(main.GetTopBar()->IsWindowVisible());
        EXPECT_FALSE(main.GetStatusBar()->IsWindowVisible());
        RECT client = {};
        main.GetClientRect(&client);
        RECT page = ChildRect(&main, main.GetPreviewPage());
        EXPECT_TRUE(EqualRect(&page, &client)) << "the page covers the window: " << Describe(page);

        main.ToggleFullScreen();
        Pump();
        EXPECT_FALSE(CClientOptions::GetInstance().IsFullScreen());
        WINDOWPLACEMENT after = {};
        main.GetWindowPlacement(&after);
        RECT windowAfter = {};
        main.GetWindowRect(&windowAfter);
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
        probe.endAfterBody = false;
        probe.body = [fullScreen](MainProbe& main) {
            if (fullScreen)
                main.ToggleFullScreen();
            HWND targets[2] = {main.m_hWnd, main.GetTopBar()->GetDlgItem(IDC_TOP_MAP)->m_hWnd};
            for (HWND target : targets) {
                for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
                    PostMessageW(target, WM_KEYDOWN, key, 0);
                    PostMessageW(target, WM_KEYUP, key, 0);
                }
            }
            main.PostMessage(kEnd);
        };
        EXPECT_EQ(kMarker, Run(probe)) << "no key ended the main window";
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
        ASSERT_TRUE(main.IsIconic());
        main.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
        EXPECT_EQ(main.GetPageArea().right, 1000);
        EXPECT_EQ(main.GetPageArea().bottom, 700);
        main.ShowWindow(SW_RESTORE);
        Pump();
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
        top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_NE(top->m_hWnd, GetCapture()) << "no drag while maximised";
        top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));

        top->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_FALSE(top->IsMaximized());
        RECT window = {};
        main.GetWindowRect(&window);
        RECT restore = top->GetRestoreRect();
        EXPECT_TRUE(EqualRect(&window, &restore)) << Describe(window);
        const int w = restore.right - restore.left;
        RECT bar = ChildRect(&main, main.GetStatusBar());
        EXPECT_EQ(w - 1, bar.right) << "the layout follows";

        top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
        EXPECT_EQ(top->m_hWnd, GetCapture()) << "a restored window is dragged";
        top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));
        EXPECT_EQ(nullptr, GetCapture());

        top->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_MAX, BN_CLICKED), 0);
        EXPECT_TRUE(top->IsMaximized());
        main.GetWindowRect(&window);
        EXPECT_TRUE(EqualRect(&window, &set)) << Describe(window);
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST_F(MainWindow, UserFoldersLieInTheSessionsFolderAndMessageStrings)
{
    TestLanguage language{10022};
    RECT set = {0, 0, 800, 600};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [this](MainProbe& main) {
        const std::wstring session = std::wstring(static_cast<LPCWSTR>(main.GetUserFolder()));
        EXPECT_EQ(0u, session.find(data.Path())) << "below the data folder";
        for (const CString& folder : {main.GetPreviewFolder(), main.GetAlarmActionDir(), main.GetDevUserInfoFolder(),
                                      main.GetPollGroupFolder()}) {
            std::wstring path(static_cast<LPCWSTR>(folder));
            EXPECT_EQ(0u, path.find(session + L"\\")) << path.c_str();
            EXPECT_EQ(L'\\', path.back());
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "made on disk";
        }
        EXPECT_EQ(std::wstring(L"AlarmAction\\"),
                  std::wstring(static_cast<LPCWSTR>(main.GetAlarmActionDir())).substr(session.size() + 1));
        EXPECT_EQ(std::wstring(GetProgramFolder()) + L"AlarmWav\\",
                  std::wstring(static_cast<LPCWSTR>(main.GetAlarmSoundFolder())));
        CString text;
        main.GetMessageString(57345, text);
        EXPECT_EQ(L"t10022", std::wstring(static_cast<LPCWSTR>(text)));
        main.GetMessageString(57664, text);
        EXPECT_EQ(L"Shows the program's version", std::wstring(static_cast<LPCWSTR>(text))) << "cut at the line feed";
        EXPECT_EQ(100, main.ReturnOneHundred());
        EXPECT_EQ(0, main.ShowDeviceUpgradeDlg()) << "a dialog not built is not made";
        CDialog* sms = main.GetSmsWindowDlg();
        ASSERT_NE(nullptr, sms) << "made on first use";
        EXPECT_EQ(sms, main.GetSmsWindowDlg()) << "and kept";
        EXPECT_FALSE(sms->IsWindowVisible()) << "hidden until shown";

        auto owned = [&main]() {
            std::pair<HWND, int> count{main.m_hWnd, 0};
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM param) -> BOOL {
                    auto* c = reinterpret_cast<std::pair<HWND, int>*>(param);
                    c->second += GetWindow(window, GW_OWNER) == c->first && IsWindowVisible(window);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&count));
            return count.second;
        };
        const int before = owned();
        main.ShowPopupNotice(L"body", L"caption");
        main.ShowPopupNotice(L"second body", L"caption");
        EXPECT_EQ(before + 2, owned()) << "each notice is a window of its own above the main window";
    };
    EXPECT_EQ(kMarker, Run(probe));
}

TEST(MainWindowLogin, CancelledBeforeTheWaitMakesNoPanelAndDuringItEndsThemAll)
{
    ProgramResources resources;
    class CancelProbe : public CMainDlg {
    public:
        bool sawPanels = false;
        void OnDestroy() override
        {
            sawPanels = GetTopBar() != nullptr;
            CMainDlg::OnDestroy();
        }
    };
    CancelProbe early;
    early.SignalLogin(0);
    early.DoModal();
    EXPECT_FALSE(early.sawPanels);
    EXPECT_FALSE(early.IsWindow());

    // Cancelled while the window waits: its panels exist and go with it.
    // The cancel comes once the last panel (the status bar, the seventh child dialog) is made, that
    // is at the wait; it is looked for from outside, through the window manager.
    CancelProbe waiting;
    struct Cancel {
        CancelProbe* main;
        DWORD thread;
    } cancel = {&waiting, GetCurrentThreadId()};
    HANDLE canceller = CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* c = static_cast<Cancel*>(param);
            auto panels = [c] {
                int most = 0;
                EnumThreadWindows(
                    c->thread,
                    [](HWND top, LPARAM most) -> BOOL {
                        int count = 0;
                        for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                            wchar_t name[16] = {};
                            GetClassNameW(child, name, 16);
                            count += wcscmp(name, L"#32770") == 0;
                        }
                        int& m = *reinterpret_cast<int*>(most);
                        m = count > m ? count : m;
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&most));
                return most >= 7;
            };
            WaitFor(panels);
            c->main->SignalLogin(0);
            return 0;
        },
        &cancel, 0, nullptr);
    waiting.DoModal();
    WaitForSingleObject(canceller, INFINITE);
    CloseHandle(canceller);
    EXPECT_TRUE(waiting.sawPanels);
    EXPECT_FALSE(waiting.IsWindow());
    EXPECT_EQ(nullptr, waiting.GetTopBar());
    EXPECT_FALSE(waiting.IsLoggedIn());
}

TEST_F(MainWindow, StatusBarTextsOnlyWithoutFeatureBitZeroAndItsButtons)
{
    SetDisplayFlags({5});
    CClientOptions& options = CClientOptions::GetInstance();
    options.SetLayoutMode(0);
    RECT set = {0, 0, 1200, 700};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [&options](MainProbe& main) {
        CStatBarDlg* bar = main.GetStatusBar();
        RECT client = {};
        bar->GetClientRect(&client);
        const RECT text = bar->GetTextRect();
        EXPECT_EQ(60, text.left);
        EXPECT_EQ(client.right - 360, text.right);
        // Rows of the text rectangle that differ from their own first pixel: text was drawn.
        auto inked = [&](bool featureZero) {
            CFeatureBits::GetInstance().SetMask(featureZero ? 1u : 0u);
            MemoryDC dc(client.right, client.bottom, RGB(1, 2, 3));
            bar->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.dc()), PRF_CLIENT);
            int count = 0;
            for (int y = 0; y < client.bottom; ++y)
                for (int x = text.left; x < text.right; ++x)
                    count += dc.Pixel(x, y) != dc.Pixel(text.left, y);
            return count;
        };
        EXPECT_EQ(0, inked(true)) << "feature bit 0: background only";
        EXPECT_GT(inked(false), 50) << "the run time and the counts";
        CFeatureBits::GetInstance().SetMask(0);

        CWnd* right = bar->GetDlgItem(IDC_STAT_RIGHT);
        CWnd* event = bar->GetDlgItem(IDC_STAT_EVENT);
        EXPECT_TRUE(right->IsWindowVisible());
        RECT rc = ChildRect(bar, right);
        EXPECT_EQ(client.right - 50, rc.left);
        EXPECT_EQ(5, rc.top);
        rc = ChildRect(bar, event);
        EXPECT_EQ(client.right - 360, rc.left);
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_RIGHT, BN_CLICKED), 0);
        EXPECT_EQ(2, options.GetLayoutMode()) << "video gets the map beside it";
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_RIGHT, BN_CLICKED), 0);
        EXPECT_EQ(0, options.GetLayoutMode());
        const uint32_t eventList = options.GetEventListFlag();
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_EVENT, BN_CLICKED), 0);
        EXPECT_NE(eventList, options.GetEventListFlag()) << "the main window's event panel switch";

        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_TRACK, BN_CLICKED), 0);
        EXPECT_FALSE(right->IsWindowVisible()) << "track playback hides the strip's buttons";
        EXPECT_FALSE(event->IsWindowVisible());
        EXPECT_FALSE(bar->GetDlgItem(IDC_STAT_UNUSED)->IsWindowVisible());
    };
    EXPECT_EQ(kMarker, Run(probe));
}

// The top bar refreshes logo.ini from the platform's web port after login: a whole file replaces the
// user's copy, a cut-short one leaves it as it was.
TEST(TopBarBranding, LogoIniFromTheWebPortOnlyWhenComplete)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    TempFolder data;
    const std::wstring dataFolder = data.Path().substr(0, data.Path().size() - 1);
    CAppPaths::GetInstance().SetFolders(dataFolder.c_str(), GetProgramFolder());
    CBrandingConfig& branding = CBrandingConfig::GetInstance();
    branding.Init(dataFolder.c_str(), GetProgramFolder());
    TempFolder::WriteFile(static_cast<LPCWSTR>(branding.GetPath()), "[NAME]\r\nNAME=Old fleet\r\n");

    CFakeHttpServer server;
    ASSERT_TRUE(server.Start());
    CClientApp app;
    CMainDlg session;  // no window: the login server the web root is made from
    session.SetLoginServer(L"127.0.0.1", 6605);
    app.m_pMainWnd = &session;
    AppInfoRecord info = {};
    info.dwWebPort = server.Port();
    app.SetAppInfo(info);

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 100, nullptr, nullptr));
    CTopBarDlg top(&frame);
    ASSERT_TRUE(top.Create(IDD_TOPBAR, &frame));
    auto refresh = [&top]() {
        top.ApplyRightsAndLogo();
        EXPECT_TRUE(top.IsDownloadBusy());
        const DWORD start = GetTickCount();
        while (top.IsDownloadBusy() && GetTickCount() - start < 10000) {
            Pump();
            Sleep(10);
        }
        EXPECT_FALSE(top.IsDownloadBusy()) << "the end report arrived";
    };
    const std::string served = "[NAME]\r\nNAME=Fleet from the server\r\n";
    server.SetTruncatedFile("/product/vexra/install/logo.ini", served, 12);
    refresh();
    EXPECT_EQ(L"Old fleet", std::wstring(static_cast<LPCWSTR>(branding.GetName())));
    server.SetFile("/product/vexra/install/logo.ini", served);
    refresh();
    EXPECT_EQ(L"Fleet from the server", std::wstring(static_cast<LPCWSTR>(branding.GetName())));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((branding.GetPath() + L".tmp")))
        << "no temporary file is left";
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/product/vexra/install/logo.ini", requests[1]);
    top.DestroyWindow();
    frame.DestroyWindow();
    app.m_pMainWnd = nullptr;
}

TEST_F(MainWindow, TheLeftPaneHoldsTheTabBarsPagesAndStartsTheTreeAtLogin)
{
    RECT set = {0, 0, 1280, 1000};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    InstallProgramServices();
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        CDlgLeftPane* pane = main.GetLeftPane();
        ASSERT_NE(nullptr, pane);
        RECT page = {};
        main.GetPreviewPage()->GetClientRect(&page);
        RECT rect = ChildRect(main.GetPreviewPage(), pane);
        RECT expect = {0, 0, 245, page.bottom};
        EXPECT_TRUE(EqualRect(&rect, &expect)) << Describe(rect);
        CDlgLeftTabBar* bar = main.GetLeftTabBar();
        ASSERT_EQ(pane->GetTabBar(), bar);
        ASSERT_NE(nullptr, bar);
        ASSERT_EQ(bar->GetDeviceTreePage(), main.GetDeviceTreePanel());
        EXPECT_NE(nullptr, main.GetDeviceTreePanel()->GetTree().GetRootItem()) << "started at login";
        auto* panel = dynamic_cast<CControlPanel*>(bar->GetControlPanel());
        ASSERT_NE(nullptr, panel);
        ASSERT_NE(nullptr, bar->GetMyMapPage());
        // A device selected in the tree is shown on the control panel's status page.
        bar->SetStatusDevice(41);
        ASSERT_NE(nullptr, panel->GetStatusPage());
        EXPECT_EQ(41, panel->GetStatusPage()->GetDeviceId());
    };
    EXPECT_EQ(kMarker, Run(probe));
    RemoveProgramServices();
}

// The polling setup runs modally for the window asked for; while it runs, a second request is
// dropped, and the guard is free again afterwards.
namespace {
struct TourSetupProbe {
    static BOOL CALLBACK Find(HWND wnd, LPARAM found)
    {
        if (dynamic_cast<CTourSetupDlg*>(CWnd::FromHandlePermanent(wnd)))
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(wnd);
        return TRUE;
    }
    static std::vector<HWND> Open()
    {
        std::vector<HWND> found;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static CMainDlg* main;
    static int selected, dialogs;
    static bool guardSet;
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        std::vector<HWND> open = Open();
        if (open.empty())
            return;
        KillTimer(nullptr, id);
        guardSet = main->IsModalGuardSet() != FALSE;
        main->ShowPollSetupDlg(7);
        dialogs = static_cast<int>(Open().size());
        selected = static_cast<int>(SendDlgItemMessageW(open[0], 1026, CB_GETCURSEL, 0, 0));
        PostMessageW(open[0], WM_COMMAND, IDCANCEL, 0);
    }
};
CMainDlg* TourSetupProbe::main = nullptr;
int TourSetupProbe::selected = -1;
int TourSetupProbe::dialogs = 0;
bool TourSetupProbe::guardSet = false;
}  // namespace

TEST_F(MainWindow, ThePollingSetupOpensOnceForItsWindow)
{
    InstallProgramServices();
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        TourSetupProbe::main = &main;
        SetTimer(nullptr, 0, 50, TourSetupProbe::OnTimer);
        main.ShowPollSetupDlg(4);
        EXPECT_TRUE(TourSetupProbe::guardSet);
        EXPECT_EQ(1, TourSetupProbe::dialogs) << "the second request is dropped";
        EXPECT_EQ(4, TourSetupProbe::selected) << "the fifth window";
        EXPECT_FALSE(main.IsModalGuardSet());
        EXPECT_TRUE(TourSetupProbe::Open().empty());
    };
    EXPECT_EQ(kMarker, Run(probe));
    RemoveProgramServices();
}

// The map's area query: the fence dialog is made hidden on the first request, then shown centred with the
// area; a later request while it is hidden shows the same dialog with the new area.
TEST_F(MainWindow, TheFenceDialogIsMadeOnceAndShownWithTheArea)
{
    MainProbe probe;
    probe.body = [](MainProbe& main) {
        EXPECT_EQ(nullptr, main.GetGeoQueryDlg());
        MapMarkerRecord area = {};
        area.nType = 4;
        strcpy(area.szLongitude, "103.8,103.9,103.9");
        strcpy(area.szLatitude, "1.3,1.3,1.4");
        main.ShowGeoQueryDlg(&area);
        auto* fence = static_cast<CDlgFenceTrackQuery*>(main.GetGeoQueryDlg());
        ASSERT_NE(nullptr, fence);
        EXPECT_TRUE(fence->IsWindowVisible());
        EXPECT_STREQ("103.8,103.9,103.9", fence->GetFence().szLongitude);
        EXPECT_FALSE(fence->IsQueryRunning()) << "shown, not started";
        fence->ShowWindow(SW_HIDE);
        strcpy(area.szLatitude, "1.2,1.2,1.3");
        main.ShowGeoQueryDlg(&area);
        EXPECT_EQ(fence, main.GetGeoQueryDlg()) << "made once";
        EXPECT_TRUE(fence->IsWindowVisible());
        EXPECT_STREQ("1.2,1.2,1.3", fence->GetFence().szLatitude);
        main.ShowGeoQueryDlg(nullptr);
        EXPECT_STREQ("1.2,1.2,1.3", fence->GetFence().szLatitude) << "no area, no change";
    };
    EXPECT_EQ(kMarker, Run(probe));
}

// Closing the main window while the platform's web port holds the branding request and never
// answers: the window, and with it the program, goes at once instead of when the peer gives up.
TEST_F(MainWindow, TheExitDoesNotWaitForAWebPortThatNeverAnswers)
{
    CFakeHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetSilent("/product/vexra/install/logo.ini");
    server.SetSilent("/product/vexra/install/logo.png");
    CClientApp app;
    AppInfoRecord info = {};
    info.dwWebPort = server.Port();
    app.SetAppInfo(info);
    MainProbe probe;
    app.m_pMainWnd = &probe;
    probe.SetLoginServer(L"127.0.0.1", 6605);
    DWORD closing = 0;
    probe.body = [&](MainProbe& main) {
        EXPECT_TRUE(main.GetTopBar()->IsDownloadBusy()) << "the login started a branding download";
        EXPECT_TRUE(WaitFor([&] { return server.Requests().size() == 1; })) << "the web port holds it";
        closing = GetTickCount();
    };
    EXPECT_EQ(kMarker, Run(probe));
    const DWORD spent = GetTickCount() - closing;
    EXPECT_LT(spent, 10000u) << spent << " ms";
    app.m_pMainWnd = nullptr;
}

// The panes' full-screen buttons show the state whichever road switched it: a pane's own button,
// Escape, or the View menu.
TEST_F(MainWindow, ThePanesFullScreenButtonsFollowEveryRoadInAndOut)
{
    RECT set = {0, 0, 1280, 1000};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    InstallProgramServices();
    CClientApp app;  // the services reach the main window through it
    MainProbe probe;
    app.m_pMainWnd = &probe;
    probe.body = [](MainProbe& main) {
        CQuadViewDlg* grid = main.GetVideoGrid();
        ASSERT_NE(nullptr, grid);
        // An outward corner at (4, 5) means "go full screen"; the exit picture has none there.
        auto showsExit = [grid](int pane) {
            CImageButton* button = grid->GetPane(pane)->GetButtonById(IDC_PANE_FULL_SCREEN);
            RECT rc = {};
            button->GetClientRect(&rc);
            MemoryDC dc(rc.right, rc.bottom, RGB(1, 2, 3));
            button->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.dc()), PRF_CLIENT);
            return GetRValue(dc.Pixel(4, 5)) > 190;
        };
        auto all = [&](bool exit) {
            for (int i = 0; i < CQuadViewDlg::kPaneCount; ++i)
                if (showsExit(i) != exit)
                    return false;
            return true;
        };
        ASSERT_TRUE(all(false));
        MSG escape = {};
        escape.hwnd = main.m_hWnd;
        escape.message = WM_KEYDOWN;
        escape.wParam = VK_ESCAPE;
        // In by a pane's button, out by Escape.
        grid->GetPane(0)->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANE_FULL_SCREEN, BN_CLICKED), 0);
        ASSERT_TRUE(CClientOptions::GetInstance().IsFullScreen());
        EXPECT_TRUE(all(true));
        main.PreTranslateMessage(&escape);
        ASSERT_FALSE(CClientOptions::GetInstance().IsFullScreen());
        EXPECT_TRUE(all(false)) << "Escape";
        // In and out by the View menu's command.
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_FULL_SCREEN, 0), 0);
        ASSERT_TRUE(CClientOptions::GetInstance().IsFullScreen());
        EXPECT_TRUE(all(true)) << "View menu";
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_FULL_SCREEN, 0), 0);
        EXPECT_TRUE(all(false)) << "View menu";
    };
    EXPECT_EQ(kMarker, Run(probe));
    app.m_pMainWnd = nullptr;
    RemoveProgramServices();
}

// The status bar's lower-panel button flips the left pane's extended-area switch and lays the pane
// out again.
TEST_F(MainWindow, TheStatusBarsLowerButtonTogglesTheLeftPanesArea)
{
    SetDisplayFlags({6});
    RECT set = {0, 0, 1280, 1000};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    InstallProgramServices();
    CClientOptions& options = CClientOptions::GetInstance();
    options.SetSwitchC(0);
    MainProbe probe;
    probe.body = [&options](MainProbe& main) {
        ASSERT_NE(nullptr, main.GetLeftPane());
        CStatBarDlg* bar = main.GetStatusBar();
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_LOWER, BN_CLICKED), 0);
        EXPECT_TRUE(options.AnyShownAndSwitchOn()) << "shown";
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_LOWER, BN_CLICKED), 0);
        EXPECT_FALSE(options.AnyShownAndSwitchOn()) << "hidden again";
    };
    EXPECT_EQ(kMarker, Run(probe));
    options.SetSwitchC(0);
    RemoveProgramServices();
}

namespace {
// The login thread as it runs once its dialog has ended: its own loop until it is told to quit.
class CLoginLoopThread : public CWinThread {
public:
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~CLoginLoopThread() override { CloseHandle(ready); }
    BOOL InitInstance() override
    {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        return TRUE;
    }
};
}  // namespace

TEST(MainWindowLogin, ACancelBeforeTheWaitStillEndsTheLoginThread)
{
    ProgramResources resources;
    CLoginLoopThread login;
    {
        CClientApp app;
        app.StartLoginThread(&login);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(login.ready, 10000));
        CMainDlg main;
        app.m_pMainWnd = &main;
        main.SignalLogin(0);
        main.DoModal();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(login.m_hThread, 10000)) << "told to quit";
        app.m_pMainWnd = nullptr;
    }
    if (WaitForSingleObject(login.m_hThread, 0) != WAIT_OBJECT_0) {
        login.PostThreadMessage(WM_QUIT, 0, 0);
        WaitForSingleObject(login.m_hThread, INFINITE);
    }
}

// The top bar names the platform in the login dialog's words for every language.
TEST(TopBarTitle, WithFeatureBitThreeItIsTheLoginDialogsPlatformTitle)
{
    TempFolder data;
    TempFolder program;
    const std::wstring dataFolder = data.Path().substr(0, data.Path().size() - 1);
    TempFolder::WriteFile(program.File(L"Lang.ini"), "[LANGUAGE]\r\nCOUNT=3\r\n");
    CLangConfig::GetInstance().Init(dataFolder.c_str(), program.Path().c_str());
    CFeatureBits::GetInstance().SetMask(1u << 3);
    for (int index = 0; index < 3; ++index) {
        CLangConfig::GetInstance().SetLanguageIndex(index);
        EXPECT_EQ(std::wstring(CDlgLogin::GetPlatformTitle(index)), std::wstring(CTopBarDlg::GetTitleText())) << index;
    }
    CFeatureBits::GetInstance().SetMask(0);
}

// Every icon of the program points at pictures of its own: each image an icon names is there with
// the size and width its entry gives. Two resource files with icons linked into one program once
// shared image numbers, and the play button drew the program's icon.
TEST(ProgramIcons, EveryIconNamesItsOwnImagesAndThePlayButtonsRingsHaveTheirColours)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    std::vector<WORD> groups;
    EnumResourceNamesW(
        resources.module, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
            if (IS_INTRESOURCE(name))
                reinterpret_cast<std::vector<WORD>*>(list)->push_back(
                    static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&groups));
    for (WORD id :
         {static_cast<WORD>(IDI_MAINFRAME), static_cast<WORD>(IDI_VIDEO_PLAY), static_cast<WORD>(IDI_VIDEO_PLAY_HOT)})
        EXPECT_NE(groups.end(), std::find(groups.begin(), groups.end(), id)) << "icon " << id;
    for (WORD group : groups) {
        SCOPED_TRACE("icon " + std::to_string(group));
        HRSRC found = FindResourceW(resources.module, MAKEINTRESOURCEW(group), RT_GROUP_ICON);
        ASSERT_NE(nullptr, found);
        const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(resources.module, found)));
        ASSERT_NE(nullptr, dir);
        const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        ASSERT_GE(SizeofResource(resources.module, found), 6u + 14u * count);
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = dir + 6 + 14 * i;
            const int width = entry[0] ? entry[0] : 256;
            DWORD bytes;
            WORD image;
            memcpy(&bytes, entry + 8, 4);
            memcpy(&image, entry + 12, 2);
            HRSRC picture = FindResourceW(resources.module, MAKEINTRESOURCEW(image), RT_ICON);
            ASSERT_NE(nullptr, picture) << "image " << image;
            EXPECT_EQ(bytes, SizeofResource(resources.module, picture)) << "image " << image;
            const BYTE* header = static_cast<const BYTE*>(LockResource(LoadResource(resources.module, picture)));
            ASSERT_NE(nullptr, header);
            LONG headerWidth;
            memcpy(&headerWidth, header + 4, 4);
            EXPECT_EQ(width, headerWidth) << "image " << image;
        }
    }
    // The rings: grey at rest, green under the pointer, as the icons were drawn.
    const struct {
        int id;
        COLORREF ring;
    } rings[] = {{IDI_VIDEO_PLAY, RGB(0xc8, 0xc8, 0xc8)}, {IDI_VIDEO_PLAY_HOT, RGB(0x61, 0xbe, 0x7e)}};
    for (const auto& ring : rings) {
        HICON icon = static_cast<HICON>(
            LoadImageW(resources.module, MAKEINTRESOURCEW(ring.id), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
        ASSERT_NE(nullptr, icon) << ring.id;
        MemoryDC m(48, 48, RGB(0, 0, 0));
        DrawIconEx(m.dc(), 0, 0, icon, 48, 48, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
        const COLORREF top = m.Pixel(24, 4);
        EXPECT_NEAR(GetRValue(ring.ring), GetRValue(top), 40) << ring.id;
        EXPECT_NEAR(GetGValue(ring.ring), GetGValue(top), 40) << ring.id;
        EXPECT_NEAR(GetBValue(ring.ring), GetBValue(top), 40) << ring.id;
    }
}
