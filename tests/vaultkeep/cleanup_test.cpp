// The cleanup over real folders on drive letters of the test's own, their space scripted: whole days of
// the recorder's files go oldest first across drives, within a week of the oldest, until 1 GiB is
// freed; folders at other depths, files and links the recorder did not make, today's recordings and
// drives that do not answer stay untouched.
#include <algorithm>
#include "civaultkeepapp.h"
#include "testdrive.h"
#include "vaultfixture.h"
#include "vaultkeepres.h"
#include "vaultmessage.h"
#include "testclock.h"
#include "waitfor.h"

namespace {

using namespace testtree;
const uint64_t kMiB = 1ull << 20;

// The day the cleanup takes as today in these tests, and its folder's name as the recorder writes it.
const SYSTEMTIME kToday = {2024, 6, 6, 7, 9, 30, 0, 0};
const wchar_t kTodayFolder[] = L"2024-06-07";
const wchar_t kTodayFile[] = L"20240607-100000-CH01-0.tdrec";

// The recorder's name for the n-th file of a day folder "YYYY-MM-DD".
std::wstring RecName(const std::wstring& day, int n)
{
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + L"-100000-CH01-0" +
           (n ? L"_" + std::to_wstring(n) : std::wstring()) + L".tdrec";
}

// Free room of the two test drives whose spare room over the default reserve is 2560 + 2559 MB: one
// short of the floor. Alone, a drive with kShortAloneMB free is as short.
const uint32_t kShortFirstMB = 1024 + 2560;
const uint32_t kShortSecondMB = 1024 + 2559;
const uint32_t kShortAloneMB = 1024 + 5119;

class VaultCleanupTest : public VaultTableTest {
protected:
    void SetUp() override
    {
        VaultTableTest::SetUp();
        SetVaultMessageObserver([this](int id) {
            CAutoLock guard(&m_messageLock);
            m_messages.push_back(id);
        });
        ASSERT_TRUE(m_first.IsReady() && m_second.IsReady()) << "no test drive letters";
        CIDiskCtrl::SetToday(&kToday);
        // Spare room 1 MB short of the floor: every pass cleans, and any recording can make it up.
        m_drives.Set({Fixed(m_first.Letter(), kShortFirstMB), Fixed(m_second.Letter(), kShortSecondMB)});
    }
    void TearDown() override
    {
        // A notice's thread still showing it would call a gone observer.
        WaitFor([] { return VaultNoticesOpen() == 0; });
        SetVaultMessageObserver(nullptr);
        CIDiskCtrl::SetToday(nullptr);
        VaultTableTest::TearDown();
    }
    CIDiskCtrl* Table()
    {
        CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
        ctrl->ScanDrives();
        EXPECT_TRUE(ctrl->SetDelPath(L"rec"));
        return ctrl;
    }
    size_t Messages(int id)
    {
        CAutoLock guard(&m_messageLock);
        return std::count(m_messages.begin(), m_messages.end(), id);
    }
    // The recorder's day folder rec\user\<device>\<day> with recordings of the given MiB, made at the
    // given day and hour of May 2024.
    std::wstring Day(const CTestDrive& drive, const wchar_t* device, const wchar_t* day, std::vector<uint64_t> mib,
                     int mayDay, int hour = 10)
    {
        std::wstring folder = drive.Root() + L"rec\\user\\" + device + L"\\" + day;
        MakeFolders(folder);
        int n = 0;
        for (uint64_t size : mib)
            MakeRecording(folder + L"\\" + RecName(day, n++), size * kMiB);
        SetFolderTime(folder, 2024, 5, mayDay, hour);
        return folder;
    }
    void Clear()
    {
        for (const CTestDrive* drive : {&m_first, &m_second})
            for (const wchar_t* top : {L"rec", L"rec2"})
                EXPECT_TRUE(RemoveTreeWithLinks(drive->Root() + top));
    }

