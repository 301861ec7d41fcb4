/*
 * Runs the main window modally on the test's own thread and checks it from inside its modal loop,
 * then checks the top bar and the icon resources without it. In most tests a MainProbe carries a
 * body, Run starts the window, the probe's posted message calls the body and the dialog ends right
 * after it, so what follows Run sees a closed window. Options, feature bits, folders and branding
 * are process-wide singletons, so a test sets what it depends on before the window starts. Where a
 * CClientApp is used, its m_pMainWnd is set before the window runs and cleared before the window
 * object goes.
 */
#include "mainwindowfixture.h"

TEST_F(MainWindow, UserFoldersLieInTheSessionsFolderAndMessageStrings)
{
    TestLanguage language{10022};
    RECT set = {0, 0, 800, 600};
    // The window is laid out against a work area of known size instead of the machine's own. The
    // zero as last argument keeps the change out of the user's profile and sends no settings
    // broadcast.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    MainProbe probe;
    probe.body = [this](MainProbe& main) {
        const std::wstring session = std::wstring(static_cast<LPCWSTR>(main.GetFolders().GetUserFolder()));
        // A find result of 0 means that the session folder starts with the data folder's path, not
        // merely that it contains it.
        EXPECT_EQ(0u, session.find(data.Path())) << "below the data folder";
        const CSessionFolders& folders = main.GetFolders();
        for (const CString& folder : {folders.GetPreviewFolder(), folders.GetAlarmActionDir(),
                                      folders.GetDevUserInfoFolder(), folders.GetPollGroupFolder()}) {
            std::wstring path(static_cast<LPCWSTR>(folder));
            EXPECT_EQ(0u, path.find(session + L"\\")) << path.c_str();
            EXPECT_EQ(L'\\', path.back());
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "made on disk";
        }
        // The session folder has no trailing backslash, so the one that joins it to the subfolder
        // is skipped too: with a session path of 20 characters the compared text starts at index
        // 21.
        EXPECT_EQ(std::wstring(L"AlarmAction\\"),
                  std::wstring(static_cast<LPCWSTR>(folders.GetAlarmActionDir())).substr(session.size() + 1));
        EXPECT_EQ(std::wstring(GetProgramFolder()) + L"AlarmWav\\",
                  std::wstring(static_cast<LPCWSTR>(main.GetAlarmIntake().GetSoundFolder())));
        CString text;
        main.GetMessageString(57345, text);
        EXPECT_EQ(L"t10022", std::wstring(static_cast<LPCWSTR>(text)));
        main.GetMessageString(57664, text);
        EXPECT_EQ(L"Shows the program's version", std::wstring(static_cast<LPCWSTR>(text))) << "cut at the line feed";
        EXPECT_EQ(100, main.GetViewCommands().ReturnOneHundred());
        EXPECT_EQ(0, main.GetDialogs().ShowDeviceUpgradeDlg()) << "a dialog not built is not made";
        CDialog* sms = main.GetDialogs().GetSmsWindowDlg();
        // A failed ASSERT inside a body returns from the lambda only. The probe still ends the
        // dialog, and the test goes on after Run.
        ASSERT_NE(nullptr, sms) << "made on first use";
        EXPECT_EQ(sms, main.GetDialogs().GetSmsWindowDlg()) << "and kept";
        EXPECT_FALSE(sms->IsWindowVisible()) << "hidden until shown";

        // Counts the visible windows of this thread that the main window owns. The callback must
        // convert to a plain function pointer and so can capture nothing; the owner and the
        // running count travel through the LPARAM as a pair.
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
        // The main window may own visible windows already, so only the difference counts. Both
        // notices have the same caption, which would show a second notice reusing the first one's
        // window: the count would then rise by 1 instead of 2.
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
            // Read before the base class handles the destruction, because afterwards GetTopBar
            // returns null, as the check at the end of the test shows.
            sawPanels = GetTopBar() != nullptr;
            CMainDlg::OnDestroy();
        }
    };
    CancelProbe early;
    // The cancel is signalled before DoModal, so the answer is already there when the window
    // starts, and no second thread is needed for this half.
    early.SignalLogin(0);
    early.DoModal();
    EXPECT_FALSE(early.sawPanels);
    EXPECT_FALSE(early.IsWindow());

    // Cancelled while the window waits: its panels exist and go with it.
    // The cancel comes once the last panel (the status bar, the seventh child dialog) is made, that
    // is at the wait; it is looked for from outside, through the window manager.
    CancelProbe waiting;
    // What the second thread needs. The thread id is that of the test, which owns the windows; the
    // id of the thread doing the looking would find none of them.
    struct Cancel {
        CancelProbe* main;
        DWORD thread;
    } cancel = {&waiting, GetCurrentThreadId()};
    // DoModal blocks this thread until the login is answered, so the cancel has to come from
    // another one.
    HANDLE canceller = CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* c = static_cast<Cancel*>(param);
            // Takes the highest number of direct dialog children that one top-level window of the
            // thread has. With two such windows holding 3 and 7 dialogs the result is 7, not 10,
            // so dialogs spread over several windows can't end the wait early.
            auto panels = [c] {
                int most = 0;
                EnumThreadWindows(
                    c->thread,
                    [](HWND top, LPARAM most) -> BOOL {
                        int count = 0;
                        for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                            wchar_t name[16] = {};
                            GetClassNameW(child, name, 16);
                            // #32770 is the window class the system gives to dialogs; buttons and
                            // other controls directly in the window are not counted.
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
            // Signalled whatever WaitFor returned, so that a missing panel shows up as a failed
            // check and not as a DoModal that is never answered.
            c->main->SignalLogin(0);
            return 0;
        },
        &cancel, 0, nullptr);
    waiting.DoModal();
    // The thread works on `cancel` and `waiting`, which both live on this stack, so it must have
    // ended before the function returns.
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
        // The text keeps 60 pixels free on the left and 360 on the right: in a bar 1200 wide it
        // runs from 60 to 840.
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
        // The event button starts exactly where the text rectangle ends, so the text can't run
        // under it.
        EXPECT_EQ(client.right - 360, rc.left);
        // The command is sent, not posted: the handler has finished when the call returns, and the
        // new mode can be read at once. The mode goes from 0 to 2 and back to 0.
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_RIGHT, BN_CLICKED), 0);
        EXPECT_EQ(2, options.GetLayoutMode()) << "video gets the map beside it";
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_RIGHT, BN_CLICKED), 0);
        EXPECT_EQ(0, options.GetLayoutMode());
        // The flag's starting value is not set by this test, so it is read first and only a change
        // is expected.
        const uint32_t eventList = options.GetEventListFlag();
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STAT_EVENT, BN_CLICKED), 0);
        EXPECT_NE(eventList, options.GetEventListFlag()) << "the main window's event panel switch";

        // This has to come last, as it hides the buttons whose visibility and place were checked
        // above.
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
    // TempFolder's path ends in a backslash, while SetFolders gets the data folder without one, so
    // the last character is cut off.
    const std::wstring dataFolder = data.Path().substr(0, data.Path().size() - 1);
    CAppPaths::GetInstance().SetFolders(dataFolder.c_str(), GetProgramFolder());
    CBrandingConfig& branding = CBrandingConfig::GetInstance();
    branding.Init(dataFolder.c_str(), GetProgramFolder());
    // The user's copy starts with a name that differs from the server's, so the name read later
    // tells which of the two files is in place. Its path is asked for after Init has been given
    // the folders.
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

    // The session window is never created, so a bare popup serves as the parent the top bar needs.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 100, nullptr, nullptr));
    CTopBarDlg top(&frame);
    ASSERT_TRUE(top.Create(IDD_TOPBAR, &frame));
    // Starts one refresh and waits for its end. The end reaches the top bar through this thread's
    // messages, so without Pump the loop would run its full 10 seconds. The unsigned subtraction
    // holds when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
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
    // The cut-short file comes first, while the old name is still there to be kept. After a
    // complete download the user's copy would already hold the served name, and a wrongly accepted
    // file could go unnoticed.
    server.SetTruncatedFile("/product/vexra/install/logo.ini", served, 12);
    refresh();
    EXPECT_EQ(L"Old fleet", std::wstring(static_cast<LPCWSTR>(branding.GetName())));
    server.SetFile("/product/vexra/install/logo.ini", served);
    refresh();
    EXPECT_EQ(L"Fleet from the server", std::wstring(static_cast<LPCWSTR>(branding.GetName())));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((branding.GetPath() + L".tmp")))
        << "no temporary file is left";
    const std::vector<std::string> requests = server.Requests();
    // One request for each refresh: the cut-short answer is not asked for again within the same
    // refresh. Index 1 is therefore the request of the second one.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/product/vexra/install/logo.ini", requests[1]);
    top.DestroyWindow();
    frame.DestroyWindow();
    // `session` is declared after `app` and so destroyed before it; without this the application
    // object would still point at a destroyed window in its own destructor.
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
        // The pane is 245 pixels wide, starts in the page's top left corner and takes its full
        // height.
        RECT expect = {0, 0, 245, page.bottom};
        EXPECT_TRUE(EqualRect(&rect, &expect)) << Describe(rect);
        CDlgLeftTabBar* bar = main.GetLeftTabBar();
        ASSERT_EQ(pane->GetTabBar(), bar);
        ASSERT_NE(nullptr, bar);
        ASSERT_EQ(bar->GetDeviceTreePage(), main.GetDeviceTreePanel());
        EXPECT_NE(nullptr, main.GetDeviceTreePanel()->GetTree().GetRootItem()) << "started at login";
        // The cast gives null for an object of another class, so the check below covers the page's
        // type as well as its existence.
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
// Watches the polling setup from a timer while ShowPollSetupDlg blocks the body. A timer procedure
// gets no pointer of the caller's, so the window to ask and the findings are static; the body
// reads them once the dialog has closed.
struct TourSetupProbe {
    static BOOL CALLBACK Find(HWND wnd, LPARAM found)
    {
        // FromHandlePermanent gives null for a window without a C++ object in this thread's map,
        // and the cast passes null on, so other windows are passed over without temporary objects
        // being made for them.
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
        // The dialog is not up yet; the timer is left running and looks again at its next tick.
        if (open.empty())
            return;
        // Stopped before the second request. If that request did open a dialog, its modal loop
        // would deliver this timer again and nest one call in another.
        KillTimer(nullptr, id);
        guardSet = main->GetDialogs().IsModalGuardSet() != FALSE;
        main->GetDialogs().ShowPollSetupDlg(7);
        dialogs = static_cast<int>(Open().size());
        // The list index counts from 0, so 4 is the fifth entry. A 7 here would mean that the
        // dropped request had still changed the open dialog.
        selected = static_cast<int>(SendDlgItemMessageW(open[0], 1026, CB_GETCURSEL, 0, 0));
        // Posted, so this callback returns first and the dialog closes from its own loop; that
        // lets the first ShowPollSetupDlg return to the body.
        PostMessageW(open[0], WM_COMMAND, IDCANCEL, 0);
    }
};
// None of the starting values of the findings is one the test expects, so a timer that never got
// to the dialog can't pass for a success.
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
        // Both the window pointer and the timer must be in place before the next call, which
        // returns only when the dialog is closed.
        SetTimer(nullptr, 0, 50, TourSetupProbe::OnTimer);
        main.GetDialogs().ShowPollSetupDlg(4);
        EXPECT_TRUE(TourSetupProbe::guardSet);
        EXPECT_EQ(1, TourSetupProbe::dialogs) << "the second request is dropped";
        EXPECT_EQ(4, TourSetupProbe::selected) << "the fifth window";
        EXPECT_FALSE(main.GetDialogs().IsModalGuardSet());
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
        EXPECT_EQ(nullptr, main.GetDialogs().GetGeoQueryDlg());
        MapMarkerRecord area = {};
        area.nType = 4;
        // The two lists are read in step: the corners are (103.8, 1.3), (103.9, 1.3) and (103.9,
        // 1.4), a triangle.
        strcpy(area.szLongitude, "103.8,103.9,103.9");
        strcpy(area.szLatitude, "1.3,1.3,1.4");
        main.GetDialogs().ShowGeoQueryDlg(&area);
        auto* fence = static_cast<CDlgFenceTrackQuery*>(main.GetDialogs().GetGeoQueryDlg());
        ASSERT_NE(nullptr, fence);
        EXPECT_TRUE(fence->IsWindowVisible());
        EXPECT_STREQ("103.8,103.9,103.9", fence->GetFence().szLongitude);
        EXPECT_FALSE(fence->IsQueryRunning()) << "shown, not started";
        // Hidden, not destroyed, so `fence` stays valid for the comparison below. Only the
        // latitudes change, which is enough to show that the new area was taken over.
        fence->ShowWindow(SW_HIDE);
        strcpy(area.szLatitude, "1.2,1.2,1.3");
        main.GetDialogs().ShowGeoQueryDlg(&area);
        EXPECT_EQ(fence, main.GetDialogs().GetGeoQueryDlg()) << "made once";
        EXPECT_TRUE(fence->IsWindowVisible());
        EXPECT_STREQ("1.2,1.2,1.3", fence->GetFence().szLatitude);
        main.GetDialogs().ShowGeoQueryDlg(nullptr);
        EXPECT_STREQ("1.2,1.2,1.3", fence->GetFence().szLatitude) << "no area, no change";
    };
    EXPECT_EQ(kMarker, Run(probe));
}

