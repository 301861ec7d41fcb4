// The event panel's monitored vehicles: rows, running-status records, addresses, counters,
// tracking on the map, drops and the running-vehicles window.
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include "map/addressresolver.h"
#include "alarms/alarmtexthelpers.h"
#include "coledataobject.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "alarms/dlgeventlist.h"
#include "alarms/dlgrunvehicles.h"
#include "core/dragdata.h"
#include "alarms/eventpanelres.h"
#include "core/langtext.h"
#include "map/mapvehicleops.h"
#include "core/recordhelpers.h"
#include "devices/statusrecordpool.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "uiformat.h"
#include "alarms/vehiclepopuptext.h"
#include "alarms/vehiclestatustext.h"
#include "devices/vehirunchannel.h"

// MakeRunRow indexes these arrays at run time, so before C++17 they need this one definition
// outside the class as well as the initialisers in it.
constexpr size_t CDlgEventList::kRunFieldOffsets[7];
constexpr size_t CDlgEventList::kRunFieldWidths[7];

namespace {
// The length is bounded by the field's size, so a field filled to its last byte without a
// terminator is not read past its end.
CString FieldText(const char* field, size_t size) { return CString(std::string(field, strnlen(field, size)).c_str()); }

// Status word 1's parked bits.
const uint32_t kParkedBits = (1u << 1) | (1u << 13);
// One of the two bits in kParkedBits. ClassifyVehicleRow tests it alone first, and IsParkedLong
// then asks for both.
const uint32_t kStoppedBit = 1u << 13;

// The count is copied out of the byte array with memcpy, because offset 4 in it need not be
// aligned for an int32_t.
int32_t ParkedSeconds(const GpsBlock& gps)
{
    int32_t seconds = 0;
    memcpy(&seconds, gps.cValues48 + 4, sizeof(seconds));
    return seconds;
}

// Both bits must be set (mask 0x2002) and the time must be over the limit: 0x2000 alone fails, and
// so does a time exactly equal to kParkedSeconds.
bool IsParkedLong(const GpsBlock& gps)
{
    return (gps.nStatus & kParkedBits) == kParkedBits && ParkedSeconds(gps) > CDlgEventList::kParkedSeconds;
}

// The address answer, carried from the map's thread to the panel.
struct AddressAnswer {
    int found;
    // The id and not a pointer, because the device may leave the store while the answer is on its
    // way.
    int deviceId;
    CString text;
};

// The counters' order: total, online, alarm, offline, parked.
const int kCounterTextIds[CDlgEventList::kCounterCount] = {10025, 20012, 19993, 19994, 19992};
// COLORREF holds red in the low byte, so 0x9900 is green, 255 is red and 15410157 (0xEB23ED) is a
// magenta. Total and offline are black.
const COLORREF kCounterColours[CDlgEventList::kCounterCount] = {0, 0x9900, 255, 0, 15410157};
const int kCounterLeft = 3;
// The least width of a counter; CounterRect uses the measured text width where that is larger.
const int kCounterWidth = 70;
const int kCounterGap = 5;
const int kCounterTop = 8;
const int kCounterBottom = 24;
// The running-vehicles window's title text of each row state (0 unused).
const int kRunStateTextIds[] = {0, 19999, 19998, 19997, 19996};
}

// ---- rows ----

int CDlgEventList::FindMonitorRow(int deviceId)
{
    // Goes from the device id to the row id, then to the row's position in m_monitorOrder, which
    // spares a scan of the list control.
    auto known = m_monitorOfDevice.find(deviceId);
    if (known == m_monitorOfDevice.end())
        return -1;
    const int id = known->second;
    CStatusListCtrl& list = m_lists[kListMonitor];
    // The first pass trusts the cached order. If the id is not in it, or the list shows another id
    // at that row, the order is read again and the second pass decides.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            ReadMonitorOrder();
        auto at = std::find(m_monitorOrder.begin(), m_monitorOrder.end(), id);
        if (at == m_monitorOrder.end())
            continue;
        const int row = static_cast<int>(at - m_monitorOrder.begin());
        // The cache can lag behind the control, so a position counts only when the control
        // confirms the id there.
        if (row < list.GetItemCount() && list.GetItemId(row) == id)
            return row;
    }
    return -1;
}

// Makes the cache match the control: entry n is the id of row n. Without a window the cache
// becomes empty.
void CDlgEventList::ReadMonitorOrder()
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    const int rows = list.GetSafeHwnd() ? list.GetItemCount() : 0;
    m_monitorOrder.assign(static_cast<size_t>(rows), 0);
    for (int row = 0; row < rows; ++row)
        m_monitorOrder[static_cast<size_t>(row)] = list.GetItemId(row);
}

