#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "bars.h"
#include "celltesthelpers.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "clip.h"
#include "cwinapp.h"
#include "devices/devlistenerregistry.h"
#include "devtesthelpers.h"
#include "devices/dlgdevtree.h"
#include "devices/devres.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "video/live/liveviewpane.h"
#include "mainprobe.h"
#include "paths.h"
#include "platformsession.h"
#include "video/live/quadviewdlg.h"
#include "shell/shellservices.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "video/live/videopanelsres.h"
#include "video/live/videownd.h"
#include "programresources.h"

using namespace VideoTest;

// The running main window against the fake platform, logged in through linkdesk: after each of the
// active pane's split buttons (4, 16, 64 windows) the device tree's double-click on vehicles fills the
// pane, each channel its own RTSP session from the platform, and every picture area shows the bars.
namespace {
// The picture area as its window holds it: one copy into a memory picture, then the bars' places
// scaled to the area. Windows of other programs over it do not matter.
bool ShowsBars(HWND picture)
{
    RECT client;
    GetClientRect(picture, &client);
    if (client.right < 16 || client.bottom < 16)
        return false;
    MemoryPicture copy(client.right, client.bottom, RGB(0, 0, 0));
    HDC dc = GetDC(picture);
    BitBlt(copy.Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(picture, dc);
    for (const BarSample& s : kBarSamples) {
        COLORREF c = copy.Pixel(s.x * client.right / kBarsWidth, s.y * client.bottom / kBarsHeight);
        const int rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        if (!ColourNear(rgb, s.rgb, kColourTolerance + 15))
            return false;
    }
    return true;
}

std::vector<CVideoWnd*> VisibleWindows(CLiveViewPane* pane)
{
    std::vector<CVideoWnd*> shown;
    for (int i = 0; i < pane->GetWindowCount(); ++i)
        if (pane->GetGrid().IsVisibleIndex(i))
            shown.push_back(pane->GetWindow(i));
    return shown;
}

int CountLive(const std::vector<CVideoWnd*>& windows)
{
    int live = 0;
    for (CVideoWnd* w : windows)
        live += w->IsLive() ? 1 : 0;
    return live;
}

class FillProbe {
public:
    FillProbe(CDlgDevTree* tree, CLiveViewPane* pane, const CFakeFleet& fleet)
        : m_tree(tree), m_pane(pane), m_fleet(fleet)
    {
    }

    // The vehicles' items double-clicked in fleet order until every visible window plays; the
    // number of vehicles it took.
    int DoubleClickUntilFull()
    {
        int clicked = 0;
        while (CountLive(VisibleWindows(m_pane)) < m_pane->GetGrid().VisibleCount() && m_next < m_fleet.Vehicles().size()) {
            const int id = m_fleet.Vehicles()[m_next++].nId;
            HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree->GetTree(), id);
            if (!item)
                continue;
            m_tree->GetTree().SelectItem(item);
            NMHDR hdr = {m_tree->GetTree().GetSafeHwnd(), IDC_DEVTREE_TREE, static_cast<UINT>(NM_DBLCLK)};
            m_tree->SendMessage(WM_NOTIFY, IDC_DEVTREE_TREE, reinterpret_cast<LPARAM>(&hdr));
            ++clicked;
        }
        return clicked;
    }

    // Every visible window's picture area shows the bars (within the time given); the windows that
    // do not, by their 1-based number.
    std::vector<int> WindowsWithoutBars(DWORD ms = 60000)
    {
        std::vector<CVideoWnd*> shown = VisibleWindows(m_pane);
        std::vector<bool> seen(shown.size(), false);
        PumpUntil(
            [&] {
                bool all = true;
                for (size_t i = 0; i < shown.size(); ++i) {
                    if (!seen[i])
                        seen[i] = ShowsBars(shown[i]->GetPictureHwnd());
                    all = all && seen[i];
                }
                return all;
            },
            ms);
        std::vector<int> missing;
        for (size_t i = 0; i < shown.size(); ++i)
            if (!seen[i])
                missing.push_back(shown[i]->GetIndex() + 1);
        return missing;
    }

private:
    CDlgDevTree* m_tree;
    CLiveViewPane* m_pane;
    const CFakeFleet& m_fleet;
    size_t m_next = 0;
};

}  // namespace

