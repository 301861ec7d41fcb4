// Under Xvfb, the running main window logged in to the fake platform through linkdesk, its alarms
// from the platform's feed: three picture notices (129) of a vehicle fill the window that shows its
// pictures, and a picture-ready notice (130) ends in the snapshot dialog with the key frame made a JPEG.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "celltesthelpers.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "cwinapp.h"
#include "devtesthelpers.h"
#include "fakeplatform.h"
#include "linkdesk.h"
#include "video/live/liveviewpane.h"
#include "mainprobe.h"
#include "paths.h"
#include "platformsession.h"
#include "programresources.h"
#include "video/live/quadviewdlg.h"
#include "shell/shellservices.h"
#include "video/pictures/snapshotpanelsres.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "video/core/videocommands.h"
#include "video/live/videownd.h"
#include "video/core/videoservices.h"
#include "windowtext.h"

using namespace VideoTest;

namespace {
// The snapshot dialogs the main thread opens, by title, each closed at once; any other dialog still
// open long after is cancelled, so no modal loop outlives the test.
struct SnapshotWatch {
    std::vector<std::wstring> titles;
    int ticks = 0;
    HWND main = nullptr;
};
SnapshotWatch* g_watch = nullptr;

BOOL CALLBACK EachWindow(HWND wnd, LPARAM)
{
    if (!g_watch || wnd == g_watch->main || !IsWindowVisible(wnd))
        return TRUE;
    if (GetDlgItem(wnd, IDC_SNAPSHOT_FOLDER) && GetDlgItem(wnd, IDC_SNAPSHOT_PICTURE)) {
        if (!IsWindowEnabled(wnd))
            return TRUE;  // a box in front of it is answered first
        const std::wstring title = ::WindowText(wnd);
        g_watch->titles.push_back(title);
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
    } else if (g_watch->ticks > 600 && IsWindowEnabled(wnd)) {
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_watch)
        return;
    ++g_watch->ticks;
    EnumThreadWindows(GetCurrentThreadId(), EachWindow, 0);
}

// The local date as the download folders name it.
std::wstring Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t day[16];
    swprintf(day, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return day;
}

bool IsJpeg(const std::string& bytes) { return bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0; }

// The colour in the middle of the window's picture as its painting draws it.
COLORREF Middle(CVideoWnd* window)
{
    CVideoPictureWnd& picture = window->GetFrame()->GetPicture();
    RECT client;
    picture.GetClientRect(&client);
    MemoryPicture m(client.right, client.bottom, RGB(1, 2, 3));
    picture.DrawInto(m.Dc(), client);
    return m.Pixel(client.right / 2, client.bottom / 2);
}

// The log's lines holding `part`, one per line, for a failure's message.
std::string Lines(const std::vector<std::string>& log, const std::string& part)
{
    std::string out;
    for (const std::string& line : log)
        if (line.find(part) != std::string::npos)
            out += "\n  " + line;
    return out;
}

int CountLines(const std::vector<std::string>& log, const std::string& part)
{
    int n = 0;
    for (const std::string& line : log)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}
}  // namespace