    CTestDrive m_first;
    CTestDrive m_second;
    CLock m_messageLock;
    std::vector<int> m_messages;
};

struct DayFolder {
    int drive;  // 0: the first test drive, 1: the second
    const wchar_t* device;
    const wchar_t* day;
    std::vector<uint64_t> mib;
    int mayDay, hour;
    bool gone;
};

// A test drive as the scan finds it.
struct DriveScript {
    UINT type;
    uint32_t freeMB;
    DWORD error;  // non-zero: its space query fails with it
};
const DriveScript kShortFirst = {DRIVE_FIXED, kShortFirstMB, 0};  // together one MB short: every pass cleans
const DriveScript kShortSecond = {DRIVE_FIXED, kShortSecondMB, 0};
const DriveScript kShortAlone = {DRIVE_FIXED, kShortAloneMB, 0};  // alone one MB short

struct PassCase {
    const char* name;
    std::vector<DayFolder> folders;
    DriveScript first, second;
    bool secondChecked;    // DISK_<second>=1 in the settings before the scan
    bool secondVanishes;   // the second letter is gone after the scan
    uint32_t reserve;      // 0: the default reserve
    int passes;            // passes in a row, any notice's box closed after each
    bool minuteLater;      // then two passes once a drive has not answered for the wait
    // The texts shown, in order. The scripted room never grows: once the days are gone and it is still
    // short, the warning comes.
    std::vector<int> told;
};

TEST_F(VaultCleanupTest, OnePassTakesWholeDaysOldestFirstUntilAGibibyteWithinAWeek)
{
    const uint32_t spareEach = 4000;  // 2 x 2976 MB over the reserve: enough while both answer
    const DriveScript roomy = {DRIVE_FIXED, spareEach, 0};
    const DriveScript silentCard = {DRIVE_REMOVABLE, 0, ERROR_NOT_READY};
    PassCase cases[] = {
        // 600 MiB on 2024-05-01 of both drives: the next day goes too; then 1200 MiB are freed and the third stays.
        {"the next day while less than 1 GiB was freed",
         {{0, L"dev1", L"2024-05-01", {300}, 1, 10, true},
          {1, L"dev2", L"2024-05-01", {300}, 1, 11, true},
          {0, L"dev1", L"2024-05-02", {300}, 2, 10, true},
          {1, L"dev2", L"2024-05-02", {300}, 2, 11, true},
          {0, L"dev1", L"2024-05-03", {300}, 3, 10, false},
          {1, L"dev2", L"2024-05-03", {300}, 3, 11, false}},
         kShortFirst, kShortSecond, false, false, 0, 1, false, {}},
        {"a day of 1 GiB or more is all",
         {{0, L"dev1", L"2024-05-01", {600, 600}, 1, 10, true},
          {1, L"dev2", L"2024-05-01", {10}, 1, 12, true},
          {1, L"dev2", L"2024-05-02", {10}, 2, 10, false}},
         kShortFirst, kShortSecond, false, false, 0, 1, false, {}},
        {"more than a week after the oldest stays",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true},
          {1, L"dev1", L"2024-05-20", {10}, 20, 10, false},
          {1, L"dev1", L"2024-05-08", {10}, 8, 9, true}},
         kShortFirst, kShortSecond, false, false, 0, 1, false, {}},
        {"more than a week after the oldest stays when the oldest is walked last",
         {{0, L"dev1", L"2024-05-20", {10}, 20, 10, false},
          {1, L"dev1", L"2024-05-01", {10}, 1, 10, true},
          {1, L"dev1", L"2024-05-08", {10}, 8, 9, true}},
         kShortFirst, kShortSecond, false, false, 0, 1, false, {}},
        {"a drive that vanished is not measured, never full",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, false}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         roomy, roomy, false, true, 0, 1, false, {}},
        {"a drive gone for long is told once and the pass decides on the other",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         kShortAlone, roomy, false, true, 0, 2, true, {IDS_DRIVES_UNMEASURED, IDS_CLEANUP_HELD}},
        {"a checked drive that never answers holds the passes only for a while",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         kShortAlone, silentCard, true, false, 0, 2, true, {IDS_DRIVES_UNMEASURED, IDS_CLEANUP_HELD}},
        {"a card reader is not recorded on unless checked",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         kShortAlone, silentCard, false, false, 0, 1, false, {}},
        // Asked before the first pass of a start deletes: nothing goes.
        {"a reserve over the free room stops deleting at the warning",
         {{0, L"dev1", L"2024-05-01", {600, 600}, 1, 10, false},
          {0, L"dev1", L"2024-05-02", {600, 600}, 2, 10, false},
          {0, L"dev1", L"2024-05-03", {600, 600}, 3, 10, false}},
         kShortFirst, kShortSecond, false, false, 20000, 4, false, {IDS_CLEANUP_HELD}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(SettingsFile().c_str());
        if (c.secondChecked)
            WriteSettings({CDiskConfig::LetterKey(L"DISK_", m_second.Letter()) + L"=1"});
        m_drives.Set({{m_first.Letter(), c.first.type, 500000, c.first.freeMB, c.first.error},
                      {m_second.Letter(), c.second.type, 500000, c.second.freeMB, c.second.error}});
        {
            CAutoLock guard(&m_messageLock);
            m_messages.clear();
        }
        std::vector<std::wstring> paths;
        for (const DayFolder& f : c.folders)
            paths.push_back(Day(f.drive ? m_second : m_first, f.device, f.day, f.mib, f.mayDay, f.hour));
        FrozenTestClock clock;
        CIDiskCtrl* ctrl = Table();
        if (c.reserve)
            ctrl->SetSpaceSettings(c.reserve, 1);
        if (c.secondVanishes)
            m_drives.Remove(m_second.Letter());
        for (int pass = 0; pass < c.passes; ++pass) {
            ctrl->RunCleanupPass();
            EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
        }
        if (c.minuteLater) {
            TestClock::Advance(CIDiskCtrl::kUnmeasuredWaitMs);
            ctrl->RunCleanupPass();
            ctrl->RunCleanupPass();
            EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
        }
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(Exists(paths[i] + L"\\" + RecName(c.folders[i].day, 0)), !c.folders[i].gone)
                << c.folders[i].day << "\n"
                << TempFolder::Listing(m_first.Root()) << TempFolder::Listing(m_second.Root());
        {
            CAutoLock guard(&m_messageLock);
            EXPECT_EQ(m_messages, c.told);
        }
        Clear();
        CIDiskCtrl::Release();
    }
    // The notice names the drives it is about.
    EXPECT_TRUE(Logged(std::wstring(L"[") + m_second.Letter() + L":] not measured for 60 s, left out")) << LogText();
}

