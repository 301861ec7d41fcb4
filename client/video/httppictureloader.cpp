/*
 * Downloads one URL into a file on a worker thread. Start keeps the address and target, Run opens
 * the session and the file, and Transfer copies the body in chunks. The callback runs on the
 * worker and hears the length, the bytes so far and finally the result; it is read without a lock,
 * so set it before Start.
 */
#include "httppictureloader.h"
#include <wininet.h>
#include <algorithm>

namespace {
const DWORD kChunkBytes = 8192;
const DWORD kConnectTimeoutMs = 30000;
const DWORD kConnectBackoffMs = 1000;
// How long Wait lets the worker finish its chunk before the slow stop is logged (it still waits).
const uint32_t kStopLogMs = 5000;
}

CHttpPictureLoader::CHttpPictureLoader() : m_pCallback(nullptr), m_pUser(nullptr), m_nLength(0), m_nFinished(0) {}

// The worker uses this object's members, so it has to be joined before they are destroyed.
CHttpPictureLoader::~CHttpPictureLoader() { Wait(); }

void CHttpPictureLoader::SetCallback(Callback callback, void* user)
{
    m_pCallback = callback;
    m_pUser = user;
}

int CHttpPictureLoader::Start(LPCWSTR url, LPCWSTR target)
{
    if (IsRunning()) {
        // Exchanging 0 for 0 is just an atomic read. A thread still downloading refuses the new
        // request with 0.
        if (!InterlockedCompareExchange(&m_nFinished, 0, 0))
            return 0;
        // The last download has ended but was not waited for: join it before the next one.
        Stop(kStopLogMs);
    }
    m_strUrl = url ? url : L"";
    m_strTarget = target ? target : L"";
    m_nLength = 0;
    // Cleared before the thread starts, or a second Start could take the new download for an ended
    // one.
    InterlockedExchange(&m_nFinished, 0);
    return CWorkerThread::Start();
}

void CHttpPictureLoader::Wait() { Stop(kStopLogMs); }

void CHttpPictureLoader::Report(int kind, int value)
{
    if (m_pCallback)
        m_pCallback(kind, value, m_pUser);
}

uint32_t CHttpPictureLoader::Run()
{
    int end = kFailed;
    HINTERNET session = InternetOpenW(L"vexra", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // The target is created or emptied before the request goes out, so even a failed download
    // leaves a file there.
    HANDLE file = CreateFileW(m_strTarget, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (session && file != INVALID_HANDLE_VALUE)
        end = Transfer(session, file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (session)
        InternetCloseHandle(session);
    // Raised before the end is reported, so an owner's thread that answers the report with a new
    // Start is not refused. The file is closed by now and can be opened.
    InterlockedExchange(&m_nFinished, 1);
    Report(kEnd, end);
    return 0;
}

int CHttpPictureLoader::Transfer(void* session, HANDLE file)
{
    DWORD timeout = kConnectTimeoutMs;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    DWORD backoff = kConnectBackoffMs;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_BACKOFF, &backoff, sizeof(backoff));

    HINTERNET request = InternetOpenUrlW(
        session, m_strUrl, nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 1);
    if (!request)
        return kFailed;
    int end = kFailed;
    wchar_t status[32] = {};
    // One character is held back so the status text stays terminated.
    DWORD size = sizeof(status) - sizeof(wchar_t);
    DWORD length = 0;
    DWORD lengthSize = sizeof(length);
    if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, status, &size, nullptr) && wcscmp(status, L"200") == 0 &&
        HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &lengthSize, nullptr) &&
        static_cast<int>(length) >= 1) {
        m_nLength = static_cast<int>(length);
        Report(kStart, m_nLength);
        char buffer[kChunkBytes];
        DWORD received = 0;
        while (received < length && !IsStopping()) {
            // Never asks beyond the announced length: 20000 bytes are read in requests of at most
            // 8192, 8192 and 3616 if each is filled.
            DWORD want = std::min<DWORD>(kChunkBytes, length - received);
            DWORD got = 0;
            // A read that delivers nothing means the data ended before the announced length.
            if (!InternetReadFile(request, buffer, want, &got) || got == 0)
                break;
            DWORD written = 0;
            if (!WriteFile(file, buffer, got, &written, nullptr) || written != got)
                break;
            received += got;
            Report(kProgress, static_cast<int>(received));
        }
        // A stop, a short body or a failed write leaves received below length and the result stays
        // kFailed.
        if (received == length)
            end = kComplete;
    }
    InternetCloseHandle(request);
    return end;
}
