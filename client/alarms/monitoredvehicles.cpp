/*
 * Keeps the rows of a monitored-vehicle list and, for each, a heap record with its last status and
 * map vehicle. Records hang on a row id the view stores with the row, so they survive sorting; a
 * device id leads to the row id, and a cached order of ids leads to the position. A status is
 * looked up by device, written into the columns, counted by state and passed to the map. Between
 * BeginUpdates and EndUpdates sorting, counting and map work are only noted, and the outermost end
 * does them. Sorts and large map batches may be put off further through waits of the view.
 */
#include "alarms/monitoredvehicles.h"
#include <algorithm>
#include <string>
#include "alarms/alarmtexthelpers.h"
#include "alarms/vehiclepopuptext.h"
#include "alarms/vehiclestatustext.h"
#include "core/recordhelpers.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/vehirunchannel.h"
#include "map/mapvehicleops.h"
#include "statuslistctrl.h"
#include "timeutil.h"
#include "uiformat.h"

namespace {
// The field has a fixed size and may be filled to its last byte without a terminator, so strnlen
// bounds the read.
CString FieldText(const char* field, size_t size) { return CString(std::string(field, strnlen(field, size)).c_str()); }

// Takes the group with all its descendants when the store knows its family; otherwise only the
// devices collected for the group id itself.
DevRecordMap GroupDevices(int groupId)
{
    DevRecordMap devices;
    CDevStore& store = CDevStore::GetInstance();
    GPSGroupInfo group;
    GroupRecordMap ancestors, descendants;
    if (store.GetGroupFamily(groupId, group, ancestors, descendants))
        store.CollectDevicesInGroups(groupId, descendants, devices, 17, 273, 17);
    else
        store.CollectGroupDevices(groupId, devices, 17, 273, 17);
    return devices;
}

// Called after removals, since the registry may still hold entries that need the channel running.
void StopRunChannelWhenEmpty()
{
    CVehiRunChannel& running = GetVehicleRunRegistry();
    if (running.IsEmpty())
        running.Stop();
}
}

CMonitoredVehicles::CMonitoredVehicles(CMonitoredVehiclesView& view) : m_view(view) {}

// The window's end removed the rows with their markers; rows left here have no map to leave.
CMonitoredVehicles::~CMonitoredVehicles()
{
    // Frees the records directly instead of through DeleteRecord, so the map is not called from
    // here.
    for (auto& entry : m_monitors)
        delete entry.second;
}

// The map vehicle goes first, while the record still holds its pointer. Without a main map only
// the record is freed.
void CMonitoredVehicles::DeleteRecord(MonitorRow* record)
{
    if (record->pMapVehicle)
        if (CMapVehicleOps* map = CMapVehicleOps::GetMain())
            map->DeleteMapVehicle(record->pMapVehicle);
    delete record;
}

// ---- rows ----

int CMonitoredVehicles::FindMonitorRow(int deviceId)
{
    auto known = m_monitorOfDevice.find(deviceId);
    if (known == m_monitorOfDevice.end())
        return -1;
    const int id = known->second;
    // The first pass trusts the cached order, the second reads it anew. If the cache has id 7 at
    // position 2 but the list has sorted itself and row 2 now carries id 9, the check below fails,
    // ReadOrder runs and the second pass finds id 7 at its real position. An id that is in no row
    // ends as -1.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            ReadOrder();
        auto at = std::find(m_monitorOrder.begin(), m_monitorOrder.end(), id);
        if (at == m_monitorOrder.end())
            continue;
        const int row = static_cast<int>(at - m_monitorOrder.begin());
        if (row < m_view.GetRowCount() && m_view.GetRowId(row) == id)
            return row;
    }
    return -1;
}

// Costs one view call per row, so it is kept for a cache that proved stale. A list that is not
// ready leaves the cache empty.
void CMonitoredVehicles::ReadOrder()
{
    const int rows = m_view.IsReady() ? m_view.GetRowCount() : 0;
    m_monitorOrder.assign(static_cast<size_t>(rows), 0);
    for (int row = 0; row < rows; ++row)
        m_monitorOrder[static_cast<size_t>(row)] = m_view.GetRowId(row);
}

