#include "cidiskctrl.h"
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include "civaultkeepapp.h"
#include "diskconfig.h"
#include "drivequery.h"
#include "vaultlog.h"

namespace {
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
CDriveQuery*& DriveQueryPointer()
{
    static CDriveQuery* drives = nullptr;
    return drives;
}

int64_t FileTimeValue(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

bool IsEmptyRecord(const DayFolderRecord& record) { return record.szPath[0] == 0; }

std::wstring TodayName()
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    wchar_t text[16];
    _snwprintf(text, 15, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    text[15] = 0;
    return text;
}

bool IsDotName(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }
bool IsLink(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
}  // namespace

CIDiskCtrl* CIDiskCtrl::Instance()
{
    CAutoLock guard(&InstanceLock());
    if (!InstancePointer())
        InstancePointer() = new CIDiskCtrl();
    return InstancePointer();
}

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

void CIDiskCtrl::SetDriveQuery(CDriveQuery* drives) { DriveQueryPointer() = drives; }

CIDiskCtrl::CIDiskCtrl()
    : m_cLowest(L'D'), m_cHighest(L'D'), m_dwReserve(kMinReserveMB), m_llReserveSetting(kMinReserveMB),
      m_nAutoDelete(1), m_strDelPath(kDefaultDelPath), m_nNetDisk(0), m_bTodayOnlyLogged(false),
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

bool CIDiskCtrl::Measure(wchar_t letter, uint32_t& total, uint32_t& free)
{
    uint64_t totalBytes = 0, availableBytes = 0;
    DWORD error = 0;
    if (!Drives()->QuerySpace(letter, totalBytes, availableBytes, error)) {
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
    UINT type = Drives()->QueryDriveType(letter);
    return type != DRIVE_NO_ROOT_DIR && type != DRIVE_CDROM;
}

bool CIDiskCtrl::IsRemoteDrive(wchar_t letter) { return Drives()->QueryDriveType(letter) == DRIVE_REMOTE; }

bool CIDiskCtrl::HasRoom(wchar_t letter, uint32_t reserve, uint32_t* measuredFree)
{
    uint32_t total = 0, free = 0;
    Measure(letter, total, free);
    if (measuredFree)
        *measuredFree = free;
    return free > kMinReserveMB && free > reserve;
}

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
        if (IsReserveInRange(m_llReserveSetting)) {
            m_dwReserve = static_cast<uint32_t>(m_llReserveSetting);
        } else {
            VaultLog(L"CIDiskCtrl::Start LEFTSIZE[%lld] out of range, reserve[%u]",
                     static_cast<long long>(m_llReserveSetting), kMinReserveMB);
            m_dwReserve = kMinReserveMB;
        }
    }
    if (m_thread.IsRunning())
        return;
    // The thread keeps the module loaded, so a host's FreeLibrary never unloads code it runs and
    // the loader never has to wait for it; it lets go as it ends.
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CIDiskCtrl::CleanupThread),
                         &pinned);
    m_hPinned = pinned;
    if (!m_thread.Start(&CIDiskCtrl::CleanupThread, this) && pinned) {
        m_hPinned = nullptr;
        ::FreeLibrary(pinned);
    }
}

void CIDiskCtrl::Stop() { m_thread.Stop(INFINITE); }

void CIDiskCtrl::ScanDrives()
{
    CNoCriticalErrorBoxes quiet;
    DWORD mask = Drives()->QueryLogicalDrives();
    VaultLog(L"GetLogicalDrives[%d]", static_cast<int>(mask));
    bool onlyMissing = false;
    for (int bit = 2; bit < 26; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        wchar_t letter = static_cast<wchar_t>(L'A' + bit);
        if (!IsUsableDrive(letter))
            continue;
        DiskEntry entry = {};
        entry.cLetter = letter;
        Measure(letter, entry.dwTotal, entry.dwFree);
        int enabled = CDiskConfig::ReadInt(CDiskConfig::LetterKey(L"DISK_", letter), 2);
        int type = CDiskConfig::ReadInt(CDiskConfig::LetterKey(L"DISKTYPE_", letter), 3);
        bool missing = enabled == 2;
        if (missing && letter == L'C')
            enabled = 0;
        entry.byEnabled = static_cast<uint8_t>(enabled);
        entry.byType = static_cast<uint8_t>(type);
        CAutoLock guard(&m_lock);
        if (m_table.insert({letter, entry}).second && m_table.size() == 1)
            onlyMissing = missing;
        m_cLowest = std::min(m_cLowest, letter);
        m_cHighest = std::max(m_cHighest, letter);
    }
    CAutoLock guard(&m_lock);
    if (m_table.size() == 1 && onlyMissing)
        m_table.begin()->second.byEnabled = 1;
}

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
    for (auto& item : table)
        if (!IsRemoteDrive(item.first) && IsUsableDrive(item.first) && item.second.byEnabled &&
            choose(item, L"CIDiskCtrl::GetFirstValidDisk Disk[%c] DiskLeft[%d] bWrite[%d]"))
            return true;
    return false;
}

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

