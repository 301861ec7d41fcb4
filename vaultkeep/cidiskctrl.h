#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "lock.h"
#include "recordingdays.h"
#include "vaultkeep.h"
#include "workerthread.h"

class CDriveQuery;

// One drive of the table.
struct DiskEntry {
    wchar_t cLetter;
    uint32_t dwTotal;   // MB, as last measured
    uint32_t dwFree;    // MB available to the process, as last measured
    int32_t nUseCount;  // recordings the caller says write to the drive
    uint8_t byEnabled;  // 0: not recorded on; 2: enabled because its setting is missing
    uint8_t byType;
};

using DiskTable = std::map<wchar_t, DiskEntry>;

// The process-wide disk table: which drives may hold recordings, their room and use counts, the drive
// for a new recording, and the cleanup thread that deletes the oldest recording days when the spare
// room of the enabled drives runs low. Every member is read and written under m_lock; space queries
// and file deletion run outside it. Any thread.
class CIDiskCtrl final : private IDayWalkHost {
public:
    static constexpr uint32_t kMinReserveMB = VAULTKEEP_MIN_RESERVE;
    static constexpr uint64_t kSpareFloorMB = 5120;
    static constexpr uint64_t kDayStopBytes = 1ull << 30;
    static constexpr DWORD kCheckPeriodMs = 10000;
    // An enabled drive that does not answer for this long (unplugged, no medium, a share offline) is
    // told to the operator and left out; until then no pass deletes, as a reconnecting disk comes back.
    static constexpr uint32_t kUnmeasuredWaitMs = 60000;
    // The most the disk panel's count of deletable recordings may take on the operator's thread.
    static constexpr uint32_t kReserveCountMs = 3000;
    static constexpr const wchar_t* kDefaultDelPath = L"Vantrel";

    // Creation is guarded: the first caller of any thread makes it.
    static CIDiskCtrl* Instance();
    // Stops the cleanup and destroys the object; the next Instance makes a fresh one.
    static void Release();
    // The drive answers of every later query; null: the system's. The object is not owned.
    static void SetDriveQuery(CDriveQuery* drives);
    // The day whose recordings a pass never deletes; null: today by the local clock. Set before passes
    // run, not while one does.
    static void SetToday(const SYSTEMTIME* day);

    // Maps the network drives (mapNetDisks non-zero), scans, takes the reserve setting against the
    // drives found and starts the cleanup thread. Once, after the settings were read.
    void Start(int mapNetDisks);
    // Ends the cleanup thread; a pass in progress ends at its next entry.
    void Stop();
    // Puts the letters not yet in the table into it: those there now, and those checked in the
    // settings (DISK_x non-zero) that are not there, as not measured. Entries already in the table
    // are kept as they are. Start and every cleanup pass scan.
    void ScanDrives();

    bool GetFirstValidDisk(wchar_t preferred, wchar_t& letter);
    void AlterDiskCount(wchar_t letter, int add);
    void SetDiskUseCount(const int* counts, int count, wchar_t first);
    // 1: the drive's free MB, measured now, is more than the reserve; 0 otherwise. Any letter.
    int IsDiskFull(wchar_t letter);
    // 0: in the table and enabled; 1 otherwise.
    int IsDiskWrite(wchar_t letter);
    // Fills min(*capacity, table size) records when records is given; *capacity = table size.
    void GetAllDiskInfo(DISKINFO* records, int* capacity);
    void GetAllTheDiskInfo(DISKINFO* records);
    // The usable drives of the table, space measured now (the table keeps its figures).
    std::vector<DiskEntry> GetDiskList();
    void GetDiskState(wchar_t letter, uint32_t& total, uint32_t& free, int& useCount);
    void SetEnabledFlags(const std::vector<DiskEntry>& list);
    void SetSpaceSettings(uint32_t reserve, int autoDelete);
    void GetSpaceSettings(uint32_t& reserve, int& autoDelete);
    uint32_t GetReserve();
    int GetAutoDelete();
    void SetAutoDelete(int autoDelete);
    // The reserve setting as read from the file, taken by Start once the drives are known.
    void SetReserveSetting(int64_t value);
    // True when value is at least kMinReserveMB and the enabled drives (those of `enabled` when given)
    // could keep it free with the spare floor above it: their capacities over the reserve sum to
    // kSpareFloorMB or more.
    bool IsReserveInRange(int64_t value, const std::vector<wchar_t>* enabled = nullptr);
    // True when the enabled drives (those of `enabled` when given) can keep the reserve with the spare
    // floor above it by what can be freed: their free room now plus the recordings a pass may delete.
    // False with the MB those come to in *mostMB. A count that runs past kReserveCountMs gives true.
    bool CanFreeForReserve(uint32_t reserve, const std::vector<wchar_t>* enabled = nullptr,
                           uint64_t* mostMB = nullptr);
    // False, the folder in force kept, for anything but a relative path of plain steps outside the
    // system folders.
    bool SetDelPath(const wchar_t* folder);
    std::wstring GetDelPath();
    static bool IsSafeDelPath(const wchar_t* folder);