void CMonitoredVehicles::Resort()
{
    // Inside a batch every changed row may ask for a sort; the request is only noted, and
    // EndUpdates sorts once.
    if (m_nUpdateDepth > 0) {
        m_bResortPending = true;
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    // Zero means no sort has run yet, so the first one is not delayed. With the last sort at 5000
    // and now at 5400, 400 ms have passed and the wait is 1000 - 400 + 1 = 601 ms, just past the
    // gap. Requests during a running wait share it; if no wait could start, the request stays
    // pending and the next call tries again.
    if (m_ullLastResort != 0 && now - m_ullLastResort < kResortGapMs) {
        m_bResortPending = true;
        if (!m_bResortWaiting)
            m_bResortWaiting = m_view.StartResortWait(static_cast<unsigned>(kResortGapMs - (now - m_ullLastResort)) + 1);
        return;
    }
    m_ullLastResort = now;
    // Compared before the sort: the moves can be applied only to a cache that covers every row.
    const bool known = m_monitorOrder.size() == static_cast<size_t>(m_view.GetRowCount());
    // The sort tells where each row went: the ids follow without reading a row.
    const std::vector<int>& order = m_view.Resort();
    if (known && order.size() == m_monitorOrder.size()) {
        // Each new position takes the id from the row's old one: ids 11, 12, 13 with order 2, 0, 1
        // become 13, 11, 12. A position out of range gives 0, an id no row is given since ids
        // start at 1, so a lookup that misses reads the list again.
        std::vector<int> sorted(order.size());
        for (size_t pos = 0; pos < order.size(); ++pos)
            sorted[pos] = order[pos] >= 0 && static_cast<size_t>(order[pos]) < m_monitorOrder.size()
                              ? m_monitorOrder[static_cast<size_t>(order[pos])]
                              : 0;
        m_monitorOrder.swap(sorted);
    } else {
        // An empty cache makes the next FindMonitorRow read the order from the list.
        m_monitorOrder.clear();
    }
}

void CMonitoredVehicles::OnResortDue()
{
    // Both flags are cleared before Resort, which may have to set them again: a batch may be
    // running, or the gap may not be over yet.
    m_bResortWaiting = false;
    if (m_bResortPending) {
        m_bResortPending = false;
        Resort();
    }
}

void CMonitoredVehicles::SetRowState(int row, MonitorRow* record, int state)
{
    // The state indexes m_stateRows, so a code outside 0 to 4 is counted and shown as 0.
    if (state < 0 || state > 4)
        state = 0;
    if (record) {
        // The old state is taken out before the new one is counted, so a row going from 1 to 2
        // moves one count and is never in two states.
        ForgetRowState(record);
        record->nState = state;
        ++m_stateRows[state];
    }
    m_view.SetRowState(row, state);
}

void CMonitoredVehicles::ForgetRowState(MonitorRow* record)
{
    if (record && record->nState >= 0 && record->nState <= 4 && m_stateRows[record->nState] > 0)
        --m_stateRows[record->nState];
    // With -1 a second call for the same record takes nothing off the counts.
    if (record)
        record->nState = -1;
}

void CMonitoredVehicles::BeginUpdates() { ++m_nUpdateDepth; }

void CMonitoredVehicles::EndUpdates()
{
    // An end without a begin is ignored, and in nested batches only the outermost end goes on. The
    // depth is 0 from here, so the calls below act instead of noting their work again.
    if (m_nUpdateDepth == 0 || --m_nUpdateDepth > 0)
        return;
    if (m_bResortPending) {
        m_bResortPending = false;
        Resort();
    }
    if (m_bCountersPending) {
        m_bCountersPending = false;
        RecomputeCounters();
    }
    // Comes before the waiting map vehicles are made: rows without one are skipped here and shown
    // by MakeMapVehicle from their stored status, so they are not sent twice.
    ShowPendingOnMap();
    // 64 waiting vehicles are made here at once; with 65 the work goes in slices.
    if (m_mapMake.size() <= kMapBatchAtOnce)
        MakeWaitingMapVehicles(true);
    else
        AskMapWork();
    // Given back after the sort, so that the list does not repaint for the batch's single steps.
    m_view.ReleaseRedraw();
    if (m_bShowPending) {
        m_bShowPending = false;
        m_view.ShowList();
    }
}

// Null for a row whose id has no record, so callers must check it.
CMonitoredVehicles::MonitorRow* CMonitoredVehicles::GetMonitorRow(int row)
{
    auto found = m_monitors.find(m_view.GetRowId(row));
    return found == m_monitors.end() ? nullptr : found->second;
}

void CMonitoredVehicles::AddMonitoredVehicle(CDevBase* device, int notify)
{
    // A device already listed is left alone; a second row would take over its entry in
    // m_monitorOfDevice and leave the first one unreachable by device.
    if (!device || !m_view.IsReady() || FindMonitorRow(device->GetId()) >= 0)
        return;
    CreateRow(device, notify ? 0 : m_view.GetRowCount());
    RecomputeCounters();
}

void CMonitoredVehicles::CreateRow(CDevBase* device, int position)
{
    // In a batch the list draws once at its end: a row put at the top of a shown list has every row
    // below it placed and drawn again (a whole fleet ticked took minutes).
    if (m_nUpdateDepth > 0)
        m_view.HoldRedraw();
    int row = m_view.InsertRow(position, device->GetName());
    if (row < 0)
        return;
    // The parentheses zero the members without an initialiser, so the map vehicle starts null and
    // nHasStatus 0.
    MonitorRow* record = new MonitorRow();
    record->nDevId = device->GetId();
    // Ids only grow and are not given again after a removal, so a stale id in the cache cannot
    // match a newer row.
    const int id = ++m_nLastRowId;
    m_monitors[id] = record;
    m_view.SetRowId(row, id);
    m_monitorOfDevice[device->GetId()] = id;
    // The cache follows the insert: id 6 put at row 0 turns 4, 5 into 6, 4, 5. When the cache is
    // too short to hold the position it is dropped and read again on the next lookup.
    if (static_cast<size_t>(row) <= m_monitorOrder.size())
        m_monitorOrder.insert(m_monitorOrder.begin() + row, id);
    else
        m_monitorOrder.clear();
    if (m_nUpdateDepth > 0) {
        // The set says what still waits, the vector in which order. A vehicle added, removed and
        // added again in one batch stands twice in the vector, but its first turn takes it out of
        // the set and the second is skipped.
        if (CMapVehicleOps::GetMain() && m_mapMake.insert(device->GetId()).second)
            m_mapMakeOrder.push_back(device->GetId());
    } else if (CMapVehicleOps* map = CMapVehicleOps::GetMain()) {
        map->CreateMapVehicle(record->pMapVehicle, device, 0);
    }
    if (CDevTreeHost::Get().GetDisplayFlag(5)) {
        if (m_nUpdateDepth > 0)
            m_bShowPending = true;
        else
            m_view.ShowList();
    }
    // A device whose run status is already there fills its row now rather than at its next report.
    if (device->CheckRunStatusBits()) {
        GPSVehiStatus status;
        device->GetRunStatus(status);
        UpdateVehicleRow(device, status, row);
    }
}

void CMonitoredVehicles::RemoveMonitoredVehicle(CDevBase* device)
{
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    if (row >= 0)
        RemoveRow(row);
}

void CMonitoredVehicles::RemoveRow(int row)
{
    // Read before the row is deleted, as the id is the only way from the row to its record.
    const int id = m_view.GetRowId(row);
    auto found = m_monitors.find(id);
    if (found != m_monitors.end()) {
        MonitorRow* record = found->second;
        auto known = m_monitorOfDevice.find(record->nDevId);
        // The device's entry goes only if it still points to this row, not to another row of the
        // same device.
        if (known != m_monitorOfDevice.end() && known->second == id)
            m_monitorOfDevice.erase(known);
        // Only the set is cleared; the id left in m_mapMakeOrder is skipped when its turn comes.
        m_mapMake.erase(record->nDevId);
        // Must come before DeleteRecord, which frees the state it reads.
        ForgetRowState(record);
        DeleteRecord(record);
        m_monitors.erase(found);
    }
    if (m_nUpdateDepth > 0)
        m_view.HoldRedraw();
    m_view.DeleteRow(row);
    // Keeps the cached order in step, so the rows below need no new read.
    if (static_cast<size_t>(row) < m_monitorOrder.size())
        m_monitorOrder.erase(m_monitorOrder.begin() + row);
    StopRunChannelWhenEmpty();
    RecomputeCounters();
}

void CMonitoredVehicles::RemoveAllRows()
{
    if (!m_view.IsReady())
        return;
    // Working from the end, no remaining row has to move up.
    while (m_view.GetRowCount() > 0)
        RemoveRow(m_view.GetRowCount() - 1);
    // Rows whose id was lost still own their records.
    for (auto& entry : m_monitors)
        DeleteRecord(entry.second);
    m_monitors.clear();
    m_monitorOfDevice.clear();
    m_monitorOrder.clear();
    m_mapMake.clear();
    m_mapMakeOrder.clear();
    m_nMapMakeNext = 0;
    // Zeroed because the lost rows freed above never went through ForgetRowState.
    for (int& rows : m_stateRows)
        rows = 0;
}

void CMonitoredVehicles::Clear()
{
    RemoveAllRows();
    StopRunChannelWhenEmpty();
    // Counted again because RemoveAllRows zeroes the state counts after the last RemoveRow has run
    // its own count.
    RecomputeCounters();
}

void CMonitoredVehicles::AddCollected(const std::map<int, DevInfoRecord>& devices)
{
    CDevStore& store = CDevStore::GetInstance();
    // As a batch, a whole fleet costs one sort, one count and one redraw instead of one per
    // vehicle.
    BeginUpdates();
    for (const auto& entry : devices)
        if (CDevBase* device = store.FindById(entry.first))
            AddMonitoredVehicle(device, 0);
    EndUpdates();
}

void CMonitoredVehicles::RemoveCollected(const std::map<int, DevInfoRecord>& devices)
{
    BeginUpdates();
    for (const auto& entry : devices) {
        // Looked up anew for each device, since every removal moves the rows below it.
        int row = FindMonitorRow(entry.first);
        if (row >= 0)
            RemoveRow(row);
    }
    EndUpdates();
}

void CMonitoredVehicles::AddAllVehicles()
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, 17, 273, 17);
    AddCollected(devices);
}

