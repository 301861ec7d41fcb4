#include "admin/devicecall.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include "core/clientconfig.h"
#include "core/langtext.h"
#include "core/loginsession.h"
#include "logwriter.h"
#include "messageboxdlg.h"
#include "tcphelpers.h"
#include "textconv.h"

namespace {
const int kFailedTextId = 10574;
const int kUnknownCodeTextId = 10534;

std::string Ansi(const CString& text)
{
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}
}  // namespace

CDeviceCall::CDeviceCall() : m_hNotify(nullptr), m_pWorker(std::make_shared<WorkerState>()), m_nLastAnswered(0) {}

CDeviceCall::~CDeviceCall()
{
    // The request ends within its time-outs by itself; its post then finds no window.
    if (m_hNotify)
        ::DestroyWindow(m_hNotify);
    m_hNotify = nullptr;
    if (!m_worker.joinable())
        return;
    if (m_pWorker->bEnded) {
        m_worker.join();
        return;
    }
    // The program's end never waits on a silent service (up to the HTTP time-outs): the worker holds
    // only copies and its shared state, and ends by itself or with the process.
    CLogWriter::GetInstance()->Write(2,
                                     L"device call: the call still waiting on the address service is left to end "
                                     L"by itself");
    m_worker.detach();
}

CDeviceCall& CDeviceCall::GetInstance()
{
    static CDeviceCall call;
    return call;
}

void CDeviceCall::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void PercentEncode(const char* text, char* out, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t at = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && at + 1 < size; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out[at++] = static_cast<char>(c);
        } else {
            if (at + 4 > size)
                break;
            out[at++] = '%';
            out[at++] = kHex[c >> 4];
            out[at++] = kHex[c & 15];
        }
    }
    if (size)
        out[at < size ? at : size - 1] = 0;
}

bool FormatDeviceCallUrl(char* url, size_t size, const CString& host, int port, const CString& account,
                         const CString& deviceNumber, const CString& phone)
{
    // Each encoded text is at most three times as long; a text that would not fit the URL fails below.
    auto encode = [size](const CString& text) {
        const std::string ansi = Ansi(text);
        std::string out(ansi.size() * 3 + 1, '\0');
        PercentEncode(ansi.c_str(), &out[0], out.size());
        out.resize(strlen(out.c_str()));
        return out;
    };
    const std::string a = encode(account), d = encode(deviceNumber), p = encode(phone);
    const int length = _snprintf(url, size, "http://%s:%d/devicecall.aspx?account=%s&devId=%s&phone=%s",
                                 Ansi(host).c_str(), port, a.c_str(), d.c_str(), p.c_str());
    if (length < 0 || static_cast<size_t>(length) >= size) {
        if (size)
            url[0] = 0;
        return false;
    }
    return true;
}

bool ParseDeviceCallReply(const HttpBuffer& body, int& errorCode)
{
    // Read within its 1024 bytes whatever the body's length.
    char text[1024] = {};
    if (!body.pData)
        return false;
    Utf8ToAnsi(body.pData, text, sizeof(text));
    const size_t length = strlen(text);
    if (length < 2 || text[0] != '{' || text[length - 1] != '}')
        return false;
    const char* key = strstr(text, "ErrorCode\":");
    if (!key)
        return false;
    // The value stands in double quotes right after the colon; anything else there is no answer
    // (a blank skipped in place of the quote would read as code 0, a call placed).
    const char* quote = key + strlen("ErrorCode\":");
    if (*quote != '"')
        return false;
    const char* value = quote + 1;
    const char* close = strchr(value, '"');
    // An empty value names no code: no answer rather than a call placed.
    if (!close || close == value)
        return false;
    // From the last character to the first; a non-digit adds nothing but takes its place. A value
    // too long for an int reads as the largest one, an unknown code.
    uint64_t code = 0, place = 1;
    bool huge = false;
    for (const char* c = close - 1; c >= value; --c) {
        if (*c >= '0' && *c <= '9' && *c != '0') {
            if (place > INT_MAX)
                huge = true;
            else
                code += static_cast<uint64_t>(*c - '0') * place;
        }
        if (place <= INT_MAX)
            place *= 10;
    }
    errorCode = (huge || code > INT_MAX) ? INT_MAX : static_cast<int>(code);
    return true;
}

