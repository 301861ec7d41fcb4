// Under Xvfb, the running main window: a picture-ready alarm (130) fetches the device's key frame in
// the wait box, makes it a picture and ends in the snapshot dialog, named by the vehicle and channel;
// the device tree's snapshot of a channel ends there too, an offline vehicle's in the failure text alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>
#include "core/clientconfig.h"
#include "devices/devtreehost.h"
#include "clip.h"
#include "paths.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakesnapshotserver.h"
#include "fakewire.h"
#include "liveprogram.h"
#include "video/pictures/snapshotpanelsres.h"
#include "tempfolder.h"
#include "alarms/vehialarmchannel.h"
#include "windowtext.h"

namespace {
// The thread's dialogs as the test sees them: the snapshot dialog's title is kept and the dialog
// closed; anything still open after the bound is cancelled, so that no modal loop outlives the test.
struct DialogWatch {
    std::vector<std::wstring> snapshotTitles;
    int messageBoxes = 0;
    int ticks = 0;
    HWND main = nullptr;
};
DialogWatch* g_watch = nullptr;
const int kWaitStatusText = 1110;

// A dialog, not one of the skinned frames' shadow windows.
bool IsDialog(HWND wnd)
{
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, 16);
    return wcscmp(name, L"#32770") == 0;
}

