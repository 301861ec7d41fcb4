// The cleanup over real folders on drive letters of the test's own, their space scripted: whole days
// go oldest first across drives, within a week of the oldest, until 1 GiB is freed; what it must not
// touch stays.
#include "civaultkeepapp.h"
#include "testdrive.h"
#include "vaultfixture.h"
#include "waitfor.h"

namespace {

using namespace testtree;
const uint64_t kMiB = 1ull << 20;

class VaultCleanupTest : public VaultTableTest {
protected:
    void SetUp() override
    {
        VaultTableTest::SetUp();
        ASSERT_TRUE(m_first.IsReady() && m_second.IsReady()) << "no test drive letters";
        // Little spare room: every pass cleans.
        m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 1500)});
    }
    CIDiskCtrl* Table()
    {
        CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
        ctrl->ScanDrives();
        EXPECT_TRUE(ctrl->SetDelPath(L"rec"));
        return ctrl;
    }
    // A day folder below rec\<device>\ with files of the given MiB, made at the given day and hour of May 2024.
    std::wstring Day(const CTestDrive& drive, const wchar_t* device, const wchar_t* day, std::vector<uint64_t> mib,
                     int mayDay, int hour = 10)
    {
        std::wstring folder = drive.Root() + L"rec\\" + device + L"\\" + day;
        MakeFolders(folder);
        int n = 0;
        for (uint64_t size : mib)
            MakeFile(folder + L"\\" + std::to_wstring(n++) + L".rec", size * kMiB);
        SetFolderTime(folder, 2024, 5, mayDay, hour);
        return folder;
    }

    CTestDrive m_first;
    CTestDrive m_second;
};

struct DayFolder {
    int drive;  // 0: the first test drive, 1: the second
    const wchar_t* device;
    const wchar_t* day;
    std::vector<uint64_t> mib;
    int mayDay, hour;
    bool gone;
};

struct PassCase {
    const char* name;
    std::vector<DayFolder> folders;
};

TEST_F(VaultCleanupTest, OnePassTakesWholeDaysOldestFirstUntilAGibibyteWithinAWeek)
{
    const PassCase cases[] = {
        // 600 MiB on 2024-05-01 of both drives: the next day goes too; then 1200 MiB are freed and the third stays.
        {"the next day while less than 1 GiB was freed",
         {{0, L"dev1", L"2024-05-01", {300}, 1, 10, true},
          {1, L"dev2", L"2024-05-01", {300}, 1, 11, true},
          {0, L"dev1", L"2024-05-02", {300}, 2, 10, true},
          {1, L"dev2", L"2024-05-02", {300}, 2, 11, true},
          {0, L"dev1", L"2024-05-03", {300}, 3, 10, false},
          {1, L"dev2", L"2024-05-03", {300}, 3, 11, false}}},
        {"a day of 1 GiB or more is all",
         {{0, L"dev1", L"2024-05-01", {600, 600}, 1, 10, true},
          {1, L"dev2", L"2024-05-01", {10}, 1, 12, true},
          {1, L"dev2", L"2024-05-02", {10}, 2, 10, false}}},
        {"more than a week after the oldest stays",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true},
          {1, L"dev1", L"2024-05-20", {10}, 20, 10, false},
          {1, L"dev1", L"2024-05-08", {10}, 8, 9, true}}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> paths;
        for (const DayFolder& f : c.folders)
            paths.push_back(Day(f.drive ? m_second : m_first, f.device, f.day, f.mib, f.mayDay, f.hour));
        Table()->RunCleanupPass();
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(Exists(paths[i] + L"\\0.rec"), !c.folders[i].gone) << TempFolder::Listing(m_first.Root());
        TempFolder::RemoveTree(m_first.Root() + L"rec\\");
        TempFolder::RemoveTree(m_second.Root() + L"rec\\");
    }
}

TEST_F(VaultCleanupTest, NothingGoesWithoutAutoDeleteOrWithEnoughRoomOrOnADisabledDrive)
{
    std::wstring p1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    CIDiskCtrl* ctrl = Table();
    ctrl->SetSpaceSettings(1024, 0);
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\0.rec"));

    ctrl->SetSpaceSettings(1024, 1);
    m_drives.SetFree(m_first.Letter(), 4000);
    m_drives.SetFree(m_second.Letter(), 4000);  // 2 x 2976 MB spare
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\0.rec"));

    m_drives.SetFree(m_first.Letter(), 1500);
    m_drives.SetFree(m_second.Letter(), 1500);
    DiskEntry off = {m_first.Letter(), 0, 0, 0, 0, 0};
    ctrl->SetEnabledFlags({off});
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\0.rec"));
}

