// The commands of a video window's menu that act on the whole grid: from a window in a grid they reach
// the grid (the window's host) once and the window does none of them itself; a window on its own keeps
// the part that is its own; the live-view pane runs them.
#include <gtest/gtest.h>
#include <windows.h>
#include <iterator>
#include <map>
#include <memory>
#include <vector>
#include "celltesthelpers.h"
#include "video/core/videocommands.h"
#include "video/core/videowndhost.h"
#include "video/live/liveviewpane.h"
#include "video/live/videownd.h"

using namespace VideoTest;

namespace {
// A grid of 16 windows that only counts the grid commands it is handed.
class CountingHost : public CVideoWndHost {
public:
    int GetKind() const override { return 0; }
    int GetPaneNumber() const override { return 1; }
    int GetWindowCount() const override { return 16; }
    bool IsColumnMode() const override { return false; }
    void SelectWindow(int) override {}
    void ToggleMaximise() override {}
    void SwapWindows(int, int) override {}
    void RefreshActiveState() override {}
    void RelayoutAllWindows() override {}
    void ForgetChannelInOthers(int, int, int) override {}
    int FindOtherWindow(int, int, int, int) override { return 0; }
    void OnSoundButton() override {}
    void SetSoundButton(bool) override {}
    int FindTourGroup(const CString&, int*) override { return 0; }
    BOOL RunGridCommand(UINT command) override
    {
        ++commands[command];
        return TRUE;
    }
    std::map<UINT, int> commands;
};

// The stored view choices, counted.
class ViewServices : public Services {
public:
    void StoreViewSize(int value) const override { sizes.push_back(value); }
    void StoreViewMode(int value) const override { modes.push_back(value); }
    mutable std::vector<int> sizes, modes;
};

const UINT kGridCommands[] = {ID_VIDEO_TOURS_START, ID_VIDEO_TOURS_STOP, ID_VIDEO_PAGE_FORWARD, ID_VIDEO_PAGE_BACK,
                              ID_VIEW_SIZE_FILL,    ID_VIEW_SIZE_4_3,    ID_VIEW_SIZE_16_9,     ID_VIEW_MODE_REALTIME,
                              ID_VIEW_MODE_SMOOTH,  ID_DEV_CAPTURE};

class GridCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        CVideoServices::Install(&m_services);
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        m_parentWnd.Attach(m_parent);
    }
    void TearDown() override
    {
        m_wnd.reset();
        m_parentWnd.Detach();
        DestroyWindow(m_parent);
        CVideoServices::Install(&GetServices());
        Pump();
    }
    // An idle window in the host given (none: a window on its own).
    CVideoWnd& MakeWindow(CVideoWndHost* host)
    {
        m_wnd.reset(new CVideoWnd);
        m_wnd->SetPane(host);
        m_wnd->SetIndex(3);
        RECT rect = {0, 0, 352, 288};
        EXPECT_TRUE(m_wnd->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, &m_parentWnd, 1000));
        Pump();
        return *m_wnd;
    }
    // A menu item chosen: the menu sends the command to the window that owns it.
    static void Choose(CVideoWnd& wnd, UINT command)
    {
        SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    ViewServices m_services;
    HWND m_parent = nullptr;
    CWnd m_parentWnd;
    std::unique_ptr<CVideoWnd> m_wnd;
};

TEST_F(GridCommands, EachReachesTheHostOnceAndTheWindowDoesNoneOfThemItself)
{
    CountingHost host;
    CVideoWnd& wnd = MakeWindow(&host);
    for (UINT command : kGridCommands) {
        Choose(wnd, command);
        EXPECT_EQ(1, host.commands[command]) << command;
    }
    EXPECT_EQ(std::size(kGridCommands), host.commands.size()) << "no other command reached the host";
    EXPECT_TRUE(m_services.sizes.empty()) << "the view size is the host's to store";
    EXPECT_TRUE(m_services.modes.empty()) << "the view mode is the host's to store";

    Choose(wnd, ID_VIDEO_CLOSE);
    EXPECT_EQ(0u, host.commands.count(ID_VIDEO_CLOSE)) << "a window's own command stays with it";
}

TEST_F(GridCommands, AWindowOnItsOwnStoresTheViewChoicesItself)
{
    CVideoWnd& wnd = MakeWindow(nullptr);
    for (UINT command : kGridCommands)
        EXPECT_TRUE(wnd.RunCommand(command)) << command;
    EXPECT_EQ((std::vector<int>{0, 1, 2}), m_services.sizes);
    EXPECT_EQ((std::vector<int>{0, 1}), m_services.modes);
}

// The pane runs them once from any of its windows: the menu's paging moves a page of columns, a view
// size is stored once.
TEST_F(GridCommands, ThePaneRunsThemFromAnyOfItsWindows)
{
    CLiveViewPane pane(0, 1);
    ASSERT_TRUE(pane.Create(&m_parentWnd));
    pane.MoveWindow(0, 0, 400, 300, TRUE);
    pane.SetColumnMode(true);
    Pump();
    ASSERT_EQ(0, pane.GetFirst());
    Choose(*pane.GetWindow(2), ID_VIDEO_PAGE_FORWARD);
    EXPECT_EQ(4, pane.GetFirst());
    Choose(*pane.GetWindow(5), ID_VIDEO_PAGE_BACK);
    EXPECT_EQ(0, pane.GetFirst());
    Choose(*pane.GetWindow(1), ID_VIEW_SIZE_16_9);
    EXPECT_EQ((std::vector<int>{2}), m_services.sizes);
    Choose(*pane.GetWindow(1), ID_VIEW_MODE_SMOOTH);
    EXPECT_EQ((std::vector<int>{1}), m_services.modes);
    pane.DestroyWindow();
}
}