void CMonitoredVehicles::RemoveAllVehicles()
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, 17, 273, 17);
    RemoveCollected(devices);
}

void CMonitoredVehicles::AddVehiclesByState(int online)
{
    DevRecordMap devices;
    CDevStore::GetInstance().CollectDevices(devices, online ? 1 : 16, 273, 17);
    AddCollected(devices);
}

void CMonitoredVehicles::RemoveVehiclesByState(int online)
{
    DevRecordMap devices;
    // The store is asked again, so the rows that go are those it matches now, not those an earlier
    // AddVehiclesByState put in.
    CDevStore::GetInstance().CollectDevices(devices, online ? 1 : 16, 273, 17);
    RemoveCollected(devices);
}

void CMonitoredVehicles::AddGroupVehicles(int groupId) { AddCollected(GroupDevices(groupId)); }

void CMonitoredVehicles::RemoveGroupVehicles(int groupId) { RemoveCollected(GroupDevices(groupId)); }

void CMonitoredVehicles::PurgeMissingVehicles()
{
    CDevStore& store = CDevStore::GetInstance();
    // Runs backwards so that a removal does not shift rows still to be checked. A row without a
    // record goes too.
    for (int row = m_view.GetRowCount() - 1; row >= 0; --row) {
        MonitorRow* record = GetMonitorRow(row);
        if (!record || !store.FindById(record->nDevId))
            RemoveRow(row);
    }
}

