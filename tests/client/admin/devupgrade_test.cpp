// The device upgrade and device information dialogs under Xvfb against the real linkdesk and the fake
// platform's data server: the sample upgrade files, drops, the run with its stops, and the version the
// upgraded devices report afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "adminplatform.h"
#include "alarms/alarmcommands.h"
#include "coledatasource.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "admin/dlgdevinfo.h"
#include "admin/dlgdevupgrade.h"
#include "droptarget.h"
#include "fakeconfigdevice.h"
#include "fakeconfigfiles.h"
#include "fakeplatform.h"
#include "langfile.h"
#include "linkdesk.h"
#include "pump.h"
#include "core/resulttext.h"
#include "tempfolder.h"

namespace {
const wchar_t kSamples[] = L"" VX_UPGRADE_SAMPLES;

std::wstring T(int id) { return L"t" + std::to_wstring(id); }

class ProbeUpgrade : public CDlgDevUpgrade {
public:
    std::vector<int> asked;
    int answer = IDOK;
    std::vector<std::wstring> alerts;
    std::vector<std::vector<UINT>> menus;  // the items of each menu shown (0 a separator)
    UINT choice = 0;
    CString file;
    size_t Count(int id) const { return static_cast<size_t>(std::count(asked.begin(), asked.end(), id)); }

protected:
    bool AskFilePath(CString& path) override
    {
        path = file;
        return !file.IsEmpty();
    }
    int AskById(int messageTextId, int style) override
    {
        asked.push_back(messageTextId);
        return style ? answer : IDOK;
    }
    void ShowAlert(const CString& text, int) override { alerts.push_back(static_cast<LPCWSTR>(text)); }
    UINT TrackMenu(HMENU menu, CPoint) override
    {
        std::vector<UINT> items;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            items.push_back(::GetMenuItemID(menu, i));
        menus.push_back(items);
        return choice;
    }
};

class DevUpgrade : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartAdminPlatform(platform, 200);
        if (platform)
            fleet = new CFakeFleet(platform->Fleet());
    }
    static void TearDownTestSuite()
    {
        delete fleet;
        fleet = nullptr;
        StopAdminPlatform(platform);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create(CDlgDevUpgrade::IDD, nullptr));
        dlg.ResetUpgradePanel();
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Receive, nullptr);
        platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Upgrade, nullptr);
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
    static CString Sample(const wchar_t* name) { return CString(kSamples) + L"/" + name; }
    std::wstring Cell(int row, int column) { return static_cast<LPCWSTR>(dlg.GetList().GetItemText(row, column)); }
    std::wstring Item(int id)
    {
        CString text;
        dlg.GetDlgItemText(id, text);
        return static_cast<LPCWSTR>(text);
    }
    std::vector<int> Rows()
    {
        std::vector<int> ids;
        for (int i = 0; i < dlg.GetList().GetItemCount(); ++i)
            ids.push_back(static_cast<int>(dlg.GetList().GetItemData(i)));
        return ids;
    }
    bool BrowseEnabled() { return dlg.GetDlgItem(CDlgDevUpgrade::kBrowse)->IsWindowEnabled() != FALSE; }
    void Press() { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgDevUpgrade::kUpgrade, BN_CLICKED), 0); }
    // The file chosen as the browse button would.
    void Choose(const CString& file)
    {
        dlg.file = file;
        dlg.OnBrowse();
    }
    // The sample MDVR file chosen and one row for the device upgraded with it; true once it is marked SUCCESS.
    bool UpgradeWithTheSample(int deviceId)
    {
        Choose(Sample(L"MDVR_V3.9.1.crc"));
        dlg.AddDevices(3, deviceId);
        Press();
        return RunEnds(1) && Cell(0, 4) == L"SUCCESS";
    }
    // Vehicles of a type and online state, each test taking its own so that no reboot of another's
    // upgrade is under way.
    static std::vector<CFakeFleet::Vehicle> Pick(int type, bool online, size_t count)
    {
        std::vector<CFakeFleet::Vehicle> out;
        // The fleet as the store was filled with it: the store follows no later change here.
        for (const auto& v : fleet->Vehicles())
            if (v.nType == type && v.bOnline == online && !taken.count(v.nId) && out.size() < count) {
                out.push_back(v);
                taken.insert(v.nId);
            }
        return out;
    }
    // A group with at least two online MDVR devices in its family (its own and its descendants'),
    // and those devices' ids in id order.
    static bool GroupOfMdvrs(int& groupId, std::vector<int>& ids)
    {
        auto inFamily = [&](int group, int root) {
            for (int g = group, hops = 0; g != 0 && hops < 64; ++hops) {
                if (g == root)
                    return true;
                int parent = 0;
                for (const auto& each : fleet->Groups())
                    if (each.nId == g)
                        parent = each.nParent;
                g = parent;
            }
            return false;
        };
        for (const auto& group : fleet->Groups()) {
            std::vector<int> found;
            bool clash = false;
            for (const auto& v : fleet->Vehicles()) {
                if (!inFamily(v.nGroup, group.nId) || v.nType != 1)
                    continue;
                clash = clash || taken.count(v.nId) != 0;
                if (v.bOnline)
                    found.push_back(v.nId);
            }
            if (!clash && found.size() >= 2 && found.size() <= 5) {
                std::sort(found.begin(), found.end());
                groupId = group.nId;
                ids = found;
                taken.insert(found.begin(), found.end());
                return true;
            }
        }
        return false;
    }
    // A node block dragged from another window (of `bytes` bytes) over the dialog and dropped.
    LRESULT Drop(const int32_t* values, size_t bytes, CWnd& target, LRESULT* over = nullptr)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(block), values, bytes);
        GlobalUnlock(block);
        COleDataSource source;
        source.CacheGlobalData(static_cast<CLIPFORMAT>(CDevTreeHost::Get().GetDevNodeDragFormat()), block);
        COleDataObject data;
        data.Attach(source.GetInterface(), FALSE);
        COleDropInfo info;
        info.m_pDataObject = &data;
        const LRESULT o = target.SendMessage(WM_DROP_DRAGOVER, reinterpret_cast<WPARAM>(&info));
        if (over)
            *over = o;
        const LRESULT ex = target.SendMessage(WM_DROP_DROPEX, reinterpret_cast<WPARAM>(&info));
        EXPECT_EQ(ex, static_cast<LRESULT>(static_cast<DWORD>(-1)));
        return target.SendMessage(WM_DROP_DROP, reinterpret_cast<WPARAM>(&info));
    }
    // The dialog with one MDVR row and the sample chosen, its upload pressed and held by the fake
    // after the data (until `release`); false when the upload did not reach the fake.
    bool HeldUpload(int deviceId, HANDLE release)
    {
        Choose(Sample(L"MDVR_V3.9.1.crc"));
        dlg.AddDevices(3, deviceId);
        platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Receive, release);
        const int sends = platform->ConfigFiles().SendConnections();
        Press();
        return PumpUntil([&] { return platform->ConfigFiles().SendConnections() > sends; }) && dlg.IsUploading();
    }
    // The run ended: its closing message came and nothing transfers.
    bool RunEnds(size_t runs)
    {
        return PumpUntil([&] { return dlg.Count(39901) >= runs && !dlg.IsUploading() && !dlg.IsUpgrading(); },
                         60000);
    }
    // What a device-list reload does to the process's store: the fleet's devices as `from` holds them
    // but `gone`, and the registered lists rebuilt (their rows of vanished devices deleted).
    static void ReloadStoreWithout(CDevStore& from, int gone)
    {
        DevObjectMap devices;
        GroupObjectMap groups;
        for (const auto& v : fleet->Vehicles())
            if (v.nId != gone)
                if (CDevBase* device = from.FindById(v.nId))
                    devices[v.nId] = device;
        from.CopyGroupMap(groups);
        CDevStore::GetInstance().MergeFrom(devices, groups);
        CDevListenerRegistry::GetInstance().RebuildAll();
    }

    static CFakePlatform* platform;
    static CFakeFleet* fleet;
    static std::set<int> taken;
    TestLanguage language{{39721, 39722, 39764, 10002, 10544, 31001, 39900, 39901, 39903, 39904, 39905, 39906, 39907,
                           39908, 39909, 39910, 39914, 39916, 39917, 39918, 39919, 39920, 39922, 39923, 39924, 39932,
                           39933, 39934, 39935, 39936, 39937, 39938, 39803, 39804, 39805, 39820, 39821, 39824, 39825, 63028,
                           63033, 63034, GetResultCodeTextId(2), GetResultCodeTextId(7), GetResultCodeTextId(23)}};
    ProbeUpgrade dlg;
};
CFakePlatform* DevUpgrade::platform = nullptr;
CFakeFleet* DevUpgrade::fleet = nullptr;
std::set<int> DevUpgrade::taken;
}  // namespace

