/*
 * Runs a search through the tapedeck library: Start opens a handle, registers the callbacks and
 * begins, OnData turns each record into a hit and posts it, and OnStatus posts the finish. Stop
 * ends the search and closes the handle.
 */
#include "video/records/localrecordsearch.h"
#include <cstring>
#include <new>
#include <string>
#include "video/records/recordsearchtext.h"

CLocalRecordSearch::~CLocalRecordSearch() { Stop(); }

int CLocalRecordSearch::Start(const char* devIdno, int channel, int recordType, int year, int month, int day,
                              int startSecond, int endSecond)
{
    void* handle = nullptr;
    int result = TAPEDECK_OpenSearchHandle(&handle);
    m_hSearch = reinterpret_cast<uintptr_t>(handle);
    // Without a handle the result is never 0, even if the library reported none.
    if (!handle)
        return result ? result : 1;
    wchar_t idno[64] = {0};
    MultiByteToWideChar(CP_ACP, 0, devIdno ? devIdno : "", -1, idno, 63);
    TAPEDECK_SetSearchMsgCB(handle, this, OnStatus);
    TAPEDECK_SetSearchDataCB(handle, this, OnData);
    return TAPEDECK_StartSearch(handle, idno, channel, recordType, year, month, day, startSecond, endSecond);
}

void CLocalRecordSearch::Stop()
{
    if (!m_hSearch)
        return;
    void* handle = reinterpret_cast<void*>(m_hSearch);
    TAPEDECK_StopSearch(handle);
    TAPEDECK_CloseSearchHandle(handle);
    m_hSearch = 0;
    // The owner is forgotten too, so it must be set again before another Start, or OnData drops
    // the hits.
    m_hOwner = nullptr;
}

void __stdcall CLocalRecordSearch::OnStatus(int, int, void* user)
{
    static_cast<CLocalRecordSearch*>(user)->PostStatus(3, 0);
}

void __stdcall CLocalRecordSearch::OnData(const TapedeckFileRecord* record, void* user)
{
    auto* self = static_cast<CLocalRecordSearch*>(user);
    if (!record || !self->m_hOwner)
        return;
    // The braces zero the hit, so optional fields start out empty.
    auto* hit = new (std::nothrow) RecordFileHit{};
    if (!hit)
        return;
    std::wstring path;
    BuildLocalRecordFileInfo(*record, hit->info, path);
    wcsncpy(hit->szWidePath, path.c_str(), 259);
    self->PostHit(hit);
}
