#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/dlgdevtree.h"
#include "shell/dlglogin.h"
#include "fakeplatform.h"
#include "langtable.h"
#include "linkdesk.h"
#include "mainprobe.h"
#include "paths.h"
#include "programresources.h"
#include "shell/resource.h"
#include "shell/savedlogins.h"
#include "shell/shellservices.h"
#include "shell/statbardlg.h"
#include "tempfolder.h"
#include "pump.h"
#include "waitfor.h"

// The program's road from the login dialog to the running main window, against the fake platform
// serving the device lists of a broken or hostile server: groups nested 10,000 deep, groups and
// vehicles that no walk from the root reaches, a list without groups, a group with the root's id.
// The login dialog logs in by itself on a thread of its own, as the program's login thread runs it.
namespace {
const wchar_t kProfileKey[] = L"vexra-hostile-test";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

int ItemImage(CTreeCtrl& tree, HTREEITEM item)
{
    int image = -1, selected = -1;
    tree.GetItemImage(item, image, selected);
    return image;
}

class HostileLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_resources.module);
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kProfileKey).c_str());
        m_app.SetRegistryKey(kProfileKey);
        UseDataFolder(m_data);
        const std::wstring folder = std::wstring(m_data.Path()).substr(0, m_data.Path().size() - 1);
        GetAppSettings().Init(folder.c_str(), GetProgramFolder());
        GetAppSettings().SetDownloadPath(m_data.File(L"DOWNLOAD_FILE\\").c_str());
        GetAppSettings().SetCapturePath(m_data.File(L"CAPTURE_IMAGE\\").c_str());
        CLangTable::GetInstance()->SetLanguageFile((std::wstring(GetProgramFolder()) + L"Language\\english").c_str());
        InstallProgramServices();
        CDevStore::GetInstance().DeleteAll();
        ASSERT_EQ(0, LINKDESK_Initialize());
    }
    void TearDown() override
    {
        if (m_login.joinable())
            m_login.join();
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        RemoveProgramServices();
        m_app.m_pMainWnd = nullptr;
        CDevStore::GetInstance().DeleteAll();
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kProfileKey).c_str());
    }

    // A former login with remember and auto login: the login dialog logs in to the platform by itself.
    void RememberLogin(const CFakePlatform& platform)
    {
        CString saved;
        ASSERT_TRUE(
            SavedLogins::Make(Wide(platform.User()).c_str(), Wide(platform.Password()).c_str(), L"127.0.0.1", saved));
        m_app.WriteProfileString(L"Ostrel-Pallux-User", L"#1", Wide(platform.User()).c_str());
        m_app.WriteProfileString(L"Ostrel-Pallux-IP", L"#1", L"127.0.0.1");
        m_app.WriteProfileString(L"user-psw-ip", L"#1", saved);
        GetAppSettings().SetDirPort(platform.Port());
        GetAppSettings().SetAutoLogin(1);
    }

    // The login dialog on its own thread; the main window on this one, its body run once it is up. A
    // login that has not handed over within `ms` is ended, and with it the main window, as the
    // program's login thread ends them.
    INT_PTR RunProgram(MainProbe& probe, DWORD ms = 120000)
    {
        m_app.m_pMainWnd = &probe;
        m_loginResult = -100;
        m_login = std::thread([this, ms] {
            OleInitialize(nullptr);
            CDlgLogin dialog(nullptr);
            std::atomic<bool> ended{false};
            std::thread watchdog([&] {
                if (!WaitFor([&] { return ended.load(); }, ms) && dialog.GetSafeHwnd())
                    ::PostMessageW(dialog.GetSafeHwnd(), WM_COMMAND, IDC_LOGIN_EXIT, 0);
            });
            m_loginResult = static_cast<int>(dialog.DoModal());
            ended = true;
            watchdog.join();
            if (m_loginResult != IDOK)
                m_app.OnLoginFinished(0);
            OleUninitialize();
        });
        return probe.DoModal();
    }

    ProgramResources m_resources;
    TempFolder m_data;
    CClientApp m_app;
    std::thread m_login;
    std::atomic<int> m_loginResult{-100};
};
}  // namespace

