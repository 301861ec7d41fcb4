/*
 * Drives the bars of the main window with the real pointer: a hover menu, dragging the frame, and
 * the tips at two buttons. The menu is tracked inside a SendMessage, so a timer procedure moves
 * the pointer meanwhile and reports through a shared watch. The drag test sets the pointer and
 * sends matching mouse messages, and the tip test runs the whole main window in its modal loop.
 * Pointer, clipping rectangle and work area belong to the desktop, so other programs moving them
 * would disturb the results.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "cwinapp.h"
#include "langtable.h"
#include "mainprobe.h"
#include "richtiphost.h"
#include "shell/shellservices.h"
#include "usersetup.h"
#include "imagebutton.h"
#include "langfile.h"
#include "paths.h"
#include "shell/resource.h"
#include "shell/statbardlg.h"
#include "shell/topbardlg.h"
#include "programresources.h"

namespace {
// What the timer saw while the menu was open; the timer walks the pointer in steps.
struct MenuWatch {
    HWND menuWindow = nullptr;
    // Stays at -1 when no menu was seen, so that case cannot pass for an empty menu.
    int items = -1;
    UINT firstId = 0;
    bool openAfterButtonMove = false;
    bool forcedEnd = false;
    RECT button = {};
    int step = 0;
};
// A timer procedure gets no context from its caller, so it finds the watch here. It must be set
// before the timer starts and stay set until KillTimer, because StepPointer uses it unchecked.
MenuWatch* g_watch = nullptr;

// Each tick first looks at what the previous move led to and then makes the next one, which gives
// the menu a full timer period to react.
void CALLBACK StepPointer(HWND, UINT, UINT_PTR, DWORD)
{
    MenuWatch& watch = *g_watch;
    // "#32768" is the window class Windows gives to popup menus.
    HWND menu = FindWindowW(L"#32768", nullptr);
    switch (watch.step++) {
    case 0:
        watch.menuWindow = menu && IsWindowVisible(menu) ? menu : nullptr;
        if (watch.menuWindow) {
            // A menu window answers MN_GETHMENU with the menu it shows. The items have to be read
            // now, while the menu is open.
            HMENU handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            watch.items = GetMenuItemCount(handle);
            watch.firstId = GetMenuItemID(handle, 0);
        }
        // Within the button: the menu stays.
        SetCursorPos(watch.button.left + 3, watch.button.top + 3);
        break;
    case 1:
        watch.openAfterButtonMove = menu && IsWindowVisible(menu);
        // Away from both the button and the menu.
        SetCursorPos(1200, 1000);
        break;
    case 2:
        // A pointer at rest brings no new mouse moves, so a second one outside gives the menu
        // another chance to notice that it was left.
        SetCursorPos(1210, 1005);
        break;
    // The way out when the menu ignores the pointer: without EndMenu the SendMessage that tracks
    // it would not return and the test would hang. The flag turns this ending into a failure.
    default:
        if (menu && IsWindowVisible(menu)) {
            watch.forcedEnd = true;
            EndMenu();
        }
        break;
    }
}
}  // namespace

TEST(TopBarMenus, AHoverMenuClosesWhenTheMouseLeavesItAndItsButton)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    TestLanguage language{33020};
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 120, nullptr, nullptr));
    CTopBarDlg top(&frame);
    ASSERT_TRUE(top.Create(IDD_TOPBAR, &frame));
    top.MoveWindow(0, 0, 1000, 68);
    top.ShowWindow(SW_SHOW);
    HWND help = ::GetDlgItem(top.m_hWnd, IDC_TOP_HELP_MENU);
    ASSERT_FALSE(IsWindowVisible(help)) << "Help is hidden from the start";
    ::ShowWindow(help, SW_SHOW);

    MenuWatch watch;
    ::GetWindowRect(help, &watch.button);
    g_watch = &watch;
    // The enter message is sent by hand, so the pointer is put on the button first to agree with
    // it.
    SetCursorPos(watch.button.left + 2, watch.button.top + 2);
    // Without a window the timer's messages go to the thread, and the menu's own message loop
    // dispatches them to StepPointer while the test waits in SendMessage.
    UINT_PTR timer = SetTimer(nullptr, 0, 300, StepPointer);
    // What the hovered button sends; the menu is tracked inside this call.
    top.SendMessage(WM_SKIN_BUTTON_ENTER, IDC_TOP_HELP_MENU, 0);
    KillTimer(nullptr, timer);
    g_watch = nullptr;

    EXPECT_NE(nullptr, watch.menuWindow) << "the menu opened";
    EXPECT_EQ(1, watch.items);
    EXPECT_EQ(57664u, watch.firstId) << "Help holds About";
    EXPECT_TRUE(watch.openAfterButtonMove) << "moving within the button keeps it";
    EXPECT_FALSE(watch.forcedEnd) << "leaving both closed it";
    EXPECT_EQ(-1, top.GetOpenMenu());
    top.DestroyWindow();
    frame.DestroyWindow();
}

// Both bars drag the window that holds them by the pointer's movement, with the pointer kept on the
// screen meanwhile; the top bar only while the window is not maximised.
TEST(BarDrag, BothBarsDragTheirWindowWithThePointerCaptured)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 200, nullptr, nullptr));
    CTopBarDlg top(&frame);
    ASSERT_TRUE(top.Create(IDD_TOPBAR, &frame));
    top.MoveWindow(0, 0, 800, 68);
    top.ShowWindow(SW_SHOW);
    CStatBarDlg bottom(&frame);
    ASSERT_TRUE(bottom.Create(IDD_STATBAR, &frame));
    bottom.MoveWindow(0, 100, 800, 22);
    bottom.ShowWindow(SW_SHOW);

    // The bar starts out maximised, so the first press must leave the capture alone; dragging is
    // tried after ToggleMaximize has changed that state.
    top.SetRestoreRect(RECT{100, 120, 900, 320});
    top.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
    EXPECT_NE(top.m_hWnd, GetCapture()) << "maximised: no drag";
    top.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));
    top.ToggleMaximize();
    ASSERT_FALSE(top.IsMaximized());

    // The system keeps a clipping rectangle within the screen.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // A maximised window's default size can run past the screen by its borders. With a screen 1920
    // wide and a metric of 1936, the expected clip ends at 1920.
    const RECT maximisedWindow = {0, 0, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    RECT maximised = {};
    IntersectRect(&maximised, &maximisedWindow, &screen);
    // The second bar starts from where the first one left the frame, so positions are compared
    // with a start read in each pass.
    for (CWnd* bar : {static_cast<CWnd*>(&top), static_cast<CWnd*>(&bottom)}) {
        RECT start = {};
        frame.GetWindowRect(&start);
        SetCursorPos(400, 400);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        EXPECT_EQ(bar->m_hWnd, GetCapture());
        RECT clip = {};
        GetClipCursor(&clip);
        EXPECT_TRUE(EqualRect(&clip, &maximised));
        // Screen point and message agree on the distance: 400 to 430 and 400 to 420 on the screen,
        // 10 to 40 and 10 to 30 in the bar, both (30, 20).
        SetCursorPos(430, 420);
        bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
        RECT moved = {};
        frame.GetWindowRect(&moved);
        EXPECT_EQ(start.left + 30, moved.left);
        EXPECT_EQ(start.top + 20, moved.top);
        SetCursorPos(440, 390);
        // The pointer is already at 440, but with Shift in the key state the frame has to stay at
        // +30.
        bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(50, 0));
        frame.GetWindowRect(&moved);
        EXPECT_EQ(start.left + 30, moved.left) << "only with the left button alone";
        // The release makes up for the ignored move. From the press at (400, 400) to (440, 390) is
        // (+40, -10), counted from the start of the drag and not from the last move.
        bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 0));
        frame.GetWindowRect(&moved);
        EXPECT_EQ(start.left + 40, moved.left);
        EXPECT_EQ(start.top - 10, moved.top);
        EXPECT_EQ(start.right - start.left, moved.right - moved.left) << "the size is kept";
        EXPECT_EQ(nullptr, GetCapture());
        GetClipCursor(&clip);
        EXPECT_TRUE(EqualRect(&clip, &screen)) << "the pointer is free again";
    }
    bottom.DestroyWindow();
    top.DestroyWindow();
    frame.DestroyWindow();
}

namespace {
// The pointer rests on the middle of a bar's button through the real pre-translation walk, and the
// bar's tip takes its show step; the rested point, or none when the display keeps the pointer.
bool RestOnButton(CWnd* button, CRichTipHost& host, POINT& rested)
{
    CRichTipWnd& tip = host.GetTipWnd();
    // The pointer is first reported at a far corner and the tip hidden, so a tip left from an
    // earlier rest cannot pass for the new one.
    MSG away = {};
    away.hwnd = button->m_hWnd;
    away.message = WM_MOUSEMOVE;
    away.pt = POINT{1, 1};
    CWnd::WalkPreTranslateTree(&away);
    tip.HideTooltip();
    RECT rc = {};
    button->GetWindowRect(&rc);
    rested = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    SetCursorPos(rested.x, rested.y);
    POINT cursor = {};
    GetCursorPos(&cursor);
    // If the pointer was not moved, the caller's placement checks would compare with a point it
    // never reached.
    if (cursor.x != rested.x || cursor.y != rested.y)
        return false;
    MSG move = away;
    move.pt = rested;
    // A mouse message carries the screen point in pt and the client point in lParam; for a button
    // of 40 by 20 the latter is (20, 10).
    move.lParam = MAKELPARAM((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2);
    CWnd::WalkPreTranslateTree(&move);
    // Sending the timer message takes the show step at once, without waiting for the delay.
    tip.SendMessage(WM_TIMER, CRichTipWnd::kShowTimer);
    tip.UpdateWindow();
    return tip.IsWindowVisible() != FALSE;
}

// The table is fetched anew on each call, because the test releases the instance and loads another
// language.
std::wstring Text(int id) { return CLangTable::GetInstance()->GetString(id); }
}  // namespace

// The running main window: the status bar's lower-panel button shows its tip above the pointer at the
// screen's bottom, the maximise button its rich tip below the pointer, with its right edge at the
// pointer near the screen's right edge; the maximise tip follows the window's state.
TEST(MainWindowTips, TheStatusAndMaximiseButtonsTips)
{
    // Tried before any shared state is changed, so skipping leaves nothing to put back.
    SetCursorPos(500, 400);
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (cursor.x != 500 || cursor.y != 400)
        GTEST_SKIP() << "the display does not move the pointer";
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    TempFolder data;
    UseDataFolder(data);
    // The program's English texts, whose window-button tips carry markup.
    CLangTable::ReleaseInstance();
    CLangTable::GetInstance()->SetLanguageFile((std::wstring(GetProgramFolder()) + L"Language\\english").c_str());
    // Stops here when the English file was not loaded, instead of failing later on the tip texts.
    ASSERT_EQ(L"<b>", Text(69316).substr(0, 3)) << "a bold first line";
    RECT savedWorkArea = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &savedWorkArea, 0);
    // With the work area stretched over the whole screen, the maximised window reaches the bottom
    // and right edges where the tips have to turn. The saved area is put back after the dialog.
    RECT set = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &set, 0));
    SetDisplayFlags({6});
    CClientOptions::GetInstance().SetLayoutMode(0);
    CClientOptions::GetInstance().SetSwitchC(0);
    CRightList::GetInstance().SetFromServer(nullptr, 0);
    InstallProgramServices();
    bool ran = false;
    MainProbe probe;
    // An ASSERT in here leaves only this lambda, so the clean-up after DoModal still runs. The
    // flag shows that the body was entered at all.
    probe.body = [&](MainProbe& main) {
        ran = true;
        CStatBarDlg* bar = main.GetStatusBar();
        CWnd* lower = bar->GetDlgItem(IDC_STAT_LOWER);
        ASSERT_TRUE(lower->IsWindowVisible());
        POINT pt = {};
        ASSERT_TRUE(RestOnButton(lower, bar->GetTipHost(), pt));
        CRichTipWnd& barTip = bar->GetTipHost().GetTipWnd();
        CRect rc;
        barTip.GetWindowRect(&rc);
        const CSize shadow = barTip.GetShadowOffset();
        EXPECT_EQ(pt.x, rc.left) << "1004: its left edge at the pointer";
        // The window includes the shadow below its body. With the pointer at 1070 and a shadow of
        // 4, the window ends at 1074 and the body at 1070.
        EXPECT_EQ(pt.y, rc.bottom - shadow.cy) << "1004: above the pointer at the screen's bottom";
        EXPECT_EQ(16u, barTip.GetFinalDirection());
        EXPECT_EQ(Text(CClientOptions::GetInstance().AnyShownAndSwitchOn() ? 19987 : 19986),
                  barTip.GetCurrentTool().strText.GetString());
        barTip.HideTooltip();

        CTopBarDlg* top = main.GetTopBar();
        ASSERT_TRUE(top->IsMaximized());
        CWnd* max = top->GetDlgItem(IDC_TOP_MAX);
        CRichTipWnd& topTip = top->GetTipHost().GetTipWnd();
        for (int round = 0; round < 2; ++round) {
            const int textId = round == 0 ? 69316 : 69315;
            ASSERT_TRUE(RestOnButton(max, top->GetTipHost(), pt)) << round;
            topTip.GetWindowRect(&rc);
            const CRect body = topTip.GetBodyRect();
            EXPECT_EQ(std::wstring(Text(textId)), topTip.GetCurrentTool().strText.GetString()) << round;
            EXPECT_EQ(pt.y, rc.top) << round << ": below the pointer";
            EXPECT_EQ(pt.y + 16, rc.top + body.top) << round;
            // The side depends on the room left. On a screen 1920 wide, a body of 200 at pointer
            // 1900 would end at 2100, so its right edge goes to the pointer; at 1600 it ends at
            // 1800 and starts there.
            if (pt.x + body.Width() > set.right) {
                EXPECT_EQ(pt.x, rc.left + body.right) << round << ": its right edge at the pointer";
            } else {
                EXPECT_EQ(pt.x, rc.left) << round;
            }
            topTip.HideTooltip();
            if (round == 0) {
                EXPECT_GT(pt.x + body.Width(), set.right) << "maximised, the button lies at the screen's edge";
                // Changing the state moves the button and swaps the text, so the second round
                // measures the button again and expects the other id.
                top->ToggleMaximize();
                ASSERT_FALSE(top->IsMaximized());
            }
        }
    };
    probe.SignalLogin(1);
    probe.DoModal();
    RemoveProgramServices();
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &savedWorkArea, 0);
    CLangTable::ReleaseInstance();
    EXPECT_TRUE(ran);
}