TEST_F(DevUpgrade, TheSampleFilesAreIdentifiedAndAChoiceAgainKeepsOrRedoesTheRows)
{
    Choose(Sample(L"DVR_0501.up"));
    EXPECT_EQ(dlg.GetListKind(), 3);
    EXPECT_EQ(dlg.GetVersionText(), CString(L"2012-01-05 17:30 3359"));
    EXPECT_EQ(Item(CDlgDevUpgrade::kInfo), T(39903) + L"2012-01-05 17:30 3359," + T(39904) + L":DVR");
    EXPECT_EQ(Item(CDlgDevUpgrade::kPath), static_cast<LPCWSTR>(dlg.file));

    Choose(Sample(L"MDVR_V3.9.1.crc"));
    EXPECT_EQ(dlg.GetListKind(), 1);
    EXPECT_EQ(dlg.GetVersionText(), CString(L"MDVR_V3.9.1_4096"));
    const auto mdvrs = Pick(1, true, 2);
    ASSERT_EQ(mdvrs.size(), 2u);
    for (const auto& v : mdvrs)
        dlg.AddDevices(3, v.nId);
    ASSERT_EQ(dlg.GetList().GetItemCount(), 2);
    // As an earlier run leaves them: the first upgraded, the second failed.
    dlg.GetList().SetItemText(0, 2, L"100%");
    dlg.GetList().SetItemText(0, 3, T(39935).c_str());
    dlg.GetList().SetItemText(0, 4, L"SUCCESS");
    dlg.GetList().SetItemText(0, 5, CDlgDevUpgrade::DoneMark(1, L"MDVR_V3.9.1_4096"));
    dlg.GetList().SetItemText(1, 3, L"failed");

    // The same file again: the upgraded row stays, the other is cleared.
    dlg.OnBrowse();
    EXPECT_EQ(Cell(0, 4), L"SUCCESS");
    EXPECT_EQ(Cell(0, 3), T(39935));
    EXPECT_EQ(Cell(1, 3), L"");

    // Another version of the same type: every row is to be upgraded again.
    TempFolder temp;
    const std::wstring newer = temp.File(L"MDVR_V4.0.0.crc");
    ASSERT_TRUE(CopyFileW(Sample(L"MDVR_V3.9.1.crc"), newer.c_str(), FALSE));
    Choose(newer.c_str());
    EXPECT_EQ(dlg.GetVersionText(), CString(L"MDVR_V4.0.0_4096"));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Cell(row, 2), L"");
        EXPECT_EQ(Cell(row, 3), T(39906));
        EXPECT_EQ(Cell(row, 4), T(39906));
    }

    // Another type: the rows stay as they are (a mark of the other kind is kept for a mixed list).
    Choose(Sample(L"DVR_0501.up"));
    EXPECT_EQ(dlg.GetList().GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 4), T(39906));
    // A cancelled choice leaves no file.
    dlg.file.Empty();
    dlg.OnBrowse();
    EXPECT_EQ(Item(CDlgDevUpgrade::kPath), L"");
    Press();
    EXPECT_EQ(dlg.asked, (std::vector<int>{39916}));
}

