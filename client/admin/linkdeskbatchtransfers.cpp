/*
 * Runs at most one parameter-file upload and one configuration set at a time, and turns their
 * callbacks into window messages. Each start stops its predecessor, opens a handle, registers the
 * callback and starts the transfer; each stop closes the handle and then clears its queued
 * reports. A report that arrives while m_hWnd is null is dropped.
 */
#include "admin/linkdeskbatchtransfers.h"
#include <cstring>

CLinkdeskBatchTransfers::CLinkdeskBatchTransfers(UINT uploadMessage, UINT setMessage)
    : m_nUploadMessage(uploadMessage), m_nSetMessage(setMessage), m_hWnd(nullptr), m_hUpload(nullptr), m_hSet(nullptr)
{
}

CLinkdeskBatchTransfers::~CLinkdeskBatchTransfers()
{
    // The callbacks hold this object's address, so both transfers must end before it goes.
    StopUpload();
    StopSet();
}

void CALLBACK CLinkdeskBatchTransfers::OnUploadState(int kind, int code, void* user)
{
    if (user)
        static_cast<CLinkdeskBatchTransfers*>(user)->Post(static_cast<CLinkdeskBatchTransfers*>(user)->m_nUploadMessage,
                                                          kind, code);
}

void CALLBACK CLinkdeskBatchTransfers::OnSetState(int kind, int code, void* user)
{
    if (user)
        static_cast<CLinkdeskBatchTransfers*>(user)->Post(static_cast<CLinkdeskBatchTransfers*>(user)->m_nSetMessage,
                                                          kind, code);
}

void CLinkdeskBatchTransfers::Post(UINT message, int kind, int code)
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        ::PostMessageW(hWnd, message, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

void CLinkdeskBatchTransfers::DropQueued(UINT message)
{
    if (!m_hWnd)
        return;
    MSG msg;
    // A report carries only kind and code, nothing that names its transfer, so one left in the
    // queue would pass for the next transfer's.
    while (::PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE)) {
    }
}

bool CLinkdeskBatchTransfers::StartUpload(const wchar_t* path)
{
    StopUpload();
    LINKDESK_HANDLE handle = nullptr;
    if (!path || LINKDESK_ULOpenDevParamFileW(&handle, path) != 0 || !handle)
        return false;
    // Registered before the start, so early reports have somewhere to go.
    LINKDESK_ULSetUploadMsgCB(handle, this, &CLinkdeskBatchTransfers::OnUploadState);
    if (LINKDESK_ULStartUpload(handle) != 0) {
        LINKDESK_ULCloseUpload(handle);
        return false;
    }
    m_hUpload = handle;
    return true;
}

void CLinkdeskBatchTransfers::StopUpload()
{
    if (!m_hUpload)
        return;
    LINKDESK_ULStopUpload(m_hUpload);
    LINKDESK_ULCloseUpload(m_hUpload);
    m_hUpload = nullptr;
    // Cleared after the close, so reports posted during the stop are removed too.
    DropQueued(m_nUploadMessage);
}

void CLinkdeskBatchTransfers::GetDestination(uint32_t& value, char (&name)[260])
{
    value = 0;
    memset(name, 0, sizeof(name));
    // The name must be fetched before StopUpload clears the handle; afterwards the result is 0 and
    // an empty name.
    if (m_hUpload)
        LINKDESK_ULGetDestFileName(m_hUpload, &value, name);
    name[sizeof(name) - 1] = 0;
}

bool CLinkdeskBatchTransfers::StartSet(const char* idno, uint32_t value, const char* name)
{
    StopSet();
    LINKDESK_HANDLE handle = nullptr;
    if (LINKDESK_ULOpenSetDevCfg(&handle, idno, value, name) != 0 || !handle)
        return false;
    LINKDESK_ULSetSetDCfgMsgCB(handle, this, &CLinkdeskBatchTransfers::OnSetState);
    // A new handle always starts (1; 0 would mean running already).
    LINKDESK_ULStartSetDevCfg(handle);
    m_hSet = handle;
    return true;
}

void CLinkdeskBatchTransfers::StopSet()
{
    if (!m_hSet)
        return;
    LINKDESK_ULStopSetDevCfg(m_hSet);
    LINKDESK_ULCloseSetDevCfg(m_hSet);
    m_hSet = nullptr;
    DropQueued(m_nSetMessage);
}
