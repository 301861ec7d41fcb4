/*
 * Keeps a table of the machine's drives with their on/off setting, sizes and use count, picks the
 * drive to record to, and decides which folder may be set as the delete path. Start scans the
 * drives, then applies the reserve setting, then starts the cleanup thread; Release stops that
 * thread before the object goes. The table and the settings are shared between threads under
 * m_lock. Measuring a drive can be slow, so the methods that do it copy what they need under the
 * lock and ask the drive after letting go.
 */
#include "cidiskctrl.h"
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include "civaultkeepapp.h"
#include "diskconfig.h"
#include "drivequery.h"
#include "vaultlog.h"

namespace {
// A static inside a function is built on first use, so the lock is ready even for a caller that
// runs during another file's static initialisation.
CLock& InstanceLock()
{
    static CLock lock;
    return lock;
}
CIDiskCtrl*& InstancePointer()
{
    static CIDiskCtrl* instance = nullptr;
    return instance;
}
// Null until SetDriveQuery is called; Drives then falls back to the system's own query.
CDriveQuery*& DriveQueryPointer()
{
    static CDriveQuery* drives = nullptr;
    return drives;
}

// Gives an empty string when the path cannot be resolved or needs 1024 characters or more. The
// long-name call fails for a folder that does not exist; the plain full path then stands.
std::wstring FullPath(const std::wstring& path)
{
    wchar_t buffer[1024];
    DWORD length = ::GetFullPathNameW(path.c_str(), 1024, buffer, nullptr);
    if (length == 0 || length >= 1024)
        return std::wstring();
    std::wstring full(buffer, length);
    // 8.3 steps of folders that exist read as their long names.
    length = ::GetLongPathNameW(full.c_str(), buffer, 1024);
    if (length > 0 && length < 1024)
        full.assign(buffer, length);
    return full;
}

// A prefix match without regard to case that must end at a whole step: "C:\Users2" is not within
// "C:\Users", because the character after the prefix is '2' and not a backslash. A folder equal to
// the path counts as within. Folders shorter than "C:\" match nothing, which also covers the empty
// string from a failed FullPath.
bool IsWithin(const std::wstring& path, const std::wstring& folder)
{
    if (folder.size() < 3 || path.size() < folder.size() || ::_wcsnicmp(path.c_str(), folder.c_str(), folder.size()))
        return false;
    return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// The system's own folders on this machine, in full and long form.
std::vector<std::wstring> SystemFolders()
{
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH];
    UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        folders.push_back(FullPath(buffer));
    // In a 32-bit process ProgramFiles names the x86 folder, and ProgramW6432 gives the 64-bit
    // one. Several names may lead to the same folder, which only repeats a comparison.
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"ProgramData",
                                L"ALLUSERSPROFILE", L"PUBLIC", L"USERPROFILE", L"SystemRoot"}) {
        // 0 means the variable is not set; MAX_PATH or more means the buffer was too small and
        // does not hold the value.
        DWORD got = ::GetEnvironmentVariableW(name, buffer, MAX_PATH);
        if (got > 0 && got < MAX_PATH)
            folders.push_back(FullPath(buffer));
    }
    // Every user's profile: the folder that holds the current one.
    DWORD got = ::GetEnvironmentVariableW(L"USERPROFILE", buffer, MAX_PATH);
    if (got > 0 && got < MAX_PATH) {
        std::wstring profile = FullPath(buffer);
        size_t cut = profile.find_last_of(L'\\');
        // "C:\Users\me" is cut at index 8 and gives "C:\Users". A profile directly under the root
        // is cut at index 2 and adds nothing.
        if (cut != std::wstring::npos && cut > 3)
            folders.push_back(profile.substr(0, cut));
    }
    return folders;
}

}  // namespace

// Created on first use; the lock makes two threads that arrive together share one object. A call
// after Release creates a new one.
CIDiskCtrl* CIDiskCtrl::Instance()
{
    CAutoLock guard(&InstanceLock());
    if (!InstancePointer())
        InstancePointer() = new CIDiskCtrl();
    return InstancePointer();
}

// The pointer is taken out under the lock, but the wait in Stop happens outside it: otherwise a
// thread calling Instance would be blocked until the cleanup thread had ended, and if that were
// the cleanup thread itself, neither would go on. Pointers obtained from Instance earlier are no
// longer valid afterwards.
void CIDiskCtrl::Release()
{
    CIDiskCtrl* instance = nullptr;
    {
        CAutoLock guard(&InstanceLock());
        instance = InstancePointer();
        InstancePointer() = nullptr;
    }
    if (instance) {
        instance->Stop();
        delete instance;
    }
}