TEST_F(DevUpgrade, RowsOnlyForOnlineNonMobileDevicesOnceAndTheMenuDeletesThem)
{
    const auto mdvr = Pick(1, true, 1), dvr = Pick(3, true, 1), offline = Pick(1, false, 1), mobile = Pick(2, true, 1);
    ASSERT_TRUE(!mdvr.empty() && !dvr.empty() && !offline.empty() && !mobile.empty());
    // No file: any type is listed.
    const struct {
        int id;
        bool listed;
    } cases[] = {{mdvr[0].nId, true}, {dvr[0].nId, true}, {offline[0].nId, false}, {mobile[0].nId, false},
                 {mdvr[0].nId, false}, {987654, false}};
    for (const auto& c : cases) {
        const int before = dlg.GetList().GetItemCount();
        dlg.AddDevices(3, c.id);
        EXPECT_EQ(dlg.GetList().GetItemCount() - before, c.listed ? 1 : 0) << c.id;
    }
    EXPECT_EQ(Rows(), (std::vector<int>{mdvr[0].nId, dvr[0].nId}));
    EXPECT_EQ(Cell(0, 0), std::wstring(mdvr[0].name.begin(), mdvr[0].name.end()));
    EXPECT_EQ(Cell(0, 1), L"Device");
    EXPECT_EQ(Cell(0, 3), T(39906));

    // With an MDVR file chosen, a DVR device is not taken.
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    dlg.choice = ID_LIST_DELETE_ALL;
    dlg.OnListRightClick(CPoint(0, 0));
    EXPECT_TRUE(Rows().empty());
    dlg.AddDevices(3, dvr[0].nId);
    dlg.AddDevices(3, mdvr[0].nId);
    EXPECT_EQ(Rows(), (std::vector<int>{mdvr[0].nId}));

    // The menu: with a selection both commands, without one only "delete all", with no rows none.
    dlg.menus.clear();
    dlg.GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.choice = ID_LIST_DELETE_SELECTED;
    dlg.OnListRightClick(CPoint(0, 0));
    EXPECT_TRUE(Rows().empty());
    dlg.AddDevices(3, mdvr[0].nId);
    dlg.choice = ID_LIST_DELETE_ALL;
    dlg.OnListRightClick(CPoint(0, 0));
    dlg.OnListRightClick(CPoint(0, 0));
    ASSERT_EQ(dlg.menus.size(), 2u);
    EXPECT_EQ(dlg.menus[0], (std::vector<UINT>{32951, 0, 32952}));
    EXPECT_EQ(dlg.menus[1], (std::vector<UINT>{32952}));
    EXPECT_TRUE(Rows().empty());
    dlg.AddDevices(3, mdvr[0].nId);
    EXPECT_EQ(Rows(), (std::vector<int>{mdvr[0].nId}));
}