// The same with the system's answers about real drive letters of the prefix: the second letter unlinked
// before the start and linked again later. Both letters lie on one host folder's disk; the reserve leaves
// each 3800 MB of spare room, so the first alone is short of the floor and both together are not.
TEST_F(VaultCleanupTest, ARealLetterUnpluggedBeforeTheStartIsWaitedForAndUsedOnceBack)
{
    CIDiskCtrl::SetDriveQuery(nullptr);
    const wchar_t p = m_first.Letter(), q = m_second.Letter();
    WriteSettings({CDiskConfig::LetterKey(L"DISK_", p) + L"=1", CDiskConfig::LetterKey(L"DISK_", q) + L"=1"});
    ULARGE_INTEGER available = {};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(m_first.Root().c_str(), &available, nullptr, nullptr));
    const uint64_t freeMB = available.QuadPart >> 20;
    if (freeMB < 1024 + 3800 + 2000)
        GTEST_SKIP() << "the host's disk has " << freeMB << " MB free";
    const uint32_t reserve = static_cast<uint32_t>(freeMB - 3800);
    const std::wstring d1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1) + L"\\" + RecName(L"2024-05-01", 0);
    const std::wstring d2 = Day(m_first, L"dev1", L"2024-05-02", {10}, 2) + L"\\" + RecName(L"2024-05-02", 0);
    ASSERT_TRUE(m_second.Unplug());
    FrozenTestClock clock;
    CIDiskCtrl* ctrl = Table();
    ctrl->SetSpaceSettings(reserve, 1);
    EXPECT_EQ(TableText(ctrl).find(std::string(1, static_cast<char>(q)) + "1") != std::string::npos, true)
        << TableText(ctrl);
    ctrl->RunCleanupPass();
    EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
    EXPECT_TRUE(Exists(d1)) << LogText();
    EXPECT_TRUE(Exists(d2));
    TestClock::Advance(30000);
    ASSERT_TRUE(m_second.Plug());
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(d1)) << LogText();
    EXPECT_TRUE(Exists(d2));
    wchar_t letter = 0;
    EXPECT_TRUE(ctrl->GetFirstValidDisk(q, letter));
    EXPECT_EQ(letter, q);
    EXPECT_EQ(Messages(IDS_DRIVES_UNMEASURED) + Messages(IDS_CLEANUP_HELD), 0u);
    EXPECT_TRUE(Logged(std::wstring(L"Disk[") + q + L"] answers again")) << LogText();
    CIDiskCtrl::Release();
    CIDiskCtrl::SetDriveQuery(&m_drives);
}

// What a tree under the cleanup folder holds, and whether the pass must take it.
struct Entry {
    enum Kind { Recording, OtherFile, ReadOnly, InUse, Folder };
    Kind kind;
    const wchar_t* path;  // below the first test drive's root
    bool gone;
};

struct HostileCase {
    const char* name;
    std::vector<Entry> entries;
    const wchar_t* folderLink;   // a link made at this path (below the first drive's root) ...
    const wchar_t* linkTarget;   // ... to this one
};

