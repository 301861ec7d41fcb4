/*
 * Runs the report's queries, one slot per family, and brings their results to the target window. A
 * start opens the query, resets the family's rows, sets the callbacks, stores the ids and only
 * then lets it run. The callbacks collect rows and counts in a batch under the family's mutex and
 * post one message, which the window answers with TakeBatch. Failures travel as separate heap
 * copies stamped with a generation, which IsCurrent compares. A start overwrites the stored
 * handle, so the family must be closed first.
 */
#include "reportqueries.h"
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include "reportrowtext.h"

namespace {
// In milliseconds: BeginStart waits at most ten seconds and then goes on whatever the outcome.
const DWORD kGuardWait = 10000;

QueryTime ToQueryTime(const SYSTEMTIME& time)
{
    static_assert(sizeof(QueryTime) == sizeof(SYSTEMTIME), "a query time is a SYSTEMTIME");
    QueryTime value = {};
    // Copied byte for byte, so both structures need the same layout; the assert above stops the
    // build if their sizes differ.
    memcpy(&value, &time, sizeof(value));
    return value;
}

// The entries' device numbers in 32-byte slots, as the alarm and transparent queries take them.
std::vector<uint8_t> DeviceSlots(const std::vector<CSearchEntry>& entries)
{
    // The zero fill ends each number, as at most 31 of its slot's 32 bytes are written. Two
    // entries give 64 bytes with the second number at offset 32, and a number of 40 bytes is cut
    // to 31.
    std::vector<uint8_t> slots(entries.size() * 32, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        memcpy(&slots[i * 32], entries[i].strDevIdno.c_str(), std::min<size_t>(31, entries[i].strDevIdno.size()));
    return slots;
}
}  // namespace

// The guard event resets itself and starts signalled, so the first BeginStart passes at once and
// the next one waits for EndStart.
CReportQueries::CReportQueries(CWnd* pTarget)
    : m_pTarget(pTarget), m_hQuery(), m_nGeneration(), m_hGuard(CreateEventW(nullptr, FALSE, TRUE, nullptr))
{
}

CReportQueries::~CReportQueries()
{
    // The callbacks use this object, so the queries must be closed before any member goes.
    CloseAll();
    if (m_hGuard)
        CloseHandle(m_hGuard);
}

// Pairs with EndStart to keep two starts from overlapping. An event has no owning thread, so a
// nested call on the same thread would wait out the full time. If the event could not be created,
// both calls do nothing.
void CReportQueries::BeginStart()
{
    if (m_hGuard)
        WaitForSingleObject(m_hGuard, kGuardWait);
}

void CReportQueries::EndStart()
{
    if (m_hGuard)
        SetEvent(m_hGuard);
}

// Must not be called with the family's rows mutex held: closing waits for the worker, whose
// callbacks take that mutex. With no query open it still frees the ids, raises the generation and
// empties the rows, so repeating it is allowed. The ids are released after the close because the
// query may read them until then.
void CReportQueries::Close(int family)
{
    LINKDESK_HANDLE handle = m_hQuery[family];
    m_hQuery[family] = nullptr;
    if (handle) {
        if (family == FamilyTransparent) {
            LINKDESK_TPStopTransPort(handle);
            LINKDESK_TPCloseTransPort(handle);
        } else if (family == FamilyUserLog) {
            LINKDESK_CloseUsrLogQuery(handle);
        } else {
            LINKDESK_CloseAlarmQuery(handle);
        }
    }
    // Closing waited for the query's worker: nothing of it is posted from now on, what it posted
    // before carries the old generation, and what it left in its batch goes.
    m_ids[family].Release();
    // A copy stamped 4 and still queued no longer matches once this becomes 5, so IsCurrent
    // rejects it.
    m_nGeneration[family].fetch_add(1);
    ResetRows(family, 0);
}

// Called by Close with 0 rows, and by a start before its callbacks are set, so that the first row
// already meets the right page limit.
void CReportQueries::ResetRows(int family, uint32_t pageRows)
{
    CFamilyRows& rows = m_rows[family];
    std::lock_guard<std::mutex> lock(rows.mutex);
    rows.nPageRows = pageRows;
    rows.waiting = CRowBatch();
    // A message of the closed query still on its way finds the batch empty.
    rows.bPosted = false;
}

// Moves the waiting rows to the caller and clears the posted mark, so later news posts a new
// message. An unknown family gives an empty batch.
void CReportQueries::TakeBatch(int family, CRowBatch& batch)
{
    batch = CRowBatch();
    if (family < 0 || family >= FamilyCount)
        return;
    CFamilyRows& rows = m_rows[family];
    std::lock_guard<std::mutex> lock(rows.mutex);
    // The caller's batch was just emptied, so the swap leaves no rows waiting and copies none
    // while the lock is held.
    batch.rows.swap(rows.waiting.rows);
    batch.bCount = rows.waiting.bCount;
    // The totals and the cut and end marks are copied but not cleared: they describe the whole
    // query, not one batch.
    batch.nTotal = rows.waiting.nTotal;
    batch.nTaken = rows.waiting.nTaken;
    batch.nDropped = rows.waiting.nDropped;
    batch.bCut = rows.waiting.bCut;
    batch.bEnded = rows.waiting.bEnded;
    // Marks a count as new only once; the total itself stays.
    rows.waiting.bCount = false;
    rows.bPosted = false;
}

// The caller must hold the rows mutex. At most one rows message per family is on its way, and rows
// arriving meanwhile join the batch it will fetch.
bool CReportQueries::ClaimPost(CFamilyRows& rows)
{
    if (rows.bPosted)
        return false;
    rows.bPosted = true;
    return true;
}

// Call it without the rows mutex: a failed post locks it here, and a std::mutex cannot be locked
// twice by one thread.
void CReportQueries::PostRows(int family)
{
    if (::PostMessageW(m_pTarget->m_hWnd, WM_REPORT_ROWS, static_cast<WPARAM>(family), 0))
        return;
    // Not posted (the window is gone or its queue is full): the next news tries again.
    CFamilyRows& rows = m_rows[family];
    std::lock_guard<std::mutex> lock(rows.mutex);
    rows.bPosted = false;
}

void CReportQueries::OnRow(int family, const void* row, size_t size)
{
    CFamilyRows& rows = m_rows[family];
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(rows.mutex);
        CRowBatch& waiting = rows.waiting;
        // Once the limit beyond the page is reached, further rows are neither kept nor counted.
        if (waiting.bCut)
            return;
        // nTaken runs over the whole query, so batches fetched in between do not make room for
        // more. With a page of 21, rows 1 to 21 are kept and row 22 is the first one dropped.
        if (waiting.nTaken < rows.nPageRows) {
            try {
                waiting.rows.emplace_back(static_cast<const char*>(row), size);
            } catch (...) {
                // No room for the copy: the row is lost, not the callback's thread.
                return;
            }
            ++waiting.nTaken;
            post = true;
        } else {
            // Beyond the page: counted, never kept. The window hears of the first, then now and then.
            ++waiting.nDropped;
            waiting.bCut = waiting.nDropped >= kMostRowsBeyondPage;
            post = waiting.nDropped == 1 || waiting.nDropped % kDroppedNewsEvery == 0 || waiting.bCut;
        }
        // The claim comes last, so the posted mark is set only when a message really follows.
        post = post && ClaimPost(rows);
    }
    if (post)
        PostRows(family);
}