// Sorts now, or notes that a sort is due: inside a batch EndUpdates picks it up, and within
// kResortGapMs of the last sort a timer is set for it. This keeps a stream of status records from
// sorting the list each time.
void CDlgEventList::ResortMonitorList()
{
    if (m_nUpdateDepth > 0) {
        m_bResortPending = true;
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    // Zero means that no sort has run yet, so the first one is not held back.
    if (m_ullLastResort != 0 && now - m_ullLastResort < kResortGapMs) {
        m_bResortPending = true;
        if (!m_bResortTimer && GetSafeHwnd()) {
            m_bResortTimer = true;
            // Waits for what is left of the gap plus 1 ms. With a gap of 1000 and 300 already gone
            // that is 701, so the timer aims just past the gap and not at its edge.
            SetTimer(kResortTimer, static_cast<UINT>(kResortGapMs - (now - m_ullLastResort)) + 1);
        }
        return;
    }
    m_ullLastResort = now;
    CStatusListCtrl& list = m_lists[kListMonitor];
    // Must be taken before the sort: the old ids can be rearranged only if the cache covered the
    // rows as they stood.
    const bool known = m_monitorOrder.size() == static_cast<size_t>(list.GetItemCount());
    list.Resort();
    // The sort tells where each row went: the ids follow without reading a row.
    const std::vector<int>& order = list.GetLastSortOrder();
    if (known && order.size() == m_monitorOrder.size()) {
        // Each entry of the sort order is the old row now at that position. Ids {7, 8, 9} with
        // order {2, 0, 1} become {9, 7, 8}.
        std::vector<int> sorted(order.size());
        for (size_t pos = 0; pos < order.size(); ++pos)
            sorted[pos] = order[pos] >= 0 && static_cast<size_t>(order[pos]) < m_monitorOrder.size()
                              ? m_monitorOrder[static_cast<size_t>(order[pos])]
                              : 0;
        m_monitorOrder.swap(sorted);
    } else {
        // An empty cache is valid: the next FindMonitorRow misses in its first pass and reads the
        // order from the list.
        m_monitorOrder.clear();
    }
}

// Keeps m_stateRows in step with the rows, which RecomputeCounters relies on. The old state is
// taken off before the new one is added, so setting the same state twice changes nothing. States
// outside 0 to 4 become 0.
void CDlgEventList::SetMonitorRowState(int row, MonitorRow* record, int state)
{
    if (state < 0 || state > 4)
        state = 0;
    if (record) {
        ForgetMonitorRowState(record);
        record->nState = state;
        ++m_stateRows[state];
    }
    m_lists[kListMonitor].SetItemState(row, state);
}

// Takes the record out of the per-state counts. The -1 left behind marks it as not counted, so a
// second call takes nothing off.
void CDlgEventList::ForgetMonitorRowState(MonitorRow* record)
{
    if (record && record->nState >= 0 && record->nState <= 4 && m_stateRows[record->nState] > 0)
        --m_stateRows[record->nState];
    if (record)
        record->nState = -1;
}

// Takes over the record, which must not be null, and returns it to the pool once used.
// UpdateVehicleStatus copies what it keeps, so the record can go back at once.
void CDlgEventList::OnRunStatusRecords(GPSVehiStatus* first)
{
    CStatusRecordPool& pool = CStatusRecordPool::GetInstance();
    const ULONGLONG start = ::GetTickCount64();
    BeginUpdates();
    UpdateVehicleStatus(*first);
    pool.GiveBack(first);
    // The records queued behind it join the batch, up to a count and a time so the queue's other work
    // (painting, input) goes on between batches.
    MSG msg;
    // Counting starts at 1 because the first record is already done. The time is checked before
    // each further record, so one slow record can overrun the limit but does not start another.
    for (int n = 1; n < kRunStatusBatch && ::GetTickCount64() - start < kRunStatusBatchMs &&
                    ::PeekMessageW(&msg, m_hWnd, kRunStatusMessage, kRunStatusMessage, PM_REMOVE | PM_NOYIELD);
         ++n) {
        if (GPSVehiStatus* record = reinterpret_cast<GPSVehiStatus*>(msg.wParam)) {
            UpdateVehicleStatus(*record);
            pool.GiveBack(record);
        }
    }
    EndUpdates();
}

// Batches nest: sorting, counters, map drawing and list redraw wait until the outermost
// EndUpdates. Each call needs its EndUpdates, or they stay held back.
void CDlgEventList::BeginUpdates() { ++m_nUpdateDepth; }

void CDlgEventList::EndUpdates()
{
    // A call without a matching BeginUpdates is ignored, and an inner one only lowers the depth.
    // Below this point the depth is 0, so the calls do their work and do not postpone it again.
    if (m_nUpdateDepth == 0 || --m_nUpdateDepth > 0)
        return;
    if (m_bResortPending) {
        // Cleared before the call, because ResortMonitorList sets it again when the last sort was
        // too recent.
        m_bResortPending = false;
        ResortMonitorList();
    }
    if (m_bCountersPending) {
        m_bCountersPending = false;
        RecomputeCounters();
    }
    ShowPendingOnMap();
    ReleaseListRedraw(kListMonitor);
    if (m_bSelectMonitorPending) {
        m_bSelectMonitorPending = false;
        SelectList(kListMonitor);
    }
}

CDlgEventList::MonitorRow* CDlgEventList::GetMonitorRow(int row)
{
    // The record is found by the row's id and not by its position, so it stays right after a sort.
    // A row whose id is unknown gives null.
    auto found = m_monitors.find(m_lists[kListMonitor].GetItemId(row));
    return found == m_monitors.end() ? nullptr : found->second;
}

void CDlgEventList::AddMonitoredVehicle(CDevBase* device, int notify)
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    // A device has at most one row, so adding it again does nothing.
    if (!device || !list.GetSafeHwnd() || FindMonitorRow(device->GetId()) >= 0)
        return;
    // A non-zero notify puts the vehicle at the top of the list, 0 puts it at the end.
    CreateMonitorRow(device, notify ? 0 : list.GetItemCount());
    RecomputeCounters();
}