// Null brings back the system's query. Only the pointer is kept, so the object has to live as long
// as it is set here.
void CIDiskCtrl::SetDriveQuery(CDriveQuery* drives) { DriveQueryPointer() = drives; }

// Until Start has checked the configured value, the reserve is the minimum. The wake event resets
// itself, so one signal releases one wait.
CIDiskCtrl::CIDiskCtrl()
    : m_cLowest(L'D'), m_cHighest(L'D'), m_dwReserve(kMinReserveMB), m_llReserveSetting(kMinReserveMB),
      m_nAutoDelete(1), m_strDelPath(kDefaultDelPath), m_nNetDisk(0), m_bTodayOnlyLogged(false),
      m_bUnmeasuredLogged(false), m_bDeletedLastPass(true), m_bHeld(false), m_bScanned(false), m_dwScannedMask(0),
      m_hWake(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_nPasses(0), m_hPinned(nullptr)
{
}

CIDiskCtrl::~CIDiskCtrl()
{
    if (m_hWake)
        ::CloseHandle(m_hWake);
}

CDriveQuery* CIDiskCtrl::Drives()
{
    CDriveQuery* drives = DriveQueryPointer();
    return drives ? drives : CDriveQuery::System();
}

// Sizes are whole megabytes, rounded down: 1,500,000,000 bytes shifted by 20 give 1430. On failure
// both sizes are 0, which callers that ignore the result rely on.
bool CIDiskCtrl::Measure(wchar_t letter, uint32_t& total, uint32_t& free)
{
    uint64_t totalBytes = 0, availableBytes = 0;
    DWORD error = 0;
    if (!Drives()->Space(letter, totalBytes, availableBytes, error)) {
        total = free = 0;
        VaultLog(L"CIDiskCtrl::GetDiskLeftSpace[%c] GetLastError[%d]", letter, static_cast<int>(error));
        return false;
    }
    total = static_cast<uint32_t>(totalBytes >> 20);
    free = static_cast<uint32_t>(availableBytes >> 20);
    return true;
}

bool CIDiskCtrl::IsUsableDrive(wchar_t letter)
{
    UINT type = Drives()->DriveType(letter);
    return type != DRIVE_NO_ROOT_DIR && type != DRIVE_CDROM;
}

bool CIDiskCtrl::IsRemoteDrive(wchar_t letter) { return Drives()->DriveType(letter) == DRIVE_REMOTE; }

// A failed measurement leaves free at 0 and so counts as no room. The fixed minimum applies even
// if the reserve is set lower, and free space exactly equal to the reserve is not enough.
bool CIDiskCtrl::HasRoom(wchar_t letter, uint32_t reserve, uint32_t* measuredFree)
{
    uint32_t total = 0, free = 0;
    Measure(letter, total, free);
    if (measuredFree)
        *measuredFree = free;
    return free > kMinReserveMB && free > reserve;
}

// The network drives are mapped before the scan so that it can find them, and the scan comes
// before the reserve check, which adds up the sizes in the table and would refuse any value while
// the table is empty. A zero mapNetDisks leaves the stored value as it was.
void CIDiskCtrl::Start(int mapNetDisks)
{
    {
        CAutoLock guard(&m_lock);
        if (mapNetDisks)
            m_nNetDisk = mapNetDisks;
    }
    if (mapNetDisks)
        CIVaultkeepApp::MapNetDisk();
    ScanDrives();
    {
        CAutoLock guard(&m_lock);
        // IsReserveInRange takes m_lock again, so the lock has to allow a second entry by the
        // thread that holds it.
        if (IsReserveInRange(m_llReserveSetting)) {
            m_dwReserve = static_cast<uint32_t>(m_llReserveSetting);
        } else {
            VaultLog(L"CIDiskCtrl::Start LEFTSIZE[%lld] out of range, reserve[%u]",
                     static_cast<long long>(m_llReserveSetting), kMinReserveMB);
            m_dwReserve = kMinReserveMB;
        }
    }
    // A repeated Start rescans and applies the reserve again but leaves the running thread alone.
    if (m_thread.IsRunning())
        return;
    // The thread keeps the module loaded, so a host's FreeLibrary never unloads code it runs and
    // the loader never has to wait for it; it lets go as it ends.
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CIDiskCtrl::CleanupThread),
                         &pinned);
    // Set before the thread starts, so that the thread finds the handle whenever it runs.
    m_hPinned = pinned;
    // If the thread did not start, nobody else would give the module reference back.
    if (!m_thread.Start(&CIDiskCtrl::CleanupThread, this) && pinned) {
        m_hPinned = nullptr;
        ::FreeLibrary(pinned);
    }
}