CMonitoredVehicles::MonitorRow* CMonitoredVehicles::RefreshVehicleName(CDevBase* device)
{
    if (!device)
        return nullptr;
    int row = FindMonitorRow(device->GetId());
    if (row < 0)
        return nullptr;
    m_view.SetRowText(row, 0, device->GetName());
    return GetMonitorRow(row);
}

// ---- status ----

void CMonitoredVehicles::UpdateVehicleStatus(const GPSVehiStatus& record)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(FieldText(record.szDevIDNO, sizeof(record.szDevIDNO)));
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    if (row >= 0)
        UpdateVehicleRow(device, record, row);
}

void CMonitoredVehicles::UpdateVehicleRow(CDevBase* device, const GPSVehiStatus& status, int row)
{
    MonitorRow* record = GetMonitorRow(row);
    if (!record || !device)
        return;
    // Stored first, because ShowRowOnMap reads the record's copy, at once or at the end of the
    // batch.
    record->status = status;
    const GpsBlock& gps = status.gps;
    // An address is asked for only with a valid fix and no request under way, and then only if the
    // position differs from the one last asked or the address is no longer fresh.
    if (IsGpsFixValid(gps) && !device->IsAddressPending() &&
        (!device->IsAddressPosition(gps.nLongitude, gps.nLatitude) || !device->IsAddressFresh())) {
        device->SetAddressPosition(gps.nLongitude, gps.nLatitude);
        // Set before the request, so an answer that came during the call would not have its
        // cleared flag set again afterwards. A request that could not be made takes it back, or
        // the device would not ask again.
        device->SetAddressPending(1);
        if (!m_view.RequestAddress(device->GetId(), gps.nLongitude, gps.nLatitude))
            device->SetAddressPending(0);
    }
    // Only a change of the sorted column's text can move the row.
    const int sortColumn = m_view.GetAutoSortColumn();
    const bool autoSort = sortColumn >= 0;
    const CString sortedBefore = autoSort ? m_view.GetRowText(row, sortColumn) : CString();
    CString address = device->GetAddressText();
    // The formatted position stands in until an address text is known.
    m_view.SetRowText(row, 2, address.IsEmpty() ? FormatGpsPosition(gps) : address);
    m_view.SetRowText(row, 0, device->GetName());
    CAnsiString time;
    FormatDateTimeA(time, UnpackDateTime(gps.nValue0));
    m_view.SetRowText(row, 1, CString(time.GetString()));
    m_view.SetRowText(row, 3, FormatGpsSpeedAndDirection(gps));
    CString statusText, alarmText, extra;
    BuildVehicleStatusText(gps, device, statusText, alarmText, extra);
    CString joined = statusText;
    AppendWithSeparator(joined, extra, L',');
    m_view.SetRowText(row, 4, alarmText);
    m_view.SetRowText(row, 5, joined);
    m_view.SetRowText(row, 6, BuildVehicleExtraText(device, gps));
    device->SetAlarmFlag(alarmText.IsEmpty() ? 0 : 1);
    SetRowState(row, record, ClassifyVehicleRowState(gps, alarmText.IsEmpty() ? 1 : 0, device));
    RecomputeCounters();
    // Comes after all columns are written, so the sort sees the complete row. It may move the row,
    // which is why the steps below use the record and the device and no longer the row number.
    if (autoSort && m_view.GetRowText(row, sortColumn) != sortedBefore)
        Resort();
    if (m_nUpdateDepth > 0) {
        // Three statuses for one vehicle in a batch queue it once, and the map gets the last one
        // stored.
        if (m_mapPending.insert(device->GetId()).second)
            m_mapPendingOrder.push_back(device->GetId());
    } else {
        ShowRowOnMap(record, device);
    }
    // From now on the stored status may be used to place the vehicle on the map.
    record->nHasStatus = 1;
}

