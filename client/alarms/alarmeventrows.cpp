/*
 * Fills the event panel's alarm and system event lists and manages the records behind their rows.
 * A new record gets a row at the top and a fresh id, and the id leads from the row back to the
 * record through a map. Event records come from a pool and return to it, while alarms are heap
 * copies also registered with the alarm store. Alarm insertion first holds the list's drawing,
 * which ReleaseAlarmRedraw ends.
 */
#include "alarms/alarmeventrows.h"
#include <string>
#include "alarms/alarmtexthelpers.h"
#include "alarms/alarmtexts.h"
#include "alarms/vehiclestatustext.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "events/eventrecordpool.h"
#include "map/alarmshieldset.h"
#include "timeutil.h"
#include "uiformat.h"

namespace {
// A fixed text field of a record, read within the field.
CString FieldText(const char* field, size_t size) { return CString(std::string(field, strnlen(field, size)).c_str()); }

// The notices' kinds 1 to 6.
const int kNoticeKindTextIds[] = {16070, 16071, 16072, 16073, 16074, 16075};
}

CAlarmEventRows::CAlarmEventRows(CStatusListCtrl& alarms, CStatusListCtrl& events, CEventPanelHost& host)
    : m_alarmList(alarms), m_eventList(events), m_host(host)
{
}

// The window's end cleared both lists; records left here belong to no row.
CAlarmEventRows::~CAlarmEventRows() = default;

void CAlarmEventRows::Attach(HWND panel, bool feature0)
{
    m_hPanel = panel;
    m_bFeature0 = feature0;
}

void CAlarmEventRows::Detach() { m_hPanel = nullptr; }

// Only the first alarm of a burst gets past this check, so later ones neither hold the list again
// nor restart the timer.
void CAlarmEventRows::HoldAlarmRedraw()
{
    if (m_alarmRedraw.IsHeld() || !m_alarmList.GetSafeHwnd())
        return;
    m_alarmRedraw.Hold(m_alarmList);
    if (m_hPanel)
        ::SetTimer(m_hPanel, kRedrawTimer, kRedrawMs, nullptr);
}

void CAlarmEventRows::ReleaseAlarmRedraw()
{
    if (!m_alarmRedraw.IsHeld())
        return;
    // SetTimer's timer repeats until killed, so it is stopped here and the next burst starts its
    // own.
    if (m_hPanel)
        ::KillTimer(m_hPanel, kRedrawTimer);
    m_alarmRedraw.Release(m_alarmList, m_host.IsListShown(CEventPanelHost::kAlarmList));
}

// ---- events ----

void CAlarmEventRows::AddSystemEvent(EventRecord* record)
{
    if (!record)
        return;
    CStatusListCtrl& list = m_eventList;
    // The record is owned from here on: each way out below either files it in m_events or gives it
    // back to the pool.
    if (!list.GetSafeHwnd()) {
        CEventRecordPool::GetInstance().Release(record);
        return;
    }
    // At 120 rows the whole list goes, not just the oldest row, so the new event becomes its only
    // one.
    if (list.GetItemCount() >= kMaxRows)
        ClearEvents();
    const SYSTEMTIME& t = record->stTime;
    wchar_t time[64];
    _snwprintf(time, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    // _snwprintf writes no terminator when the text fills the buffer.
    time[63] = 0;
    int row = list.InsertItem(0, time);
    if (row < 0) {
        CEventRecordPool::GetInstance().Release(record);
        return;
    }
    list.SetItemText(row, 1, record->strText);
    // Rows are keyed by id because every insertion at 0 shifts the older rows down, which would
    // make a stored row index stale.
    int id = NewRowId();
    m_events[id] = record;
    list.SetItemId(row, id);
    if (record->nHighlight)
        list.SetWarningMark(row, TRUE);
}

// The list keeps ownership: the pointer is good only until ClearEvents, which AddSystemEvent also
// calls on a full list.
EventRecord* CAlarmEventRows::GetEventRecord(int row)
{
    auto found = m_events.find(m_eventList.GetItemId(row));
    return found == m_events.end() ? nullptr : found->second;
}

void CAlarmEventRows::ClearEvents()
{
    CEventRecordPool& pool = CEventRecordPool::GetInstance();
    for (auto& entry : m_events)
        pool.Release(entry.second);
    m_events.clear();
    if (m_eventList.GetSafeHwnd())
        m_eventList.DeleteAllItems();
}

void CAlarmEventRows::AddNotice(int32_t result, int32_t deviceId, int32_t kind)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // The text starts with the device's name, so an answer for a device no longer in the store
    // leaves no event.
    if (!device)
        return;
    EventRecord* record = CEventRecordPool::GetInstance().Take();
    if (!record)
        return;
    record->nKind = 104;
    record->nHighlight = result != 0 ? 1 : 0;
    // A kind outside 1 to 6 must not index the table; it leaves the brackets empty.
    CString kindText = kind >= 1 && kind <= 6 ? LangText(kNoticeKindTextIds[kind - 1]) : CString();
    // Result 49 has a text of its own, other non-zero results share one, and all of them highlight
    // the row.
    CString resultText = LangText(result == 49 ? 39743 : (result != 0 ? 39741 : 39742));
    record->strText = device->GetName() + L"(" + kindText + L")" + resultText;
    ::GetLocalTime(&record->stTime);
    AddSystemEvent(record);
}

