/*
 * Registers listed alarms by the address of their record and ties each to an optional map marker
 * and an address lookup. Add places the marker, then sends the lookup under a number that the
 * answer brings back to OnAddress. A good answer updates the popup and the list row, while a
 * failed one waits for the shared retry timer, which calls RetryDue. Remove drops the entry, so a
 * late answer finds no match and is ignored. The maps and the timer have no locking and rely on
 * running on the main thread.
 */
#include "alarms/alarmstore.h"
#include "map/addressresolver.h"
#include "alarms/alarmtexthelpers.h"
#include "alarms/alarmtexts.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "map/mapeventlinks.h"
#include "map/mapvehicleops.h"
#include "timeutil.h"
#include "uiformat.h"

namespace {
const int kAlarmMarkerIcon = 8;
const int kAlarmTimeTextId = 16111;
const UINT kRetryTimerMs = 1000;

bool HasOwnMarker(int type) { return type == 35 || type == 36 || type == 38; }

// The store's timer is a thread timer without a window: its procedure finds the store by timer id.
std::map<UINT_PTR, CAlarmStore*>& Timers()
{
    static std::map<UINT_PTR, CAlarmStore*> timers;
    return timers;
}

void CALLBACK OnRetryTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // KillTimer does not remove timer messages already queued, so an id may arrive after its store
    // has left the map.
    auto it = Timers().find(id);
    if (it != Timers().end())
        it->second->RetryDue();
}

// Answers come on the main thread (the map component's window answers on its own thread, the main one).
void OnAddressAnswer(int found, const wchar_t* address, void* second, void* first)
{
    // The second value is the request number itself carried in a pointer, never an address to
    // follow. A number stays harmless when its record has been freed meanwhile.
    static_cast<CAlarmStore*>(first)->OnAddress(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(second)), found,
                                                CString(address ? address : L""));
}

// What the map asks about alarm markers, answered by the process-wide store.
class CAlarmStoreMapLink : public CMapAlarmLink {
public:
    bool HasMapHandle(void* key) const override { return CAlarmStore::GetInstance().HasMapHandle(key) != 0; }
    bool GetPositionText(void* key, CString& longitude, CString& latitude) const override
    {
        return CAlarmStore::GetInstance().GetPositionText(key, longitude, latitude) != 0;
    }
};

CString AlarmTimeText(const GPSAlarmInfo& record)
{
    CAnsiString text;
    FormatDateTimeA(text, UnpackDateTime(record.nDateTime));
    return CString(text.GetString());
}
}

CAlarmStore::CAlarmStore() : m_pRowSink(nullptr), m_nNextRequest(1), m_nTimer(0) {}

CAlarmStore::~CAlarmStore()
{
    // The timer and its map entry go together, or a later tick would call RetryDue on a destroyed
    // store.
    if (m_nTimer) {
        KillTimer(nullptr, m_nTimer);
        Timers().erase(m_nTimer);
    }
}

CAlarmStore& CAlarmStore::GetInstance()
{
    static CAlarmStore store;
    static CAlarmStoreMapLink link;
    // The comma expression installs the link once, when the static is first initialised. The link
    // is static as well, so the pointer given to the map stays valid.
    static bool installed = (CMapAlarmLink::Install(&link), true);
    (void)installed;
    return store;
}