void CMonitoredVehicles::OnAddressAnswer(int deviceId, bool found, const CString& text)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return;
    // An empty text counts as a failure: the old address stays in the device and in the row.
    const bool ok = found && !text.IsEmpty();
    if (ok) {
        device->SetAddressText(text);
        int row = FindMonitorRow(device->GetId());
        if (row >= 0) {
            m_view.SetRowText(row, 2, text);
            // The popup is built from the device, so it is sent again to include the new address.
            ShowRowOnMap(GetMonitorRow(row), device);
        }
    }
    // Cleared on failure as well, otherwise UpdateVehicleRow would not ask for this device again.
    device->SetAddressPending(0);
    device->AgeAddress(ok ? 1 : 0);
}

void CMonitoredVehicles::RecomputeCounters()
{
    if (m_nUpdateDepth > 0) {
        m_bCountersPending = true;
        return;
    }
    // From the per-state counts the rows' changes keep: no row is read.
    int counts[kCounterCount] = {};
    counts[0] = m_view.IsReady() ? m_view.GetRowCount() : 0;
    // The three states are added up, so alarm and parked rows count as online too: 10 online, 2
    // warning and 3 confirmed give 15. A row that has had no status yet is only in the total.
    counts[1] = m_stateRows[CStatusListCtrl::StateOnline] + m_stateRows[CStatusListCtrl::StateWarning] +
                m_stateRows[CStatusListCtrl::StateConfirmedWarning];
    counts[2] = m_stateRows[CStatusListCtrl::StateWarning];
    counts[3] = m_stateRows[CStatusListCtrl::StateOffline];
    counts[4] = m_stateRows[CStatusListCtrl::StateConfirmedWarning];
    for (int i = 0; i < kCounterCount; ++i) {
        if (counts[i] == m_counters[i])
            continue;
        // Stored before the view is told, so that GetCounter already gives the new value inside
        // OnCounterChanged.
        m_counters[i] = counts[i];
        m_view.OnCounterChanged(i);
    }
}