    // The cleanup, in parts, for the thread and for tests. A pass deletes only recording files the
    // recorder wrote, in day folders at the recorder's depth, oldest days first, never today's, and
    // only on the enabled drives that answer. While an enabled drive has not answered for less than
    // kUnmeasuredWaitMs it deletes nothing; after that the operator is told once and the pass decides
    // on the drives that answer. When a pass deleted and the room is still short with no more to gain
    // from the recordings left, the operator is warned and deleting is held until the reserve or the
    // enabled drives change or the room recovers.
    void RunCleanupPass();
    // Measures the usable drives outside the lock; the snapshot gets the enabled ones that answered.
    // *unmeasured: the enabled drives that are not there now or did not answer.
    uint64_t SumSpareSpace(DiskTable& snapshot, std::vector<wchar_t>* unmeasured = nullptr);
    // The bytes freed.
    uint64_t CleanOldestDays(const DiskTable& snapshot, const std::wstring& folder);
    // Starts a pass now instead of at the end of the current wait.
    void WakeCleanup();
    // Passes finished by the cleanup thread.
    LONG GetPassCount() const { return m_nPasses; }
    // True while deleting is held for a reserve the recordings cannot make room for.
    bool IsCleanupHeld();

private:
    CIDiskCtrl();
    ~CIDiskCtrl();

    // The walk of the day folders; CTimedWalk is the walk with a deadline of the operator's thread.
    class CTimedWalk;
    bool IsStopping() const override;
    bool IsStuckDay(const std::wstring& path) override;

    CDriveQuery* Drives();
    bool Measure(wchar_t letter, uint32_t& total, uint32_t& free);
    bool IsUsableDrive(wchar_t letter);
    bool IsRemoteDrive(wchar_t letter);
    // More than 1024 MB and more than the reserve free now; the measured figure when asked.
    bool HasRoom(wchar_t letter, uint32_t reserve, uint32_t* measuredFree = nullptr);
    static uint32_t CleanupThread(void* self);
    // Whether the measured drives reach the spare floor above the reserve once the recordings a pass
    // may delete are gone. *mostMB: their free room and those recordings, when false. *whole: false
    // when the host stopped the count (the answer is then true).
    bool ReachesFloor(uint32_t reserve, const DiskTable& drives, const std::wstring& folder, IDayWalkHost& host,
                      uint64_t* mostMB, bool* whole);
    // Under the lock: notes the drives not measured in this pass. True while one of them has not
    // answered for less than kUnmeasuredWaitMs; `lost` gets those just past it ("Q:, R:").
    bool NoteUnmeasured(const std::vector<wchar_t>& unmeasured, std::wstring& lost);

    CLock m_lock;
    DiskTable m_table;
    wchar_t m_cLowest;
    wchar_t m_cHighest;
    uint32_t m_dwReserve;
    int64_t m_llReserveSetting;
    int m_nAutoDelete;
    std::wstring m_strDelPath;
    int m_nNetDisk;
    bool m_bTodayOnlyLogged;
    bool m_bUnmeasuredLogged;
    // True when the next deleting pass asks first whether deleting can reach the reserve: after a
    // deleting pass, and at the first of a start (the hold of an earlier start is not known).
    bool m_bDeletedLastPass;
    bool m_bHeld;
    bool m_bScanned;
    DWORD m_dwScannedMask;
    // Enabled drives that did not answer: since when, and those the operator was told about.
    std::map<wchar_t, uint32_t> m_unmeasuredSince;
    std::set<wchar_t> m_toldUnmeasured;
    // Day folders a pass could not empty of recordings: later passes pass them by.
    std::set<std::wstring> m_stuckDays;
    HANDLE m_hWake;
    volatile LONG m_nPasses;
    HMODULE m_hPinned;
    CWorkerThread m_thread;
};
