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

std::wstring TodayText()
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    wchar_t today[16];
    _snwprintf(today, 15, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    today[15] = 0;
    return today;
}

// The recorder's name for the n-th file of a day folder "YYYY-MM-DD".
std::wstring RecName(const std::wstring& day, int n)
{
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + L"-100000-CH01-0" +
           (n ? L"_" + std::to_wstring(n) : std::wstring()) + L".tdrec";
}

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
        // Little spare room: every pass cleans.
        m_drives.Set({Fixed(m_first.Letter(), 1500), Fixed(m_second.Letter(), 1500)});
    }
    void TearDown() override
    {
        // A notice's thread still showing it would call a gone observer.
        WaitFor([] { return VaultNoticesOpen() == 0; });
        SetVaultMessageObserver(nullptr);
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
const DriveScript kShort = {DRIVE_FIXED, 1500, 0};  // little spare room: every pass cleans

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
         kShort, kShort, false, false, 0, 1, false, {}},
        {"a day of 1 GiB or more is all",
         {{0, L"dev1", L"2024-05-01", {600, 600}, 1, 10, true},
          {1, L"dev2", L"2024-05-01", {10}, 1, 12, true},
          {1, L"dev2", L"2024-05-02", {10}, 2, 10, false}},
         kShort, kShort, false, false, 0, 1, false, {}},
        {"more than a week after the oldest stays",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true},
          {1, L"dev1", L"2024-05-20", {10}, 20, 10, false},
          {1, L"dev1", L"2024-05-08", {10}, 8, 9, true}},
         kShort, kShort, false, false, 0, 1, false, {}},
        {"more than a week after the oldest stays when the oldest is walked last",
         {{0, L"dev1", L"2024-05-20", {10}, 20, 10, false},
          {1, L"dev1", L"2024-05-01", {10}, 1, 10, true},
          {1, L"dev1", L"2024-05-08", {10}, 8, 9, true}},
         kShort, kShort, false, false, 0, 1, false, {}},
        {"a drive that vanished is not measured, never full",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, false}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         roomy, roomy, false, true, 0, 1, false, {}},
        {"a drive gone for long is told once and the pass decides on the other",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         roomy, roomy, false, true, 0, 2, true, {IDS_DRIVES_UNMEASURED, IDS_CLEANUP_HELD}},
        {"a checked drive that never answers holds the passes only for a while",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         kShort, silentCard, true, false, 0, 2, true, {IDS_DRIVES_UNMEASURED, IDS_CLEANUP_HELD}},
        {"a card reader is not recorded on unless checked",
         {{0, L"dev1", L"2024-05-01", {10}, 1, 10, true}, {1, L"dev1", L"2024-05-02", {10}, 2, 10, false}},
         kShort, silentCard, false, false, 0, 1, false, {}},
        {"a reserve over the free room stops deleting at the warning",
         {{0, L"dev1", L"2024-05-01", {600, 600}, 1, 10, true},
          {0, L"dev1", L"2024-05-02", {600, 600}, 2, 10, false},
          {0, L"dev1", L"2024-05-03", {600, 600}, 3, 10, false}},
         kShort, kShort, false, false, 20000, 4, false, {IDS_CLEANUP_HELD}},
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
    const std::wstring today = TodayText();
    const std::wstring todayFile = RecName(today, 0);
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
         {{Entry::Recording, at(L"rec\\user\\2024-05-01\\" + today + L"\\" + todayFile), false},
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
    // Answering again and short of room: the oldest day goes.
    m_drives.SetError(m_second.Letter(), 0);
    m_drives.SetFree(m_second.Letter(), 1500);
    ctrl->RunCleanupPass();
    EXPECT_FALSE(Exists(p1));
}