// ---- alarms ----

void CAlarmEventRows::AddAlarm(const GPSAlarmInfo& alarm)
{
    CStatusListCtrl& list = m_alarmList;
    if (!list.GetSafeHwnd())
        return;
    // The type is read as a signed 16-bit number, so 0xFFFF becomes -1 before it is compared or
    // looked up.
    const int type = static_cast<int16_t>(alarm.wAlarmType);
    const bool presence = type == 17 || type == 67;
    const bool shielded = CAlarmShieldSet::GetInstance().Contains(type);
    // Types 17 and 67 are listed even when shielded; they then only go without the warning state
    // set below.
    if (shielded && !presence)
        return;
    if (list.GetItemCount() >= kMaxRows)
        ClearAlarms();
    // With the list in view the tab's mark is taken off; otherwise any type but 17 puts it on.
    if (m_host.IsListShown(CEventPanelHost::kAlarmList))
        m_host.MarkAlarmTab(false);
    else if (type != 17)
        m_host.MarkAlarmTab(true);
    HoldAlarmRedraw();
    int row = list.InsertItem(0, L"");
    if (row < 0)
        return;
    InsertAlarmRow(alarm, row);
    if (!(presence && shielded))
        list.SetItemState(row, CStatusListCtrl::StateWarning);
    // The caller's alarm is not kept. This copy belongs to m_alarms, and the alarm store is handed
    // the same pointer, so it must stay alive until ClearAlarms takes it out of both.
    GPSAlarmInfo* copy = new GPSAlarmInfo(alarm);
    int id = NewRowId();
    m_alarms[id] = copy;
    list.SetItemId(row, id);
    CAlarmStore::GetInstance().Add(copy);
}

void CAlarmEventRows::InsertAlarmRow(const GPSAlarmInfo& record, int row)
{
    CStatusListCtrl& list = m_alarmList;
    CString number = FieldText(record.szDevIDNO, sizeof(record.szDevIDNO));
    CDevBase* device = CDevStore::GetInstance().FindByIdno(number);
    // An unknown device still gets a row with its number, time and position; the type, detail and
    // status columns stay empty.
    list.SetItemText(row, 0, device ? device->GetName() : number);
    const int type = static_cast<int16_t>(record.wAlarmType);
    CAnsiString time;
    // Type 130 takes its time from a different field than the other types.
    FormatDateTimeA(time, UnpackDateTime(type == 130 ? record.nDateTime : record.nAlarmTime));
    list.SetItemText(row, 1, CString(time.GetString()));
    if (!m_bFeature0)
        list.SetItemText(row, 3, FormatGpsPosition(record.gps));
    // The texts describe a known device only.
    if (!device)
        return;
    CString typeText, detailText;
    BuildAlarmTexts(record, typeText, detailText, device);
    list.SetItemText(row, 2, typeText);
    list.SetItemText(row, 4, detailText);
    CString status, alarmText, extra;
    BuildVehicleStatusText(record.gps, device, status, alarmText, extra);
    // The last column joins the alarm text, the status and the extra text in that order, separated
    // by commas.
    CString joined = alarmText;
    AppendWithSeparator(joined, status, L',');
    AppendWithSeparator(joined, extra, L',');
    list.SetItemText(row, 5, joined);
}

const GPSAlarmInfo* CAlarmEventRows::GetAlarmRecord(int row)
{
    auto found = m_alarms.find(m_alarmList.GetItemId(row));
    return found == m_alarms.end() ? nullptr : found->second;
}

void CAlarmEventRows::ClearAlarms()
{
    CAlarmStore& store = CAlarmStore::GetInstance();
    for (auto& entry : m_alarms) {
        // The store must let go of the pointer before the delete, or it would be left holding a
        // freed record.
        store.Remove(entry.second);
        delete entry.second;
    }
    m_alarms.clear();
    if (m_alarmList.GetSafeHwnd())
        m_alarmList.DeleteAllItems();
}

// Rows are matched by comparing addresses without reading through the pointer, so a record deleted
// in the meantime can be passed in.
void CAlarmEventRows::SetAlarmAddress(const GPSAlarmInfo* record, const CString& address)
{
    if (!record)
        return;
    CStatusListCtrl& list = m_alarmList;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        auto found = m_alarms.find(list.GetItemId(row));
        if (found != m_alarms.end() && found->second == record) {
            list.SetItemText(row, 3, address);
            return;
        }
    }
}