void CIDiskCtrl::Stop() { m_thread.Stop(INFINITE); }

// Adds drives that are not in the table yet and never removes or re-measures those that are, so
// their settings and use counts survive each pass. Candidates are gathered in found without
// holding the lock during drive queries, then put in under a single lock.
void CIDiskCtrl::ScanDrives()
{
    DWORD mask = Drives()->LogicalDrives();
    bool firstScan;
    {
        CAutoLock guard(&m_lock);
        // Read and set under the same lock, so only one scan can be the first.
        firstScan = !m_bScanned;
        m_bScanned = true;
        // Every pass looks again; only a change is worth a line.
        if (firstScan || mask != m_dwScannedMask)
            VaultLog(L"GetLogicalDrives[%d]", static_cast<int>(mask));
        m_dwScannedMask = mask;
    }
    std::vector<DiskEntry> found;
    int present = 0;
    bool onlyMissing = false;
    // Bits 2 to 25 are C to Z; A and B are left out. A mask of 0x14 has bits 2 and 4 set, which
    // are C and E.
    for (int bit = 2; bit < 26; ++bit) {
        wchar_t letter = static_cast<wchar_t>(L'A' + bit);
        {
            CAutoLock guard(&m_lock);
            if (m_table.count(letter))
                continue;
        }
        UINT kind = (mask & (1u << bit)) ? Drives()->DriveType(letter) : DRIVE_NO_ROOT_DIR;
        if (kind == DRIVE_CDROM)
            continue;
        const std::wstring key = CDiskConfig::LetterKey(L"DISK_", letter);
        DiskEntry entry = {};
        entry.cLetter = letter;
        entry.byType = static_cast<uint8_t>(CDiskConfig::ReadInt(CDiskConfig::LetterKey(L"DISKTYPE_", letter), 3));
        if (kind == DRIVE_NO_ROOT_DIR) {
            // A drive the operator checked that is away now (a disk unplugged, a share not yet
            // connected): in the table, not measured, so the wait and the notice apply and it is
            // measured and recorded on once it is back.
            if (!CDiskConfig::HasKey(key))
                continue;
            const int enabled = CDiskConfig::ReadInt(key, 0);
            if (!enabled)
                continue;
            entry.byEnabled = static_cast<uint8_t>(enabled);
            VaultLog(L"CIDiskCtrl::ScanDrives Disk[%c] checked but not there", letter);
            // Its sizes stay 0, so it adds nothing in IsReserveInRange, and it is not counted in
            // present.
            found.push_back(entry);
            continue;
        }
        Measure(letter, entry.dwTotal, entry.dwFree);
        // 2 stands for no setting. Where neither case below applies it is kept, and counts as on
        // because the flag is tested for being non-zero.
        int enabled = CDiskConfig::ReadInt(key, 2);
        bool missing = enabled == 2;
        if (missing && letter == L'C')
            enabled = 0;
        // A card reader, a stick or a share is often empty or away: recorded on and cleaned only when
        // the operator checked it. A key in the file, whatever its value, is kept as it is.
        else if ((kind == DRIVE_REMOVABLE || kind == DRIVE_REMOTE) && !CDiskConfig::HasKey(key))
            enabled = 0;
        entry.byEnabled = static_cast<uint8_t>(enabled);
        // Holds the answer for the first drive found, and is used only if no second one turns up.
        if (++present == 1)
            onlyMissing = missing;
        if (!firstScan)
            VaultLog(L"CIDiskCtrl::ScanDrives Disk[%c] new, enabled[%d]", letter, enabled);
        found.push_back(entry);
    }
    CAutoLock guard(&m_lock);
    // Limits the rule for a single drive to the scan that fills an empty table. A machine with
    // only C and no setting gets 0 in the loop above and is turned on at the end.
    const bool wasEmpty = m_table.empty();
    for (const DiskEntry& entry : found) {
        // Another scan may have put it in meanwhile: the first entry stays.
        if (!m_table.insert({entry.cLetter, entry}).second)
            continue;
        // The range only grows, starting from D; GetFirstValidDisk uses it to turn away letters
        // outside it.
        m_cLowest = std::min(m_cLowest, entry.cLetter);
        m_cHighest = std::max(m_cHighest, entry.cLetter);
    }
    // The one drive of the machine, without a setting, is recorded on.
    if (wasEmpty && present == 1 && m_table.size() == 1 && onlyMissing)
        m_table.begin()->second.byEnabled = 1;
}

