/*
 * Turns what linkdesk and the idle watcher report on their own threads into records and notices on
 * the main thread. The static callbacks only post a message through the host; OnLoginState,
 * OnServerMessage and OnIdle then do the work when the main window hands the message back. A
 * posted answer belongs to the message that carries it and has to be released once, by whoever
 * takes it last. Two flags guard against repeats: one for the pending idle message, one for the
 * end of the session.
 */
#include "shell/sessionevents.h"
#include <cstdarg>
#include "core/langtext.h"
#include "core/resulttext.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "linkdesk.h"
#include "shell/boundedansi.h"
#include "shell/mainmessages.h"

namespace {
constexpr size_t kAnswerTextBytes = 1024;

CString AnswerText(uintptr_t value, size_t maxBytes)
{
    // The answer's value fields carry pointers as integers; the text is read up to maxBytes.
    return BoundedAnsi(reinterpret_cast<const char*>(value), maxBytes);
}

CString Format(const CString& format, ...)
{
    wchar_t buffer[512] = {};
    va_list args;
    va_start(args, format);
    _vsnwprintf(buffer, 511, format, args);
    va_end(args);
    return CString(buffer);
}
}  // namespace

CSessionEvents::CSessionEvents(ISessionEventsHost& host) : m_host(host), m_nIdlePending(0), m_nSessionEnded(0) {}

void CSessionEvents::Register()
{
    // The object itself is the callbacks' user pointer, so it must stay alive until Unregister.
    LINKDESK_RegLoginMsg(this, &CSessionEvents::OnLoginStateCallback);
    LINKDESK_MCRegMsgCB(this, &CSessionEvents::OnDefaultMcAnswer);
}

void CSessionEvents::Unregister()
{
    LINKDESK_RegLoginMsg(nullptr, nullptr);
    LINKDESK_MCRegMsgCB(nullptr, nullptr);
}

// ---- connection states ----

void CALLBACK CSessionEvents::OnLoginStateCallback(int code, void* user)
{
    // Without a window it would be a thread message nobody reads.
    if (CSessionEvents* self = static_cast<CSessionEvents*>(user))
        self->m_host.PostToFrame(CMainMessages::kLoginStateMessage, static_cast<WPARAM>(code), 0);
}

