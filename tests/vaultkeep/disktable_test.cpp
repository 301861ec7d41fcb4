// The disk table over scripted drives: the scan, the choice of a drive, use counts, the room answers,
// the records handed out and the spare-room sum.
#include <cstddef>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include "vaultfixture.h"
#include "waitfor.h"

namespace {

// Runs the disk table against drives whose type, sizes and error codes are scripted, so the
// answers do not depend on the machine. A test writes keys to the settings file, fills the shared
// CIDiskCtrl by a scan, and then compares its flags, figures or log lines with fixed values.
// Because that instance outlives a single case, the loops over cases release it and delete the
// settings file before writing the next keys. The last test swaps in drives that question the
// table from a second thread while it is being measured.
struct ScanCase {
    const char* name;
    std::vector<ScriptedDrive> drives;
    std::vector<std::wstring> settings;
    const char* table;
};

// Each case reads as letter and enabled flag, so "C0D2" is C at 0 and D at 2. Without a key C gets
// 0 beside another drive and other fixed drives get 2, while a drive that is alone gets 1. A
// stored key wins over both rules, as "C alone, its key 0" shows. The CD-ROM does not count as a
// second drive, but the unmeasurable F does, so C falls to 0 there.
TEST_F(VaultTableTest, ScanEnablesByTheSettingsAndTheSingleDriveRule)
{
    const ScriptedDrive cdrom = {L'E', DRIVE_CDROM, 700, 0, 0};
    const ScanCase cases[] = {
        {"C and D without settings", {Fixed(L'C', 9000), Fixed(L'D', 9000)}, {}, "C0D2"},
        {"C alone without settings", {Fixed(L'C', 9000)}, {}, "C1"},
        {"C alone, its key 0", {Fixed(L'C', 9000)}, {L"DISK_C=0"}, "C0"},
        {"C alone, its key 1", {Fixed(L'C', 9000)}, {L"DISK_C=1"}, "C1"},
        {"keys 1 and 0", {Fixed(L'C', 9000), Fixed(L'D', 9000)}, {L"DISK_C=1", L"DISK_D=0"}, "C1D0"},
        {"D alone, key missing", {Fixed(L'D', 9000)}, {}, "D1"},
        {"a CD-ROM is no drive of the table", {Fixed(L'C', 9000), cdrom}, {}, "C1"},
        {"an unmeasurable drive stays", {Fixed(L'C', 9000), {L'F', DRIVE_FIXED, 0, 0, 21}}, {}, "C0F2"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old table and the old file both go before the new keys are written, otherwise a
        // DISK_C from one case would decide the next.
        CIDiskCtrl::Release();
        ::DeleteFileW(SettingsFile().c_str());
        WriteSettings(c.settings);
        EXPECT_EQ(TableText(Scan(c.drives)), c.table);
    }
    EXPECT_TRUE(Logged(L"CIDiskCtrl::GetDiskLeftSpace[F] GetLastError[21]"));
    // Bit 0 of the mask is drive A, so C adds 4 and F adds 32.
    EXPECT_TRUE(Logged(L"GetLogicalDrives[36]"));  // C and F
}

// D's stored DISKTYPE_D is kept over the type found by the scan; C has no such key and shows 3,
// the value of DRIVE_FIXED.
TEST_F(VaultTableTest, ScanKeepsTheTypeSetting)
{
    WriteSettings({L"DISKTYPE_D=5"});
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 9000), Fixed(L'D', 9000)});
    std::vector<DiskEntry> list = ctrl->GetDiskList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].byType, 3);
    EXPECT_EQ(list[1].byType, 5);
}

struct ChoiceCase {
    const char* name;
    std::vector<ScriptedDrive> drives;
    std::vector<std::wstring> settings;
    // 0 asks without a preference, so the order of the table's own search decides.
    wchar_t preferred;
    wchar_t chosen;  // 0: none
};

