#include "filedownload.h"
#include <string>
#include "filerecord.h"
#include "streamhub.h"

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

namespace {
// The path in the ANSI code page, or empty when some character has no form there.
std::string AnsiPath(LPCWSTR path)
{
    if (!path || !path[0])
        return std::string();
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, &lossy);
    if (n <= 1 || lossy)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    lossy = FALSE;
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, &out[0], n, nullptr, &lossy) != n || lossy)
        return std::string();
    out.resize(static_cast<size_t>(n - 1));
    return out;
}
}

int CFileDownload::Start(const FileRecord& record, LPCWSTR path)
{
    if (m_hDownload)
        return 0;
    const std::string ansi = AnsiPath(path);
    if (ansi.empty())
        return 0;
    m_bProgressPosted = false;
    STREAMHUB_HANDLE handle = 0;
    if (STREAMHUB_DFOpenDownFile(&handle, m_nFileType) != 0 || !handle)
        return 0;
    STREAMHUB_DFSetDFileMsgCB(handle, this, &CFileDownload::OnStatus);
    if (STREAMHUB_DFStartDownFile(handle, &record, ansi.c_str()) != 0) {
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
        const DWORD now = GetTickCount();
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