TEST_F(DevUpgrade, DropsNeedTheNodeFormatAndEightBytes)
{
    int group = 0;
    std::vector<int> family;
    ASSERT_TRUE(GroupOfMdvrs(group, family));
    const int32_t four[] = {2};
    LRESULT over = 0;
    EXPECT_EQ(Drop(four, sizeof four, dlg, &over), 0);
    EXPECT_EQ(over, DROPEFFECT_COPY);
    EXPECT_TRUE(Rows().empty());
    const int32_t unknown[] = {9, group};
    EXPECT_EQ(Drop(unknown, sizeof unknown, dlg), 0);
    EXPECT_TRUE(Rows().empty());

    Choose(Sample(L"MDVR_V3.9.1.crc"));
    const int32_t node[] = {2, group};
    EXPECT_EQ(Drop(node, sizeof node, dlg), 1);
    EXPECT_EQ(Rows(), family);
    // Dropped again: no row twice.
    Drop(node, sizeof node, dlg);
    EXPECT_EQ(Rows(), family);
    for (int id : family)
        taken.erase(id);
}

TEST_F(DevUpgrade, ADroppedGroupIsUpgradedAndItsDevicesReportTheNewVersion)
{
    int group = 0;
    std::vector<int> family;
    ASSERT_TRUE(GroupOfMdvrs(group, family));
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    const int32_t node[] = {2, group};
    ASSERT_EQ(Drop(node, sizeof node, dlg), 1);
    ASSERT_EQ(Rows(), family);
    const int upgradesBefore = platform->ConfigFiles().UpgradeRequests();

    std::set<std::wstring> progress;
    Press();
    EXPECT_FALSE(BrowseEnabled());
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39919));
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (int row = 0; row < dlg.GetList().GetItemCount(); ++row)
                progress.insert(Cell(row, 2));
            return dlg.Count(39901) >= 1 && !dlg.IsUploading() && !dlg.IsUpgrading();
        },
        60000));
    EXPECT_EQ(Item(CDlgDevUpgrade::kProgress), T(39920) + L"100%");
    EXPECT_TRUE(progress.count(L"20%") || progress.count(L"40%") || progress.count(L"60%")) << progress.size();
    for (int row = 0; row < static_cast<int>(family.size()); ++row) {
        EXPECT_EQ(Cell(row, 2), L"100%") << row;
        EXPECT_EQ(Cell(row, 3), T(39935)) << row;
        EXPECT_EQ(Cell(row, 4), L"SUCCESS") << row;
    }
    EXPECT_TRUE(BrowseEnabled());
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
    EXPECT_EQ(platform->ConfigFiles().UpgradeRequests() - upgradesBefore, static_cast<int>(family.size()));
    EXPECT_FALSE(dlg.GetDestName().empty());

    // The information dialog of each: the device answers with the file's name once it is back.
    CDlgDevInfo info;
    ASSERT_TRUE(info.Create(CDlgDevInfo::IDD, nullptr));
    for (int id : family) {
        CDevBase* device = CDevStore::GetInstance().FindById(id);
        ASSERT_NE(device, nullptr);
        info.FillFromDevice(device);
        EXPECT_TRUE(PumpUntil(
            [&] {
                CString version;
                info.GetDlgItemText(1169, version);
                if (version == L"MDVR_V3.9.1_4096")
                    return true;
                CString status;
                info.GetDlgItemText(CDlgDevInfo::kStatusLine, status);
                if (status != L"t39803")
                    info.OnRefresh();  // asked while the device rebooted: ask again
                return false;
            },
            30000))
            << id;
    }
    info.DestroyWindow();
}

TEST_F(DevUpgrade, UpgradeDuringTheUploadStopsItAndTheNextPressUploadsAgain)
{
    const auto mdvr = Pick(1, true, 1);
    ASSERT_EQ(mdvr.size(), 1u);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(HeldUpload(mdvr[0].nId, release));
    Press();
    EXPECT_FALSE(dlg.IsUploading());
    EXPECT_TRUE(BrowseEnabled());
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
    EXPECT_EQ(Item(CDlgDevUpgrade::kProgress), T(39920) + T(39924));
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Receive, nullptr);
    SetEvent(release);

    const int resent = platform->ConfigFiles().SendConnections();
    Press();
    EXPECT_TRUE(dlg.IsUploading());
    EXPECT_FALSE(BrowseEnabled());
    EXPECT_EQ(Item(CDlgDevUpgrade::kProgress), L"");
    ASSERT_TRUE(RunEnds(1));
    EXPECT_GT(platform->ConfigFiles().SendConnections(), resent);
    EXPECT_EQ(Cell(0, 4), L"SUCCESS");
    CloseHandle(release);
}