// The preferred drive wins if it is in the table, enabled and has more free room than the reserve.
// Failing that, a remote drive with room is taken even with its flag at 0, and then a local drive
// that is enabled. The comparison is strict: with the reserve at 1024, a drive with 1024 MB free
// is passed over and one with 1025 is taken.
TEST_F(VaultTableTest, ChoiceOfTheRecordingDrive)
{
    const ChoiceCase cases[] = {
        {"preferred qualifies", {Fixed(L'D', 9000), Fixed(L'E', 9000)}, {}, L'E', L'E'},
        {"preferred in lower case", {Fixed(L'D', 9000), Fixed(L'E', 9000)}, {}, L'e', L'E'},
        {"preferred outside the table", {Fixed(L'D', 9000), Fixed(L'E', 9000)}, {}, L'Y', L'D'},
        {"preferred disabled", {Fixed(L'D', 9000), Fixed(L'E', 9000)}, {L"DISK_E=0"}, L'E', L'D'},
        {"preferred at 1024 MB", {Fixed(L'D', 9000), Fixed(L'E', 1024)}, {}, L'E', L'D'},
        {"preferred at 1025 MB", {Fixed(L'D', 9000), Fixed(L'E', 1025)}, {}, L'E', L'E'},
        {"preferred below the reserve", {Fixed(L'D', 9000), Fixed(L'E', 2000)}, {L"LEFTSIZE=3000"}, L'E', L'D'},
        {"C off by default", {Fixed(L'C', 9000), Fixed(L'D', 9000)}, {}, L'C', L'D'},
        {"unchecked remote drive first", {Fixed(L'D', 9000), Remote(L'F', 9000)}, {L"DISK_F=0"}, 0, L'F'},
        {"remote drive without room", {Fixed(L'D', 9000), Remote(L'F', 900)}, {}, 0, L'D'},
        {"preferred local before remote", {Fixed(L'D', 9000), Remote(L'F', 9000)}, {}, L'D', L'D'},
        {"every drive full", {Fixed(L'D', 1000), Fixed(L'E', 10)}, {}, L'D', 0},
        {"only disabled drives", {Fixed(L'D', 9000), Fixed(L'E', 9000)}, {L"DISK_D=0", L"DISK_E=0"}, L'D', 0},
        {"no drives", {}, {}, L'D', 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIDiskCtrl::Release();
        ::DeleteFileW(SettingsFile().c_str());
        WriteSettings(c.settings);
        m_drives.Set(c.drives);
        CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
        // The reserve is handed over before the choice is asked for. With LEFTSIZE=3000 the
        // preferred E at 2000 MB loses to D, although it would pass the default of 1024.
        ctrl->SetReserveSetting(CDiskConfig::ReadNumber(L"LEFTSIZE", 1024));
        ctrl->Start(0);
        // A letter that no drive has, so a failed choice can be seen to leave the caller's
        // variable as it was.
        wchar_t letter = L'?';
        EXPECT_EQ(ctrl->GetFirstValidDisk(c.preferred, letter), c.chosen != 0);
        if (c.chosen)
            EXPECT_EQ(letter, c.chosen);
        else
            EXPECT_EQ(letter, L'?');
    }
    // bWrite is the enabled flag of the drive taken: F was chosen at 0 because it is remote, D at
    // its default of 2.
    EXPECT_TRUE(Logged(L"CIDiskCtrl::GetFirstValidDisk netdisk Disk[F] DiskLeft[9000] bWrite[0]"));
    EXPECT_TRUE(Logged(L"CIDiskCtrl::GetFirstValidDisk Disk[D] DiskLeft[9000] bWrite[2]"));
}

// The second argument of AlterDiskCount is a direction and not an amount: 1 and 5 each add one
// use, giving 2, and 0 takes one off. Three removals from 2 go 1, 0, 0. Lower-case letters reach
// the same entry.
TEST_F(VaultTableTest, UseCountsNeverGoBelowZeroAndSkipUnknownLetters)
{
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 9000), Fixed(L'E', 9000)});
    auto count = [&](wchar_t letter) {
        uint32_t total = 0, free = 0;
        // Starts at a value no count can have, so a 0 for an unknown letter proves that
        // GetDiskState wrote it.
        int use = -7;
        ctrl->GetDiskState(letter, total, free, use);
        return use;
    };
    ctrl->AlterDiskCount(L'C', 1);
    ctrl->AlterDiskCount(L'c', 5);
    EXPECT_EQ(count(L'C'), 2);
    ctrl->AlterDiskCount(L'C', 0);
    ctrl->AlterDiskCount(L'C', 0);
    ctrl->AlterDiskCount(L'C', 0);
    EXPECT_EQ(count(L'C'), 0);
    ctrl->AlterDiskCount(L'D', 1);
    EXPECT_EQ(count(L'D'), 0);
    // The array runs by letter from the first one given: 3 is for C, 4 for D and 5 for E. D is not
    // in the table, so its 4 is dropped and E still gets 5, not the next unused number.
    const int counts[] = {3, 4, 5};
    ctrl->SetDiskUseCount(counts, 3, L'C');
    EXPECT_EQ(count(L'C'), 3);
    EXPECT_EQ(count(L'D'), 0);
    EXPECT_EQ(count(L'E'), 5);
    // A null array leaves the counts as they were.
    ctrl->SetDiskUseCount(nullptr, 3, L'C');
    EXPECT_EQ(count(L'C'), 3);

    // The outputs start at 1, so one left unwritten for the unknown Q would show in the sum.
    uint32_t total = 1, free = 1;
    int use = 1;
    ctrl->GetDiskState(L'Q', total, free, use);
    EXPECT_EQ(total + free + static_cast<uint32_t>(use), 0u);
    ctrl->GetDiskState(L'E', total, free, use);
    // Fixed fills in this total when a test gives the free room alone.
    EXPECT_EQ(total, 500000u);
    EXPECT_EQ(free, 9000u);
}