void CDlgEventList::CreateMonitorRow(CDevBase* device, int position)
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    // In a batch the list draws once at its end: a row put at the top of a shown list has every row
    // below it placed and drawn again (a whole fleet ticked took minutes).
    if (m_nUpdateDepth > 0)
        HoldListRedraw(kListMonitor);
    // While this flag is set OnMonitorCheckChanged returns at once, so check changes caused by the
    // insertion are not taken for the user's ticks.
    m_bSettingCheck = true;
    int row = list.InsertItem(position, device->GetName());
    m_bSettingCheck = false;
    if (row < 0)
        return;
    MonitorRow* record = new MonitorRow();
    record->nDevId = device->GetId();
    const int id = NewRowId();
    // The map owns the record; RemoveMonitorRow and RemoveAllMonitorRows free it. The id ties
    // together the list row, the record and the device.
    m_monitors[id] = record;
    list.SetItemId(row, id);
    m_monitorOfDevice[device->GetId()] = id;
    // The cache follows the insertion: {7, 8} with id 9 put at row 0 becomes {9, 7, 8}. If the row
    // lies beyond the cached end the cache was stale, and it is dropped to be read again.
    if (static_cast<size_t>(row) <= m_monitorOrder.size())
        m_monitorOrder.insert(m_monitorOrder.begin() + row, id);
    else
        m_monitorOrder.clear();
    if (CMapVehicleOps* map = CMapVehicleOps::GetMain())
        map->CreateMapVehicle(record->pMapVehicle, device, 0);
    if (CDevTreeHost::Get().GetDisplayFlag(5)) {
        if (m_nUpdateDepth > 0)
            m_bSelectMonitorPending = true;
        else
            SelectList(kListMonitor);
    }
    // A device that already has a status fills its row now and does not wait for its next record.
    if (device->CheckRunStatusBits()) {
        GPSVehiStatus status;
        device->GetRunStatus(status);
        UpdateVehicleRow(device, status, row);
    }
}

void CDlgEventList::RemoveMonitoredVehicle(CDevBase* device)
{
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    if (row >= 0)
        RemoveMonitorRow(row);
}

void CDlgEventList::RemoveMonitorRow(int row)
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    const int id = list.GetItemId(row);
    auto found = m_monitors.find(id);
    if (found != m_monitors.end()) {
        MonitorRow* record = found->second;
        auto known = m_monitorOfDevice.find(record->nDevId);
        // The device's entry goes only if it still names this row, so an entry that points to
        // another row survives.
        if (known != m_monitorOfDevice.end() && known->second == id)
            m_monitorOfDevice.erase(known);
        // Must come before the delete, since the state to take off the counts is in the record.
        ForgetMonitorRowState(record);
        if (record->pMapVehicle)
            if (CMapVehicleOps* map = CMapVehicleOps::GetMain())
                map->DeleteMapVehicle(record->pMapVehicle);
        delete record;
        m_monitors.erase(found);
    }
    if (m_nUpdateDepth > 0)
        HoldListRedraw(kListMonitor);
    m_bSettingCheck = true;
    list.DeleteItem(row);
    m_bSettingCheck = false;
    if (static_cast<size_t>(row) < m_monitorOrder.size())
        m_monitorOrder.erase(m_monitorOrder.begin() + row);
    // Checked after every removal, so the running channel stops once its registry is empty.
    CVehiRunChannel& running = GetVehicleRunRegistry();
    if (running.IsEmpty())
        running.Stop();
    RecomputeCounters();
}

void CDlgEventList::RemoveAllMonitorRows()
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    if (!list.GetSafeHwnd())
        return;
    // From the bottom up, so that no remaining row changes its position during the removal.
    while (list.GetItemCount() > 0)
        RemoveMonitorRow(list.GetItemCount() - 1);
    // Rows whose id was lost still own their records.
    for (auto& entry : m_monitors) {
        if (entry.second->pMapVehicle)
            if (CMapVehicleOps* map = CMapVehicleOps::GetMain())
                map->DeleteMapVehicle(entry.second->pMapVehicle);
        delete entry.second;
    }
    m_monitors.clear();
    m_monitorOfDevice.clear();
    m_monitorOrder.clear();
    // The records freed in the loop above did not pass through ForgetMonitorRowState, so the
    // counts are set to zero here.
    for (int& rows : m_stateRows)
        rows = 0;
}

