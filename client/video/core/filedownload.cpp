#include "video/core/filedownload.h"
#include "filerecord.h"
#include "streamhub.h"
#include "timeutil.h"

CFileDownload::CFileDownload(int fileType)
    : m_hDownload(0), m_nFileType(fileType), m_hOwner(nullptr), m_uMessage(0), m_pCallback(nullptr), m_pUser(nullptr),
      m_bProgressPosted(false), m_dwProgressPosted(0)
{
}

CFileDownload::~CFileDownload() { Stop(); }

void CFileDownload::SetOwner(HWND hWnd, UINT message)
{
    m_uMessage = message;
    m_hOwner = hWnd;
}

void CFileDownload::SetCallback(void* user, ExtraCallback callback)
{
    m_pUser = user;
    m_pCallback = callback;
}

int CFileDownload::Start(const FileRecord& record, LPCWSTR path)
{
    if (m_hDownload || !path || !path[0])
        return 0;
    m_bProgressPosted = false;
    STREAMHUB_HANDLE handle = 0;
    if (STREAMHUB_DFOpenDownFile(&handle, m_nFileType) != 0 || !handle)
        return 0;
    STREAMHUB_DFSetDFileMsgCB(handle, this, &CFileDownload::OnStatus);
    if (STREAMHUB_DFStartDownFileW(handle, &record, path) != 0) {
        STREAMHUB_DFCloseDownFile(handle);
        return 0;
    }
    m_hDownload = handle;
    return 1;
}

int CFileDownload::Stop()
{
    if (!m_hDownload)
        return 0;
    STREAMHUB_DFStopDownFile(m_hDownload);
    STREAMHUB_DFCloseDownFile(m_hDownload);
    m_hDownload = 0;
    // The library's thread has ended: whatever it posted is in the queue now, and none of it is news.
    DropQueuedStatuses();
    return 1;
}

void CFileDownload::DropQueuedStatuses()
{
    const HWND owner = m_hOwner;
    const UINT message = m_uMessage;
    if (!owner || !message || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        return;
    MSG msg;
    while (PeekMessageW(&msg, owner, message, message, PM_REMOVE | PM_NOYIELD)) {
    }
}

int CFileDownload::GetFlowRate() const
{
    if (!m_hDownload)
        return 0;
    int rate = 0;
    if (STREAMHUB_DFGetFlowRate(m_hDownload, &rate) != 0)
        return 0;
    return rate;
}

void CALLBACK CFileDownload::OnStatus(int kind, int code, void* user)
{
    auto* self = static_cast<CFileDownload*>(user);
    if (!self)
        return;
    const HWND owner = self->m_hOwner;
    const UINT message = self->m_uMessage;
    // Progress comes with every piece of a few KB: the owner hears of it a few dozen times a second,
    // enough to show it, not once a piece, which would keep its queue full. Ends always go.
    bool post = owner && message;
    if (post && kind == kProgressKind) {
        const uint32_t now = GetTickNow();
        post = !self->m_bProgressPosted || now - self->m_dwProgressPosted >= kProgressPostMs;
        if (post) {
            self->m_dwProgressPosted = now;
            self->m_bProgressPosted = true;
        }
    }
    if (post)
        PostMessageW(owner, message, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
    if (ExtraCallback callback = self->m_pCallback)
        callback(kind, code, self->m_pUser);
}