// ---- the map ----

void CMonitoredVehicles::ShowRowOnMap(MonitorRow* record, CDevBase* device)
{
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    // An untracked row has no map vehicle and is skipped here, as is a position without a valid
    // fix.
    if (!map || !record || !device || !record->pMapVehicle || !IsGpsFixValid(record->status.gps))
        return;
    const GpsBlock& gps = record->status.gps;
    CAnsiString time;
    FormatDateTimeA(time, UnpackDateTime(gps.nValue0));
    // The heading is bits 0-8 of the direction word.
    const int heading = static_cast<int>(gps.nHeading & 0x1FF);
    map->UpdateVehicle(record->pMapVehicle, FormatGpsLongitude(gps), FormatGpsLatitude(gps),
                       FormatGpsSpeedAndDirection(gps), CString(time.GetString()), heading,
                       BuildVehiclePopupHtml(gps, device, 0, 0.0, 0), ClassifyVehicleMapIcon(device, gps));
}

// Rows are found by their device's id; a vehicle that left the list since is skipped.
void CMonitoredVehicles::ShowPendingOnMap()
{
    if (m_mapPendingOrder.empty())
        return;
    std::vector<int> order;
    // The queue is emptied before the work, so anything queued meanwhile starts a new one. Without
    // a map it is simply dropped.
    order.swap(m_mapPendingOrder);
    m_mapPending.clear();
    if (!CMapVehicleOps::GetMain())
        return;
    CDevStore& store = CDevStore::GetInstance();
    for (int deviceId : order) {
        auto item = m_monitorOfDevice.find(deviceId);
        if (item == m_monitorOfDevice.end())
            continue;
        auto row = m_monitors.find(item->second);
        if (row != m_monitors.end())
            ShowRowOnMap(row->second, store.FindById(deviceId));
    }
}

void CMonitoredVehicles::UpdateVehicleMapInfo(CDevBase* device)
{
    if (!device)
        return;
    int row = FindMonitorRow(device->GetId());
    if (row >= 0)
        ShowRowOnMap(GetMonitorRow(row), device);
}