TEST_F(VaultCleanupTest, APassTakesOnlyTheRecordersFilesOfOldDaysAtTheRecordersDepth)
{
    // Folders below rec\ the first drive holds; the day folders are dated 2024-05-01 (the oldest day)
    // on, each made at its own day, so one pass takes them all (far less than 1 GiB).
    std::vector<std::wstring> owned;  // texts the entries point into
    auto at = [&](const std::wstring& text) {
        owned.push_back(text);
        return owned.back().c_str();
    };
    owned.reserve(64);
    const HostileCase cases[] = {
        {"a device numbered like a day keeps today's recordings",
         {{Entry::Recording, L"rec\\user\\2024-05-01\\2024-06-07\\20240607-100000-CH01-0.tdrec", false},
          {Entry::Recording, at(L"rec\\user\\2024-05-01\\2024-05-02\\20240502-100000-CH01-0.tdrec"), true},
          {Entry::Folder, L"rec\\user\\2024-05-01", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH02-1.tdrec", true}},
         nullptr, nullptr},
        {"a login named like a day is not a day",
         {{Entry::Recording, L"rec\\2024-05-01\\dev1\\2024-05-02\\20240502-100000-CH01-0.tdrec", true},
          {Entry::Folder, L"rec\\2024-05-01\\dev1", false}},
         nullptr, nullptr},
        {"recordings lying at the device depth or below a day stay",
         {{Entry::Recording, L"rec\\user\\2024-05-01\\20240501-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-02\\20240502-100000-CH01-0.tdrec", true},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-02\\2024-05-01\\20240501-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\2024-05-03\\20240503-100000-CH01-0.tdrec", false}},
         nullptr, nullptr},
        {"files the recorder did not write stay, and their day with them",
         {{Entry::OtherFile, L"rec\\user\\dev1\\2024-05-02\\notes.txt", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-02\\20240502-100000-CH01-0.tdrec", true},
          {Entry::OtherFile, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240504-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH01-0.mp4", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-04\\20240504-100000-CH01-0_3.tdrec", true}},
         nullptr, nullptr},
        {"read-only recordings and one in use stay, the rest of their day goes",
         {{Entry::ReadOnly, L"rec\\user\\dev1\\2024-05-02\\20240502-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-02\\20240502-110000-CH01-0.tdrec", true},
          {Entry::InUse, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240503-110000-CH01-0.tdrec", true}},
         nullptr, nullptr},
        {"a day folder that is a link leads to data that stays",
         {{Entry::Recording, L"rec2\\2024-05-01\\20240501-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH01-0.tdrec", true}},
         L"rec\\user\\dev1\\2024-05-01", L"rec2\\2024-05-01"},
        {"a device folder that is a link is not entered",
         {{Entry::Recording, L"rec2\\2024-05-01\\20240501-100000-CH01-0.tdrec", false},
          {Entry::Recording, L"rec\\user\\dev1\\2024-05-03\\20240503-100000-CH01-0.tdrec", true}},
         L"rec\\user\\dev2", L"rec2"},
        {"a cleanup folder that is a link is someone else's",
         {{Entry::Recording, L"rec2\\user\\dev1\\2024-05-02\\20240502-100000-CH01-0.tdrec", false}},
         L"rec", L"rec2"},
    };
    CIDiskCtrl::SetDriveQuery(&m_drives);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring root = m_first.Root();
        std::vector<HANDLE> open;
        for (const Entry& e : c.entries) {
            std::wstring path = root + e.path;
            if (e.kind == Entry::Folder) {
                MakeFolders(path);
                continue;
            }
            MakeFolders(path.substr(0, path.rfind(L'\\')));
            if (e.kind == Entry::OtherFile)
                MakeFile(path, kMiB);
            else
                MakeRecording(path, kMiB);
            if (e.kind == Entry::ReadOnly)
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
            if (e.kind == Entry::InUse)
                open.push_back(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                             nullptr));
        }
        if (c.folderLink) {
            const std::wstring link = root + c.folderLink;
            MakeFolders(link.substr(0, link.rfind(L'\\')));
            ASSERT_TRUE(MakeFolderLink(link, root + c.linkTarget));
        }
        // Each day folder made at its own day; the linked ones at the oldest of all.
        for (int mayDay = 1; mayDay <= 4; ++mayDay) {
            wchar_t name[16];
            _snwprintf(name, 15, L"2024-05-%02d", mayDay);
            name[15] = 0;
            for (const Entry& e : c.entries) {
                std::wstring path = root + e.path;
                size_t found = path.find(name);
                if (found != std::wstring::npos)
                    SetFolderTime(path.substr(0, found + 10), 2024, 5, mayDay, 10);
            }
        }
        Table()->RunCleanupPass();
        for (const Entry& e : c.entries)
            EXPECT_EQ(Exists(root + e.path), !e.gone)
                << std::string(e.path, e.path + wcslen(e.path)) << "\n"
                << TempFolder::Listing(root);
        for (HANDLE file : open)
            ::CloseHandle(file);
        for (const Entry& e : c.entries)
            ::SetFileAttributesW((root + e.path).c_str(), FILE_ATTRIBUTE_NORMAL);
        Clear();
        CIDiskCtrl::Release();
        CIDiskCtrl::SetDriveQuery(&m_drives);
    }
}

TEST_F(VaultCleanupTest, NothingGoesWithoutAutoDeleteOrWithEnoughRoomOrOnADisabledDrive)
{
    std::wstring p1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    const std::wstring file = p1 + L"\\" + RecName(L"2024-05-01", 0);
    CIDiskCtrl* ctrl = Table();
    ctrl->SetSpaceSettings(1024, 0);
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(file));

    ctrl->SetSpaceSettings(1024, 1);
    m_drives.SetFree(m_first.Letter(), 4000);
    m_drives.SetFree(m_second.Letter(), 4000);  // 2 x 2976 MB spare
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(file));

    m_drives.SetFree(m_first.Letter(), 1500);
    m_drives.SetFree(m_second.Letter(), 1500);
    DiskEntry off = {m_first.Letter(), 0, 0, 0, 0, 0};
    ctrl->SetEnabledFlags({off});
    ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(file));
}

TEST_F(VaultCleanupTest, ADriveThatCannotBeMeasuredIsNeverCountedAsFull)
{
    // The second drive carries the spare room; while it does not answer, nothing goes anywhere.
    m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 90000)});
    std::wstring p1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    std::wstring p2 = Day(m_second, L"dev1", L"2024-05-02", {10}, 2);
    CIDiskCtrl* ctrl = Table();
    m_drives.SetError(m_second.Letter(), ERROR_NOT_READY);
    for (int pass = 0; pass < 2; ++pass)
        ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\" + RecName(L"2024-05-01", 0)));
    EXPECT_TRUE(Exists(p2 + L"\\" + RecName(L"2024-05-02", 0)));
    EXPECT_TRUE(Logged(L"could not be measured")) << LogText();
    // Answering again and short of room (by 1 MB, with the first drive's 476 spare): the oldest day goes.
    m_drives.SetError(m_second.Letter(), 0);
    m_drives.SetFree(m_second.Letter(), 1024 + 5119 - 476);
    ctrl->RunCleanupPass();
    EXPECT_FALSE(Exists(p1));
}