TEST_F(DevUpgrade, StoppingTheUpgradesAsksAndTheNextPressGoesOnFromTheFirstRowNotDone)
{
    const auto mdvrs = Pick(1, true, 3);
    ASSERT_EQ(mdvrs.size(), 3u);
    ASSERT_TRUE(UpgradeWithTheSample(mdvrs[0].nId)) << Cell(0, 4);

    dlg.AddDevices(3, mdvrs[1].nId);
    dlg.AddDevices(3, mdvrs[2].nId);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Upgrade, release);
    const int before = platform->ConfigFiles().UpgradeRequests();
    Press();
    ASSERT_TRUE(PumpUntil([&] { return platform->ConfigFiles().UpgradeRequests() > before && Cell(1, 2) == L"20%"; }));
    EXPECT_EQ(dlg.GetCurrentRow(), 1);  // the upgraded first row was skipped
    dlg.answer = IDCANCEL;
    Press();
    EXPECT_TRUE(dlg.IsUpgrading());
    dlg.answer = IDOK;
    Press();
    EXPECT_EQ(dlg.Count(39918), 2u);
    EXPECT_FALSE(dlg.IsUpgrading());
    EXPECT_EQ(Cell(1, 3), T(39919));
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
    EXPECT_TRUE(BrowseEnabled());
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Upgrade, nullptr);
    SetEvent(release);

    // Going on: no new upload, the first row stays done, the other two are upgraded.
    const int sends = platform->ConfigFiles().SendConnections();
    const int held = platform->ConfigFiles().UpgradeRequests();
    Press();
    EXPECT_FALSE(dlg.IsUploading());
    ASSERT_TRUE(RunEnds(2));
    EXPECT_EQ(platform->ConfigFiles().UpgradeRequests() - held, 2);
    EXPECT_EQ(platform->ConfigFiles().SendConnections() - sends, 2);  // the two device upgrades only
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Cell(row, 4), L"SUCCESS") << row;
    CloseHandle(release);
}

TEST_F(DevUpgrade, AFailedUpgradeShowsItsCodeAndCodeTwoHaltsTheRun)
{
    const auto mdvrs = Pick(1, true, 2);
    const auto dvr = Pick(3, true, 1);
    const auto offline = Pick(1, false, 1);
    ASSERT_TRUE(mdvrs.size() == 2 && !dvr.empty() && !offline.empty());
    // No file while adding: the DVR device and the MDVR ones share the list; the DVR device is not sent
    // the MDVR file but skipped with a text, and the offline last row is skipped.
    dlg.AddDevices(3, mdvrs[0].nId);
    dlg.AddDevices(3, dvr[0].nId);
    dlg.AddDevices(3, mdvrs[1].nId);
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    // The store's view of the third turns offline after it was listed.
    CDevStore::GetInstance().FindById(mdvrs[1].nId)->SetOnline(0);
    const int requests = platform->ConfigFiles().UpgradeRequests();
    Press();
    ASSERT_TRUE(RunEnds(1));
    CDevStore::GetInstance().FindById(mdvrs[1].nId)->SetOnline(1);
    EXPECT_EQ(platform->ConfigFiles().UpgradeRequests() - requests, 1);
    EXPECT_EQ(Cell(0, 4), L"SUCCESS");
    EXPECT_EQ(Cell(1, 3), T(39937));
    EXPECT_EQ(Cell(1, 4), L"");
    EXPECT_EQ(Cell(2, 3), T(10544));

    // Code 2 halts at its row with a message and the code's text in the row; Browse comes back.
    ASSERT_TRUE(platform->SetDeviceFault(mdvrs[1].idno, "upgradefail 2"));
    dlg.ResetUpgradePanel();
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    dlg.AddDevices(3, mdvrs[1].nId);
    Press();
    ASSERT_TRUE(PumpUntil([&] { return !dlg.alerts.empty() && !dlg.IsUpgrading() && !dlg.IsUploading(); }, 60000));
    platform->SetDeviceFault(mdvrs[1].idno, "normal");
    EXPECT_EQ(dlg.alerts.back(), T(39923) + T(GetResultCodeTextId(2)));
    EXPECT_EQ(Cell(0, 3), T(GetResultCodeTextId(2)));
    EXPECT_NE(Cell(0, 4), L"SUCCESS");
    EXPECT_EQ(dlg.Count(39901), 1u);  // no end-of-run message for the halted run
    EXPECT_TRUE(BrowseEnabled());
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
}