TEST(PicturesFromThePlatform, PictureNoticesFillAWindowAndAPictureReadyNoticeEndsInTheSnapshotDialog)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    TempFolder data, captures, downloads;
    const std::wstring folder = std::wstring(data.Path()).substr(0, data.Path().size() - 1);
    CAppPaths::GetInstance().SetFolders(folder.c_str(), GetProgramFolder());
    GetAppSettings().Init(folder.c_str(), GetProgramFolder());
    // Before the windows are made: a picture feed reads its folder once, when its window is made.
    GetAppSettings().SetCapturePath(captures.Path().c_str());
    GetAppSettings().SetDownloadPath(downloads.Path().c_str());
    CUiColorStore::GetInstance().LoadColors();
    CClientOptions::GetInstance().SetLayoutMode(0);
    const uint32_t allRights[2] = {0, 0};
    CRightList::GetInstance().SetFromServer(allRights, sizeof allRights);

    CFakePlatform platform;
    ASSERT_TRUE(StartPlatform(platform, 4, VX_BARS_CLIP_PATH)) << platform.Error();
    ASSERT_TRUE(StartStreamhub());
    ASSERT_EQ(0, LINKDESK_Initialize());
    ASSERT_EQ(GPS_LOGIN_SUCCESS, LoginToPlatform(platform));
    const CFakeFleet fleet = platform.Fleet();
    MergeFleet(fleet);
    // An online vehicle with at least three channels, so that three channels' pictures can come.
    size_t index = fleet.Vehicles().size();
    for (size_t i = 0; i < fleet.Vehicles().size() && index == fleet.Vehicles().size(); ++i)
        if (fleet.Vehicles()[i].bOnline && fleet.Vehicles()[i].nChannels >= 3)
            index = i;
    ASSERT_LT(index, fleet.Vehicles().size()) << "no online vehicle with three channels in the fleet";
    const CFakeFleet::Vehicle vehicle = fleet.Vehicles()[index];

    CClientApp app;
    MainProbe probe;
    app.m_pMainWnd = &probe;
    InstallProgramServices();
    SnapshotWatch watch;
    g_watch = &watch;
    std::wstring dayBefore;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, OnWatchTimer);
    probe.body = [&](MainProbe& main) {
        watch.main = main.GetSafeHwnd();
        ASSERT_EQ(CString(captures.Path().c_str()), GetAppSettings().GetCapturePath());
        ASSERT_EQ(CString(downloads.Path().c_str()), CVideoServices::Get().GetPictureDownloadPath());
        ASSERT_TRUE(PumpUntil([&] { return CountLines(platform.Log(), "alarms subscribed") > 0; }, 30000))
            << "the client never subscribed to the platform's alarms";
        CLiveViewPane* pane = main.GetVideoGrid()->GetActivePane();
        ASSERT_NE(nullptr, pane);
        ASSERT_EQ(1, pane->ShowPictures(vehicle.nId));
        int number = 0;
        ASSERT_EQ(1, pane->GetWindows().FindPictureWindow(vehicle.nId, &number));
        CVideoWnd* window = pane->GetWindow(number - 1);
        ASSERT_NE(nullptr, window);
        const COLORREF idle = Middle(window);

        for (int channel : {0, 1, 2})
            ASSERT_TRUE(platform.RaisePictureAlarm(index, 129, channel)) << "channel " << channel;
        const std::wstring base = downloads.Path() + std::to_wstring(vehicle.nId) + L"-";
        EXPECT_TRUE(PumpUntil(
            [&] {
            for (int channel : {0, 1, 2})
                if (!IsJpeg(TempFolder::ReadFile(base + std::to_wstring(channel) + L".jpg")))
                    return false;
            return true;
            },
            60000))
            << "the three channels' pictures were not all fetched in " << TempFolder::Listing(downloads.Path());
        EXPECT_TRUE(PumpUntil([&] { return Middle(window) != idle; }, 30000)) << "no picture drawn in the window";
        EXPECT_TRUE(window->IsShowingPictures(vehicle.nId));
        EXPECT_EQ(3, CountLines(platform.Log(), "bytes sent")) << Lines(platform.Log(), "download");

        // The key frame the device just took: fetched in the wait box, then the snapshot dialog.
        dayBefore = Today();
        ASSERT_TRUE(platform.RaisePictureAlarm(index, 130, 1));
        EXPECT_TRUE(PumpUntil([&] { return !watch.titles.empty(); }, 60000))
            << "no snapshot dialog" << Lines(platform.Log(), vehicle.idno);
        EXPECT_FALSE(main.GetDialogs().IsModalGuardSet());
        EXPECT_TRUE(window->RunCommand(ID_DEV_PICTURES_CLOSE));
    };
    probe.SignalLogin(1);
    EXPECT_EQ(IDOK, probe.DoModal());
    KillTimer(nullptr, timer);
    g_watch = nullptr;
    RemoveProgramServices();
    app.m_pMainWnd = nullptr;
    LINKDESK_LogoutDirSvr();
    LINKDESK_UnInitialize();
    platform.Stop();

    ASSERT_EQ(1u, watch.titles.size());
    EXPECT_NE(std::wstring::npos, watch.titles[0].find(std::wstring(vehicle.name.begin(), vehicle.name.end())))
        << "the dialog names the vehicle";
    EXPECT_EQ(4, CountLines(platform.Log(), "bytes sent")) << "three pictures and the key frame";
    // The key frame, filed under the vehicle's dated download folder by its server name, was made a
    // JPEG in its place.
    std::string keyFrame;
    for (const std::string& line : platform.Log())
        if (line.find("download of " + vehicle.idno + " ") == 0 && line.find(".264 from offset") != std::string::npos)
            keyFrame = line.substr(0, line.find(" from offset"));
    ASSERT_FALSE(keyFrame.empty()) << Lines(platform.Log(), "download");
    keyFrame = keyFrame.substr(keyFrame.rfind('/') + 1);
    const std::wstring vehicleFolder = downloads.Path() + std::wstring(vehicle.name.begin(), vehicle.name.end()) +
                                       L"(" + std::wstring(vehicle.idno.begin(), vehicle.idno.end()) + L")\\";
    const std::wstring name = L"\\" + std::wstring(keyFrame.begin(), keyFrame.end());
    // The day of the alarm, which may have turned since it was raised.
    EXPECT_TRUE(IsJpeg(TempFolder::ReadFile(vehicleFolder + dayBefore + name)) ||
                IsJpeg(TempFolder::ReadFile(vehicleFolder + Today() + name)))
        << TempFolder::Listing(downloads.Path());
    CDevStore::GetInstance().DeleteAll();
}