TEST_F(VaultCleanupTest, AutoDeleteSwitchedOffStopsTheNextPassAtOnce)
{
    std::wstring p1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    ASSERT_EQ(VAULTKEEP_SetDelPath(L"rec"), 0);
    EXPECT_EQ(VAULTKEEP_SetDiskNoSpaceOperateType(0), 0);
    CIDiskCtrl::Instance()->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\0.rec"));
}

TEST_F(VaultCleanupTest, TodaysFolderSurvivesWhenItIsAllThatIsLeft)
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    wchar_t today[16];
    _snwprintf(today, 15, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    today[15] = 0;
    std::wstring old = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    std::wstring current = m_first.Root() + L"rec\\dev1\\" + today;
    MakeFolders(current);
    MakeFile(current + L"\\0.rec", kMiB);
    SetFolderTime(current, 2024, 4, 1, 0);  // even when it looks oldest
    CIDiskCtrl* ctrl = Table();
    for (int pass = 0; pass < 3; ++pass)
        ctrl->RunCleanupPass();
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(current + L"\\0.rec"));
    int lines = 0;
    for (const std::wstring& line : Log())
        lines += line.find(L"CleanOldestDays") != std::wstring::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(VaultCleanupTest, LinksAreNeverEnteredAndWhatTheyLeadToStaysWhole)
{
    TempFolder outside;
    MakeFolders(outside.Path() + L"2024-04-01");
    MakeFile(outside.Path() + L"2024-04-01\\old.rec", kMiB);
    SetFolderTime(outside.Path() + L"2024-04-01", 2024, 4, 1, 0);
    MakeFile(outside.Path() + L"keep.rec", kMiB);

    std::wstring day = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    // A link among the devices leads to an older day; a link inside a day folder to whole other data.
    ASSERT_TRUE(
        MakeFolderLink(m_first.Root() + L"rec\\elsewhere", outside.Path().substr(0, outside.Path().size() - 1)));
    ASSERT_TRUE(MakeFolderLink(day + L"\\inside", outside.Path().substr(0, outside.Path().size() - 1)));
    SetFolderTime(day, 2024, 5, 1, 10);
    Table()->RunCleanupPass();
    EXPECT_FALSE(Exists(day + L"\\0.rec"));
    EXPECT_TRUE(Exists(outside.Path() + L"2024-04-01\\old.rec"));
    EXPECT_TRUE(Exists(outside.Path() + L"keep.rec"));
}

TEST_F(VaultCleanupTest, APathTooLongForARecordIsSkippedNeverCut)
{
    // The day folder below a long device name: its path passes 259 characters, and cut there it
    // would name the device's folder "2".
    std::wstring device(250, L'd');
    std::wstring longDay = L"\\\\?\\" + m_first.Root() + L"rec\\" + device + L"\\2024-05-01";
    std::wstring cutName = L"\\\\?\\" + m_first.Root() + L"rec\\" + device + L"\\2";
    ASSERT_EQ(cutName.size() - 4, 259u);
    MakeFolders(cutName);
    MakeFile(cutName + L"\\keep.rec", kMiB);
    MakeFolders(longDay);
    MakeFile(longDay + L"\\0.rec", kMiB);
    SetFolderTime(longDay, 2024, 5, 1, 0);
    std::wstring shortDay = Day(m_second, L"dev1", L"2024-05-02", {10}, 2);
    Table()->RunCleanupPass();
    EXPECT_TRUE(Exists(longDay + L"\\0.rec"));
    EXPECT_TRUE(Exists(cutName + L"\\keep.rec"));
    EXPECT_FALSE(Exists(shortDay));
    TempFolder::RemoveTree(L"\\\\?\\" + m_first.Root() + L"rec\\" + device + L"\\");
}

TEST_F(VaultCleanupTest, UnInitializeDuringAPassReturnsWithFilesLeft)
{
    const int folders = 8, files = 2500;
    for (int f = 0; f < folders; ++f) {
        std::wstring folder = m_first.Root() + L"rec\\dev1\\2024-05-01\\part" + std::to_wstring(f);
        MakeFolders(folder);
        for (int i = 0; i < files; ++i)
            MakeFile(folder + L"\\" + std::to_wstring(i) + L".rec", 0);
    }
    SetFolderTime(m_first.Root() + L"rec\\dev1\\2024-05-01", 2024, 5, 1, 0);
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    ASSERT_EQ(VAULTKEEP_SetDelPath(L"rec"), 0);
    const std::wstring first = m_first.Root() + L"rec\\dev1\\2024-05-01\\part0\\0.rec";
    CIDiskCtrl::Instance()->WakeCleanup();
    ASSERT_TRUE(WaitFor([&] { return !Exists(first); }));
    EXPECT_EQ(VAULTKEEP_UnInitialize(), 0);
    EXPECT_TRUE(Exists(m_first.Root() + L"rec\\dev1\\2024-05-01\\part" + std::to_wstring(folders - 1) + L"\\0.rec"));
}

}  // namespace