// A device-list reload deletes the row of a device that left the store while the next one upgrades:
// the rows move up, and each result still lands on the row of the device it belongs to.
TEST_F(DevUpgrade, RowsDeletedDuringTheRunLeaveEachResultOnItsOwnDevice)
{
    const auto mdvrs = Pick(1, true, 4);
    ASSERT_EQ(mdvrs.size(), 4u);
    CDevStore whole;
    CDevStore::GetInstance().CloneInto(whole);
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    for (const auto& v : mdvrs)
        dlg.AddDevices(3, v.nId);
    ASSERT_EQ(dlg.GetList().GetItemCount(), 4);
    const int requests = platform->ConfigFiles().UpgradeRequests();
    Press();
    ASSERT_TRUE(PumpUntil([&] { return dlg.GetCurrentRow() == 1 && dlg.IsUpgrading(); }, 60000));
    ReloadStoreWithout(whole, mdvrs[0].nId);
    ASSERT_EQ(Rows(), (std::vector<int>{mdvrs[1].nId, mdvrs[2].nId, mdvrs[3].nId}));
    EXPECT_EQ(dlg.GetCurrentRow(), 0);
    const bool ended = RunEnds(1);
    ReloadStoreWithout(whole, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(platform->ConfigFiles().UpgradeRequests() - requests, 4);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(row, 2), L"100%") << row;
        EXPECT_EQ(Cell(row, 3), T(39935)) << row;
        EXPECT_EQ(Cell(row, 4), L"SUCCESS") << row;
    }
}

// A SUCCESS mark holds for the file it was earned with: another version of the same kind asks the
// device again, even after a file of the other kind was chosen in between.
TEST_F(DevUpgrade, ATypeChangeAndBackToAnotherVersionUpgradesAgain)
{
    const auto mdvr = Pick(1, true, 1);
    ASSERT_EQ(mdvr.size(), 1u);
    ASSERT_TRUE(UpgradeWithTheSample(mdvr[0].nId)) << Cell(0, 4);
    // The upgraded device restarts: it is asked again once it is back.
    bool wentOff = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            bool online = false;
            const CFakeFleet now = platform->Fleet();
            for (const auto& v : now.Vehicles())
                if (v.nId == mdvr[0].nId)
                    online = v.bOnline;
            wentOff = wentOff || !online;
            return wentOff && online;
        },
        20000));

    Choose(Sample(L"DVR_0501.up"));
    EXPECT_EQ(Cell(0, 4), L"SUCCESS");
    EXPECT_EQ(Cell(0, 3), T(39935));
    TempFolder temp;
    const std::wstring newer = temp.File(L"MDVR_V4.0.0.crc");
    ASSERT_TRUE(CopyFileW(Sample(L"MDVR_V3.9.1.crc"), newer.c_str(), FALSE));
    Choose(newer.c_str());
    EXPECT_NE(Cell(0, 4), L"SUCCESS");
    EXPECT_EQ(Cell(0, 3), T(39906));

    const int requests = platform->ConfigFiles().UpgradeRequests();
    Press();
    ASSERT_TRUE(RunEnds(2));
    EXPECT_EQ(platform->ConfigFiles().UpgradeRequests() - requests, 1);
    EXPECT_EQ(Cell(0, 4), L"SUCCESS");
    // Back to the first version: the mark of the second does not count for it.
    Choose(Sample(L"MDVR_V3.9.1.crc"));
    EXPECT_NE(Cell(0, 4), L"SUCCESS");
}

