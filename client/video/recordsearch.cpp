/*
 * Holds what the record searches share: the owner window with its two message numbers, the posting
 * of results to it, and the choice of the search class by location. Results travel as posted
 * messages, so the code that reports them does not wait for the window.
 */
#include "recordsearch.h"
#include "localrecordsearch.h"
#include "serverrecordsearch.h"

CRecordSearch::CRecordSearch(int location, int fileType)
    : m_hSearch(0), m_nLocation(location), m_hOwner(nullptr), m_uStatusMessage(0), m_uRowMessage(0),
      m_nFileType(fileType)
{
}

CRecordSearch::~CRecordSearch() {}

void CRecordSearch::SetOwner(HWND owner, UINT statusMessage, UINT rowMessage)
{
    m_hOwner = owner;
    m_uStatusMessage = statusMessage;
    m_uRowMessage = rowMessage;
}

void CRecordSearch::PostStatus(int kind, int code)
{
    HWND owner = m_hOwner;
    if (owner)
        PostMessageW(owner, m_uStatusMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

// Takes over the hit. Once posted it belongs to the receiver of the message; without an owner or
// when posting fails it is deleted here.
void CRecordSearch::PostHit(RecordFileHit* hit)
{
    HWND owner = m_hOwner;
    if (!owner || !PostMessageW(owner, m_uRowMessage, reinterpret_cast<WPARAM>(hit), 0))
        delete hit;
}

// The caller owns the returned search and must check for null, which an unknown location gives.
CRecordSearch* CreateRecordSearch(int location, int fileType)
{
    switch (location) {
    case RECORD_LOCATION_DEVICE:
    case RECORD_LOCATION_STORAGE:
    case RECORD_LOCATION_DOWNLOAD:
        return new CServerRecordSearch(location, fileType);
    case RECORD_LOCATION_LOCAL:
        return new CLocalRecordSearch(location);
    default:
        return nullptr;
    }
}
