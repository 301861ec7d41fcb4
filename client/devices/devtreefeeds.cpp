#include "devices/devtreefeeds.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "checktreectrl.h"
#include "devices/devbase.h"
#include "devices/devclock.h"
#include "devices/devfactory.h"
#include "devices/devgroup.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "devices/devtreehost.h"
#include "devices/devtreeitems.h"
#include "events/eventrecordpool.h"
#include "devices/gpshelpers.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "devices/pollgroupstore.h"
#include "devices/realtimereads.h"
#include "devices/statusrecordpool.h"
#include "timeutil.h"

namespace {
const int kTextListChanged = 31064;
const int kTextRecordFailedNotice = 31066;
const int kTextRecordNoDisk = 16004;
const int kTextRecordFailed = 16033;
const int kEventListChanged = 103;
const int kEventRecordFailed = 104;
const UINT kFeedsTimerMs = 500;
const int kAlarmOnline = 17;
const int kAlarmOffline = 67;
const int kQuietBatch = 64;
const size_t kQuietTexts = 32;

bool ShowsCheckBoxes(const CTreeCtrl& tree) { return tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE, 0) != 0; }

// The channel item of a device item with item data `channel`.
HTREEITEM FindChannelItem(CTreeCtrl& tree, HTREEITEM deviceItem, int channel)
{
    for (HTREEITEM child = tree.GetChildItem(deviceItem); child; child = tree.GetNextSiblingItem(child))
        if (static_cast<int>(tree.GetItemData(child)) == channel)
            return child;
    return nullptr;
}
}

CDevTreeFeeds::CDevTreeFeeds(CDevTreeCtrl& tree, CDevTreeFeedsHost& host) : m_tree(tree), m_host(host) {}

CDevTreeFeeds::~CDevTreeFeeds()
{
    StopReload();
    ClearReload();
    ClearStatusQueue();
}

void CDevTreeFeeds::Open()
{
    LINKDESK_DEVDeviceChangeCB(this, &CDevTreeFeeds::OnDeviceListChanged);
    LINKDESK_HANDLE status = nullptr;
    if (LINKDESK_VSOpenVehiStatus(&status) == 0 && status) {
        m_hStatus = status;
        LINKDESK_VSSetStatusCB(status, this, &CDevTreeFeeds::OnStatusRecords);
        LINKDESK_VSStartVSChan(status);
    }
}

void CDevTreeFeeds::SetStatusDevices(const char* numbers, int count)
{
    if (m_hStatus)
        LINKDESK_VSSetStatusDevice(m_hStatus, numbers, count);
}

void CDevTreeFeeds::Close()
{
    LINKDESK_DEVDeviceChangeCB(nullptr, nullptr);
    if (m_hStatus) {
        LINKDESK_VSStopVSChan(m_hStatus);
        LINKDESK_VSCloseVehiStatus(m_hStatus);
        m_hStatus = nullptr;
    }
    StopReload();
    ClearReload();
    ClearStatusQueue();
    ClearTicks();
}

void CALLBACK CDevTreeFeeds::OnStatusRecords(const GPSVehiStatus* records, const uint8_t* online, int count, void* user)
{
    auto* feeds = static_cast<CDevTreeFeeds*>(user);
    if (!feeds || count <= 0 || !records || !online)
        return;
    auto* batch = new DevStatusBatch;
    batch->pRecords = new GPSVehiStatus[count];
    batch->pOnline = new int16_t[count];
    batch->nCount = count;
    memcpy(batch->pRecords, records, sizeof(GPSVehiStatus) * count);
    for (int i = 0; i < count; ++i)
        batch->pOnline[i] = static_cast<int16_t>(static_cast<int8_t>(online[i]));
    if (!::PostMessageW(feeds->m_host.GetFeedWindow(), WM_DEVTREE_STATUS_BATCH, reinterpret_cast<WPARAM>(batch), 0)) {
        delete[] batch->pRecords;
        delete[] batch->pOnline;
        delete batch;
    }
}

void CDevTreeFeeds::OnStatusBatch(DevStatusBatch* batch)
{
    if (batch)
        m_statusQueue.push_back(batch);
    else
        m_bStatusSlicePosted = false;
    ApplyStatusSlice(false);
}

