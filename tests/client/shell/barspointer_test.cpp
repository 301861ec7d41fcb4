#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "cwinapp.h"
#include "imagebutton.h"
#include "langfile.h"
#include "paths.h"
#include "resource.h"
#include "statbardlg.h"
#include "topbardlg.h"
#include "programresources.h"

namespace {
// What the timer saw while the menu was open; the timer walks the pointer in steps.
struct MenuWatch {
    HWND menuWindow = nullptr;
    int items = -1;
    UINT firstId = 0;
    bool openAfterButtonMove = false;
    bool forcedEnd = false;
    RECT button = {};
    int step = 0;
};
MenuWatch* g_watch = nullptr;

void CALLBACK StepPointer(HWND, UINT, UINT_PTR, DWORD)
{
    MenuWatch& watch = *g_watch;
    HWND menu = FindWindowW(L"#32768", nullptr);
    switch (watch.step++) {
    case 0:
        watch.menuWindow = menu && IsWindowVisible(menu) ? menu : nullptr;
        if (watch.menuWindow) {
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
        SetCursorPos(1210, 1005);
        break;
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
    SetCursorPos(watch.button.left + 2, watch.button.top + 2);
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

    top.SetRestoreRect(RECT{100, 120, 900, 320});
    top.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 30));
    EXPECT_NE(top.m_hWnd, GetCapture()) << "maximised: no drag";
    top.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 30));
    top.ToggleMaximize();
    ASSERT_FALSE(top.IsMaximized());

    // The system keeps a clipping rectangle within the screen.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT maximisedWindow = {0, 0, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    RECT maximised = {};
    IntersectRect(&maximised, &maximisedWindow, &screen);
    for (CWnd* bar : {static_cast<CWnd*>(&top), static_cast<CWnd*>(&bottom)}) {
        RECT start = {};
        frame.GetWindowRect(&start);
        SetCursorPos(400, 400);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        EXPECT_EQ(bar->m_hWnd, GetCapture());
        RECT clip = {};
        GetClipCursor(&clip);
        EXPECT_TRUE(EqualRect(&clip, &maximised));
        SetCursorPos(430, 420);
        bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
        RECT moved = {};
        frame.GetWindowRect(&moved);
        EXPECT_EQ(start.left + 30, moved.left);
        EXPECT_EQ(start.top + 20, moved.top);
        SetCursorPos(440, 390);
        bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(50, 0));
        frame.GetWindowRect(&moved);
        EXPECT_EQ(start.left + 30, moved.left) << "only with the left button alone";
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
