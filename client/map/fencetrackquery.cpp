/*
 * Runs a query for the vehicles that visited an area and carries its rows from the linkdesk worker
 * thread to a window. Start opens the handle when needed and sends the query; the row callback
 * copies rows into a list under the lock and posts one message per batch, and TakeRows empties
 * that list. The lock covers the list and the row bound, not the handle or the running flag. The
 * functions at the end turn a record into the texts of a list row.
 */
#include "map/fencetrackquery.h"
#include <cstring>
#include <new>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "uiformat.h"

CFenceTrackQuery::CFenceTrackQuery(HWND target) : m_hTarget(target), m_hQuery(nullptr), m_bRunning(false) {}

CFenceTrackQuery::~CFenceTrackQuery()
{
    Stop();
    Close();
}

bool CFenceTrackQuery::Open()
{
    if (m_hQuery)
        return true;
    // A result of 0 with a null handle counts as a failure too, so a non-null m_hQuery means an
    // open query with both callbacks set.
    if (LINKDESK_VTOpenVehiTrackInFence(&m_hQuery) != 0 || !m_hQuery) {
        m_hQuery = nullptr;
        return false;
    }
    LINKDESK_VTSetVTrackInFenceMsgCB(m_hQuery, this, OnStatus);
    LINKDESK_VTSetVTrackInFenceDataCB(m_hQuery, this, OnRow);
    return true;
}

bool CFenceTrackQuery::Start(const std::vector<int>& deviceIds, const SYSTEMTIME& start, const SYSTEMTIME& end,
                             int coordinateKind, int shapeType, const char* longitudes, const char* latitudes)
{
    // The completion status does not clear the running flag; only Stop and Close do, so one of
    // them must come before the next Start.
    if (m_bRunning || deviceIds.empty() || !Open())
        return false;
    std::vector<uint32_t> ids(deviceIds.begin(), deviceIds.end());
    QueryTime begin, finish;
    static_assert(sizeof(QueryTime) == sizeof(SYSTEMTIME), "the query's times are SYSTEMTIMEs");
    memcpy(&begin, &start, sizeof begin);
    memcpy(&finish, &end, sizeof finish);
    {
        // The count is reset before the library starts, so that no row of the new query is
        // measured against the last one's total.
        CAutoLock guard(&m_lock);
        m_bound.Reset();
    }
    if (LINKDESK_VTStartVehiTrackInFence(m_hQuery, ids.data(), static_cast<int>(ids.size()), &begin, &finish,
                                         static_cast<uint32_t>(coordinateKind), static_cast<uint32_t>(shapeType),
                                         longitudes, latitudes, 0) != 0)
        return false;
    m_bRunning = true;
    return true;
}

void CFenceTrackQuery::Stop()
{
    if (!m_bRunning)
        return;
    // The worker is stopped before the drop; the other way round it could queue more rows behind
    // the cleaning.
    LINKDESK_VTStopVehiTrackInFence(m_hQuery);
    m_bRunning = false;
    DropQueued();
}

// What the stopped worker handed over before it ended is not shown after the stop.
void CFenceTrackQuery::DropQueued()
{
    // PeekMessage sees only the calling thread's messages, so the queue is cleaned just on the
    // window's own thread. The filter is a range, which works because the two message numbers are
    // neighbours (5680 and 5681).
    if (m_hTarget && GetWindowThreadProcessId(m_hTarget, nullptr) == GetCurrentThreadId()) {
        MSG msg;
        while (PeekMessageW(&msg, m_hTarget, kStatusMessage, kRowMessage, PM_REMOVE)) {
        }
    }
    CAutoLock guard(&m_lock);
    m_waiting.clear();
}