void CDevTreeFeeds::ApplyStatusSlice(bool all)
{
    if (m_statusQueue.empty() || m_nBatchDepth > 0)
        return;
    size_t queued = 0;
    for (const DevStatusBatch* batch : m_statusQueue)
        queued += static_cast<size_t>(batch->nCount);
    queued -= static_cast<size_t>(m_nStatusNext);
    QuietTree quiet;
    BeginTreeBatch(quiet, static_cast<int>(all ? queued : std::min<size_t>(queued, kStatusSliceRecords)));
    SYSTEMTIME now;
    GetDevNow(now);
    const uint32_t packedNow = PackDateTime(now);
    const uint32_t started = GetTickNow();
    int applied = 0;
    // Records in the order received, across batches; a slice ends after its count or its time.
    while (!m_statusQueue.empty()) {
        if (!all && (applied >= kStatusSliceRecords || (applied % 64 == 63 && HasTickElapsed(started, kStatusSliceMs))))
            break;
        DevStatusBatch* head = m_statusQueue.front();
        if (m_nStatusNext < head->nCount) {
            ApplyStatusRecord(head->pRecords[m_nStatusNext], head->pOnline[m_nStatusNext], packedNow);
            ++m_nStatusNext;
            ++applied;
        }
        if (m_nStatusNext >= head->nCount) {
            m_statusQueue.pop_front();
            m_nStatusNext = 0;
            delete[] head->pRecords;
            delete[] head->pOnline;
            delete head;
        }
    }
    EndTreeBatch(quiet);
    if (m_statusQueue.empty() || m_bStatusSlicePosted)
        return;
    // The next slice after what else is queued for the window (probes, input, paints).
    if (::PostMessageW(m_host.GetFeedWindow(), WM_DEVTREE_STATUS_BATCH, 0, 0))
        m_bStatusSlicePosted = true;
    else
        ApplyStatusSlice(true);
}

void CDevTreeFeeds::ApplyStatusRecord(const GPSVehiStatus& record, int16_t online, uint32_t packedNow)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(DecodeDevText(record.szDevIDNO, sizeof(record.szDevIDNO)));
    if (!device)
        return;
    CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel();
    if (device->UpdateRunStatus(record, true) && events) {
        CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
        GPSVehiStatus* copy = pool.Take();
        if (copy) {
            device->GetRunStatus(*copy);
            events->UpdateVehicleStatus(*copy);
            pool.GiveBack(copy);
        }
    }
    GPSAlarmInfo alarm;
    memset(&alarm, 0, sizeof(alarm));
    CopyDevField(alarm.szDevIDNO, sizeof(alarm.szDevIDNO), record.szDevIDNO, 31);
    alarm.gps = record.gps;
    alarm.nAlarmTime = packedNow;
    alarm.wAlarmType = online != 0 ? kAlarmOnline : kAlarmOffline;
    ApplyVehicleStatus(device, alarm);
}

void CDevTreeFeeds::ClearStatusQueue()
{
    for (DevStatusBatch* batch : m_statusQueue) {
        delete[] batch->pRecords;
        delete[] batch->pOnline;
        delete batch;
    }
    m_statusQueue.clear();
    m_nStatusNext = 0;
    ReleaseHeldSorts();
}

void CDevTreeFeeds::BeginTreeBatch(QuietTree& quiet, int count)
{
    // Each change's steps stay in order; sibling re-sorts, the parents' boxes and the recount wait for
    // the batch's end.
    CDevListenerRegistry::GetInstance().BeginBatch();
    if (++m_nBatchDepth == 1) {
        m_bBatchBoxes = ShowsCheckBoxes(m_tree);
        m_tree.HoldItemLooks();
        // The event panel's whole-list work (its counters read every row) once at the end, not per record.
        if (!m_pBatchEvents) {
            m_pBatchEvents = CDevTreeWindows::Get().GetEventPanel();
            if (m_pBatchEvents)
                m_pBatchEvents->BeginUpdates();
        }
    }
    // A large batch works on a hidden tree whose root is collapsed, then expands and shows it once:
    // the tree control measures every item below expanded parents on each item change (tens of
    // milliseconds for a shown fleet, under a millisecond hidden), and below a collapsed root only
    // the root. The items, their expansion, the selection and the scroll position come back as they
    // were.
    quiet = {};
    if (count >= kQuietBatch && m_nBatchDepth == 1)
        BeginQuietTree(quiet);
}