// An empty file is no upgrade file, even under the name of a device model's firmware; a file written
// after it was chosen is not uploaded.
TEST_F(DevUpgrade, AnEmptyOrChangedFileIsNotUploaded)
{
    const auto mdvr = Pick(1, true, 1);
    ASSERT_EQ(mdvr.size(), 1u);
    TempFolder temp;
    for (const std::wstring name :
         {std::wstring(L"empty.up"), L"KVR3618_" + std::wstring(34, L'a') + L"V4.0.0_abc.up"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const std::wstring empty = temp.File(name);
        TempFolder::WriteFile(empty, "");
        const size_t alerts = dlg.alerts.size();
        const int kind = dlg.GetListKind();
        Choose(empty.c_str());
        ASSERT_EQ(dlg.alerts.size(), alerts + 1);
        EXPECT_EQ(dlg.alerts.back(), T(39905));
        EXPECT_EQ(Item(CDlgDevUpgrade::kPath), L"");
        EXPECT_EQ(dlg.GetListKind(), kind);
    }

    HANDLE sample = CreateFileW(Sample(L"MDVR_V3.9.1.crc"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(sample, INVALID_HANDLE_VALUE);
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(sample, &bytes[0], 4096, &read, nullptr);
    CloseHandle(sample);
    ASSERT_EQ(read, 4096u);
    const struct {
        const char* name;
        std::string written;
    } cases[] = {{"cut", bytes.substr(0, 100)}, {"grown", bytes + std::string(100, 'x')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = temp.File(L"MDVR_V3.9.1.crc");
        TempFolder::WriteFile(path, bytes);
        Choose(path.c_str());
        ASSERT_EQ(dlg.GetListKind(), 1);
        dlg.AddDevices(3, mdvr[0].nId);
        TempFolder::WriteFile(path, c.written);
        const size_t alerts = dlg.alerts.size();
        const int sends = platform->ConfigFiles().SendConnections();
        Press();
        EXPECT_FALSE(dlg.IsUploading());
        ASSERT_EQ(dlg.alerts.size(), alerts + 1);
        EXPECT_EQ(dlg.alerts.back(), T(39938));
        EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
        EXPECT_TRUE(BrowseEnabled());
        Pump();
        EXPECT_EQ(platform->ConfigFiles().SendConnections(), sends);
    }
}

TEST_F(DevUpgrade, TheInformationDialogReadsEachStatusSwitch)
{
    const auto online = Pick(1, true, 1), offline = Pick(1, false, 1);
    ASSERT_TRUE(!online.empty() && !offline.empty());
    const std::vector<CFakeFleet::Vehicle> vehicles = fleet->Vehicles();
    size_t index = 0;
    while (vehicles[index].nId != online[0].nId)
        ++index;
    const std::string version = CFakeConfigDevice(online[0], index).SoftwareVersion();
    ASSERT_FALSE(version.empty());

    CDlgDevInfo info;
    ASSERT_TRUE(info.Create(CDlgDevInfo::IDD, nullptr));
    info.ShowWindow(SW_SHOW);
    auto text = [&](int id) {
        CString t;
        info.GetDlgItemText(id, t);
        return std::wstring(static_cast<LPCWSTR>(t));
    };
    CDevBase* device = CDevStore::GetInstance().FindById(online[0].nId);
    ASSERT_NE(device, nullptr);
    const struct {
        const char* fault;
        const wchar_t* disks;
        int rows;
    } cases[] = {{"normal", L"2", 2}, {"disks127", L"127", 8}};
    for (const auto& c : cases) {
        ASSERT_TRUE(platform->SetDeviceFault(online[0].idno, c.fault));
        info.FillFromDevice(device);
        EXPECT_EQ(text(CDlgDevInfo::kStatusLine), T(39803));
        ASSERT_TRUE(PumpUntil([&] { return text(CDlgDevInfo::kStatusLine) == T(39804); })) << c.fault;
        EXPECT_EQ(text(1169), std::wstring(version.begin(), version.end()));
        EXPECT_EQ(text(1173), c.disks);
        EXPECT_EQ(info.GetDiskList().GetItemCount(), c.rows) << c.fault;
        EXPECT_EQ(std::wstring(info.GetDiskList().GetItemText(0, 1)), L"32.00");
        EXPECT_EQ(std::wstring(info.GetDiskList().GetItemText(0, 2)), L"12.34");
        EXPECT_EQ(info.GetChannelList().GetItemCount(), device->GetChannelCount());
        EXPECT_EQ(text(1164), T(63033));
        EXPECT_EQ(text(1189), T(39824));
        EXPECT_EQ(text(1134), std::wstring(online[0].idno.begin(), online[0].idno.end()));
    }
    platform->SetDeviceFault(online[0].idno, "normal");

    // An offline device: the failure and its code; the status part stays empty.
    CDevBase* away = CDevStore::GetInstance().FindById(offline[0].nId);
    ASSERT_NE(away, nullptr);
    info.FillFromDevice(away);
    ASSERT_TRUE(PumpUntil([&] { return text(CDlgDevInfo::kStatusLine) != T(39803); }));
    EXPECT_EQ(text(CDlgDevInfo::kStatusLine), T(39805) + T(GetResultCodeTextId(23)));
    EXPECT_EQ(text(1169), L"");
    EXPECT_EQ(info.GetDiskList().GetItemCount(), 0);

    // A dropped single device is shown; a group, or fewer than eight bytes, is not.
    const int32_t group[] = {2, 1};
    const int32_t shortBlock[] = {3};
    const int32_t single[] = {3, online[0].nId};
    LRESULT over = 0;
    EXPECT_EQ(Drop(group, sizeof group, info, &over), 0);
    EXPECT_EQ(over, DROPEFFECT_NONE);
    EXPECT_EQ(Drop(shortBlock, sizeof shortBlock, info, &over), 0);
    EXPECT_EQ(over, DROPEFFECT_NONE);
    EXPECT_EQ(text(1134), std::wstring(offline[0].idno.begin(), offline[0].idno.end()));
    EXPECT_EQ(Drop(single, sizeof single, info, &over), 1);
    EXPECT_EQ(over, DROPEFFECT_COPY);
    EXPECT_EQ(text(1134), std::wstring(online[0].idno.begin(), online[0].idno.end()));
    ASSERT_TRUE(PumpUntil([&] { return text(CDlgDevInfo::kStatusLine) == T(39804); }));
    info.DestroyWindow();
}

TEST_F(DevUpgrade, ClosingDuringTheUploadAsksAndHidesKeepingTheRows)
{
    const auto mdvr = Pick(1, true, 1);
    ASSERT_EQ(mdvr.size(), 1u);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(HeldUpload(mdvr[0].nId, release));
    dlg.answer = IDCANCEL;
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsUploading());
    dlg.answer = IDOK;
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsUploading());
    EXPECT_EQ(dlg.Count(39922), 2u);
    EXPECT_EQ(Rows(), (std::vector<int>{mdvr[0].nId}));
    platform->ConfigFiles().Hold(CFakeConfigFiles::Stage::Receive, nullptr);
    SetEvent(release);
    // Stop flags cleared: the next press after the halted caption only makes the dialog idle again.
    Press();
    EXPECT_EQ(Item(CDlgDevUpgrade::kUpgrade), T(39908));
    EXPECT_TRUE(BrowseEnabled());
    EXPECT_FALSE(dlg.IsUploading());
    CloseHandle(release);
}

// The data server breaks a file's connection once past an offset: the library connects again, the
// server answers the second announcement with the offset its bytes reached, and the file arrives whole
// with one finished status and no failure.
TEST_F(DevUpgrade, AnUploadBrokenOnceResumesAtTheServersOffsetAndArrivesWhole)
{
    std::string answer;
    for (const char* bad : {"upload break", "upload break 0", "upload break x", "upload bend 5"}) {
        EXPECT_TRUE(platform->Command(bad, answer));
        EXPECT_EQ(answer, "upload refuse CODE | break OFFSET | normal") << bad;
    }
    struct Statuses {
        std::mutex mutex;
        std::vector<std::pair<int, int>> list;
        static void CALLBACK On(int kind, int code, void* user)
        {
            Statuses* self = static_cast<Statuses*>(user);
            std::lock_guard<std::mutex> g(self->mutex);
            self->list.push_back({kind, code});
        }
        std::vector<std::pair<int, int>> Ends()
        {
            std::lock_guard<std::mutex> g(mutex);
            std::vector<std::pair<int, int>> ends;
            for (const auto& s : list)
                if (s.first != 3)
                    ends.push_back(s);
            return ends;
        }
    };
    // Far more than one reception holds, so the break comes while the data still flows.
    std::string bytes(1500000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 4099) & 0xFF);
    TempFolder temp;
    const std::wstring path = temp.File(L"resumed.conf");
    TempFolder::WriteFile(path, bytes);

    CFakeConfigFiles& files = platform->ConfigFiles();
    const size_t offsetsBefore = files.UploadOffsets().size();
    const int connections = files.SendConnections();
    ASSERT_TRUE(platform->Command("upload break 5000", answer));
    EXPECT_EQ(answer, "");
    Statuses statuses;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_ULOpenDevParamFile(&h, std::string(path.begin(), path.end()).c_str()), 0);
    ASSERT_EQ(LINKDESK_ULSetUploadMsgCB(h, &statuses, &Statuses::On), 0);
    ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
    EXPECT_TRUE(PumpUntil([&] { return !statuses.Ends().empty(); }, 60000));
    EXPECT_EQ(statuses.Ends(), (std::vector<std::pair<int, int>>{{2, 0}}));
    uint32_t value = 0;
    char dest[260] = {0};
    EXPECT_EQ(LINKDESK_ULGetDestFileName(h, &value, dest), 0);
    EXPECT_EQ(LINKDESK_ULStopUpload(h), 0);
    EXPECT_EQ(LINKDESK_ULCloseUpload(h), 0);

    EXPECT_EQ(files.SendConnections(), connections + 2);  // one reconnect
    std::vector<uint32_t> offsets = files.UploadOffsets();
    offsets.erase(offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(offsetsBefore));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 0u);
    // Whole pieces past the break offset, short of the end.
    EXPECT_GT(offsets[1], 5000u);
    EXPECT_LT(offsets[1], bytes.size());
    EXPECT_EQ(offsets[1] % 4096, 0u);
    const std::string stored = files.Stored(dest);
    EXPECT_EQ(stored.size(), bytes.size());
    EXPECT_TRUE(stored == bytes);

    // Broken once: the next file goes through on one connection from its start.
    const std::wstring second = temp.File(L"second.conf");
    TempFolder::WriteFile(second, bytes.substr(0, 9000));
    Statuses again;
    ASSERT_EQ(LINKDESK_ULOpenDevParamFile(&h, std::string(second.begin(), second.end()).c_str()), 0);
    ASSERT_EQ(LINKDESK_ULSetUploadMsgCB(h, &again, &Statuses::On), 0);
    ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
    EXPECT_TRUE(PumpUntil([&] { return !again.Ends().empty(); }, 60000));
    EXPECT_EQ(again.Ends(), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(LINKDESK_ULGetDestFileName(h, &value, dest), 0);
    EXPECT_EQ(LINKDESK_ULCloseUpload(h), 0);
    EXPECT_EQ(files.SendConnections(), connections + 3);
    EXPECT_EQ(files.UploadOffsets().back(), 0u);
    EXPECT_TRUE(files.Stored(dest) == bytes.substr(0, 9000));
}