TEST_F(VaultCleanupTest, RoomStillShortAfterADeletingPassHoldsUntilTheReserveOrTheRoomChanges)
{
    // The scripted room never grows: a reserve the recordings cannot make room for.
    m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 1500)});
    std::wstring d1 = Day(m_first, L"dev1", L"2024-05-01", {600, 600}, 1);
    std::wstring d2 = Day(m_first, L"dev1", L"2024-05-02", {600, 600}, 2);
    std::wstring d3 = Day(m_first, L"dev1", L"2024-05-03", {600, 600}, 3);
    const std::wstring first = d1 + L"\\" + RecName(L"2024-05-01", 0);
    const std::wstring second = d2 + L"\\" + RecName(L"2024-05-02", 0);
    CIDiskCtrl* ctrl = Table();
    auto pass = [&] {
        ctrl->RunCleanupPass();
        EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
    };
    // The first pass of a start asks before it deletes: held at once, warned.
    pass();
    EXPECT_TRUE(Exists(first));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 1u);
    EXPECT_TRUE(ctrl->IsCleanupHeld());

    // The warning was seen and closed: still held, through the same reserve saved again.
    pass();
    ctrl->SetSpaceSettings(1024, 1);
    pass();
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(ctrl->IsCleanupHeld());
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 1u);

    // Another reserve the recordings cannot make room for either: asked again before anything goes.
    ctrl->SetSpaceSettings(1100, 1);
    pass();
    EXPECT_TRUE(Exists(first));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 2u);

    // The room recovers: the hold ends; short again, a new spell deletes its one pass.
    m_drives.SetFree(m_first.Letter(), 9000);
    pass();
    EXPECT_FALSE(ctrl->IsCleanupHeld());
    EXPECT_TRUE(Exists(first));
    m_drives.SetFree(m_first.Letter(), 1500);
    pass();
    EXPECT_FALSE(Exists(d1));
    EXPECT_TRUE(Exists(second));
    EXPECT_TRUE(Exists(d3 + L"\\" + RecName(L"2024-05-03", 0)));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 2u);

    // A disk checked anew may bring the room: released, and asked again at the next pass.
    pass();
    EXPECT_TRUE(ctrl->IsCleanupHeld());
    EXPECT_TRUE(Exists(second));
    DiskEntry off = {m_second.Letter(), 0, 0, 0, 0, 0};
    ctrl->SetEnabledFlags({off});
    EXPECT_FALSE(ctrl->IsCleanupHeld());
}