void CDevTreeFeeds::EndTreeBatch(const QuietTree& quiet)
{
    --m_nBatchDepth;
    // While status slices are still queued the parents wait for the last one: each pass reads every
    // child of every touched parent, once per slice otherwise.
    // The ticks' last slice finishes its own: the boxes above them do not wait for status slices.
    const bool last = m_nBatchDepth == 0 && (!SlicesWaiting() || m_bTicksDone);
    if (m_nBatchDepth == 0)
        m_bTicksDone = false;
    if (last)
        UpdatePendingCheckParents();
    // So do the re-sorts: the registry's batch of the first such slice stays open until the last.
    if (m_nBatchDepth == 0 && !last && !m_bSortsHeld)
        m_bSortsHeld = true;
    else
        CDevListenerRegistry::GetInstance().EndBatch();
    if (last)
        ReleaseHeldSorts();
    if (last && m_bCountsPending) {
        m_bCountsPending = false;
        UpdateCounts();
    }
    // The event panel's batch stays open from one tick slice to the next: its end sorts and redraws
    // the list, more than a slice of ticks costs.
    if (m_nBatchDepth == 0 && m_nTickNext >= m_tickDevices.size())
        EndPanelBatch();
    if (m_nBatchDepth == 0)
        m_tree.ReleaseItemLooks();
    EndQuietTree(quiet);
}

void CDevTreeFeeds::EndPanelBatch()
{
    if (!m_pBatchEvents)
        return;
    CEventPanelOps* events = m_pBatchEvents;
    m_pBatchEvents = nullptr;
    events->EndUpdates();
}

void CDevTreeFeeds::ReleaseHeldSorts()
{
    if (!m_bSortsHeld)
        return;
    m_bSortsHeld = false;
    CDevListenerRegistry::GetInstance().EndBatch();
}

