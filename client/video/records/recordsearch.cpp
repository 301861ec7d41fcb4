/*
 * Carries found files from the thread that reports them to the window that lists them. PostHit
 * queues a file under the lock and posts a row message unless one is already pending; TakeHits
 * empties the queue in batches and posts again while files remain. The pending flag, the queue and
 * the limit are shared by both sides and guarded by m_hitLock.
 */
#include "video/records/recordsearch.h"
#include <cstdint>

CRecordSearch::CRecordSearch(int location, int fileType)
    : m_hSearch(0), m_nLocation(location), m_hOwner(nullptr), m_uStatusMessage(0), m_uRowMessage(0),
      m_nFileType(fileType), m_bRowPosted(false), m_nAccepted(0), m_nHitLimit(SIZE_MAX), m_bOverLimit(false)
{
}

CRecordSearch::~CRecordSearch()
{
    // Files never taken are still owned by the queue.
    for (RecordFileHit* hit : m_hits)
        delete hit;
}

void CRecordSearch::SetOwner(HWND owner, UINT statusMessage, UINT rowMessage)
{
    m_hOwner = owner;
    m_uStatusMessage = statusMessage;
    m_uRowMessage = rowMessage;
}

void CRecordSearch::PostStatus(int kind, int code)
{
    // Read once, so that the test and the post use the same handle.
    HWND owner = m_hOwner;
    if (owner)
        PostMessageW(owner, m_uStatusMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

// Takes the file over in every case: it is queued, or deleted when there is no owner or the limit
// is reached.
void CRecordSearch::PostHit(RecordFileHit* hit)
{
    if (!hit)
        return;
    CAutoLock lock(&m_hitLock);
    if (!m_hOwner) {
        delete hit;
        return;
    }
    if (m_nAccepted >= m_nHitLimit) {
        delete hit;
        // The first file refused is news for the owner: the list is then cut, not merely full.
        if (!m_bOverLimit && !m_bRowPosted)
            PostRowMessage();
        m_bOverLimit = true;
        return;
    }
    ++m_nAccepted;
    m_hits.push_back(hit);
    // A failed post is tried again with the next file; the owner also takes what waits when the
    // search ends.
    if (!m_bRowPosted)
        PostRowMessage();
}

void CRecordSearch::PostRowMessage()
{
    HWND owner = m_hOwner;
    m_bRowPosted = owner && PostMessageW(owner, m_uRowMessage, 0, 0);
}

size_t CRecordSearch::TakeHits(std::vector<std::unique_ptr<RecordFileHit>>& out, size_t most)
{
    CAutoLock lock(&m_hitLock);
    size_t taken = 0;
    while (taken < most && !m_hits.empty()) {
        out.emplace_back(m_hits.front());
        m_hits.pop_front();
        ++taken;
    }
    // Cleared under the lock, so a file arriving next posts a new message.
    m_bRowPosted = false;
    if (!m_hits.empty())
        PostRowMessage();
    return taken;
}

void CRecordSearch::SetHitLimit(size_t most)
{
    CAutoLock lock(&m_hitLock);
    m_nHitLimit = most;
}

bool CRecordSearch::IsOverLimit()
{
    CAutoLock lock(&m_hitLock);
    return m_bOverLimit;
}