// Each start of the library under a reserve the recordings cannot make room for: once the first start
// knows the warning state, no later start deletes a day (the hold is not kept across starts).
TEST_F(VaultCleanupTest, StartsUnderAReserveTheRecordingsCannotMakeDeleteNothing)
{
    WriteSettings({CDiskConfig::LetterKey(L"DISK_", m_second.Letter()) + L"=0"});
    m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 1500)});
    const wchar_t* const days[] = {L"2024-05-01", L"2024-05-02", L"2024-05-03", L"2024-05-04"};
    std::vector<std::wstring> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(Day(m_first, L"dev1", days[i], {600, 600}, i + 1) + L"\\" + RecName(days[i], 0));
    auto left = [&] {
        std::string kept;
        for (int i = 0; i < 4; ++i)
            kept += Exists(files[static_cast<size_t>(i)]) ? '1' : '0';
        return kept;
    };
    std::vector<std::string> afterStart;
    for (int start = 0; start < 3; ++start) {
        CIDiskCtrl::Release();
        CIDiskCtrl* ctrl = Table();
        ctrl->SetSpaceSettings(20000, 1);
        for (int pass = 0; pass < 3; ++pass) {
            ctrl->RunCleanupPass();
            EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
        }
        EXPECT_TRUE(ctrl->IsCleanupHeld()) << start;
        afterStart.push_back(left());
    }
    EXPECT_EQ(afterStart[1], afterStart[0]);
    EXPECT_EQ(afterStart[2], afterStart[0]);
    EXPECT_EQ(afterStart[0], "1111") << "asked before the first pass deletes";
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 3u) << "the warning once a start";
}

// A checked drive unplugged when the library starts is in the table, not measured: no pass deletes
// while it may come back, the operator is told once it stayed away, and once back it is measured and
// recorded on. A letter that appears later is taken at the next pass.
TEST_F(VaultCleanupTest, ACheckedDriveAwayAtTheStartIsWaitedForAndUsedOnceBack)
{
    const wchar_t p = m_first.Letter(), q = m_second.Letter();
    WriteSettings({CDiskConfig::LetterKey(L"DISK_", p) + L"=1", CDiskConfig::LetterKey(L"DISK_", q) + L"=1"});
    // The first drive alone is short of the floor by 1 MB, both together are not.
    const ScriptedDrive first = Fixed(p, kShortAloneMB), second = Fixed(q, 4000);
    const std::wstring d1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1) + L"\\" + RecName(L"2024-05-01", 0);
    const std::wstring d2 = Day(m_first, L"dev1", L"2024-05-02", {10}, 2) + L"\\" + RecName(L"2024-05-02", 0);
    for (bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "back within the minute" : "away for the minute");
        CIDiskCtrl::Release();
        {
            CAutoLock guard(&m_messageLock);
            m_messages.clear();
        }
        FrozenTestClock clock;
        m_drives.Set({first});
        CIDiskCtrl* ctrl = Table();
        const std::string table = TableText(ctrl);
        EXPECT_EQ(table, std::string(1, static_cast<char>(p)) + "1" + std::string(1, static_cast<char>(q)) + "1");
        ctrl->RunCleanupPass();
        EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
        EXPECT_TRUE(Exists(d1));
        EXPECT_TRUE(Exists(d2));
        TestClock::Advance(CIDiskCtrl::kUnmeasuredWaitMs - 1000);
        ctrl->RunCleanupPass();
        EXPECT_TRUE(Exists(d1));
        if (comesBack) {
            // Plugged in again, and a letter never seen before appears: both measured and used.
            const wchar_t fresh = L'K';
            m_drives.Set({first, second, Fixed(fresh, 9000)});
            TestClock::Advance(2000);
            ctrl->RunCleanupPass();
            EXPECT_TRUE(Exists(d1));
            EXPECT_TRUE(Exists(d2));
            wchar_t letter = 0;
            EXPECT_TRUE(ctrl->GetFirstValidDisk(q, letter));
            EXPECT_EQ(letter, q);
            EXPECT_EQ(ctrl->IsDiskWrite(fresh), 0);
            letter = 0;
            EXPECT_TRUE(ctrl->GetFirstValidDisk(fresh, letter));
            EXPECT_EQ(letter, fresh);
            uint32_t total = 0, free = 0;
            int use = 0;
            ctrl->GetDiskState(q, total, free, use);
            EXPECT_EQ(free, 4000u);
            CAutoLock guard(&m_messageLock);
            EXPECT_TRUE(m_messages.empty());
        } else {
            // Told once; then the first drive decides alone and its days go.
            TestClock::Advance(2000);
            ctrl->RunCleanupPass();
            ctrl->RunCleanupPass();
            EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
            EXPECT_FALSE(Exists(d1));
            EXPECT_FALSE(Exists(d2));
            EXPECT_EQ(Messages(IDS_DRIVES_UNMEASURED), 1u);
            EXPECT_TRUE(Logged(std::wstring(L"[") + q + L":] not measured for 60 s, left out")) << LogText();
        }
    }
}

