/*
 * Copies texts and IP addresses between fixed-size device fields and a page's controls, and loads
 * and shows the plug-in's own texts. ShowFieldText must run before TakeFieldText on the same
 * PageTextField, because the second compares the edit with the text the first remembered.
 */
#include "pagefields.h"
#include <commctrl.h>
#include "configpage.h"
#include "cwinapp.h"
#include "pagenetwork.h"
#include "tunedeckres.h"

void ShowFieldText(HWND page, PageTextField& text)
{
    text.shown = CConfigPage::FieldText(text.field, text.size);
    ::SetDlgItemTextA(page, text.id, text.shown.c_str());
}

void TakeFieldText(HWND page, const PageTextField& text)
{
    std::string typed = DlgItemTextA(page, text.id);
    if (typed != text.shown)
        CConfigPage::PutFieldText(text.field, text.size, typed.c_str());
}

void ShowFieldAddress(HWND page, int id, const char* field, size_t size)
{
    DWORD address = 0;
    if (CPageNetWork::AddressFromText(field, size, &address))
        ::SendDlgItemMessageW(page, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
    else
        ::SendDlgItemMessageW(page, id, IPM_CLEARADDRESS, 0, 0);
}

void TakeFieldAddress(HWND page, int id, char* field, size_t size)
{
    if (::SendDlgItemMessageW(page, id, IPM_ISBLANK, 0, 0))
        return;
    DWORD address = 0;
    ::SendDlgItemMessageW(page, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    CConfigPage::PutFieldText(field, size, CPageNetWork::AddressText(address).c_str());
}

std::string DlgItemTextA(HWND page, int id)
{
    HWND control = ::GetDlgItem(page, id);
    if (!control)
        return std::string();
    int length = ::GetWindowTextLengthA(control);
    // The extra character is room for the terminator that GetWindowTextA writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetWindowTextA(control, &text[0], length + 1);
    // The reported length may exceed the real one, so the count actually copied decides.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

std::wstring WideFromAnsi(const std::string& text)
{
    // No ANSI text needs more wide characters than it has bytes. Empty input converts to 0
    // characters and gives an empty string.
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                                          &wide[0], static_cast<int>(wide.size()))));
    return wide;
}

std::wstring TableTextW(int id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself, which need not
    // end in a null; the returned length bounds the copy.
    int length = ::LoadStringW(AfxGetResourceHandle(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

void ShowPrompt(HWND owner, const std::wstring& text)
{
    ::MessageBoxW(owner, text.c_str(), TableTextW(IDS_PROMPT_CAPTION).c_str(), MB_OK);
}
