// The batch configuration window under Xvfb against the real linkdesk and the fake platform's data
// server: the file goes up once, the listed devices apply it in turn, an offline one is skipped.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "adminplatform.h"
#include "cwinthread.h"
#include "batchprobe.h"
#include "devices/dlgdevselecttree.h"
#include "langfile.h"
#include "listcell.h"
#include "pump.h"
#include "core/resulttext.h"
#include "tempfolder.h"
#include "windowtext.h"

namespace {
// The panel's side: every save writes the same file for several devices.
class FileOps : public CBatchConfigOps {
public:
    int SaveLocalCfgFile(LPCWSTR path, int flag) override
    {
        // Path and flag go into one string, so a test compares the order, targets and flags of the
        // saves in one go, as in {changes + ",1", pathA + ",1"}.
        saves.push_back(std::wstring(path) + L"," + std::to_wstring(flag));
        TempFolder::WriteFile(path, conf);
        return 1;
    }
    int ActivePage() override { return 1; }
    void RunBatchConfig(const std::vector<int>&, LPCWSTR, LPCWSTR) override {}
    std::string conf;
    std::vector<std::wstring> saves;
};

// The text the test language gives a listed id: T(60007) is "t60007", so a failed comparison shows
// which id the window looked up.
std::wstring T(int id) { return L"t" + std::to_wstring(id); }

// Sent, not posted: the dialog has handled the click when this returns, so a test may check
// captions and rows at once without pumping messages.
void Press(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class BatchConfigWindow : public testing::Test {
protected:
    // One platform and one login serve the whole suite, so upload counts and device configurations
    // carry over between tests. The tests therefore compare counts with a number read beforehand,
    // and each uses a clock value of its own.
    static void SetUpTestSuite() { StartAdminPlatform(platform); }
    static void TearDownTestSuite() { StopAdminPlatform(platform); }
    void SetUp() override
    {
        ASSERT_NE(platform, nullptr);
        // Merged again before each test, because tests change online states in the client's store,
        // which outlives them.
        MergeFleet(platform->Fleet());
        // A fault set by another test, "refuse 5" or "silent", must not reach this one.
        platform->SetDeviceFault("all", "normal");
    }
    // Online vehicles of the fleet, the first `count`.
    static std::vector<CFakeFleet::Vehicle> Online(size_t count)
    {
        std::vector<CFakeFleet::Vehicle> found;
        // Held in a local for the length of the loop: calling Vehicles() on a temporary fleet
        // would not keep that fleet alive.
        const CFakeFleet fleet = platform->Fleet();
        for (const auto& v : fleet.Vehicles())
            if (v.bOnline && found.size() < count)
                found.push_back(v);
        // Not fatal, since ASSERT macros cannot be used in a function that returns a value;
        // callers assert the size again before they index the result.
        EXPECT_EQ(found.size(), count);
        return found;
    }
    // The window made modeless, its panel's saves writing `conf`; path B an empty file of the test's.
    bool Open(BatchProbe& dlg, FileOps& ops, const std::string& conf)
    {
        // Set before Create: opening the window already saves the changed parameters through
        // `ops`, and that save writes `conf`.
        ops.conf = conf;
        changes = folder.File(L"changes.conf");
        TempFolder::WriteFile(changes, "");
        dlg.PrepareParamFile(L"first", changes.c_str());
        return dlg.Create(CDlgBatchConfig::IDD, nullptr) != FALSE;
    }
    static void SetStoreOnline(int id, bool online)
    {
        // Changes the client's store alone; the platform is not told, so a skipped row shows that
        // the client's own check skipped it. The id must be one the store holds, as the result is
        // used without a test for null.
        CDevStore::GetInstance().FindById(id)->SetOnline(online ? 1 : 0);
    }

    static CFakePlatform* platform;
    TempFolder folder;
    std::wstring changes;
    // Each listed id gets the text "t" plus its number. 60031 has a format of its own for the
    // closing message, which counts devices done, failed and skipped: "end 2/0/1" is two done,
    // none failed, one skipped.
    TestLanguage language{{10003,
                          10525,
                          10544,
                          22701,
                          26007,
                          39904,
                          39907,
                          39909,
                          39912,
                          60005,
                          60007,
                          60008,
                          60009,
                          60010,
                          60011,
                          60012,
                          60032,
                          60033,
                          60014,
                          60015,
                          60016,
                          60017,
                          60018,
                          60019,
                          60020,
                          60023,
                          60026,
                          60028,
                          60029,
                          60030,
                          69429,
                          GetResultCodeTextId(5)},
                          {{60031, "end %d/%d/%d"}}};
};
CFakePlatform* BatchConfigWindow::platform;
}  // namespace

TEST_F(BatchConfigWindow, ThreeRowsTheMiddleOfflineThenASecondPressForItAlone)
{
    const std::vector<CFakeFleet::Vehicle> v = Online(3);
    ASSERT_EQ(v.size(), 3u);
    // Read before anything is sent; the same text after the run proves that nothing reached the
    // offline device.
    const std::string middleBefore = platform->DeviceConf(v[1].idno);
    SetStoreOnline(v[1].nId, false);
    FileOps ops;
    // The dialog keeps a pointer to this list, so the list is declared first and outlives it.
    std::vector<int> devices = {v[0].nId, v[1].nId, v[2].nId};
    BatchProbe dlg(&ops, &devices);
    ASSERT_TRUE(Open(dlg, ops, "device=*\nclock=4321\n"));
    // Copied now, because the window is gone by the time the test checks that this file was
    // removed.
    const std::wstring pathA = dlg.Run().GetPathA();
    HWND list = GetDlgItem(dlg.m_hWnd, 1104);
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1199), T(60007));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ListCellText(list, row, 0), std::wstring(v[row].name.begin(), v[row].name.end()));
        EXPECT_EQ(ListCellText(list, row, 3), T(60016));
        // The item data carries the device id, which ties a list row to its device whatever its
        // name is.
        EXPECT_EQ(static_cast<int>(dlg.List().GetItemData(row)), v[row].nId);
    }
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);

    // The main window, minimised meanwhile, comes back maximised when the run ends.
    CWinThread thread;
    thread.BindToCurrentThread();
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    thread.m_pMainWnd = &main;
    ShowWindow(main.m_hWnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(main.m_hWnd));

    // All parameters: path A written and sent once, the two online devices apply it.
    const size_t stored = platform->ConfigFiles().StoredCount();
    // Both counts are starting points: the platform may already have served other tests.
    const int connections = platform->ConfigFiles().SendConnections();
    // 1203 chooses the mode for all parameters and 1199 starts the run. While a run goes on, 1199
    // shows text 60033 and stops it instead.
    Press(dlg.m_hWnd, 1203);
    Press(dlg.m_hWnd, 1199);
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1199), T(60033));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1092)));
    // The transfers report through the message queue, so the wait has to pump it; 30 seconds is
    // the limit before the test fails.
    ASSERT_TRUE(PumpUntil([&] { return !dlg.alerts.empty(); }, 30000));
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"end 2/0/1"});
    // 60019 is the state of a device that applied the file, 10544 that of one skipped as offline.
    // A skipped row also keeps its progress and result cells empty.
    const std::wstring states[] = {T(60019), T(10544), T(60019)};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ListCellText(list, row, 3), states[row]) << row;
        EXPECT_EQ(ListCellText(list, row, 4), row == 1 ? L"" : L"SUCCESS") << row;
        EXPECT_EQ(ListCellText(list, row, 2), row == 1 ? L"" : L"100%") << row;
    }
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), L"end 2/0/1");
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1199), T(60007));
    EXPECT_FALSE(IsIconic(main.m_hWnd));
    EXPECT_TRUE(IsZoomed(main.m_hWnd));
    // Cleared before the window goes, so that the thread does not keep a pointer to a destroyed
    // main window.
    thread.m_pMainWnd = nullptr;
    main.DestroyWindow();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1092)));
    // The first save came from opening the window, the second from the press with all parameters
    // chosen. Both carry flag 1, the one for several devices.
    const std::vector<std::wstring> saves = {changes + L",1", pathA + L",1"};
    EXPECT_EQ(ops.saves, saves);
    EXPECT_EQ(platform->ConfigFiles().StoredCount(), stored + 1);
    EXPECT_EQ(platform->ConfigFiles().SendConnections(), connections + 3);  // the file, two sets
    // The line breaks on both sides make this match a whole line, not part of a longer value such
    // as clock=43210.
    for (int row : {0, 2})
        EXPECT_NE(platform->DeviceConf(v[row].idno).find("\nclock=4321\n"), std::string::npos) << row;
    EXPECT_EQ(platform->DeviceConf(v[1].idno), middleBefore);

    // The middle device comes online: the next press sets it alone from the file on the server.
    SetStoreOnline(v[1].nId, true);
    Press(dlg.m_hWnd, 1199);
    // The first run's message is still in the list, so the end of the second run is the second
    // entry.
    ASSERT_TRUE(PumpUntil([&] { return dlg.alerts.size() == 2; }, 30000));
    EXPECT_EQ(ListCellText(list, 1, 4), L"SUCCESS");
    EXPECT_EQ(platform->ConfigFiles().StoredCount(), stored + 1);
    EXPECT_EQ(platform->ConfigFiles().SendConnections(), connections + 4);
    EXPECT_NE(platform->DeviceConf(v[1].idno).find("\nclock=4321\n"), std::string::npos);

    // Closing when nothing runs removes path A; the configuration dialog's file stays.
    Press(dlg.m_hWnd, IDCANCEL);
    EXPECT_FALSE(IsWindow(dlg.m_hWnd));
    EXPECT_EQ(GetFileAttributesW(pathA.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(changes.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BatchConfigWindow, ConfigWhileADeviceAppliesStopsItAndARefusalGoesOnToTheNext)
{
    const std::vector<CFakeFleet::Vehicle> v = Online(2);
    ASSERT_EQ(v.size(), 2u);
    FileOps ops;
    std::vector<int> devices = {v[0].nId, v[1].nId};
    BatchProbe dlg(&ops, &devices);
    ASSERT_TRUE(Open(dlg, ops, "device=*\nclock=-99\n"));
    HWND list = GetDlgItem(dlg.m_hWnd, 1104);

    // Held at 37 % on the first device: a press stops it, no set stays open.
    CFakeConfigFiles& files = platform->ConfigFiles();
    // Manual reset and not yet signalled: an apply waits on it until SetEvent, after which it
    // stays open for every waiter.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    files.Hold(CFakeConfigFiles::Stage::Apply, release);
    Press(dlg.m_hWnd, 1203);
    Press(dlg.m_hWnd, 1199);
    ASSERT_TRUE(PumpUntil([&] { return ListCellText(list, 0, 2) == L"37%"; }, 30000)) << ListCellText(list, 0, 2);
    EXPECT_TRUE(dlg.Run().IsRunning());
    Press(dlg.m_hWnd, 1199);
    // Checked without pumping: the stop is complete when the press returns, and the row, the
    // status line and the caption already show it.
    EXPECT_FALSE(dlg.Run().IsRunning());
    EXPECT_EQ(ListCellText(list, 0, 3), T(60032));
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), T(60010));
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1199), T(60007));
    // The hold is lifted before the event is set, so later applies are not held at all and the
    // event frees just the one already waiting.
    files.Hold(CFakeConfigFiles::Stage::Apply, nullptr);
    SetEvent(release);

    // The next press goes on from the first device with the kept file; the second refuses with 5.
    const int connections = files.SendConnections();
    // The count above already includes the stopped set, so the two sets that follow make +2; a
    // repeated upload would make it +3.
    ASSERT_TRUE(platform->SetDeviceFault(v[1].idno, "refuse 5"));
    Press(dlg.m_hWnd, 1199);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.alerts.empty(); }, 30000));
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{L"end 1/1/0"});
    EXPECT_EQ(ListCellText(list, 0, 4), L"SUCCESS");
    EXPECT_EQ(ListCellText(list, 1, 3), L"t" + std::to_wstring(GetResultCodeTextId(5)));
    EXPECT_EQ(ListCellText(list, 1, 4), L"");
    EXPECT_EQ(files.SendConnections(), connections + 2);  // two sets, nothing sent again
    // -99 is used by no other test here, so finding it proves that this run's file reached the
    // device.
    EXPECT_NE(platform->DeviceConf(v[0].idno).find("\nclock=-99\n"), std::string::npos);
    dlg.DestroyWindow();
    CloseHandle(release);
}