// Tries the preferred drive, then network drives, then the other enabled ones, and measures each
// at that moment instead of using the sizes in the table. When none has room it returns false and
// leaves letter untouched.
bool CIDiskCtrl::GetFirstValidDisk(wchar_t preferred, wchar_t& letter)
{
    DiskTable table;
    wchar_t lowest, highest;
    uint32_t reserve;
    {
        CAutoLock guard(&m_lock);
        table = m_table;
        lowest = m_cLowest;
        highest = m_cHighest;
        reserve = m_dwReserve;
    }
    preferred = static_cast<wchar_t>(::towupper(preferred));
    if (preferred >= lowest && preferred <= highest) {
        auto found = table.find(preferred);
        // Here a network drive needs its check too; an unchecked one fails this test but can still
        // be picked by the first loop below.
        if (found != table.end() && found->second.byEnabled && IsUsableDrive(preferred) &&
            HasRoom(preferred, reserve)) {
            letter = preferred;
            return true;
        }
    }
    auto choose = [&](const DiskTable::value_type& item, const wchar_t* format) {
        uint32_t free = 0;
        if (!HasRoom(item.first, reserve, &free))
            return false;
        VaultLog(format, item.first, static_cast<int>(free), static_cast<int>(item.second.byEnabled));
        letter = item.first;
        return true;
    };
    // A network drive is taken whatever its check.
    for (auto& item : table)
        if (IsRemoteDrive(item.first) &&
            choose(item, L"CIDiskCtrl::GetFirstValidDisk netdisk Disk[%c] DiskLeft[%d] bWrite[%d]"))
            return true;
    // Network drives were all tried above, so they are passed over without measuring them again.
    for (auto& item : table)
        if (!IsRemoteDrive(item.first) && IsUsableDrive(item.first) && item.second.byEnabled &&
            choose(item, L"CIDiskCtrl::GetFirstValidDisk Disk[%c] DiskLeft[%d] bWrite[%d]"))
            return true;
    return false;
}

// Counts uses of a drive up or down. The count stops at 0, and a letter not in the table is
// ignored.
void CIDiskCtrl::AlterDiskCount(wchar_t letter, int add)
{
    CAutoLock guard(&m_lock);
    auto found = m_table.find(static_cast<wchar_t>(::towupper(letter)));
    if (found == m_table.end())
        return;
    if (add)
        ++found->second.nUseCount;
    else if (found->second.nUseCount > 0)
        --found->second.nUseCount;
}

// counts[i] belongs to the letter first + i: with first L'C', the counts 1, 0, 2 go to C, D and E.
// first has to be a capital, since it is not converted here.
void CIDiskCtrl::SetDiskUseCount(const int* counts, int count, wchar_t first)
{
    if (!counts)
        return;
    CAutoLock guard(&m_lock);
    for (int i = 0; i < count; ++i) {
        auto found = m_table.find(static_cast<wchar_t>(first + i));
        if (found != m_table.end())
            found->second.nUseCount = counts[i];
    }
}

// Returns 1 while more than the reserve is free, and 0 at or below it or when the drive cannot be
// measured. With a reserve of 1000, 1001 MB free gives 1 and 1000 gives 0. The drive need not be
// in the table.
int CIDiskCtrl::IsDiskFull(wchar_t letter)
{
    uint32_t reserve;
    {
        CAutoLock guard(&m_lock);
        reserve = m_dwReserve;
    }
    uint32_t total = 0, free = 0;
    if (!Measure(static_cast<wchar_t>(::towupper(letter)), total, free))
        return 0;
    return free > reserve ? 1 : 0;
}

// Returns 0 for a drive that is turned on, and 1 for one that is off or not in the table.
int CIDiskCtrl::IsDiskWrite(wchar_t letter)
{
    CAutoLock guard(&m_lock);
    auto found = m_table.find(static_cast<wchar_t>(::towupper(letter)));
    return found != m_table.end() && found->second.byEnabled ? 0 : 1;
}