void CReportQueries::OnCount(int family, const void* payload)
{
    QueryCountRecord count = {};
    // Copied out first, so the payload's address needs no particular alignment.
    memcpy(&count, payload, sizeof(count));
    CFamilyRows& rows = m_rows[family];
    bool post;
    {
        std::lock_guard<std::mutex> lock(rows.mutex);
        rows.waiting.bCount = true;
        // A later count replaces one that has not been fetched yet.
        rows.waiting.nTotal = count.nTotal;
        post = ClaimPost(rows);
    }
    if (post)
        PostRows(family);
}

void CReportQueries::CloseAll()
{
    for (int family = 0; family < FamilyCount; ++family)
        Close(family);
}

void CReportQueries::StartUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                                  const std::vector<CSearchEntry>& entries)
{
    LINKDESK_HANDLE handle = nullptr;
    // If opening fails nothing is stored and no message is posted.
    if (LINKDESK_OpenUsrLogQueryEx(&handle, static_cast<uint32_t>(startRow), static_cast<uint32_t>(rowCount)) == 0 &&
        handle) {
        m_hQuery[FamilyUserLog] = handle;
        // A row count of zero or less becomes a page of 0 rows, so each row that arrives counts as
        // beyond the page.
        ResetRows(FamilyUserLog, rowCount > 0 ? static_cast<uint32_t>(rowCount) : 0);
        LINKDESK_SetUsrLogMsgCB(handle, this, &UserLogStatusCallback);
        LINKDESK_SetUsrLogDataCB(handle, this, &UserLogRowCallback);
        LINKDESK_SetUsrLogCountCB(handle, this, &UserLogCountCallback);
        // Four bytes per user: three entries give 12 bytes, with the third id at offset 8.
        std::vector<uint8_t> bytes(entries.size() * sizeof(uint32_t));
        for (size_t i = 0; i < entries.size(); ++i)
            memcpy(&bytes[i * 4], &entries[i].nUserId, 4);
        // The array stays held in m_ids while the query runs; a status callback or Close frees it.
        const uint8_t* ids = m_ids[FamilyUserLog].Put(std::move(bytes));
        const QueryTime from = ToQueryTime(begin), to = ToQueryTime(end);
        LINKDESK_StartUsrLogQuery(handle, reinterpret_cast<const uint32_t*>(ids), static_cast<int>(entries.size()),
                                  &from, &to);
    }
}