// IsDiskFull answers 1 when there is room and 0 when there is not, the reverse of what its name
// suggests. The enabled flag plays no part in either answer: C is off and still gets 1 from both.
// For a letter that is no drive the two differ, 0 for room and 1 for writing.
TEST_F(VaultTableTest, RoomAndWriteAnswers)
{
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 1025), Fixed(L'D', 1024), {L'E', DRIVE_FIXED, 0, 0, 21}});
    struct {
        wchar_t letter;
        int full;
        int write;
    } const cases[] = {
        {L'C', 1, 1},  // room above the reserve, off by default
        {L'D', 0, 0},  // free equals the reserve
        {L'E', 0, 0},  // not measurable
        {L'G', 0, 1},  // not a drive
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.letter));
        EXPECT_EQ(ctrl->IsDiskFull(c.letter), c.full);
        EXPECT_EQ(ctrl->IsDiskWrite(c.letter), c.write);
    }
    // The drives change without a new scan, so G is still absent from the table; its 1 comes from
    // asking the drive itself.
    m_drives.Set({Fixed(L'C', 9000), Fixed(L'D', 9000), Fixed(L'G', 9000)});
    EXPECT_EQ(ctrl->IsDiskFull(L'G'), 1);  // any letter: the table is not consulted
}

// The count is the capacity on the way in and the size of the table on the way out, even when
// fewer records fit. A caller can therefore pass a null array first to learn how many records to
// provide.
TEST_F(VaultTableTest, AllDiskInfoCopiesWithinTheCapacityAndCountsTheTable)
{
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 100, 200), Fixed(L'D', 300, 400), Fixed(L'E', 500, 600)});
    int count = 1;
    ctrl->GetAllDiskInfo(nullptr, &count);
    EXPECT_EQ(count, 3);

    DISKINFO records[3];
    // The filler shows which bytes are written: with a capacity of 1, record 1 keeps 0xABAB as its
    // letter, and so does the reserved field of record 0.
    std::memset(records, 0xAB, sizeof(records));
    count = 1;
    ctrl->GetAllDiskInfo(records, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(records[0].cDisk, L'C');
    EXPECT_EQ(records[0].wReserved, 0xABAB);
    EXPECT_EQ(records[0].dwTotal, 200u);
    EXPECT_EQ(records[0].dwFree, 100u);
    EXPECT_EQ(records[0].nEnable, 0);
    EXPECT_EQ(records[1].cDisk, 0xABAB);

    // A null count is accepted too.
    ctrl->GetAllDiskInfo(records, nullptr);
    // GetAllTheDiskInfo is given no capacity, so the caller's array has to hold
    // VAULTKEEP_MAX_DISKS records.
    DISKINFO all[VAULTKEEP_MAX_DISKS];
    std::memset(all, 0, sizeof(all));
    ctrl->GetAllTheDiskInfo(all);
    EXPECT_EQ(all[2].cDisk, L'E');
    EXPECT_EQ(all[2].nEnable, 2);
    EXPECT_EQ(all[3].cDisk, 0);
}