void CDevTreeFeeds::BeginQuietTree(QuietTree& quiet)
{
    quiet = {};
    if (!m_tree.GetSafeHwnd())
        return;
    quiet.active = true;
    quiet.shown = (m_tree.GetStyle() & WS_VISIBLE) != 0;
    quiet.focused = ::GetFocus() == m_tree.GetSafeHwnd();
    quiet.selected = m_tree.GetSelectedItem();
    quiet.firstVisible = m_tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
    if (quiet.shown)
        m_tree.ShowWindow(SW_HIDE);
    HTREEITEM root = m_tree.GetRootItem();
    if (root && (m_tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        // Off first: collapsing would move a selection below the root onto the root.
        if (quiet.selected)
            m_tree.SelectItem(nullptr);
        m_tree.Expand(root, TVE_COLLAPSE);
        quiet.collapsed = root;
    }
}

void CDevTreeFeeds::EndQuietTree(const QuietTree& quiet)
{
    if (!quiet.active)
        return;
    if (quiet.collapsed) {
        m_tree.Expand(quiet.collapsed, TVE_EXPAND);
        if (quiet.selected)
            m_tree.SelectItem(quiet.selected);
    }
    if (quiet.firstVisible)
        m_tree.SelectSetFirstVisible(quiet.firstVisible);
    if (quiet.shown)
        m_tree.ShowWindow(SW_SHOW);
    if (quiet.focused)
        m_tree.SetFocus();
}

void CDevTreeFeeds::NotifyDeviceChanged(CDevBase* device, int alarmChange, int status)
{
    CDevListenerRegistry::GetInstance().NotifyDeviceChanged(device, alarmChange, status);
    // Groups made later by a filling tree show the counts of its rebuild: recounted once it is filled.
    if (CDevListenerRegistry::GetInstance().AreGroupsWaiting(&m_tree))
        m_bRecountAfterFill = true;
    if (m_nBatchDepth > 0)
        m_bCountsPending = true;
    else
        UpdateCounts();
}

void CDevTreeFeeds::UpdateCounts()
{
    // From the tree's id -> item index and the store rather than by messages to every item: the
    // same sums (a group holds the devices of its subtree), at fleet scale in milliseconds.
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    CDevTreeListener* listener = registry.FindTreeListener(&m_tree);
    HTREEITEM root = m_tree.GetRootItem();
    if (!listener || !root)
        return;
    CDevStore& store = CDevStore::GetInstance();
    struct Counts {
        int online = 0;
        int total = 0;
    };
    std::unordered_map<int, Counts> direct;
    Counts all;
    for (const auto& entry : listener->m_deviceItems) {
        CDevBase* device = store.FindById(entry.first);
        if (!device)
            continue;
        int online = device->GetOnline() ? 1 : 0;
        Counts& c = direct[device->GetParentGroupId()];
        ++c.total;
        c.online += online;
        ++all.total;
        all.online += online;
    }
    // Every group with an item above the device counts it, along the items' own chain (a group whose
    // parents never lead to the root hangs below the root), summed from the deepest groups up.
    std::unordered_map<int, std::pair<int, int>> subtree;
    for (const auto& entry : direct)
        if (listener->m_groupParents.count(entry.first))
            subtree[entry.first] = {entry.second.online, entry.second.total};
    SumDevTreeGroupCounts(listener->m_groupParents, subtree);
    std::vector<std::pair<HTREEITEM, CString>> changed;
    for (const auto& entry : listener->m_groupItems) {
        CDevGroup* group = store.FindGroup(entry.first);
        if (!group)
            continue;
        const std::pair<int, int>& c = subtree[entry.first];
        // From the group's own name: a name holding "(" must not lose its end.
        CString text = CDevListenerRegistry::CountText(group->GetDisplayName(), c.first, c.second);
        if (m_tree.GetItemText(entry.second) != text)
            changed.emplace_back(entry.second, text);
    }
    CString text = CDevListenerRegistry::CountText(m_strRootText, all.online, all.total);
    if (m_tree.GetItemText(root) != text)
        changed.emplace_back(root, text);
    // A changed text makes the tree control measure every item below expanded parents: many texts
    // (a device thousands of groups deep changes every one above it) are set on a quiet tree.
    QuietTree quiet = {};
    if (changed.size() > kQuietTexts)
        BeginQuietTree(quiet);
    for (const auto& change : changed)
        m_tree.SetItemText(change.first, change.second);
    EndQuietTree(quiet);
}

void CDevTreeFeeds::OnVehicleStatus(const GPSAlarmInfo& alarm)
{
    // A notice from outside the records' slices comes after every record queued before it.
    if (m_nBatchDepth == 0 && !m_statusQueue.empty())
        ApplyStatusSlice(true);
    CDevBase* device = CDevStore::GetInstance().FindByIdno(DecodeDevText(alarm.szDevIDNO, sizeof(alarm.szDevIDNO)));
    if (device)
        ApplyVehicleStatus(device, alarm);
}

void CDevTreeFeeds::ApplyVehicleStatus(CDevBase* device, const GPSAlarmInfo& alarm)
{
    int online = alarm.wAlarmType == kAlarmOnline ? 1 : 0;
    if (online != (device->GetOnline() ? 1 : 0)) {
        CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel();
        if (events)
            events->AddAlarm(alarm);
        device->SetOnline(online);
        CDevTreeNotices::Get().RunAlarmAction(device, online);
        if (CEventPanelOps* later = CDevTreeWindows::Get().GetEventPanel())
            later->UpdateVehicleMapInfo(device);
        NotifyDeviceChanged(device, 0, 0);
    }
    // In a batch the boxes are asked of the tree once, not for each record.
    if (m_nBatchDepth > 0 ? m_bBatchBoxes : ShowsCheckBoxes(m_tree)) {
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_tree, device->GetId());
        if (item)
            SetDeviceCheck(item, online ? kTreeChecked : kTreeUnchecked, device);
    }
}