TEST_F(VaultCleanupTest, ARoomTheRecordingsLeftCanMakeIsDeletedForWithoutAWarning)
{
    // 4644 MB short on the first drive after its spare 476, 476 more from the second: the days left
    // on the first make it up, though each pass frees only one of them.
    m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 1500)});
    std::wstring d1 = Day(m_first, L"dev1", L"2024-05-01", {3000, 3000}, 1);
    std::wstring d2 = Day(m_first, L"dev1", L"2024-05-02", {3000, 3000}, 2);
    std::wstring d3 = Day(m_first, L"dev1", L"2024-05-03", {3000, 3000}, 3);
    CIDiskCtrl* ctrl = Table();
    for (int pass = 0; pass < 3; ++pass)
        ctrl->RunCleanupPass();
    EXPECT_FALSE(Exists(d1));
    EXPECT_FALSE(Exists(d2));
    EXPECT_FALSE(Exists(d3));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 0u);
}

TEST_F(VaultCleanupTest, WhatCanBeFreedIsTheFreeRoomAndTheRecordingsAPassMayDelete)
{
    Day(m_first, L"dev1", L"2024-05-01", {1000, 1000}, 1);
    Day(m_first, L"dev2", L"2024-05-02", {1000}, 2);
    // Not the cleanup's: today's recordings, a read-only one, another file, a day on an unchecked drive.
    std::wstring current = m_first.Root() + L"rec\\user\\dev1\\" + kTodayFolder;
    MakeFolders(current);
    MakeRecording(current + L"\\" + kTodayFile, 5000 * kMiB);
    std::wstring kept = Day(m_first, L"dev1", L"2024-05-03", {}, 3);
    MakeRecording(kept + L"\\" + RecName(L"2024-05-03", 0), 5000 * kMiB);
    ::SetFileAttributesW((kept + L"\\" + RecName(L"2024-05-03", 0)).c_str(), FILE_ATTRIBUTE_READONLY);
    MakeFile(kept + L"\\notes.txt", 5000 * kMiB);
    Day(m_second, L"dev1", L"2024-05-01", {5000}, 1);
    WriteSettings({CDiskConfig::LetterKey(L"DISK_", m_first.Letter()) + L"=1",
                   CDiskConfig::LetterKey(L"DISK_", m_second.Letter()) + L"=0"});
    m_drives.Set({Fixed(m_first.Letter(), 6000), Fixed(m_second.Letter(), 6000)});
    CIDiskCtrl* ctrl = Table();
    // 6000 MB free and 3000 MB of recordings: a reserve up to 3880 keeps 5120 MB spare.
    uint64_t most = 0;
    EXPECT_TRUE(ctrl->CanFreeForReserve(3880));
    EXPECT_FALSE(ctrl->CanFreeForReserve(3881, nullptr, &most));
    EXPECT_EQ(most, 9000u);
    // The second drive checked in the panel: its free room and its day count too, each over the reserve.
    const std::vector<wchar_t> both = {m_first.Letter(), m_second.Letter()};
    EXPECT_TRUE(ctrl->CanFreeForReserve(7440, &both));
    EXPECT_FALSE(ctrl->CanFreeForReserve(7441, &both, &most));
    EXPECT_EQ(most, 20000u);
    ::SetFileAttributesW((kept + L"\\" + RecName(L"2024-05-03", 0)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(VaultCleanupTest, AutoDeleteSwitchedOffStopsTheNextPassAtOnce)
{
    std::wstring p1 = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    ASSERT_EQ(VAULTKEEP_SetDelPath(L"rec"), 0);
    EXPECT_EQ(VAULTKEEP_SetDiskNoSpaceOperateType(0), 0);
    CIDiskCtrl::Instance()->RunCleanupPass();
    EXPECT_TRUE(Exists(p1 + L"\\" + RecName(L"2024-05-01", 0)));
}

TEST_F(VaultCleanupTest, TodaysFolderSurvivesWhenItIsAllThatIsLeft)
{
    std::wstring old = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    std::wstring current = m_first.Root() + L"rec\\user\\dev1\\" + kTodayFolder;
    MakeFolders(current);
    MakeRecording(current + L"\\" + kTodayFile, kMiB);
    SetFolderTime(current, 2024, 4, 1, 0);  // even when it looks oldest
    CIDiskCtrl* ctrl = Table();
    for (int pass = 0; pass < 3; ++pass) {
        ctrl->RunCleanupPass();
        WaitFor([] { return VaultNoticesOpen() == 0; });
    }
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(current + L"\\" + kTodayFile));
    // Nothing old is left to make room: held after the warning. Once released, each pass finds
    // nothing and says so once.
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 1u);
    ctrl->SetSpaceSettings(1025, 1);
    m_drives.SetFree(m_first.Letter(), 90000);
    ctrl->RunCleanupPass();
    m_drives.SetFree(m_first.Letter(), 1500);
    for (int pass = 0; pass < 3; ++pass)
        ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(current + L"\\" + kTodayFile));
    int lines = 0;
    for (const std::wstring& line : Log())
        lines += line.find(L"no day before") != std::wstring::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(VaultCleanupTest, APathTooLongForARecordIsSkippedNeverCut)
{
    // The day folder below a long device name: its path passes 259 characters, and cut there it
    // would name the device's folder "2".
    std::wstring device(245, L'd');
    std::wstring longDay = L"\\\\?\\" + m_first.Root() + L"rec\\user\\" + device + L"\\2024-05-01";
    std::wstring cutName = L"\\\\?\\" + m_first.Root() + L"rec\\user\\" + device + L"\\2";
    ASSERT_EQ(cutName.size() - 4, 259u);
    MakeFolders(cutName);
    MakeRecording(cutName + L"\\" + RecName(L"2024-05-01", 0), kMiB);
    MakeFolders(longDay);
    MakeRecording(longDay + L"\\" + RecName(L"2024-05-01", 0), kMiB);
    SetFolderTime(longDay, 2024, 5, 1, 0);
    std::wstring shortDay = Day(m_second, L"dev1", L"2024-05-02", {10}, 2);
    Table()->RunCleanupPass();
    EXPECT_TRUE(Exists(longDay + L"\\" + RecName(L"2024-05-01", 0)));
    EXPECT_TRUE(Exists(cutName + L"\\" + RecName(L"2024-05-01", 0)));
    EXPECT_FALSE(Exists(shortDay));
    TempFolder::RemoveTree(L"\\\\?\\" + m_first.Root() + L"rec\\user\\" + device + L"\\");
}

TEST_F(VaultCleanupTest, UnInitializeDuringAPassReturnsWithFilesLeft)
{
    const int files = 4000;
    const std::wstring day = L"2024-05-01";
    const std::wstring folder = m_first.Root() + L"rec\\user\\dev1\\" + day;
    MakeFolders(folder);
    // One of them of 1 MiB: the 1 MB the spare room lacks.
    for (int i = 0; i < files; ++i)
        MakeRecording(folder + L"\\" + RecName(day, i), i ? 0 : kMiB);
    SetFolderTime(folder, 2024, 5, 1, 0);
    auto count = [&] {
        int n = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW((folder + L"\\*.tdrec").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do
            ++n;
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return n;
    };
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    ASSERT_EQ(VAULTKEEP_SetDelPath(L"rec"), 0);
    CIDiskCtrl::Instance()->WakeCleanup();
    ASSERT_TRUE(WaitFor([&] { return count() < files; }));
    EXPECT_EQ(VAULTKEEP_UnInitialize(), 0);
    EXPECT_GT(count(), 0);
}

}  // namespace