void CSessionEvents::OnLoginState(int code)
{
    // States that arrive while nobody is logged in leave no record and no notice.
    if (!m_host.IsLoggedIn())
        return;
    switch (code) {
    case 0:
        AddConnectionEvent(1);
        break;
    case 2:
        AddConnectionEvent(0);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        // Removed before the notice, so no later state arrives while it is shown.
        LINKDESK_RegLoginMsg(this, nullptr);
        if (m_nSessionEnded)
            return;
        // Set before the modal notice: a second ending code already in the queue may be handled
        // while the notice is open, and it then returns above without another notice.
        m_nSessionEnded = 1;
        m_host.ShowSessionEndedNotice(code);
        // Posted after the notice is dismissed, so the window closes only once this handler has
        // returned.
        m_host.PostToFrame(WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void CSessionEvents::AddConnectionEvent(int up)
{
    if (up)
        m_host.AddEventRecord(102, LangText(31052), 0);
    else
        m_host.AddEventRecord(101, LangText(31051), 1);
}

// ---- command answers ----

void CALLBACK CSessionEvents::OnDefaultMcAnswer(_tagMCAnswer* answer, void* user)
{
    CSessionEvents* self = static_cast<CSessionEvents*>(user);
    if (!answer)
        return;
    // After a successful post the main thread owns the answer; with no object or a failed post it
    // is released here, as nobody else would do it.
    if (!self || !self->m_host.PostToFrame(CMainMessages::kServerMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

void CSessionEvents::OnServerMessage(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    switch (answer->nKind) {
    case 1:
        OnSmsAnswer(*answer);
        break;
    case 3:
        OnPtzAnswer(*answer);
        break;
    case 4:
        OnControlAnswer(*answer);
        break;
    case 6:
        OnPasswordAnswer(*answer);
        break;
    case 7:
        OnIntervalAnswer(*answer);
        break;
    default:
        break;
    }
    // Reached for unknown kinds as well. The handlers get only a reference and must copy any text
    // they keep, because the answer ends here.
    LINKDESK_MCReleaseMsg(answer);
}
void CSessionEvents::OnSmsAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    // Only failures are reported: a successful send, or an answer for a device not in the store,
    // shows nothing.
    if (!device || answer.nResult == 0)
        return;
    CString number = AnswerText(answer.nValue3, kAnswerTextBytes);
    if (number.GetLength() > 24)
        number = number.Left(24);
    const CString body = LangText(39782) + L":" + device->GetName() + L"\r\n" + LangText(61018) + number + L"\r\n" +
                         LangText(61017) + AnswerText(answer.nValue4, kAnswerTextBytes) + L"\r\n" + LangText(39629) +
                         L":" + GetResultCodeText(answer.nResult);
    m_host.ShowPopupNotice(body, LangText(61020));
    m_host.AddEventRecord(106, LangText(61020), 0);
}

void CSessionEvents::OnPtzAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    // As with text messages, success leaves no trace; a failure gets a record but no popup.
    if (device && answer.nResult != 0)
        m_host.AddEventRecord(104, LangText(31059) + GetResultCodeText(answer.nResult), 0);
}

void CSessionEvents::OnControlAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    if (!device)
        return;
    const int code = static_cast<int>(answer.nValue2);
    CString notice;
    // Codes 1 to 6 map to texts 16084 to 16089 on success and 16090 to 16095 on failure: code 2
    // gives 16085 or 16091. For other codes the caption stays empty, but the notice and the record
    // still appear.
    if (code >= 1 && code <= 6)
        notice = LangText(answer.nResult == 0 ? 16083 + code : 16089 + code);
    CString body = LangText(39782) + L":" + device->GetName();
    if (answer.nResult != 0)
        body += L"\r\n" + LangText(39629) + L":" + GetResultCodeText(answer.nResult);
    m_host.ShowPopupNotice(body, notice);
    m_host.AddEventRecord(104, device->GetName() + L"," + notice, answer.nResult != 0 ? 1 : 0);
}

void CSessionEvents::OnPasswordAnswer(const _tagMCAnswer& answer)
{
    // No device is looked up here, and both outcomes are recorded.
    if (answer.nResult != 0)
        m_host.AddEventRecord(104, LangText(33042) + GetResultCodeText(answer.nResult), 0);
    else
        m_host.AddEventRecord(104, LangText(33036), 0);
}

void CSessionEvents::OnIntervalAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    if (!device)
        return;
    const CString caption = LangText(answer.nResult == 2 ? 39743 : 31066);
    // Here nValue4 is the number itself, whereas OnSmsAnswer reads the same field as a pointer to
    // text.
    CString body = LangText(64004) + L":" + LangText(answer.nResult == 0 ? 64006 : 64005) + L"\r\n" + LangText(39782) +
                   L":" + device->GetName() + L"\r\n" + LangText(64007) + L":" +
                   Format(L"%d", static_cast<int>(answer.nValue4)) + LangText(64008);
    if (answer.nResult != 0)
        body += L"\r\n" + LangText(39629) + L":" + GetResultCodeText(answer.nResult);
    m_host.ShowPopupNotice(body, caption);
    m_host.AddEventRecord(104, device->GetName() + L"," + caption, 1);
}

// ---- the operator's idle time ----

int CSessionEvents::OnIdleTimeout(void* context)
{
    CSessionEvents* self = static_cast<CSessionEvents*>(context);
    // The exchange sets the flag and tests it in one step: the first report finds 0 and posts,
    // later ones find 1 and leave until OnIdle clears it.
    if (!self || InterlockedExchange(&self->m_nIdlePending, 1) != 0)
        return 0;
    // After a failed post no message will arrive to call OnIdle, so the flag is cleared here;
    // otherwise idle reports would stay blocked.
    if (!self->m_host.PostToFrame(CMainMessages::kIdleMessage, 0, 0))
        InterlockedExchange(&self->m_nIdlePending, 0);
    return 0;
}

void CSessionEvents::OnIdle() { InterlockedExchange(&m_nIdlePending, 0); }

void CSessionEvents::DrainQueued(HWND window)
{
    MSG msg;
    // The filter takes only the messages that own an answer; others stay in the queue.
    while (PeekMessageW(&msg, window, CMainMessages::kServerMessage, CMainMessages::kServerMessage, PM_REMOVE))
        LINKDESK_MCReleaseMsg(reinterpret_cast<_tagMCAnswer*>(msg.wParam));
}