void CFenceTrackQuery::TakeRows(std::vector<FenceTrackRecord>& rows)
{
    CAutoLock guard(&m_lock);
    rows.insert(rows.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
}

uint64_t CFenceTrackQuery::GetRefused()
{
    CAutoLock guard(&m_lock);
    return m_bound.GetRefused();
}

void CFenceTrackQuery::SetMaxRows(uint32_t most)
{
    CAutoLock guard(&m_lock);
    m_bound.SetMost(most);
}

void CFenceTrackQuery::Close()
{
    if (!m_hQuery)
        return;
    LINKDESK_VTCloseVehiTrackInFence(m_hQuery);
    m_hQuery = nullptr;
    m_bRunning = false;
    DropQueued();
}

void CALLBACK CFenceTrackQuery::OnStatus(int kind, int code, void* user)
{
    auto* self = static_cast<CFenceTrackQuery*>(user);
    if (self->m_hTarget && IsWindow(self->m_hTarget))
        PostMessageW(self->m_hTarget, kStatusMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

void CALLBACK CFenceTrackQuery::OnRow(const void* payload, void* user)
{
    auto* self = static_cast<CFenceTrackQuery*>(user);
    if (!payload || !self->m_hTarget || !IsWindow(self->m_hTarget))
        return;
    FenceTrackRecord row;
    // The library pads every row to beyond its largest record: 60 bytes are there to read.
    memcpy(&row, payload, sizeof row);
    bool first;
    {
        CAutoLock guard(&self->m_lock);
        const CAnswerBound::Verdict verdict = self->m_bound.Offer();
        if (verdict != CAnswerBound::kTake) {
            // Told once; the window ends the query.
            if (verdict == CAnswerBound::kFirstRefused)
                PostMessageW(self->m_hTarget, kStatusMessage, kOverLimit, 0);
            return;
        }
        // Read before the row is added: of three rows that arrive before the window takes them,
        // the first finds the list empty and posts, and the other two travel with its message.
        first = self->m_waiting.empty();
        // The exception must not leave through the library's callback. Without memory this row is
        // dropped and the query goes on.
        try {
            self->m_waiting.push_back(row);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    // The message already posted for the rows waiting takes this one too.
    if (first && !PostMessageW(self->m_hTarget, kRowMessage, 0, 0)) {
        // With no message under way the list would stay non-empty and no later row would post.
        // Clearing it lets the next row try again.
        CAutoLock guard(&self->m_lock);
        self->m_waiting.clear();
    }
}

// Bits 0 to 5 hold the year, 6 to 9 the month and 10 to 14 the day, and each must be non-zero.
// 15576 is 24 + (3 << 6) + (15 << 10) and counts as set; 216, the same without a day, does not.
// Higher bits are ignored.
bool IsPackedTimeSet(uint32_t packed)
{
    return (packed & 0x3F) != 0 && ((packed >> 6) & 0xF) != 0 && ((packed >> 10) & 0x1F) != 0;
}

FenceRowTexts MakeFenceRowTexts(const FenceTrackRecord& record, int rowNumber, const CString& deviceName)
{
    FenceRowTexts row;
    row.columns[0].Format(L"%d", rowNumber);
    row.columns[1] = deviceName;
    row.columns[2] = FormatSystemTime(UnpackDateTime(record.nEnter));
    row.columns[3].Format(L"%s,%s", FormatLongitudeValue(record.nEnterLongitude).GetString(),
                          FormatLatitudeValue(record.nEnterLatitude).GetString());
    if (IsPackedTimeSet(record.nLeave)) {
        row.columns[4] = FormatSystemTime(UnpackDateTime(record.nLeave));
        row.columns[5].Format(L"%s,%s", FormatLongitudeValue(record.nLeaveLongitude).GetString(),
                              FormatLatitudeValue(record.nLeaveLatitude).GetString());
    }
    return row;
}

bool MakeFenceRow(CDevStore& store, const FenceTrackRecord& record, int rowNumber, FenceRowTexts& row)
{
    CString name;
    {
        // The store's lock is held only while the device is found and its name copied; the pointer
        // is not used after that. For an unknown device the caller's row stays untouched.
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(record.nDeviceId);
        if (!device)
            return false;
        name = device->GetName();
    }
    row = MakeFenceRowTexts(record, rowNumber, name);
    return true;
}
