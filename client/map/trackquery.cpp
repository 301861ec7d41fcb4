/*
 * Runs a history query on a linkdesk handle and carries its points from the worker thread to the
 * window. Start clears the last answer's count and limit, then passes the stored query on. The
 * callbacks copy each payload, queue points in m_waiting under the pool's lock and post a message,
 * on which the window calls TakePoints or GetCount. Stop and Close first end the worker's part,
 * then give back what the window has not taken.
 */
#include "map/trackquery.h"
#include <cstring>
#include "textconv.h"
#include "timeutil.h"

CTrackQuery::CTrackQuery(HWND window, CTrackPointPool* pool)
    : m_hQuery(nullptr), m_bRunning(false), m_hWnd(window), m_pPool(pool), m_start(), m_end(), m_nConstant(1),
      m_nDistance(0), m_nParking(0), m_count(), m_bCountReceived(false)
{
}

CTrackQuery::~CTrackQuery() { Close(); }

bool CTrackQuery::Open()
{
    if (m_hQuery)
        return true;
    if (LINKDESK_VTOpenVehiTrack(&m_hQuery) != 0 || !m_hQuery) {
        m_hQuery = nullptr;
        return false;
    }
    // The callbacks get this object's address and stay registered while the handle is kept, so the
    // object must stay in place until Close.
    LINKDESK_VTSetVTrackMsgCB(m_hQuery, this, OnMessage);
    LINKDESK_VTSetVTrackDataCB(m_hQuery, this, OnPoint);
    LINKDESK_VTSetVTrackCountCB(m_hQuery, this, OnCount);
    return true;
}

void CTrackQuery::SetQuery(LPCWSTR idno, const SYSTEMTIME& start, const SYSTEMTIME& end, int distance, int parking,
                           int constant)
{
    m_strIdno = idno;
    m_start = start;
    m_end = end;
    m_nDistance = distance;
    m_nParking = parking;
    m_nConstant = constant;
}

bool CTrackQuery::IsSameQuery(LPCWSTR idno, const SYSTEMTIME& start, const SYSTEMTIME& end, int distance, int parking,
                              int constant) const
{
    return m_strIdno == CString(idno) && CompareDateTime(m_start, start) == 0 && CompareDateTime(m_end, end) == 0 &&
           m_nDistance == distance && m_nParking == parking && m_nConstant == constant;
}

int CTrackQuery::Start()
{
    if (!Open())
        return 1;
    {
        // Cleared before the query starts, since the worker thread may deliver a count or points
        // before the start call returns.
        CAutoLock guard(m_pPool->GetLock());
        m_bCountReceived = false;
        m_count = TrackCountRecord();
        m_bound.Reset();
    }
    m_bRunning = true;
    char idno[64] = {0};
    if (!m_strIdno.IsEmpty())
        WideToAnsi(m_strIdno.GetString(), idno, sizeof idno);
    QueryTime begin, end;
    static_assert(sizeof(QueryTime) == sizeof(SYSTEMTIME), "the query's times are SYSTEMTIMEs");
    memcpy(&begin, &m_start, sizeof begin);
    memcpy(&end, &m_end, sizeof end);
    const int result = LINKDESK_VTStartVehiTrack(m_hQuery, m_strIdno.IsEmpty() ? nullptr : idno, &begin, &end,
                                                 static_cast<uint32_t>(m_nConstant), static_cast<uint32_t>(m_nDistance),
                                                 static_cast<uint32_t>(m_nParking));
    if (result != 0)
        m_bRunning = false;
    return result;
}

void CTrackQuery::Stop()
{
    // The worker has to be stopped before DropQueued runs, or it could queue more points behind
    // the clean-up. The handle stays open for the next Start.
    if (m_hQuery)
        LINKDESK_VTStopVehiTrack(m_hQuery);
    m_bRunning = false;
    DropQueued();
}

void CTrackQuery::Close()
{
    if (!m_hQuery)
        return;
    LINKDESK_VTCloseVehiTrack(m_hQuery);
    m_hQuery = nullptr;
    m_bRunning = false;
    DropQueued();
}

uint64_t CTrackQuery::GetRefused()
{
    CAutoLock guard(m_pPool->GetLock());
    return m_bound.GetRefused();
}

bool CTrackQuery::GetCount(TrackCountRecord& count)
{
    CAutoLock guard(m_pPool->GetLock());
    count = m_count;
    return m_bCountReceived;
}

void CTrackQuery::TakePoints(WPARAM wParam, std::vector<TrackPointRecord*>& points)
{
    if (wParam) {
        points.push_back(reinterpret_cast<TrackPointRecord*>(wParam));
        return;
    }
    // Emptying the list under the lock also makes the next arriving point post a new message.
    CAutoLock guard(m_pPool->GetLock());
    points.insert(points.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
}

// The worker thread has ended: what it posted before the stop is all that is left of it.
void CTrackQuery::DropQueued()
{
    std::vector<TrackPointRecord*> dropped;
    // PeekMessage sees the calling thread's queue alone, so from another thread just the waiting
    // list is emptied.
    if (m_hWnd && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
        MSG msg;
        // The range spans all three message numbers, so a late result or count of the stopped
        // query goes too, not just its points.
        while (PeekMessageW(&msg, m_hWnd, kQueryMessage, kCountMessage, PM_REMOVE)) {
            if (msg.message == kPointMessage && msg.wParam)
                dropped.push_back(reinterpret_cast<TrackPointRecord*>(msg.wParam));
        }
    }
    TakePoints(0, dropped);
    for (TrackPointRecord* point : dropped)
        m_pPool->GiveBack(point);
}

void CALLBACK CTrackQuery::OnMessage(int kind, int code, void* user)
{
    auto* self = static_cast<CTrackQuery*>(user);
    PostMessageW(self->m_hWnd, kQueryMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

void CALLBACK CTrackQuery::OnPoint(const void* payload, void* user)
{
    auto* self = static_cast<CTrackQuery*>(user);
    {
        // The limit is checked before a buffer is taken, so a refused point costs no memory.
        CAutoLock guard(self->m_pPool->GetLock());
        const CAnswerBound::Verdict verdict = self->m_bound.Offer();
        if (verdict != CAnswerBound::kTake) {
            // Told once; the window ends the query.
            if (verdict == CAnswerBound::kFirstRefused)
                PostMessageW(self->m_hWnd, kQueryMessage, kOverLimit, 0);
            return;
        }
    }
    TrackPointRecord* point = self->m_pPool->Take();
    memcpy(point, payload, sizeof *point);
    bool first;
    {
        CAutoLock guard(self->m_pPool->GetLock());
        first = self->m_waiting.empty();
        self->m_waiting.push_back(point);
    }
    // The message already posted for the points waiting takes this one too.
    if (first && !PostMessageW(self->m_hWnd, kPointMessage, 0, 0)) {
        std::vector<TrackPointRecord*> lost;
        self->TakePoints(0, lost);
        for (TrackPointRecord* p : lost)
            self->m_pPool->GiveBack(p);
    }
}

void CALLBACK CTrackQuery::OnCount(const void* payload, void* user)
{
    auto* self = static_cast<CTrackQuery*>(user);
    {
        // The count is stored before the message goes out, so the window finds it complete when it
        // calls GetCount.
        CAutoLock guard(self->m_pPool->GetLock());
        memcpy(&self->m_count, payload, sizeof self->m_count);
        self->m_bCountReceived = true;
    }
    PostMessageW(self->m_hWnd, kCountMessage, 0, 0);
}