// Pins the layout callers outside the library rely on: a two-byte letter, two reserved bytes that
// are left alone, then total, free and flag of four bytes each, low byte first.
TEST_F(VaultTableTest, DiskInfoBytes)
{
    static_assert(sizeof(DISKINFO) == 16, "size");
    EXPECT_EQ(offsetof(DISKINFO, cDisk), 0u);
    EXPECT_EQ(offsetof(DISKINFO, dwTotal), 4u);
    EXPECT_EQ(offsetof(DISKINFO, dwFree), 8u);
    EXPECT_EQ(offsetof(DISKINFO, nEnable), 12u);
    // 200 does not fit a signed byte and becomes 200 - 256 = -56, which widens to FF FF FF C8 in
    // the record's flag.
    WriteSettings({L"DISK_D=200"});
    CIDiskCtrl* ctrl = Scan({Fixed(L'D', 0x01020304, 0x0A0B0C0D)});
    DISKINFO record;
    std::memset(&record, 0x55, sizeof(record));
    int count = 1;
    ctrl->GetAllDiskInfo(&record, &count);
    const unsigned char expected[16] = {'D',  0,    0x55, 0x55, 0x0D, 0x0C, 0x0B, 0x0A,
                                        0x04, 0x03, 0x02, 0x01, 0xC8, 0xFF, 0xFF, 0xFF};  // 200 as a signed byte
    EXPECT_EQ(std::memcmp(&record, expected, 16), 0);
}

// An enabled drive adds its free room less the reserve, and one below the reserve adds nothing
// instead of pulling the sum down. Here C gives 2976, F gives 1000 and E, at 1000 MB, gives 0, in
// all 3976. D is disabled and stays out of both sum and snapshot.
TEST_F(VaultTableTest, SpareRoomSumsTheEnabledDrivesAboveTheReserve)
{
    WriteSettings({L"DISK_C=1", L"DISK_D=0"});
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 3000), Fixed(L'D', 90000), Fixed(L'E', 1000), Fixed(L'F', 2024)});
    // Changed after the scan, so the 4000 expected below can come only from a new measurement.
    m_drives.SetFree(L'C', 4000);
    DiskTable snapshot;
    EXPECT_EQ(ctrl->SumSpareSpace(snapshot), (4000u - 1024u) + (2024u - 1024u));
    ASSERT_EQ(snapshot.size(), 3u);  // C, E and F: the enabled ones
    EXPECT_EQ(snapshot.count(L'D'), 0u);
    EXPECT_EQ(snapshot[L'C'].dwFree, 4000u);
    DISKINFO record = {};
    int count = 1;
    ctrl->GetAllDiskInfo(&record, &count);
    EXPECT_EQ(record.dwFree, 4000u);  // the figures are kept in the table

    // With the reserve at 3000 only C is above it, by 4000 - 3000 = 1000.
    ctrl->SetSpaceSettings(3000, 1);
    snapshot.clear();
    EXPECT_EQ(ctrl->SumSpareSpace(snapshot), 1000u);
}