int CIDiskCtrl::IsDiskWrite(wchar_t letter)
{
    CAutoLock guard(&m_lock);
    auto found = m_table.find(static_cast<wchar_t>(::towupper(letter)));
    return found != m_table.end() && found->second.byEnabled ? 0 : 1;
}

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

void CIDiskCtrl::GetAllTheDiskInfo(DISKINFO* records)
{
    int capacity = VAULTKEEP_MAX_DISKS;
    if (records)
        GetAllDiskInfo(records, &capacity);
}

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
    for (const DiskEntry& entry : list) {
        auto found = m_table.find(entry.cLetter);
        if (found != m_table.end())
            found->second.byEnabled = entry.byEnabled;
    }
}

void CIDiskCtrl::SetSpaceSettings(uint32_t reserve, int autoDelete)
{
    CAutoLock guard(&m_lock);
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

void CIDiskCtrl::GetSpaceSettings(uint32_t& reserve, int& autoDelete)
{
    CAutoLock guard(&m_lock);
    reserve = m_dwReserve;
    autoDelete = m_nAutoDelete;
}

void CIDiskCtrl::SetReserveSetting(int64_t value)
{
    CAutoLock guard(&m_lock);
    m_llReserveSetting = value;
}

bool CIDiskCtrl::IsReserveInRange(int64_t value)
{
    CAutoLock guard(&m_lock);
    uint32_t largest = 0;
    for (auto& item : m_table)
        largest = std::max(largest, item.second.dwTotal);
    return value >= kMinReserveMB && value <= std::max<int64_t>(largest, kMinReserveMB);
}

bool CIDiskCtrl::IsSafeDelPath(const wchar_t* folder)
{
    if (!folder || !*folder || wcslen(folder) > 200)
        return false;
    static const wchar_t* const kSystemFolders[] = {L"Windows",     L"Program Files", L"Program Files (x86)",
                                                    L"ProgramData", L"Users",         L"System Volume Information",
                                                    L"$Recycle.Bin"};
    std::wstring path = folder;
    std::vector<std::wstring> steps;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of(L"\\/", start);
        steps.push_back(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    for (const std::wstring& step : steps) {
        if (step.empty() || step == L"." || step == L"..")
            return false;
        if (step.find_first_of(L":*?\"<>|") != std::wstring::npos)
            return false;
        for (wchar_t c : step)
            if (c < 32)
                return false;
    }
    for (const wchar_t* system : kSystemFolders)
        if (::_wcsicmp(steps.front().c_str(), system) == 0)
            return false;
    return true;
}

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

bool CIDiskCtrl::IsDayFolderName(const wchar_t* name)
{
    if (!name || wcslen(name) != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            if (name[i] != L'-')
                return false;
        } else if (name[i] < L'0' || name[i] > L'9') {
            return false;
        }
    }
    return true;
}

bool CIDiskCtrl::IsWithinWeek(const FILETIME& created, const FILETIME& oldest)
{
    return (FileTimeValue(created) - FileTimeValue(oldest)) / 10000 <= kWeekMs;
}

bool CIDiskCtrl::IsStopping() const { return m_thread.IsStopping(); }

void CIDiskCtrl::WakeCleanup()
{
    if (m_hWake)
        ::SetEvent(m_hWake);
}

uint32_t CIDiskCtrl::CleanupThread(void* self)
{
    auto* ctrl = static_cast<CIDiskCtrl*>(self);
    CNoCriticalErrorBoxes quiet;
    HANDLE events[] = {ctrl->m_thread.GetStopEvent(), ctrl->m_hWake};
    for (;;) {
        DWORD woken = ::WaitForMultipleObjects(ctrl->m_hWake ? 2 : 1, events, FALSE, kCheckPeriodMs);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED)
            break;
        ctrl->RunCleanupPass();
        ::InterlockedIncrement(&ctrl->m_nPasses);
    }
    if (HMODULE pinned = ctrl->m_hPinned)
        ::FreeLibraryAndExitThread(pinned, 0);
    return 0;
}