void CMonitoredVehicles::ShowVehicleOnMap(int deviceId)
{
    int row = FindMonitorRow(deviceId);
    MonitorRow* record = row >= 0 ? GetMonitorRow(row) : nullptr;
    // A vehicle whose map vehicle still waits for its slice is centred now.
    if (record && m_mapMake.erase(deviceId))
        MakeMapVehicle(record, CDevStore::GetInstance().FindById(deviceId));
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    // Without a status and a valid fix there is no position to centre on, so the map stays where
    // it is.
    if (!map || !record || !record->pMapVehicle || !record->nHasStatus || !IsGpsFixValid(record->status.gps))
        return;
    map->PlaceVehicle(record->pMapVehicle);
}

void CMonitoredVehicles::TrackRow(int row, bool track, bool place)
{
    MonitorRow* record = GetMonitorRow(row);
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    if (!record || !map)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(record->nDevId);
    // The operator's choice stands: a waiting map vehicle is made now or not at all.
    m_mapMake.erase(record->nDevId);
    if (track) {
        // An existing map vehicle is kept; creating another would lose the pointer to the first.
        if (!record->pMapVehicle && device)
            map->CreateMapVehicle(record->pMapVehicle, device, 0);
        if (place && record->pMapVehicle && record->nHasStatus) {
            // The position is sent before the map is moved to the vehicle, as one just made has
            // none yet.
            ShowRowOnMap(record, device);
            map->PlaceVehicle(record->pMapVehicle);
        }
    } else if (record->pMapVehicle) {
        map->DeleteMapVehicle(record->pMapVehicle);
        // Null marks the row as untracked and keeps DeleteRecord from deleting the same map
        // vehicle again.
        record->pMapVehicle = nullptr;
    }
}

void CMonitoredVehicles::MakeMapVehicle(MonitorRow* record, CDevBase* device)
{
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    // A row that already has its map vehicle is left as it is.
    if (!map || !record || !device || record->pMapVehicle)
        return;
    map->CreateMapVehicle(record->pMapVehicle, device, 0);
    if (record->nHasStatus)
        ShowRowOnMap(record, device);
}

void CMonitoredVehicles::MakeWaitingMapVehicles(bool all)
{
    CDevStore& store = CDevStore::GetInstance();
    const ULONGLONG started = ::GetTickCount64();
    size_t made = 0;
    while (m_nMapMakeNext < m_mapMakeOrder.size()) {
        // A slice makes at least one vehicle, however slow the map is, so the work always gets on.
        // If time allows, 1000 waiting vehicles go as 400, 400 and 200. Skipped entries do not
        // count.
        if (!all && made > 0 && (made >= kMapSliceVehicles || ::GetTickCount64() - started >= kMapSliceMs))
            break;
        // An index moves through the vector, since erasing from its front would shift the rest
        // each time.
        const int deviceId = m_mapMakeOrder[m_nMapMakeNext++];
        // Gone from the waiting set: the row went, or the operator tracked or untracked it since.
        if (!m_mapMake.erase(deviceId))
            continue;
        auto item = m_monitorOfDevice.find(deviceId);
        auto row = item == m_monitorOfDevice.end() ? m_monitors.end() : m_monitors.find(item->second);
        if (row == m_monitors.end())
            continue;
        MakeMapVehicle(row->second, store.FindById(deviceId));
        ++made;
    }
    // Both containers start afresh together; a wait still running then finds nothing to do.
    if (m_nMapMakeNext >= m_mapMakeOrder.size()) {
        m_mapMakeOrder.clear();
        m_nMapMakeNext = 0;
        m_mapMake.clear();
        return;
    }
    AskMapWork();
}

void CMonitoredVehicles::AskMapWork()
{
    if (m_bMapWorkWaiting)
        return;
    // When no wait starts, the call below runs through the whole queue without a break and so does
    // not come back here.
    m_bMapWorkWaiting = m_view.StartMapWork();
    // No wait could start: the rest now.
    if (!m_bMapWorkWaiting)
        MakeWaitingMapVehicles(true);
}

void CMonitoredVehicles::OnMapWorkDue()
{
    // Cleared first, otherwise AskMapWork would take the finished wait for a running one and the
    // next slice would not be asked for.
    m_bMapWorkWaiting = false;
    MakeWaitingMapVehicles(false);
}