// Without a key these drives get 0 where a fixed drive gets 2, so recording does not start on them
// unasked. The rule for a single drive comes first, though: a card reader alone gets 1 even while
// it is not ready.
TEST_F(VaultTableTest, RemovableAndNetworkDrivesAreCheckedOnlyByTheOperator)
{
    const ScriptedDrive card = {L'E', DRIVE_REMOVABLE, 0, 0, ERROR_NOT_READY};
    const ScanCase cases[] = {
        {"no settings", {Fixed(L'C', 9000), Fixed(L'D', 9000), card, Remote(L'F', 9000)}, {}, "C0D2E0F0"},
        {"checked and unchecked in the file",
         {Fixed(L'C', 9000), card, Remote(L'F', 9000)},
         {L"DISK_E=1", L"DISK_F=0"},
         "C0E1F0"},
        // What an older file holds: the value the key had when it was missing.
        {"a stored 2 stays", {Fixed(L'C', 9000), card, Remote(L'F', 9000)}, {L"DISK_E=2", L"DISK_F=2"}, "C0E2F2"},
        {"a card reader alone records", {card}, {}, "E1"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIDiskCtrl::Release();
        ::DeleteFileW(SettingsFile().c_str());
        WriteSettings(c.settings);
        EXPECT_EQ(TableText(Scan(c.drives)), c.table);
    }
}

// Every question to a drive is asked with the calling thread's critical-error boxes off (an empty card
// reader would otherwise show the system's dialog), and the thread's own mode is back afterwards.
TEST_F(VaultTableTest, EveryDriveQueryRunsWithoutCriticalErrorBoxes)
{
    const ScriptedDrive card = {L'E', DRIVE_REMOVABLE, 0, 0, ERROR_NOT_READY};
    // Enabled by its key, so that the passes over enabled drives ask the empty reader as well.
    WriteSettings({L"DISK_E=1"});
    DWORD before = 0;
    // A mode other than the one the table sets, so that a missing restore would be noticed at the
    // end.
    ASSERT_TRUE(::SetThreadErrorMode(SEM_NOGPFAULTERRORBOX, &before));
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 3000), Fixed(L'D', 90000), card});
    ASSERT_TRUE(ctrl->SetDelPath(L"VaultkeepTestNoRecordings"));
    wchar_t letter = 0;
    ctrl->GetFirstValidDisk(L'E', letter);
    ctrl->GetDiskList();
    uint32_t total = 0, free = 0;
    int use = 0;
    ctrl->GetDiskState(L'E', total, free, use);
    ctrl->IsDiskFull(L'E');
    DiskTable snapshot;
    ctrl->SumSpareSpace(snapshot);
    ctrl->RunCleanupPass();
    ctrl->CanFreeForReserve(80000);
    EXPECT_EQ(::GetThreadErrorMode(), static_cast<DWORD>(SEM_NOGPFAULTERRORBOX));
    ::SetThreadErrorMode(before, nullptr);
    const std::vector<UINT> modes = m_drives.ErrorModes();
    // Guards the loop below, which would pass without checking anything if no query had been
    // recorded.
    EXPECT_GT(modes.size(), 20u);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_TRUE(modes[i] & SEM_FAILCRITICALERRORS) << "query " << i << " mode " << modes[i];
}

// Flags are matched by letter. K is not in the table, so its entry is ignored and does not become
// a new drive.
TEST_F(VaultTableTest, EnabledFlagsAndSpaceSettings)
{
    CIDiskCtrl* ctrl = Scan({Fixed(L'C', 9000), Fixed(L'D', 9000)});
    std::vector<DiskEntry> list = ctrl->GetDiskList();
    ASSERT_EQ(list.size(), 2u);
    list[0].byEnabled = 1;
    list[1].byEnabled = 0;
    DiskEntry stranger = {L'K', 0, 0, 0, 1, 0};
    list.push_back(stranger);
    ctrl->SetEnabledFlags(list);
    EXPECT_EQ(TableText(ctrl), "C1D0");
    ctrl->SetSpaceSettings(4096, 0);
    uint32_t reserve = 0;
    int autoDelete = 1;
    ctrl->GetSpaceSettings(reserve, autoDelete);
    EXPECT_EQ(reserve, 4096u);
    EXPECT_EQ(autoDelete, 0);
}

}  // namespace