// Closing the main window while the platform's web port holds the branding request and never
// answers: the window, and with it the program, goes at once instead of when the peer gives up.
TEST_F(MainWindow, TheExitDoesNotWaitForAWebPortThatNeverAnswers)
{
    // Declared before the application and the window, so the server is destroyed after both and
    // still holds the request while the window closes.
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
    // The branding address is made from the login server and the web port, and the download starts
    // at the login, so both are set before Run.
    probe.SetLoginServer(L"127.0.0.1", 6605);
    DWORD closing = 0;
    probe.body = [&](MainProbe& main) {
        EXPECT_TRUE(WaitFor([&] { return !server.Requests().empty(); })) << "the login started a branding download";
        // Where the window came up later than the loader waits for an answer (a loaded machine), the
        // loader has given up by now, and its end is read from the window's queue: it starts again as
        // at the login whenever it has ended, so the close meets a held request.
        EXPECT_TRUE(PumpUntil(
            [&] {
            if (!main.GetTopBar()->IsDownloadBusy())
                main.GetTopBar()->ApplyRightsAndLogo();
            return server.HeldNow() == 1;
            },
            60000))
            << "the web port holds it";
        EXPECT_TRUE(main.GetTopBar()->IsDownloadBusy());
        // Taken as the body's last act, right before the probe ends the dialog. The time measured
        // after Run is thus that of closing alone, without the waits above.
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
            CImageButton* button = grid->GetPane(pane)->GetBar().GetButtonById(IDC_PANE_FULL_SCREEN);
            RECT rc = {};
            button->GetClientRect(&rc);
            MemoryDC dc(rc.right, rc.bottom, RGB(1, 2, 3));
            button->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.dc()), PRF_CLIENT);
            // The bitmap starts with a red value of 1, so a button that draws nothing at this
            // point reads as not showing the exit picture.
            return GetRValue(dc.Pixel(4, 5)) > 190;
        };
        // True only if the panes agree on the given state. With some showing one picture and some
        // the other, both all(true) and all(false) are false, so neither is the opposite of the
        // other.
        auto all = [&](bool exit) {
            for (int i = 0; i < CQuadViewDlg::kPaneCount; ++i)
                if (showsExit(i) != exit)
                    return false;
            return true;
        };
        ASSERT_TRUE(all(false));
        // Handed straight to PreTranslateMessage, as the message loop would do with a fetched key,
        // so the test doesn't depend on which window has the keyboard focus.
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
    // The switch starts off, so that the first click turns it on and the second off. It is put
    // back to 0 after the run because the options outlive this test.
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
    // A manual-reset event: once set it stays set, so it doesn't matter whether the test starts
    // waiting before or after the thread gets there.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~CLoginLoopThread() override { CloseHandle(ready); }
    BOOL InitInstance() override
    {
        MSG msg;
        // Makes the system create the thread's message queue. A message posted to a thread that
        // has none yet is lost, and the quit would never arrive.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        // TRUE lets the thread go on into its message loop. With FALSE it would end by itself, and
        // the test would pass without anyone having told it to quit.
        return TRUE;
    }
};
}  // namespace