// capacity goes in as the room in records and comes out as the size of the table, which may be
// larger than what was filled in. Null records just asks for the count. The sizes are the stored
// ones; nothing is measured here.
void CIDiskCtrl::GetAllDiskInfo(DISKINFO* records, int* capacity)
{
    if (!capacity)
        return;
    CAutoLock guard(&m_lock);
    if (records) {
        int room = *capacity;
        int i = 0;
        for (auto& item : m_table) {
            if (i >= room)
                break;
            records[i].cDisk = item.first;
            records[i].dwTotal = item.second.dwTotal;
            records[i].dwFree = item.second.dwFree;
            records[i].nEnable = static_cast<int8_t>(item.second.byEnabled);
            ++i;
        }
    }
    *capacity = static_cast<int>(m_table.size());
}

// The array has to have room for VAULTKEEP_MAX_DISKS records. The number filled in is not passed
// back.
void CIDiskCtrl::GetAllTheDiskInfo(DISKINFO* records)
{
    int capacity = VAULTKEEP_MAX_DISKS;
    if (records)
        GetAllDiskInfo(records, &capacity);
}

// Sizes are measured now and go into the returned copies only, not into the table. Drives that are
// away are left out, while one that is there but cannot be measured is listed with zeros.
std::vector<DiskEntry> CIDiskCtrl::GetDiskList()
{
    DiskTable table;
    {
        CAutoLock guard(&m_lock);
        table = m_table;
    }
    std::vector<DiskEntry> list;
    for (auto& item : table) {
        if (!IsUsableDrive(item.first))
            continue;
        DiskEntry entry = item.second;
        Measure(item.first, entry.dwTotal, entry.dwFree);
        list.push_back(entry);
    }
    return list;
}

// For a letter not in the table everything is 0 and the drive is not queried.
void CIDiskCtrl::GetDiskState(wchar_t letter, uint32_t& total, uint32_t& free, int& useCount)
{
    total = free = 0;
    useCount = 0;
    letter = static_cast<wchar_t>(::towupper(letter));
    {
        CAutoLock guard(&m_lock);
        auto found = m_table.find(letter);
        if (found == m_table.end())
            return;
        useCount = found->second.nUseCount;
    }
    Measure(letter, total, free);
}

void CIDiskCtrl::SetEnabledFlags(const std::vector<DiskEntry>& list)
{
    CAutoLock guard(&m_lock);
    bool changed = false;
    for (const DiskEntry& entry : list) {
        auto found = m_table.find(entry.cLetter);
        if (found == m_table.end())
            continue;
        // Compared as on or off, so going from 2 (no setting) to 1 is no change and does not lift
        // the hold.
        changed |= (found->second.byEnabled != 0) != (entry.byEnabled != 0);
        found->second.byEnabled = entry.byEnabled;
    }
    // Other drives may make the room the reserve needs: the next pass looks again.
    if (changed && m_bHeld) {
        m_bHeld = false;
        VaultLog(L"CIDiskCtrl::SetEnabledFlags drives changed, deleting no longer held");
    }
}

// Only a different reserve lifts the hold; a change of autoDelete alone does not. The reserve is
// stored as given, the range test being IsReserveInRange.
void CIDiskCtrl::SetSpaceSettings(uint32_t reserve, int autoDelete)
{
    CAutoLock guard(&m_lock);
    if (reserve != m_dwReserve && m_bHeld) {
        m_bHeld = false;
        VaultLog(L"CIDiskCtrl::SetSpaceSettings reserve [%u] changed, deleting no longer held", reserve);
    }
    m_dwReserve = reserve;
    m_nAutoDelete = autoDelete;
}

uint32_t CIDiskCtrl::GetReserve()
{
    CAutoLock guard(&m_lock);
    return m_dwReserve;
}

int CIDiskCtrl::GetAutoDelete()
{
    CAutoLock guard(&m_lock);
    return m_nAutoDelete;
}

void CIDiskCtrl::SetAutoDelete(int autoDelete)
{
    CAutoLock guard(&m_lock);
    m_nAutoDelete = autoDelete;
}

// Both are read under one lock, so they belong to the same SetSpaceSettings call even if another
// thread is changing them.
void CIDiskCtrl::GetSpaceSettings(uint32_t& reserve, int& autoDelete)
{
    CAutoLock guard(&m_lock);
    reserve = m_dwReserve;
    autoDelete = m_nAutoDelete;
}