void CDevTreeFeeds::SetDeviceCheck(HTREEITEM item, int index, CDevBase* device)
{
    // A box that shows the state already is left alone: setting it again would tell the event
    // panel of the vehicle a second time.
    if (m_tree.GetItemBox(item) == index)
        return;
    if (m_nBatchDepth == 0) {
        m_tree.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(index), TVIS_STATEIMAGEMASK, TRUE);
        return;
    }
    // In a batch the parents follow once at its end. Nothing is pushed: a device item's children
    // are channel items, which carry no box.
    m_tree.SetItemBox(item, index);
    HTREEITEM parent = device
                           ? CDevListenerRegistry::GetInstance().ParentOfDeviceItem(&m_tree, device->GetId(), item)
                           : m_tree.GetParentItem(item);
    if (parent)
        m_pendingCheckParents.insert(parent);
    if (!m_tree.m_uCheckMessage)
        return;
    // The item's device known, the event panel is told here: the check message would only read the
    // item back (each item call of the tree control walks its whole item list under Wine).
    if (device) {
        if (CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel()) {
            if (index == kTreeChecked)
                events->AddMonitoredVehicle(device, 1);
            else
                events->RemoveMonitoredVehicle(device);
        }
        return;
    }
    ::SendMessageW(m_host.GetFeedWindow(), m_tree.m_uCheckMessage, reinterpret_cast<WPARAM>(item), index);
}

void CDevTreeFeeds::UpdatePendingCheckParents()
{
    std::unordered_set<HTREEITEM> pending;
    pending.swap(m_pendingCheckParents);
    if (pending.empty())
        return;
    // The items' parents as the registry made them, and so each parent's children: under Wine every
    // call that names an item scans the whole tree, and a fleet's groups hold thousands of children.
    // A tree whose parents are not all known is asked.
    std::unordered_map<HTREEITEM, HTREEITEM> parents;
    const HTREEITEM root = m_tree.GetRootItem();
    bool known = CDevListenerRegistry::GetInstance().GetItemParents(&m_tree, parents);
    for (auto it = pending.begin(); known && it != pending.end(); ++it)
        known = *it == root || parents.count(*it) != 0;
    std::unordered_map<HTREEITEM, std::vector<HTREEITEM>> children;
    if (known)
        for (const auto& entry : parents)
            children[entry.second].push_back(entry.first);
    auto parentOf = [&](HTREEITEM item) -> HTREEITEM {
        if (!known)
            return m_tree.GetParentItem(item);
        auto found = parents.find(item);
        return found == parents.end() ? nullptr : found->second;
    };
    auto agreedOf = [&](HTREEITEM item) {
        int agreed = kTreeNoCheck;
        auto take = [&](HTREEITEM child) {
            int state = GetTreeCheckIndex(m_tree, child);
            if (state != kTreeNoCheck)
                agreed = agreed == kTreeNoCheck || agreed == state ? state : kTreeMixed;
        };
        if (known) {
            auto found = children.find(item);
            if (found != children.end())
                for (HTREEITEM child : found->second)
                    take(child);
        } else {
            for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
                take(child);
        }
        return agreed;
    };
    // Deepest first, so that an item is worked out once from its children's final states: the
    // state each change's own pass up the tree would have left (every item above a device has a
    // box here).
    std::map<int, std::unordered_set<HTREEITEM>, std::greater<int>> levels;
    for (HTREEITEM item : pending) {
        int depth = 0;
        for (HTREEITEM up = parentOf(item); up; up = parentOf(up))
            ++depth;
        levels[depth].insert(item);
    }
    while (!levels.empty()) {
        auto level = levels.begin();
        int depth = level->first;
        std::unordered_set<HTREEITEM> items;
        items.swap(level->second);
        levels.erase(level);
        for (HTREEITEM item : items) {
            int agreed = agreedOf(item);
            int current = GetTreeCheckIndex(m_tree, item);
            if (agreed != kTreeNoCheck && current != kTreeNoCheck && current != agreed)
                SetTreeCheckIndex(m_tree, item, agreed);
            if (HTREEITEM up = parentOf(item))
                levels[depth - 1].insert(up);
        }
    }
}