void CDlgEventList::AddCollected(const std::map<int, DevInfoRecord>& devices)
{
    CDevStore& store = CDevStore::GetInstance();
    // One batch for the whole set: the list is redrawn and the counters are worked out once at the
    // end, not once per vehicle.
    BeginUpdates();
    for (const auto& entry : devices)
        if (CDevBase* device = store.FindById(entry.first))
            AddMonitoredVehicle(device, 0);
    EndUpdates();
}

void CDlgEventList::RemoveCollected(const std::map<int, DevInfoRecord>& devices)
{
    BeginUpdates();
    for (const auto& entry : devices) {
        // Looked up again for each device, because every removal shifts the rows below it. It
        // needs only the id, so a device that has left the store can be removed too.
        int row = FindMonitorRow(entry.first);
        if (row >= 0)
            RemoveMonitorRow(row);
    }
    EndUpdates();
}

void CDlgEventList::AddAllVehicles()
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, 17, 273, 17);
    AddCollected(devices);
}

void CDlgEventList::RemoveAllVehicles()
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, 17, 273, 17);
    RemoveCollected(devices);
}

void CDlgEventList::AddVehiclesByState(int online)
{
    DevRecordMap devices;
    // The first number is 1 for online and 16 otherwise; the 17 in AddAllVehicles is the two bits
    // together.
    CDevStore::GetInstance().CollectDevices(devices, online ? 1 : 16, 273, 17);
    AddCollected(devices);
}

void CDlgEventList::RemoveVehiclesByState(int online)
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, online ? 1 : 16, 273, 17);
    RemoveCollected(devices);
}

namespace {
DevRecordMap GroupDevices(int groupId)
{
    DevRecordMap devices;
    CDevStore& store = CDevStore::GetInstance();
    GPSGroupInfo group;
    GroupRecordMap ancestors, descendants;
    // With a known family the descendant groups' devices are collected as well. Otherwise the
    // group's own devices are all there is to take.
    if (store.GetGroupFamily(groupId, group, ancestors, descendants))
        store.CollectDevicesInGroups(groupId, descendants, devices, 17, 273, 17);
    else
        store.CollectGroupDevices(groupId, devices, 17, 273, 17);
    return devices;
}
}

void CDlgEventList::AddGroupVehicles(int groupId) { AddCollected(GroupDevices(groupId)); }

void CDlgEventList::RemoveGroupVehicles(int groupId) { RemoveCollected(GroupDevices(groupId)); }

void CDlgEventList::PurgeMissingVehicles()
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    CDevStore& store = CDevStore::GetInstance();
    // Runs backwards, so a removal does not shift the rows still to be checked. A row without a
    // record is removed as well.
    for (int row = list.GetItemCount() - 1; row >= 0; --row) {
        MonitorRow* record = GetMonitorRow(row);
        if (!record || !store.FindById(record->nDevId))
            RemoveMonitorRow(row);
    }
}

CDlgEventList::MonitorRow* CDlgEventList::RefreshVehicleName(CDevBase* device)
{
    if (!device)
        return nullptr;
    int row = FindMonitorRow(device->GetId());
    if (row < 0)
        return nullptr;
    m_lists[kListMonitor].SetItemText(row, 0, device->GetName());
    return GetMonitorRow(row);
}

// ---- status ----

void CDlgEventList::UpdateVehicleStatus(const GPSVehiStatus& record)
{
    // Records name the vehicle by its number text, rows by the device id, so the store translates.
    // Records of unknown or unmonitored vehicles are dropped.
    CDevBase* device = CDevStore::GetInstance().FindByIdno(FieldText(record.szDevIDNO, sizeof(record.szDevIDNO)));
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    if (row >= 0)
        UpdateVehicleRow(device, record, row);
}