BOOL CALLBACK EachWindow(HWND wnd, LPARAM)
{
    if (!g_watch || wnd == g_watch->main || !IsWindowVisible(wnd))
        return TRUE;

    if (GetDlgItem(wnd, IDC_SNAPSHOT_FOLDER) && GetDlgItem(wnd, IDC_SNAPSHOT_PICTURE)) {
        if (!IsWindowEnabled(wnd))
            return TRUE;  // a box in front of it is answered first
        const std::wstring title = ::WindowText(wnd);
        g_watch->snapshotTitles.push_back(title);
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
    } else if (IsDialog(wnd) && !GetDlgItem(wnd, kWaitStatusText) && IsWindowEnabled(wnd)) {
        // A message box (the wait box's failure text): counted and answered.
        ++g_watch->messageBoxes;
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
    } else if (g_watch->ticks > 300 && IsWindowEnabled(wnd)) {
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

uint32_t Packed(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<uint32_t>(year - 2000) | static_cast<uint32_t>(month) << 6 | static_cast<uint32_t>(day) << 10 |
           static_cast<uint32_t>(hour) << 15 | static_cast<uint32_t>(minute) << 20 |
           static_cast<uint32_t>(second) << 26;
}

FakeRtspScript Quiet()
{
    FakeRtspScript script;
    script.loops = 1;
    return script;
}
}

// One program for both roads: a second main window in the same test process would not find the
// program object of the first.
TEST(PicturesInTheProgram, APictureReadyAlarmAndTheTreesSnapshotEndInTheSnapshotDialog)
{
    LiveProgram program;
    ASSERT_TRUE(program.Start(Quiet()));
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_FALSE(clip.empty());
    const std::string frame = clip[0].bytes;
    std::mutex mutex;
    std::vector<std::string> asked;
    CFakeDataServer data;
    ASSERT_TRUE(data.Start({[&](CFakeDataConn& c) {
        {
            std::lock_guard<std::mutex> g(mutex);
            asked.push_back(c.block.size() >= 292 ? c.block.substr(36, 256).c_str() : "");
        }
        c.Answer(0);
        c.Send(FakeWire::DataSubPacket(0, 2, frame) + FakeWire::SubPacket(14));
        c.WaitClientClose(10000);
    }}));
    std::mutex logMutex;
    std::vector<std::string> log;
    CFakeSnapshotServer snapshots;
    ASSERT_TRUE(snapshots.Start(
        {VideoTest::ReadFileBytes(VX_BARS_CLIP)},
        [](const std::string& idno, CFakeFleet::Vehicle& v) {
        v.idno = idno;
        v.nChannels = 4;
        v.bOnline = true;
        return idno == "DEV";
        },
        [&](const std::string& line) {
        std::lock_guard<std::mutex> g(logMutex);
        log.push_back(line);
    }));
    // Downloads (block kind 3) go to the data fake, snapshots (block kind 1) to the snapshot fake.
    std::string codec;
    FakeWire::PutU32(codec, 0);
    const CFakeDirServer::Handler toData = CFakeDirServer::AddressAnswer(
        0, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port()));
    const CFakeDirServer::Handler toSnapshots = CFakeDirServer::AddressAnswer(
        0, FakeWire::ServerRecord("", "127.0.0.1", "", snapshots.Port()) + codec);
    // The directory refuses the offline vehicle's snapshot, as the platform does.
    const CFakeDirServer::Handler refused = CFakeDirServer::AddressAnswer(2, std::string());
    program.servers.dir.On(3, 1, [&](const FakeRequest& request) {
        if (request.body.size() < 40 || FakeWire::GetU32(request.body, 4) != 1)
            return toData(request);
        return std::string(request.body.c_str() + 8) == "DEV8" ? refused(request) : toSnapshots(request);
    });
    TempFolder downloads, captures;

    DialogWatch watch;
    g_watch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, OnWatchTimer);
    EXPECT_EQ(IDOK, program.Run([&](MainProbe& main) {
        watch.main = main.GetSafeHwnd();
        // A config.ini of the test's own, whose download folder is the test's.
        GetAppSettings().Init(downloads.Path().substr(0, downloads.Path().size() - 1).c_str(), GetProgramFolder());
        GetAppSettings().SetDownloadPath(downloads.Path().c_str());
        GetAppSettings().SetCapturePath(captures.Path().c_str());
        ASSERT_EQ(CString(downloads.Path().c_str()), GetAppSettings().GetDownloadPath());
        ASSERT_EQ(CString(captures.Path().c_str()), GetAppSettings().GetCapturePath());
        // Not fetched: no picture (third value 0), or the device says there is none (2 at 420).
        for (int variant = 0; variant < 2; ++variant) {
            uint8_t* block = AlarmBlock("DEV", 130);
            GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(block);
            alarm->nParam[2] = variant == 0 ? 0 : 1;
            alarm->nValue420 = variant == 0 ? 0 : 2;
            strcpy(alarm->szText, "/snapshots/DEV/1-073001.264");
            alarm->nDateTime = Packed(2026, 12, 15, 7, 30, 1);
            main.SendMessage(CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(block));
        }
        EXPECT_TRUE(asked.empty());
        uint8_t* block = AlarmBlock("DEV", 130);
        GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(block);
        alarm->nParam[0] = 1;
        alarm->nParam[1] = static_cast<int32_t>(frame.size());
        alarm->nParam[2] = 1;
        strcpy(alarm->szText, "/snapshots/DEV/1-073001.264");
        alarm->nDateTime = Packed(2026, 12, 15, 7, 30, 1);
        // The wait box and then the snapshot dialog run inside.
        main.SendMessage(CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(block));
        EXPECT_FALSE(main.GetDialogs().IsModalGuardSet());
        // The tree's snapshot of a channel: the device's picture in the wait box, then the dialog.
        CDevTreeHost::Get().OpenWindow(DevWindow::Snapshot, 7, 1);
        EXPECT_FALSE(main.GetDialogs().IsModalGuardSet());
        EXPECT_EQ(0, watch.messageBoxes);
        // An offline vehicle's snapshot: the failure is told and no dialog follows.
        CDevTreeHost::Get().OpenWindow(DevWindow::Snapshot, 8, 0);
        EXPECT_EQ(1, watch.messageBoxes);
        EXPECT_FALSE(main.GetDialogs().IsModalGuardSet());
    }));
    KillTimer(nullptr, timer);
    g_watch = nullptr;
    EXPECT_EQ((std::vector<std::string>{"/snapshots/DEV/1-073001.264"}), asked);
    EXPECT_EQ((std::vector<std::wstring>{L"Bus 7-Rear", L"Bus 7-Rear"}), watch.snapshotTitles);
    ASSERT_EQ(1u, log.size()) << "the offline vehicle's snapshot went no further than the directory";
    EXPECT_EQ(0u, log[0].find("snapshot of DEV channel 1: ")) << log[0];
    const std::string filed = TempFolder::Listing(captures.Path() + L"Bus 7(DEV)\\");
    EXPECT_NE(std::string::npos, filed.find("Rear-")) << filed;
    EXPECT_NE(std::string::npos, filed.find(".JPG")) << filed;
    snapshots.Stop();
    const std::string picture = TempFolder::ReadFile(downloads.Path() + L"Bus 7(DEV)\\2026-12-15\\1-073001.264");
    ASSERT_GE(picture.size(), 3u) << TempFolder::Listing(downloads.Path());
    EXPECT_EQ("\xFF\xD8\xFF", picture.substr(0, 3)) << "the key frame was made a JPEG in its place";
    data.Stop();
}
