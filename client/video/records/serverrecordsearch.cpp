/*
 * Runs a search through a streamhub handle and passes its callbacks on as window messages. Start
 * opens the handle, registers both callbacks and begins; OnStatus and OnFile then post to the
 * owner until Stop closes the handle. SetOwner has to come before Start, or early results are
 * dropped.
 */
#include "video/records/serverrecordsearch.h"
#include <cstring>
#include <new>
#include "video/records/recordsearchtext.h"
#include "streamhub.h"

CServerRecordSearch::~CServerRecordSearch() { Stop(); }

int CServerRecordSearch::Start(const char* devIdno, int channel, int recordType, int year, int month, int day,
                               int startSecond, int endSecond)
{
    STREAMHUB_HANDLE handle = 0;
    int result = STREAMHUB_SFOpenSrchFile(&handle, devIdno ? devIdno : "", m_nLocation, m_nFileType);
    m_hSearch = handle;
    // Without a handle the result is never 0, even if the open call reported 0.
    if (!handle)
        return result ? result : 1;
    // Registered before the start, so no result can arrive without a receiver.
    STREAMHUB_SFSetSearchMsgCB(handle, this, OnStatus);
    STREAMHUB_SFSetSearchFileCB(handle, this, reinterpret_cast<void*>(&CServerRecordSearch::OnFile));
    return STREAMHUB_SFStartSearchFile(handle, year, month, day, recordType, channel, startSecond, endSecond);
}

void CServerRecordSearch::Stop()
{
    if (!m_hSearch)
        return;
    STREAMHUB_SFStopSearchFile(m_hSearch);
    STREAMHUB_SFCloseSearchFile(m_hSearch);
    m_hSearch = 0;
    // Needs a new SetOwner before the next search.
    m_hOwner = nullptr;
}

void CALLBACK CServerRecordSearch::OnStatus(int kind, int code, void* user)
{
    static_cast<CServerRecordSearch*>(user)->PostStatus(kind, code);
}

void CALLBACK CServerRecordSearch::OnFile(const void* record, void* user)
{
    auto* self = static_cast<CServerRecordSearch*>(user);
    if (!record || !self->m_hOwner)
        return;
    auto* hit = new (std::nothrow) RecordFileHit{};
    if (!hit)
        return;
    // The record must be at least as large as RecordFileInfo.
    memcpy(&hit->info, record, sizeof(hit->info));
    // Texts from the server: terminated inside their fields before anything measures them.
    TerminateRecordTexts(hit->info);
    self->PostHit(hit);
}