void CIDiskCtrl::RunCleanupPass()
{
    DiskTable snapshot;
    std::wstring folder;
    uint64_t spare = 0;
    {
        CAutoLock guard(&m_lock);
        if (!m_nAutoDelete || m_strDelPath.empty())
            return;
        folder = m_strDelPath;
        spare = SumSpareSpace(snapshot);
    }
    if (spare < kSpareFloorMB)
        CleanOldestDays(snapshot, folder);
}

uint64_t CIDiskCtrl::SumSpareSpace(DiskTable& snapshot)
{
    CAutoLock guard(&m_lock);
    uint64_t spare = 0;
    for (auto& item : m_table) {
        if (!IsUsableDrive(item.first))
            continue;
        Measure(item.first, item.second.dwTotal, item.second.dwFree);
        if (!item.second.byEnabled)
            continue;
        if (item.second.dwFree > m_dwReserve)
            spare += item.second.dwFree - m_dwReserve;
        snapshot[item.first] = item.second;
    }
    return spare;
}

void CIDiskCtrl::CollectDayFolders(const std::wstring& folder, std::vector<DayFolderRecord>& list,
                                   DayFolderRecord& oldest, const std::wstring& today)
{
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (IsStopping())
            break;
        // A link may lead anywhere, even back above the cleanup folder: never entered or taken.
        if (!IsFolder(found) || IsLink(found) || IsDotName(found.cFileName))
            continue;
        std::wstring path = folder + L"\\" + found.cFileName;
        // A cut path would name another folder.
        if (path.size() > 259)
            continue;
        if (!IsDayFolderName(found.cFileName)) {
            CollectDayFolders(path, list, oldest, today);
            continue;
        }
        if (today == found.cFileName)
            continue;
        DayFolderRecord record = {};
        wcsncpy(record.szPath, path.c_str(), 259);
        wcsncpy(record.szDay, found.cFileName, 11);
        record.ftCreated = found.ftCreationTime;
        if (IsEmptyRecord(oldest) || ::CompareFileTime(&record.ftCreated, &oldest.ftCreated) < 0)
            oldest = record;
        if (IsWithinWeek(record.ftCreated, oldest.ftCreated))
            list.push_back(record);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void CIDiskCtrl::CleanOldestDays(const DiskTable& snapshot, const std::wstring& folder)
{
    std::vector<DayFolderRecord> list;
    DayFolderRecord oldest = {};
    std::wstring today = TodayName();
    for (auto& item : snapshot) {
        if (!item.second.byEnabled)
            continue;
        const wchar_t root[] = {item.first, L':', L'\\', 0};
        CollectDayFolders(root + folder, list, oldest, today);
    }
    if (IsStopping())
        return;
    if (IsEmptyRecord(oldest)) {
        CAutoLock guard(&m_lock);
        if (!m_bTodayOnlyLogged)
            VaultLog(L"CIDiskCtrl::CleanOldestDays no day before [%s] left to delete", today.c_str());
        m_bTodayOnlyLogged = true;
        return;
    }
    {
        CAutoLock guard(&m_lock);
        m_bTodayOnlyLogged = false;
    }
    if (list.size() > 1)
        std::stable_sort(list.begin(), list.end(), [](const DayFolderRecord& a, const DayFolderRecord& b) {
            return ::CompareFileTime(&a.ftCreated, &b.ftCreated) < 0;
        });
    std::wstring day = oldest.szDay;
    uint64_t freed = 0;
    for (const DayFolderRecord& record : list) {
        if (IsStopping())
            return;
        {
            CAutoLock guard(&m_lock);
            if (!m_nAutoDelete)
                return;
        }
        if (day != record.szDay) {
            if (freed >= kDayStopBytes)
                break;
            day = record.szDay;
        }
        freed += DeleteFolderTree(record.szPath);
    }
}

uint64_t CIDiskCtrl::DeleteFolderTree(const std::wstring& folder)
{
    uint64_t freed = 0;
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (IsStopping())
            break;
        if (found.cFileName[0] == L'.')
            continue;
        std::wstring path = folder + L"\\" + found.cFileName;
        if (IsLink(found)) {
            // Only the link goes; what it points at is not ours.
            if (IsFolder(found))
                ::RemoveDirectoryW(path.c_str());
            else
                ::DeleteFileW(path.c_str());
        } else if (IsFolder(found)) {
            freed += DeleteFolderTree(path);
        } else if (::DeleteFileW(path.c_str())) {
            freed += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    ::RemoveDirectoryW(folder.c_str());
    return freed;
}
