/*
 * Sends text messages or a transparent-data request to listed vehicles and turns the answers into
 * display lines. CreateTextRequest picks the class, Attach stores the reply message on the window,
 * and Send passes the window handle as callback data. OnMcAnswer then posts each answer to that
 * window, whose handler gives it to FormatAnswer. Ownership of the answer moves with the post, and
 * whoever holds it last must release it once.
 */
#include "alarms/textrequest.h"
#include <cstring>
#include "clistctrl.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "langtable.h"
#include "core/resulttext.h"
#include "textconv.h"
#include "tunedeck.h"

namespace {
// The window property that holds the reply message, so the answer callback needs only the handle.
const wchar_t kReplyProperty[] = L"vexra.TextReply";
const int kFailedLineTextId = 39717;

// Null when the row's device is no longer in the store; both senders skip such rows.
CDevBase* DeviceOfRow(CListCtrl& vehicles, int row)
{
    return CDevStore::GetInstance().FindById(static_cast<int>(vehicles.GetItemData(row)));
}

std::string DeviceNumber(CDevBase* device)
{
    char number[64] = {};
    WideToAnsi(device->GetIdno(), number, sizeof number);
    return number;
}
}  // namespace

CTextRequest::CTextRequest() : m_hWindow(nullptr), m_uReplyMessage(0), m_hCommand(nullptr) {}

// In a destructor the virtual call resolves to this class's ReleaseHandle, so an override in a
// derived class would not run here.
CTextRequest::~CTextRequest() { ReleaseHandle(); }

void CTextRequest::Attach(HWND window, UINT replyMessage)
{
    m_hWindow = window;
    m_uReplyMessage = replyMessage;
    if (window)
        SetPropW(window, kReplyProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(replyMessage)));
}

// Shows nothing, yet must release the answer, since the posted message handed it over.
CString CTextRequest::FormatAnswer(WPARAM, MCAnswer* answer)
{
    if (answer)
        LINKDESK_MCReleaseMsg(answer);
    return CString();
}

void CTextRequest::SetText(const CString& text) { m_strText = text; }

void CTextRequest::Send(CListCtrl&) {}

void CTextRequest::ReleaseHandle()
{
    if (m_hCommand) {
        LINKDESK_MCReleaseHandle(m_hCommand);
        // Clearing the handle prevents a second release and tells CTransparentDataRequest that no
        // request is pending.
        m_hCommand = nullptr;
    }
}

void CTextMessageRequest::Send(CListCtrl& vehicles)
{
    // One flag picks both the conversion and the send call; they must agree or the text would go
    // out in the wrong encoding.
    const bool utf8 = IsDeviceTextUtf8();
    for (int row = 0; row < vehicles.GetItemCount(); ++row) {
        CDevBase* device = DeviceOfRow(vehicles, row);
        if (!device)
            continue;
        // 255 bytes at most and a NUL, cut after a whole character.
        char text[256] = {};
        if (utf8)
            WideToUtf8(m_strText, text, sizeof text);
        else
            WideToAnsi(m_strText, text, sizeof text);
        const std::string number = DeviceNumber(device);
        void* user = m_hWindow;
        if (utf8)
            LINKDESK_MCSendTextEx(number.c_str(), text, user, &OnMcAnswer);
        else
            LINKDESK_MCSendText(number.c_str(), text, user, &OnMcAnswer);
    }
}

CString CTextMessageRequest::FormatAnswer(WPARAM, MCAnswer* answer)
{
    if (!answer)
        return CString();
    CString line;
    // Only a failed send yields a line, made of the device name, the sent text in brackets and the
    // failure text. A success gives an empty string.
    if (answer->nResult != 0 && answer->nValue1 && answer->nValue2) {
        const char* number = reinterpret_cast<const char*>(answer->nValue1);
        CDevBase* device = CDevStore::GetInstance().FindByIdno(DecodeDevText(number, 32));
        if (device) {
            const char* sent = reinterpret_cast<const char*>(answer->nValue2);
            const CString text = IsDeviceTextUtf8() ? DecodeDevText(sent, 256) : DecodeAnsiText(sent, 256);
            line.Format(L"%s:(%s)%s", static_cast<LPCWSTR>(device->GetName()), static_cast<LPCWSTR>(text),
                        CLangTable::GetInstance()->GetString(kFailedLineTextId).c_str());
        }
    }
    // The number and text point into data reached through the answer, so they are decoded before
    // this release.
    LINKDESK_MCReleaseMsg(answer);
    return line;
}

void CTransparentDataRequest::Send(CListCtrl& vehicles)
{
    for (int row = 0; row < vehicles.GetItemCount(); ++row) {
        CDevBase* device = DeviceOfRow(vehicles, row);
        if (!device)
            continue;
        // An empty block whatever was typed: the device answers with its own data.
        TransparentData block = {};
        // The call below writes a new handle into m_hCommand, so the previous one has to be
        // released first or it would leak.
        ReleaseHandle();
        LINKDESK_MCTransparentConfig(DeviceNumber(device).c_str(), 0, &block, m_hWindow, &OnMcAnswer, &m_hCommand);
        // Ends after the first row with a known device; rows before it without one were skipped.
        return;
    }
}

CString CTransparentDataRequest::FormatAnswer(WPARAM, MCAnswer* answer)
{
    if (!answer)
        return CString();
    CString line;
    // Once the handle has been released, a late answer gives no line but is still released below.
    if (m_hCommand) {
        if (answer->nResult != 0) {
            line = GetResultCodeText(answer->nResult);
        } else if (answer->nValue1) {
            const auto* reply = reinterpret_cast<const TransparentData*>(answer->nValue1);
            line = DecodeAnsiText(reinterpret_cast<const char*>(reply->data), sizeof reply->data);
        }
        // One answer completes the request, whether it carried data or an error.
        ReleaseHandle();
    }
    LINKDESK_MCReleaseMsg(answer);
    return line;
}

CTextRequest* CreateTextRequest(int kind)
{
    switch (kind) {
    case 1:
        return new CTextMessageRequest;
    case 16:
    case 256:
        return new CTextRequest;
    case 4096:
        return new CTransparentDataRequest;
    default:
        return nullptr;
    }
}

void CALLBACK OnMcAnswer(MCAnswer* answer, void* user)
{
    if (!answer)
        return;
    HWND window = static_cast<HWND>(user);
    const UINT message =
        window && IsWindow(window) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropW(window, kReplyProperty))) : 0;
    // A zero message means the window is gone or was never attached. Then, or when posting fails,
    // nobody else will receive the answer, so it is released here.
    if (!message || !PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(answer)))
        LINKDESK_MCReleaseMsg(answer);
}