TEST(VideoGridFill, SplitButtonsAndTheTreesDoubleClickFill4_16And64WindowsWithLiveVideo)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    TempFolder data;
    const std::wstring folder = std::wstring(data.Path()).substr(0, data.Path().size() - 1);
    CAppPaths::GetInstance().SetFolders(folder.c_str(), GetProgramFolder());
    // The panes hold 64 windows, as VIEW64 asks.
    TempFolder::WriteFile(data.File(L"config.ini"), "[VIEW_WND]\r\nVIEW64=1\r\n");
    GetAppSettings().Init(folder.c_str(), GetProgramFolder());
    GetAppSettings().SetDownloadPath(data.File(L"DOWNLOAD_FILE\\").c_str());
    GetAppSettings().SetCapturePath(data.File(L"CAPTURE_IMAGE\\").c_str());
    ASSERT_EQ(1, GetAppSettings().Switches().GetView64());
    CUiColorStore::GetInstance().LoadColors();
    CClientOptions::GetInstance().SetLayoutMode(0);
    // The platform's answer for a user with every right: all-rights value 0.
    const uint32_t allRights[2] = {0, 0};
    CRightList::GetInstance().SetFromServer(allRights, sizeof allRights);
    ASSERT_TRUE(CRightList::GetInstance().HasRight(621));

    CFakePlatform platform;
    ASSERT_TRUE(StartPlatform(platform, 40, VX_BARS_CLIP_PATH)) << platform.Error();
    ASSERT_TRUE(StartStreamhub());
    ASSERT_EQ(0, LINKDESK_Initialize());
    ASSERT_EQ(GPS_LOGIN_SUCCESS, LoginToPlatform(platform));
    const CFakeFleet fleet = platform.Fleet();
    MergeFleet(fleet);

    CClientApp app;
    MainProbe probe;
    app.m_pMainWnd = &probe;
    InstallProgramServices();
    probe.body = [&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        CLiveViewPane* pane = main.GetVideoGrid()->GetActivePane();
        ASSERT_NE(nullptr, pane);
        ASSERT_EQ(64, pane->GetWindowCount());
        FillProbe fill(tree, pane, fleet);
        // The bar's split buttons: 2 x 2, 4 x 4 and (with VIEW64) 8 x 8.
        const struct {
            int button;
            int windows;
        } steps[] = {{IDC_PANE_SPLIT2, 4}, {IDC_PANE_SPLIT4, 16}, {IDC_PANE_SPLIT8, 64}};
        for (const auto& step : steps) {
            SCOPED_TRACE("split button " + std::to_string(step.button));
            HWND button = ::GetDlgItem(pane->GetSafeHwnd(), step.button);
            ASSERT_TRUE(button && ::IsWindowVisible(button));
            ::SendMessageW(button, BM_CLICK, 0, 0);
            ASSERT_EQ(step.windows, pane->GetGrid().VisibleCount());
            EXPECT_GT(fill.DoubleClickUntilFull(), 0);
            EXPECT_EQ(step.windows, CountLive(VisibleWindows(pane)));
            EXPECT_EQ(std::vector<int>{}, fill.WindowsWithoutBars()) << "windows without live video";
        }
        pane->CloseAllVideo();
        EXPECT_EQ(0, CountLive(VisibleWindows(pane)));
    };
    probe.SignalLogin(1);
    EXPECT_EQ(IDOK, probe.DoModal());
    RemoveProgramServices();
    app.m_pMainWnd = nullptr;
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();
    // Every channel was a session of its own at the platform.
    int lives = 0;
    for (const std::string& line : platform.Log())
        lives += line.compare(0, 5, "live ") == 0 ? 1 : 0;
    EXPECT_GE(lives, 64);
    CDevStore::GetInstance().DeleteAll();
}
