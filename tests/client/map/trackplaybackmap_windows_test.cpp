// The track page over the real map component, linkdesk and the fake platform: the played track is on
// the page's own map, as its pixels show.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <string>
#include <vector>
#include "cdialog.h"
#include "devtreefakes.h"
#include "map/dlgmapview.h"
#include "map/dlgtrackdetail.h"
#include "map/dlgtrackhost.h"
#include "map/dlgtrackplayback.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "geoboard.h"
#include "map/geoboardcalls.h"
#include "map/gpsdatafiles.h"
#include "langtable.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "maptestpump.h"
#include "tempfolder.h"
#include "map/trackmessages.h"
#include "map/trackplaybackrules.h"
#include "uiformat.h"

namespace {
// The user's information has come: the maps may start.
class Services : public CMapServices {
public:
    bool IsUserInfoReceived() const override { return true; }
};

class Parent : public CDialog {
public:
    Parent() : CDialog(IDD_FIXED_GPS) {}
};

HWND FindMapWindow(HWND root)
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumChildWindows(
        root,
        [](HWND wnd, LPARAM l) -> BOOL {
            wchar_t name[64] = {0};
            GetClassNameW(wnd, name, 64);
            if (wcscmp(name, L"VxGeoboardMap") == 0) {
                reinterpret_cast<Search*>(l)->found = wnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The map's own drawing, painted into memory.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture Snapshot(HWND map)
{
    RECT r;
    GetClientRect(map, &r);
    Picture picture;
    picture.width = r.right;
    picture.height = r.bottom;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, r.right, r.bottom};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    SendMessageW(map, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            picture.pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// Pixels in the track's blue.
int TrackBluePixels(HWND map)
{
    const Picture p = Snapshot(map);
    int count = 0;
    for (COLORREF c : p.pixels) {
        const int red = GetRValue(c), green = GetGValue(c), blue = GetBValue(c);
        if (blue > 170 && red < 90 && green > 60 && green < 140)
            ++count;
    }
    return count;
}

// Pixels that differ within `radius` of the middle of two pictures of the same map.
int ChangedNearMiddle(const Picture& a, const Picture& b, int radius)
{
    int count = 0;
    for (int y = a.height / 2 - radius; y < a.height / 2 + radius; ++y)
        for (int x = a.width / 2 - radius; x < a.width / 2 + radius; ++x)
            if (x >= 0 && y >= 0 && x < a.width && y < a.height && a.At(x, y) != b.At(x, y))
                ++count;
    return count;
}

// The page's map starts after the preview page's: a track searched before that is drawn once it has.
class TrackPageMap : public ::testing::TestWithParam<bool> {};

TEST_P(TrackPageMap, ThePlayedTrackIsDrawnOnThePagesMap)
{
    const bool mapFirst = GetParam();
    CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
    ASSERT_EQ(0, MAP_Initialize());
    UseGeoboardExports();
    CFakePlatform platform;
    std::string error;
    ASSERT_TRUE(FakeLoggedIn::Start(platform, 4, error)) << error;
    MergeFleet(platform.Fleet());
    TempFolder temp;
    CGpsDataFiles::GetInstance().PrepareFolder(temp.Path().c_str(), L"127.0.0.1", L"tracker");
    Services services;
    CMapServices::Install(&services);
    DevTreeFake::RecordingHost treeHost;
    CDevTreeHost::Install(&treeHost);
    {
        Parent parent;
        ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
        parent.ShowWindow(SW_SHOW);
        // The main window makes the page, hidden, before the login brings display flag 5.
        treeHost.flag5 = false;
        CDlgTrackHost host(&parent);
        ASSERT_TRUE(host.Create(IDD_TRACK_HOST, &parent));
        host.SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOZORDER);
        treeHost.flag5 = true;
        // The preview page's map starts first; the page's own map follows it once the page is shown.
        CDlgMapView mainView(&parent);
        CDlgMapView* view = host.GetMapView();
        auto startMaps = [&] {
            mainView.SetMode(1);
            ASSERT_TRUE(mainView.Create(IDD_MAP_VIEW, &parent));
            ASSERT_TRUE(PumpUntil([&] { return mainView.IsMapLoaded() != FALSE; }, 60000));
            ASSERT_TRUE(PumpUntil([&] { return view->IsMapLoaded() != FALSE; }, 60000));
        };
        host.ShowWindow(SW_SHOW);
        if (mapFirst)
            ASSERT_NO_FATAL_FAILURE(startMaps());
        CDlgTrackPlayback& panel = *host.GetPlaybackPanel();
        panel.SetVehicle(platform.Fleet().Vehicles()[0].nId);
        const SYSTEMTIME start = FakeLoggedIn::Time(2026, 12, 14, 6, 0, 0),
                         end = FakeLoggedIn::Time(2026, 12, 14, 7, 0, 0);
        for (int id : {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_START_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        for (int id : {IDC_TRKPLAY_END_DATE, IDC_TRKPLAY_END_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_FAST, BN_CLICKED), 0);
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRKPLAY_SEARCH, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return panel.IsLastQueryComplete() && panel.GetPlayer().HasTrack(); }, 60000));
        ASSERT_TRUE(PumpUntil([&] { return panel.GetPlayer().GetPlayState() == kTrackStateStopped; }));
        if (!mapFirst)
            ASSERT_NO_FATAL_FAILURE(startMaps());
        HWND map = FindMapWindow(view->m_hWnd);
        ASSERT_NE(map, nullptr);
        // The page passed the panel's notices on: the detail list shows every kept point.
        auto* detail = static_cast<CDlgTrackDetail*>(host.GetDetailPanel());
        ASSERT_TRUE(PumpUntil(
            [&] { return detail->GetList().GetItemCount() == static_cast<int>(panel.GetKeptPoints().size()); }));
        const TrackPointRecord* first = panel.GetPoint(0);
        ASSERT_NE(first, nullptr);
        // The operator looks at where the track begins.
        const int before = TrackBluePixels(map);
        // The line is there once the page's map has loaded, also where that came after the playback.
        int drawn = 0;
        EXPECT_TRUE(PumpUntil([&] {
            Geoboard().MAP_SetCenter(view->GetMapHandle(), FormatGpsLongitude(first->gps),
                                     FormatGpsLatitude(first->gps), 14, 0);
            DevTreeFake::Pump();
            drawn = TrackBluePixels(map);
            return drawn > 500;
        })) << "before centring: " << before << ", then " << drawn;
        // A point chosen in the list brings the vehicle marker to it, in the middle of the map here.
        const size_t chosen = panel.GetKeptPoints().size() / 2;
        const TrackPointRecord* point = panel.GetPoint(chosen);
        Geoboard().MAP_SetCenter(view->GetMapHandle(), FormatGpsLongitude(point->gps), FormatGpsLatitude(point->gps),
                                 14, 0);
        DevTreeFake::Pump();
        const Picture without = Snapshot(map);
        host.GetDetailPanel()->GetParent()->PostMessage(kTrackSelect, chosen, 0);
        DevTreeFake::Pump();
        EXPECT_GT(ChangedNearMiddle(without, Snapshot(map), 16), 40);
        // Stopped, the track leaves the map and its blue goes with it.
        panel.GetPlayer().Stop();
        DevTreeFake::Pump();
        EXPECT_FALSE(panel.GetPlayer().HasTrack());
        EXPECT_LT(TrackBluePixels(map), drawn / 10);
        host.DestroyWindow();
        mainView.DestroyWindow();
        parent.DestroyWindow();
    }
    CDevTreeHost::Install(nullptr);
    CMapServices::Install(nullptr);
    FakeLoggedIn::Stop(platform);
    CDevStore::GetInstance().DeleteAll();
    InstallGeoboardCalls(nullptr);
    MAP_UnInitialize();
}

INSTANTIATE_TEST_SUITE_P(MapStarted, TrackPageMap, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BeforeTheSearch" : "AfterThePlayback";
                         });
}  // namespace