// Whatever the groups of the list, the tree holds every vehicle the status bar counts, each once, and a
// vehicle's status reaches its item.
TEST_F(HostileLists, TheTreeAndTheStatusBarHoldTheSameVehiclesAndOnlineChangesReachThem)
{
    const struct {
        const char* name;
        CFakeFleet::Shape shape;
        size_t changed;  // the vehicle the status poll finds turned over
    } cases[] = {
        {"groups nested 10,000 deep", CFakeFleet::Shape::Deep, 39},
        {"groups and vehicles no walk from the root reaches", CFakeFleet::Shape::Orphans, 4},
        {"no groups", CFakeFleet::Shape::NoGroups, 0},
        {"a group with the root's id", CFakeFleet::Shape::GroupZero, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakePlatform platform;
        CFakePlatform::Options options;
        options.port = 0;
        options.fleet = 40;
        options.tickMs = 0;
        options.shape = c.shape;
        // Once the device list is out, the vehicle turns over: the status poll tells what the list did not.
        std::atomic<bool> turned{false};
        platform.SetEcho([&](const std::string& line) {
            if (line == "download alarmshield (6/3)" && !turned.exchange(true))
                platform.SetOnline(c.changed, !platform.Fleet().Vehicles()[c.changed].bOnline);
        });
        ASSERT_TRUE(platform.Start(options)) << platform.Error();
        RememberLogin(platform);
        const CFakeFleet fleet = platform.Fleet();

        const DWORD started = GetTickCount();
        MainProbe probe;
        bool ran = false;
        probe.body = [&](MainProbe& main) {
            ran = true;
            CDlgDevTree* panel = main.GetDeviceTreePanel();
            ASSERT_NE(nullptr, panel);
            CTreeCtrl& tree = panel->GetTree();
            CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
            const CDevTreeListener* listener = registry.FindTreeListener(&tree);
            ASSERT_NE(nullptr, listener);
            const int total = static_cast<int>(fleet.Vehicles().size());
            EXPECT_EQ(total, CDevStore::GetInstance().GetDeviceCount());
            EXPECT_EQ(total, CStatBarDlg::ReadFleetCounts().nTotal) << "the status bar";
            EXPECT_EQ(static_cast<size_t>(total), listener->m_deviceItems.size()) << "the tree";
            int missing = 0;
            for (const auto& v : fleet.Vehicles())
                missing += registry.FindDeviceItem(&tree, v.nId) ? 0 : 1;
            EXPECT_EQ(0, missing);
            // The root's counts are the status bar's.
            const std::wstring root = tree.GetItemText(tree.GetRootItem()).GetString();
            const CStatBarDlg::FleetCounts bar = CStatBarDlg::ReadFleetCounts();
            const std::wstring counts = L"(" + std::to_wstring(bar.nOnline) + L"/" + std::to_wstring(bar.nTotal) + L")";
            EXPECT_TRUE(root.size() >= counts.size() &&
                        root.compare(root.size() - counts.size(), counts.size(), counts) == 0)
                << std::string(root.begin(), root.end());

            // The device list had the vehicle in its first state, the first status poll has it turned
            // over: its item follows.
            const CFakeFleet::Vehicle& v = fleet.Vehicles()[c.changed];
            EXPECT_TRUE(PumpUntil([&] {
                CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
                HTREEITEM item = registry.FindDeviceItem(&tree, v.nId);
                return device && (device->GetOnline() != 0) != v.bOnline && item &&
                       ItemImage(tree, item) == CDevListenerRegistry::GetDeviceIconIndex(device, 1);
            })) << "the vehicle's status reaches its item";
        };
        EXPECT_EQ(IDOK, RunProgram(probe));
        // Minutes went by here when a change deep down set every count above it one at a time.
        EXPECT_LT(GetTickCount() - started, 120000u) << "logged in, shown and checked without a hang";
        EXPECT_TRUE(ran) << "the main window came up";
        m_login.join();
        EXPECT_EQ(IDOK, m_loginResult.load());
        LINKDESK_LogoutDirSvr();
        platform.Stop();
        CDevStore::GetInstance().DeleteAll();
    }
}
