#include "video/pictures/httppictureloader.h"
#include <wininet.h>
#include <algorithm>

namespace {
const DWORD kChunkBytes = 8192;
const DWORD kConnectTimeoutMs = 30000;
const DWORD kConnectBackoffMs = 1000;
// How long Wait lets the worker finish its chunk before the slow stop is logged (it still waits).
const uint32_t kStopLogMs = 5000;
}

CHttpPictureLoader::CHttpPictureLoader(DWORD timeoutMs)
    : m_dwTimeoutMs(timeoutMs), m_pCallback(nullptr), m_pUser(nullptr), m_nLength(0), m_nFinished(0),
      m_hSession(nullptr), m_hConnect(nullptr), m_hRequest(nullptr),
      m_hEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_nOwnership(kOwned)
{
}

CHttpPictureLoader::~CHttpPictureLoader()
{
    // An abandoned loader is deleted by its own worker, which has nothing left to wait for.
    if (InterlockedCompareExchange(&m_nOwnership, kOwned, kOwned) != kAbandoned)
        Wait();
    if (m_hEnded)
        CloseHandle(m_hEnded);
}

void CHttpPictureLoader::SetCallback(Callback callback, void* user)
{
    CAutoLock guard(&m_callbackLock);
    m_pCallback = callback;
    m_pUser = user;
}

int CHttpPictureLoader::Start(LPCWSTR url, LPCWSTR target)
{
    if (IsRunning()) {
        if (!InterlockedCompareExchange(&m_nFinished, 0, 0))
            return 0;
        // The last download has ended but was not waited for: join it before the next one.
        Stop(kStopLogMs);
    }
    m_strUrl = url ? url : L"";
    m_strTarget = target ? target : L"";
    m_nLength = 0;
    InterlockedExchange(&m_nFinished, 0);
    InterlockedExchange(&m_nOwnership, kOwned);
    ResetEvent(m_hEnded);
    return CWorkerThread::Start();
}

void CHttpPictureLoader::Wait()
{
    if (!IsRunning())
        return;
    Cancel();
    Stop(kStopLogMs);
}

bool CHttpPictureLoader::WaitAtMost(DWORD milliseconds)
{
    if (!IsRunning())
        return true;
    Cancel();
    if (WaitServingSentMessages(m_hEnded, milliseconds) != WAIT_OBJECT_0)
        return false;
    // Past its last touch of the loader the worker only returns.
    Stop(kStopLogMs);
    return true;
}

void CHttpPictureLoader::Abandon(CHttpPictureLoader* loader)
{
    if (!loader)
        return;
    loader->SetCallback(nullptr, nullptr);
    loader->Cancel();
    // Whoever comes second deletes: the worker at its end, or this call when the worker is past it.
    if (InterlockedCompareExchange(&loader->m_nOwnership, kAbandoned, kOwned) == kEnded)
        delete loader;
}

void CHttpPictureLoader::Report(int kind, int value)
{
    CAutoLock guard(&m_callbackLock);
    if (m_pCallback)
        m_pCallback(kind, value, m_pUser);
}

void CHttpPictureLoader::Cancel()
{
    SetEvent(GetStopEvent());
    // WinINet's way to cancel: a call blocked on a handle returns once another thread closes it.
    // (Wine's does not return before its time-out.)
    Drop(m_hRequest);
    Drop(m_hConnect);
    Drop(m_hSession);
}

bool CHttpPictureLoader::Keep(void*& slot, void* handle)
{
    CAutoLock guard(&m_handleLock);
    if (!handle)
        return false;
    if (IsStopping()) {
        InternetCloseHandle(handle);
        return false;
    }
    slot = handle;
    return true;
}

void* CHttpPictureLoader::Current(void* const& slot)
{
    CAutoLock guard(&m_handleLock);
    return slot;
}

void CHttpPictureLoader::Drop(void*& slot)
{
    CAutoLock guard(&m_handleLock);
    if (slot)
        InternetCloseHandle(slot);
    slot = nullptr;
}

uint32_t CHttpPictureLoader::Run()
{
    int end = kFailed;
    HANDLE file = CreateFileW(m_strTarget, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE &&
        Keep(m_hSession, InternetOpenW(L"vexra", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
        end = Transfer(file);
    Drop(m_hRequest);
    Drop(m_hConnect);
    Drop(m_hSession);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    InterlockedExchange(&m_nFinished, 1);
    Report(kEnd, end);
    SetEvent(m_hEnded);
    // The last touch of the loader: an owner that gave it up has left its deletion to this thread.
    if (InterlockedCompareExchange(&m_nOwnership, kEnded, kOwned) == kAbandoned)
        delete this;
    return 0;
}

// Every time-out a request has: what is set on the session is what Windows gives its requests; Wine
// reads the send and receive time-outs of the request itself only.
void CHttpPictureLoader::SetTimeouts(void* handle) const
{
    auto set = [handle](DWORD option, DWORD value) { InternetSetOptionW(handle, option, &value, sizeof(value)); };
    set(INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMs);
    set(INTERNET_OPTION_CONNECT_BACKOFF, kConnectBackoffMs);
    set(INTERNET_OPTION_SEND_TIMEOUT, m_dwTimeoutMs);
    set(INTERNET_OPTION_RECEIVE_TIMEOUT, m_dwTimeoutMs);
    set(INTERNET_OPTION_DATA_SEND_TIMEOUT, m_dwTimeoutMs);
    set(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, m_dwTimeoutMs);
}

bool CHttpPictureLoader::OpenRequest()
{
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    wchar_t extra[2048] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 255;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2047;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 2047;
    if (!InternetCrackUrlW(m_strUrl, 0, 0, &parts) || !host[0] ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
        return false;
    void* session = Current(m_hSession);
    SetTimeouts(session);
    if (!Keep(m_hConnect, InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1)))
        return false;
    const CString object = CString(path[0] ? path : L"/") + extra;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    if (!Keep(m_hRequest, HttpOpenRequestW(Current(m_hConnect), L"GET", object, nullptr, nullptr, nullptr, flags, 1)))
        return false;
    SetTimeouts(Current(m_hRequest));
    return HttpSendRequestW(Current(m_hRequest), nullptr, 0, nullptr, 0) != FALSE;
}

int CHttpPictureLoader::Transfer(HANDLE file)
{
    if (!OpenRequest())
        return kFailed;
    int end = kFailed;
    wchar_t status[32] = {};
    DWORD size = sizeof(status) - sizeof(wchar_t);
    DWORD length = 0;
    DWORD lengthSize = sizeof(length);
    if (HttpQueryInfoW(Current(m_hRequest), HTTP_QUERY_STATUS_CODE, status, &size, nullptr) &&
        wcscmp(status, L"200") == 0 &&
        HttpQueryInfoW(Current(m_hRequest), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &lengthSize,
                       nullptr) &&
        length >= 1 && length <= kMaxPictureBytes) {
        m_nLength = static_cast<int>(length);
        Report(kStart, m_nLength);
        char buffer[kChunkBytes];
        DWORD received = 0;
        while (received < length && !IsStopping()) {
            DWORD want = std::min<DWORD>(kChunkBytes, length - received);
            DWORD got = 0;
            // A read that delivers nothing means the data ended before the announced length.
            if (!InternetReadFile(Current(m_hRequest), buffer, want, &got) || got == 0)
                break;
            DWORD written = 0;
            if (!WriteFile(file, buffer, got, &written, nullptr) || written != got)
                break;
            received += got;
            Report(kProgress, static_cast<int>(received));
        }
        if (received == length)
            end = kComplete;
    }
    return end;
}