void CALLBACK CDevTreeFeeds::OnDeviceListChanged(int code, void* user)
{
    auto* feeds = static_cast<CDevTreeFeeds*>(user);
    if (feeds)
        ::PostMessageW(feeds->m_host.GetFeedWindow(), WM_DEVTREE_LIST_CHANGED, static_cast<WPARAM>(code), 0);
}

void CDevTreeFeeds::ClearReload()
{
    CAutoLock guard(&m_reloadLock);
    for (auto& entry : m_reloadDevices)
        delete entry.second;
    for (auto& entry : m_reloadGroups)
        delete entry.second;
    m_reloadDevices.clear();
    m_reloadGroups.clear();
}

void CDevTreeFeeds::StopReload()
{
    if (m_hReload) {
        LINKDESK_DEVStopDevDownEx(m_hReload);
        LINKDESK_DEVCloseDevDownEx(m_hReload);
        m_hReload = nullptr;
    }
    m_bReloadRunning = false;
}

void CDevTreeFeeds::StartReload()
{
    StopReload();
    {
        // A new number first: an end the stopped reload posted already is dropped on arrival.
        CAutoLock guard(&m_reloadLock);
        ++m_nReloadGeneration;
    }
    ClearReload();
    LINKDESK_HANDLE handle = nullptr;
    if (LINKDESK_DEVOpenDevDownEx(&handle) != 0 || !handle)
        return;
    m_hReload = handle;
    LINKDESK_DEVSetCharEx(handle, 1);
    LINKDESK_DEVRegDevDownCBEx(handle, this, &CDevTreeFeeds::OnReloadRecord);
    if (LINKDESK_DEVStartDevDownEx(handle, 0, 0) == 0)
        m_bReloadRunning = true;
}

void CALLBACK CDevTreeFeeds::OnReloadRecord(int kind, intptr_t value, void* user)
{
    auto* feeds = static_cast<CDevTreeFeeds*>(user);
    if (!feeds)
        return;
    CAutoLock guard(&feeds->m_reloadLock);
    switch (kind) {
    case 0: {
        const auto* record = reinterpret_cast<const DevInfoRecord*>(value);
        if (!record)
            return;
        CDevBase* device = CDevFactory::CreateDevice(record->nDevType);
        if (!device)
            return;
        device->SetDeviceInfo(*record);
        // The first record of an id is kept, as the login's download keeps it.
        if (!feeds->m_reloadDevices.emplace(record->nID, device).second)
            delete device;
        return;
    }
    case 1: {
        const auto* record = reinterpret_cast<const GPSGroupInfo*>(value);
        if (!record)
            return;
        auto* group = new CDevGroup;
        group->SetRecord(*record);
        if (!feeds->m_reloadGroups.emplace(record->nGroupID, group).second)
            delete group;
        return;
    }
    case 2:
    case 3:
        ::PostMessageW(feeds->m_host.GetFeedWindow(), WM_DEVTREE_RELOAD_END, static_cast<WPARAM>(kind),
                       static_cast<LPARAM>(feeds->m_nReloadGeneration));
        return;
    default:
        return;
    }
}

void CDevTreeFeeds::OnReloadEnd(WPARAM kind, LPARAM generation)
{
    bool merged = false;
    {
        CAutoLock guard(&m_reloadLock);
        // An end of a reload that was restarted since would merge a partial list and delete devices.
        if (generation != m_nReloadGeneration)
            return;
        if (kind == 3) {
            CDevStore::GetInstance().MergeFrom(m_reloadDevices, m_reloadGroups);
            merged = true;
        }
    }
    if (!merged) {
        ClearReload();
        return;
    }
    CDevTreeNotices::Get().RefreshReportDevices();
    m_host.RefreshAll();
}

void CDevTreeFeeds::OnListChanged()
{
    StartReload();
    AddSystemEvent(kEventListChanged, LangText(kTextListChanged), false, false);
}

