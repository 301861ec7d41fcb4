#include "core/pttsettings.h"
#include <string>
#include "core/configfile.h"
#include "protectedtext.h"

namespace {
const wchar_t kTalk[] = L"BKTALKBACK";
// Texts are read into this many characters, terminator included.
const DWORD kTextChars = 260;
const DWORD kProtectedChars = 4096;
}  // namespace

// The intercom server of our own deployment: the local host until an operator sets one.
CString CPttSettings::GetPttIp() { return m_file.ReadText(kTalk, L"IP", L"127.0.0.1"); }
void CPttSettings::SetPttIp(LPCWSTR value) { m_file.WriteText(kTalk, L"IP", value); }
CString CPttSettings::GetPttPort() { return m_file.ReadText(kTalk, L"Port", L"12030"); }
void CPttSettings::SetPttPort(LPCWSTR value) { m_file.WriteText(kTalk, L"Port", value); }
CString CPttSettings::GetPttBaudRate() { return m_file.ReadText(kTalk, L"BaudRate", L"115200"); }
void CPttSettings::SetPttBaudRate(LPCWSTR value) { m_file.WriteText(kTalk, L"BaudRate", value); }
CString CPttSettings::GetPttMsId() { return m_file.ReadText(kTalk, L"MSID"); }
void CPttSettings::SetPttMsId(LPCWSTR value) { m_file.WriteText(kTalk, L"MSID", value); }
CString CPttSettings::GetPttMsName() { return m_file.ReadText(kTalk, L"MSName"); }
void CPttSettings::SetPttMsName(LPCWSTR value) { m_file.WriteText(kTalk, L"MSName", value); }
CString CPttSettings::GetPttGroupId() { return m_file.ReadText(kTalk, L"GroupID"); }
void CPttSettings::SetPttGroupId(LPCWSTR value) { m_file.WriteText(kTalk, L"GroupID", value); }

CString CPttSettings::GetPttMsPassword()
{
    // The protected form is longer than a plain text may be.
    CString stored = m_file.ReadText(kTalk, L"MSPsw", L"", kProtectedChars);
    if (stored.IsEmpty())
        return stored;
    std::wstring plain;
    if (UnprotectHexText(std::wstring(static_cast<LPCWSTR>(stored)), plain))
        return CString(plain.c_str());
    // Written in plain text by an older version: keep working, and keep it protected from now on.
    stored = stored.Left(kTextChars - 1);
    SetPttMsPassword(stored);
    return stored;
}

void CPttSettings::SetPttMsPassword(LPCWSTR value)
{
    std::wstring hex;
    std::wstring plain = std::wstring(value ? value : L"").substr(0, kTextChars - 1);
    if (ProtectTextToHex(plain, hex))
        m_file.WriteText(kTalk, L"MSPsw", hex.c_str());
}