void CReportQueries::StartAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                                   const std::vector<CSearchEntry>& entries, int alarmType)
{
    LINKDESK_HANDLE handle = nullptr;
    if (LINKDESK_OpenAlarmQuery(&handle, static_cast<uint32_t>(startRow), static_cast<uint32_t>(rowCount)) == 0 &&
        handle) {
        m_hQuery[FamilyAlarm] = handle;
        ResetRows(FamilyAlarm, rowCount > 0 ? static_cast<uint32_t>(rowCount) : 0);
        LINKDESK_SetAlarmQueryMsgCB(handle, this, &AlarmStatusCallback);
        LINKDESK_SetAlarmQueryDataCB(handle, this, &AlarmRowCallback);
        LINKDESK_SetAlarmQueryCountCB(handle, this, &AlarmCountCallback);
        const uint8_t* ids = m_ids[FamilyAlarm].Put(DeviceSlots(entries));
        const uint32_t type = static_cast<uint32_t>(alarmType);
        const QueryTime from = ToQueryTime(begin), to = ToQueryTime(end);
        // Type 0 passes no type list at all; any other type is passed as a list of one.
        LINKDESK_StartAlarmQuery(handle, reinterpret_cast<const char*>(ids), static_cast<int>(entries.size()),
                                 alarmType != 0 ? &type : nullptr, alarmType != 0 ? 1 : 0, &from, &to);
    }
}

// Transparent data and voltage share one family, and so one handle, one batch and one generation;
// only the flag passed at the start tells them apart.
void CReportQueries::StartTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                                      const std::vector<CSearchEntry>& entries, bool voltage)
{
    LINKDESK_HANDLE handle = nullptr;
    if (LINKDESK_TPOpenTransPortData(&handle, static_cast<uint32_t>(startRow), static_cast<uint32_t>(rowCount)) == 0 &&
        handle) {
        m_hQuery[FamilyTransparent] = handle;
        ResetRows(FamilyTransparent, rowCount > 0 ? static_cast<uint32_t>(rowCount) : 0);
        LINKDESK_TPSetTransPortMsgCB(handle, this, &TransparentStatusCallback);
        LINKDESK_TPSetTransPortDataCB(handle, this, &TransparentRowCallback);
        LINKDESK_TPSetTransPortDataCountCB(handle, this, &TransparentCountCallback);
        const uint8_t* ids = m_ids[FamilyTransparent].Put(DeviceSlots(entries));
        const QueryTime from = ToQueryTime(begin), to = ToQueryTime(end);
        LINKDESK_TPStartTransPort(handle, reinterpret_cast<const char*>(ids), static_cast<int>(entries.size()),
                                  voltage ? 1 : 0, &from, &to);
    }
}

// Allocates header, data and one closing zero byte, so 10 bytes of data take 11 after the header
// and can be read as text. Size 0 needs no data pointer. It comes from malloc, so whoever ends up
// with it must use free.
CReportQueries::CPostedCopy* CReportQueries::MakeCopy(int family, uint32_t generation, const void* data, size_t size)
{
    CPostedCopy* copy = static_cast<CPostedCopy*>(malloc(offsetof(CPostedCopy, data) + size + 1));
    if (!copy)
        return nullptr;
    copy->nFamily = static_cast<uint32_t>(family);
    copy->nGeneration = generation;
    copy->nSize = static_cast<uint32_t>(size);
    copy->nCode = 0;
    if (size)
        memcpy(copy->data, data, size);
    copy->data[size] = 0;
    return copy;
}

