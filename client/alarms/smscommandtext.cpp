/*
 * Composes SMS command texts for a recorder and sends them. A command function makes the last
 * part, Build puts the login and reply choice before it, and Send checks the length with Fits
 * before converting and passing the text on.
 */
#include "alarms/smscommandtext.h"
#include <windows.h>
#include "devices/devbase.h"
#include "linkdesk.h"
#include "textconv.h"

namespace SmsCommandText {
CString Reboot(const CString& closeDelay, const CString& restartDelay)
{
    return CString(L"REBOOT:") + closeDelay + L"," + restartDelay;
}

CString SetCentre(const CString& address, const CString& port) { return CString(L"SETIP:") + address + L":" + port; }

CString SetNetwork(int choice) { return CString(L"SET3G:") + (choice == 0 ? L"ON" : choice == 1 ? L"OFF" : L""); }

CString SetNumber(const CString& number) { return CString(L"SETNUM:") + number; }

CString GetState(const CString& kind) { return CString(L"GETSTATE:") + kind; }

CString Build(const CString& user, const CString& password, const CString& replyPhone, const CString& command)
{
    // With user "u", password "p", no reply phone and GETSTATE:3G, the result is
    // "*u,p,0,110,GETSTATE:3G".
    const CString reply = replyPhone.IsEmpty() ? CString(L"0,110") : CString(L"1,") + replyPhone;
    return CString(L"*") + user + L"," + password + L"," + reply + L"," + command;
}

bool Fits(const CString& text)
{
    BOOL lost = FALSE;
    // With no output buffer the call only counts the bytes needed, without a closing NUL.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, &lost);
    return bytes <= kMaxBytes;
}
}  // namespace SmsCommandText

int SmsCommandText::Send(CDevBase* device, const CString& text)
{
    if (!device || !Fits(text))
        return 1;
    char number[64] = {}, phone[64] = {}, bytes[kMaxBytes + 1] = {};
    WideToAnsi(device->GetIdno(), number, sizeof number);
    WideToAnsi(device->GetSimNumber(), phone, sizeof phone);
    WideToAnsi(text, bytes, sizeof bytes);
    const int result = LINKDESK_MCSendSMSEx(number, 9, phone, bytes);
    // SecureZeroMemory is used because an ordinary memset on a buffer about to go out of scope may
    // be optimised away.
    SecureZeroMemory(bytes, sizeof bytes);
    return result;
}