void CDevTreeFeeds::AddSystemEvent(int kind, const CString& text, bool highlight, bool post)
{
    if (!post) {
        AddSystemEventToPanel(kind, text, highlight);
        return;
    }
    EventRecord* record = MakeSystemEvent(kind, text, highlight);
    if (!record)
        return;
    HWND events = CDevTreeWindows::Get().GetEventPanelWnd();
    if (events && ::PostMessageW(events, WM_EVENTLIST_SYSTEM_EVENT, reinterpret_cast<WPARAM>(record), 0))
        return;
    CEventRecordPool::GetInstance().Release(record);
}

void CDevTreeFeeds::OnRecordFailed(void* recorder, int code)
{
    // The recorder may be gone (stopped, or the failure posted twice): only one the registry still
    // holds is read.
    int deviceId = 0, channel = 0;
    if (!RealtimeFindRecorder(recorder, deviceId, channel))
        return;
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId)) {
        CString failure = LangText(code == -2 ? kTextRecordNoDisk : kTextRecordFailed);
        CString text = device->GetName() + L"(" + device->GetChannelName(channel) + L"):" + failure;
        AddSystemEvent(kEventRecordFailed, text, true, true);
        CDevTreeNotices::Get().ShowPopupNotice(LangText(kTextRecordFailedNotice), text);
    }
    RealtimeRemoveFor(recorder);
}

void CDevTreeFeeds::UpdateDeviceItem(CDevBase* current, CDevBase* updated)
{
    if (!current || !updated)
        return;
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    HTREEITEM item = registry.FindDeviceItem(&m_tree, current->GetId());
    if (!item)
        return;
    m_tree.SetItemText(item, updated->GetName());
    CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid();
    int id = current->GetId();
    int oldCount = current->GetChannelCount();
    int newCount = updated->GetChannelCount();
    std::vector<CString> groups;
    CDevTreeWindows::Get().ListPollGroupNames(groups);
    CPollGroupStore& pollGroups = CPollGroupStore::GetInstance();
    bool refill = false;
    bool renameChannels = !(newCount >= oldCount && updated->GetType() == 2);
    for (int i = 0; renameChannels && i < oldCount && i < newCount; ++i) {
        HTREEITEM channelItem = FindChannelItem(m_tree, item, i);
        CString name = updated->GetChannelName(i);
        if (!channelItem || m_tree.GetItemText(channelItem) == name)
            continue;
        m_tree.SetItemText(channelItem, name);
        if (grid)
            grid->RefreshChannelTitle(id, i);
        if (newCount < oldCount)
            continue;
        for (const CString& group : groups) {
            if (pollGroups.FindByName(group) && pollGroups.ContainsEntry(group, id, i)) {
                if (grid)
                    grid->RecheckTourGroups();
                refill = true;
            }
        }
    }
    for (int i = oldCount; i < newCount; ++i) {
        TVINSERTSTRUCTW insert = {};
        insert.hParent = item;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
        CString name = updated->GetChannelName(i);
        insert.item.pszText = const_cast<LPWSTR>(name.GetString());
        insert.item.iImage = 7;
        insert.item.iSelectedImage = 7;
        insert.item.stateMask = TVIS_STATEIMAGEMASK;
        insert.item.state = INDEXTOSTATEIMAGEMASK(0);
        insert.item.lParam = i;
        m_tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    }
    for (int i = newCount; i < oldCount; ++i) {
        if (grid)
            grid->CloseAndForgetChannel(id, i);
        // Both streams: a recording of either would keep writing a channel that no longer exists.
        for (int stream = 0; stream <= 1; ++stream)
            if (RealtimeContains(id, i, stream))
                RealtimeRemove(id, i, stream);
        if (HTREEITEM channelItem = FindChannelItem(m_tree, item, i))
            m_tree.DeleteItem(channelItem);
        for (const CString& group : groups) {
            if (!pollGroups.FindByName(group) || !pollGroups.ContainsEntry(group, id, i))
                continue;
            int index = pollGroups.IndexOfEntry(group, id, i);
            if (grid)
                grid->DropTourIndex(group, index);
            pollGroups.RemoveEntry(group, id, i);
            if (grid)
                grid->RecheckTourGroups();
            refill = true;
        }
    }
    if (refill)
        CDevTreeWindows::Get().RefillPollGroupTree();
}