// The copy gets the generation current at this moment and then belongs to whoever handles the
// message; if posting fails it is freed here.
void CReportQueries::PostCopy(int family, UINT message, const void* data, size_t size, LPARAM lParam, int code)
{
    CPostedCopy* copy = MakeCopy(family, m_nGeneration[family].load(), data, size);
    if (!copy)
        return;
    copy->nCode = code;
    if (!::PostMessageW(m_pTarget->m_hWnd, message, reinterpret_cast<WPARAM>(copy), lParam))
        free(copy);
}

bool CReportQueries::IsCurrent(const CPostedCopy* copy) const
{
    // The range test comes first because the family is then used as an index.
    return copy->nFamily < FamilyCount && copy->nGeneration == m_nGeneration[copy->nFamily].load();
}

void CReportQueries::QueryStatus(int family, int kind, int code)
{
    OutputDebugStringA(kind == LINKDESK_QUERY_FAILED ? "query failed\n"
                                                     : (kind == LINKDESK_QUERY_END ? "query done\n" : ""));
    // The whole answer's count of rows beyond the page, now final, and its end reach the window.
    CFamilyRows& rows = m_rows[family];
    bool post;
    {
        std::lock_guard<std::mutex> lock(rows.mutex);
        // Only the first end report counts, so a repeated one posts nothing new by itself.
        const bool ended = kind == LINKDESK_QUERY_END && !rows.waiting.bEnded;
        if (ended)
            rows.waiting.bEnded = true;
        // ClaimPost is asked last, as it sets the mark; if a message is already on its way, that
        // one brings this news too.
        post = (rows.waiting.nDropped > 0 || ended) && ClaimPost(rows);
    }
    if (post)
        PostRows(family);
    // Close may release the same ids from the window's thread; whichever comes second finds
    // nothing to free.
    m_ids[family].Release();
    if (kind == LINKDESK_QUERY_FAILED)
        PostCopy(family, WM_REPORT_QUERY_STATUS, nullptr, 0, kind, code);
}

// The user pointer is the object passed when the callback was set. Each static callback below adds
// only its fixed family, because linkdesk's calls do not name one.
void CALLBACK CReportQueries::UserLogStatusCallback(int kind, int code, void* user)
{
    static_cast<CReportQueries*>(user)->QueryStatus(FamilyUserLog, kind, code);
}

void CALLBACK CReportQueries::AlarmStatusCallback(int kind, int code, void* user)
{
    static_cast<CReportQueries*>(user)->QueryStatus(FamilyAlarm, kind, code);
}

void CALLBACK CReportQueries::TransparentStatusCallback(int kind, int code, void* user)
{
    static_cast<CReportQueries*>(user)->QueryStatus(FamilyTransparent, kind, code);
}

void CALLBACK CReportQueries::UserLogCountCallback(const void* payload, void* user)
{
    static_cast<CReportQueries*>(user)->OnCount(FamilyUserLog, payload);
}

void CALLBACK CReportQueries::AlarmCountCallback(const void* payload, void* user)
{
    static_cast<CReportQueries*>(user)->OnCount(FamilyAlarm, payload);
}

void CALLBACK CReportQueries::TransparentCountCallback(const void* payload, void* user)
{
    static_cast<CReportQueries*>(user)->OnCount(FamilyTransparent, payload);
}

void CALLBACK CReportQueries::UserLogRowCallback(const void* payload, void* user)
{
    // This record and the alarm's have a fixed size, so the whole structure is copied; transparent
    // rows vary in length.
    static_cast<CReportQueries*>(user)->OnRow(FamilyUserLog, payload, sizeof(UserLogRecord));
}

void CALLBACK CReportQueries::AlarmRowCallback(const void* payload, void* user)
{
    static_cast<CReportQueries*>(user)->OnRow(FamilyAlarm, payload, sizeof(GPSAlarmInfo));
}

void CALLBACK CReportQueries::TransparentRowCallback(const void* payload, void* user)
{
    // The length is the server's: only what one sub-packet can carry is read.
    TransparentDataRecord head = {};
    memcpy(&head, payload, sizeof(head));
    // The kept row holds the header followed by its data, so a data length of 16 copies
    // sizeof(head) + 16 bytes from the payload's start.
    const size_t size = sizeof(head) + TransparentDataLength(head);
    static_cast<CReportQueries*>(user)->OnRow(FamilyTransparent, payload, size);
}