TEST_F(VaultCleanupTest, RoomStillShortAfterADeletingPassHoldsUntilTheReserveOrTheRoomChanges)
{
    // The scripted room never grows: a reserve the recordings cannot make room for.
    std::wstring d1 = Day(m_first, L"dev1", L"2024-05-01", {600, 600}, 1);
    std::wstring d2 = Day(m_first, L"dev1", L"2024-05-02", {600, 600}, 2);
    std::wstring d3 = Day(m_first, L"dev1", L"2024-05-03", {600, 600}, 3);
    const std::wstring second = d2 + L"\\" + RecName(L"2024-05-02", 0);
    CIDiskCtrl* ctrl = Table();
    auto pass = [&] {
        ctrl->RunCleanupPass();
        EXPECT_TRUE(WaitFor([] { return VaultNoticesOpen() == 0; }));
    };
    pass();
    EXPECT_FALSE(Exists(d1));
    EXPECT_TRUE(Exists(second));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 0u);

    pass();
    EXPECT_TRUE(Exists(second));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 1u);
    EXPECT_TRUE(ctrl->IsCleanupHeld());

    // The warning was seen and closed: still held, through the same reserve saved again.
    pass();
    ctrl->SetSpaceSettings(1024, 1);
    pass();
    EXPECT_TRUE(Exists(second));
    EXPECT_TRUE(ctrl->IsCleanupHeld());

    // Another reserve the recordings cannot make room for either: asked again before anything goes.
    ctrl->SetSpaceSettings(1100, 1);
    pass();
    EXPECT_TRUE(Exists(second));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 2u);

    // The room recovers: the hold ends; short again, a new spell deletes its one pass.
    m_drives.SetFree(m_first.Letter(), 9000);
    pass();
    EXPECT_FALSE(ctrl->IsCleanupHeld());
    EXPECT_TRUE(Exists(second));
    m_drives.SetFree(m_first.Letter(), 1500);
    pass();
    EXPECT_FALSE(Exists(d2));
    EXPECT_TRUE(Exists(d3 + L"\\" + RecName(L"2024-05-03", 0)));
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 2u);

    // A disk checked anew may bring the room: released, and asked again at the next pass.
    pass();
    EXPECT_TRUE(ctrl->IsCleanupHeld());
    DiskEntry off = {m_second.Letter(), 0, 0, 0, 0, 0};
    ctrl->SetEnabledFlags({off});
    EXPECT_FALSE(ctrl->IsCleanupHeld());
}

TEST_F(VaultCleanupTest, ARoomTheRecordingsLeftCanMakeIsDeletedForWithoutAWarning)
{
    // 4644 MB short on the first drive after its spare 476, 476 more from the second: the days left
    // on the first make it up, though each pass frees only one of them.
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
    const std::wstring today = TodayText();
    Day(m_first, L"dev1", L"2024-05-01", {1000, 1000}, 1);
    Day(m_first, L"dev2", L"2024-05-02", {1000}, 2);
    // Not the cleanup's: today's recordings, a read-only one, another file, a day on an unchecked drive.
    std::wstring current = m_first.Root() + L"rec\\user\\dev1\\" + today;
    MakeFolders(current);
    MakeRecording(current + L"\\" + RecName(today, 0), 5000 * kMiB);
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
    const std::wstring today = TodayText();
    std::wstring old = Day(m_first, L"dev1", L"2024-05-01", {10}, 1);
    std::wstring current = m_first.Root() + L"rec\\user\\dev1\\" + today;
    MakeFolders(current);
    MakeRecording(current + L"\\" + RecName(today, 0), kMiB);
    SetFolderTime(current, 2024, 4, 1, 0);  // even when it looks oldest
    CIDiskCtrl* ctrl = Table();
    for (int pass = 0; pass < 3; ++pass) {
        ctrl->RunCleanupPass();
        WaitFor([] { return VaultNoticesOpen() == 0; });
    }
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(current + L"\\" + RecName(today, 0)));
    // Nothing old is left to make room: held after the warning. Once released, each pass finds
    // nothing and says so once.
    EXPECT_EQ(Messages(IDS_CLEANUP_HELD), 1u);
    ctrl->SetSpaceSettings(1025, 1);
    m_drives.SetFree(m_first.Letter(), 90000);
    ctrl->RunCleanupPass();
    m_drives.SetFree(m_first.Letter(), 1500);
    for (int pass = 0; pass < 3; ++pass)
        ctrl->RunCleanupPass();
    EXPECT_TRUE(Exists(current + L"\\" + RecName(today, 0)));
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
    for (int i = 0; i < files; ++i)
        MakeRecording(folder + L"\\" + RecName(day, i), 0);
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