namespace {
// Drives whose space query asks the table for its reserve from another thread, as the panel and the
// exports do while a pass measures: the answer must not wait for the measuring. The asking thread is
// started before the pass and only signalled from the query: a thread started there would wait for
// the process's loader and the machine's load, not for the table.
class CAskingDrives : public CScriptedDrives {
public:
    CAskingDrives()
        // Counted, so that a pass of the manager's own thread asking at the same time loses no answer.
        : m_hAsk(::CreateSemaphoreW(nullptr, 0, 1000, nullptr)),
          m_hAnswered(::CreateSemaphoreW(nullptr, 0, 1000, nullptr))
    {
    }
    ~CAskingDrives() override
    {
        // The asking thread waits on these handles, so it must have ended before they are closed.
        Stop();
        ::CloseHandle(m_hAsk);
        ::CloseHandle(m_hAnswered);
    }
    void Start(CIDiskCtrl* ctrl)
    {
        // Set before the thread exists, because the thread reads it; until then QuerySpace asks
        // nothing, and a scan made before Start runs undisturbed.
        m_ctrl = ctrl;
        m_asker = std::thread([this] {
            // Stop wakes this wait as a question does, and the flag tells the two apart.
            while (::WaitForSingleObject(m_hAsk, INFINITE) == WAIT_OBJECT_0 && !m_bQuit) {
                m_ctrl->GetReserve();
                ::ReleaseSemaphore(m_hAnswered, 1, nullptr);
            }
        });
    }
    // Waits for an answer still on its way, so that the table outlives every question.
    void Stop()
    {
        // The test calls Stop itself and the destructor calls it again; the second call ends here.
        if (!m_asker.joinable())
            return;
        // The flag goes first: a thread woken before it was set would answer, wait again and never
        // be joined.
        m_bQuit = true;
        ::ReleaseSemaphore(m_hAsk, 1, nullptr);
        m_asker.join();
        // Cleared after the join, as the thread uses the pointer up to its end.
        m_ctrl = nullptr;
    }
    bool QuerySpace(wchar_t letter, uint64_t& totalBytes, uint64_t& availableBytes, DWORD& error) override
    {
        if (m_ctrl && !m_bQuit) {
            ::ReleaseSemaphore(m_hAsk, 1, nullptr);
            // Far longer than an answer takes on any machine; a table held while measuring never answers.
            m_bBlocked |= ::WaitForSingleObject(m_hAnswered, 30000) != WAIT_OBJECT_0;
            m_nAsked++;
        }
        return CScriptedDrives::QuerySpace(letter, totalBytes, availableBytes, error);
    }
    // Stays true once a single query has gone unanswered, so a later prompt answer cannot hide it.
    bool m_bBlocked = false;
    int m_nAsked = 0;

private:
    CIDiskCtrl* m_ctrl = nullptr;
    HANDLE m_hAsk;
    HANDLE m_hAnswered;
    std::atomic<bool> m_bQuit{false};
    std::thread m_asker;
};
}  // namespace

// Measures through both SumSpareSpace and RunCleanupPass. If either held the table's lock during a
// query, GetReserve on the other thread would wait for it and the query would run into its
// timeout.
TEST_F(VaultTableTest, APassMeasuresTheDrivesWithoutHoldingTheTable)
{
    CAskingDrives drives;
    drives.Set({Fixed(L'C', 3000), Fixed(L'D', 90000)});
    CIDiskCtrl::SetDriveQuery(&drives);
    CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
    // The scan comes before Start, so its own queries are not part of the check.
    ctrl->ScanDrives();
    drives.Start(ctrl);
    DiskTable snapshot;
    ctrl->SumSpareSpace(snapshot);
    ctrl->RunCleanupPass();
    // Must precede Release, since the asking thread still uses the instance.
    drives.Stop();
    EXPECT_GT(drives.m_nAsked, 0);
    EXPECT_FALSE(drives.m_bBlocked);
    EXPECT_EQ(ctrl->GetReserve(), 1024u);
    CIDiskCtrl::Release();
    // The drives are local to this test, so the fixture's own are put back before they go out of
    // scope.
    CIDiskCtrl::SetDriveQuery(&m_drives);
}