void CDlgEventList::UpdateVehicleRow(CDevBase* device, const GPSVehiStatus& status, int row)
{
    MonitorRow* record = GetMonitorRow(row);
    if (!record || !device)
        return;
    CStatusListCtrl& list = m_lists[kListMonitor];
    // Copied first: ShowRowOnMap draws from this copy, at once, at the end of the batch or later
    // when tracking starts, when the caller's record is gone.
    record->status = status;
    const GpsBlock& gps = status.gps;
    // An address is asked for only with a valid fix, with no request still open, and when the
    // vehicle has moved from the position last asked for or its address is no longer fresh.
    if (IsGpsFixValid(gps) && !device->IsAddressPending() &&
        (!device->IsAddressPosition(gps.nLongitude, gps.nLatitude) || !device->IsAddressFresh())) {
        device->SetAddressPosition(gps.nLongitude, gps.nLatitude);
        // Blocks further requests until OnAddressAnswer clears it. If the resolver refuses the
        // request it is cleared below, or the device would never ask again.
        device->SetAddressPending(1);
        void* deviceId = reinterpret_cast<void*>(static_cast<INT_PTR>(device->GetId()));
        if (!CAddressResolver::GetInstance().Request(&CDlgEventList::AddressCallback, m_hWnd, deviceId, gps.nLongitude,
                                                     gps.nLatitude))
            device->SetAddressPending(0);
    }
    // Only a change of the sorted column's text can move the row.
    const bool autoSort = IsDlgButtonChecked(IDC_EVENT_AUTOSORT) != 0;
    const int sortColumn = list.m_nSortColumn;
    // Must be read before the cells are written, since it is compared with the new text further
    // down.
    const CString sortedBefore = autoSort ? list.GetItemText(row, sortColumn) : CString();
    CString address = device->GetAddressText();
    // The coordinates stand in until an address is known; OnAddressAnswer then overwrites the same
    // column.
    list.SetItemText(row, 2, address.IsEmpty() ? FormatGpsPosition(gps) : address);
    list.SetItemText(row, 0, device->GetName());
    CAnsiString time;
    FormatDateTimeA(time, UnpackDateTime(gps.nValue0));
    list.SetItemText(row, 1, CString(time.GetString()));
    list.SetItemText(row, 3, FormatGpsSpeedAndDirection(gps));
    CString statusText, alarmText, extra;
    BuildVehicleStatusText(gps, device, statusText, alarmText, extra);
    CString joined = statusText;
    AppendWithSeparator(joined, extra, L',');
    list.SetItemText(row, 4, alarmText);
    list.SetItemText(row, 5, joined);
    list.SetItemText(row, 6, BuildVehicleExtraText(device, gps));
    device->SetAlarmFlag(alarmText.IsEmpty() ? 0 : 1);
    SetMonitorRowState(row, record, ClassifyVehicleRowState(gps, alarmText.IsEmpty() ? 1 : 0, device));
    RecomputeCounters();
    if (autoSort && list.GetItemText(row, sortColumn) != sortedBefore)
        ResortMonitorList();
    if (m_nUpdateDepth > 0) {
        // The set lets each device in once and the vector keeps the order of arrival. Records for
        // 5, 9, 5 in one batch draw vehicle 5 and then 9, each once and with its latest status.
        if (m_mapPending.insert(device->GetId()).second)
            m_mapPendingOrder.push_back(device->GetId());
    } else {
        ShowRowOnMap(record, device);
    }
    // From here on TrackRow and ShowVehicleOnMap may use the stored status; before the first
    // record it holds no position to go to.
    record->nHasStatus = 1;
}

// The state code for the map, which is separate from the list's row state. Offline (1) comes
// before alarm (3), and alarm before the motion states: 0 without the stopped bit, 2 parked long,
// 4 otherwise. Status 0x2000 without an alarm gives 4, because 0x2002 is needed for 2.
int CDlgEventList::ClassifyVehicleRow(CDevBase* device, const GpsBlock& gps)
{
    if (!device || !device->GetOnline())
        return 1;
    CString status, alarm, extra;
    BuildVehicleStatusText(gps, device, status, alarm, extra);
    if (!alarm.IsEmpty())
        return 3;
    if (!(gps.nStatus & kStoppedBit))
        return 0;
    return IsParkedLong(gps) ? 2 : 4;
}

void CDlgEventList::ShowRowOnMap(MonitorRow* record, CDevBase* device)
{
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    // An untracked vehicle has no map object, and one without a valid fix has no place to be
    // drawn, so both are left alone.
    if (!map || !record || !device || !record->pMapVehicle || !IsGpsFixValid(record->status.gps))
        return;
    const GpsBlock& gps = record->status.gps;
    CAnsiString time;
    FormatDateTimeA(time, UnpackDateTime(gps.nValue0));
    // The heading is bits 0-8 of the direction word.
    const int heading = static_cast<int>(gps.nHeading & 0x1FF);
    map->UpdateVehicle(record->pMapVehicle, FormatGpsLongitude(gps), FormatGpsLatitude(gps),
                       FormatGpsSpeedAndDirection(gps), CString(time.GetString()), heading,
                       BuildVehiclePopupHtml(gps, device, 0, 0.0, 0), ClassifyVehicleRow(device, gps));
}

// Rows are found by their device's id; a vehicle that left the list since is skipped.
void CDlgEventList::ShowPendingOnMap()
{
    if (m_mapPendingOrder.empty())
        return;
    std::vector<int> order;
    // Moved out and cleared before any drawing, so a device queued meanwhile starts a new list and
    // does not change the one being walked.
    order.swap(m_mapPendingOrder);
    m_mapPending.clear();
    // Without a map the queue has still been emptied, so it does not grow from batch to batch.
    if (!CMapVehicleOps::GetMain())
        return;
    CDevStore& store = CDevStore::GetInstance();
    for (int deviceId : order) {
        // Goes through the ids and not the list rows, so the sort that EndUpdates may just have
        // made has no effect here.
        auto item = m_monitorOfDevice.find(deviceId);
        if (item == m_monitorOfDevice.end())
            continue;
        auto row = m_monitors.find(item->second);
        if (row != m_monitors.end())
            ShowRowOnMap(row->second, store.FindById(deviceId));
    }
}

void CDlgEventList::UpdateVehicleMapInfo(CDevBase* device)
{
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    // Draws again from the last stored status, with the device's current data in the popup text.
    if (row >= 0)
        ShowRowOnMap(GetMonitorRow(row), device);
}