int CAlarmStore::Add(GPSAlarmInfo* record)
{
    // Records are told apart by address, so two records with equal contents count as two alarms.
    if (!record || m_entries.count(record))
        return 0;
    const bool fix = IsGpsFixValid(record->gps);
    const bool marker = fix && HasOwnMarker(record->wAlarmType);
    Entry entry{nullptr, 0, 0, false, false, 0};
    // Without a main map the alarm is still registered and its address still looked up, just
    // without a marker.
    CMapVehicleOps* map = marker ? CMapVehicleOps::GetMain() : nullptr;
    if (map) {
        MapVehicleRecord* handle = nullptr;
        if (map->InsertMarkerVehicle(handle, LangText(69203), kAlarmMarkerIcon, TRUE) && handle)
            entry.pHandle = handle;
        else if (handle)
            map->DeleteMapVehicle(handle);  // refused: the view's record is not on the map
        // The address is not known yet, so the popup shows the position until OnAddress fills it
        // in again.
        if (entry.pHandle)
            UpdateMarkerPopup(record, entry.pHandle, CString());
    }
    // The lookup has to work on the stored entry, not on the local copy, since it changes the
    // pending and retry fields.
    Entry& stored = m_entries.emplace(record, entry).first->second;
    if (fix) {
        // Zero stands for no lookup, so the counter skips it when it wraps: after 4294967295 comes
        // 1.
        stored.nRequest = m_nNextRequest++;
        if (m_nNextRequest == 0)
            m_nNextRequest = 1;
        RequestAddress(record, stored);
    }
    if (map && stored.pHandle)
        map->SelectVehicle(stored.pHandle->pKey);
    return 1;
}

int CAlarmStore::Remove(GPSAlarmInfo* record)
{
    auto it = m_entries.find(record);
    if (it == m_entries.end())
        return 0;
    // The marker has to go before the entry is erased, because the entry holds its handle.
    if (it->second.pHandle) {
        if (CMapVehicleOps* map = CMapVehicleOps::GetMain())
            map->DeleteMapVehicle(it->second.pHandle);
    }
    m_entries.erase(it);
    return 1;
}

int CAlarmStore::HasMapHandle(const void* handle) const
{
    if (!handle)
        return 0;
    // The map is keyed by record, so a search by marker walks all entries.
    for (const auto& entry : m_entries) {
        if (entry.second.pHandle == handle)
            return 1;
    }
    return 0;
}

int CAlarmStore::FindHandle(const GPSAlarmInfo* record, MapVehicleRecord*& handle) const
{
    // The cast only matches the key type of the map; the record is not changed.
    auto it = m_entries.find(const_cast<GPSAlarmInfo*>(record));
    if (it == m_entries.end())
        return 0;
    handle = it->second.pHandle;
    return 1;
}

int CAlarmStore::GetPositionText(const void* handle, CString& longitude, CString& latitude) const
{
    if (!handle)
        return 0;
    for (const auto& entry : m_entries) {
        if (entry.second.pHandle == handle) {
            longitude = FormatGpsLongitude(entry.first->gps);
            latitude = FormatGpsLatitude(entry.first->gps);
            return 1;
        }
    }
    return 0;
}

void CAlarmStore::UpdateMarkerPopup(const GPSAlarmInfo* record, MapVehicleRecord* handle, const CString& address)
{
    CMapVehicleOps* map = CMapVehicleOps::GetMain();
    if (!map || !handle)
        return;
    map->UpdateAlarmMarker(handle->pKey, FormatGpsLongitude(record->gps), FormatGpsLatitude(record->gps),
                           AlarmTimeText(*record), BuildAlarmPopupHtml(*record, address));
}

bool CAlarmStore::RequestAddress(GPSAlarmInfo* record, Entry& entry)
{
    entry.bPending = CAddressResolver::GetInstance().Request(
                         &OnAddressAnswer, this, reinterpret_cast<void*>(static_cast<uintptr_t>(entry.nRequest)),
                         record->gps.nLongitude, record->gps.nLatitude) != 0;
    // A request that is refused at once takes the same retry path as one answered with a failure.
    if (!entry.bPending)
        Failed(entry);
    return entry.bPending;
}

void CAlarmStore::Failed(Entry& entry)
{
    entry.bPending = false;
    // nRetries counts the repeats already sent. With kMaxRetries at 2, failures at 0 and 1 wait
    // again and the one at 2 gives up, so an alarm asks at most three times.
    if (entry.nRetries >= kMaxRetries) {
        // The row and the popup keep the position.
        entry.bRetryWaiting = false;
        return;
    }
    entry.bRetryWaiting = true;
    entry.nFailedAt = GetTickNow();
    ArmRetryTimer();
}