int CDeviceCall::GetDeviceCallResultTextId(int errorCode)
{
    static const int kResultTextIds[] = {10600, 10601, 10602, 10603, 10604, 10605, 10606};
    return errorCode >= 0 && errorCode <= 6 ? kResultTextIds[errorCode] : kUnknownCodeTextId;
}

CString CDeviceCall::GetDeviceCallResultText(int errorCode) { return LangText(GetDeviceCallResultTextId(errorCode)); }

int CDeviceCall::RequestDeviceCallTo(const CString& host, int port, const CString& account, const CString& deviceNumber,
                                     const CString& phone, int& errorCode)
{
    char url[1024];
    // A URL that does not fit is never sent cut short.
    if (port <= 0 || port > 65535 || !FormatDeviceCallUrl(url, sizeof(url), host, port, account, deviceNumber, phone))
        return 0;
    const std::string hostA = Ansi(host);
    StartWinsock();
    SOCKET sock = INVALID_SOCKET;
    if (ConnectToHost(sock, hostA.c_str(), static_cast<uint16_t>(port), GetHttpTimeouts().nConnect) != 0)
        return 0;
    SetSendBufferSize(sock, 102400);
    SetReceiveBufferSize(sock, 102400);
    HttpBuffer header{nullptr, 0, 0}, body{nullptr, 0, 0};
    int result = 0;
    if (HttpGet(sock, url, hostA.c_str(), header, body))
        result = ParseDeviceCallReply(body, errorCode) ? 1 : 0;
    CloseSocket(sock);
    HttpBufferFree(header);
    HttpBufferFree(body);
    return result;
}

void CDeviceCall::GetService(CString& host, int& port, CString& account)
{
    CClientConfig& config = GetAppSettings();
    host = config.Switches().GetAddrServiceIp();
    port = config.Switches().GetAddrServicePort();
    account = CLoginSession::GetInstance().GetUser();
}

int CDeviceCall::RequestDeviceCall(const CString& deviceNumber, const CString& phone, int& errorCode)
{
    CString host, account;
    int port = 0;
    GetService(host, port, account);
    return RequestDeviceCallTo(host, port, account, deviceNumber, phone, errorCode);
}

int CDeviceCall::Show(LPCWSTR text) { return ShowMessageText(text, 0); }

LRESULT CALLBACK CDeviceCall::NotifyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kResultMessage) {
        auto* self = reinterpret_cast<CDeviceCall*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self)
            self->OnResult(static_cast<int>(wParam & 1), static_cast<int>(lParam), static_cast<int>(wParam >> 1));
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

int CDeviceCall::DeviceCall(const CString& deviceNumber, const CString& phone, int show)
{
    if (m_pWorker->bCalling)
        return 0;
    if (!m_hNotify) {
        static const wchar_t kClass[] = L"VexraDeviceCallNotify";
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CDeviceCall::NotifyProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        ::RegisterClassW(&wc);
        m_hNotify = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        if (!m_hNotify)
            return 0;
        ::SetWindowLongPtrW(m_hNotify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    JoinWorker();
    CString host, account;
    int port = 0;
    GetService(host, port, account);
    const std::shared_ptr<WorkerState> state = m_pWorker;
    state->bCalling = true;
    state->bEnded = false;
    const HWND notify = m_hNotify;
    const WPARAM showBit = show ? 2 : 0;
    try {
        // Copies only: nothing of the main thread's is touched on the worker.
        m_worker = std::thread([state, notify, showBit, host, port, account, deviceNumber, phone] {
            int errorCode = 0;
            const int answered = RequestDeviceCallTo(host, port, account, deviceNumber, phone, errorCode);
            if (!::PostMessageW(notify, kResultMessage, showBit | (answered ? 1 : 0), errorCode))
                state->bCalling = false;
            state->bEnded = true;
        });
    } catch (...) {
        state->bCalling = false;
        state->bEnded = true;
        return 0;
    }
    return 1;
}

void CDeviceCall::OnResult(int answered, int errorCode, int show)
{
    JoinWorker();
    m_pWorker->bCalling = false;
    m_nLastAnswered = answered;
    const CString text = answered ? GetDeviceCallResultText(errorCode) : LangText(kFailedTextId);
    if (show)
        Show(text);
}