// Takes effect at the next Start. The value is kept in 64 bits so that one too large for the
// reserve is still recognised there and not cut down to a valid-looking number.
void CIDiskCtrl::SetReserveSetting(int64_t value)
{
    CAutoLock guard(&m_lock);
    m_llReserveSetting = value;
}

// Adds up what each enabled drive would have beyond the reserve and asks for at least
// kSpareFloorMB in all. With a value of 10000, drives of 50000 and 8000 MB give 40000 + 0. A list
// in enabled replaces the table's flags, so a selection can be tried before it is stored.
bool CIDiskCtrl::IsReserveInRange(int64_t value, const std::vector<wchar_t>* enabled)
{
    if (value < kMinReserveMB)
        return false;
    CAutoLock guard(&m_lock);
    uint64_t room = 0;
    for (auto& item : m_table) {
        bool on = enabled ? std::find(enabled->begin(), enabled->end(), item.first) != enabled->end()
                          : item.second.byEnabled != 0;
        // Without this test a drive smaller than the reserve would wrap the unsigned subtraction
        // to a huge room.
        if (on && item.second.dwTotal > value)
            room += item.second.dwTotal - static_cast<uint64_t>(value);
    }
    return room >= kSpareFloorMB;
}

// Accepts a folder given relative to a drive's root. The spelling of each step is checked first,
// then the resolved path is compared with the system's folders, by name and by where they are on
// this machine.
bool CIDiskCtrl::IsSafeDelPath(const wchar_t* folder)
{
    if (!folder || !*folder || wcslen(folder) > 200)
        return false;
    static const wchar_t* const kSystemFolders[] = {L"Windows",
                                                    L"Program Files",
                                                    L"Program Files (x86)",
                                                    L"ProgramData",
                                                    L"Users",
                                                    L"Documents and Settings",
                                                    L"System Volume Information",
                                                    L"$Recycle.Bin",
                                                    L"Recovery",
                                                    L"PerfLogs",
                                                    L"Boot"};
    std::vector<std::wstring> steps = SplitPathSteps(folder);
    for (const std::wstring& step : steps) {
        if (step.empty() || step == L"." || step == L"..")
            return false;
        // The system drops a trailing dot or blank ("Users." is Users), and '~' makes short names
        // ("PROGRA~1"): a step must name one folder in one spelling.
        if (step.back() == L'.' || step.back() == L' ' || step.find(L'~') != std::wstring::npos)
            return false;
        // A colon in a step could name another drive or a file's alternate stream.
        if (step.find_first_of(L":*?\"<>|") != std::wstring::npos)
            return false;
        for (wchar_t c : step)
            if (c < 32)
                return false;
    }
    // Compared in the form the system resolves, on the system's drive.
    wchar_t windows[MAX_PATH] = L"C:\\";
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // The C: set above stands only if the Windows folder cannot be read. "Rec\Old" becomes
    // "C:\Rec\Old" on a system installed on C.
    const std::wstring root = std::wstring(1, windows[0]) + L":\\";
    const std::wstring full = FullPath(root + folder);
    // Also refuses the empty result of a failed FullPath and a path that resolves to the root
    // itself, so the first step below exists.
    if (full.size() <= root.size() || ::_wcsnicmp(full.c_str(), root.c_str(), root.size()))
        return false;
    const std::wstring first = SplitPathSteps(full.substr(root.size())).front();
    // Matched by name, whether or not such a folder exists on this machine.
    for (const wchar_t* system : kSystemFolders)
        if (::_wcsicmp(first.c_str(), system) == 0)
            return false;
    // Tested both ways: a folder inside a system folder is refused, and so is one that contains a
    // system folder.
    for (const std::wstring& system : SystemFolders())
        if (!system.empty() && (IsWithin(full, system) || IsWithin(system, full)))
            return false;
    return true;
}

// A refused folder leaves the previous path in place. The check runs before m_lock is taken
// because it asks the file system. The folder is stored as given, without the drive used for the
// check.
bool CIDiskCtrl::SetDelPath(const wchar_t* folder)
{
    if (!IsSafeDelPath(folder)) {
        VaultLog(L"CIDiskCtrl::SetDelPath refused [%s]", folder ? folder : L"(null)");
        return false;
    }
    CAutoLock guard(&m_lock);
    m_strDelPath = folder;
    return true;
}

std::wstring CIDiskCtrl::GetDelPath()
{
    CAutoLock guard(&m_lock);
    return m_strDelPath;
}