GPSAlarmInfo* CAlarmStore::FindByRequest(uint32_t requestNumber)
{
    // Alarms without a valid fix have number 0, so a search for 0 would return one of them.
    if (!requestNumber)
        return nullptr;
    for (auto& entry : m_entries) {
        if (entry.second.nRequest == requestNumber)
            return entry.first;
    }
    return nullptr;
}

void CAlarmStore::OnAddress(uint32_t requestNumber, int ok, const CString& address)
{
    GPSAlarmInfo* record = FindByRequest(requestNumber);
    if (!record)
        return;  // its row was cleared
    Entry& entry = m_entries[record];
    // An answer counts only while its request is open; one that comes during the wait for a retry
    // is dropped.
    if (!entry.bPending)
        return;
    if (!ok) {
        Failed(entry);
        return;
    }
    entry.bPending = false;
    if (entry.pHandle)
        UpdateMarkerPopup(record, entry.pHandle, address);
    if (m_pRowSink)
        m_pRowSink->SetAlarmAddress(record, address);
}

void CAlarmStore::RetryDue()
{
    for (auto& entry : m_entries) {
        Entry& e = entry.second;
        // The timer ticks each second and the wait is 5000 ms, so a retry leaves on the first tick
        // after its time has come.
        if (!e.bRetryWaiting || !HasTickElapsed(e.nFailedAt, kRetryIntervalMs))
            continue;
        // Cleared before the request, because RequestAddress may fail at once and set the flag
        // again through Failed.
        e.bRetryWaiting = false;
        ++e.nRetries;
        RequestAddress(entry.first, e);
    }
    // Checked after the loop, since a retry that failed in it may be waiting again and still needs
    // the timer.
    if (m_nTimer && GetRetryCount() == 0) {
        KillTimer(nullptr, m_nTimer);
        Timers().erase(m_nTimer);
        m_nTimer = 0;
    }
}

size_t CAlarmStore::GetRetryCount() const
{
    size_t count = 0;
    for (const auto& entry : m_entries)
        count += entry.second.bRetryWaiting ? 1 : 0;
    return count;
}

void CAlarmStore::ArmRetryTimer()
{
    if (m_nTimer)
        return;
    // With no window, the system chooses the timer id and returns it. On failure m_nTimer stays 0,
    // so the next failed lookup tries to set the timer again.
    m_nTimer = SetTimer(nullptr, 0, kRetryTimerMs, &OnRetryTimer);
    if (m_nTimer)
        Timers()[m_nTimer] = this;
}

CString BuildAlarmPopupHtml(const GPSAlarmInfo& record, const CString& address)
{
    CString typeText, detailText;
    BuildMobileAlarmTexts(record, typeText, detailText);
    CString deviceName;
    CString idno = ReadRecordText(record.szDevIDNO, sizeof(record.szDevIDNO));
    // An unknown device leaves the name empty, and its line still appears in the popup.
    if (CDevBase* device = CDevStore::GetInstance().FindByIdno(idno))
        deviceName = device->GetName();
    struct Line {
        int textId;
        CString value;
    } lines[] = {
        {kAlarmTimeTextId, FormatSystemTime(UnpackDateTime(record.nAlarmTime))},
        {27109, address.IsEmpty() ? FormatGpsPosition(record.gps) : address},
        {69517, typeText},
        {34005, detailText},
        {69518, deviceName},
    };
    CString html;
    // AppendHtmlLine inserts its texts as they are, so both label and value are escaped here.
    for (const Line& line : lines)
        AppendHtmlLine(html, EscapeHtmlText(LangText(line.textId)), EscapeHtmlText(line.value));
    return html;
}
