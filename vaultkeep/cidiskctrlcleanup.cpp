// The cleanup half of the disk table: the thread, its passes over the drives that answer, the walk
// that deletes the oldest days, and the count of what can be freed for a reserve.
#include <algorithm>
#include "cidiskctrl.h"
#include "drivequery.h"
#include "timeutil.h"
#include "vaultkeepres.h"
#include "vaultlog.h"
#include "vaultmessage.h"

namespace {
SYSTEMTIME g_today;
bool g_bTodaySet = false;

std::wstring TodayName()
{
    SYSTEMTIME now = {};
    if (g_bTodaySet)
        now = g_today;
    else
        ::GetLocalTime(&now);
    wchar_t text[16];
    _snwprintf(text, 15, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    text[15] = 0;
    return text;
}

}  // namespace

void CIDiskCtrl::SetToday(const SYSTEMTIME* day)
{
    g_bTodaySet = day != nullptr;
    if (day)
        g_today = *day;
}

bool CIDiskCtrl::IsStopping() const { return m_thread.IsStopping(); }

bool CIDiskCtrl::IsStuckDay(const std::wstring& path)
{
    CAutoLock guard(&m_lock);
    return m_stuckDays.count(path) != 0;
}

void CIDiskCtrl::WakeCleanup()
{
    if (m_hWake)
        ::SetEvent(m_hWake);
}

uint32_t CIDiskCtrl::CleanupThread(void* self)
{
    auto* ctrl = static_cast<CIDiskCtrl*>(self);
    // The walks too may touch a drive whose medium just went.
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

bool CIDiskCtrl::IsCleanupHeld()
{
    CAutoLock guard(&m_lock);
    return m_bHeld;
}

bool CIDiskCtrl::NoteUnmeasured(const std::vector<wchar_t>& unmeasured, std::wstring& lost)
{
    const uint32_t now = GetTickNow();
    for (auto it = m_unmeasuredSince.begin(); it != m_unmeasuredSince.end();) {
        if (std::find(unmeasured.begin(), unmeasured.end(), it->first) != unmeasured.end()) {
            ++it;
            continue;
        }
        VaultLog(L"CIDiskCtrl::RunCleanupPass Disk[%c] answers again", it->first);
        m_toldUnmeasured.erase(it->first);
        it = m_unmeasuredSince.erase(it);
    }
    bool waiting = false;
    for (wchar_t letter : unmeasured) {
        auto since = m_unmeasuredSince.emplace(letter, now).first;
        if (!HasTickElapsed(since->second, kUnmeasuredWaitMs)) {
            waiting = true;
        } else if (m_toldUnmeasured.insert(letter).second) {
            if (!lost.empty())
                lost += L", ";
            lost += letter;
            lost += L':';
        }
    }
    return waiting;
}

void CIDiskCtrl::RunCleanupPass()
{
    // A disk plugged in since the last pass is measured and recorded on from now.
    ScanDrives();
    std::wstring folder;
    {
        CAutoLock guard(&m_lock);
        if (!m_nAutoDelete || m_strDelPath.empty())
            return;
        folder = m_strDelPath;
    }
    DiskTable snapshot;
    std::vector<wchar_t> unmeasured;
    const uint64_t spare = SumSpareSpace(snapshot, &unmeasured);
    std::wstring lost;
    uint32_t reserve = 0;
    bool clean = false;
    bool checkReach = false;
    {
        CAutoLock guard(&m_lock);
        reserve = m_dwReserve;
        const bool waiting = NoteUnmeasured(unmeasured, lost);
        if (!lost.empty())
            VaultLog(L"CIDiskCtrl::RunCleanupPass [%s] not measured for %u s, left out", lost.c_str(),
                     kUnmeasuredWaitMs / 1000);
        if (spare >= kSpareFloorMB) {
            if (m_bHeld)
                VaultLog(L"CIDiskCtrl::RunCleanupPass spare room [%llu] recovered, deleting no longer held",
                         static_cast<unsigned long long>(spare));
            m_bHeld = false;
            m_bDeletedLastPass = false;
        } else if (waiting) {
            // A drive away for a moment (a disk reconnecting) may hold the room: its figure is unknown.
            if (!m_bUnmeasuredLogged)
                VaultLog(L"CIDiskCtrl::RunCleanupPass an enabled drive could not be measured, nothing deleted");
            m_bUnmeasuredLogged = true;
        } else {
            m_bUnmeasuredLogged = false;
            // Held, or no enabled drive answers: nothing to decide on.
            clean = !m_bHeld && !snapshot.empty();
            checkReach = m_bDeletedLastPass;
        }
    }
    if (!lost.empty())
        VaultNotice(IDS_DRIVES_UNMEASURED, lost);
    if (!clean)
        return;
    // The last pass deleted (or this is the first of a start) and the room is still short: when the
    // recordings left cannot make it up, the reserve is more than the drives can keep, and deleting
    // them all would not change that.
    bool whole = true;
    if (checkReach && !ReachesFloor(reserve, snapshot, folder, *this, nullptr, &whole) && whole) {
        {
            // Still marked as after a deleting pass: once released, the next pass asks the same first.
            CAutoLock guard(&m_lock);
            m_bHeld = true;
        }
        VaultLog(L"CIDiskCtrl::RunCleanupPass spare room [%llu] still short after deleting and the recordings "
                 L"left cannot make it up, held",
                 static_cast<unsigned long long>(spare));
        VaultNotice(IDS_CLEANUP_HELD);
        return;
    }
    if (IsStopping())
        return;
    uint64_t freed = CleanOldestDays(snapshot, folder);
    CAutoLock guard(&m_lock);
    m_bDeletedLastPass = freed > 0;
}

uint64_t CIDiskCtrl::SumSpareSpace(DiskTable& snapshot, std::vector<wchar_t>* unmeasured)
{
    DiskTable table;
    uint32_t reserve;
    {
        CAutoLock guard(&m_lock);
        table = m_table;
        reserve = m_dwReserve;
    }
    // Measured without the lock: a slow drive never blocks the exports or the panel.
    struct Answer {
        bool there;
        bool measured;
    };
    std::map<wchar_t, Answer> answers;
    for (auto& item : table) {
        Answer& answer = answers[item.first];
        answer.there = IsUsableDrive(item.first);
        answer.measured = answer.there && Measure(item.first, item.second.dwTotal, item.second.dwFree);
    }
    uint64_t spare = 0;
    CAutoLock guard(&m_lock);
    for (auto& item : answers) {
        auto entry = m_table.find(item.first);
        if (entry == m_table.end())
            continue;
        if (item.second.there) {
            const DiskEntry& figures = table[item.first];
            entry->second.dwTotal = figures.dwTotal;
            entry->second.dwFree = figures.dwFree;
        }
        if (!entry->second.byEnabled)
            continue;
        // Gone (unplugged, reconnecting) or silent: its room is not known, which is not no room.
        if (!item.second.measured) {
            if (unmeasured)
                unmeasured->push_back(item.first);
            continue;
        }
        if (entry->second.dwFree > reserve)
            spare += entry->second.dwFree - reserve;
        snapshot[item.first] = entry->second;
    }
    return spare;
}

class CIDiskCtrl::CTimedWalk final : public IDayWalkHost {
public:
    CTimedWalk(CIDiskCtrl& ctrl, uint32_t limitMs) : m_ctrl(ctrl), m_start(GetTickNow()), m_limit(limitMs) {}
    bool IsStopping() const override { return m_ctrl.IsStopping() || HasTickElapsed(m_start, m_limit); }
    bool IsStuckDay(const std::wstring& path) override { return m_ctrl.IsStuckDay(path); }

private:
    CIDiskCtrl& m_ctrl;
    uint32_t m_start;
    uint32_t m_limit;
};

bool CIDiskCtrl::ReachesFloor(uint32_t reserve, const DiskTable& drives, const std::wstring& folder,
                              IDayWalkHost& host, uint64_t* mostMB, bool* whole)
{
    CNoCriticalErrorBoxes quiet;
    const std::wstring today = TodayName();
    CRecordingDays days(host);
    uint64_t need = kSpareFloorMB;
    uint64_t most = 0;
    for (auto& item : drives) {
        const uint64_t free = item.second.dwFree;
        const uint64_t spare = free > reserve ? free - reserve : 0;
        if (spare >= need)
            return true;
        need -= spare;
        // Below the reserve, freed room first fills the gap up to it.
        const uint64_t gap = reserve > free ? reserve - free : 0;
        uint64_t recordingsMB = 0;
        const wchar_t root[] = {item.first, L':', L'\\', 0};
        if (CRecordingDays::IsPlainFolderChain(root, folder))
            recordingsMB =
                days.CountDayRecordings(root + folder, CRecordingDays::kDayDepth, today, (gap + need) << 20) >> 20;
        if (host.IsStopping()) {
            if (whole)
                *whole = false;
            return true;
        }
        most += free + recordingsMB;
        if (recordingsMB > gap) {
            if (recordingsMB - gap >= need)
                return true;
            need -= recordingsMB - gap;
        }
    }
    if (mostMB)
        *mostMB = most;
    return false;
}

bool CIDiskCtrl::CanFreeForReserve(uint32_t reserve, const std::vector<wchar_t>* enabled, uint64_t* mostMB)
{
    DiskTable table;
    std::wstring folder;
    {
        CAutoLock guard(&m_lock);
        table = m_table;
        folder = m_strDelPath;
    }
    DiskTable drives;
    for (auto& item : table) {
        bool on = enabled ? std::find(enabled->begin(), enabled->end(), item.first) != enabled->end()
                          : item.second.byEnabled != 0;
        if (on && IsUsableDrive(item.first) && Measure(item.first, item.second.dwTotal, item.second.dwFree))
            drives.insert(item);
    }
    CTimedWalk walk(*this, kReserveCountMs);
    bool whole = true;
    uint64_t most = 0;
    if (ReachesFloor(reserve, drives, folder, walk, &most, &whole) || !whole)
        return true;
    if (mostMB)
        *mostMB = most;
    return false;
}

uint64_t CIDiskCtrl::CleanOldestDays(const DiskTable& snapshot, const std::wstring& folder)
{
    std::vector<DayFolderRecord> list;
    DayFolderRecord oldest = {};
    std::wstring today = TodayName();
    CRecordingDays days(*this);
    for (auto& item : snapshot) {
        if (!item.second.byEnabled)
            continue;
        const wchar_t root[] = {item.first, L':', L'\\', 0};
        // A cleanup folder that is, or lies below, a link is someone else's folder.
        if (!CRecordingDays::IsPlainFolderChain(root, folder))
            continue;
        days.CollectDayFolders(root + folder, CRecordingDays::kDayDepth, list, oldest, today);
    }
    if (IsStopping())
        return 0;
    if (IsEmptyRecord(oldest)) {
        CAutoLock guard(&m_lock);
        if (!m_bTodayOnlyLogged)
            VaultLog(L"CIDiskCtrl::CleanOldestDays no day before [%s] left to delete", today.c_str());
        m_bTodayOnlyLogged = true;
        return 0;
    }
    {
        CAutoLock guard(&m_lock);
        m_bTodayOnlyLogged = false;
    }
    // Days walked before the oldest was found may lie more than a week after it.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const DayFolderRecord& record) {
                                  return !CRecordingDays::IsWithinWeek(record.ftCreated, oldest.ftCreated);
                              }),
               list.end());
    if (list.size() > 1)
        std::stable_sort(list.begin(), list.end(), [](const DayFolderRecord& a, const DayFolderRecord& b) {
            return ::CompareFileTime(&a.ftCreated, &b.ftCreated) < 0;
        });
    std::wstring day = oldest.szDay;
    uint64_t freed = 0;
    for (const DayFolderRecord& record : list) {
        if (IsStopping())
            return freed;
        {
            CAutoLock guard(&m_lock);
            if (!m_nAutoDelete)
                return freed;
        }
        if (day != record.szDay) {
            if (freed >= kDayStopBytes)
                break;
            day = record.szDay;
        }
        bool left = false;
        freed += days.DeleteDayRecordings(record.szPath, record.szDay, &left);
        if (left && !IsStopping()) {
            CAutoLock guard(&m_lock);
            if (m_stuckDays.insert(record.szPath).second)
                VaultLog(L"CIDiskCtrl::CleanOldestDays [%s] keeps recordings that could not be deleted", record.szPath);
        }
    }
    return freed;
}