void CDlgEventList::ShowVehicleOnMap(int deviceId)
{
    int row = FindMonitorRow(deviceId);
    MonitorRow* record = row >= 0 ? GetMonitorRow(row) : nullptr;
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    if (!map || !record || !record->pMapVehicle || !record->nHasStatus || !IsGpsFixValid(record->status.gps))
        return;
    map->PlaceVehicle(record->pMapVehicle);
}

// ---- addresses ----

void CALLBACK CDlgEventList::AddressCallback(int found, const wchar_t* address, void* second, void* first)
{
    // The map's thread: the answer goes to the panel's window, which frees it.
    AddressAnswer* answer = new AddressAnswer{found, static_cast<int>(reinterpret_cast<INT_PTR>(second)),
                                              CString(address ? address : L"")};
    // A successful post hands the block to OnAddressAnswer. If it fails, for instance because the
    // window is gone, no one else will free it.
    if (!::PostMessageW(static_cast<HWND>(first), kAddressMessage, reinterpret_cast<WPARAM>(answer), 0))
        delete answer;
}

void CDlgEventList::OnAddressAnswer(WPARAM block)
{
    // Takes ownership at once, so the block is freed on each of the early returns.
    std::unique_ptr<AddressAnswer> answer(reinterpret_cast<AddressAnswer*>(block));
    if (!answer)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(answer->deviceId);
    if (!device)
        return;
    // A found answer with empty text counts as a failure, so it does not wipe an address the
    // device already has.
    const bool ok = answer->found && !answer->text.IsEmpty();
    if (ok) {
        device->SetAddressText(answer->text);
        int row = FindMonitorRow(device->GetId());
        if (row >= 0) {
            m_lists[kListMonitor].SetItemText(row, 2, answer->text);
            ShowRowOnMap(GetMonitorRow(row), device);
        }
    }
    // Cleared after a failure as well, so a later status record can ask again.
    device->SetAddressPending(0);
    device->AgeAddress(ok ? 1 : 0);
}

// ---- counters ----

RECT CDlgEventList::CounterRect(int index) const
{
    // Each counter starts after the widths and gaps of those before it. With all of them at the
    // minimum, index 2 starts at 3 + 75 + 75 = 153 and ends at 223. An index out of range gives an
    // empty rectangle.
    int left = kCounterLeft;
    for (int i = 0; i < index && i < kCounterCount; ++i)
        left += std::max(m_counterWidths[i], kCounterWidth) + kCounterGap;
    const int width = index >= 0 && index < kCounterCount ? std::max(m_counterWidths[index], kCounterWidth) : 0;
    return RECT{left, kCounterTop, left + width, kCounterBottom};
}

void CDlgEventList::MeasureCounters()
{
    if (!GetSafeHwnd())
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // The same font as DrawCounter uses, or the measured widths would not fit the painted text.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    for (int i = 0; i < kCounterCount; ++i) {
        CString text;
        // A five-digit sample, so that a counter's place does not shift while its number grows up
        // to that length.
        text.Format(L"%s:%d", LangText(kCounterTextIds[i]).GetString(), 88888);
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        // Four pixels of room are added: a text of 96 gives 100, one of 50 stays at the minimum of
        // 70.
        m_counterWidths[i] = std::max<int>(kCounterWidth, size.cx + 4);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
}

void CDlgEventList::RecomputeCounters()
{
    if (m_nUpdateDepth > 0) {
        m_bCountersPending = true;
        return;
    }
    // From the per-state counts the rows' changes keep: no row is read.
    int counts[kCounterCount] = {};
    CStatusListCtrl& list = m_lists[kListMonitor];
    counts[0] = list.GetSafeHwnd() ? list.GetItemCount() : 0;
    // Alarm and parked vehicles are online too. 6 plain online, 2 alarm, 1 parked and 3 offline
    // rows give total 12, online 9, alarm 2, offline 3, parked 1. A row without a status yet
    // counts only in the total.
    counts[1] = m_stateRows[CStatusListCtrl::StateOnline] + m_stateRows[CStatusListCtrl::StateWarning] +
                m_stateRows[CStatusListCtrl::StateConfirmedWarning];
    counts[2] = m_stateRows[CStatusListCtrl::StateWarning];
    counts[3] = m_stateRows[CStatusListCtrl::StateOffline];
    counts[4] = m_stateRows[CStatusListCtrl::StateConfirmedWarning];
    for (int i = 0; i < kCounterCount; ++i) {
        // Unchanged counters are not repainted, which matters because each status record outside a
        // batch comes through here.
        if (counts[i] == m_counters[i])
            continue;
        // Stored even while the counters are hidden, so the numbers are right when they are shown
        // again.
        m_counters[i] = counts[i];
        if (m_bFeature0 || !GetSafeHwnd())
            continue;
        RECT rc = CounterRect(i);
        InvalidateRect(&rc, FALSE);
        // The counters after the total are covered by owner-drawn buttons that paint the text
        // themselves, so each button needs its own repaint: counter 3 belongs to
        // IDC_EVENT_RUN_ONLINE + 2.
        if (i >= 1)
            if (CWnd* button = GetDlgItem(IDC_EVENT_RUN_ONLINE + i - 1))
                button->Invalidate(FALSE);
        ++m_nCounterRepaints;
    }
}