TEST_F(BatchConfigWindow, ARefusedUploadIsShownOnceAndASilentDeviceWaitsForAStop)
{
    const std::vector<CFakeFleet::Vehicle> v = Online(1);
    ASSERT_EQ(v.size(), 1u);
    FileOps ops;
    std::vector<int> devices = {v[0].nId};
    BatchProbe dlg(&ops, &devices);
    ASSERT_TRUE(Open(dlg, ops, "device=*\nclock=5\n"));
    HWND list = GetDlgItem(dlg.m_hWnd, 1104);
    CFakeConfigFiles& files = platform->ConfigFiles();

    // Refused: the result's message once; the press after closes the upload, the next one sends again.
    files.RefuseUploads(5);
    Press(dlg.m_hWnd, 1203);
    Press(dlg.m_hWnd, 1199);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.alerts.empty(); }, 30000));
    // The message is text 10525 followed by the text of result code 5.
    EXPECT_EQ(dlg.alerts, std::vector<std::wstring>{T(10525) + T(GetResultCodeTextId(5))});
    // A refused upload still counts as running until it is closed. This press therefore stops it
    // and sends nothing; the following one starts a new upload.
    Press(dlg.m_hWnd, 1199);
    EXPECT_FALSE(dlg.Run().IsRunning());
    EXPECT_EQ(ItemText(dlg.m_hWnd, 1170), T(60011));
    files.RefuseUploads(0);

    // Sent again; the device stays silent, and Config stops the wait.
    ASSERT_TRUE(platform->SetDeviceFault(v[0].idno, "silent"));
    Press(dlg.m_hWnd, 1199);
    // 37% is where an apply rests before its result. A silent device gives none, so the row stays
    // there until the press.
    ASSERT_TRUE(PumpUntil([&] { return ListCellText(list, 0, 2) == L"37%"; }, 30000)) << ListCellText(list, 0, 2);
    Press(dlg.m_hWnd, 1199);
    EXPECT_FALSE(dlg.Run().IsRunning());
    EXPECT_EQ(ListCellText(list, 0, 3), T(60032));
    // Still the refusal's message alone: stopping by the button changes the row's state but shows
    // no message.
    EXPECT_EQ(dlg.alerts.size(), 1u);
    dlg.DestroyWindow();
}