TEST(MainWindowLogin, ACancelBeforeTheWaitStillEndsTheLoginThread)
{
    ProgramResources resources;
    // Declared outside the block, so the thread object is still there after the application and
    // the main window are gone.
    CLoginLoopThread login;
    {
        CClientApp app;
        app.StartLoginThread(&login);
        // The cancel below may only come once the thread can receive messages.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(login.ready, 10000));
        CMainDlg main;
        app.m_pMainWnd = &main;
        main.SignalLogin(0);
        main.DoModal();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(login.m_hThread, 10000)) << "told to quit";
        app.m_pMainWnd = nullptr;
    }
    // A timeout of 0 only asks whether the thread has ended. If the check above failed it is still
    // running, and it is stopped here, since the object must not be destroyed under a live thread.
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
    // COUNT=3 matches the loop below, which goes through the indexes 0, 1 and 2.
    TempFolder::WriteFile(program.File(L"Lang.ini"), "[LANGUAGE]\r\nCOUNT=3\r\n");
    CLangConfig::GetInstance().Init(dataFolder.c_str(), program.Path().c_str());
    CFeatureBits::GetInstance().SetMask(1u << 3);
    for (int index = 0; index < 3; ++index) {
        CLangConfig::GetInstance().SetLanguageIndex(index);
        // Both texts are turned into strings so that their characters are compared, not their
        // addresses.
        EXPECT_EQ(std::wstring(CDlgLogin::GetPlatformTitle(index)), std::wstring(CTopBarDlg::GetTitleText())) << index;
    }
    // The mask is shared by the whole process, so bit 3 must not stay set for later tests.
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
            // A resource name is either a number or a string; only numbers fit the list, so icons
            // with string names are left out.
            if (IS_INTRESOURCE(name))
                reinterpret_cast<std::vector<WORD>*>(list)->push_back(
                    static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&groups));
    // Checked before the loop over the groups, which would pass without looking at anything if the
    // enumeration had found none.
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
        // An icon group is a 6-byte header, with the count at offset 4, followed by 14 bytes for
        // each image: 3 images need 6 + 42 = 48 bytes. The size is checked before any entry is
        // read.
        ASSERT_GE(SizeofResource(resources.module, found), 6u + 14u * count);
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = dir + 6 + 14 * i;
            // The width is stored in one byte, where 0 stands for 256.
            const int width = entry[0] ? entry[0] : 256;
            DWORD bytes;
            WORD image;
            // Copied because the fields are not aligned: the first entry starts at offset 6, so
            // its byte count lies at 14, which is no multiple of 4.
            memcpy(&bytes, entry + 8, 4);
            memcpy(&image, entry + 12, 2);
            HRSRC picture = FindResourceW(resources.module, MAKEINTRESOURCEW(image), RT_ICON);
            ASSERT_NE(nullptr, picture) << "image " << image;
            EXPECT_EQ(bytes, SizeofResource(resources.module, picture)) << "image " << image;
            const BYTE* header = static_cast<const BYTE*>(LockResource(LoadResource(resources.module, picture)));
            ASSERT_NE(nullptr, header);
            LONG headerWidth;
            // The picture is taken to start with a bitmap header, whose width lies at offset 4. An
            // image stored as PNG has no such header and would fail here.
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
        // An icon loaded without LR_SHARED belongs to the caller. It is already drawn, so it can
        // go before the checks.
        DestroyIcon(icon);
        // The middle column of the 48-pixel picture, 4 pixels from its top edge, where the ring
        // passes.
        const COLORREF top = m.Pixel(24, 4);
        // The margin of 40 absorbs smoothing at the ring's edge, yet the red values still tell the
        // rings apart: grey allows 160 to 240 and green 57 to 137. In green and blue the two
        // ranges overlap.
        EXPECT_NEAR(GetRValue(ring.ring), GetRValue(top), 40) << ring.id;
        EXPECT_NEAR(GetGValue(ring.ring), GetGValue(top), 40) << ring.id;
        EXPECT_NEAR(GetBValue(ring.ring), GetBValue(top), 40) << ring.id;
    }
}