void CDlgEventList::DrawExtra(CDC* pDC) { DrawCounters(pDC); }

void CDlgEventList::DrawCounters(CDC* pDC)
{
    if (m_bFeature0)
        return;
    for (int i = 0; i < kCounterCount; ++i)
        DrawCounter(*pDC, i, CounterRect(i));
}

void CDlgEventList::DrawCounter(HDC dc, int index, const RECT& rect)
{
    CString text;
    text.Format(L"%s:%d", LangText(kCounterTextIds[index]).GetString(), m_counters[index]);
    RECT rc = rect;
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    ::SetTextColor(dc, kCounterColours[index]);
    ::DrawTextW(dc, text, text.GetLength(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CDlgEventList::DrawCounterButton(const DRAWITEMSTRUCT& draw)
{
    // Buttons 1004 to 1007 lie over the online, alarm, offline and parked counters and show them.
    const int index = static_cast<int>(draw.CtlID) - IDC_EVENT_RUN_ONLINE + 1;
    // The background comes first because DrawCounter writes transparently and would otherwise
    // leave the old digits under the new ones. A button outside the range gets the background
    // alone.
    CUiColorStore::GetInstance().PaintEventPane(draw.hDC, draw.hwndItem);
    if (index >= 1 && index < kCounterCount)
        DrawCounter(draw.hDC, index, draw.rcItem);
}

// ---- tracking and the menu ----

void CDlgEventList::SetRowCheck(int row, bool checked)
{
    // Setting the check from code also raises the list's change notification. The flag keeps
    // OnMonitorCheckChanged from starting or stopping the tracking a second time.
    m_bSettingCheck = true;
    m_lists[kListMonitor].SetCheck(row, checked ? TRUE : FALSE);
    m_bSettingCheck = false;
}

void CDlgEventList::TrackRow(int row, bool track, bool place)
{
    // Tracking a row means that its record has a map object: track creates a missing one, and
    // without track it is deleted. The row and its status stay in the list either way.
    MonitorRow* record = GetMonitorRow(row);
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    if (!record || !map)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(record->nDevId);
    if (track) {
        if (!record->pMapVehicle && device)
            map->CreateMapVehicle(record->pMapVehicle, device, 0);
        // Created vehicles are drawn and moved to only if a status has arrived; otherwise the next
        // record draws them.
        if (place && record->pMapVehicle && record->nHasStatus) {
            ShowRowOnMap(record, device);
            map->PlaceVehicle(record->pMapVehicle);
        }
    } else if (record->pMapVehicle) {
        map->DeleteMapVehicle(record->pMapVehicle);
        // Null marks the row as untracked. Without it a later removal would delete the map object
        // again, and tracking would not create a new one.
        record->pMapVehicle = nullptr;
    }
}

void CDlgEventList::OnMonitorCheckChanged(int row, bool checked)
{
    if (m_bSettingCheck || row < 0)
        return;
    // A tick by the user also moves the map to the vehicle; the menu's track command passes false
    // and leaves the view where it is.
    TrackRow(row, checked, true);
}

void CDlgEventList::OnMonitorCommand(UINT command)
{
    CStatusListCtrl& list = m_lists[kListMonitor];
    // Handled before the selection is read, because it works without a selected row.
    if (command == kCommandRemoveAllVehicles) {
        RemoveAllMonitorRows();
        CVehiRunChannel& running = GetVehicleRunRegistry();
        if (running.IsEmpty())
            running.Stop();
        RecomputeCounters();
        return;
    }
    const int row = GetSelectedListItem(list.GetSafeHwnd());
    if (row < 0)
        return;
    switch (command) {
    case kCommandRemoveVehicle:
        RemoveMonitorRow(row);
        break;
    case kCommandTrackVehicle:
        if (MonitorRow* record = GetMonitorRow(row))
            if (!record->pMapVehicle) {
                // Done only for an untracked row. The check is then set through SetRowCheck, so it
                // does not come back as a user's tick and move the map.
                TrackRow(row, true, false);
                SetRowCheck(row, true);
            }
        break;
    case kCommandStopTracking:
        TrackRow(row, false, false);
        SetRowCheck(row, false);
        break;
    case kCommandCentreVehicle:
        if (MonitorRow* record = GetMonitorRow(row))
            ShowVehicleOnMap(record->nDevId);
        break;
    default:
        break;
    }
}

// ---- drops ----

bool CDlgEventList::ReadDropBlock(bool nodeFormat, const void* data, size_t size, int& kind, int& id)
{
    if (nodeFormat)
        return DragData::DecodeDevNode(data, size, &kind, &id);
    // The channel format carries a device but no node kind, so the kind is filled in here and
    // DropVehicles can treat both formats alike.
    if (!DragData::DecodeDevChnDevice(data, size, &id))
        return false;
    kind = DragData::kNodeDevice;
    return true;
}

bool CDlgEventList::CanDropVehicles(COleDataObject* data)
{
    if (!data)
        return false;
    const CDevTreeHost& host = CDevTreeHost::Get();
    return data->IsDataAvailable(static_cast<CLIPFORMAT>(host.GetDevChnDragFormat())) ||
           data->IsDataAvailable(static_cast<CLIPFORMAT>(host.GetDevNodeDragFormat()));
}

bool CDlgEventList::DropVehicles(COleDataObject* data)
{
    // Drops are taken only on the monitored tab, which OnDropMessage brings forward while the drag
    // is over the panel.
    if (!data || GetShownList() != kListMonitor)
        return false;
    const CDevTreeHost& host = CDevTreeHost::Get();
    std::string bytes;
    int kind = 0, id = 0;
    // The channel format is tried first. If its block can be read but not decoded, the drop is
    // refused and the node format is not tried.
    if (DragData::ReadBlock(data, host.GetDevChnDragFormat(), DragData::kDropBlockBytes, &bytes)) {
        if (!ReadDropBlock(false, bytes.data(), bytes.size(), kind, id))
            return false;
    } else if (DragData::ReadBlock(data, host.GetDevNodeDragFormat(), DragData::kDropBlockBytes, &bytes)) {
        if (!ReadDropBlock(true, bytes.data(), bytes.size(), kind, id))
            return false;
    } else {
        return false;
    }
    // Kind 1 adds all vehicles and needs no id, kind 2 takes the id as a group, and any other kind
    // takes it as a device.
    switch (kind) {
    case 1:
        AddAllVehicles();
        break;
    case 2:
        AddGroupVehicles(id);
        break;
    default:
        if (CDevBase* device = CDevStore::GetInstance().FindById(id))
            AddMonitoredVehicle(device, 1);
        break;
    }
    return true;
}

BOOL CDlgEventList::OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    COleDataObject* data = info ? info->m_pDataObject : nullptr;
    switch (message) {
    case WM_DROP_DRAGENTER:
    case WM_DROP_DRAGOVER:
        if (CanDropVehicles(data)) {
            // Switches only when needed, as drag-over messages keep coming while the mouse moves.
            if (GetShownList() != kListMonitor)
                SelectList(kListMonitor);
            *pResult = DROPEFFECT_COPY;
        } else {
            *pResult = DROPEFFECT_NONE;
        }
        return TRUE;
    case WM_DROP_DROP:
        *pResult = DropVehicles(data) ? 1 : 0;
        return TRUE;
    // In MFC, -1 from OnDropEx means not handled, after which the plain drop is tried; the
    // vehicles are added there.
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        *pResult = 0;
        return TRUE;
    }
}

// ---- the running vehicles ----

void CDlgEventList::MakeRunRow(const CString (&columns)[7], char (&block)[kRunRowBytes])
{
    // The zeroed block supplies the terminators, so the copy below need not write any.
    memset(block, 0, sizeof(block));
    for (int i = 0; i < 7; ++i) {
        CStringA narrow(columns[i].GetString());
        const size_t width = kRunFieldWidths[i];
        // At most width - 1 bytes are copied, which leaves the last byte zero: a 40-byte text in a
        // field of 32 is cut to 31.
        const size_t length = std::min<size_t>(strlen(narrow.GetString()), width - 1);
        memcpy(block + kRunFieldOffsets[i], narrow.GetString(), length);
    }
}

CDialog* CDlgEventList::OpenRunningVehicles(int state)
{
    // The range also guards the index into kRunStateTextIds further down.
    if (state < 1 || state > 4)
        return nullptr;
    if (m_pRunVehicles) {
        // There is one such window at a time: an open one is closed and its object freed before
        // the next is made.
        if (m_pRunVehicles->GetSafeHwnd())
            m_pRunVehicles->DestroyWindow();
        m_pRunVehicles.reset();
    }
    m_pRunVehicles.reset(new CDlgRunVehicles(this));
    if (!m_pRunVehicles->Create(CDlgRunVehicles::IDD, this)) {
        m_pRunVehicles.reset();
        return nullptr;
    }
    CStatusListCtrl& list = m_lists[kListMonitor];
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const int rowState = list.GetItemState(row);
        // Online takes in the alarm and parked rows, so the window lists the same rows as the
        // online counter counts. The other states must match exactly.
        const bool match = state == CStatusListCtrl::StateOnline ? (rowState == CStatusListCtrl::StateOnline ||
                                                                    rowState == CStatusListCtrl::StateWarning ||
                                                                    rowState == CStatusListCtrl::StateConfirmedWarning)
                                                                 : rowState == state;
        if (!match)
            continue;
        CString columns[7];
        for (int i = 0; i < 7; ++i)
            columns[i] = list.GetItemText(row, i);
        char block[kRunRowBytes];
        MakeRunRow(columns, block);
        m_pRunVehicles->AddRow(block);
    }
    m_pRunVehicles->SetTitle(LangText(kRunStateTextIds[state]));
    m_pRunVehicles->CenterWindow();
    m_pRunVehicles->ShowWindow(SW_SHOW);
    // The panel keeps ownership; the pointer is good until the next call with a valid state
    // replaces the window.
    return m_pRunVehicles.get();
}
